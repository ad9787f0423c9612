#include "structure/energy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "structure/pcs.h"
#include "structure/vantix.h"

namespace vl {

VdwSettings &vdwSettings() {
    // Process-wide: the settings outlive each energy command by design.
    static VdwSettings settings;
    return settings;
}

AcWorkspace &acWorkspace() {
    // Process-wide: reused by every atom-coordinate evaluation so that
    // repeated evaluations allocate nothing.
    static AcWorkspace workspace;
    return workspace;
}

namespace {

void addGradient(PdbAtom *a, double gx, double gy, double gz) {
    a->force[0] += gx;
    a->force[1] += gy;
    a->force[2] += gz;
}

// Harmonic distance: E = fc (d - d0)^2 around d0.
int harmonicDistance(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc) {
    *out = TermResult{};
    if (!i || !j) return 0;
    const double dx = double{i->x} - j->x, dy = double{i->y} - j->y, dz = double{i->z} - j->z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double v = d - d0;
    out->energy = fc * v * v;
    out->deviation = v;
    out->value = d;
    const double inv = d == 0 ? 1.0 : 1.0 / d;
    const double k = 2 * fc * v * inv;
    addGradient(i, k * dx, k * dy, k * dz);
    addGradient(j, -k * dx, -k * dy, -k * dz);
    return 0;
}

// The row tally of the distance kinds; bonds also write their current
// values back into the rows.
int tallyDistRows(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale, bool writeBack) {
    *energy = *rms = 0;
    if (!m || !t || t->rowCount <= 0 || scale == 0) return 0;
    double sum = 0;
    for (int r = 0; r < t->rowCount; r++) {
        DistRow &row = t->rows[r];
        if (!row.mapped) continue;
        TermResult res;
        harmonicDistance(row.atom[0], row.atom[1], &res, row.d, double{row.fc} * scale);
        *energy += res.energy;
        sum += res.deviation * res.deviation;
        if (writeBack) {
            row.dist = static_cast<float>(res.value);
            row.diff = row.dVio = static_cast<float>(res.deviation);
            row.status = 0;
        }
    }
    *rms = std::sqrt(sum / t->rowCount);
    return 0;
}

}  // namespace

int dynBondEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc) {
    return harmonicDistance(i, j, out, d0, fc);
}

int dynDistEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc) {
    return harmonicDistance(i, j, out, d0, fc);
}

int dynTallyBondEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale) {
    return tallyDistRows(m, t, energy, rms, scale, true);
}

int dynTallyDistEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale) {
    return tallyDistRows(m, t, energy, rms, scale, false);
}

int dynTallyVDWEnergy(PdbMolecule *m, int checkMoves, double *energy, double *rms, float vdwFC, float vdwSize,
                      float maxMove, float neighborDist) {
    *energy = *rms = 0;
    if (!m || m->atomCount <= 0 || !m->neighbours || !m->neighbourCount || vdwFC == 0) return 0;
    int exclusions = 0;
    if (checkMoves && testDynNeighbors(m, maxMove)) exclusions = updateDynNeighbors(m, neighborDist);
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
            if (dx2 > r2) continue;
            const double dy = double{ai->y} - aj->y;
            const double dxy2 = dx2 + dy * dy;
            if (dxy2 > r2) continue;
            const double dz = double{ai->z} - aj->z;
            const double d2 = dxy2 + dz * dz;
            if (d2 > r2) continue;
            const double delta = r2 - d2;
            *energy += k * delta * delta;
            const double g = -4 * k * delta;
            addGradient(ai, g * dx, g * dy, g * dz);
            addGradient(aj, -g * dx, -g * dy, -g * dz);
            sum += delta;
        }
    }
    const double n = m->atomCount;
    *rms = std::sqrt(std::fabs(sum) / (n * n));
    return exclusions;
}

double dynGetEnergyGradient(const PdbMolecule *m) {
    if (!m || m->atomCount <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < m->atomCount; i++)
        for (double g : m->atoms[i].force) sum += g * g;
    return std::sqrt(sum / (3.0 * m->atomCount));
}

int energyAcEvalAlloc(int n) {
    AcWorkspace &w = acWorkspace();
    if (n <= w.maxCoords) return 0;
    w.refList.release();
    w.aList.release();
    w.maxCoords = 0;
    if (!w.refList.allocate("energy", 3 * int64_t{n}) || !w.aList.allocate("energy", 3 * int64_t{n})) {
        w.refList.release();
        w.aList.release();
        fprintf(stderr, "VANTIX Error (Energy) allocating workspaces.\n");
        return 1;
    }
    w.maxCoords = n;
    return 0;
}

int acEvalFree() {
    AcWorkspace &w = acWorkspace();
    w.refList.release();
    w.aList.release();
    w.maxCoords = 0;
    return 0;
}

int energyFree() { return acEvalFree(); }

// ---------------------------------------------------------------- command

