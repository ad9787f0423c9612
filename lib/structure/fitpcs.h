// Fitting the tensors of a pseudo-contact-shift table's paramagnetic centres
// to the observed shifts of one molecule: five linear coefficients per
// centre by SVD (or the centres' given order-matrix values), or a bounded
// nonlinear fit of each centre's magnitudes and rotation with optional
// random restarts.
#pragma once

#include <string>

#include "structure/pcs.h"

namespace vl {

// Mode 1: SVD coefficients; any other mode: the centres' given values.
// Writes every used row's predicted shift and each mapped centre's tensor.
int fitPCSSVD(PdbMolecule *m, ShiftTable *t, int mode);

// The number of shifts fitted; 0 when nothing is usable; -1 after a
// failure message.
int fitPCSAlign(PdbMolecule *m, ShiftTable *t, int trials, int verbosity);

// The pseudo-contact-shift evaluation of the restraint evaluation command:
// the rows of the residue range (or of the residue map, rows at
// oldNumbers[k] going to newNumbers[k]) and every centre mapped, each
// centre's tensor set from the command words unless kept, the tensors
// fitted by their modes, and the statistics with each centre's tensor
// appended to the result. TCL_OK.
struct PcsEvalRequest {
    const DynArgs &args;
    PdbMolecule *mol;
    ShiftTable *table;
    int r1, rN;
    const int *newNumbers, *oldNumbers;
    int pairs;  // residue map length; 0 evaluates the range
    bool keepTensor;
    int retries, verbose;
};
int simulatePCS(const PcsEvalRequest &rq, std::string &result);

// Releases the nonlinear fit's work space.
int fitPCSFree();

}  // namespace vl
