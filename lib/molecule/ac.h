// Distance-pair tables (four atoms per row) and atom-coordinate tables:
// single atoms restrained to target positions, the targets of each group
// superimposed onto their atoms before distances are measured.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

struct DsRow {
    int index;
    int readFlag;
    int mapped;
    int active;
    int type;
    int group;
    int fixed;
    int status;
    int res[4];  // slots I, J, K, L
    char resName[4][kPdbStrSize];
    char atomName[4][kPdbStrSize];
    char chain[4][kPdbStrSize];
    char seg[4][kPdbStrSize];
    float current;
    float d;
    float spare1;
    float dHi, dLo;
    float spare2;
    float w, s, fc;
    PdbAtom *atom[4];
};

struct DsTable {
    int kind;
    DsRow *rows;
    DsRow **idList;
    DsRow **groupList;
    int firstID, lastID;
    int lowGroup, highGroup;
    int rowCount;
    int idCount;
    int groupCount;
    int maxPerID, maxPerGroup;
    int currentID, currentGroup;
    int chainFlag, segFlag;
};

int dsTabNull(DsTable *t);
int dsTabFree(DsTable *t);
int dsNull(DsRow *rows, int count);
int readDS(const char *path, DsTable *t, int kind);
int mapDSInfo(PdbMolecule *m, DsTable *t);
int findDSAtoms(PdbMolecule *m, DsTable *t, DsRow *row, int resI, int resJ, int resK, int resL, int mode);
int dsTallyID(DsTable *t, int id);
int dsTallyGroup(DsTable *t, int group);
int getDSGroupCount(DsTable *t);
int getDSTabIDCount(DsTable *t);

enum AcTargetType : int { acTargetNone = 0, acTargetXYZ = 1, acTargetAtom = 2 };

struct AcRow {
    int index;
    int readFlag;
    int mapped;
    int active;
    int type;
    int group;
    int status;
    int fixed;
    int res[2];  // the restrained atom, then the reference atom (suffix "_I")
    char resName[2][kPdbStrSize];
    char atomName[2][kPdbStrSize];
    char chain[2][kPdbStrSize];
    char seg[2][kPdbStrSize];
    float current;
    float x, y, z;
    float d;
    float dDiff;
    float dHi, dLo;
    float dVio;
    float w, s, fc;
    PdbAtom *atom[2];
    float *target;  // the row's superimposed target in the table's position array
};

struct AcTable {
    int kind;
    AcRow *rows;
    AcRow **idList;
    AcRow **groupList;
    float *pos;  // three floats per row
    int firstID, lastID;
    int lowGroup, highGroup;
    int rowCount;
    int idCount;
    int type1Count, type2Count;
    int groupCount;
    int maxPerID, maxPerGroup;
    int currentID, currentGroup;
    int chainFlag, segFlag;
};

int acTabNull(AcTable *t);
int acTabFree(AcTable *t);
int acNull(AcRow *rows, int count);
int readAC(const char *path, AcTable *t, int kind);
int mapACInfo(PdbMolecule *m, AcTable *t, int offset, int mode);
int findACAtoms(PdbMolecule *m, AcTable *t, AcRow *row, int resNum, int refResNum, int mode);
int updateAC(PdbMolecule *m, AcTable *t);
int permuteAC(PdbMolecule *m, AcTable *t, const int *newNumbers, const int *oldNumbers, int count);
int selectAC(AcRow *rows, int count, int first, int last);
int getStatAC(const AcTable *t, float *rms, int *nViolated, int *n);
int writeAC(const char *path, const AcTable *t, const char *remark, int verbose);
int acTallyID(AcTable *t, int id);
int acTallyGroup(AcTable *t, int group);
int getACGroupCount(AcTable *t);
int getACTabIDCount(AcTable *t);

// The structure engine's superposition of the current group's targets onto
// their atoms (rotation and translation, translation only, or none, by the
// group's FIXED), its alignment reset and its workspace sizing. The library
// has its own least-squares fit; the engine installs its routines in their
// place at start-up.
struct AcEngineHooks {
    int (*fitAlignInit)();
    int (*acEvalAlloc)(int count);
    int (*findTransform)(AcTable *t, float *rms, int *iterations);
};
void setAcEngineHooks(const AcEngineHooks &hooks);
int fitAlignInit();
int acEvalAlloc(int count);
int dynFindACTransform(AcTable *t, float *rms, int *iterations);

}  // namespace vl
