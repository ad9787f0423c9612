// Buffer commands that resample, shift, correct and convert data: linear
// shifts by fractions of a point, re-gridding onto new X coordinates,
// Fourier resizing and shifting, absorbance against a background, Gaussian
// densities as Tcl lists, and byte-order reversal.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry resampCmndList[];

}  // namespace vl::shell
