#include "tools/shared/banner.h"

#include <cstdio>

#include "pipeline/nmraux.h"

namespace vl {

// The version and revision texts are the suite's, kept once beside the
// pipeline processor that prints the same banner.
void printBanner()
{
    std::fprintf(stderr, " ** Vorlund System %s Rev %s %d-bit **\n", VORLUND_VERSION, VORLUND_REVISION,
                 VORLUND_WORD_BITS);
}

}  // namespace vl
