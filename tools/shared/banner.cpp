#include "tools/shared/banner.h"

#include <cstdio>

namespace vl {

namespace {
constexpr const char *VERSION_TEXT = "Version 12.1";
constexpr const char *REVISION_TEXT = "2025.092.15.17";
}  // namespace

void printBanner()
{
    std::fprintf(stderr, " ** Vorlund System %s Rev %s %d-bit **\n", VERSION_TEXT, REVISION_TEXT,
                 static_cast<int>(8 * sizeof(void *)));
}

}  // namespace vl
