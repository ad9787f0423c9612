// Chemical-shift tables: reading, residue and atom mapping, prediction from
// shift surfaces or stored shifts, statistics, selection and writing.
#include "molecule/cs.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "format/wrtable.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "cs";
constexpr float kUnsetAbove = 900.0f;
constexpr float kSurfUnsetAbove = 999.0f;

// Shifts above the limit are treated as missing, so kShiftUnset must lie above it. NaN fails the
// comparison and is treated as missing as well.
bool isSet(float shift) { return shift <= kUnsetAbove; }

bool noTable(const char *path) { return !path || !*path || strcasecmp(path, "None") == 0; }

// A flag of 1 means that no row named a chain, so the molecule's default is used. Once readCS has
// seen one named chain, each row is looked up under its own name, even if that name is blank.
const char *chainFor(const PdbMolecule *m, const ShiftTable *t, const ShiftRow &r) {
    return t->chainFlag ? m->defChain : r.chain;
}

const char *segFor(const PdbMolecule *m, const ShiftTable *t, const ShiftRow &r) {
    return t->segFlag ? m->defSeg : r.seg;
}

// An empty name would leave a gap in a column separated by blanks and shift the later fields, so a
// word is written in its place.
const char *nameOrNone(const char *name) { return name && *name ? name : "None"; }

void printResLine(const ShiftRow &r) {
    fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", r.resNum, r.resName, r.atomName,
            r.seg, r.chain);
}

// Number of floats in the shared workspace. For 100 rows and 2 centres this is 700 + 2 * (500 + 50
// + 14) = 1828. The operands are widened before multiplying, so the products are not formed in
// int.
int64_t workLength(int rows, int centres) {
    return static_cast<int64_t>(rows) * 7 +
           static_cast<int64_t>(centres) * (static_cast<int64_t>(rows) * 5 + static_cast<int64_t>(centres) * 25 + 14);
}

bool isGlycine(const char *name) { return strcasecmp(name, "G") == 0 || strcasecmp(name, "GLY") == 0; }

}  // namespace

// Overwrites the pointers without freeing them, so a table that owns storage must go through
// csTabFree instead.
int csTabNull(ShiftTable *t) {
    if (!t) return 0;
    *t = ShiftTable{};
    // The first row read lowers this bound. An empty table keeps firstRes above lastRes.
    t->firstRes = 1000000;
    t->lastRes = 0;
    t->chainFlag = t->segFlag = 1;
    t->centreChainFlag = t->centreSegFlag = 1;
    return 0;
}

int resetCS(ShiftRow *rows, int n) {
    for (int i = 0; rows && i < n; i++) {
        ShiftRow &r = rows[i];
        r = ShiftRow{};
        r.resNum = kPdbNoBound;
        // Weights and scale factors default to 1 so that a table without those columns leaves its
        // rows unscaled.
        r.w = r.fc = r.gamma = 1.0f;
        r.obs = r.pred = r.secondary = r.surfValue = r.randomCoil = r.ringCurrent = r.sigma = kShiftUnset;
    }
    return 0;
}

// Matches the six backbone and CB names exactly, ignoring case. For glycine a name that starts
// with HA also passes, so HA2 gives 1 there but 0 for alanine. A null residue name only disables
// the glycine case.
int isPredCS(const char *resName, const char *atomName) {
    if (!atomName) return 0;
    std::string atom = atomName;
    for (char &c : atom) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const char *name : {"HN", "HA", "CA", "CB", "C", "N"})
        if (atom == name) return 1;
    return resName && isGlycine(resName) && atom.rfind("HA", 0) == 0 ? 1 : 0;
}

namespace {

// Returned by reference so that setShiftCentreHooks can replace the pair which readCS and
// csTabFree consult. Both pointers start null, and a null hook is skipped, so a table read before
// installation gets no centres from a hook.
ShiftCentreHooks &centreHooks() {
    // Process-wide: installed once by the structure engine at start-up.
    static ShiftCentreHooks hooks{nullptr, nullptr};
    return hooks;
}

}  // namespace

