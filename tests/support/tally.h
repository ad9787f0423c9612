// What the core library's tallied allocators hold at the moment, for tests
// that check that a call gives back all it took.
#pragma once

#include "core/memory.h"

namespace vltest {

inline long inUse() {
    long used = 0, reused = 0;
    vl::getMemUsed(&used, &reused);
    return used;
}

}  // namespace vltest
