// Surface-exposed atoms: a spherical probe on a fine grid of points, each
// tested against the atoms near its index cube, marks the atoms it touches
// and gives each a calibrated share of accessible area; the points inside
// the atoms measure the molecular volume.
#pragma once

#include <tcl.h>

#include "molecule/pdb.h"

namespace vl {

// The largest index pdbSurface builds: cubes in all, probe-grid steps (cube
// over step) and inside-test steps (cube over the smallest radius) along a
// cube's edge, and atoms listed over all cubes. Beyond them the index would
// take gigabytes and the probe loop hours.
constexpr double kSurfaceMaxCubes = 16777216;
constexpr int kSurfaceMaxEdgeSteps = 100;
constexpr double kSurfaceMaxListed = 134217728;
// The work of a call, counted in probe tests (a probe point tested against
// one atom): each atom is tested at every probe point of the cubes within
// the margin of it, and the whole call's count adds the index's own work
// as the tests that take as long. A call is taken when its whole work is
// within kSurfaceMaxTests, a few seconds, or when each atom needs no more
// than kSurfaceMaxAtomTests tests, so that molecules of any size are taken
// at the default sizes (about 3e5 an atom) and near them, their time
// growing with the atoms.
constexpr double kSurfaceMaxTests = 2e9;
constexpr double kSurfaceMaxAtomTests = 4e6;

// The number of accessible atoms; mass, area and volume out. 0 with the
// three results 0 for no molecule or atoms, or a probe radius, tolerance,
// cube edge or grid step that is not positive. -1 after a message, with
// the molecule unchanged, when a size or an atom's position or radius is
// not finite, when the index or its probe points would reach beyond the
// limits above, or when its memory cannot be had.
int pdbSurface(float *mass, float *area, float *volume, PdbMolecule *m, int keep, int verbose, float probe, float tol,
               float value, float cube, float step, float adj);

int dynSurface(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);

}  // namespace vl