void setShiftCentreHooks(const ShiftCentreHooks &hooks) { centreHooks() = hooks; }

// Resets the table first, so a missing path or the word None gives an empty table and success. Any
// storage the table already owns must be freed before the call. The rows are filled in one pass
// and completed in later ones, because partners and neighbours depend on the whole table and its
// sequence.
int readCS(const char *path, ShiftTable *t) {
    if (!t) return 0;
    csTabNull(t);
    if (noTable(path)) return 0;
    TabHdrLine *lines = hdrInit();
    if (!lines) {
        fprintf(stderr, "VANTIX Error allocating CS table header.\n");
        return 1;
    }
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable2(path, &matrix, &nVars, &nRows, &vars, lines, kRestraintNullValue, 1, 1);
    if (status != 0) {
        freeHdr(lines);
        return status;
    }
    // Releases the parsed file only. Whatever the table has been given by then stays with it, also
    // on failure, and is left for csTabFree.
    const auto done = [&](int result) {
        freeTab(matrix, vars, nVars, nRows);
        freeHdr(lines);
        return result;
    };
    int resId, resName, atomName, chain, seg;
    getAtomTabLocs(vars, nVars, "", &resId, &resName, &atomName, &chain, &seg);
    const auto col = [&](const char *name) { return getTabVar(vars, nVars, name); };
    const int locShift = col("SHIFT"), locObs = col("CS_OBS"), locPred = col("CS_PRED"), locIndex = col("INDEX"),
              locSigma = col("SIGMA"), locRC = col("RC_SHIFT"), locFC = col("FC"), locW = col("W"),
              locGamma = col("GAMMA");

    if (nRows > 0) {
        t->rows = static_cast<ShiftRow *>(voidMalloc64(kTag, static_cast<int64_t>(nRows) * sizeof(ShiftRow)));
        if (!t->rows) {
            fprintf(stderr, "VANTIX Error Allocating CS-Observed Values.\n");
            return done(1);
        }
    }
    t->seqInfo = static_cast<SequenceInfo *>(voidMalloc64(kTag, sizeof(SequenceInfo)));
    if (!t->seqInfo) {
        fprintf(stderr, "VANTIX Error Allocating CS SeqInfo Structure.\n");
        return done(1);
    }
    seqInfoNull(t->seqInfo);
    t->rowCount = nRows;
    resetCS(t->rows, nRows);

    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        ShiftRow &r = t->rows[i];
        r.readFlag = r.mapped = r.active = 1;
        getAtomTabVals(vars, nVars, v, resId, resName, atomName, chain, seg, &r.resNum, r.resName, r.atomName, r.chain,
                       r.seg);
        // One named chain or segment anywhere switches the whole table from the molecule's default
        // to the names in the rows.
        if (r.chain[0]) t->chainFlag = 0;
        if (r.seg[0]) t->segFlag = 0;
        // CS_OBS wins over SHIFT when both exist, because the table written by writeCS uses SHIFT
        // for the prediction and CS_OBS for the measurement.
        r.obs = locObs >= 0 ? v[locObs] : locShift >= 0 ? v[locShift] : kShiftUnset;
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        // Optional columns are copied only when present, so that the defaults set by resetCS
        // survive otherwise.
        if (locPred >= 0) r.pred = v[locPred];
        if (locSigma >= 0) r.sigma = v[locSigma];
        if (locRC >= 0) r.randomCoil = v[locRC];
        if (locFC >= 0) r.fc = v[locFC];
        if (locW >= 0) r.w = v[locW];
        if (locGamma >= 0) r.gamma = v[locGamma];
        pdbStrCpy(r.resName1, getResName1(r.resName));
        pdbStrCpy(r.resName3, getResName3(r.resName));
        r.predAtom = isPredCS(r.resName, r.atomName);
        if (r.resNum < t->firstRes) t->firstRes = r.resNum;
        if (r.resNum > t->lastRes) t->lastRes = r.resNum;
    }

    // Links the two alpha protons of a glycine to each other by residue number and atom name,
    // taking the first match. The links point into the row array, so the array must not be moved
    // or reordered afterwards. A row without a counterpart keeps a null partner.
    for (int i = 0; i < nRows; i++) {
        ShiftRow &r = t->rows[i];
        if (!isGlycine(r.resName)) continue;
        const char *other = strcasecmp(r.atomName, "HA2") == 0   ? "HA3"
                            : strcasecmp(r.atomName, "HA3") == 0 ? "HA2"
                                                                 : nullptr;
        if (!other) continue;
        for (int k = 0; k < nRows; k++)
            if (t->rows[k].resNum == r.resNum && strcasecmp(t->rows[k].atomName, other) == 0) {
                r.partner = &t->rows[k];
                break;
            }
    }

    getSeqInfo(lines, t->seqInfo);
    for (int i = 0; i < nRows; i++) {
        ShiftRow &r = t->rows[i];
        char names[5][kPdbStrSize];
        // Collects the residue names from two before to two after: for residue 10 the entries 0 to
        // 4 are residues 8 to 12, with the residue itself in entry 2.
        for (int k = 0; k < 5; k++) getSeqResName(t->seqInfo, r.resNum + k - 2, names[k]);
        // If the sequence does not cover this residue, its own row still supplies the name. The
        // neighbours have no such fallback and stay None.
        if (strcasecmp(names[2], "None") == 0) pdbStrCpy(names[2], r.resName1);
        // A random coil value given in the file takes precedence over the computed one.
        if (!isSet(r.randomCoil))
            getRandCoilShift(names[2], names[1], names[0], names[3], names[4], r.atomName, 1, &r.randomCoil);
        getCSSurface(names[3], &r);
    }

    // The centres must be read before the workspace is sized, since its length depends on
    // centreCount. A nonzero result from the hook stops the read.
    if (centreHooks().read && centreHooks().read(t, lines) != 0) {
        fprintf(stderr, "VANTIX Error Allocating PCS Structure.\n");
        return done(1);
    }
    const int64_t length = workLength(t->rowCount, t->centreCount);
    if (length > 0) {
        t->work = fltMalloc64(kTag, length);
        if (!t->work) {
            fprintf(stderr, "DC Error Allocating CS Workspaces.\n");
            return done(1);
        }
        memset(t->work, 0, static_cast<size_t>(length) * sizeof(float));
    }
    t->workLength = static_cast<int>(length);
    return done(0);
}

