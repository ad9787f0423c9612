// Distance tables: reading, mapping onto a molecule, permutation through a
// residue map, update, statistics and writing.
#include "molecule/dist.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "format/wrtable.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "dist";

struct SlotColumns {
    int resId, resName, atomName, chain, seg;
};

template <typename T>
T *allocRows(int64_t n) {
    return static_cast<T *>(voidMalloc64(kTag, n * static_cast<int64_t>(sizeof(T))));
}

template <typename T>
void freeRows(T **block, int64_t n) {
    if (*block) unAlloc64(kTag, *block, n * static_cast<int64_t>(sizeof(T)));
    *block = nullptr;
}

bool noTable(const char *path) { return !path || !*path || strcasecmp(path, "None") == 0; }

int column(const TabVarInfo *vars, int nVars, const char *name) { return getTabVar(vars, nVars, name); }

float valueOr(const float *row, int loc, float fallback) { return loc >= 0 ? row[loc] : fallback; }

const char *chainFor(const PdbMolecule *m, const DistTable *t, const char *chain) {
    return t->chainFlag ? m->defChain : chain;
}

const char *segFor(const PdbMolecule *m, const DistTable *t, const char *seg) { return t->segFlag ? m->defSeg : seg; }

const char *nameOrNone(const char *name) { return name && *name ? name : "None"; }

// The tally pass of a freshly read table: the maxima per ID and per group.
void tallyPass(DistTable *t) {
    setTallyUndefCount(0);
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = distTallyID(t, id);
        if (n > t->maxPerID) t->maxPerID = n;
        if (n == 0) continue;
        for (int g = t->lowGroup; g <= t->highGroup; g++) {
            const int k = distTallyGroup(t, g);
            if (k > t->maxPerGroup) t->maxPerGroup = k;
        }
    }
    setTallyUndefCount(0);
}

void writeSlotColumns(FILE *out, const DistTable *t, const char *suffix) {
    fprintf(out, " RESID%s RESNAME%s ATOMNAME%s", suffix, suffix, suffix);
    if (!t->chainFlag) fprintf(out, " CHAINNAME%s", suffix);
    if (!t->segFlag) fprintf(out, " SEGNAME%s", suffix);
}

void writeSlotFormats(FILE *out, const DistTable *t) {
    fprintf(out, " %%4d %%4s %%4s");
    if (!t->chainFlag) fprintf(out, " %%4s");
    if (!t->segFlag) fprintf(out, " %%4s");
}

void writeSlot(FILE *out, const DistTable *t, int res, const char *resName, const char *atomName, const char *chain,
               const char *seg) {
    fprintf(out, " %4d %4s %4s", res, resName, atomName);
    if (!t->chainFlag) fprintf(out, " %4s", nameOrNone(chain));
    if (!t->segFlag) fprintf(out, " %4s", nameOrNone(seg));
}

}  // namespace

void writeDistColumns(FILE *out, const DistTable *t, int verbose) {
    writeSlotColumns(out, t, "_I");
    writeSlotColumns(out, t, "_J");
    fprintf(out, verbose ? " D D_LO D_HI D_VIO S W FC STATUS\n" : " D D_LO D_HI S W FC STATUS\n");
}

void writeDistFormats(FILE *out, const DistTable *t, int verbose) {
    writeSlotFormats(out, t);
    writeSlotFormats(out, t);
    fprintf(out, verbose ? " %%9.3f %%9.3f %%9.3f %%9.3f %%.2f %%.2f %%.2f %%s\n\n"
                         : " %%9.3f %%9.3f %%9.3f %%.2f %%.2f %%.2f %%s\n\n");
}

