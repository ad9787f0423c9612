// Chemical-shift tables and the phi/psi surfaces behind their predictions:
// shift surfaces (secondary shift, density and deviation over phi and psi),
// conformation surfaces, the random-coil and homology tables, the scan of the
// phi/psi plane for the conformation that best explains observed shifts.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

constexpr float kShiftUnset = 9999.0f;     // written for an unset shift; above 900 counts as unset
constexpr float kSurfNoValue = 777777.0f;  // a look-up that found nothing
constexpr int kPhiPsiScanSize = 361;

struct ShiftSurface {
    char name[kPdbStrSize];
    float *value;
    float *density;
    float *deviation;
    float min, max, mean;
    float defaultDev;  // FDNOISE of the last file read
    float threshold;   // FDTAU: least density of a usable cell
    int type;          // 0 zero surface or not read, 1 shift, 2 conformation
    int context;       // -1 previous residue, 1 following residue, 0 none
    int normCount;
    int nx, ny;
    float phiMin, phiMax, psiMin, psiMax;
};

enum ShiftSurfaceType : int { surfZero = 0, surfShift = 1, surfConf = 2 };

// A paramagnetic centre named in a shift table's header. The record and its
// alignment tensor belong to the structure engine, which reads the centres
// while a table is read and releases them with it (setShiftCentreHooks);
// without the engine a table keeps no centres.
struct ParamagneticCentre;

struct ShiftRow {
    int index;
    int readFlag;
    int mapped;
    int active;
    int predAtom;
    int resNum;
    char resName[kPdbStrSize];
    char resName1[kPdbStrSize];
    char resName3[kPdbStrSize];
    char atomName[kPdbStrSize];
    char chain[kPdbStrSize];
    char seg[kPdbStrSize];
    float w;
    float x, y, z;
    float fc;
    float obs;
    float pred;
    float secondary;
    float surfValue;
    float randomCoil;
    float ringCurrent;
    float sigma;
    float gamma;
    PdbAtom *atoms[kPdbAtomListMax];
    int atomCount;
    PdbResidue *res;
    ShiftSurface *surface;
    ShiftRow *partner;
};

struct ShiftTable {
    SequenceInfo *seqInfo;
    ShiftRow *rows;
    ParamagneticCentre *centres;
    int rowCount;
    int centreCount;
    int usableCount;
    int mappedCentreCount;
    int firstRes;
    int lastRes;
    int chainFlag, segFlag;
    int centreChainFlag, centreSegFlag;
    int workLength;
    int ringMode;  // 1 added to predictions, -1 subtracted from observations, 0 not used
    float *work;
};

// Surfaces.
int surfNull();
int surfNull2(ShiftSurface *s);
int surfRead(const char *dir, const char *rcName, const char *homoName, int verbose);
int surfReadCS(const char *dir, const char *name, ShiftSurface *s);
float *surfRead2D(const char *path, const char *name, ShiftSurface *s, int type);
int surfReadRC(const char *path);
int surfReadHomo(const char *path);
int surfWrite2D(const char *path, const ShiftSurface *s);
int getSurfVal(const ShiftSurface *s, float phi, float psi, float *value, float *density, float *deviation);
int getHomoVal(const char *name1, const char *name2, float *value);
int getRandCoilShift(const char *res, const char *resM1, const char *resM2, const char *resP1, const char *resP2,
                     const char *atom, int glyFlag, float *shift);
int getCSSurface(const char *nextName, ShiftRow *row);
int updatePDBSurf(PdbMolecule *m, int first, int last);
int scanPDBShifts(PdbMolecule *m, ShiftTable *t, int resNum, float *phi, float *psi, float *rms, float clip,
                  float *percent, const char *nameTemplate, int devFlag);
int findBestCSPhiPsi(PdbMolecule *m, ShiftTable *t, int resNum, float *phi, float *psi, float *rms, float clip,
                     float *percent, const char *nameTemplate, int devFlag);
int surfFree();
// The loaded surfaces (the last one is the zero surface) and their count.
ShiftSurface *surfList();
int surfCount();
bool homologyTableLoaded();

// Shift tables.
int csTabNull(ShiftTable *t);
int readCS(const char *path, ShiftTable *t);
int writeCS(const char *path, const ShiftTable *t, const char *remark, int canonFlag, int fullFlag);
int setCSTabW(ShiftTable *t, const char *const *list, int n);
int isPredCS(const char *resName, const char *atomName);
int getCanonCS(const ShiftRow *row, float *alpha, float *alphaDev, float *beta, float *betaDev, float *coil,
               float *coilDev);
int mapCSResInfo(PdbMolecule *m, ShiftTable *t, int offset);
int findCSRes(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum, int warnMode);
int mapCSAtomInfo(PdbMolecule *m, ShiftTable *t, int offset, int mode);
int findCSAtoms(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum, int mode);
int permuteCSAtoms(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count);
int mapCS2PDB(PdbMolecule *m, ShiftTable *t, int mode);
int buildCS(PdbMolecule *m, ShiftTable *t, int offset, int storedFlag, int devFlag);
int permuteCS(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count, int storedFlag,
              int devFlag);
int findSurfCS(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int unused, int devFlag);
int findStoredCS(PdbMolecule *m, ShiftTable *t, ShiftRow *row, int resNum);
int getStatCS(const ShiftRow *rows, int n, float *rms, float *chi2, float *wchi2, int *count, float clip);
int resetCS(ShiftRow *rows, int n);
int skipCS(ShiftRow *rows, int n, const int *list, int listLength, int current);
int selectCS(ShiftRow *rows, int n, int first, int last);
int csTabFree(ShiftTable *t);

// Ring-current shifts: one bond's term, and the sums over the rings of a
// ring table (a distance table of kind hms) for every row of a shift table.
struct DistTable;
float findHMS(double px, double py, double pz, double ix, double iy, double iz, double jx, double jy, double jz,
              double cx, double cy, double cz);
int buildHMS(ShiftTable *t, DistTable *rings, int mode);
int permuteHMS(PdbMolecule *m, ShiftTable *t, DistTable *rings, const int *newNumbers, const int *oldNumbers,
               int count);

// Residue alignment scores of a second molecule against the first.
int getStatSurf(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1, int first2,
                int unused, const char *chain2, const char *seg2, int preProFlag, float *mean, float *lastScore,
                float *least, int *count);
int getStatHomo(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1, int first2,
                int unused, const char *chain2, const char *seg2, int preProFlag, float *rms, float *lastValue,
                int *count);
int getHomoGlyPro(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1,
                  int first2, int unused, const char *chain2, const char *seg2, int glyFlag, int proFlag);
int getStatPhiPsi(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1,
                  int first2, int unused, const char *chain2, const char *seg2, float *rmsPhi, float *rmsPsi,
                  float *maxPhi, float *maxPsi, int *count);
// Residues of the first molecule are compared with their partners: the
// residue that the caller attached as the residue's aux pointer.
int getStatPhiPsiSel(PdbMolecule *m1, PdbMolecule *m2, float *rmsPhi, float *rmsPsi, float *maxPhi, float *maxPsi,
                     int *count);

// The engine's reader of a table's paramagnetic centres (from its header
// lines; non-zero when they cannot be stored) and their release.
struct ShiftCentreHooks {
    int (*read)(ShiftTable *t, TabHdrLine *lines);
    int (*release)(ShiftTable *t);
};
void setShiftCentreHooks(const ShiftCentreHooks &hooks);

}  // namespace vl