// The byte counts passed on release are worked out from rowCount and workLength, so neither may be
// changed after allocation. The release hook runs when the rows and the sequence are already gone
// and must not use them.
int csTabFree(ShiftTable *t) {
    if (!t) return 0;
    if (t->seqInfo) {
        seqInfoFree(t->seqInfo);
        unAlloc64(kTag, t->seqInfo, sizeof(SequenceInfo));
    }
    if (t->rows) unAlloc64(kTag, t->rows, static_cast<int64_t>(t->rowCount) * sizeof(ShiftRow));
    if (t->centres && centreHooks().release) centreHooks().release(t);
    if (t->work) unAlloc64(kTag, t->work, static_cast<int64_t>(t->workLength) * sizeof(float));
    return csTabNull(t);
}

// The list alternates atom names and weights and ends at n, at a null name or at None. Later pairs
// override earlier ones, and each assignment is counted: HA 2 HA 0.5 leaves a weight of 0.5 and
// adds two to the result for each HA row.
int setCSTabW(ShiftTable *t, const char *const *list, int n) {
    if (!t || !list || n <= 1) return 0;
    int changed = 0;
    for (int i = 0; i < t->rowCount; i++)
        for (int k = 0; k < n - 1 && list[k] && strcasecmp(list[k], "None") != 0; k += 2)
            if (strcasecmp(list[k], t->rows[i].atomName) == 0) {
                t->rows[i].w = static_cast<float>(atof(list[k + 1]));
                changed++;
            }
    return changed;
}

