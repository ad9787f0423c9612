// Energy terms: per-restraint kernels that add their gradients into the
// atoms' force triples, the tallies that walk restraint tables, the van der
// Waals settings and the atom-coordinate workspaces.
#pragma once

#include "core/memory.h"
#include "molecule/dist.h"
#include "molecule/pdb.h"

namespace vl {

// One restraint's evaluation.
struct TermResult {
    double energy = 0;
    double deviation = 0;
    double violation = 0;
    double value = 0;
    int status = 0;
};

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

int dynBondEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc);
int dynDistEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc);

int dynTallyBondEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale);
int dynTallyDistEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale);
int dynTallyVDWEnergy(PdbMolecule *m, int checkMoves, double *energy, double *rms, float vdwFC, float vdwSize,
                      float maxMove, float neighborDist);

// RMS gradient component over the molecule's atoms.
double dynGetEnergyGradient(const PdbMolecule *m);

// The engine's workspace growth, installed as the molecule library's hook.
int energyAcEvalAlloc(int n);
int acEvalFree();
int energyFree();

}  // namespace vl
