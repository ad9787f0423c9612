/*
 * Reads tables of distance and coordinate restraints, ties their rows to the atoms of a molecule
 * and, for the coordinate tables, measures how far the atoms lie from their targets. A coordinate
 * table is read, mapped to a molecule, updated and then summed up or written, and each step relies
 * on fields set by the one before. The update treats the groups under one id as alternatives: it
 * superposes the targets of each on the atoms and keeps the best. Placed targets live in one array
 * beside the rows, three floats to a row in table order. The superposition goes through
 * replaceable hooks, with a least-squares fit as the built-in choice.
 */
#include "molecule/ac.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "molecule/restraint.h"

namespace vl {

namespace {

// The same tag is passed when a block is allocated and when it is freed, so the two uses have to
// stay equal.
constexpr const char *kDsTag = "ds";
constexpr const char *kAcTag = "ac";
// Serves both as the rms reported when nothing could be fitted and as the start of the search for
// the smallest rms.
constexpr double kNoFit = 1e17;

using Point = std::array<double, 3>;

// Largest-eigenvalue eigenvector of a symmetric 4 x 4 matrix by cyclic
// Jacobi rotations.
void topEigenvector(double a[4][4], double out[4]) {
    // Starts as the identity and gathers the rotations, so that its columns end as the
    // eigenvectors. The input matrix is overwritten on the way.
    double v[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int sweep = 0; sweep < 50; sweep++) {
        double off = 0;
        for (int p = 0; p < 4; p++)
            for (int q = p + 1; q < 4; q++) off += a[p][q] * a[p][q];
        // The limit is on the sum of the squares, so each off-diagonal element is then below
        // 1e-12. It is absolute and does not scale with the matrix; where it is not reached, the
        // sweep count ends the loop.
        if (off < 1e-24) break;
        for (int p = 0; p < 4; p++)
            for (int q = p + 1; q < 4; q++) {
                // The next line divides by this element, and one that is practically zero needs no
                // rotation.
                if (std::fabs(a[p][q]) < 1e-300) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // Of the two angles that clear the element this takes the smaller, at most 45
                // degrees, which keeps the sweeps converging. With equal diagonal elements 2 and 2
                // and an off-diagonal 1, theta is 0, t is 1, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns first, then rows: the two loops together apply the rotation from both
                // sides and keep the matrix symmetric. Both old values are saved first because
                // each new one needs the pair.
                for (int k = 0; k < 4; k++) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 4; k++) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The eigenvectors take the column step alone, as v is a product of rotations.
                for (int k = 0; k < 4; k++) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // The eigenvalues now stand on the diagonal. They are not sorted, so the largest is looked
    // for, and the first wins a tie.
    int best = 0;
    for (int k = 1; k < 4; k++)
        if (a[k][k] > a[best][best]) best = k;
    for (int k = 0; k < 4; k++) out[k] = v[k][best];
}

// The rotation that best turns the centred targets onto the centred atoms
// (Horn's unit-quaternion solution).
void bestRotation(const std::vector<Point> &t, const std::vector<Point> &x, double r[3][3]) {
    const int n = static_cast<int>(t.size());
    // Sums the products of target and atom coordinates over the pairs. Both lists must be centred,
    // equally long and in the same order.
    double s[3][3] = {};
    for (int i = 0; i < n; i++)
        for (int p = 0; p < 3; p++)
            for (int q = 0; q < 3; q++) s[p][q] += t[i][p] * x[i][q];
    // The unit quaternion with the largest eigenvalue of this matrix gives the rotation with the
    // best overlap. When targets and atoms already agree with s = diag(2, 2, 0), the diagonal is
    // 4, 0, 0, -4, the top vector is (1, 0, 0, 0) and the rotation is the identity.
    double nm[4][4] = {{s[0][0] + s[1][1] + s[2][2], s[1][2] - s[2][1], s[2][0] - s[0][2], s[0][1] - s[1][0]},
                       {s[1][2] - s[2][1], s[0][0] - s[1][1] - s[2][2], s[0][1] + s[1][0], s[2][0] + s[0][2]},
                       {s[2][0] - s[0][2], s[0][1] + s[1][0], -s[0][0] + s[1][1] - s[2][2], s[1][2] + s[2][1]},
                       {s[0][1] - s[1][0], s[2][0] + s[0][2], s[1][2] + s[2][1], -s[0][0] - s[1][1] + s[2][2]}};
    double q[4];
    topEigenvector(nm, q);
    const double w = q[0], a = q[1], b = q[2], c = q[3];
    // Each term is a product of two components, so the sign of the eigenvector, which is
    // arbitrary, does not matter. The vector has unit length, so the matrix needs no scaling.
    const double m[3][3] = {{w * w + a * a - b * b - c * c, 2 * (a * b - w * c), 2 * (a * c + w * b)},
                            {2 * (a * b + w * c), w * w - a * a + b * b - c * c, 2 * (b * c - w * a)},
                            {2 * (a * c - w * b), 2 * (b * c + w * a), w * w - a * a - b * b + c * c}};
    memcpy(r, m, sizeof m);
}

// The built-in fit needs no preparation. This and the next function exist so that updateAC can
// call all the hooks without testing them.
int libraryFitAlignInit() { return 0; }
int libraryAcEvalAlloc(int) { return 0; }

// Places the targets of the rows in groupList on their atoms and returns how many rows took part,
// 0 when none has an atom. The placed coordinates go to t->pos and the unweighted rms to *rms.
// iterations may be null, rms may not.
int libraryFindTransform(AcTable *t, float *rms, int *iterations) {
    if (iterations) *iterations = 0;
    *rms = static_cast<float>(kNoFit);
    if (!t || !t->pos) return 0;
    int n = 0, mode = -1;
    for (int k = 0; k < t->groupCount; k++) {
        AcRow *r = t->groupList[k];
        r->status = statusUnused;
        r->target = nullptr;
        // The offset comes from the row's place in the whole table, not in the group: the row at
        // index 7 owns floats 21 to 23. The group list must therefore point into t->rows.
        float *p = &t->pos[3 * (r - t->rows)];
        p[0] = p[1] = p[2] = 0.0f;
        // The later loops repeat this test, so that they meet the same n rows in the same order.
        if (!r->atom[0]) continue;
        // The target follows a second atom, whose coordinates are copied anew at each fit because
        // the atom may have moved. The copy stays in the row, and writeAC prints it.
        if (r->type == acTargetAtom && r->atom[1]) {
            r->x = r->atom[1]->x;
            r->y = r->atom[1]->y;
            r->z = r->atom[1]->z;
        }
        // 0 asks for rotation and translation, 2 for translation alone; any other value leaves
        // mode at -1, which keeps the targets where they are. One mode serves the whole group, set
        // by the last row that has a 0 or a 2.
        if (r->fixed == 0 || r->fixed == 2) mode = r->fixed;
        n++;
    }
    if (n == 0) return 0;
    // The plain centroids of targets and atoms; the row weights play no part in the fit.
    double tc[3] = {}, xc[3] = {};
    for (int k = 0; k < t->groupCount; k++) {
        const AcRow *r = t->groupList[k];
        if (!r->atom[0]) continue;
        const double tv[3] = {r->x, r->y, r->z}, xv[3] = {r->atom[0]->x, r->atom[0]->y, r->atom[0]->z};
        for (int d = 0; d < 3; d++) {
            tc[d] += tv[d] / n;
            xc[d] += xv[d] / n;
        }
    }
    double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<Point> tt(n), xx(n);
    int k2 = 0;
    for (int k = 0; k < t->groupCount; k++) {
        const AcRow *r = t->groupList[k];
        if (!r->atom[0]) continue;
        const double tv[3] = {r->x, r->y, r->z}, xv[3] = {r->atom[0]->x, r->atom[0]->y, r->atom[0]->z};
        for (int d = 0; d < 3; d++) {
            tt[k2][d] = tv[d] - tc[d];
            xx[k2][d] = xv[d] - xc[d];
        }
        // k2 numbers the rows that have an atom, k the whole list. They drift apart as soon as a
        // row is skipped.
        k2++;
    }
    // In the other modes rot stays the identity.
    if (mode == 0) bestRotation(tt, xx, rot);
    double sum = 0;
    k2 = 0;
    for (int k = 0; k < t->groupCount; k++) {
        AcRow *r = t->groupList[k];
        if (!r->atom[0]) continue;
        float *p = &t->pos[3 * (r - t->rows)];
        for (int d = 0; d < 3; d++) {
            double v = mode == 0 ? rot[d][0] * tt[k2][0] + rot[d][1] * tt[k2][1] + rot[d][2] * tt[k2][2] : tt[k2][d];
            // A target at 11 in a set centred on 10 has the centred value 1. With the atoms
            // centred on 12, translation puts it at 13, while a fixed set gets its own centre back
            // and stays at 11.
            v += mode < 0 ? tc[d] : xc[d];
            p[d] = static_cast<float>(v);
        }
        // Measured from the rounded floats just stored, so the rms belongs to the positions that
        // updateAC will read.
        const double dx = p[0] - r->atom[0]->x, dy = p[1] - r->atom[0]->y, dz = p[2] - r->atom[0]->z;
        sum += dx * dx + dy * dy + dz * dz;
        // Points into t->pos, so it is good only until the table is freed.
        r->target = p;
        k2++;
    }
    *rms = static_cast<float>(std::sqrt(sum / n));
    return n;
}

// The engine's superposition routines. Process-wide by design: the engine
// installs its own once at start-up, for every table of the process.
AcEngineHooks &hooks() {
    // Built at the first use with the library's own routines, so the table functions work before
    // an engine has installed anything.
    static AcEngineHooks installed{libraryFitAlignInit, libraryAcEvalAlloc, libraryFindTransform};
    return installed;
}

}  // namespace

// A null member leaves the routine now in place, so an engine can replace one of them and keep the
// rest.
void setAcEngineHooks(const AcEngineHooks &h) {
    AcEngineHooks &current = hooks();
    if (h.fitAlignInit) current.fitAlignInit = h.fitAlignInit;
    if (h.acEvalAlloc) current.acEvalAlloc = h.acEvalAlloc;
    if (h.findTransform) current.findTransform = h.findTransform;
}

int fitAlignInit() { return hooks().fitAlignInit(); }
int acEvalAlloc(int count) { return hooks().acEvalAlloc(count); }
// The hook is looked up at each call, so a newly installed one takes effect at the next fit. A
// replacement must keep the contract updateAC relies on: a positive return for a usable fit, the
// rms, and the placed targets in t->pos.
int dynFindACTransform(AcTable *t, float *rms, int *iterations) { return hooks().findTransform(t, rms, iterations); }

int dsTabNull(DsTable *t) { return restraint::resetTable(t); }

// Frees the rows and then resets the record, so that no old pointer or count stays behind. readDS
// also uses it to clean up after a failed allocation.
int dsTabFree(DsTable *t) {
    if (!t) return 0;
    restraint::freeRows(t, kDsTag, kDsTag);
    return dsTabNull(t);
}

int dsNull(DsRow *rows, int count) { return restraint::resetRows(rows, count); }

int dsTallyID(DsTable *t, int id) { return restraint::tallyID(t, id, {}); }
int dsTallyGroup(DsTable *t, int group) { return restraint::tallyGroup(t, group, {}); }
int getDSGroupCount(DsTable *t) { return restraint::groupCount(t, {}); }
int getDSTabIDCount(DsTable *t) { return restraint::idCount(t, {}); }

// Returns 0 on success, and also for a null table or a path that stands for no table, in which
// case the table is left untouched. A status from the file reader is passed on as it is, and 1
// means that memory ran out.
int readDS(const char *path, DsTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slots[4];
    restraint::locateSlots(f.vars, f.nVars, 4, slots);
    const int locD = f.column("D"), locHi = f.column("D_HI"), locLo = f.column("D_LO"), locS = f.column("S"),
              locW = f.column("W"), locFC = f.column("FC"), locIndex = f.column("INDEX"), locType = f.column("TYPE"),
              locGroup = f.column("GROUP"), locFixed = f.column("FIXED");
    if (!restraint::allocRows(t, f.nRows, kDsTag, kDsTag)) {
        fprintf(stderr, "VANTIX Error Allocating Distance Pair Values.\n");
        dsTabFree(t);
        return 1;
    }
    t->kind = kind;
    // Resets the rows before they are filled, so that a field without a column does not hold what
    // was in the memory.
    dsNull(t->rows, f.nRows);
    for (int i = 0; i < f.nRows; i++) {
        DsRow &r = t->rows[i];
        r.readFlag = r.mapped = r.active = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), slots, r, &t->chainFlag, &t->segFlag);
        // Without an INDEX column the rows are numbered from 1, which gives each row an id of its
        // own.
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.type = locType >= 0 ? static_cast<int>(f.row(i)[locType]) : 1;
        r.group = locGroup >= 0 ? static_cast<int>(f.row(i)[locGroup]) : 1;
        r.fixed = locFixed >= 0 ? static_cast<int>(f.row(i)[locFixed]) : 0;
        r.d = f.value(i, locD, 0);
        r.dHi = f.value(i, locHi, 0);
        r.dLo = f.value(i, locLo, 0);
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        r.fc = f.value(i, locFC, 1);
        // With neither bound in the file the distance is exact: D = 5 gives the range 5 to 5. One
        // bound column is enough to turn this off.
        if (locHi < 0 && locLo < 0) r.dHi = r.dLo = r.d;
        // The first row sets both ends, so the range does not depend on the values left by the
        // reset. Indices 7, 3, 9 give 3 to 9; numbers missing in between are allowed.
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
        if (i == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
        if (i == 0 || r.group > t->highGroup) t->highGroup = r.group;
    }
    setTallyUndefCount(0);
    restraint::tallyMaxima(t, {});
    setTallyUndefCount(0);
    return 0;
}

// The residue numbers come as arguments and not from the row, so that a caller can search with
// other numbers than those in the table.
int findDSAtoms(PdbMolecule *m, DsTable *t, DsRow *row, int resI, int resJ, int resK, int resL, int mode) {
    const int numbers[4] = {resI, resJ, resK, resL};
    return restraint::findSlots(m, t->chainFlag, t->segFlag, *row, numbers, mode, "DS Value");
}

// Maps all rows, active or not, and returns the sum of what findDSAtoms reports for them.
int mapDSInfo(PdbMolecule *m, DsTable *t) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DsRow &r = t->rows[i];
        n += findDSAtoms(m, t, &r, r.res[0], r.res[1], r.res[2], r.res[3], 1);
    }
    return n;
}

