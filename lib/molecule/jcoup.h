// J-coupling restraint tables: observed three-bond couplings tied to the
// torsion angle of four atoms through a Karplus relation
// J = A cos^2(theta + PHASE) + B cos(theta + PHASE) + C.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

struct JRow {
    int index;
    int readFlag;
    int absFlag;
    int mapped;
    int active;
    int res[4];  // slots I, J, K, L
    char resName[4][kPdbStrSize];
    char atomName[4][kPdbStrSize];
    char chain[4][kPdbStrSize];
    char seg[4][kPdbStrSize];
    float a, b, c, phase;
    float da, db, dc, dphase;
    float j;
    float obs;
    float dj;
    float diff;
    float angle;
    float jMin, jMax;
    float fc, w, s;
    PdbAtom *atom[4];
};

struct JTable {
    int kind;
    JRow *rows;
    JRow **idList;
    float jLow, jHigh;
    int firstID, lastID;
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    int chainFlag, segFlag;
};

int jTabNull(JTable *t);
int jTabFree(JTable *t);
int jcoupNull(JRow *rows, int count);
int readJCoup(const char *path, JTable *t);
int writeJCoup(const char *path, const JTable *t, const char *remark, int verbose);
int mapJInfo(PdbMolecule *m, JTable *t, int offset, int mode);
int findJAtoms(PdbMolecule *m, JTable *t, JRow *row, int resI, int resJ, int resK, int resL, int mode);
int permuteJ(PdbMolecule *m, JTable *t, const int *newNumbers, const int *oldNumbers, int count);
int selectJ(JRow *rows, int n, int first, int last, int mode);
int updateJ(PdbMolecule *m, JTable *t);
int getStatJ(const JTable *t, float *rms, float *chi2, int *n);
int updateJLimit(JRow *row);
float getJVal(double angle, double a, double b, double c, double phase);
int jcoupTallyID(JTable *t, int id);

}  // namespace vl
