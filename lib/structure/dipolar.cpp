/*
 * Binds a table of dipolar couplings to the atoms of a structure and works out the dipolar
 * interaction (DI) of each atom pair. readDC fills the rows; mapDCInfoN, buildDCN and permuteDC
 * then look up the atoms in the first molecule, and the last two also set the DI. Rows keep the
 * values read (diRead, wRead, ddRead) apart from those in use (di, w, dd), so a table can be bound
 * again without reading it anew. Each binding call replaces the table's list of molecules.
 */
#include "structure/dipolar.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "format/rdtable.h"
#include "format/wrtable.h"
#include "molecule/pdbtab.h"

namespace vl {

namespace {

constexpr double kDipolarK = 3.356809e-12;  // mu0*hbar/(4*pi^2) for DI in Hz with r in Angstrom
// Lower bound in Angstrom for a distance, which keeps the division by its cube finite.
constexpr float kMinDist = 0.01f;
constexpr int kNullValue = -9999;

struct Gamma {
    char letter;
    double gamma;
};
// The sign matters: nitrogen is negative, so an N-H pair gets a negative DI.
constexpr Gamma kGammas[] = {{'H', 2.675198e8}, {'C', 6.7283e7}, {'N', -2.7116e7},
                             {'D', 4.1066e7},   {'F', 2.517e8},  {'P', 1.0829e8}};

// The gyromagnetic ratio of an atom by the first letter of its name; 0 when unknown.
double gammaOf(const char *name) {
    // If the name starts with a character that is not a letter, the second one decides: "1HB"
    // counts as H. Lower-case letters are not matched, and an empty name gives 0.
    char c = name[0];
    if (!std::isalpha(static_cast<unsigned char>(c)) && c) c = name[1];
    for (const Gamma &g : kGammas)
        if (g.letter == c) return g.gamma;
    return 0.0;
}

bool isAmideH(const char *a) { return !strcmp(a, "HN") || !strcmp(a, "H"); }
bool begins(const char *a, const char *prefix) { return !strncmp(a, prefix, strlen(prefix)); }
// Names with # or * stand for a group of atoms; readDC reserves more workspace for them.
bool isPattern(const char *a) { return strchr(a, '#') || strchr(a, '*'); }

// Type 0 marks a pair that has no rule.
struct PairRule {
    int type;
    float length;  // 0: measured
};

// Classifies a pair within one residue; the first matching rule wins. The either helper accepts
// both atom orders, and the prefix tests let names such as HA2 or HA# pass as HA. N with HN gives
// type 1 and 1.041.
PairRule samePairRule(const char *resName, const char *i, const char *j) {
    const auto either = [&](auto testI, auto testJ) { return (testI(i) && testJ(j)) || (testI(j) && testJ(i)); };
    const auto is = [](const char *name) { return [name](const char *a) { return !strcmp(a, name); }; };
    const auto starts = [](const char *p) { return [p](const char *a) { return begins(a, p); }; };
    if (either(isAmideH, is("N"))) return {1, 1.041f};
    if (begins(i, "HA") && !strcmp(j, "CA")) return {7, 1.107f};
    if (either(starts("HA"), starts("HB"))) return {8, 0.0f};
    if (either(starts("CA"), starts("CB"))) return {9, 0.0f};
    if (!strcmp(i, "CA") && begins(j, "HA")) return {7, 1.107f};
    if (either(is("N"), is("CA"))) return {5, 1.458f};
    if (either(is("C"), is("CA"))) return {10, 1.525f};
    if (isDCMethyl(resName, i, j)) return {11, 1.117f};
    return {0, 0.0f};
}

// Across residues, only the C of one residue with the amide H or N of the next has a rule, in
// either order. C of residue 10 with N of residue 11 gives type 6 and 1.329; the residue name
// plays no part there.
PairRule pairRule(int resI, const char *resName, const char *i, int resJ, const char *j) {
    if (resI == resJ) return samePairRule(resName, i, j);
    if (resJ == resI + 1 && !strcmp(i, "C")) {
        if (isAmideH(j)) return {3, 2.055f};
        if (!strcmp(j, "N")) return {6, 1.329f};
    }
    if (resI == resJ + 1 && !strcmp(j, "C")) {
        if (isAmideH(i)) return {3, 2.055f};
        if (!strcmp(i, "N")) return {6, 1.329f};
    }
    return {0, 0.0f};
}

// Matches a # in third or fourth place, as in HB# or HG2#. The length test comes first so that
// h[3] is at worst the terminating zero.
bool isMethylH(const char *h) { return h[0] == 'H' && strlen(h) >= 3 && (h[2] == '#' || h[3] == '#'); }

// A missing path, an empty one or the word None all mean that there is no table, which readDC
// treats as success.
bool noTablePath(const char *path) { return !path || !path[0] || !strcasecmp(path, "None"); }

}  // namespace

// Sets the tensor to its starting values and search ranges. With full 0, the reference values,
// angle offsets, relative settings, observed RMS and scaling choices survive the reset.
int dTensorNull(DTensor *t, int full) {
    if (!t) return 0;
    // Copied before the reset, because the values to keep are taken from here afterwards.
    const DTensor keep = *t;
    *t = DTensor{};
    t->da = 1e-4f, t->daMin = -0.01f, t->daMax = 0.01f;
    t->dr = 1e-5f, t->drMin = -0.01f, t->drMax = 0.01f;
    t->rh = 0.1f, t->rhMin = 0.0f, t->rhMax = 2.0f / 3.0f;
    t->gridStep = 5.0f;
    t->psi = t->theta = t->phi = 45.0f;
    t->psiMin = t->thetaMin = t->phiMin = -180.0f;
    t->psiMax = t->thetaMax = t->phiMax = 180.0f;
    t->fc = 1.0f;
    t->eulerFlag = 1;
    t->mode = kTensorSvd;
    t->forceScale = 1;
    m4x4SetIdentity(&t->matrix);
    if (!full) {
        t->daRef = keep.daRef, t->drRef = keep.drRef, t->rhRef = keep.rhRef;
        t->psiRef = keep.psiRef, t->thetaRef = keep.thetaRef, t->phiRef = keep.phiRef;
        std::memcpy(t->relative, keep.relative, sizeof t->relative);
        t->psiOff = keep.psiOff, t->thetaOff = keep.thetaOff, t->phiOff = keep.phiOff;
        t->psiAdd = keep.psiAdd, t->thetaAdd = keep.thetaAdd, t->phiAdd = keep.phiAdd;
        t->obsRms = keep.obsRms;
        t->fc = keep.fc;
        t->rotRef = keep.rotRef;
        t->forceScale = keep.forceScale;
    }
    return 0;
}

int dTabNull(DcTable *t) {
    if (!t) return 0;
    dTensorNull(&t->tensor, 1);
    t->rows.clear();
    t->molecules.clear();
    t->observedCount = t->nSvd = 0;
    t->lowRes = t->highRes = 0;
    // Chain and segment names count as ignored until readDC meets a row that has one.
    t->chainIgnored = t->segIgnored = 1;
    t->vecWork = 0;
    t->realWork.clear();
    t->intWork.clear();
    return 0;
}

int dTabFree(DcTable *t) {
    if (!t) return 0;
    t->rows = {};
    t->molecules = {};
    t->realWork = {};
    t->intWork = {};
    return dTabNull(t);
}

// Just forgets the table pointers; the tables themselves are not released.
int dTabListNull(DcTableList *list) {
    if (!list) return 0;
    for (auto &slot : list->tables) slot = nullptr;
    list->count = 0;
    return 0;
}

// Rebuilds the rows with unset markers and unit factors but keeps each row's active flag.
int resetDC(DcRow *rows, int count) {
    if (!rows) return 0;
    for (int i = 0; i < count; i++) {
        const int active = rows[i].active;
        rows[i] = DcRow{};
        DcRow &r = rows[i];
        r.active = active;
        r.resI = r.resJ = kDcResUnset;
        r.dObs = r.d = r.ddcObs = r.ddc = kDcNone;
        r.wRead = r.w = r.ddRead = r.dd = r.s = r.fc = 1.0f;
    }
    return 0;
}

// Sizes the workspaces from vecWork, which readDC sets, and the larger of the two molecule counts,
// at least 1. With vecWork 55 and one molecule that is 55 * 9 + 9 = 504 floats and 56 integers.
// The buffers only grow, and growing refills them with zeros, so nothing in them may be relied on
// across this call.
int dcWorkAlloc(DcTable *t, int moleculeCount) {
    if (!t) return 0;
    const long n = std::max<long>({moleculeCount, static_cast<long>(t->molecules.size()), 1});
    const size_t realSize = static_cast<size_t>(n * t->vecWork * 9 + 9), intSize = t->vecWork + 1;
    try {
        if (t->realWork.size() < realSize) t->realWork.assign(realSize, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "DC Error Allocating DC Real Workspace.\n");
        return 1;
    }
    try {
        if (t->intWork.size() < intSize) t->intWork.assign(intSize, 0);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "DC Error Allocating DC Integer Workspace.\n");
        return 1;
    }
    return 0;
}

