// Torsion restraint tables: the dihedral angle I-J-K-L of four atoms held
// in a range [ANGLE_LO, ANGLE_HI] as a flat-bottom restraint, with
// alternatives by INDEX and GROUP.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

// Names are held inline as fixed arrays of kPdbStrSize chars, so assigning one row to another
// copies the text but only the addresses in atom. The second index of each four-entry array is the
// slot, so atomName[2] and chain[2] both belong to K.
struct TorsionRow {
    int index;
    int group;
    int readFlag;
    int mapped;
    int active;
    int spare;
    int status;
    int res[4];  // slots I, J, K, L
    char resName[4][kPdbStrSize];
    char atomName[4][kPdbStrSize];
    char chain[4][kPdbStrSize];
    char seg[4][kPdbStrSize];
    float current;
    float angle;
    float diff;
    float angleHi;
    float angleLo;
    float vio;
    float fc, w, s;
    // Plain pointers: an entry can be followed only while the PdbAtom it points to stays at the
    // same address.
    PdbAtom *atom[4];
};

struct TorsionTable {
    int kind;
    TorsionRow *rows;
    // Both lists hold pointers to rows, not copies, so a change made through an entry changes the
    // row itself, and a row that moves leaves its entry stale.
    TorsionRow **idList;
    TorsionRow **groupList;
    int firstID, lastID;
    int lowGroup, highGroup;
    int rowCount;
    int idCount;
    int groupCount;
    int maxPerID, maxPerGroup;
    int currentID, currentGroup;
    int chainFlag, segFlag;
};

int torsionTabNull(TorsionTable *t);
int torsionTabFree(TorsionTable *t);
int torsionNull(TorsionRow *rows, int count);
int readTorsion(const char *path, TorsionTable *t, int kind);
int mapTorsionInfo(PdbMolecule *m, TorsionTable *t, int offset, int mode);
int findTorsionAtoms(PdbMolecule *m, TorsionTable *t, TorsionRow *row, int resI, int resJ, int resK, int resL,
                     int mode);
int permuteTorsion(PdbMolecule *m, TorsionTable *t, const int *newNumbers, const int *oldNumbers, int count);
int selectTorsion(TorsionRow *rows, int count, int first, int last, int mode);
int updateTorsion(PdbMolecule *m, TorsionTable *t);
// The table is const here, so results leave through the pointers; getStatTorsion has no violation
// count.
int getStatTorsion2(const TorsionTable *t, float *rms, int *n, int *nViolated);
int getStatTorsion(const TorsionTable *t, float *rms, int *n);
int writeTorsion(const char *path, const TorsionTable *t, const char *remark, int verbose);

int torsionTallyID(TorsionTable *t, int id);
int torsionTallyGroup(TorsionTable *t, int group);
int getTorsionGroupCount(TorsionTable *t);
int getTorsionTabIDCount(TorsionTable *t);

}  // namespace vl