int acTabNull(AcTable *t) { return restraint::resetTable(t); }

int acTabFree(AcTable *t) {
    if (!t) return 0;
    // Has to come before the rows are freed and the table is reset, since the size is computed
    // from rowCount. It must equal the size asked for in readAC: 10 rows make 30 floats.
    if (t->pos) unAlloc64(kAcTag, t->pos, 3 * static_cast<int64_t>(t->rowCount) * sizeof(float));
    restraint::freeRows(t, kAcTag, kAcTag);
    return acTabNull(t);
}

int acNull(AcRow *rows, int count) { return restraint::resetRows(rows, count); }

int acTallyID(AcTable *t, int id) { return restraint::tallyID(t, id, {}); }
int acTallyGroup(AcTable *t, int group) { return restraint::tallyGroup(t, group, {}); }
int getACGroupCount(AcTable *t) { return restraint::groupCount(t, {}); }
int getACTabIDCount(AcTable *t) { return restraint::idCount(t, {}); }

// Follows readDS, with two atom slots instead of four and an extra array for the placed targets.
// The return values are the same.
int readAC(const char *path, AcTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slots[2];
    // The first slot uses the plain column names, the second the same names with _I. writeAC
    // writes these suffixes, so the two must change together.
    getAtomTabLocs(f.vars, f.nVars, "", &slots[0].resId, &slots[0].resName, &slots[0].atomName, &slots[0].chain,
                   &slots[0].seg);
    getAtomTabLocs(f.vars, f.nVars, "_I", &slots[1].resId, &slots[1].resName, &slots[1].atomName, &slots[1].chain,
                   &slots[1].seg);
    const int locD = f.column("D"), locHi = f.column("D_HI"), locLo = f.column("D_LO"), locX = f.column("X"),
              locY = f.column("Y"), locZ = f.column("Z"), locS = f.column("S"), locW = f.column("W"),
              locFC = f.column("FC"), locIndex = f.column("INDEX"), locGroup = f.column("GROUP"),
              locType = f.column("TYPE"), locFixed = f.column("FIXED");
    bool ok = restraint::allocRows(t, f.nRows, kAcTag, kAcTag);
    // An empty table is no error: it gets no position array, and ok keeps the result of the row
    // allocation.
    if (ok && f.nRows > 0) {
        t->pos = static_cast<float *>(voidMalloc64(kAcTag, 3 * static_cast<int64_t>(f.nRows) * sizeof(float)));
        ok = t->pos != nullptr;
    }
    if (!ok) {
        fprintf(stderr, "VANTIX Error Allocating AC Values.\n");
        acTabFree(t);
        return 1;
    }
    t->kind = kind;
    coordNull(t->pos, f.nRows);
    acNull(t->rows, f.nRows);
    // Used when there is no TYPE column. A reference residue column comes before an X column,
    // because a table written with references carries X, Y and Z as well.
    const int defaultType = slots[1].resId >= 0 ? acTargetAtom : locX >= 0 ? acTargetXYZ : acTargetNone;
    for (int i = 0; i < f.nRows; i++) {
        AcRow &r = t->rows[i];
        r.readFlag = r.mapped = r.active = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), slots, r, &t->chainFlag, &t->segFlag);
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.group = locGroup >= 0 ? static_cast<int>(f.row(i)[locGroup]) : 1;
        r.fixed = locFixed >= 0 ? static_cast<int>(f.row(i)[locFixed]) : 0;
        r.type = locType >= 0 ? static_cast<int>(f.row(i)[locType]) : defaultType;
        if (r.type == acTargetXYZ) t->type1Count++;
        // A count above zero makes writeAC add the columns of the second atom.
        if (r.type == acTargetAtom) t->type2Count++;
        r.x = f.value(i, locX, 0);
        r.y = f.value(i, locY, 0);
        r.z = f.value(i, locZ, 0);
        r.d = f.value(i, locD, 0);
        r.dHi = f.value(i, locHi, 0);
        r.dLo = f.value(i, locLo, 0);
        if (locHi < 0 && locLo < 0) r.dHi = r.dLo = r.d;
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        r.fc = f.value(i, locFC, 1);
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
        if (i == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
        if (i == 0 || r.group > t->highGroup) t->highGroup = r.group;
    }
    setTallyUndefCount(0);
    restraint::tallyMaxima(t, {});
    setTallyUndefCount(0);
    return 0;
}

