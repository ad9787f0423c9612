// Molecular dynamics by the Beeman integrator: the energy gradients that
// the energy command leaves in the atoms become forces, velocities and new
// positions, with weak-coupling temperature control.
#pragma once

#include "molecule/pdb.h"

namespace vl {

int dynSetTemperature(PdbMolecule *m, double temperature);
int dynCleanStartMolecularDynamics(PdbMolecule *m, double temperature);
int dynIterateMolecularDynamics(PdbMolecule *m, int center, double temperature, double tempControl, double timeStep);
double dynGetKineticEnergy(const PdbMolecule *m);
double dynGetTemperature(const PdbMolecule *m);
int dynRemoveCenterOfMassMotion(PdbMolecule *m);
int dynScaleVelocitiesToTemp(PdbMolecule *m, double h, double tempControl, double current, double target);
int dynSetZeroForces(PdbMolecule *m);
int dynEnergyGrad2Force(PdbMolecule *m);

}  // namespace vl
