// Hydrogen-bond restraint tables: three-atom bonds I-J-K with an energy
// target, bounds and two per-bond parameters, grouped by INDEX and GROUP.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

struct HBondRow {
    int index;
    int readFlag;
    int mapped;
    int group;
    int status;
    int res[3];  // slots I, J, K
    char resName[3][kPdbStrSize];
    char atomName[3][kPdbStrSize];
    char chain[3][kPdbStrSize];
    char seg[3][kPdbStrSize];
    float qa, qd;
    float e;
    float current;
    float eHi, eLo;
    float eVio;
    float w, s, fc;
    PdbAtom *atom[3];
};

struct HBondTable {
    HBondRow *rows;
    HBondRow **idList;
    HBondRow **groupList;
    int firstID, lastID;
    int lowGroup, highGroup;
    int rowCount;
    int idCount;
    int groupCount;
    int maxPerID, maxPerGroup;
    int currentID, currentGroup;
    int chainFlag, segFlag;
};

int hBondTabNull(HBondTable *t);
int hBondTabFree(HBondTable *t);
int hBondNull(HBondRow *rows, int count);
int readHBond(const char *path, HBondTable *t);
int mapHBondInfo(PdbMolecule *m, HBondTable *t);
int hBondTallyID(HBondTable *t, int id);
int hBondTallyGroup(HBondTable *t, int group);
int getHBondGroupCount(HBondTable *t);
int getStatHBond(const HBondTable *t, float *avg, float *rms, int *n);
int writeHBond(const char *path, const HBondTable *t, const char *remark, int verbose);

// The hydrogen-bond energy of a molecule; hydrogen bonds take no part in the
// energy, so both outputs are 0.
int dynTallyHBondEnergy(PdbMolecule *m, HBondTable *t, double *energy, double *rms, double scale);

}  // namespace vl