int isDCMethyl(const char *resName, const char *atomI, const char *atomJ) {
    // Puts the carbon first, so the table needs just one order of the atoms.
    const char *c = atomI, *h = atomJ;
    if (c[0] != 'C') std::swap(c, h);
    if (c[0] != 'C' || !isMethylH(h)) return 0;
    struct Methyl {
        const char *res, *carbon, *hydrogens;
    };
    // The hydrogens must be given as a pattern: HB# of ALA matches, while a single HB1 does not.
    // Residue names are compared without regard to case, atom names exactly.
    static constexpr Methyl kMethyls[] = {{"ALA", "CB", "HB#"},   {"ILE", "CD", "HD#"},   {"ILE", "CD1", "HD1#"},
                                          {"ILE", "CG2", "HG2#"}, {"LEU", "CD1", "HD1#"}, {"LEU", "CD2", "HD2#"},
                                          {"MET", "CE", "HE#"},   {"THR", "CG2", "HG2#"}, {"VAL", "CG1", "HG1#"},
                                          {"VAL", "CG2", "HG2#"}};
    for (const Methyl &m : kMethyls)
        if (!strcasecmp(resName, m.res) && !strcmp(c, m.carbon) && !strcmp(h, m.hydrogens)) return 1;
    return 0;
}

