// The suite's version texts and the banner that heads the usage texts of the
// pipeline processor, the converters and the file tools.
#pragma once

#include <cstdio>

namespace vl {

inline constexpr const char *VORLUND_VERSION = "Version 12.1";
inline constexpr const char *VORLUND_REVISION = "2025.092.15.17";
inline constexpr int VORLUND_WORD_BITS = static_cast<int>(sizeof(void *) * 8);

// One line on standard error.
inline void printBanner() {
    std::fprintf(stderr, " ** Vorlund System %s Rev %s %d-bit **\n", VORLUND_VERSION, VORLUND_REVISION,
                 VORLUND_WORD_BITS);
}

}  // namespace vl
