// Pseudo-contact shifts: the paramagnetic centres that a shift table names in
// its header, finding their atoms in a molecule, the statistics and report
// of a fitted table, the shifts' energy term, and the engine commands that
// show and set the centres.
#pragma once

#include <tcl.h>

#include <cstdio>

#include "molecule/cs.h"
#include "structure/dipolar.h"
#include "structure/energy.h"
#include "structure/vantix.h"

namespace vl {

constexpr float kPcsUnsetAbove = 900.0f;  // shifts above this are absent

// One "DATA PARAMAGNETIC" line of a table's header, in header order.
struct ParamagneticCentre {
    int id;      // running number from 1
    int mapped;  // its atom was found in the molecule
    int active;
    int resNum;
    char resName[kPdbStrSize];
    char atomName[kPdbStrSize];
    char chain[kPdbStrSize];
    char seg[kPdbStrSize];
    float x, y, z;  // the found atom's position
    PdbAtom *atom;
    float scale;  // multiplies the centre's shifts
    DTensor tensor;
};

// Reads the centres of the header lines into the table; 1 when they cannot
// be stored (the table then keeps none).
int getPCSInfo(ShiftTable *t, TabHdrLine *lines);
int resetPCS(ParamagneticCentre *centres, int count);
// Makes the shift-table reader read centres and its release free them.
void pcsInstallHooks();

// Mapping: the centre's atom by residue number; every centre by its own
// residue; centres and rows; rows through a residue map (the same argument
// order as the molecule library's permuters: rows at oldNumbers[k] go to
// newNumbers[k]); centres through a residue map.
int findPCSAtom(PdbMolecule *m, ShiftTable *t, ParamagneticCentre *c, int resNum);
int mapPCSInfo(PdbMolecule *m, ShiftTable *t);
int buildPCS(PdbMolecule *m, ShiftTable *t);
int permutePCS(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count);
int permutePCSAtoms(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count);

// RMS and chi-square over the active rows with both shifts; returns the
// active rows with an observed shift.
int getStatPCS(const ShiftRow *rows, int count, float *rms, float *chi2, int *compared);

// The report table and its header blocks.
int wrPCSInfo(FILE *out, const ShiftTable *t);
int wrPCSTensor(FILE *out, const ShiftTable *t);
int writePCS(const char *path, const ShiftTable *t, const char *remark, int obsFlag);

// The energy of one row against one centre's five tensor values, and the
// tally over a table (returns the rows evaluated).
int dynPCSEnergy(double fc, const ParamagneticCentre *centre, const ShiftRow *row, const float *tensor,
                 TermResult *out);
int dynTallyPCSEnergy(PdbMolecule *m, ShiftTable *t, double *energy, double *rms, float scale);

// The engine's reader row, writer row and command modes for shift tables
// with centres.
int dynWritePCS(const char *handle, const char *out, const char *remark, int mirror, int verbose);
int dynGetInfoPCS(Tcl_Interp *interp, const DynArgs &args);
// The tensor of centre n (from 1) of the table, or null.
DTensor *pcsCentreTensor(ShiftTable *t, int n);

}  // namespace vl