// Looks up the atom of the row and, for a target-atom row, its reference atom too. Returns 1 and
// sets mapped only when all the atoms the row needs were found; warnings need mode 1 and the PDB
// warning switch.
int findACAtoms(PdbMolecule *m, AcTable *t, AcRow *row, int resNum, int refResNum, int mode) {
    const bool warn = getPDBWarn() && mode == 1;
    // With chainFlag or segFlag set, the molecule's default chain or segment name is used in place
    // of the one in the row.
    row->atom[0] = findAtom(m, resNum, row->atomName[0], t->chainFlag ? m->defChain : row->chain[0],
                            t->segFlag ? m->defSeg : row->seg[0]);
    // Cleared before the early returns, so a failed search cannot leave the row marked from an
    // earlier one.
    row->mapped = 0;
    if (!row->atom[0]) {
        if (warn) {
            fprintf(stderr, "VANTIX Warning: No Atom Map for Coord %d (PDB ResID %d):\n", row->index, resNum);
            // Shows the residue number from the table, while the line above shows the number
            // searched for. They differ when the caller added an offset.
            fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", row->res[0],
                    row->resName[0], row->atomName[0], row->seg[0], row->chain[0]);
        }
        return 0;
    }
    if (row->type == acTargetAtom) {
        row->atom[1] = findAtom(m, refResNum, row->atomName[1], t->chainFlag ? m->defChain : row->chain[1],
                                t->segFlag ? m->defSeg : row->seg[1]);
        if (!row->atom[1]) {
            if (warn) {
                fprintf(stderr, "VANTIX Warning: No Atom Map for Coord %d (PDB ResID %d):\n", row->index, refResNum);
                fprintf(stderr, "   ResIDI: %4d ResNameI: %4s AtomNameI: %4s SegI: %4s ChainI: %4s\n", row->res[1],
                        row->resName[1], row->atomName[1], row->seg[1], row->chain[1]);
            }
            // atom[0] is already set here although the row is not mapped, so a set atom alone does
            // not mean a usable row.
            return 0;
        }
    }
    row->mapped = 1;
    return 1;
}