void writeDistRow(FILE *out, const DistTable *t, const DistRow &r, int verbose) {
    writeSlot(out, t, r.resI, r.resNameI, r.atomNameI, r.chainI, r.segI);
    writeSlot(out, t, r.resJ, r.resNameJ, r.atomNameJ, r.chainJ, r.segJ);
    fprintf(out, " % 9.3f % 9.3f % 9.3f", static_cast<double>(r.dist), static_cast<double>(r.dLo),
            static_cast<double>(r.dHi));
    if (verbose) fprintf(out, " % 9.3f", static_cast<double>(r.dVio));
    char status[16];
    dynGetStatusStr(status, r.mapped ? r.status : statusInvalid);
    fprintf(out, " %6.2f %6.2f %6.2f %s\n", static_cast<double>(r.s), static_cast<double>(r.w),
            static_cast<double>(r.fc), status);
}

int distTabNull(DistTable *t) {
    if (!t) return 0;
    *t = DistTable{};
    t->chainFlag = 1;
    t->segFlag = 1;
    return 0;
}

int distNull(DistRow *rows, int count) {
    for (int i = 0; rows && i < count; i++) {
        rows[i] = DistRow{};
        rows[i].active = 1;
        rows[i].resI = rows[i].resJ = kPdbNoBound;
        rows[i].w = rows[i].s = rows[i].fc = 1.0f;
    }
    return 0;
}

int distTabFree(DistTable *t) {
    if (!t) return 0;
    const int64_t n = t->rowCount;
    freeRows(&t->rows, n);
    freeRows(&t->idList, n);
    freeRows(&t->groupList, n);
    freeRows(&t->pos, 3 * n);
    freeRows(&t->listA, 2 * n);
    freeRows(&t->listB, 2 * n);
    distTabNull(t);
    return 0;
}

