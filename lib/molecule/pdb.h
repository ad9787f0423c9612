// The molecule model: atoms read from a PDB file with the residue, chain and
// segment records that index them, name indexes, selections, look-ups,
// geometry, conformational angles and the shared transform matrix.
//
// The records are plain data with tallied storage (tag "pdb"): the structure
// engine owns each molecule, makes it empty with pdbNull and frees it with
// pdbFree, and addresses atoms by their 0-based index in the atom array.
#pragma once

#include <cstdio>

#include "molecule/hsymbol.h"

namespace vl {

// Sentinels of the library.
constexpr float kPdbNoAngle = 9999.0f;   // an angle that could not be computed
constexpr float kPdbNoShift = 99999.0f;  // an unset shift slot
constexpr float kPdbNoScore = 777777.0f;
constexpr int kPdbNoBound = -666666;

// Names of residues, atoms, chains and segments: at most 15 characters.
constexpr int kPdbStrSize = 16;
constexpr int kPdbNameSize = 32;
constexpr int kPdbKeySize = 1024;
constexpr int kPdbShiftSlots = 3;

// A constexpr, so it can size plain arrays; changing it means recompiling whatever includes this
// header.
constexpr int kAtomIndexSize = 4111;

// Declared ahead because PdbAtom and PdbResidue point to records defined further down.
// ShiftSurface stays incomplete in this header, so code that sees nothing else can pass its
// pointer along but not look inside.
struct PdbResidue;
struct PdbChain;
struct PdbSegment;
struct ShiftSurface;
struct CanonicalRes;

// One atom as plain data. The geometry code works directly on x, y, z and selection, while res and
// segRec lead from the atom back to its residue and segment.
struct PdbAtom {
    int serial;
    void *aux;
    char atomName[kPdbStrSize];
    char altLoc[kPdbStrSize];
    char resName[kPdbStrSize];
    char chain[kPdbStrSize];
    // Decides the side of a turned bond: when an angle of residue i is set, atoms with a larger
    // number go to one side, those with a smaller number to the other, and residue i itself is
    // split by atom name.
    int resNum;
    char iCode[kPdbStrSize];
    // Transforms overwrite these in place in single precision, so a long run of small rotations
    // accumulates rounding error. Keep a separate copy if the starting geometry is needed again.
    float x, y, z;
    float occupancy;
    float tempFactor;
    char seg[kPdbStrSize];
    char element[kPdbStrSize];
    char chargeText[kPdbStrSize];
    int model;
    // An integer tag rather than a yes/no flag: pdb3dApplyTransform moves atoms whose value lies
    // within an inclusive low..high range. The setters of omega, phi/psi and chi use this field as
    // scratch space and overwrite it over the whole molecule, so a caller's own selection does not
    // survive them.
    int selection;
    // Can be null; setPDBPhiPsi tests it before storing the new angles in the residue.
    PdbResidue *res;
    PdbChain *chainRec;
    // Needed for setting phi, psi or omega: the turn walks the atom list of this segment, and with
    // a null link nothing is rotated.
    PdbSegment *segRec;
    double vel[3], velPrev[3], velOlder[3];
    double force[3], forcePrev[3], forceOlder[3];
    float epsilon;
    float sigma;
    float fcValue;
    float radius;
    float charge;
    float mass;
    float shift[kPdbShiftSlots];
    int fixed;
    int hetatm;
};

struct PdbResidue {
    int resNum;
    int atomCount;
    int atomMax;
    void *aux;
    char resName[kPdbStrSize];
    char chain[kPdbStrSize];
    char seg[kPdbStrSize];
    PdbChain *chainRec;
    PdbSegment *segRec;
    PdbResidue *next;
    PdbResidue *prev;
    // In degrees. After a turn, setPDBPhiPsi stores the value measured from the new coordinates,
    // not the requested target. Moving atoms through the pdb3d functions does not refresh phi or
    // psi.
    float phi;
    float psi;
    float score;
    // Null, or a type whose id is 0, means that the chi functions have no definitions for this
    // residue and return 0.
    const CanonicalRes *resType;
    ShiftSurface *surface;
    PdbAtom **atoms;
};

struct PdbChain {
    int atomCount;
    int resCount;
    int atomMax;
    int resMax;
    int firstRes;
    int lastRes;
    float score;
    char chain[kPdbStrSize];
    char seg[kPdbStrSize];
    PdbAtom **atoms;
    PdbResidue **residues;
    // A direct index by number: with firstRes 5, residue 12 sits in slot 7, and numbers outside
    // firstRes..lastRes have no slot.
    PdbResidue **resIndex;  // slot r - firstRes for residue number r
};

struct PdbSegment {
    int atomCount;
    int resCount;
    // The midpoint of firstRes and lastRes decides which end of the segment turns when a backbone
    // angle is set, so stale limits would make the longer end move.
    int firstRes;
    int lastRes;
    int atomMax;
    int resMax;
    float score;
    char seg[kPdbStrSize];
    char chain[kPdbStrSize];
    // The backbone setters mark atoms through this list; an atom absent from it does not take part
    // in the turn even if its residue number fits.
    PdbAtom **atoms;
    PdbResidue **residues;
    PdbResidue **resIndex;
};

struct PdbMolecule {
    PdbAtom *atoms;
    PdbResidue *residues;
    PdbChain *chains;
    PdbSegment *segs;
    float *coords;     // stored copy, 3 per atom slot
    float *vdwCoords;  // positions at the last neighbour-list update
    HSymTable *atomTab;
    HSymTable *resTab;
    HSymTable *chainTab;
    HSymTable *segTab;
    // The number of entries in use, and the bound of the loops over atoms. Index atoms below this
    // value, not below atomMax.
    int atomCount;
    int resCount;
    int chainCount;
    int segCount;
    int modelCount;
    // Both limits are inclusive. The alpha, kappa, omega and phi/psi code rejects a residue number
    // outside them before looking up atoms.
    int firstRes;
    int lastRes;
    int atomMax;
    int resMax;
    int chainMax;
    int segMax;
    int coordMax;
    // One byte per ordered pair, so the storage grows with the square of the atom count: 10,000
    // atoms take 100 million bytes plus the row pointers. A change to entry [i][j] must also be
    // made to [j][i] to keep the symmetry.
    unsigned char **bonds;  // n x n sums of bond types, symmetric
    int *bondCount;
    // A pair is held once, in the row of its lower index: atoms 3 and 7 meet in row 3. Summing
    // over rows therefore counts a pair once, while finding the full surroundings of atom 7 also
    // means searching rows 0 to 6.
    int **neighbours;  // row i: atoms j > i within the cut-off, not bonded
    int *neighbourCount;
    char defChain[kPdbStrSize];
    char defSeg[kPdbStrSize];
};

// Canonical residue types: name, one-letter code, type ID, class
// (1 amino acid, 2 nucleotide, 3 deoxy-, 4 ribonucleotide).
struct CanonicalRes {
    const char *name;
    const char *code;
    // Matched against ChiDef::resType to find the side-chain angles of a residue; 0 is treated as
    // having no type.
    int id;
    int resClass;
};
// The size is not part of this declaration, so sizeof cannot be used on the list from outside its
// defining source.
extern const CanonicalRes CanonicalResList[];

// The values are not contiguous: 3 and 4 have no name here, so do not treat the modes as a dense
// range or use them as a table index without checking.
enum PdbSelectMode : int {
    pdbSelInvert = -1,
    pdbSelClear = 0,
    pdbSelSet = 1,
    pdbSelNames = 2,
    pdbSelRegion = 5,
    pdbSelSphere = 6,
};

// Counts the terminating zero, so a list holds at most 1023 characters of text.
constexpr int kPdbListSize = 1024;

// The four text lists alone take 4 KB, which is why the functions here take the record by pointer
// rather than by value.
struct PdbSelection {
    int firstRes, lastRes;
    char resNames[kPdbListSize];
    char atomNames[kPdbListSize];
    char chains[kPdbListSize];
    char segs[kPdbListSize];
    float x1, xn, y1, yn, z1, zn;
    float radius;
    int resTokens, atomTokens, chainTokens, segTokens;
    int rangeFlag;
    int resMatch, atomMatch, chainMatch, segMatch;
    int id;
    int mode;
    int resClass;
    int firstEntry, lastEntry;
    int useType;
    int hetatm;
    int atomRec;
    int water;
    int debug;
};

struct PdbSequence {
    char name[1024];
    char *code;
    int first;
    int last;
    int offset;
};

// Records and life cycle.
int pdbNull(PdbMolecule *m);
int pdbInit(PdbMolecule *m);
int atomNull(PdbAtom *a);
int resNull(PdbResidue *r);
int chainNull(PdbChain *c);
int segNull(PdbSegment *s);
int dynAllocInfo(PdbMolecule *m);
int freeDynList(PdbMolecule *m);
PdbAtom *getNextAtom(PdbMolecule *m);
PdbResidue *getNextRes(PdbMolecule *m);
PdbChain *getNextChain(PdbMolecule *m);
PdbSegment *getNextSeg(PdbMolecule *m);
// The list, its count and its capacity are passed by address, which lets the call replace the
// array and update both numbers. Do not keep an older copy of the list pointer across it.
PdbAtom **getNextAtomPtr(PdbAtom ***list, int *count, int *capacity, int first, int step);
PdbResidue **getNextResPtr(PdbResidue ***list, int *count, int *capacity, int first, int step);
int setAtomInfo(PdbMolecule *m, PdbAtom *dst, const PdbAtom *src, int keepRange);
int setResInfo(PdbResidue *r, PdbAtom *a);
int setChainAtomInfo(PdbChain *c, PdbAtom *a);
int setSegAtomInfo(PdbSegment *s, PdbAtom *a);
int setChainResInfo(PdbChain *c, PdbResidue *r);
int setSegResInfo(PdbSegment *s, PdbResidue *r);
int pdbFree(PdbMolecule *m);
int freeAtomList(PdbMolecule *m);
int freeResList(PdbMolecule *m);
int freeChainList(PdbMolecule *m);
int freeSegList(PdbMolecule *m);
int freeCoordList(PdbMolecule *m);
int freePDBIndex(PdbMolecule *m);
int coordNull(float *coords, int n);

// Reading and writing.
int readPDB(const char *path, PdbMolecule *m, PdbSelection *sel);
int indexPDB(PdbMolecule *m);
int writePDB(const char *path, PdbMolecule *m, PdbSelection *sel, int endFlag, const char *remark);
// The buffer of getPDBAtomStr holds kPdbAtomStrSize bytes.
constexpr int kPdbAtomStrSize = 512;
// There is no length argument, so a shorter buffer than the size above cannot be detected by the
// call.
int getPDBAtomStr(const PdbAtom *a, char *buffer);
int isAminoAcid(const char *name);
int adjAtomExpr(char *text);
int isAtomExpr(const char *pattern, char *format);

// Selection.
int pdbSelectNull(PdbSelection *sel);
int getPDBSelectArgs(int argc, const char *const *argv, PdbSelection *sel);
int pdbSelectAdjust(PdbSelection *sel);
int pdbSelectTest(int atomIndex, const PdbAtom *a, const PdbSelection *sel);
int pdbSelect(PdbMolecule *m, PdbSelection *sel);
int pdbSelect1(PdbMolecule *m, int firstRes, int lastRes, const char *atomNames, int id, int atomMatchMode);
int pdbSelectRegion(PdbMolecule *m, int value, float x1, float xn, float y1, float yn, float z1, float zn);
int pdbSelectSphere(PdbMolecule *m, int value, float x, float y, float z, float radius);
int pdbClearSelection(PdbMolecule *m);
int pdbSetSelection(PdbMolecule *m, int value);
// Tags one residue at a time. setPDBChi uses it to mark the whole residue as turning before it
// exempts the fixed atoms, and again to clear the marks after the turn.
int pdbSetResSelection(PdbResidue *r, int value);
int pdbSelectCount(const PdbMolecule *m);
int pdbClearAuxInfo(PdbMolecule *m);

// Look-up.
const CanonicalRes *findResTypeByName(const char *name);
const CanonicalRes *findResType(const PdbResidue *r);
const char *getResName1(const char *name);
const char *getResName3(const char *name);
PdbResidue *findRes(PdbMolecule *m, int resNum, const char *chain, const char *seg);
const char *findResName(PdbMolecule *m, int resNum, const char *chain, const char *seg);
int getResCount(PdbMolecule *m, int first, int last, const char *chain, const char *seg, int *total, int *found);
// Callers treat a null result as an absent atom. The call also changes glbRes, so read that before
// the next look-up.
PdbAtom *findAtom(PdbMolecule *m, int resNum, const char *atomName, const char *chain, const char *seg);
// Takes alternatives separated by a bar. The chi table passes "CD|CD1", for instance, so that
// isoleucine is handled under either name of its delta carbon.
PdbAtom *findAtomN(PdbMolecule *m, int resNum, const char *names, const char *chain, const char *seg);
constexpr int kPdbAtomListMax = 9;
int findAtomList(PdbMolecule *m, int resNum, const char *pattern, const char *chain, const char *seg, PdbAtom **atoms);
int findBestAtoms(PdbMolecule *m, int resNum, const char *resName, const char *atomName, const char *chain,
                  const char *seg, PdbAtom **atoms);
int findAtomInList(const PdbAtom *a, PdbAtom *const *list, int count);
int incrAtomList(PdbAtom *a, PdbAtom **list, int *count);
int atomListExclTest(PdbAtom *const *listA, int countA, PdbAtom *const *listB, int countB);
int findAtomListPos(PdbAtom *const *list, int count, float *x, float *y, float *z);
int findAtomListRad(PdbAtom *const *listA, int countA, PdbAtom *const *listB, int countB, float *mean);
PdbChain *findChain(PdbMolecule *m, const char *chain, const char *seg);
PdbSegment *findSeg(PdbMolecule *m, const char *seg, const char *chain);

// Properties.
float pdbDist(const PdbAtom *a, const PdbAtom *b);
float pdbAngle(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c);
// In degrees, and signed so that turning d about the axis from b to c by a positive angle raises
// the result. The angle setters depend on this agreement with pdb3dAppendRotation2: they rotate by
// target minus current.
float pdbDihedral(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c, const PdbAtom *d);
// Also leaves the atoms it used in the scratch pointers: setPDBPhiPsi reads the previous C, N, CA
// and C from a1 to a4 and the next N from a8. Keep those positions if this getter changes.
int getPDBPhiPsi(PdbMolecule *m, int resNum, const char *chain, const char *seg, float *phi, float *psi);
int updatePhiPsi(PdbMolecule *m, int first, int last);
int storePDBCoords(PdbMolecule *m);
int restorePDBCoords(PdbMolecule *m);
int updateVDWFromPDB(PdbMolecule *m);
int pdbCopyCoords(float *dst, const float *src, int n);
int pdbCopy(PdbMolecule *dst, const PdbMolecule *src);
int getPDBMass(PdbMolecule *m, float *mass, int value);
int getPDBCenter(const PdbMolecule *m, float *x, float *y, float *z, int value);
int getPDBExtent(const PdbMolecule *m, float *xMin, float *xMax, float *yMin, float *yMax, float *zMin, float *zMax,
                 int value);
int getPDBRadGyr(const PdbMolecule *m, float *rg, int value);
float getPDBVDWRadius(const PdbAtom *a);
float getPDBAtomMass(const PdbAtom *a);

// Conformational angles.
struct ChiDef {
    // Compared with CanonicalRes::id. A row with 0 here ends the table, so 0 cannot be used for a
    // real residue type.
    int resType;
    const char *resName;
    const char *label;
    // Counted from 1. The chi functions report it as bit chi - 1 of their result, so chi 3 gives
    // the value 4.
    int chi;
    // The two middle atoms form the bond that is turned. An entry may name alternatives separated
    // by a bar.
    const char *atoms[4];
    int mode;  // 0: the list stays fixed, the rest of the residue turns; 1: the list turns
    // Names separated by spaces. In mode 0 it must cover the near side of the bond, in mode 1 the
    // far side; the two axis atoms may appear, since they are unmarked again before the turn.
    const char *list;
};
extern const ChiDef chiDefList[];
// The values array given to getPDBChi must have this many entries, because the function fills the
// full length with kPdbNoAngle before it checks anything else.
constexpr int kPdbChiMax = 30;

// Uses the CA atoms of residues i - 1 to i + 2, so it yields no angle at the first residue or the
// last two of a chain. Returns 1 on success and 0 with kPdbNoAngle otherwise.
int getPDBAlpha(PdbMolecule *m, int i, const char *chain, const char *seg, float *alpha);
int getPDBKappa(PdbMolecule *m, int i, const char *chain, const char *seg, float *kappa);
int getPDBOmega(PdbMolecule *m, int i, const char *chain, const char *seg, float *omega);
int setPDBOmega(PdbMolecule *m, int i, const char *chain, const char *seg, double omega);
// Returns a bit mask: 1 when phi was set, 2 when psi was set, 3 for both. At a chain end one of
// the two can succeed alone.
int setPDBPhiPsi(PdbMolecule *m, int i, const char *chain, const char *seg, double phi, double psi);
// count is both input and output. A negative value asks for every angle defined for the residue;
// otherwise it is the length of chiNumbers. On return it holds the number of slots filled in
// values and defs, including slots whose atoms were not found.
int getPDBChi(PdbMolecule *m, int i, const char *chain, const char *seg, float *values, const ChiDef **defs,
              const int *chiNumbers, int *count);
// targets[k] is the wanted angle in degrees for chiNumbers[k]. The result has bit chi - 1 set for
// each angle that was turned.
int setPDBChi(PdbMolecule *m, int i, const char *chain, const char *seg, const float *targets, const int *chiNumbers,
              int count);
int showPDBChiDef();
// Returns a mask with one bit per output in parameter order, alpha being bit 0 and v4 bit 11. The
// output pointers are written without a test, so none may be null.
int getPDBNAAngles(PdbMolecule *m, int i, const char *chain, const char *seg, float *alpha, float *beta, float *gamma,
                   float *delta, float *epsilon, float *zeta, float *chi, float *v0, float *v1, float *v2, float *v3,
                   float *v4);

// Library switches. They are process-wide by design: the structure engine
// sets them once from its start-up flags and every molecule of the process
// is read, keyed and looked up under the same rules.
struct PdbLibraryModes {
    int verbose;
    int dbgFlag;
    int warnFlag;
    int uniqFlag;
    int fullAtomMode;
    int ignoreChain;
    int ignoreSeg;
};
// Returns a reference to the shared switches, so assigning through it changes the rules for the
// whole process. Changing how names are keyed after a molecule was indexed would put look-ups at
// odds with the stored keys.
PdbLibraryModes &pdbModes();

// Scratch atoms of the angle getters, read by the angle setters right after.
extern PdbAtom *a1, *a2, *a3, *a4, *a5, *a6, *a7, *a8;
// Residue found by the last findAtom (glbResFlag: whether glbRes means anything).
extern PdbResidue *glbRes;
extern int glbResFlag;

int setPDBVerbose(int verbose, int dbg);
int setPDBWarn(int flag);
int getPDBWarn();
int getPDBDBG();
int getPDBVerb();
int setPDBUniqMode(int mode);
int setPDBAtomMode(int mode);
int setPDBChainMode(int mode);
int setPDBSegMode(int mode);

// None of these key builders takes the size of out; the caller must supply a buffer large enough
// for the parts it passes.
int buildAtomText(int resNum, const char *atomName, const char *altLoc, const char *iCode, const char *chain,
                  const char *seg, int serial, int model, char *out);
int buildResText(int resNum, const char *chain, const char *seg, char *out);
int buildResTextOld(int resNum, const char *chain, const char *seg, char *out);
int buildChainText(const char *chain, const char *seg, char *out);
int buildSegText(const char *seg, const char *chain, char *out);
int insertAtom(PdbMolecule *m, PdbAtom *a);
int insertRes(PdbMolecule *m, PdbAtom *a);
int insertChain(PdbMolecule *m, PdbAtom *a);
int insertSeg(PdbMolecule *m, PdbAtom *a);

int pdbRenumberAtoms(PdbMolecule *m, int start);
int pdbSetTempFactor(PdbMolecule *m, int selectionValue, float value);
int pdbSetChain(PdbMolecule *m, const char *chain, int selectionValue);
int pdbSetSeg(PdbMolecule *m, const char *seg, int selectionValue);
int pdbSetAtomName(PdbMolecule *m, const char *name, int selectionValue);
int pdbSetResName(PdbMolecule *m, const char *name, int selectionValue);
int pdbSetThisTempFactor(PdbMolecule *m, int index, float value);
int pdbSetThisChain(PdbMolecule *m, const char *chain, int index);
int pdbSetThisSeg(PdbMolecule *m, const char *seg, int index);
int pdbSetThisResName(PdbMolecule *m, const char *name, int index);
int pdbSetThisAtomName(PdbMolecule *m, const char *name, int index);

int fixAtomName(char *text);
int fixResName(char *text);
int fixChainName(char *text);
int fixSegName(char *text);
int isProton(const char *name);
int pdbSameSeg(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c, const PdbAtom *d);
int pdbStrNull(char *field);
int pdbStrCpy(char *field, const char *text);
int pdbNameCpy(char *field, const char *text);

int pdbSeqNull(PdbSequence *seq);
PdbSequence *pdbSeqAlloc(const char *name, PdbMolecule *m, int offset);
int pdbSeqFree(PdbSequence **seq);

// The shared transform matrix.
struct Matrix4x4 {
    // Row by row: element (r, c) is m[4 * r + c]. Points are column vectors, so the translation
    // sits in m[3], m[7] and m[11].
    float m[16];
};

int pdb3dReset();
int pdb3dResetFirst();
// Points at the live matrix: later resets and appended steps show through it, and writing to it
// alters the shared transform. Use pdb3dCopyCurrentMatrix to keep a snapshot.
Matrix4x4 *pdb3dGetCurrentMatrix();
int pdb3dCopyCurrentMatrix(Matrix4x4 *out);
int pdb3dGet4x4(Matrix4x4 *out);
// Needs room for 9 floats; the translation is left behind.
int pdb3dGet3x3(float *r);
int pdb3dShow();
int pdb3dAppendTransform(const Matrix4x4 *m);
int pdb3dAppendTranslation(double dx, double dy, double dz);
int pdb3dAppendScale(double sx, double sy, double sz, double cx, double cy, double cz);
int pdb3dAppendRotation0(double ax, double ay, double az);
int pdb3dAppendXRotation0(double a);
int pdb3dAppendYRotation0(double a);
int pdb3dAppendZRotation0(double a);
int pdb3dAppendRotation1(double cx, double cy, double cz, double a, double b);
int pdb3dAppendXRotation1(double cx, double cy, double cz, double a);
int pdb3dAppendYRotation1(double cx, double cy, double cz, double a);
int pdb3dAppendZRotation1(double cx, double cy, double cz, double a);
int pdb3dAppendRotation2(double x1, double y1, double z1, double x2, double y2, double z2, double a);
// Moves atoms whose selection lies in low..high, both ends included, and returns how many moved.
// Pass the same value twice to address a single tag.
int pdb3dApplyTransform(PdbMolecule *m, int low, int high);
int pdb3dApplyTranslation(PdbMolecule *m, int low, int high, double dx, double dy, double dz);
int pdb3dCoordTransform(float *xyz, int n);
int pdb3dCoordTranslation(float *xyz, int n, double dx, double dy, double dz);
int pdb3dXYZTransform(float *x, float *y, float *z);

int m4x4SetIdentity(Matrix4x4 *m);
int m4x4SetZero(Matrix4x4 *m);
int m4x4Copy(Matrix4x4 *dst, const Matrix4x4 *src);
int m4x4Transpose(Matrix4x4 *dst, const Matrix4x4 *src);
// Writes the upper-left block alone. Initialise the target first, for example with
// m4x4SetIdentity, or its last row and column keep whatever they held.
int m4x4CopyFrom3x3(Matrix4x4 *m, const float *r);
int m3x3CopyFrom4x4(float *r, const Matrix4x4 *m);
// The product replaces b, as b = a · b. With column vectors this makes a the step that acts after
// those already in b.
int m4x4Mult(const Matrix4x4 *a, Matrix4x4 *b);
int m4x4AppendTranslation(Matrix4x4 *m, double dx, double dy, double dz);
int m4x4AppendRotation(Matrix4x4 *m, double ax, double ay, double az);

// Conformation surfaces of residues; installed by the surface code, none
// until the structure engine loads them.
int setPhiPsiSurf(PdbResidue *residues, int count, int mode);

}  // namespace vl