// Returns the mapped flag, which a failed lookup clears but a successful one does not set. A row
// that was unmapped before therefore returns 0 even when its residue is found, so callers that
// need the lookup result must test row->res.
int findCSRes(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum, int warnMode) {
    if (!m || !t || !row) return 0;
    row->res = findRes(m, resNum, chainFor(m, t, *row), segFor(m, t, *row));
    if (!row->res) {
        row->mapped = 0;
        if (getPDBWarn() && warnMode == 1) {
            fprintf(stderr, "VANTIX Warning: No Res Map for CS (PDB ResID %d):\n", resNum);
            printResLine(*row);
        }
    }
    return row->mapped;
}

// Counts the residues found rather than adding up the return values of findCSRes. The offset is
// added to the row's number for the lookup only and is not stored.
int mapCSResInfo(PdbMolecule *m, ShiftTable *t, int offset) {
    if (!t) return 0;
    t->usableCount = 0;
    if (!m) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        r.res = nullptr;
        if (!r.active) continue;
        findCSRes(m, t, &r, r.resNum + offset, 1);
        if (r.res) n++;
    }
    t->usableCount = n;
    return n;
}

// Clears the old atoms and position before searching, so a failed lookup leaves nothing from an
// earlier mapping. One row can match several atoms, which then share a single position in x, y and
// z.
int findCSAtoms(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum, int mode) {
    if (!m || !t || !row) return 0;
    row->atomCount = 0;
    for (PdbAtom *&a : row->atoms) a = nullptr;
    row->x = row->y = row->z = 0.0f;
    row->atomCount =
        findBestAtoms(m, resNum, row->resName3, row->atomName, chainFor(m, t, *row), segFor(m, t, *row), row->atoms);
    findAtomListPos(row->atoms, row->atomCount, &row->x, &row->y, &row->z);
    if (row->atomCount > 0) return 1;
    row->mapped = 0;
    // Only rows of a predictable atom type are reported; otherwise a table with many side-chain
    // shifts would flood the output.
    if (getPDBWarn() && mode == 1 && row->predAtom) {
        fprintf(stderr, "VANTIX Warning: No Atom Map for CS (PDB ResID %d):\n", resNum);
        printResLine(*row);
    }
    return 0;
}

int mapCSAtomInfo(PdbMolecule *m, ShiftTable *t, int offset, int mode) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        // Skipped rows get a count of zero but keep their old atom pointers, so atomCount has to
        // be checked before the pointers are used.
        r.atomCount = 0;
        if (mode == 0 && !r.active) continue;
        // Mode 1 reactivates each row and so undoes an earlier selectCS or skipCS; mode 0 respects
        // the selection.
        if (mode == 1) r.active = 1;
        n += findCSAtoms(m, t, &r, r.resNum + offset, mode);
    }
    return n;
}

// Moves rows to other residues by matching positions in the two lists. With old numbers 10, 11 and
// new numbers 50, 51, a row for residue 11 is looked up at 51. Rows whose residue is not in the
// old list become inactive, and resNum itself is never changed.
int permuteCSAtoms(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        r.atomCount = 0;
        r.active = 0;
        const int k = iFindLoc(r.resNum, oldNumbers, count);
        if (k < 0) continue;
        r.active = 1;
        n += findCSAtoms(m, t, &r, newNumbers[k], 0);
    }
    return n;
}