// Computes the DI from the two gyromagnetic ratios and the cube of the distance. The distance is
// dist, or the standard length of the pair if it has one and useStandard is set; standard then
// reports 1. N with HN at 1.041 gives about -21585.
int findVariableDI(int resI, const char *resNameI, const char *atomI, int resJ, const char *atomJ, float dist,
                   float *di, int *standard, int *pairType, int useStandard) {
    int status = 0;
    double gI = gammaOf(atomI), gJ = gammaOf(atomJ);
    for (const auto &[g, name] : {std::pair{&gI, atomI}, std::pair{&gJ, atomJ}})
        if (*g == 0.0) {
            // An unknown atom gets a ratio of 1, so a DI is still computed; the caller learns of
            // it through status 1.
            fprintf(stderr, "Dipolar Interaction - Unknown atom %s.\n", name);
            *g = 1.0;
            status = 1;
        }
    // The factor of atom I is kept in single precision, one entry per letter.
    const float kI = static_cast<float>(kDipolarK * gI);
    const PairRule rule = pairRule(resI, resNameI, atomI, resJ, atomJ);
    double r = dist;
    *standard = 0;
    if (rule.length > 0.0f && useStandard) {
        r = rule.length;
        *standard = 1;
    }
    // Also covers the distance of 0 that findFixedDI passes.
    if (r < kMinDist) r = kMinDist;
    *pairType = rule.type;
    *di = static_cast<float>(kI * gJ / (r * r * r));
    return status;
}