namespace {

void setEnergy(Tcl_Interp *interp, const char *element, const char *format, double value) {
    char name[1024], text[1024];
    snprintf(name, sizeof name, "energy(%s)", element);
    snprintf(text, sizeof text, format, value);
    Tcl_SetVar(interp, name, text, TCL_GLOBAL_ONLY);
}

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
        " -vdwFC      vFC  [1.0]  Van der Waals Force.\n"
        "Van der Waals Settings:\n"
        " -vdwSize         vSize [0.0] VDW Radius Scale.\n"
        " -vdwMaxMove      vMove [2.0] Max Atom Move\n"
        "                              for Recalculation of\n"
        "                              Neighborhood.\n"
        " -vdwNeighborDist vDist [6.0] Size of Neighborhood,\n"
        "                              in Angtroms.\n",
        stderr);
    return TCL_OK;
}

}  // namespace

int dynEnergy(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) return energyUsage(argv[0]);
    VdwSettings &vdw = vdwSettings();
    const VdwSettings entry = vdw;
    args.verbLevel();
    args.has("-final");
    args.has("-noinit");
    PdbMolecule *mol = dynFind<PdbMolecule>(args.value("-src"), DynObjType::molecule);
    float bondFC = 1, distFC = 1;
    if (args.has("-init")) vdw = VdwSettings{1.0f, 1.0f, 2.0f, 6.0f};
    fltArgD(argc, argv, "-bondFC", &bondFC);
    fltArgD(argc, argv, "-distFC", &distFC);
    fltArgD(argc, argv, "-vdwSize", &vdw.vdwSize);
    fltArgD(argc, argv, "-vdwFC", &vdw.vdwFC);
    fltArgD(argc, argv, "-vdwMaxMove", &vdw.vdwMaxAllowedMove);
    fltArgD(argc, argv, "-vdwNeighborDist", &vdw.vdwNeighborDist);

    double total = 0, e = 0, rms = 0;
    if (args.has("-bond")) {
        dynTallyBondEnergy(mol, dynFind<DistTable>(args.value("-bond"), DynObjType::distTable), &e, &rms, bondFC);
        setEnergy(interp, "bondEnergy", "%f", e);
        setEnergy(interp, "bondRMS", "%f", rms);
        total += e;
    }
    if (args.has("-dist")) {
        dynTallyDistEnergy(mol, dynFind<DistTable>(args.value("-dist"), DynObjType::distTable), &e, &rms, distFC);
        setEnergy(interp, "distEnergy", "%f", e);
        setEnergy(interp, "distRMS", "%f", rms);
        total += e;
    }
    if (args.has("-pcs")) {
        float pcsFC = 1;
        fltArgD(argc, argv, "-pcsFC", &pcsFC);
        dynTallyPCSEnergy(mol, dynFind<ShiftTable>(args.value("-pcs"), DynObjType::shiftTable), &e, &rms, pcsFC);
        setEnergy(interp, "pcsEnergy", "%f", e);
        setEnergy(interp, "pcsRMS", "%f", rms);
        total += e;
    }
    // Terms whose kernels this build does not carry: refused loudly rather
    // than reported as a zero energy.
    for (const char *flag : {"-ds", "-ac", "-angle", "-uangle", "-improper", "-torsion", "-dt", "-j", "-noe", "-hbond",
                             "-radGyr", "-cs", "-dc", "-dcA", "-dcB", "-dcC", "-dcList"})
        if (args.has(flag)) fprintf(stderr, "VANTIX(%s) Error: energy term %s not built yet.\n", argv[0], flag);
    if (args.has("-vdwex")) {
        args.value("-vdwex");
        int exclusions = 0;
        const bool rebuild = vdw.vdwMaxAllowedMove != entry.vdwMaxAllowedMove ||
                             vdw.vdwNeighborDist != entry.vdwNeighborDist || (entry.vdwSize == 0 && vdw.vdwSize != 0) ||
                             (entry.vdwFC == 0 && vdw.vdwFC != 0);
        if (rebuild && mol) exclusions = updateDynNeighbors(mol, vdw.vdwNeighborDist);
        exclusions += dynTallyVDWEnergy(mol, !rebuild, &e, &rms, vdw.vdwFC, vdw.vdwSize, vdw.vdwMaxAllowedMove,
                                        vdw.vdwNeighborDist);
        if (exclusions) {
            if (const char *old = Tcl_GetVar(interp, "energy(vdwUpdates)", TCL_GLOBAL_ONLY))
                setEnergy(interp, "vdwUpdates", "%.0f", atoi(old) + 1.0);
        }
        setEnergy(interp, "vdwExclusions", "%.0f", exclusions);
        setEnergy(interp, "vdwEnergy", "%f", e);
        setEnergy(interp, "vdwRMS", "%f", rms);
        total += e;
    }
    setEnergy(interp, "potentialEnergy", "%f", total);
    setEnergy(interp, "potentialGradient", "%f", static_cast<float>(dynGetEnergyGradient(mol)));
    return TCL_OK;
}

}  // namespace vl