// Copies the table's shifts onto the atoms, where findStoredCS later reads them back as a source
// of predictions. No offset is applied, so the numbering must agree with the molecule. If two rows
// reach the same atom, the later one replaces the earlier values.
int mapCS2PDB(PdbMolecule *m, ShiftTable *t, int mode) {
    if (!m || !t || t->rowCount < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        if (mode == 1) r.active = 1;
        if (mode == 0 && !r.active) continue;
        if (!isSet(r.obs)) continue;
        PdbAtom *atoms[kPdbAtomListMax];
        const int found = findBestAtoms(m, r.resNum, r.resName3, r.atomName, chainFor(m, t, r), segFor(m, t, r), atoms);
        if (found == 0) {
            if (getPDBWarn() && mode == 1 && r.predAtom) {
                fprintf(stderr, "VANTIX Warning: No PDB Map for CS:\n");
                printResLine(r);
            }
            continue;
        }
        for (int k = 0; k < found; k++) {
            atoms[k]->shift[0] = r.obs;
            atoms[k]->shift[1] = r.sigma;
            atoms[k]->shift[2] = r.randomCoil;
        }
        // The marker for a missing random coil has already been stored on the atoms, and
        // findStoredCS will pass over them, hence the warning.
        if (!isSet(r.randomCoil)) {
            fprintf(stderr, "VANTIX Warning: No Random Coil Shift for CS/PDB Map:\n");
            printResLine(r);
        }
        n++;
    }
    return n;
}

// Reads the secondary shift from the row's surface at the backbone angles and adds it to the
// random coil value. The residue must have been looked up first. Returns 1 only when it has set a
// prediction.
int findSurfCS(PdbMolecule *, ShiftTable *, ShiftRow *row, int, int devFlag) {
    if (!row || !row->surface || !row->res) return 0;
    const ShiftSurface *s = row->surface;
    const PdbResidue *res = row->res;
    float phi = kPdbNoAngle, psi = kPdbNoAngle;
    bool have = true;
    // The surface says which residue pair it describes: context 1 takes phi from the next residue
    // and psi from this one, -1 takes phi from this one and psi from the previous one, and other
    // values take both from this one.
    if (s->context == 1) {
        have = res->next != nullptr;
        if (have) {
            phi = res->next->phi;
            psi = res->psi;
        }
    } else if (s->context == -1) {
        have = res->prev != nullptr;
        if (have) {
            phi = res->phi;
            psi = res->prev->psi;
        }
    } else {
        phi = res->phi;
        psi = res->psi;
    }
    // At a chain end or a break there are no angles to look up, so the random coil value itself
    // becomes the prediction, with the surface's default deviation.
    if (!have || phi > kSurfUnsetAbove || psi > kSurfUnsetAbove) {
        row->secondary = 0.0f;
        row->sigma = s->defaultDev;
        if (!isSet(row->randomCoil)) return 0;
        row->pred = row->randomCoil;
        return 1;
    }
    float value, density, deviation;
    getSurfVal(s, phi, psi, &value, &density, &deviation);
    if (devFlag) deviation = s->defaultDev;
    // Too few observations near this point: the row is left exactly as it was, without the random
    // coil fallback used for missing angles.
    if (density < s->threshold) return 0;
    row->surfValue = row->secondary = value;
    row->sigma = deviation;
    if (value != kSurfNoValue && isSet(row->randomCoil)) {
        row->pred = row->randomCoil + value;
        return 1;
    }
    return 0;
}

// Predicts from shifts stored on the molecule's atoms by averaging observed minus random coil,
// then adding this row's own random coil value. Atoms at 4.10 and 4.30, both with a random coil of
// 4.00, give a secondary shift of 0.20; with 4.50 in the row the prediction is 4.70.
int findStoredCS(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum) {
    if (!m || !t || !row || !row->res) return 0;
    PdbAtom *atoms[kPdbAtomListMax];
    const int found =
        findBestAtoms(m, resNum, row->resName3, row->atomName, chainFor(m, t, *row), segFor(m, t, *row), atoms);
    double sum = 0, sigmaSum = 0;
    int n = 0, sigmas = 0;
    for (int k = 0; k < found; k++) {
        const PdbAtom *a = atoms[k];
        if (!isSet(a->shift[0]) || !isSet(a->shift[2])) continue;
        sum += a->shift[0] - a->shift[2];
        n++;
        if (isSet(a->shift[1])) {
            sigmaSum += a->shift[1];
            sigmas++;
        }
    }
    if (n == 0) return 0;
    row->secondary = static_cast<float>(sum / n);
    if (!isSet(row->randomCoil)) return 0;
    row->pred = row->randomCoil + row->secondary;
    // Averaged over the atoms that have a deviation, which may be fewer than those in the shift
    // average. If none has one, the earlier sigma stays.
    if (sigmas > 0) row->sigma = static_cast<float>(sigmaSum / sigmas);
    return 1;
}