// Passes no real distance, so di has a meaning only when standard comes back as 1.
int findFixedDI(int resI, const char *resNameI, const char *atomI, int resJ, const char *atomJ, float *di,
                int *standard, int *pairType) {
    return findVariableDI(resI, resNameI, atomI, resJ, atomJ, 0.0f, di, standard, pairType, 1);
}

// Reads the table, fills in defaults for missing columns and sizes the workspace. With keepDI, a
// nonzero DI from the table takes precedence over the standard one. Without a table path it
// returns 0 and leaves t as it was.
int readDC(const char *path, DcTable *t, int keepDI) {
    if (!t) return 1;
    if (noTablePath(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    TabHdrLine *hdr = hdrInit();
    if (!hdr) {
        fprintf(stderr, "VANTIX Error allocating DC table header.\n");
        return 1;
    }
    // On a read error just the header is released here; the status is passed on to the caller.
    const int status = rdTable2(path, &matrix, &nVars, &nRows, &vars, hdr, kNullValue, 0, 1);
    if (status != 0) {
        freeHdr(hdr);
        return status;
    }
    int loc[2][5];
    for (int k = 0; k < 2; k++)
        getAtomTabLocs(vars, nVars, k ? "_J" : "_I", &loc[k][0], &loc[k][1], &loc[k][2], &loc[k][3], &loc[k][4]);
    const auto column = [&](const char *name) { return getTabVar(vars, nVars, name); };
    // A negative location means that the column is missing; the tests below then choose a default.
    const int locIndex = column("INDEX"), locAbs = column("ABS"), locD = column("D"), locDI = column("DI"),
              locDD = column("DD"), locS = column("S"), locW = column("W"), locFC = column("FC");
    DTensor &ten = t->tensor;
    ten.daRef = getTabDataR(hdr, "DA_REF");
    ten.drRef = getTabDataR(hdr, "DR_REF");
    ten.psiRef = getTabDataR(hdr, "PSI_REF");
    ten.thetaRef = getTabDataR(hdr, "THETA_REF");
    ten.phiRef = getTabDataR(hdr, "PHI_REF");

    try {
        t->rows.assign(nRows, DcRow{});
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "DC Error Allocating DC Values.\n");
        freeTab(matrix, vars, nVars, nRows);
        freeHdr(hdr);
        return 1;
    }
    // Puts the unset markers and unit factors into the new rows before any column is read.
    resetDC(t->rows.data(), nRows);
    // Starts beyond both ends so that the first row sets the range. A table without rows keeps
    // 1000000 and 0.
    t->lowRes = 1000000;
    t->highRes = 0;
    t->vecWork = 0;
    double sum = 0.0;
    int observed = 0;
    for (int i = 0; i < nRows; i++) {
        // The matrix holds nVars floats per table row, one row after the other. The index is
        // widened before multiplying to keep a large table from overflowing an int.
        const float *v = matrix + static_cast<long>(i) * nVars;
        const auto value = [&](int c, float def) { return c >= 0 ? v[c] : def; };
        DcRow &r = t->rows[i];
        r.active = r.mapped = 1;
        getAtomTabVals(vars, nVars, v, loc[0][0], loc[0][1], loc[0][2], loc[0][3], loc[0][4], &r.resI, r.resNameI,
                       r.atomNameI, r.chainI, r.segI);
        getAtomTabVals(vars, nVars, v, loc[1][0], loc[1][1], loc[1][2], loc[1][3], loc[1][4], &r.resJ, r.resNameJ,
                       r.atomNameJ, r.chainJ, r.segJ);
        // One named chain in any row is enough to make findDCAtoms match chains for the whole
        // table; segments work likewise.
        if (r.chainI[0] || r.chainJ[0]) t->chainIgnored = 0;
        if (r.segI[0] || r.segJ[0]) t->segIgnored = 0;
        // Without an INDEX column the rows are numbered from 1.
        r.id = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        r.absFlag = locAbs >= 0 ? static_cast<int>(v[locAbs]) : 0;
        r.dObs = value(locD, kDcNoObs);
        r.diRead = value(locDI, 0.0f);
        r.ddRead = value(locDD, 1.0f);
        r.s = value(locS, 1.0f);
        r.wRead = value(locW, 1.0f);
        r.fc = value(locFC, 1.0f);
        // Markers for missing couplings lie above kDcNotObserved, so a value up to that bound is a
        // measurement and counts in the RMS.
        if (r.dObs <= kDcNotObserved) {
            sum += static_cast<double>(r.dObs * r.wRead) * (r.dObs * r.wRead);
            observed++;
        }
        float di = 0.0f;
        int standard = 0;
        findFixedDI(r.resI, r.resNameI, r.atomNameI, r.resJ, r.atomNameJ, &di, &standard, &r.pairType);
        // A DI kept from the table comes first, then one from a standard length. Otherwise the row
        // is not marked as fixed, and buildDCN derives its DI from the atom distance.
        if (keepDI && locDI >= 0 && r.diRead != 0.0f) {
            r.fixedDI = 1;
        } else if (standard) {
            r.diRead = di;
            r.fixedDI = 1;
        }
        r.di = r.diRead;
        r.w = r.wRead;
        r.dd = r.ddRead;
        t->lowRes = std::min({t->lowRes, r.resI, r.resJ});
        t->highRes = std::max({t->highRes, r.resI, r.resJ});
        const int patterns = (isPattern(r.atomNameI) ? 1 : 0) + (isPattern(r.atomNameJ) ? 1 : 0);
        // A pattern counts as 9 atoms, two patterns as 9 * 9 pairs. Rows N/HN, CB/HB# and HB#/HG#
        // need 1 + 9 + 81 = 91, and the 45 added after the loop make 136.
        t->vecWork += patterns == 0 ? 1 : patterns == 1 ? 9 : 81;
    }
    // Weighted values 3 and 4 give sqrt(25 / 2), about 3.54. Without observations the result is 0,
    // which avoids a division by zero.
    ten.obsRms = observed ? static_cast<float>(std::sqrt(sum / observed)) : 0.0f;
    t->vecWork += 45;
    freeTab(matrix, vars, nVars, nRows);
    freeHdr(hdr);
    // Runs last, because the workspace size depends on the finished vecWork.
    return dcWorkAlloc(t, 0);
}

// Replaces the table's molecule list. The atoms are looked up in the first molecule alone, so the
// others must have the same atom count. A mismatch is reported and leaves the list empty with
// status 0; status 1 is kept for a failed allocation.
int dTabPDBAlloc(DcTable *t, PdbMolecule **molecules, int count) {
    if (!t) return 0;
    t->molecules.clear();
    if (!molecules || count < 1) return 0;
    for (int i = 1; i < count; i++)
        if (!molecules[i] || !molecules[0] || molecules[i]->atomCount != molecules[0]->atomCount) {
            fprintf(stderr, "VANTIX Error: Atom Count Mismatch in PDB List.\n");
            return 0;
        }
    try {
        t->molecules.assign(molecules, molecules + count);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "DC Error Allocating PDB List.\n");
        return 1;
    }
    return 0;
}