// Mode 0 skips inactive rows, mode 1 makes all rows active again and warns about missing atoms,
// and any other mode maps every row without touching active. Returns the number of rows mapped.
int mapACInfo(PdbMolecule *m, AcTable *t, int offset, int mode) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        AcRow &r = t->rows[i];
        r.mapped = 0;
        // Done for skipped rows too, so that none keeps pointers into a molecule mapped earlier.
        r.atom[0] = r.atom[1] = nullptr;
        if (mode == 0 && !r.active) continue;
        if (mode == 1) r.active = 1;
        // The offset moves the first residue alone: with offset 10, a row for residue 5 with
        // reference 5 looks for 15 and 5.
        n += findACAtoms(m, t, &r, r.res[0] + offset, r.res[1], mode);
    }
    return n;
}

int permuteAC(PdbMolecule *m, AcTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0) return 0;
    // permuteRows does the renumbering and calls back for each search. The callback passes on the
    // two residue numbers an AC row uses and searches with warnings on.
    return restraint::permuteRows(t, newNumbers, oldNumbers, count, [&](AcRow &r, const int *numbers) {
        return findACAtoms(m, t, &r, numbers[0], numbers[1], 1);
    });
}

// Makes every row active and unmaps those whose first residue lies outside first to last, both
// included. Mapped rows at 5, 12 and 20 with the range 10 to 20 return 2. It never maps a row, so
// widening the range again needs mapACInfo first. Null rows return 0.
int selectAC(AcRow *rows, int count, int first, int last) {
    int mapped = 0;
    for (int i = 0; rows && i < count; i++) {
        rows[i].active = 1;
        if (rows[i].res[0] < first || rows[i].res[0] > last) rows[i].mapped = 0;
        mapped += rows[i].mapped;
    }
    return mapped;
}

