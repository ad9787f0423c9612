// The M-language side of a fit's set-up, in a file of its own: Tcl's
// headers define VOID, which is one of the language's token names.
#pragma once

#include <cstdint>

namespace vl::shell {

// Installs the language's vocabulary and its fitting variables for the
// sizes of the fit (the language keeps the sizes of its first fit).
void initFitLanguage(int64_t xyCount, int64_t pCount, int64_t aCount);

}  // namespace vl::shell
