// What the restraint tables share: kind and status codes, the atom columns
// of a text table, the sequence lines of a table's header, the counter of
// unmapped rows met by the ID tallies, and the few structure-engine routines
// that the tables call back.
#pragma once

#include <cstdio>

#include "format/rdtable.h"
#include "molecule/pdb.h"

namespace vl {

enum StructInputKind : int {
    kindPdb = 1,
    kindGmc = 2,
    kindGdb = 3,
    kindAtom = 4,
    kindDc = 5,
    kindPcs = 6,
    kindCs = 7,
    kindJ = 8,
    kindDist = 9,
    kindNoe = 10,
    kindHms = 11,
    kindHBond = 12,
    kindDs = 13,
    kindAc = 14,
    kindBond = 15,
    kindAngle = 16,
    kindUAngle = 17,
    kindTorsion = 18,
    kindImproper = 19,
    kindVdwEx = 20,
    kindRadGyr = 22,
    kindDtg = 23,
    kindDt = 24,
};

enum RestraintStatus : int {
    statusViolated = -1,
    statusNone = 0,
    statusOk = 1,
    statusUnused = 2,
    statusInvalid = 3,
};

// Value that numeric cells equal to a table's NULLVALUE read as.
constexpr int kRestraintNullValue = -9999;

int getAtomTabLocs(const TabVarInfo *vars, int nVars, const char *suffix, int *resIdLoc, int *resNameLoc,
                   int *atomNameLoc, int *chainNameLoc, int *segNameLoc);
int getAtomTabVals(const TabVarInfo *vars, int nVars, const float *row, int resIdLoc, int resNameLoc, int atomNameLoc,
                   int chainNameLoc, int segNameLoc, int *resId, char *resName, char *atomName, char *chainName,
                   char *segName);
int showAtom(const PdbAtom *a);

// Bits of getAtomTabVals.
constexpr int kAtomValResId = 1, kAtomValAtomName = 2, kAtomValResName = 4, kAtomValChain = 8, kAtomValSeg = 16;

struct SequenceInfo {
    int firstRes;
    int count;
    char **codes;  // count + 1 one-character texts, the last null
};

int seqInfoNull(SequenceInfo *info);
int getSeqInfo(TabHdrLine *lines, SequenceInfo *info);
int wrSeqInfo(FILE *out, const SequenceInfo *info);
int getSeqResName(const SequenceInfo *info, int resNum, char *name);
int seqInfoFree(SequenceInfo *info);

int setTallyUndefCount(int n);
int getTallyUndefCount();

// The text of a row status ("VIOLATED", "NONE", "OK", "UNUSED", "INVALID").
int dynGetStatusStr(char *text, int status);

}  // namespace vl