// Fits the targets id by id, then measures every usable row against its placed target. Returns the
// number of rows measured, not the number violated. The rows must have been mapped before.
int updateAC(PdbMolecule *m, AcTable *t) {
    if (!m || !t) return 0;
    coordNull(t->pos, t->rowCount);
    fitAlignInit();
    // Sized for the whole table, as a single group may hold all of its rows.
    acEvalAlloc(t->rowCount);
    for (int i = 0; i < t->rowCount; i++) {
        // Clears what the last update left, so that rows not measured this time stay out of the
        // statistics.
        t->rows[i].status = statusNone;
        t->rows[i].dDiff = t->rows[i].dVio = 0.0f;
    }
    for (int id = t->firstID; id <= t->lastID; id++) {
        // The ids may have gaps, and a number no row uses is passed over. The id is tallied before
        // its groups, and both before the fit, which works on the table's group list.
        if (acTallyID(t, id) == 0) continue;
        double best = kNoFit;
        int bestGroup = 0;
        for (int g = t->lowGroup; g <= t->highGroup; g++) {
            if (acTallyGroup(t, g) == 0) continue;
            float rms = 0;
            int iterations = 0;
            // A fit that used no rows is ignored. The comparison is strict, so the first group
            // wins a tie: rms values of 0.8, 0.5 and 0.5 for groups 1 to 3 choose group 2.
            if (dynFindACTransform(t, &rms, &iterations) > 0 && rms < best) {
                best = rms;
                bestGroup = g;
            }
        }
        // The loop leaves the table at the group tried last. When another was better, it is
        // tallied and fitted again, so that the last fit made for this id is its best one.
        if (bestGroup != 0 && bestGroup != t->currentGroup && acTallyGroup(t, bestGroup) > 0) {
            float rms = 0;
            int iterations = 0;
            dynFindACTransform(t, &rms, &iterations);
        }
    }
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        AcRow &r = t->rows[i];
        if (!r.mapped || !r.active || !r.atom[0]) continue;
        const float *p = &t->pos[3 * i];
        const double dx = r.atom[0]->x - p[0], dy = r.atom[0]->y - p[1], dz = r.atom[0]->z - p[2];
        const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        r.dDiff = d;
        if (d < r.dLo || d > r.dHi) {
            // The violation carries a sign, negative below the range and positive above. With
            // limits 2 and 5, a distance of 1.5 gives -0.5, 6 gives +1 and 3 gives 0.
            r.dVio = d < r.dLo ? d - r.dLo : d - r.dHi;
            r.status = r.dVio != 0.0f ? statusViolated : statusOk;
        } else {
            r.dVio = 0.0f;
            r.status = statusOk;
        }
        n++;
    }
    return n;
}