// Looks up both atom lists under the residue numbers passed in, which may differ from those in the
// row by an offset or a permutation. The return value is 1 in either case; row->mapped tells
// whether atoms were found.
int findDCAtoms(PdbMolecule *m, DcTable *t, DcRow *row, int resI, int resJ, int warn) {
    // When the table names no chains, the molecule's default chain is used for the search.
    const auto chain = [&](const char *c) { return t->chainIgnored ? m->defChain : c; };
    const auto seg = [&](const char *s) { return t->segIgnored ? m->defSeg : s; };
    row->countI = findAtomList(m, resI, row->atomNameI, chain(row->chainI), seg(row->segI), row->atomsI);
    row->countJ = findAtomList(m, resJ, row->atomNameJ, chain(row->chainJ), seg(row->segJ), row->atomsJ);
    row->mapped = row->countI > 0 && row->countJ > 0;
    if (!row->mapped) {
        // A pair needs both sides, so a match on one side alone is dropped as well.
        row->countI = row->countJ = 0;
        if (warn == 1 && getPDBWarn()) {
            fprintf(stderr, "VANTIX Warning: No Atom Map for DC %d (PDB ResID %d %d):\n", row->id, resI, resJ);
            fprintf(stderr, "   ResIDI: %4d ResNameI: %4s AtomNameI: %4s SegI: %4s ChainI: %4s\n", row->resI,
                    row->resNameI, row->atomNameI, row->segI, row->chainI);
            fprintf(stderr, "   ResIDJ: %4d ResNameJ: %4s AtomNameJ: %4s SegJ: %4s ChainJ: %4s\n", row->resJ,
                    row->resNameJ, row->atomNameJ, row->segJ, row->chainJ);
        }
    }
    return 1;
}