int readDist(const char *path, DistTable *t, int kind) {
    if (!t || noTable(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;

    SlotColumns ci{}, cj{};
    getAtomTabLocs(vars, nVars, "_I", &ci.resId, &ci.resName, &ci.atomName, &ci.chain, &ci.seg);
    getAtomTabLocs(vars, nVars, "_J", &cj.resId, &cj.resName, &cj.atomName, &cj.chain, &cj.seg);
    const int locD = column(vars, nVars, "D"), locHi = column(vars, nVars, "D_HI"), locLo = column(vars, nVars, "D_LO"),
              locS = column(vars, nVars, "S"), locW = column(vars, nVars, "W"), locFC = column(vars, nVars, "FC"),
              locIndex = column(vars, nVars, "INDEX"), locType = column(vars, nVars, "TYPE"),
              locGroup = column(vars, nVars, "GROUP"), locFixed = column(vars, nVars, "FIXED");

    const int64_t n = nRows;
    t->rows = allocRows<DistRow>(n);
    t->idList = allocRows<DistRow *>(n);
    t->groupList = allocRows<DistRow *>(n);
    t->pos = allocRows<float>(3 * n);
    t->rowCount = nRows;
    bool failed = !t->rows || !t->idList || !t->groupList || !t->pos;
    if (failed) fprintf(stderr, "VANTIX Error Allocating Distance Values.\n");
    if (!failed && kind == kindHms) {
        t->listA = allocRows<PdbAtom *>(2 * n);
        t->listB = allocRows<PdbAtom *>(2 * n);
        failed = !t->listA || !t->listB;
        if (failed) fprintf(stderr, "VANTIX Error Allocating HMS Values.\n");
    }
    if (failed) {
        distTabFree(t);
        freeTab(matrix, vars, nVars, nRows);
        return 1;
    }
    t->kind = kind;
    coordNull(t->pos, nRows);
    distNull(t->rows, nRows);

    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        DistRow &r = t->rows[i];
        r.readFlag = 1;
        r.mapped = 1;
        r.active = 1;
        getAtomTabVals(vars, nVars, v, ci.resId, ci.resName, ci.atomName, ci.chain, ci.seg, &r.resI, r.resNameI,
                       r.atomNameI, r.chainI, r.segI);
        getAtomTabVals(vars, nVars, v, cj.resId, cj.resName, cj.atomName, cj.chain, cj.seg, &r.resJ, r.resNameJ,
                       r.atomNameJ, r.chainJ, r.segJ);
        if (r.chainI[0] || r.chainJ[0]) t->chainFlag = 0;
        if (r.segI[0] || r.segJ[0]) t->segFlag = 0;
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        r.type = locType >= 0 ? static_cast<int>(v[locType]) : 1;
        r.group = locGroup >= 0 ? static_cast<int>(v[locGroup]) : 1;
        r.fixed = locFixed >= 0 ? static_cast<int>(v[locFixed]) : 0;
        r.d = valueOr(v, locD, 0.0f);
        r.dHi = valueOr(v, locHi, 0.0f);
        r.dLo = valueOr(v, locLo, 0.0f);
        r.s = valueOr(v, locS, 1.0f);
        r.w = valueOr(v, locW, 1.0f);
        r.fc = valueOr(v, locFC, 1.0f);
        if (locHi < 0 && locLo < 0) {
            r.dHi = r.dLo = r.d;
        } else if (locD < 0 && locHi >= 0 && locLo >= 0) {
            r.d = (r.dLo + r.dHi) / 2;
        }
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
        if (i == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
        if (i == 0 || r.group > t->highGroup) t->highGroup = r.group;
    }
    freeTab(matrix, vars, nVars, nRows);

    if (locIndex < 0 && locGroup < 0) {
        if (nRows > 0) {
            t->maxPerID = t->maxPerGroup = 1;
            distTallyID(t, t->firstID);
        }
    } else {
        tallyPass(t);
    }
    return 0;
}

int findDistAtoms(PdbMolecule *m, DistTable *t, DistRow *row, int resI, int resJ, int mode) {
    row->atomI = findAtom(m, resI, row->atomNameI, chainFor(m, t, row->chainI), segFor(m, t, row->segI));
    row->atomJ = findAtom(m, resJ, row->atomNameJ, chainFor(m, t, row->chainJ), segFor(m, t, row->segJ));
    row->mapped = row->atomI && row->atomJ ? 1 : 0;
    if (!row->mapped && getPDBWarn() && mode == 1) {
        fprintf(stderr, "VANTIX Warning: No Atom Map for Dist %d (PDB ResID %d %d):\n", row->index, resI, resJ);
        fprintf(stderr, "   ResIDI: %4d ResNameI: %4s AtomNameI: %4s SegI: %4s ChainI: %4s\n", row->resI, row->resNameI,
                row->atomNameI, row->segI, row->chainI);
        fprintf(stderr, "   ResIDJ: %4d ResNameJ: %4s AtomNameJ: %4s SegJ: %4s ChainJ: %4s\n", row->resJ, row->resNameJ,
                row->atomNameJ, row->segJ, row->chainJ);
    }
    return row->mapped;
}

int mapDistInfo(PdbMolecule *m, DistTable *t, int resOffset, int mode) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DistRow &r = t->rows[i];
        r.mapped = 0;
        r.atomI = r.atomJ = nullptr;
        if (mode == 0 && !r.active) continue;
        if (mode == 1) r.active = 1;
        n += findDistAtoms(m, t, &r, r.resI + resOffset, r.resJ + resOffset, mode);
    }
    return n;
}

int permuteDist(PdbMolecule *m, DistTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DistRow &r = t->rows[i];
        r.mapped = 0;
        r.active = 0;
        r.atomI = r.atomJ = nullptr;
        int *slots[2] = {&r.resI, &r.resJ};
        int found[2];
        int lastFound = -1;
        for (int k = 0; k < 2; k++) {
            found[k] = iFindLoc(*slots[k], oldNumbers, count);
            if (found[k] >= 0) lastFound = k;
        }
        if (lastFound < 0) continue;
        const int oldOfFound = *slots[lastFound], newOfFound = newNumbers[found[lastFound]];
        int renumbered[2];
        for (int k = 0; k < 2; k++) {
            // A slot outside the map keeps its spacing to the last slot that was in it.
            renumbered[k] = found[k] >= 0 ? newNumbers[found[k]] : newOfFound + *slots[k] - oldOfFound;
        }
        r.resI = renumbered[0];
        r.resJ = renumbered[1];
        r.active = 1;
        n += findDistAtoms(m, t, &r, r.resI, r.resJ, 0);
    }
    return n;
}

