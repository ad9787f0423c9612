// Two-atom restraint tables (distances, NOEs, ring bonds, covalent bonds and
// van der Waals exclusions), the NOE complex constraints built on them, the
// bond matrix marks and the van der Waals neighbour lists.
#pragma once

#include <cstdio>

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

struct DistRow {
    int index;
    int readFlag;
    int mapped;
    int active;
    int type;
    int group;
    int status;
    int fixed;
    int res[2];  // slots I and J
    char resName[2][kPdbStrSize];
    char atomName[2][kPdbStrSize];
    char chain[2][kPdbStrSize];
    char seg[2][kPdbStrSize];
    float dist;  // current distance (the group's r^-6 distance for NOE rows)
    float d;
    float diff;
    float dHi, dLo;
    float dVio;
    float w, s, fc;
    PdbAtom *atom[2];
};

struct DistTable {
    int kind;
    DistRow *rows;
    DistRow **idList;
    DistRow **groupList;
    float *pos;       // three floats per row
    PdbAtom **listA;  // ring atoms of the current ID's group 1 (kind 11)
    PdbAtom **listB;  // ring atoms of all its rows (kind 11)
    int firstID, lastID;
    int lowGroup, highGroup;
    int rowCount;
    int idCount;
    int listACount, listBCount;
    int groupCount;
    int maxPerID, maxPerGroup;
    int currentID, currentGroup;
    int chainFlag, segFlag;
};

struct NoeGroup {
    int id;
    int group;
    int count;
    DistRow **rows;
};

struct NoeConstraint {
    int id;
    int groupCount;
    int valid;
    int active;
    NoeGroup *groups;
};

struct NoeTable {
    DistTable *table;
    NoeConstraint *constraints;
    int count;
};

int distTabNull(DistTable *t);
int distNull(DistRow *rows, int count);
int distTabFree(DistTable *t);
int readDist(const char *path, DistTable *t, int kind);
int mapDistInfo(PdbMolecule *m, DistTable *t, int resOffset, int mode);
int findDistAtoms(PdbMolecule *m, DistTable *t, DistRow *row, int resI, int resJ, int mode);
int permuteDist(PdbMolecule *m, DistTable *t, const int *newNumbers, const int *oldNumbers, int count);
int updateDist(PdbMolecule *m, DistTable *t);
int getStatDist(const DistTable *t, float *rms, float *chi2, int *n);
int writeDist(const char *path, const DistTable *t, const char *remark, int verbose);
int distFindID(const DistTable *t, int id);
int distTallyAtoms(DistTable *t);

int distTallyID(DistTable *t, int id);
int distTallyGroup(DistTable *t, int group);
int getDistGroupCount(DistTable *t);
int getDistTabIDCount(DistTable *t);

int mapBondInfo(PdbMolecule *m, DistTable *t);
int mapVDWExclInfo(PdbMolecule *m, DistTable *t);
int mapVDWExclSeg(PdbMolecule *m);
int testDynNeighbors(const PdbMolecule *m, float maxMove);
int updateDynNeighbors(PdbMolecule *m, float cutoff);

int noeTabNull(NoeTable *noe);
int noeTabFree(NoeTable *noe);
int createNOEInfo(NoeTable *noe);
int showNOEInfo(const NoeTable *noe);
int updateNOE(PdbMolecule *m, NoeTable *noe);
int getStatNOE(const NoeTable *noe, float *rms, int *nViolated, int *n);
int writeNOE(const char *path, const NoeTable *noe, const char *remark, int verbose);

// Column names, conversions and one row of a distance table as its writer
// and the NOE writer print them.
void writeDistColumns(FILE *out, const DistTable *t, int verbose);
void writeDistFormats(FILE *out, const DistTable *t, int verbose);
void writeDistRow(FILE *out, const DistTable *t, const DistRow &r, int verbose);

// The deviation of one NOE group from its bounds, its rows marked unused
// with the group's r^-6 distance; a routine of the structure engine.
double dynSingleNOEDev(NoeGroup *group);

}  // namespace vl