namespace {

// Binding needs rows and a first molecule with atoms; otherwise the callers return 0.
bool usableMolecule(PdbMolecule **molecules, int count, const DcTable *t) {
    return molecules && count >= 1 && !t->rows.empty() && molecules[0] && molecules[0]->atomCount > 0;
}

}  // namespace

// Binds rows to atoms without touching their DI and returns how many were mapped. Mode 0 leaves
// inactive rows unmapped, while mode 1 activates every row. The mode is also passed on as the
// warning switch, so mode 1 reports rows without atoms.
int mapDCInfoN(PdbMolecule **molecules, int count, DcTable *t, int offset, int mode) {
    if (!t) return 0;
    if (dTabPDBAlloc(t, molecules, count)) return 0;
    if (!usableMolecule(molecules, count, t)) return 0;
    int mapped = 0;
    for (DcRow &r : t->rows) {
        r.mapped = 0;
        r.countI = r.countJ = 0;
        if (mode == 0 && !r.active) continue;
        if (mode == 1) r.active = 1;
        findDCAtoms(molecules[0], t, &r, r.resI + offset, r.resJ + offset, mode);
        if (r.mapped) mapped++;
    }
    return mapped;
}

int mapDCInfo(PdbMolecule *m, DcTable *t, int offset, int mode) { return mapDCInfoN(&m, 1, t, offset, mode); }

namespace {

// DI in use of a bound row: as read, or recomputed from the mean distance of
// its atom pairs unless fixed with standard lengths allowed.
void rowDI(DcRow &r, int resI, int resJ, int useStandard) {
    r.di = r.diRead;
    if (r.fixedDI && useStandard) return;
    float mean = 0.0f;
    findAtomListRad(r.atomsI, r.countI, r.atomsJ, r.countJ, &mean);
    // Needs at least one atom on both sides, since the names are taken from the first of each. The
    // call also rewrites fixedDI, which then tells whether a standard length was used.
    findVariableDI(resI, r.atomsI[0]->resName, r.atomsI[0]->atomName, resJ, r.atomsJ[0]->atomName, mean, &r.di,
                   &r.fixedDI, &r.pairType, useStandard);
}

int indexOf(const int *list, int length, int value) {
    for (int i = 0; i < length; i++)
        if (list[i] == value) return i;
    return -1;
}

}  // namespace

