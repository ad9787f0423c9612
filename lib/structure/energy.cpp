// The van der Waals settings and repulsion, the RMS gradient, and the energy
// command: one table of terms in evaluation order, each with its flags, its
// result elements and its evaluation.
#include "structure/energy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cmndargs.h"
#include "molecule/cs.h"
#include "structure/dipolar.h"
#include "structure/pcs.h"
#include "structure/vantix.h"

namespace vl {

// Callers get a reference, so what dynEnergy writes here is what vdwTerm reads, and it remains in
// force for the next call.
VdwSettings &vdwSettings() {
    // Process-wide: the settings outlive each energy command by design.
    static VdwSettings settings;
    return settings;
}

// Adds a repulsion of k * (r² - d²)² for each listed neighbour pair closer than its contact
// distance r, and its gradient to both atoms. The return value is what updateDynNeighbors gave, or
// 0 when the lists were kept.
int dynTallyVDWEnergy(PdbMolecule *m, int checkMoves, double *energy, double *rms, float vdwFC, float vdwSize,
                      float maxMove, float neighborDist) {
    *energy = *rms = 0;
    // The outputs are already zero, so a caller can read them after this early return. A force
    // constant of 0 switches the term off, including the upkeep of the neighbour lists.
    if (!m || m->atomCount <= 0 || !m->neighbours || !m->neighbourCount || vdwFC == 0) return 0;
    int exclusions = 0;
    // The lists are renewed only when the atoms have moved enough to fail the test. A caller that
    // has just rebuilt them passes 0 for checkMoves to avoid a second look.
    if (checkMoves && testDynNeighbors(m, maxMove)) exclusions = updateDynNeighbors(m, neighborDist);
    // The first atom's fcValue serves for all pairs of the molecule.
    const double k = double{vdwFC} * m->atoms[0].fcValue;
    double sum = 0;
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom *ai = &m->atoms[i];
        for (int n = 0; n < m->neighbourCount[i]; n++) {
            PdbAtom *aj = &m->atoms[m->neighbours[i][n]];
            const double r = (double{ai->radius} + aj->radius) * vdwSize * 0.561231024155;
            const double r2 = r * r;
            const double dx = double{ai->x} - aj->x;
            const double dx2 = dx * dx;
            // The squared distance is built up one axis at a time, so that far pairs drop out
            // early: with r = 3 and dx = 4, 16 exceeds 9 and y and z are not read.
            if (dx2 > r2) continue;
            const double dy = double{ai->y} - aj->y;
            const double dxy2 = dx2 + dy * dy;
            if (dxy2 > r2) continue;
            const double dz = double{ai->z} - aj->z;
            const double d2 = dxy2 + dz * dz;
            if (d2 > r2) continue;
            // Works on squares, so no square root is needed. It cannot be negative here because
            // farther pairs were skipped. With k = 1, r = 3 and d = 2 it is 5, and the pair adds
            // 25 to the energy.
            const double delta = r2 - d2;
            *energy += k * delta * delta;
            // The derivative of k * (r² - d²)² along x is -4 * k * delta * dx. For k = 1, delta =
            // 5 and dx = 2 this gives -40 on the first atom and +40 on the second, so a step
            // against the gradient drives them apart.
            const double g = -4 * k * delta;
            kernel::addGradient(ai, g * dx, g * dy, g * dz);
            // Equal and opposite to the line above, so a pair adds no net force. A pair listed
            // under both of its atoms would be tallied twice.
            kernel::addGradient(aj, -g * dx, -g * dy, -g * dz);
            sum += delta;
        }
    }
    // Held as a double because the square below would overflow an int for large molecules: 50,000
    // atoms already give 2.5 billion. The mean is over the square of the atom count, not over the
    // pairs in contact.
    const double n = m->atomCount;
    *rms = std::sqrt(std::fabs(sum) / (n * n));
    return exclusions;
}

// The root mean square over the three gradient components of each atom. One atom with (3, 4, 0)
// gives the root of 25 / 3, about 2.89. An empty or null molecule gives 0, which also keeps the
// division valid.
double dynGetEnergyGradient(const PdbMolecule *m) {
    if (!m || m->atomCount <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < m->atomCount; i++)
        for (double g : m->atoms[i].force) sum += g * g;
    return std::sqrt(sum / (3.0 * m->atomCount));
}

