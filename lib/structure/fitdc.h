// Fitting the alignment tensor of a coupling table, or of every table of a
// list, to the couplings that one or more structures predict: an SVD start
// estimate, a grid search over rotations with linear magnitudes, and a
// bounded nonlinear fit with optional restarts.
#pragma once

#include "structure/dipolar.h"

namespace vl {

// The coupling count; 0 when nothing is usable; -1 after a failure message.
int fitDCAlign(PdbMolecule **molecules, int count, DcTable *t, int trials, int verbosity);
int fitDCAlignN(PdbMolecule **molecules, int count, DcTableList *list, int trials, int verbosity);

// Dispatch by tensor mode: SVD or given Saupe values, else the alignment fit.
int fitD(PdbMolecule *m, DcTable *t, int trials, int verbosity);
int fitDN(PdbMolecule **molecules, int count, DcTable *t, int trials, int verbosity);

// Releases the fit's work space.
int fitDCFree();

// Releases the order-matrix buffers and the fit's work space at engine shutdown.
int dipolarShutdown();

}  // namespace vl