namespace {

// Predicts one row at a residue number; true when it has a prediction.
bool predictRow(PdbMolecule *m, ShiftTable *t, ShiftRow &r, int resNum, int storedFlag, int devFlag) {
    r.res = findRes(m, resNum, chainFor(m, t, r), segFor(m, t, r));
    if (!r.res) return false;
    // The order decides the precedence: a stored shift replaces the surface prediction, while a
    // failed stored lookup leaves that prediction standing. The test below looks at pred alone, so
    // clearPrediction must have run beforehand or an old value would pass for a new one.
    if (r.surface) findSurfCS(m, t, &r, 0, devFlag);
    if (storedFlag) findStoredCS(m, t, &r, resNum);
    if (!isSet(r.pred)) return false;
    if (isSet(r.obs)) r.mapped = 1;
    return true;
}

// Also discards predictions and deviations that came from the file. The observed and random coil
// shifts are inputs and stay.
void clearPrediction(ShiftRow &r) {
    r.pred = r.secondary = r.surfValue = r.ringCurrent = r.sigma = kShiftUnset;
    r.res = nullptr;
    r.atomCount = 0;
    r.mapped = 0;
}

}  // namespace

// Inactive rows are cleared as well, so no prediction from an earlier run remains in the table.
// The count returned includes rows without an observed shift.
int buildCS(PdbMolecule *m, ShiftTable *t, int offset, int storedFlag, int devFlag) {
    if (!t) return 0;
    t->usableCount = 0;
    if (!m) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        clearPrediction(r);
        if (!r.active) continue;
        if (predictRow(m, t, r, r.resNum + offset, storedFlag, devFlag)) n++;
    }
    t->usableCount = n;
    return n;
}

int permuteCS(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count, int storedFlag,
              int devFlag) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &r = t->rows[i];
        clearPrediction(r);
        r.active = 0;
        const int k = iFindLoc(r.resNum, oldNumbers, count);
        if (k < 0) continue;
        r.active = 1;
        if (predictRow(m, t, r, newNumbers[k], storedFlag, devFlag)) n++;
    }
    t->usableCount = n;
    return n;
}

// Samples the surface at three fixed phi and psi points. The outputs are unset first and stay so
// where the density is below the surface's threshold or the row has no surface, so callers should
// test the values, not the result, which is 1 in each case.
int getCanonCS(const ShiftRow *row, float *alpha, float *alphaDev, float *beta, float *betaDev, float *coil,
               float *coilDev) {
    *alpha = *alphaDev = *beta = *betaDev = *coil = *coilDev = kShiftUnset;
    if (!row || !row->active || !row->surface) return 1;
    const struct {
        float phi, psi;
        float *value, *dev;
    } points[] = {{-57, -47, alpha, alphaDev}, {-119, 113, beta, betaDev}, {84, 1, coil, coilDev}};
    for (const auto &p : points) {
        float value, density, deviation;
        getSurfVal(row->surface, p.phi, p.psi, &value, &density, &deviation);
        if (density >= row->surface->threshold) {
            *p.value = value;
            *p.dev = deviation;
        }
    }
    return 1;
}