// ---------------------------------------------------------------- command

namespace {

// The force-constant scales of one call.
struct EnergyScales {
    // Every scale starts at 1, which leaves the tables' own force constants as they are. A fresh
    // set is made for each call, so scales do not carry over as the van der Waals settings do.
    float bond = 1, dist = 1, angle = 1, uangle = 1, improper = 1, torsion = 1, j = 1, noe = 1, ds = 1, ac = 1,
          radGyr = 1, radGyrSize = 1, hbond = 1, dt = 1, dp = 1, dcA = 1, dcB = 1, dcC = 1, cs = 1, pcs = 1;
};

// The scale options in the order they are read ("-dcAFC" after "-dcFC").
struct ScaleOption {
    const char *flag;
    // A pointer to member lets one loop in dynEnergy write any of the fields. "-dcFC" and "-dcAFC"
    // point at the same one, so the entry read later decides when both are given.
    float EnergyScales::*scale;
};
// clang-format off
constexpr ScaleOption kScaleOptions[] = {
    {"-bondFC", &EnergyScales::bond},       {"-angleFC", &EnergyScales::angle},
    {"-uangleFC", &EnergyScales::uangle},   {"-improperFC", &EnergyScales::improper},
    {"-torsionFC", &EnergyScales::torsion}, {"-noeFC", &EnergyScales::noe},
    {"-dsFC", &EnergyScales::ds},           {"-acFC", &EnergyScales::ac},
    {"-distFC", &EnergyScales::dist},       {"-hbondFC", &EnergyScales::hbond},
    {"-radGyrFC", &EnergyScales::radGyr},   {"-radGyrSize", &EnergyScales::radGyrSize},
    {"-dtFC", &EnergyScales::dt},           {"-dpFC", &EnergyScales::dp},
    {"-dcFC", &EnergyScales::dcA},          {"-dcAFC", &EnergyScales::dcA},
    {"-dcBFC", &EnergyScales::dcB},         {"-dcCFC", &EnergyScales::dcC},
    {"-csFC", &EnergyScales::cs},           {"-pcsFC", &EnergyScales::pcs},
    {"-jFC", &EnergyScales::j},
};
// clang-format on

struct EnergyCall {
    Tcl_Interp *interp;
    DynArgs args;
    // Can be null when the handle names no molecule, so code that reads it directly has to test it
    // first, as vdwTerm does.
    PdbMolecule *mol;
    EnergyScales scales;
    VdwSettings entry;  // the van der Waals settings before this call
};

// Declared ahead because TermRun takes a term as its parameter while the term itself stores a
// TermRun.
struct EnergyTerm;

// One term's energy and RMS figure; report false leaves its elements unset.
struct TermOutcome {
    // Being the first member, it can be set alone by returning {false}, which leaves both figures
    // at 0.
    bool report = true;
    double energy = 0, rms = 0;
};
using TermRun = TermOutcome (*)(EnergyCall &call, const EnergyTerm &term);

struct EnergyTerm {
    // Unused slots are null, and the loops over the flags must skip them.
    const char *flags[4];  // the term's flags, each followed by a table handle
    const char *element;   // energy(<element>Energy) and energy(<element>RMS)
    DynObjType type;       // the record its handles name
    TermRun run;
    bool checkHandles;  // a handle that names no table of the type is an error
};

// The common shape of a tally: molecule, table, energy, RMS and scale. A function has to match it
// to be usable as a template argument of tableTerm.
template <class T>
using TableTally = int (*)(PdbMolecule *, T *, double *, double *, float);

// A term of one table: the handle after its first flag, its tally with its
// scale.
template <class T, TableTally<T> tally, float EnergyScales::*scale>
TermOutcome tableTerm(EnergyCall &call, const EnergyTerm &term) {
    TermOutcome out;
    tally(call.mol, dynFind<T>(call.args.value(term.flags[0]), term.type), &out.energy, &out.rms, call.scales.*scale);
    return out;
}

// Puts the hydrogen bond tally into the shape of TableTally so that it can share tableTerm.
int hbondTally(PdbMolecule *m, HBondTable *t, double *energy, double *rms, float scale) {
    return dynTallyHBondEnergy(m, t, energy, rms, scale);
}

// Atom-coordinate restraints with a scale of 0 are skipped entirely.
TermOutcome acTerm(EnergyCall &call, const EnergyTerm &term) {
    // Not reporting differs from reporting zero: the script's energy(acEnergy) and energy(acRMS)
    // keep the values they had before the call.
    if (call.scales.ac == 0) return {false};
    return tableTerm<AcTable, dynTallyACEnergy, &EnergyScales::ac>(call, term);
}

// This term has two scales, one for the size and one for the force, so tableTerm does not fit.
// Both are plain floats in the call, so swapping them would compile without complaint.
TermOutcome radGyrTerm(EnergyCall &call, const EnergyTerm &term) {
    TermOutcome out;
    dynTallyRadGyrEnergy(call.mol, dynFind<RadGyrTable>(call.args.value(term.flags[0]), term.type), &out.energy,
                         &out.rms, call.scales.radGyrSize, call.scales.radGyr);
    return out;
}

// Tables A ("-dc", or "-dcA" when given), B and C; skipped when none of
// them names a table.
TermOutcome dcTablesTerm(EnergyCall &call, const EnergyTerm &term) {
    const DynArgs &args = call.args;
    // The presence of "-dcA" decides, not its value: when it is given, "-dc" is not looked at,
    // even if "-dcA" names no table.
    const char *handleA = args.has("-dcA") ? args.value("-dcA") : args.value("-dc");
    DcTable *a = dynFind<DcTable>(handleA, term.type), *b = dynFind<DcTable>(args.value("-dcB"), term.type),
            *c = dynFind<DcTable>(args.value("-dcC"), term.type);
    if (!a && !b && !c) return {false};
    TermOutcome out;
    // One tally covers the three tables, so they share a single energy and RMS figure. Those not
    // given go in as null, and each has its own scale.
    dynTallyDCEnergy(call.mol, a, b, c, &out.energy, &out.rms, call.scales.dcA, call.scales.dcB, call.scales.dcC);
    return out;
}

TermOutcome dcListTerm(EnergyCall &call, const EnergyTerm &term) {
    // Reports under the same "dc" elements as dcTablesTerm. If both terms run, this one comes
    // later and its figures replace the others there, while the total in dynEnergy includes both.
    // The scale of table A applies to the whole list.
    DcTableList *list = dynFind<DcTableList>(call.args.value(term.flags[0]), term.type);
    if (!list) return {false};
    TermOutcome out;
    dynTallyDCEnergyN(call.mol, list, &out.energy, &out.rms, call.scales.dcA);
    return out;
}

// The format must take one double. Counts are passed that way too, with "%.0f", so that they print
// without decimals.
void setElement(Tcl_Interp *interp, const char *element, const char *format, double value) {
    char name[1024], text[1024];
    snprintf(name, sizeof name, "energy(%s)", element);
    snprintf(text, sizeof text, format, value);
    Tcl_SetVar(interp, name, text, TCL_GLOBAL_ONLY);
}

// The repulsion on the molecule's neighbour lists, rebuilt first when the
// settings changed in a way that makes the old lists wrong.
TermOutcome vdwTerm(EnergyCall &call, const EnergyTerm &) {
    const VdwSettings &vdw = vdwSettings(), &entry = call.entry;
    // A changed move limit or neighbour distance makes the lists wrong at once. Size and force
    // constant matter only when they leave 0: going from 0.8 to 0.9 keeps the lists, going from 0
    // to 0.8 rebuilds them. Both sides are needed, the settings now and the copy made before this
    // call's options were read.
    const bool rebuild = vdw.vdwMaxAllowedMove != entry.vdwMaxAllowedMove ||
                         vdw.vdwNeighborDist != entry.vdwNeighborDist || (entry.vdwSize == 0 && vdw.vdwSize != 0) ||
                         (entry.vdwFC == 0 && vdw.vdwFC != 0);
    int exclusions = 0;
    if (rebuild && call.mol) exclusions = updateDynNeighbors(call.mol, vdw.vdwNeighborDist);
    TermOutcome out;
    // Passing !rebuild keeps the tally from testing and renewing lists that were made a moment
    // ago.
    exclusions += dynTallyVDWEnergy(call.mol, !rebuild, &out.energy, &out.rms, vdw.vdwFC, vdw.vdwSize,
                                    vdw.vdwMaxAllowedMove, vdw.vdwNeighborDist);
    if (exclusions) {
        // The update counter is raised only if the script has already created it: "4" becomes "5",
        // and a missing variable stays missing.
        if (const char *old = Tcl_GetVar(call.interp, "energy(vdwUpdates)", TCL_GLOBAL_ONLY))
            setElement(call.interp, "vdwUpdates", "%.0f", atoi(old) + 1.0);
    }
    // Written on each run of the term, so it drops back to 0 when no list was rebuilt.
    setElement(call.interp, "vdwExclusions", "%.0f", exclusions);
    return out;
}

// The terms in evaluation order.
// clang-format off
const EnergyTerm kEnergyTerms[] = {
    {{"-bond"}, "bond", DynObjType::distTable,
     tableTerm<DistTable, dynTallyBondEnergy, &EnergyScales::bond>, true},
    {{"-dist"}, "dist", DynObjType::distTable,
     tableTerm<DistTable, dynTallyDistEnergy, &EnergyScales::dist>, true},
    {{"-ds"}, "ds", DynObjType::dsTable,
     tableTerm<DsTable, dynTallyDSEnergy, &EnergyScales::ds>, true},
    {{"-ac"}, "ac", DynObjType::acTable, acTerm, true},
    {{"-angle"}, "angle", DynObjType::angleTable,
     tableTerm<AngleTable, dynTallyAngleEnergy, &EnergyScales::angle>, true},
    {{"-uangle"}, "uangle", DynObjType::angleTable,
     tableTerm<AngleTable, dynTallyUserAngleEnergy, &EnergyScales::uangle>, true},
    {{"-improper"}, "improper", DynObjType::torsionTable,
     tableTerm<TorsionTable, dynTallyImproperEnergy, &EnergyScales::improper>, true},
    {{"-torsion"}, "userTorsion", DynObjType::torsionTable,
     tableTerm<TorsionTable, dynTallyTorsionEnergy, &EnergyScales::torsion>, true},
    {{"-dt"}, "dt", DynObjType::dtTable,
     tableTerm<DtTable, dynTallyQuerthalTorsionEnergy, &EnergyScales::dt>, true},
    {{"-j"}, "j", DynObjType::jTable,
     tableTerm<JTable, dynTallyJcoupEnergy, &EnergyScales::j>, true},
    {{"-noe"}, "noe", DynObjType::noeTable,
     tableTerm<NoeTable, dynTallyNOEEnergy, &EnergyScales::noe>, true},
    {{"-hbond"}, "hbond", DynObjType::hBondTable,
     tableTerm<HBondTable, hbondTally, &EnergyScales::hbond>, true},
    {{"-radGyr"}, "radGyr", DynObjType::radGyrTable, radGyrTerm, true},
    {{"-cs"}, "cs", DynObjType::shiftTable,
     tableTerm<ShiftTable, dynTallyCSEnergy, &EnergyScales::cs>, true},
    {{"-pcs"}, "pcs", DynObjType::shiftTable,
     tableTerm<ShiftTable, dynTallyPCSEnergy, &EnergyScales::pcs>, true},
    {{"-dc", "-dcA", "-dcB", "-dcC"}, "dc", DynObjType::dcTable, dcTablesTerm, true},
    {{"-dcList"}, "dc", DynObjType::dcTableList, dcListTerm, true},
    {{"-vdwex"}, "vdw", DynObjType::molecule, vdwTerm, false},
};
// clang-format on

bool present(const DynArgs &args, const EnergyTerm &term) {
    // One flag is enough, and a term with several flags, such as "dc", still runs just once.
    for (const char *flag : term.flags)
        if (flag && args.has(flag)) return true;
    return false;
}

// Every term asked for must be part of this build and every handle given
// must name a table of the term's kind (an empty text names none), so that
// a script never takes a skipped term for a zero energy. Checked before any
// term runs, so that a refused call changes nothing.
bool checkTerms(Tcl_Interp *interp, const DynArgs &args) {
    char message[1024];
    for (const EnergyTerm &term : kEnergyTerms) {
        for (const char *flag : term.flags) {
            // A flag that is absent needs no handle, so only the terms asked for can make the call
            // fail.
            if (!flag || !args.has(flag)) continue;
            const char *handle = args.value(flag);
            // The null test has to come first, since the next condition reads the handle's first
            // character. Empty text and text that starts with a dot pass without a lookup.
            if (term.checkHandles && !handle)
                snprintf(message, sizeof message, "VANTIX(%s) Error: %s needs a table handle.", args.name(), flag);
            else if (term.checkHandles && *handle && *handle != '.' &&
                     !DynRegistry::instance().find<void>(handle, term.type))
                snprintf(message, sizeof message, "VANTIX(%s) Error: %s %s names no table of its kind.", args.name(),
                         flag, handle);
            else
                continue;
            // The first bad handle ends the check. Its message goes to stderr and to the Tcl
            // result, which must copy it because the buffer is local.
            fprintf(stderr, "%s\n", message);
            Tcl_SetResult(interp, message, TCL_VOLATILE);
            return false;
        }
    }
    return true;
}

// Returns TCL_OK so that dynEnergy can hand the value straight back when help is asked for.
int energyUsage(const char *name) {
    fprintf(stderr, "%s: Calculate Energy & Forces.\n", name);
    fputs(
        "Restraint sources:\n"
        " -src             pSrc Source of Structure.\n"
        " -bond            eSrc Covalent Bonds.\n"
        " -dist            eSrc Generic Distances.\n"
        " -angle           eSrc Covalent Geometry Angles.\n"
        " -uangle          eSrc User-Supplied Angle Limits.\n"
        " -improper        eSrc Planarity/Chirality Torsions.\n"
        " -torsion         eSrc User-Supplied Torsion Limits.\n"
        " -j               eSrc J-Couplings.\n"
        " -noe             eSrc NOE Distances.\n"
        " -ds              eSrc Pairwise Symmetry Distances.\n"
        " -ac              eSrc Atom Coord Constraints.\n"
        " -radGyr          eSrc Radius of gyration.\n"
        " -vdwex           eSrc van der Waals exclusions.\n"
        " -dt              eSrc QUERTHAL torsions.\n"
        " -dcList          eSrc Tensor All Dipolar Couplings.\n"
        " -pcs             eSrc Pseudo-Contact Shifts.\n"
        " -hbond           eSrc Hydrogen Bonds.\n"
        " -dc              eSrc Tensor A Dipolar Couplings.\n"
        " -dcA             eSrc Tensor A Dipolar Couplings.\n"
        " -dcB             eSrc Tensor B Dipolar Couplings.\n"
        " -dcC             eSrc Tensor C Dipolar Couplings.\n"
        " -cs              eSrc (unused) Chemical Shifts.\n"
        " -dp              eSrc (unused) QUERTHAL positions.\n"
        "Force constant scaling factors: \n"
        " -bondFC     bFC  [1.0]  Bond Force.\n"
        " -distFC     dFC  [1.0]  Distance Force.\n"
        " -angleFC    aFC  [1.0]  Angle Force.\n"
        " -uangleFC   aFC  [1.0]  User Angle Force.\n"
        " -improperFC iFC  [1.0]  Improper Force.\n"
        " -torsionFC  tFC  [1.0]  User Torsion Force.\n"
        " -jFC        jFC  [1.0]  J-Coupling Force.\n"
        " -noeFC      nFC  [1.0]  NOE Force.\n"
        " -dsFC       dFC  [1.0]  DS Force.\n"
        " -acFC       aFC  [1.0]  AC Force.\n"
        " -radGyrFC   rFC  [1.0]  Radius of Gyr Force.\n"
        " -radGyrSize rSize[1.0]  Radius of Gyr Size Scale.\n"
        " -hbondFC    hFC  [1.0]  H-Bond Force.\n"
        " -dtFC       tFC  [1.0]  Querthal Torsion Force.\n"
        " -dpFC       pFC  [1.0]  Querthal Position Force.\n"
        " -dcFC       dFC  [1.0]  Tensor A Dipolar Force.\n"
        " -dcAFC      dFC  [1.0]  Tensor A Dipolar Force.\n"
        " -dcBFC      dFC  [1.0]  Tensor B Dipolar Force.\n"
        " -dcCFC      dFC  [1.0]  Tensor C Dipolar Force.\n"
        " -csFC       cFC  [1.0]  Chemical Shift Force.\n"
        " -pcsFC      pFC  [1.0]  Pseudo-Contact Shift Force.\n"
        " -vdwFC      vFC  [1.0]  Van der Waals Force.\n"
        "Van der Waals Settings:\n"
        " -vdwSize         vSize [0.0] VDW Radius Scale.\n"
        " -vdwMin          vMin  [0.0] VDW Min Distance.\n"
        " -vdwMaxMove      vMove [2.0] Max Atom Move\n"
        "                              for Recalculation of\n"
        "                              Neighborhood.\n"
        " -vdwNeighborDist vDist [6.0] Size of Neighborhood,\n"
        "                              in Angtroms.\n"
        "Notes:\n"
        " The forms -dcA -dcB etc are depricated in favor\n"
        " of -dcList\n",
        stderr);
    return TCL_OK;
}

}  // namespace

