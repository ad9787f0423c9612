// Keeps the process-wide swap settings of one test from leaking into the next.
#pragma once

#include "core/dataio.h"

struct SwapSettings {
    int autoSwap = vl::getAutoSwapFlag(), byteSwap = vl::getByteSwapFlag();
    ~SwapSettings() {
        vl::setAutoSwapFlag(autoSwap);
        vl::setByteSwapFlag(byteSwap);
    }
};
