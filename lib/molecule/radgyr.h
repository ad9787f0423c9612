// Radius-of-gyration atom groups and the torsion-potential tables: rows of
// up to sixteen atoms naming a multi-dimensional potential, and the Gaussian
// rows that make up each potential.
#pragma once

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

// IDs run from 0 to one below this, and readRadGyr moves any other to 0.
constexpr int kRadGyrGroups = 32;

// The slot arrays have length one, not plain members, so that slotsOf in vl::restraint yields 1
// and the shared slot templates apply. There is no active member, so isActive counts each row as
// active.
struct RadGyrRow {
    int index;  // the atom group, 0 to 31
    int readFlag;
    int mapped;
    int spare[2];
    int res[1];
    char resName[1][kPdbStrSize];
    char atomName[1][kPdbStrSize];
    char chain[1][kPdbStrSize];
    char seg[1][kPdbStrSize];
    float target;
    float fc, w, s;
    PdbAtom *atom[1];
};

struct RadGyrTable {
    int kind;
    RadGyrRow *rows;
    // Points into rows, with room for rowCount entries. Each tally overwrites it from the start,
    // and only the first idCount entries are current.
    RadGyrRow **idList;
    int firstID, lastID;
    // Also gives the sizes used to free rows and idList, so it must not change while they are
    // held.
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    // While 1, atoms are looked up in the molecule's default chain or segment. One row that names
    // its own sets the flag to 0 for the whole table.
    int chainFlag, segFlag;
};

int radGyrTabNull(RadGyrTable *t);
int radGyrTabFree(RadGyrTable *t);
int radGyrNull(RadGyrRow *rows, int count);
int readRadGyr(const char *path, RadGyrTable *t);
int mapRadGyrInfo(PdbMolecule *m, RadGyrTable *t);
int radGyrTallyID(RadGyrTable *t, int id);
int updateRadGyr(PdbMolecule *m, RadGyrTable *t);
int getStatRadGyr(const RadGyrTable *t, float *rms, int *nViolated, int *n);

constexpr int kDtSlots = 16;
constexpr int kDtgDims = 4;

struct DtgRow {
    int index;
    int readFlag;
    int valid;
    int dim;
    float height;
    float invWidth[kDtgDims];
    float centre[kDtgDims];
    float range[kDtgDims];
    float phase[kDtgDims][2];
    char name[kPdbNameSize];
};

struct DtRow {
    int index;
    int readFlag;
    int mapped;
    int spare[2];
    int res[kDtSlots];  // slots A to P
    char resName[kDtSlots][kPdbStrSize];
    char atomName[kDtSlots][kPdbStrSize];
    char chain[kDtSlots][kPdbStrSize];
    char seg[kDtSlots][kPdbStrSize];
    PdbAtom *atom[kDtSlots];
    void *extra[kDtSlots];
    char name[kPdbNameSize];
    DtgRow **gaussians;
    int atomCount;
    int gaussCount;
    int dim;
    float fc, w, s;
};

struct DtTable {
    int kind;
    DtRow *rows;
    DtRow **idList;
    int firstID, lastID;
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    int chainFlag, segFlag;
};

// Has no chain or segment flags, and its rows have no res or mapped member, so resetTable, tallyID
// and the slot templates of vl::restraint do not compile for it.
struct DtgTable {
    int kind;
    DtgRow *rows;
    DtgRow **idList;
    int firstID, lastID;
    int rowCount;
    int idCount;
    int maxPerID;
    int currentID;
    char currentName[kPdbNameSize];
};

int dtTabNull(DtTable *t);
int dtTabFree(DtTable *t);
int dtNull(DtRow *rows, int count);
int readDT(const char *path, DtTable *t, int kind);
int mapDTInfo(PdbMolecule *m, DtTable *t);
int getDTTabIDCount(DtTable *t);
int dtTallyID(DtTable *t, int id);

int dtgTabNull(DtgTable *t);
int dtgTabFree(DtgTable *t);
int dtgNull(DtgRow *rows, int count);
int readDTG(const char *path, DtgTable *t);
int mapDTGInfo(DtTable *dt, DtgTable *dtg);
int dtgTallyID(DtgTable *t, int id);
int dtgTallyName(DtgTable *t, const char *name);

}  // namespace vl