// Handles are checked first, then settings and scales are read, then the terms run in table order
// and leave their figures in the global Tcl array "energy". The command's own result stays empty
// on success, so scripts read the array.
int dynEnergy(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    // The last member copies the van der Waals settings before anything below can change them.
    // vdwTerm compares that copy with the live settings, so making it later would hide a change.
    EnergyCall call{interp, DynArgs{argc, argv}, nullptr, {}, vdwSettings()};
    const DynArgs &args = call.args;
    Tcl_ResetResult(interp);
    if (args.has("-help")) return energyUsage(argv[0]);
    args.verbLevel();
    args.has("-final");
    call.mol = dynFind<PdbMolecule>(args.value("-src"), DynObjType::molecule);
    args.has("-noinit");
    // Has to stay above "-init" and the option reads, because those write settings that outlive
    // the call.
    if (!checkTerms(interp, args)) return TCL_ERROR;
    VdwSettings &vdw = vdwSettings();
    // Comes before the options are read, so that they override the starting values: "-init
    // -vdwSize 0.8" ends with a size of 0.8 and the other three settings as given here.
    if (args.has("-init")) {
        vdw = VdwSettings{1.0f, 1.0f, 2.0f, 6.0f};
        call.scales = EnergyScales{};
    }
    for (const ScaleOption &o : kScaleOptions) fltArgD(argc, argv, o.flag, &(call.scales.*o.scale));
    // These four write to the process-wide settings. A value given once stays in force for later
    // calls until it is given again or "-init" is used.
    fltArgD(argc, argv, "-vdwSize", &vdw.vdwSize);
    fltArgD(argc, argv, "-vdwFC", &vdw.vdwFC);
    fltArgD(argc, argv, "-vdwMaxMove", &vdw.vdwMaxAllowedMove);
    fltArgD(argc, argv, "-vdwNeighborDist", &vdw.vdwNeighborDist);

    double total = 0;
    for (const EnergyTerm &term : kEnergyTerms) {
        if (!present(args, term)) continue;
        const TermOutcome out = term.run(call, term);
        // A term that does not report leaves its elements alone and adds nothing to the total.
        if (!out.report) continue;
        const std::string element = term.element;
        setElement(interp, (element + "Energy").c_str(), "%f", out.energy);
        setElement(interp, (element + "RMS").c_str(), "%f", out.rms);
        total += out.energy;
    }
    // Set even when no term ran, in which case the energy is 0.
    setElement(interp, "potentialEnergy", "%f", total);
    // Must follow the loop, since it reads the forces to which the terms have added their
    // gradients.
    setElement(interp, "potentialGradient", "%f", static_cast<float>(dynGetEnergyGradient(call.mol)));
    return TCL_OK;
}

}  // namespace vl