// Returns how many active rows have an observed shift, while count holds those that also have a
// prediction and enter the sums. The rms ignores the deviations, and both chi-square values are
// plain sums, not divided by the count.
int getStatCS(const ShiftRow *rows, int n, float *rms, float *chi2, float *wchi2, int *count, float clip) {
    *rms = *chi2 = *wchi2 = 0.0f;
    *count = 0;
    if (!rows) return 0;
    double sum = 0, chi = 0, wchi = 0;
    int looked = 0;
    for (int i = 0; i < n; i++) {
        const ShiftRow &r = rows[i];
        if (!r.active || !isSet(r.obs)) continue;
        looked++;
        if (!isSet(r.pred)) continue;
        double d = r.obs - r.pred;
        // A zero or missing deviation is replaced by 1 to avoid dividing by zero or by the unset
        // marker.
        const double s = r.sigma == 0.0f || !isSet(r.sigma) ? 1.0 : r.sigma;
        // Limits the influence of outliers on all three sums. With clip 2 and a default deviation
        // of 1.5, a difference of 5 counts as 3. A clip of zero turns this off.
        if (clip != 0.0f) {
            const double b = r.surface ? r.surface->defaultDev : s;
            const double limit = clip * b;
            if (d > limit) d = limit;
            if (d < -limit) d = -limit;
        }
        sum += d * d;
        chi += (d / s) * (d / s);
        wchi += (r.w * d / s) * (r.w * d / s);
        (*count)++;
    }
    if (*count > 0) *rms = static_cast<float>(std::sqrt(sum / *count));
    *chi2 = static_cast<float>(chi);
    *wchi2 = static_cast<float>(wchi);
    return looked;
}

// Without a list nothing changes and the caller's own count is handed back. Rows are only switched
// off here, never on, so it has to follow selectCS, which sets the flags afresh.
int skipCS(ShiftRow *rows, int n, const int *list, int listLength, int current) {
    if (!list || listLength < 1) return current;
    if (!rows || n <= 0) return 0;
    int active = 0;
    for (int i = 0; i < n; i++) {
        if (rows[i].active && iFindLoc(rows[i].resNum, list, listLength) >= 0) rows[i].active = 0;
        if (rows[i].active) active++;
    }
    return active;
}

// Both ends of the range are included. Earlier selections are overwritten, so rows switched off
// before can become active again.
int selectCS(ShiftRow *rows, int n, int first, int last) {
    if (!rows || n < 1) return 0;
    int active = 0;
    for (int i = 0; i < n; i++) {
        rows[i].active = rows[i].resNum >= first && rows[i].resNum <= last ? 1 : 0;
        active += rows[i].active;
    }
    return active;
}