namespace {

// Rows that still carry statusNone or statusUnused were not measured, so a table that has not been
// updated adds nothing to the statistics.
bool counted(const AcRow &r) {
    return r.mapped && r.active && (r.status == statusViolated || r.status == statusOk || r.status == statusInvalid);
}

}  // namespace

int getStatAC(const AcTable *t, float *rms, int *nViolated, int *n) {
    *nViolated = 0;
    // The callback supplies the value of a row and tells whether it counts. The violations are
    // counted inside it on the way, so the number is right only as long as it is called once for
    // each row.
    return restraint::weightedStats(t, rms, nullptr, n, [nViolated](const AcRow &r, double *v) {
        if (!counted(r)) return false;
        *v = r.dVio;
        if (r.dVio != 0.0f) (*nViolated)++;
        return true;
    });
}

// Writes the active rows of the table and opens no file when there are none at all in it. The VARS
// line, the FORMAT line and the data rows each build the same columns under the same conditions,
// so a new column has to go into all three at the same place.
int writeAC(const char *path, const AcTable *t, const char *remark, int verbose) {
    if (!t || !t->rows || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "AC Error opening file %s\n");
    float rms;
    int nViolated, n;
    getStatAC(t, &rms, &nViolated, &n);
    const bool refs = t->type2Count > 0;
    fprintf(out, "REMARK AC Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    // N counts the rows that entered the statistics and NTOTAL the whole table, inactive rows
    // included, so neither has to equal the number of lines below.
    fprintf(out, "DATA N      %d\n", n);
    fprintf(out, "DATA NTOTAL %d\n", t->rowCount);
    fprintf(out, "DATA NVIO   %d\n", nViolated);
    fprintf(out, "DATA RMS    %.3f\n", static_cast<double>(rms));
    fprintf(out, "\n");
    const auto nameColumns = [&](const char *suffix) {
        fprintf(out, " RESID%s RESNAME%s ATOMNAME%s", suffix, suffix, suffix);
        // Chain and segment columns are left out when the table uses the molecule's defaults. The
        // loop over the slots below makes the same test.
        if (!t->chainFlag) fprintf(out, " CHAINNAME%s", suffix);
        if (!t->segFlag) fprintf(out, " SEGNAME%s", suffix);
    };
    fprintf(out, "VARS   INDEX GROUP FIXED");
    nameColumns("");
    if (refs) nameColumns("_I");
    // The verbose form puts six columns in front of the target: the atom's position and the placed
    // target.
    fprintf(out, verbose ? " XATOM YATOM ZATOM XP YP ZP X Y Z" : " X Y Z");
    fprintf(out, " D_LO D_HI D_DIFF D_VIO");
    fprintf(out, refs ? " S W FC TYPE STATUS\n" : " S W FC STATUS\n");
    // The doubled signs put a plain % into the file, as this line is itself a list of formats for
    // whoever reads the table.
    fprintf(out, "FORMAT %%4d %%2d %%d");
    restraint::writeSlotFormats(out, refs ? 2 : 1, t->chainFlag, t->segFlag);
    // Nine is three points of three coordinates, three is the target alone, in step with the VARS
    // line.
    for (int k = 0; k < (verbose ? 9 : 3); k++) fprintf(out, " %%9.3f");
    fprintf(out, " %%9.2f %%9.2f %%9.2f %%9.2f");
    fprintf(out, refs ? " %%.2f %%.2f %%.2f %%d %%s\n\n" : " %%.2f %%.2f %%.2f %%s\n\n");
    // An empty name would leave a gap in a line whose fields are separated by blanks, and the
    // fields after it would be read one column too early.
    const auto name = [&](const char *text) { return text[0] ? text : "None"; };
    for (int i = 0; i < t->rowCount; i++) {
        const AcRow &r = t->rows[i];
        if (!r.active) continue;
        fprintf(out, " %4d %2d %d", r.index, r.group, r.fixed);
        const int slots = refs ? 2 : 1;
        for (int k = 0; k < slots; k++) {
            // A row without a reference atom still fills the second slot, with residue 0 and None,
            // so that all rows have the same number of fields.
            const bool blank = k == 1 && r.type != acTargetAtom;
            fprintf(out, " %4d %4s %4s", blank ? 0 : r.res[k], blank ? "None" : r.resName[k],
                    blank ? "None" : r.atomName[k]);
            if (!t->chainFlag) fprintf(out, " %4s", blank ? "None" : name(r.chain[k]));
            if (!t->segFlag) fprintf(out, " %4s", blank ? "None" : name(r.seg[k]));
        }
        if (verbose) {
            // Unmapped rows print zeros here instead of the coordinates of an atom they may have
            // kept.
            const PdbAtom *a = r.mapped ? r.atom[0] : nullptr;
            fprintf(out, " % 9.3f % 9.3f % 9.3f", a ? static_cast<double>(a->x) : 0.0,
                    a ? static_cast<double>(a->y) : 0.0, a ? static_cast<double>(a->z) : 0.0);
            // The same offset as in updateAC: i counts all rows, including the inactive ones
            // skipped above.
            const float *p = &t->pos[3 * i];
            fprintf(out, " % 9.3f % 9.3f % 9.3f", static_cast<double>(p[0]), static_cast<double>(p[1]),
                    static_cast<double>(p[2]));
        }
        fprintf(out, " % 9.3f % 9.3f % 9.3f", static_cast<double>(r.x), static_cast<double>(r.y),
                static_cast<double>(r.z));
        fprintf(out, " % 9.2f % 9.2f % 9.2f % 9.2f", static_cast<double>(r.dLo), static_cast<double>(r.dHi),
                static_cast<double>(r.dDiff), static_cast<double>(r.dVio));
        fprintf(out, " %6.2f %6.2f %6.2f", static_cast<double>(r.s), static_cast<double>(r.w),
                static_cast<double>(r.fc));
        // Without references there is no TYPE column, and readAC then takes the type from the X
        // column.
        if (refs) fprintf(out, " %d", r.type);
        fprintf(out, " %s\n", restraint::statusText(r.status, r.mapped));
    }
    restraint::closeOutput(out);
    return 0;
}

}  // namespace vl
