/*
 * Sets up the macro language first, then its fitting variables on top.
 */
#include "shell/fitmacro.h"

#include "macro/mlang.h"

namespace vl::shell {

void initFitLanguage(int64_t xyCount, int64_t pCount, int64_t aCount) {
    mlang::initM();
    mlang::initFit64(xyCount, pCount, aCount, 0);
}

}  // namespace vl::shell