int updateDist(PdbMolecule *, DistTable *t) {
    if (!t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DistRow &r = t->rows[i];
        if (!r.atomI || !r.atomJ) {
            r.mapped = 0;
            continue;
        }
        if (!r.mapped || !r.active) continue;
        r.dist = pdbDist(r.atomI, r.atomJ);
        r.diff = r.dist - r.d;
        if (r.dist < r.dLo || r.dist > r.dHi) {
            r.dVio = r.diff;
            r.status = r.dLo == r.dHi ? statusNone : (r.diff != 0.0f ? statusViolated : statusOk);
        } else {
            r.dVio = 0.0f;
            r.status = r.dLo != r.dHi ? statusOk : statusNone;
        }
        n++;
    }
    return n;
}

int getStatDist(const DistTable *t, float *rms, float *chi2, int *n) {
    *rms = *chi2 = 0.0f;
    *n = 0;
    if (!t) return 0;
    double sum = 0, chi = 0;
    int active = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const DistRow &r = t->rows[i];
        if (!r.active) continue;
        active++;
        if (!r.mapped) continue;
        const double e = r.d - r.dist;
        const double s = r.s == 0.0f ? 1.0 : r.s;
        sum += e * e * r.w * r.w;
        chi += (e / s) * (e / s);
        (*n)++;
    }
    if (*n > 0) *rms = static_cast<float>(std::sqrt(sum / *n));
    *chi2 = static_cast<float>(chi);
    return active;
}

int writeDist(const char *path, const DistTable *t, const char *remark, int verbose) {
    if (!t || t->rowCount < 1) return 0;
    FILE *out = path && *path ? fopen(path, "w") : stdout;
    if (!out) {
        fprintf(stderr, "Dist Error opening output file %s\n", path);
        out = stdout;
    }
    float rms = 0, chi2 = 0;
    int n = 0;
    getStatDist(t, &rms, &chi2, &n);
    fprintf(out, "REMARK Distance Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N    %d\n", n);
    fprintf(out, "DATA RMS  %.3f\n", static_cast<double>(rms));
    fprintf(out, "\n");
    fprintf(out, "VARS   INDEX");
    writeDistColumns(out, t, verbose);
    fprintf(out, "FORMAT %%5d");
    writeDistFormats(out, t, verbose);
    for (int i = 0; i < t->rowCount; i++) {
        const DistRow &r = t->rows[i];
        if (!r.active) continue;
        fprintf(out, " %5d", r.index);
        writeDistRow(out, t, r, verbose);
    }
    if (out != stdout) fclose(out);
    return 0;
}

int distFindID(const DistTable *t, int id) {
    if (!t || t->rowCount < 1) return -1;
    int lo = 0, hi = t->rowCount - 1, found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (t->rows[mid].index < id) {
            lo = mid + 1;
        } else {
            if (t->rows[mid].index == id) found = mid;
            hi = mid - 1;
        }
    }
    return found;
}

int distTallyAtoms(DistTable *t) {
    if (!t) return 0;
    t->listACount = t->listBCount = 0;
    if (!t->listA || !t->listB || t->idCount < 1) return 0;
    for (int k = 0; k < t->idCount; k++) {
        DistRow *r = t->idList[k];
        incrAtomList(r->atomI, t->listB, &t->listBCount);
        incrAtomList(r->atomJ, t->listB, &t->listBCount);
        if (r->group == 1) {
            incrAtomList(r->atomI, t->listA, &t->listACount);
            incrAtomList(r->atomJ, t->listA, &t->listACount);
        }
    }
    return t->listACount;
}

}  // namespace vl