int writeCS(const char *path, const ShiftTable *t, const char *remark, int canonFlag, int fullFlag) {
    if (!t || t->rowCount < 1) return 0;
    bool ring = false;
    int n = 0;
    double sum = 0, chi = 0, wchi = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &r = t->rows[i];
        // Tested before the active check, so a ring current shift on an inactive row is enough to
        // add the column for the whole table.
        if (isSet(r.ringCurrent)) ring = true;
        if (!r.active || !isSet(r.obs) || !isSet(r.pred)) continue;
        const double d = r.obs - r.pred;
        const double s = r.sigma == 0.0f || !isSet(r.sigma) ? 1.0 : r.sigma;
        sum += d * d;
        chi += (d / s) * (d / s);
        wchi += (r.w * d / s) * (r.w * d / s);
        n++;
    }
    // The totals go into the heading, which is why they are gathered in a separate pass before any
    // output. They are not clipped, so they can differ from getStatCS called with a clip.
    FILE *out = path && *path ? fopen(path, "w") : stdout;
    if (!out) {
        fprintf(stderr, "VANTIX Error opening output file %s\n", path);
        // The table is still written, to standard output, if the file cannot be opened, and the
        // function returns 0 in that case too.
        out = stdout;
    }
    fprintf(out, "REMARK VANTIX Chemical Shift Simulation.\n");
    if (remark) fprintf(out, "\nREMARK %s\n", remark);
    if (ring) {
        if (t->ringMode == 1)
            fprintf(out, "REMARK Ring Current Shifts have been added to predicted shifts.\n");
        else if (t->ringMode == -1 && fullFlag)
            fprintf(out, "REMARK Ring Current Shifts have been subtracted from observed shifts.\n");
        else if (t->ringMode == 0)
            fprintf(out, "REMARK Ring Current Shifts have been calculated but not used.\n");
    }
    fprintf(out, "\nDATA N     %d\n", n);
    fprintf(out, "DATA RMS   %.3f\n", n > 0 ? std::sqrt(sum / n) : 0.0);
    fprintf(out, "DATA Chi2  %.3f\n", chi);
    fprintf(out, "DATA WChi2 %.3f\n", wchi);
    wrSeqInfo(out, t->seqInfo);

    fprintf(out, "VARS    RESID RESNAME ATOMNAME");
    if (!t->chainFlag) fprintf(out, " CHAINNAME");
    if (!t->segFlag) fprintf(out, " SEGNAME");
    if (canonFlag) fprintf(out, " ALPHA ALPHA_DEV BETA BETA_DEV COIL COIL_DEV");
    // The choice by ring and fullFlag is repeated for the names, the formats and the row values;
    // all three must list the same columns in the same order.
    fprintf(out, ring ? (fullFlag ? " CS_OBS SHIFT RC_SHIFT HM_SHIFT CS_DIFF SIGMA W\n" : " SHIFT HM_SHIFT SIGMA W\n")
                      : (fullFlag ? " CS_OBS SHIFT RC_SHIFT CS_DIFF SIGMA W\n" : " SHIFT SIGMA W\n"));
    fprintf(out, "FORMAT  %%4d %%4s %%4s");
    if (!t->chainFlag) fprintf(out, " %%4s");
    if (!t->segFlag) fprintf(out, " %%4s");
    if (canonFlag) fprintf(out, " %%9.3f %%9.3f %%9.3f %%9.3f %%9.3f %%.2f");
    fprintf(out, ring ? (fullFlag ? " %%9.3f %%9.3f %%9.3f %%9.3f %%9.3f %%9.3f %%.2f" : " %%9.3f %%9.3f %%9.3f %%.2f")
                      : (fullFlag ? " %%9.3f %%9.3f %%9.3f %%9.3f %%9.3f %%.2f" : " %%9.3f %%9.3f %%.2f"));
    fprintf(out, "\n\n");

    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &r = t->rows[i];
        if (!r.active) continue;
        fprintf(out, " %4d %4s %4s", r.resNum, r.resName, r.atomName);
        if (!t->chainFlag) fprintf(out, " %4s", nameOrNone(r.chain));
        if (!t->segFlag) fprintf(out, " %4s", nameOrNone(r.seg));
        if (canonFlag) {
            float c[6];
            getCanonCS(&r, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
            for (float v : c) fprintf(out, " % 9.3f", static_cast<double>(v));
        }
        // The difference is written as unset when either side is missing; subtracting the marker
        // would give a number that looks real.
        const double diff = isSet(r.obs) && isSet(r.pred) ? r.obs - r.pred : kShiftUnset;
        const double obs = r.obs, pred = r.pred, rc = r.randomCoil, hm = r.ringCurrent, sigma = r.sigma, w = r.w;
        if (ring && fullFlag)
            fprintf(out, "% 9.3f % 9.3f % 9.3f % 9.3f % 9.3f %9.3f %.2f\n", obs, pred, rc, hm, diff, sigma, w);
        else if (ring)
            fprintf(out, "% 9.3f % 9.3f % 9.3f %.2f\n", pred, hm, sigma, w);
        else if (fullFlag)
            fprintf(out, " % 9.3f % 9.3f % 9.3f % 9.3f %9.3f %.2f\n", obs, pred, rc, diff, sigma, w);
        else
            fprintf(out, "% 9.3f % 9.3f %.2f\n", pred, sigma, w);
    }
    if (out != stdout) fclose(out);
    return 0;
}

}  // namespace vl