// Prepares the active rows for a calculation: atoms, weights and DI. Returns the number of rows
// that were mapped.
int buildDCN(PdbMolecule **molecules, int count, DcTable *t, int offset, int weightOffset, const float *weights,
             int weightCount, int useStandard) {
    if (!t) return 0;
    if (dTabPDBAlloc(t, molecules, count)) return 0;
    if (!usableMolecule(molecules, count, t)) return 0;
    int built = 0;
    for (DcRow &r : t->rows) {
        // Cleared for inactive rows too, so no result of an earlier call is left behind.
        r.d = r.ddcObs = kDcNone;
        std::fill_n(r.sv, 5, 0.0f);
        r.nvec = 0;
        r.dd = r.ddRead;
        r.w = r.wRead;
        r.di = r.diRead;
        r.countI = r.countJ = 0;
        r.mapped = 0;
        if (!r.active) continue;
        const int resI = r.resI + offset, resJ = r.resJ + offset;
        findDCAtoms(molecules[0], t, &r, resI, resJ, 0);
        if (!r.mapped) continue;
        if (weights && weightCount > 0) {
            // The higher residue number of the pair picks the weight: residues 10 and 11 with
            // weightOffset 1 use entry 10. Rows outside the list keep the values read.
            const int index = std::max(r.resI, r.resJ) - weightOffset;
            if (index >= 0 && index < weightCount) {
                const float wv = weights[index];
                // A weight of 4 doubles w and divides dd by 4. A weight of 0 makes w zero and
                // leaves dd as read, which avoids dividing by zero.
                r.w = r.wRead * std::sqrt(std::fabs(wv));
                if (wv != 0.0f) r.dd = r.ddRead / wv;
            }
        }
        // A fixed DI stands only while standard lengths are allowed; otherwise the DI comes from
        // the mean distance of the atom pairs.
        if (!r.fixedDI || !useStandard) {
            float mean = 0.0f;
            findAtomListRad(r.atomsI, r.countI, r.atomsJ, r.countJ, &mean);
            findVariableDI(resI, r.atomsI[0]->resName, r.atomsI[0]->atomName, resJ, r.atomsJ[0]->atomName, mean, &r.di,
                           &r.fixedDI, &r.pairType, useStandard);
        }
        built++;
    }
    return built;
}

int buildDC(PdbMolecule *m, DcTable *t, int offset, int weightOffset, const float *weights, int weightCount,
            int useStandard) {
    return buildDCN(&m, 1, t, offset, weightOffset, weights, weightCount, useStandard);
}

int dTabPDBFree(DcTable *t) {
    if (t) t->molecules.clear();
    return 0;
}

// Binds the rows under new residue numbers, where oldIds[i] becomes newIds[i]. Only rows with an
// observation and at least one residue in the list become active; the return value counts those
// that were mapped.
int permuteDC(PdbMolecule **molecules, int count, DcTable *t, const int *newIds, const int *oldIds, int length,
              int useStandard) {
    if (!t) return 0;
    if (dTabPDBAlloc(t, molecules, count)) return 0;
    if (!usableMolecule(molecules, count, t) || !newIds || !oldIds || length < 1) return 0;
    int mapped = 0;
    for (DcRow &r : t->rows) {
        r.mapped = r.active = 0;
        r.d = kDcNone;
        std::fill_n(r.sv, 5, 0.0f);
        r.nvec = 0;
        if (r.dObs > kDcNotObserved) continue;
        const int li = indexOf(oldIds, length, r.resI), lj = indexOf(oldIds, length, r.resJ);
        if (li < 0 && lj < 0) continue;
        int resI, resJ;
        if (li < 0) {
            resJ = newIds[lj];
            // If one residue is missing from the list, it keeps its distance to the other. With 10
            // mapped to 52, a row with I 11 and J 10 gets J 52 and I 53.
            resI = resJ + r.resI - r.resJ;
        } else {
            resI = newIds[li];
            resJ = lj >= 0 ? newIds[lj] : resI + r.resJ - r.resI;
        }
        // Set before the lookup, so a row without atoms stays active but unmapped.
        r.active = 1;
        findDCAtoms(molecules[0], t, &r, resI, resJ, 1);
        if (!r.mapped) continue;
        rowDI(r, resI, resJ, useStandard);
        mapped++;
    }
    return mapped;
}

}  // namespace vl
