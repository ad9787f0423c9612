// Fitting the tensors of a pseudo-contact-shift table's paramagnetic centres
// to the observed shifts of one molecule: five linear coefficients per
// centre by SVD (or the centres' given order-matrix values), or a bounded
// nonlinear fit of each centre's magnitudes and rotation with optional
// random restarts.
#pragma once

#include "structure/pcs.h"

namespace vl {

// Mode 1: SVD coefficients; any other mode: the centres' given values.
// Writes every used row's predicted shift and each mapped centre's tensor.
int fitPCSSVD(PdbMolecule *m, ShiftTable *t, int mode);

// The number of shifts fitted; 0 when nothing is usable; -1 after a
// failure message.
int fitPCSAlign(PdbMolecule *m, ShiftTable *t, int trials, int verbosity);

// Releases the nonlinear fit's work space.
int fitPCSFree();

}  // namespace vl
