// Molecule records: defaults, growth of the record arrays and lists, the
// per-atom dynamics arrays, and release.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "molecule/pdb.h"

namespace vl {

namespace {

constexpr const char *kTag = "pdb";

// Grows a tallied array of T to hold one more element; the new slots are
// made by `init`. On failure the array, count and capacity stay as they were.
template <typename T, typename Init>
T *nextSlot(T **array, int *count, int *capacity, int first, int step, const char *growLine, const char *failLine,
            Init init) {
    // Growth is by a fixed step, not by doubling: the atom list goes from 4096 to 5120 to 6144.
    // The block may move, so pointers to earlier elements must not be kept across a call that can
    // grow the array.
    if (*count >= *capacity) {
        const int grown = *capacity < 1 ? first : *capacity + step;
        // The old size is passed along with the new one, so *capacity must still hold the old
        // value here; it is updated only after the new slots are ready.
        void *block = voidReMalloc64(kTag, *array, static_cast<int64_t>(grown) * sizeof(T),
                                     static_cast<int64_t>(*capacity) * sizeof(T));
        if (!block) {
            fputs(failLine, stderr);
            return nullptr;
        }
        *array = static_cast<T *>(block);
        // Only the added slots are set up; elements already in use keep their contents. A slot
        // handed out later therefore already holds its defaults.
        for (int i = *capacity; i < grown; i++) init(&(*array)[i]);
        // The first allocation is silent; only a real expansion is reported.
        if (pdbModes().verbose && *capacity > 0) fprintf(stderr, growLine, grown);
        *capacity = grown;
    }
    return &(*array)[(*count)++];
}

// The capacity must be the allocated one, not the number of elements in use, because unAlloc64 is
// told the size of the block.
template <typename T>
void freeArray(T **array, int capacity) {
    if (*array) unAlloc64(kTag, *array, static_cast<int64_t>(capacity) * sizeof(T));
    *array = nullptr;
}

// The index has one entry per residue number from first to last, gaps included: 5 to 9 means 5
// entries. The range must be the one it was allocated for.
void freeIndex(PdbResidue ***index, int first, int last) {
    if (*index) unAlloc64(kTag, *index, static_cast<int64_t>(last - first + 1) * sizeof(PdbResidue *));
    *index = nullptr;
}

}  // namespace

// Overwrites every field and releases nothing. It suits a new record or one whose memory is
// already gone; on a live molecule the arrays would be lost.
int pdbNull(PdbMolecule *m) {
    if (m) *m = PdbMolecule{};
    return 0;
}

int pdbInit(PdbMolecule *m) {
    if (!m) return 0;
    // Existing tables are kept, so a second call does no harm. The record must have gone through
    // pdbNull first, or a stray pointer would be taken for a table.
    if (!m->atomTab) m->atomTab = hSymTabAlloc(kAtomIndexSize);
    if (!m->resTab) m->resTab = hSymTabAlloc(kHSymDefaultSize);
    if (!m->chainTab) m->chainTab = hSymTabAlloc(kHSymDefaultSize);
    if (!m->segTab) m->segTab = hSymTabAlloc(kHSymDefaultSize);
    return 0;
}

// Serves as the slot initialiser for getNextAtom as well, so the values that differ from zero must
// be set here for new atoms to have them.
int atomNull(PdbAtom *a) {
    if (!a) return 0;
    *a = PdbAtom{};
    a->fcValue = 1.0f;
    for (float &s : a->shift) s = kPdbNoShift;
    return 0;
}

int resNull(PdbResidue *r) {
    if (!r) return 0;
    *r = PdbResidue{};
    // Zero is a valid angle, so an unset phi or psi needs a marker of its own.
    r->phi = kPdbNoAngle;
    r->psi = kPdbNoAngle;
    r->score = kPdbNoScore;
    r->resType = findResTypeByName("None");
    return 0;
}

int chainNull(PdbChain *c) {
    if (!c) return 0;
    *c = PdbChain{};
    c->score = kPdbNoScore;
    return 0;
}

int segNull(PdbSegment *s) {
    if (!s) return 0;
    *s = PdbSegment{};
    s->score = kPdbNoScore;
    return 0;
}

int coordNull(float *coords, int n) {
    if (coords && n > 0) memset(coords, 0, static_cast<size_t>(n) * 3 * sizeof(float));
    return 0;
}

// Each size is derived from atomCount, which must therefore be the same as when dynAllocInfo ran;
// atoms added in between would make the sizes wrong.
int freeDynList(PdbMolecule *m) {
    if (!m) return 0;
    const int64_t n = m->atomCount;
    if (m->vdwCoords) unAlloc64(kTag, m->vdwCoords, 3 * n * static_cast<int64_t>(sizeof(float)));
    if (m->bonds) {
        // The first row pointer is the start of the single n by n block, so this releases all
        // rows. It must come before the row table itself is released.
        unAlloc64(kTag, m->bonds[0], n * n);
        unAlloc64(kTag, m->bonds, n * static_cast<int64_t>(sizeof(unsigned char *)));
    }
    if (m->neighbours) {
        unAlloc64(kTag, m->neighbours[0], n * n * static_cast<int64_t>(sizeof(int)));
        unAlloc64(kTag, m->neighbours, n * static_cast<int64_t>(sizeof(int *)));
    }
    if (m->bondCount) unAlloc64(kTag, m->bondCount, n * static_cast<int64_t>(sizeof(int)));
    if (m->neighbourCount) unAlloc64(kTag, m->neighbourCount, n * static_cast<int64_t>(sizeof(int)));
    m->vdwCoords = nullptr;
    m->bonds = nullptr;
    m->neighbours = nullptr;
    m->bondCount = nullptr;
    m->neighbourCount = nullptr;
    return 0;
}

// Prepares zeroed per-atom working arrays, dropping any earlier set. The bond and neighbour tables
// grow with the square of the atom count: 1000 atoms take 1,000,000 bytes for bonds and, with
// 4-byte int, 4,000,000 for neighbours.
int dynAllocInfo(PdbMolecule *m) {
    if (!m || m->atomCount < 1) return 0;
    const int64_t n = m->atomCount;
    freeDynList(m);
    m->vdwCoords = static_cast<float *>(voidMalloc64(kTag, 3 * n * static_cast<int64_t>(sizeof(float))));
    if (!m->vdwCoords) {
        fprintf(stderr, "PDB Error Allocating VDW coords.\n");
        return 1;
    }
    // updateVDWFromPDB fills in the real positions later; until then all coordinates are zero.
    coordNull(m->vdwCoords, m->atomCount);
    if (!m->atoms) return 0;

    auto *bondBlock = static_cast<unsigned char *>(voidMalloc64(kTag, n * n));
    auto *bondRows = static_cast<unsigned char **>(voidMalloc64(kTag, n * static_cast<int64_t>(sizeof(void *))));
    auto *nbBlock = static_cast<int *>(voidMalloc64(kTag, n * n * static_cast<int64_t>(sizeof(int))));
    auto *nbRows = static_cast<int **>(voidMalloc64(kTag, n * static_cast<int64_t>(sizeof(int *))));
    int *bondCount = intMalloc64(kTag, n);
    int *nbCount = intMalloc64(kTag, n);
    // The six blocks are checked together and attached to the molecule only when all exist, so it
    // never holds part of the bond set. The coordinates allocated above stay with the molecule
    // even on this failure.
    if (!bondBlock || !bondRows || !nbBlock || !nbRows || !bondCount || !nbCount) {
        fprintf(stderr, "VANTIX Error Allocating Bond/Neighbor memory.\n");
        unAlloc64(kTag, bondBlock, n * n);
        unAlloc64(kTag, bondRows, n * static_cast<int64_t>(sizeof(void *)));
        unAlloc64(kTag, nbBlock, n * n * static_cast<int64_t>(sizeof(int)));
        unAlloc64(kTag, nbRows, n * static_cast<int64_t>(sizeof(int *)));
        unAlloc64(kTag, bondCount, n * static_cast<int64_t>(sizeof(int)));
        unAlloc64(kTag, nbCount, n * static_cast<int64_t>(sizeof(int)));
        return 1;
    }
    memset(bondBlock, 0, static_cast<size_t>(n * n));
    memset(nbBlock, 0, static_cast<size_t>(n * n) * sizeof(int));
    memset(bondCount, 0, static_cast<size_t>(n) * sizeof(int));
    memset(nbCount, 0, static_cast<size_t>(n) * sizeof(int));
    for (int64_t i = 0; i < n; i++) {
        // Row i starts i * n elements into the block, so bonds[i][j] works like a two-dimensional
        // array. For n = 4, row 2 begins at element 8.
        bondRows[i] = bondBlock + i * n;
        nbRows[i] = nbBlock + i * n;
    }
    m->bonds = bondRows;
    m->neighbours = nbRows;
    m->bondCount = bondCount;
    m->neighbourCount = nbCount;
    return 0;
}

// The new atom is counted at once, before its data is filled. The pointer is good only until the
// next call that expands the list.
PdbAtom *getNextAtom(PdbMolecule *m) {
    if (!m) return nullptr;
    return nextSlot(&m->atoms, &m->atomCount, &m->atomMax, 4096, 1024, "REMARK Expanding Atom List: %d atoms max.\n",
                    "PDB Error Allocating Atom memory.\n", atomNull);
}

PdbResidue *getNextRes(PdbMolecule *m) {
    if (!m) return nullptr;
    return nextSlot(&m->residues, &m->resCount, &m->resMax, 512, 150, "REMARK Expanding Res List: %d residues max.\n",
                    "PDB Error Allocating Residue memory.\n", resNull);
}

PdbChain *getNextChain(PdbMolecule *m) {
    if (!m) return nullptr;
    return nextSlot(&m->chains, &m->chainCount, &m->chainMax, 8, 8, "REMARK Expanding Chain List: %d chains max.\n",
                    "PDB Error Allocating Chain memory.\n", chainNull);
}

PdbSegment *getNextSeg(PdbMolecule *m) {
    if (!m) return nullptr;
    return nextSlot(&m->segs, &m->segCount, &m->segMax, 8, 8, "REMARK Expanding Seg List: %d segs max.\n",
                    "PDB Error Allocating Seg memory.\n", segNull);
}

// first and step are the initial capacity and the growth of this one list, so short atom lists of
// residues and long ones of chains share the code. The caller must store its pointer in the
// returned slot, which is null until then.
PdbAtom **getNextAtomPtr(PdbAtom ***list, int *count, int *capacity, int first, int step) {
    return nextSlot(list, count, capacity, first, step, "REMARK Expanding Atom Index List: %d atoms max.\n",
                    "PDB Error Allocating Atom Index memory.\n", [](PdbAtom **p) { *p = nullptr; });
}

PdbResidue **getNextResPtr(PdbResidue ***list, int *count, int *capacity, int first, int step) {
    return nextSlot(list, count, capacity, first, step, "REMARK Expanding Res Index List: %d residues max.\n",
                    "PDB Error Allocating Residue Index memory.\n", [](PdbResidue **p) { *p = nullptr; });
}

// Copies the data read from a record, not derived values such as mass, fcValue or shift, which
// keep what dst already had.
int setAtomInfo(PdbMolecule *m, PdbAtom *dst, const PdbAtom *src, int keepRange) {
    if (!dst || !src) return 0;
    dst->serial = src->serial;
    dst->aux = src->aux;
    dst->resNum = src->resNum;
    dst->x = src->x;
    dst->y = src->y;
    dst->z = src->z;
    dst->occupancy = src->occupancy;
    dst->tempFactor = src->tempFactor;
    dst->selection = src->selection;
    dst->model = src->model;
    dst->hetatm = src->hetatm;
    pdbStrCpy(dst->atomName, src->atomName);
    pdbStrCpy(dst->altLoc, src->altLoc);
    pdbStrCpy(dst->resName, src->resName);
    pdbStrCpy(dst->chain, src->chain);
    pdbStrCpy(dst->iCode, src->iCode);
    pdbStrCpy(dst->seg, src->seg);
    pdbStrCpy(dst->element, src->element);
    pdbStrCpy(dst->chargeText, src->chargeText);
    if (m) {
        // A zero keepRange restarts the residue range at this atom; later atoms widen it. Residues
        // 5, 3 and 9, with the flag off only for the first, give 5 to 5, then 3 to 5, then 3 to 9.
        if (!keepRange) {
            m->firstRes = dst->resNum;
            m->lastRes = dst->resNum;
        } else {
            if (dst->resNum < m->firstRes) m->firstRes = dst->resNum;
            if (dst->resNum > m->lastRes) m->lastRes = dst->resNum;
        }
    }
    return 0;
}

// Adds the atom to the residue and takes over its names; the last atom added decides them. The
// residue stores only a pointer, so the atom array must not grow or be released while these lists
// are in use.
int setResInfo(PdbResidue *r, PdbAtom *a) {
    if (!r || !a) return 1;
    r->resNum = a->resNum;
    PdbAtom **slot = getNextAtomPtr(&r->atoms, &r->atomCount, &r->atomMax, 32, 8);
    if (!slot) return 1;
    *slot = a;
    pdbStrCpy(r->resName, a->resName);
    pdbStrCpy(r->chain, a->chain);
    pdbStrCpy(r->seg, a->seg);
    return 0;
}

int setChainAtomInfo(PdbChain *c, PdbAtom *a) {
    if (!c || !a) return 1;
    // Starts as large as the molecule's own atom list, since one chain may hold nearly all atoms;
    // residues start at 32.
    PdbAtom **slot = getNextAtomPtr(&c->atoms, &c->atomCount, &c->atomMax, 4096, 1024);
    if (!slot) return 1;
    *slot = a;
    pdbStrCpy(c->chain, a->chain);
    pdbStrCpy(c->seg, a->seg);
    return 0;
}

int setSegAtomInfo(PdbSegment *s, PdbAtom *a) {
    if (!s || !a) return 1;
    PdbAtom **slot = getNextAtomPtr(&s->atoms, &s->atomCount, &s->atomMax, 4096, 1024);
    if (!slot) return 1;
    *slot = a;
    pdbStrCpy(s->seg, a->seg);
    pdbStrCpy(s->chain, a->chain);
    return 0;
}

// Stores a pointer into the residue array, so residues should all exist before they are linked; a
// later expansion may move them. The chain's residue range is not touched here.
int setChainResInfo(PdbChain *c, PdbResidue *r) {
    if (!c || !r) return 1;
    PdbResidue **slot = getNextResPtr(&c->residues, &c->resCount, &c->resMax, 512, 150);
    if (!slot) return 1;
    *slot = r;
    return 0;
}

int setSegResInfo(PdbSegment *s, PdbResidue *r) {
    if (!s || !r) return 1;
    PdbResidue **slot = getNextResPtr(&s->residues, &s->resCount, &s->resMax, 512, 150);
    if (!slot) return 1;
    *slot = r;
    return 0;
}

// Only the storage goes; atomCount keeps its value until pdbNull resets the record.
int freeAtomList(PdbMolecule *m) {
    if (!m) return 0;
    freeArray(&m->atoms, m->atomMax);
    m->atomMax = 0;
    return 0;
}

int freeResList(PdbMolecule *m) {
    if (!m) return 0;
    // The inner lists must go first, as they can be reached only through the residue array. The
    // atoms they point to belong to the molecule and are not released here.
    for (int i = 0; i < m->resCount; i++) freeArray(&m->residues[i].atoms, m->residues[i].atomMax);
    freeArray(&m->residues, m->resMax);
    m->resMax = 0;
    return 0;
}

int freeChainList(PdbMolecule *m) {
    if (!m) return 0;
    for (int i = 0; i < m->chainCount; i++) {
        PdbChain &c = m->chains[i];
        freeArray(&c.atoms, c.atomMax);
        freeArray(&c.residues, c.resMax);
        // Needs firstRes and lastRes as they were when the index was made, because its size comes
        // from them.
        freeIndex(&c.resIndex, c.firstRes, c.lastRes);
    }
    freeArray(&m->chains, m->chainMax);
    m->chainMax = 0;
    return 0;
}

int freeSegList(PdbMolecule *m) {
    if (!m) return 0;
    for (int i = 0; i < m->segCount; i++) {
        PdbSegment &s = m->segs[i];
        freeArray(&s.atoms, s.atomMax);
        freeArray(&s.residues, s.resMax);
        freeIndex(&s.resIndex, s.firstRes, s.lastRes);
    }
    freeArray(&m->segs, m->segMax);
    m->segMax = 0;
    return 0;
}

int freeCoordList(PdbMolecule *m) {
    if (!m) return 0;
    // Sized by coordMax, which may differ from atomCount, with three floats for each atom.
    if (m->coords) unAlloc64(kTag, m->coords, 3 * static_cast<int64_t>(m->coordMax) * sizeof(float));
    m->coords = nullptr;
    m->coordMax = 0;
    return 0;
}

int freePDBIndex(PdbMolecule *m) {
    if (!m) return 0;
    hSymTabFree(m->atomTab);
    hSymTabFree(m->resTab);
    hSymTabFree(m->chainTab);
    hSymTabFree(m->segTab);
    m->atomTab = m->resTab = m->chainTab = m->segTab = nullptr;
    return 0;
}

// Releases all that the molecule owns, but not the record itself, which the caller keeps and may
// set up again with pdbInit.
int pdbFree(PdbMolecule *m) {
    if (!m) return 0;
    freeDynList(m);
    freeAtomList(m);
    freeResList(m);
    freeChainList(m);
    freeSegList(m);
    freeCoordList(m);
    freePDBIndex(m);
    // Must come last: the steps above take their pointers, counts and capacities from the record.
    // Afterwards the fields are back at their defaults, so a second pdbFree finds no old pointers.
    pdbNull(m);
    return 0;
}

}  // namespace vl
