// Fills the defaults that later code expects into a header that lacks them.
#pragma once

namespace vl {

// 1 for a null header (left unchanged), else 0.
int fixfdata(float *hdr);

}  // namespace vl
