// The restraint evaluation command (dynEval, dynSimulate): the rows of one
// table (or of a list of coupling tables) chosen by residue range,
// selection text, skipped residues or a residue permutation, their current
// values against one or more structures, tensor fits and shift predictions,
// and the agreement statistics as the result.
#include "structure/dynsimulate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/inquire.h"
#include "molecule/ac.h"
#include "molecule/cs.h"
#include "molecule/dist.h"
#include "molecule/element.h"
#include "molecule/jcoup.h"
#include "molecule/torsion.h"
#include "structure/dipolar.h"
#include "structure/euler.h"
#include "structure/fitdc.h"
#include "structure/fitpcs.h"

namespace vl {

namespace {

// The size counts a terminating null, so the joined selection text may hold at most 1023
// characters.
constexpr int kSelectSize = 1024;

// ---------------------------------------------------------------- settings

// The kind flags in the order they are looked up; the later one present
// chooses the kind and its value is the table handle.
struct KindFlag {
    const char *flag;
    int kind;
};
constexpr KindFlag kKindFlags[] = {
    {"-gmc", kindGmc},         {"-gdb", kindGdb},           {"-ac", kindAc},
    {"-cs", kindCs},           {"-pcs", kindPcs},           {"-j", kindJ},
    {"-dist", kindDist},       {"-noe", kindNoe},           {"-bond", kindBond},
    {"-hbond", kindHBond},     {"-angle", kindAngle},       {"-uangle", kindUAngle},
    {"-torsion", kindTorsion}, {"-improper", kindImproper},
};

void readKind(SimulateCall &c) {
    const DynArgs &a = c.args;
    // The tests run from weakest to strongest, since later assignments replace earlier ones: -auto
    // gives way to -pdb, both give way to a table flag, and the coupling flags at the end beat
    // them all. "-noe a -dc b" therefore evaluates b as a coupling table.
    if (a.has("-pdb")) c.kind = kindPdb;
    if (a.has("-auto") && !a.has("-pdb")) c.kind = kindAuto;
    for (const KindFlag &k : kKindFlags)
        if (a.has(k.flag)) {
            c.kind = k.kind;
            c.handle = a.value(k.flag);
        }
    if (a.has("-dc") || a.has("-dcList")) {
        c.kind = kindDc;
        // With both flags present the list handle is taken, which agrees with simulateDC, where
        // -dcList alone decides how the handle is looked up.
        c.handle = a.has("-dcList") ? a.value("-dcList") : a.value("-dc");
    }
}

// The words after "-select" up to the next flag (a lone "-" is a word),
// joined by single blanks.
void readSelection(SimulateCall &c) {
    const int loc = flagLoc(c.args.argc, c.args.argv, "-select");
    // Position 0 is the command name, so a zero location can stand for an absent flag.
    if (!loc) return;
    for (int i = loc + 1; i < c.args.argc; i++) {
        const char *word = c.args.argv[i];
        if (isFlag(word) && strcmp(word, "-") != 0) break;
        // The length the text would have with this word, including the joining blank: after "12",
        // adding "15" gives 2 + 1 + 2 = 5.
        const size_t length = c.select.size() + (c.select.empty() ? 0 : 1) + strlen(word);
        if (length >= kSelectSize) {
            // The words gathered so far are kept and the evaluation goes on with the shortened
            // selection; this is a message, not a failure.
            fprintf(stderr, "dynSimulate Error: Too many items for -select option.\n");
            break;
        }
        if (!c.select.empty()) c.select += ' ';
        c.select += word;
    }
}

void readSettings(SimulateCall &c) {
    const DynArgs &a = c.args;
    const int argc = a.argc;
    const char *const *argv = a.argv;
    readKind(c);
    // The molecule's own residue limits are the defaults, so the caller must have made sure that
    // there is a molecule. The -r forms are read after the -s forms and win over them.
    c.r1 = c.mol->firstRes;
    c.rN = c.mol->lastRes;
    intArgD(argc, argv, "-s1", &c.r1);
    intArgD(argc, argv, "-r1", &c.r1);
    intArgD(argc, argv, "-sN", &c.rN);
    intArgD(argc, argv, "-rN", &c.rN);
    int a1 = 0;
    // The offset is what must be added to a table residue number to reach the molecule's number:
    // "-r1 5 -a1 105" gives 100. It needs the final r1, so it has to follow the range options, and
    // an explicit -aOff replaces it.
    if (intArgD(argc, argv, "-a1", &a1)) c.offset = a1 - c.r1;
    intArgD(argc, argv, "-aOff", &c.offset);
    // The later test wins when several rules are given, so -inclMax beats -inclMin, which beats
    // -incl and -excl.
    if (a.has("-excl")) c.rule = 1;
    if (a.has("-incl") || a.has("-inclAll")) c.rule = 2;
    if (a.has("-inclMin")) c.rule = 3;
    if (a.has("-inclMax")) c.rule = 4;
    readSelection(c);
    c.verbose = a.verbLevel();
    if (const int loc = flagLoc(argc, argv, "-retry")) {
        // A bare -retry means 17 attempts. A following word that is not a flag replaces that
        // number, so "-retry 5" gives 5 while "-retry -verb" keeps 17.
        c.retries = 17;
        if (loc + 1 < argc && !isFlag(argv[loc + 1])) c.retries = atoi(argv[loc + 1]);
    }
    if (a.has("-noretry")) c.retries = 0;
    c.simultaneous = (a.has("-simultaneous") || a.has("-multi")) && !a.has("-nomulti");
    c.keepTensor = a.has("-keepTensor");
    a.has("-fixedDI");
    c.fixedDI = !a.has("-nofixedDI");
    if (a.has("-clip")) c.clip = 3.0f;
    if (a.has("-noclip")) c.clip = 0.0f;
    // An explicit limit is read last and overrides both switches, so "-noclip -csClip 2" clips at
    // 2.
    fltArgD(argc, argv, "-csClip", &c.clip);
    c.wchi = a.has("-wchi") && !a.has("-nowchi");
    c.constRMS = a.has("-constRMS") && !a.has("-noconstRMS");
    // -hmsAdd cancels -hmsNone, but -hmsSub is tested afterwards and overrides both.
    if (a.has("-hmsNone") && !a.has("-hmsAdd")) c.hmsMode = 0;
    if (a.has("-hmsSub")) c.hmsMode = -1;
    c.hms = dynFind<DistTable>(a.value("-hms"), DynObjType::distTable);
    c.csSrc = dynFind<ShiftTable>(a.value("-csSrc"), DynObjType::shiftTable);
    a.has("-update");
    c.updatePhiPsi = !a.has("-noupdate");
    a.has("-map");
    c.mapKnown = !a.has("-nomap");
    c.scan = a.has("-scan");
    if (const char *out = a.value("-out")) c.scanTemplate = out;
    a.has("-euler");
    a.has("-noeuler");
}

// ---------------------------------------------------------------- evaluations

// The rows re-mapped through the residue map, or chosen by the range and
// mapped by choose().
template <class T, class Choose>
void placeRows(SimulateCall &c, T *t, int (*permute)(PdbMolecule *, T *, const int *, const int *, int),
               Choose choose) {
    // A residue map replaces the whole choice, so whatever choose() would do with range, rule and
    // offset has no effect then. The one count serves both arrays, which is why dynSimulate
    // rejects lists of different length.
    if (c.permuted())
        permute(c.mol, t, c.srcRes.values, c.destRes.values, c.srcRes.count);
    else
        choose();
}

int simulateDist(SimulateCall &c) {
    DistTable *t = dynFind<DistTable>(c.handle, DynObjType::distTable);
    // An unknown handle is not an error: the result is empty and the status TCL_OK. The other
    // evaluations that look up their table here behave the same way.
    if (!t) return TCL_OK;
    // Rows must be tied to atoms before updateDist computes their current values, and the
    // statistics read those values, so the three steps cannot be reordered. The residue range is
    // not used for distances, just the offset.
    placeRows(c, t, permuteDist, [&] { mapDistInfo(c.mol, t, c.offset, 1); });
    updateDist(c.mol, t);
    float rms = 0, chi2 = 0;
    int n = 0;
    getStatDist(t, &rms, &chi2, &n);
    appendF(c.result, "%f %f %d", rms, chi2, n);
    return TCL_OK;
}

int simulateNoe(SimulateCall &c) {
    NoeTable *t = dynFind<NoeTable>(c.handle, DynObjType::noeTable);
    // The inner distance table is needed as well, because the rows are placed through it, while
    // the update and the statistics work on the outer table.
    if (!t || !t->table) return TCL_OK;
    placeRows(c, t->table, permuteDist, [&] { mapDistInfo(c.mol, t->table, c.offset, 1); });
    updateNOE(c.mol, t);
    float rms = 0;
    int violated = 0, n = 0;
    getStatNOE(t, &rms, &violated, &n);
    appendF(c.result, "%f %d %d", rms, violated, n);
    return TCL_OK;
}

// Only the rows whose restrained atom lies in the range stay active, so that
// the mapping that follows leaves the others out.
int simulateAC(SimulateCall &c) {
    AcTable *t = dynFind<AcTable>(c.handle, DynObjType::acTable);
    if (!t) return TCL_OK;
    placeRows(c, t, permuteAC, [&] {
        selectAC(t->rows, t->rowCount, c.r1, c.rN);
        // This loop sets the active flag of every row afresh, inclusive at both ends, so it has to
        // come after selectAC and before the mapping.
        for (int i = 0; i < t->rowCount; i++)
            t->rows[i].active = t->rows[i].res[0] >= c.r1 && t->rows[i].res[0] <= c.rN;
        mapACInfo(c.mol, t, c.offset, 0);
    });
    updateAC(c.mol, t);
    float rms = 0;
    int violated = 0, n = 0;
    getStatAC(t, &rms, &violated, &n);
    appendF(c.result, "%f %d %d", rms, violated, n);
    return TCL_OK;
}

int simulateAngle(SimulateCall &c) {
    AngleTable *t = dynFind<AngleTable>(c.handle, DynObjType::angleTable);
    if (!t) return TCL_OK;
    placeRows(c, t, permuteAngle, [&] { mapAngleInfo(c.mol, t, c.offset, 1); });
    updateAngle(c.mol, t);
    float rms = 0, chi2 = 0;
    int n = 0;
    getStatAngle(t, &rms, &chi2, &n);
    // The chi-square is computed but not reported, so this result has two words where the distance
    // result has three.
    appendF(c.result, "%f %d", rms, n);
    return TCL_OK;
}

int simulateTorsion(SimulateCall &c) {
    TorsionTable *t = dynFind<TorsionTable>(c.handle, DynObjType::torsionTable);
    if (!t) return TCL_OK;
    placeRows(c, t, permuteTorsion, [&] {
        selectTorsion(t->rows, t->rowCount, c.r1, c.rN, c.rule);
        mapTorsionInfo(c.mol, t, c.offset, 0);
    });
    updateTorsion(c.mol, t);
    float rms = 0;
    int n = 0, violated = 0;
    // The statistics call hands back the row count before the violations, but the result prints
    // the violations first, in the same order as the NOE result.
    getStatTorsion2(t, &rms, &n, &violated);
    appendF(c.result, "%f %d %d", rms, violated, n);
    return TCL_OK;
}

int simulateJ(SimulateCall &c) {
    JTable *t = dynFind<JTable>(c.handle, DynObjType::jTable);
    if (!t) return TCL_OK;
    placeRows(c, t, permuteJ, [&] {
        // Selection has to precede the mapping, which works on the rows as the selection left
        // them. The rule decides how the range is applied to a row.
        selectJ(t->rows, t->rowCount, c.r1, c.rN, c.rule);
        mapJInfo(c.mol, t, c.offset, 0);
    });
    updateJ(c.mol, t);
    float rms = 0, chi2 = 0;
    int n = 0;
    getStatJ(t, &rms, &chi2, &n);
    appendF(c.result, "%f %f %d", rms, chi2, n);
    return TCL_OK;
}

// The phi/psi scan of every residue of the range; each residue writes its
// score surface through the file-name template.
void scanShifts(SimulateCall &c, ShiftTable *t) {
    // The directory part is never longer than the template ("./" at least).
    std::vector<char> directory(c.scanTemplate.size() + 3, '\0');
    // The directory is created just when it is missing. A failure gives a warning and the scan
    // still runs, since its scores also go into the result.
    if (!dirExists(c.scanTemplate.c_str(), directory.data()) && dirCreate(directory.data()))
        fprintf(stderr, "ScanCS Warning: Error creating directory %s\n", directory.data());
    for (int r = c.r1; r <= c.rN; r++) {
        float phi = 0, psi = 0, rms = 0, percent = 0;
        const int n =
            scanPDBShifts(c.mol, t, r, &phi, &psi, &rms, c.clip, &percent, c.scanTemplate.c_str(), c.constRMS ? 1 : 0);
        // Each residue adds a braced group behind the statistics already in the result: residue,
        // phi, psi, RMS, percentage and count.
        appendF(c.result, " {%d %.2f %.2f %.4f %.4f %d}", r, phi, psi, rms, percent, n);
    }
}

int simulateCS(SimulateCall &c) {
    ShiftTable *t = dynFind<ShiftTable>(c.handle, DynObjType::shiftTable);
    if (!t) return TCL_OK;
    const int known = c.csSrc ? 1 : 0;
    // The table of known shifts is selected over its own residue limits, not the range of the
    // call, and the -skip residues are taken out of this table. With -nomap it is used as it
    // stands, but it still counts as known.
    if (c.csSrc && c.mapKnown) {
        ShiftTable *k = c.csSrc;
        const int active = selectCS(k->rows, k->rowCount, k->firstRes, k->lastRes);
        skipCS(k->rows, k->rowCount, c.skip.values, c.skip.count, active);
        mapCS2PDB(c.mol, k, 0);
    }
    // The range is shifted into the molecule's numbering: 5 to 20 with an offset of 100 becomes
    // 105 to 120. This comes before both branches so that the shifts are built from refreshed
    // angles.
    if (c.updatePhiPsi) updatePhiPsi(c.mol, c.r1 + c.offset, c.rN + c.offset);
    const int constRMS = c.constRMS ? 1 : 0;
    if (c.permuted()) {
        permuteCS(c.mol, t, c.srcRes.values, c.destRes.values, c.srcRes.count, known, constRMS);
        if (c.hms) permuteHMS(c.mol, t, c.hms, c.srcRes.values, c.destRes.values, c.srcRes.count);
    } else {
        selectCS(t->rows, t->rowCount, c.r1, c.rN);
        buildCS(c.mol, t, c.offset, known, constRMS);
        if (c.hms) {
            // Both tables must be mapped before buildHMS combines them. The shift rows follow the
            // offset of the call, while the distance rows are mapped with none.
            mapCSAtomInfo(c.mol, t, c.offset, 0);
            mapDistInfo(c.mol, c.hms, 0, 1);
            buildHMS(t, c.hms, c.hmsMode);
        }
    }
    float rms = 0, chi2 = 0, wchi2 = 0;
    int both = 0;
    const int observed = getStatCS(t->rows, t->rowCount, &rms, &chi2, &wchi2, &both, c.clip);
    t->usableCount = observed;
    // -wchi swaps the second number for the weighted value, so the result keeps four leading words
    // in either form.
    appendF(c.result, "%f %f %d %d", rms, c.wchi ? wchi2 : chi2, both, observed);
    if (c.scan) scanShifts(c, t);
    return TCL_OK;
}

// The rows of one coupling table chosen and computed over all molecules.
void prepareDC(SimulateCall &c, DcTable *t) {
    PdbMolecule **mols = c.molecules.data();
    const int count = static_cast<int>(c.molecules.size());
    // With -keepTensor the options are not applied and the table starts from the tensor it already
    // holds, for instance from an earlier call.
    if (!c.keepTensor) getDTensorParams(c.args.argc, c.args.argv, &t->tensor);
    const int fixedDI = c.fixedDI ? 1 : 0;
    // The permuted path returns early: range, selection text, skipped residues and weights are not
    // consulted.
    if (c.permuted()) {
        permuteDC(mols, count, t, c.srcRes.values, c.destRes.values, c.srcRes.count, fixedDI);
        return;
    }
    DcRow *rows = t->rows.data();
    const int n = static_cast<int>(t->rows.size());
    // A selection text takes the place of the residue range, and the rule applies to both. The
    // number of active rows then goes into skipD, so the skipping has to follow the selection.
    const int active =
        c.select.empty() ? selectD(rows, n, c.r1, c.rN, c.rule) : strSelectD(rows, n, c.select.c_str(), c.rule);
    skipD(rows, n, c.skip.values, c.skip.count, active);
    buildDCN(mols, count, t, c.offset, c.r1, c.weights.values, c.weights.count, fixedDI);
}

// One table's part of the result: fit statistics, magnitudes, the Euler
// angles that follow and the order matrix.
void reportDC(SimulateCall &c, DcTable *t, bool first) {
    const DynArgs &a = c.args;
    // The order matrix has to be renewed before it is printed further down.
    if (a.has("-updateS")) getSaupeS(t);
    DcRow *rows = t->rows.data();
    const int n = static_cast<int>(t->rows.size());
    float rms = 0, chi2 = 0;
    int used = 0;
    t->observedCount = getStatDC(rows, n, &rms, &chi2, &used);
    const DTensor &ten = t->tensor;
    const bool fitted = ten.mode == kTensorFit || ten.mode == kTensorGrid || ten.mode == kTensorFixed;
    // This count tells the reader how many angle triples follow: a fitted tensor with three
    // further solutions gives 4, so twelve numbers come before the order matrix.
    const int triples = ten.solutionCount + (fitted ? 1 : 0);
    if (!first) c.result += ' ';
    // -qr widens the fixed part from six to eight numbers. The triple count closes it in both
    // forms, so a reader must know which form was asked for to find it.
    if (a.has("-qr")) {
        float ratio = 0, q = 0, r = 0;
        getStatDCQR(&ten, rows, n, &ratio, &q, &r);
        appendF(c.result, "%f %f %f %f %d %e %e %d", rms, chi2, ratio, r, used, ten.da, ten.dr, triples);
    } else {
        appendF(c.result, "%f %f %d %e %e %d", rms, chi2, used, ten.da, ten.dr, triples);
    }
    if (fitted) appendF(c.result, " %.2f %.2f %.2f", ten.psi, ten.theta, ten.phi);
    // The second bound keeps the index inside the solution arrays.
    for (int k = 0; k < ten.solutionCount && k < kEulerMaxSolutions; k++)
        appendF(c.result, " %.2f %.2f %.2f", ten.psiSol[k], ten.thetaSol[k], ten.phiSol[k]);
    // The blank flag in the format puts a space where a positive number has no sign, so columns
    // line up; Tcl ignores the extra blank when it splits the list.
    for (float s : ten.saupe) appendF(c.result, " % .4e", s);
    appendF(c.result, " %d", t->observedCount);
    if (a.has("-nsvd")) appendF(c.result, " %d", t->nSvd);
}

int simulatePcs(SimulateCall &c) {
    // The request is filled by position, so this order has to match its member order. Options
    // without a member of their own can be read from the arguments, which travel along.
    return simulatePCS({c.args, c.mol, dynFind<ShiftTable>(c.handle, DynObjType::shiftTable), c.r1, c.rN,
                        c.srcRes.values, c.destRes.values, c.srcRes.count, c.keepTensor, c.retries, c.verbose},
                       c.result);
}

int simulateDC(SimulateCall &c) {
    const bool listMode = c.args.has("-dcList");
    // A single table is wrapped in a list of one, so the loops below serve both forms.
    DcTableList single{};
    DcTableList *list = &single;
    if (listMode) {
        list = dynFind<DcTableList>(c.handle, DynObjType::dcTableList);
    } else if (DcTable *t = dynFind<DcTable>(c.handle, DynObjType::dcTable)) {
        single.tables[0] = t;
        single.count = 1;
    }
    // A missing table or list gives an empty result. An existing but empty list passes on purpose
    // and still reports the totals.
    if (!list || (!listMode && list->count == 0)) return TCL_OK;
    PdbMolecule **mols = c.molecules.data();
    const int count = static_cast<int>(c.molecules.size());
    const bool joint = listMode && c.simultaneous;
    // All tables are prepared before the first fit, because a joint fit works on the whole list at
    // once. Joint fitting needs both -dcList and -simultaneous or -multi; otherwise each table is
    // fitted alone.
    for (int k = 0; k < list->count; k++) prepareDC(c, list->tables[k]);
    if (joint)
        fitDCAlignN(mols, count, list, c.retries, c.verbose);
    else
        for (int k = 0; k < list->count; k++) fitDN(mols, count, list->tables[k], c.retries, c.verbose);
    for (int k = 0; k < list->count; k++) reportDC(c, list->tables[k], k == 0);
    if (listMode) {
        float rms = 0, scaled = 0, chi2 = 0;
        int total = 0;
        getStatDCN(list, &rms, &scaled, &chi2, &total);
        // The scaled RMS is printed before the plain one, the reverse of the order in the call
        // above.
        appendF(c.result, " %f %f %f %d", scaled, rms, chi2, total);
    }
    return TCL_OK;
}

// The evaluation of each kind; kinds without a row (molecules, GMC, GDB,
// H-bonds) give an empty result.
struct KindEval {
    int kind;
    SimulateEval eval;
};
// clang-format off
constexpr KindEval kKindEvals[] = {
    {kindDist, simulateDist},       {kindBond, simulateDist},
    {kindNoe, simulateNoe},         {kindAc, simulateAC},
    {kindAngle, simulateAngle},     {kindUAngle, simulateAngle},
    {kindTorsion, simulateTorsion}, {kindImproper, simulateTorsion},
    {kindJ, simulateJ},             {kindCs, simulateCS},
    {kindPcs, simulatePcs},             {kindDc, simulateDC},
};
// clang-format on

int evaluate(SimulateCall &c) {
    for (const KindEval &k : kKindEvals) {
        if (k.kind != c.kind) continue;
        return k.eval(c);
    }
    // An automatic kind without a table flag ends here too, with an empty result.
    return TCL_OK;
}

// The general form is declared but has no body, so a list of another element type fails to link.
// The int and float forms below pick the matching parser.
template <class T>
void readList(const DynArgs &a, const char *flag, ListArg<T> &list);
template <>
void readList(const DynArgs &a, const char *flag, ListArg<int> &list) {
    list.values = iListArg(a.argc, a.argv, flag, &list.count);
}
template <>
void readList(const DynArgs &a, const char *flag, ListArg<float> &list) {
    list.values = rListArg(a.argc, a.argv, flag, &list.count);
}

}  // namespace

int dynSimulate(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    SimulateCall c(DynArgs{argc, argv});
    const DynArgs &a = c.args;
    Tcl_ResetResult(interp);
    if (a.has("-showArgs")) {
        for (int i = 0; i < argc; i++) fprintf(stderr, "%s%s", i ? " " : "", argv[i]);
        fprintf(stderr, "\n");
    }
    if (a.has("-help") && a.has("-dc")) {
        getDTensorParams(argc, argv, nullptr);
        return TCL_OK;
    }
    dynGetPDBArg(a, c.molecules);
    c.mol = c.molecules.empty() ? nullptr : c.molecules.front();
    // This must stay ahead of readSettings, which takes its default range from the molecule. The
    // first molecule serves the single-structure kinds, while the couplings use the whole list.
    if (!c.mol) return TCL_OK;
    readSettings(c);
    readList(a, "-skip", c.skip);
    readList(a, "-w", c.weights);
    readList(a, "-srcResList", c.srcRes);
    readList(a, "-destResList", c.destRes);
    // A negative count marks a list that could not be read. It is tested before the comparison
    // because two failed lists could have equal counts and pass as a match.
    if (c.srcRes.count < 0 || c.destRes.count < 0) {
        fprintf(stderr, "VANTIX(%s) Error creating srcResList/destResList.\n", argv[0]);
        return TCL_ERROR;
    }
    if (c.srcRes.count != c.destRes.count) {
        fprintf(stderr, "VANTIX(%s) Error: srcResList/destResList mismatch.\n", argv[0]);
        return TCL_ERROR;
    }
    const int status = evaluate(c);
    // The text is handed over whatever the status is, and Tcl copies it because the call settings
    // that own it are destroyed on return.
    Tcl_SetResult(interp, const_cast<char *>(c.result.c_str()), TCL_VOLATILE);
    return status;
}

}  // namespace vl
