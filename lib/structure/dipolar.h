// Dipolar coupling tables and their alignment tensors: the records, reading,
// the dipolar interaction constant of an atom pair, binding rows to atoms,
// the order-matrix (SVD) evaluation, the principal frame, statistics,
// selection and the table writer.
#pragma once

#include <cstdio>
#include <vector>

#include "molecule/pdb.h"

namespace vl {

// The two marks below, 9999 and 99999, also lie above this threshold, so a test against it rejects
// a coupling set to either of them.
constexpr float kDcNotObserved = 900.0f;  // couplings above this were not observed
constexpr float kDcNone = 9999.0f;
constexpr float kDcNoObs = 99999.0f;
// Far below zero because residue numbers in PDB files can themselves be zero or negative, so -1
// could not mark an unset one.
constexpr int kDcResUnset = -666666;
// Sizes atomsI and atomsJ in DcRow, so countI and countJ must not go past 9.
constexpr int kDcMaxAtoms = 9;
// Sizes the array in DcTableList. dynReadDC checks the number of names against it before reading:
// 32 names pass, 33 are refused.
constexpr int kDcListMax = 32;
constexpr float kDaHz = 21585.2f;          // Da in Hz for an amide N-H pair
constexpr float kMethylScale = 0.927321f;  // a methyl coupling against the sum of its three C-H pairs

// DTensor keeps the mode as a plain int. getDTensorParams switches to kTensorFixed by itself once
// the three angles, Da and one of Dr or Rh are held by their own -...Fixed flags.
enum TensorMode : int { kTensorSvd = 1, kTensorSaupe = 2, kTensorFit = 3, kTensorGrid = 4, kTensorFixed = 5 };

// Da, Dr, Rh and the three angles each have a value, a minimum and a maximum. getDTensorParams
// holds a quantity constant by making its two limits equal, so code that changes a held value must
// move the limits with it.
struct DTensor {
    // If daRef or drRef is nonzero, getDTensorParams copies both into da and dr as start values.
    float daRef, drRef, rhRef;
    float psiRef, thetaRef, phiRef;
    float relative[3];
    float psiOff, thetaOff, phiOff;
    float psiAdd, thetaAdd, phiAdd;
    float da, daMin, daMax;
    float dr, drMin, drMax;
    // Rhombicity is Dr/Da, so da 0.001 with dr 0.0002 gives rh 0.2. A change to one of the three
    // has to be carried over to another to keep them consistent.
    float rh, rhMin, rhMax;
    float gridStep;
    float psiSol[8], psi, psiMin, psiMax;
    float thetaSol[8], theta, thetaMin, thetaMax;
    float phiSol[8], phi, phiMin, phiMax;
    // Five numbers are enough because the order matrix is symmetric with zero trace: six of its
    // nine elements are distinct, and one diagonal element follows from the other two.
    float saupe[5];
    float saupeErr[5];
    float saupeGiven[5];
    float eigen[3];
    float principal[3];
    float obsRms;
    float fc;
    int eulerFlag;
    int solutionCount;
    int mode;
    int rotRef;
    // Shared by all the start values: the word Auto after any one of their options sets it, and it
    // does not record which option that was.
    int autoFlag;
    int autoLimits;
    int rhMode;
    int forceScale;
    int bestTrial;
    Matrix4x4 matrix;
};

struct DcRow {
    int id;
    int absFlag;
    int mapped;
    int active;
    int pairType;
    int resI, resJ;
    char resNameI[kPdbStrSize], resNameJ[kPdbStrSize];
    char atomNameI[kPdbStrSize], atomNameJ[kPdbStrSize];
    char chainI[kPdbStrSize], chainJ[kPdbStrSize];
    char segI[kPdbStrSize], segJ[kPdbStrSize];
    float dObs, d;
    float ddcObs, ddc;
    float diRead, di;
    float wRead, w;
    float ddRead, dd;
    float s;
    float fc;
    float sv[5];
    int nvec;
    int fixedDI;
    // Plain pointers: a copied row refers to the same atoms as its source, and destroying a row
    // deletes none of them.
    PdbAtom *atomsI[kDcMaxAtoms], *atomsJ[kDcMaxAtoms];
    int countI, countJ;
};

struct DcTable {
    DTensor tensor;
    std::vector<DcRow> rows;
    std::vector<PdbMolecule *> molecules;
    int observedCount;
    int nSvd;
    int lowRes, highRes;
    int chainIgnored, segIgnored;
    int vecWork;
    std::vector<float> realWork;
    std::vector<int> intWork;
};

// Holds bare pointers. dynReadDC registers each table under its own handle and stores its address
// here, so an entry is valid just as long as that table lives. Appending writes at tables[count],
// so count must start at zero.
struct DcTableList {
    DcTable *tables[kDcListMax];
    int count;
};

// Tables and tensors.
int getDTensorParams(int argc, const char *const *argv, DTensor *t);
int dTensorNull(DTensor *t, int full);
int dTabNull(DcTable *t);
// Also handed to dynAdopt as the release function of a table, so its signature has to keep fitting
// there.
int dTabFree(DcTable *t);
// Both prepares a new list and, through dcListFree, releases an adopted one.
int dTabListNull(DcTableList *list);
int resetDC(DcRow *rows, int count);
int dcWorkAlloc(DcTable *t, int moleculeCount);
int readDC(const char *path, DcTable *t, int keepDI);

// Dipolar interaction constant of an atom pair, in Hz.
int findVariableDI(int resI, const char *resNameI, const char *atomI, int resJ, const char *atomJ, float dist,
                   float *di, int *standard, int *pairType, int useStandard);
int findFixedDI(int resI, const char *resNameI, const char *atomI, int resJ, const char *atomJ, float *di,
                int *standard, int *pairType);
int isDCMethyl(const char *resName, const char *atomI, const char *atomJ);

// Binding rows to atoms.
int dTabPDBAlloc(DcTable *t, PdbMolecule **molecules, int count);
int findDCAtoms(PdbMolecule *m, DcTable *t, DcRow *row, int resI, int resJ, int warn);
int mapDCInfoN(PdbMolecule **molecules, int count, DcTable *t, int offset, int mode);
int mapDCInfo(PdbMolecule *m, DcTable *t, int offset, int mode);
int dTabPDBFree(DcTable *t);
int permuteDC(PdbMolecule **molecules, int count, DcTable *t, const int *newIds, const int *oldIds, int length,
              int useStandard);
int buildDCN(PdbMolecule **molecules, int count, DcTable *t, int offset, int weightOffset, const float *weights,
             int weightCount, int useStandard);
int buildDC(PdbMolecule *m, DcTable *t, int offset, int weightOffset, const float *weights, int weightCount,
            int useStandard);

// Order-matrix evaluation and the principal frame.
int dipolarNull();
int dipolarInit(int n);
int dipolarFree();
int fitDSVD(int moleculeCount, DcTable *t);
int initDCSaupe(DcTable *t, int *couplings, int *vectors);
int findS(DcTable *t, float *saupe, float *saupeErr, int couplings);
int findD(DcTable *t, const float *saupe, const float *saupeErr, int couplings);
int updateD(DcTable *t, const float *saupe);
int getSaupeD(DcTable *t);
int getSaupeS(DcTable *t);
int findFixedDC(DcTable *t, float *saupe, int mode);
int updateTensor(DcTableList *list, int full);
int saupe2euler(const float *saupe, float *psi, float *theta, float *phi, float *eigen, float *principal,
                Matrix4x4 *matrix, float *da, float *dr);
int getSaupeAngle(const float *a, const float *b, float *cosine);
int reportTensor(FILE *out, const DTensor *t, int withAlternatives);

// Selection and statistics.
int selectD(DcRow *rows, int count, int lo, int hi, int mode);
int selectDRange(DcRow *rows, int count, int first, int last, const char *chain, const char *seg, int mode);
int strSelectD(DcRow *rows, int count, const char *text, int mode);
int skipD(DcRow *rows, int count, const int *residues, int length, int pass);
int getDCSelFirst(char *text, const DcRow *rows, int count, const char *chain, const char *seg);
int getDCSelLast(char *text, const DcRow *rows, int count, const char *chain, const char *seg);
int getDCSelectStr(int mode, int lo, int hi, char *text);
int getStatDC(const DcRow *rows, int count, float *rms, float *chi2, int *n);
int getStatDC2(const DcRow *rows, int count, double *sum1, double *sum2, double *sum3, int *n, double scale);
int getStatDCN(const DcTableList *list, float *rms, float *scaledRms, float *chi2, int *total);
int findDDC(DcRow *rows, int count);
int getStatDDC2(const DcRow *rows, int count, double *sum1, double *sum2, double *sum3, int *n, double scale);
int getStatDDCN(const DcTableList *list, float *rms, float *scaledRms, float *chi2, int *total);
int getStatDCScore(DcTableList *list, float *rms, float *ddcRms, int *total);
int getStatDCQR(const DTensor *t, const DcRow *rows, int count, float *ratio, float *q, float *r);

// Writing a table: layout 0 (calculated values as D), 1 (with D_OBS and
// D_DIFF) or 2 and above (with the design coefficients).
int writeDC(const char *path, DcTable *t, const char *caption, int withAlternatives, int layout);

}  // namespace vl
