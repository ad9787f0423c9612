// Surface-exposed atoms: a spherical probe on a fine grid of points, each
// tested against the atoms near its index cube, marks the atoms it touches
// and gives each a calibrated share of accessible area; the points inside
// the atoms measure the molecular volume.
#pragma once

#include <tcl.h>

#include "molecule/pdb.h"

namespace vl {

// The number of accessible atoms; mass, area and volume out. 0 with the
// three results 0 for no molecule or atoms, or a probe radius, tolerance,
// cube edge or grid step that is not positive.
int pdbSurface(float *mass, float *area, float *volume, PdbMolecule *m, int keep, int verbose, float probe, float tol,
               float value, float cube, float step, float adj);

int dynSurface(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);

}  // namespace vl
