// Per-atom force-field parameter tables (element tables) and three-atom
// bond-angle restraint tables.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

// One parameter row for one atom. The slot fields are arrays of length one so that the same
// restraint helpers serve rows with one, two or three atoms.
struct ElementRow {
    int index;
    int readFlag;
    // Set to 1 on reading, before any lookup; mapElementInfo replaces it with the real result.
    int mapped;
    int spare[3];
    int res[1];  // the atom's slot
    char resName[1][kPdbStrSize];
    char atomName[1][kPdbStrSize];
    char chain[1][kPdbStrSize];
    char seg[1][kPdbStrSize];
    float sigma, epsilon, radius, charge, mass;
    float w, s, fc;
    // Found by mapElementInfo; refers to an atom of the molecule, which must outlive its use here.
    PdbAtom *atom[1];
};

struct ElementTable {
    int kind;
    ElementRow *rows;
    // Points into rows and is refilled by each tally, so copy it to keep an earlier ID's rows.
    ElementRow **idList;
    int firstID, lastID;
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    int chainFlag, segFlag;
};

int elementTabNull(ElementTable *t);
int elementTabFree(ElementTable *t);
int elementNull(ElementRow *rows, int count);
// Returns 0 also when there is no table to read; nonzero means that reading or allocation failed.
int readElement(const char *path, ElementTable *t, int kind);
// Returns the number of rows whose atom was found.
int mapElementInfo(PdbMolecule *m, ElementTable *t);
int elementTallyID(ElementTable *t, int id);

// One angle restraint over three atoms. The same subscript picks the same atom in res, the name
// arrays and atom.
struct AngleRow {
    int index;
    int readFlag;
    int mapped;
    int active;
    int spare;
    int status;
    int res[3];  // slots I, J, K
    char resName[3][kPdbStrSize];
    char atomName[3][kPdbStrSize];
    char chain[3][kPdbStrSize];
    char seg[3][kPdbStrSize];
    float current;
    float angle;
    float angleHi;
    float diff;
    float angleLo;
    float vio;
    float fc, w, s;
    PdbAtom *atom[3];
};

struct AngleTable {
    int kind;
    AngleRow *rows;
    AngleRow **idList;
    int firstID, lastID;
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    int chainFlag, segFlag;
};

int angleTabNull(AngleTable *t);
int angleTabFree(AngleTable *t);
int angleNull(AngleRow *rows, int count);
int readAngle(const char *path, AngleTable *t, int kind);
int mapAngleInfo(PdbMolecule *m, AngleTable *t, int offset, int mode);
int findAngleAtoms(PdbMolecule *m, AngleTable *t, AngleRow *row, int resI, int resJ, int resK, int mode);
int permuteAngle(PdbMolecule *m, AngleTable *t, const int *newNumbers, const int *oldNumbers, int count);
int selectAngle(AngleRow *rows, int count, int first, int last, int mode);
int updateAngle(PdbMolecule *m, AngleTable *t);
int getStatAngle(const AngleTable *t, float *rms, float *chi2, int *n);
int writeAngle(const char *path, const AngleTable *t, const char *remark, int verbose);
int angleTallyID(AngleTable *t, int id);

}  // namespace vl
