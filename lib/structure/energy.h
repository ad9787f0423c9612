// Energy terms: the tallies that walk restraint tables through the kernels,
// sum energies, form each term's RMS figure and write current values back
// into the rows; the van der Waals settings and the atom-coordinate
// workspaces.
#pragma once

#include "core/memory.h"
#include "molecule/ac.h"
#include "molecule/dist.h"
#include "molecule/element.h"
#include "molecule/hbond.h"
#include "molecule/jcoup.h"
#include "molecule/pdb.h"
#include "molecule/radgyr.h"
#include "molecule/torsion.h"
#include "structure/kernel.h"

namespace vl {

struct DcTable;
struct DcTableList;
struct ShiftTable;

// Van der Waals settings. Process-wide: they persist from one energy
// command to the next, and a change forces the neighbour lists to be
// rebuilt on the following evaluation.
struct VdwSettings {
    float vdwSize = 0.0f;
    float vdwFC = 1.0f;
    float vdwMaxAllowedMove = 2.0f;
    float vdwNeighborDist = 6.0f;
};
VdwSettings &vdwSettings();

// The atom-coordinate workspaces (current positions and targets), shared
// by every atom-coordinate evaluation of the process; they only grow.
struct AcWorkspace {
    TalliedBuffer<float> refList, aList;
    int maxCoords = 0;
};
AcWorkspace &acWorkspace();

// Row tallies: every mapped row through its kernel with FC times the scale;
// RMS over all rows of the table.
int dynTallyBondEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale);
int dynTallyDistEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale);
int dynTallyDSEnergy(PdbMolecule *m, DsTable *t, double *energy, double *rms, float scale);
int dynTallyAngleEnergy(PdbMolecule *m, AngleTable *t, double *energy, double *rms, float scale);
int dynTallyUserAngleEnergy(PdbMolecule *m, AngleTable *t, double *energy, double *rms, float scale);
int dynTallyImproperEnergy(PdbMolecule *m, TorsionTable *t, double *energy, double *rms, float scale);
int dynTallyJcoupEnergy(PdbMolecule *m, JTable *t, double *energy, double *rms, float scale);

// Torsion windows with alternatives by restraint ID and group; the score of
// the table's current group list (sum of squared violations, degrees).
int dynTallyTorsionEnergy(PdbMolecule *m, TorsionTable *t, double *energy, double *rms, float scale);
int dynFindTorsionScore(TorsionTable *t, float *score);

int dynTallyNOEEnergy(PdbMolecule *m, NoeTable *t, double *energy, double *rms, float scale);
int dynTallyACEnergy(PdbMolecule *m, AcTable *t, double *energy, double *rms, float scale);
int dynTallyRadGyrEnergy(PdbMolecule *m, RadGyrTable *t, double *energy, double *rms, float sizeScale, float fcScale);
// The database torsion potential and chemical shifts take no part in the
// energy: 0 and 0.
int dynTallyQuerthalTorsionEnergy(PdbMolecule *m, DtTable *t, double *energy, double *rms, float scale);
int dynTallyCSEnergy(PdbMolecule *m, ShiftTable *t, double *energy, double *rms, float scale);

// Dipolar couplings: one table (rows counted), tables A, B, C with their
// scales normalised to A, and a list of tables normalised to its first.
int dynTallyDCEnergy2(double fc, PdbMolecule *m, DcTable *t, double *energy, double *rms);
int dynTallyDCEnergy(PdbMolecule *m, DcTable *a, DcTable *b, DcTable *c, double *energy, double *rms, float fcA,
                     float fcB, float fcC);
int dynTallyDCEnergyN(PdbMolecule *m, DcTableList *list, double *energy, double *rms, float fc);

int dynTallyVDWEnergy(PdbMolecule *m, int checkMoves, double *energy, double *rms, float vdwFC, float vdwSize,
                      float maxMove, float neighborDist);

// RMS gradient component over the molecule's atoms.
double dynGetEnergyGradient(const PdbMolecule *m);

// Superimposes the targets of the table's current group list onto their
// atoms (rotation and translation, translation only or none, by the rows'
// FIXED); the rows used, 0 for none. Installed as the molecule library's
// transform for atom-coordinate tables.
int dynFindACTransformEngine(AcTable *t, float *rms, float *largest);

// The engine's workspace growth, installed as the molecule library's hook.
int energyAcEvalAlloc(int n);
int acEvalFree();
int energyFree();

// Installs the engine's superposition routines in the molecule library.
void energyInstallAcHooks();

}  // namespace vl
