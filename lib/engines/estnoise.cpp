/*
 * Estimates the noise level of a data file from a band of its rows. The header gives the sizes,
 * the sizes choose the band, and the band is read in one piece. Each row then yields one estimate,
 * and the median of these is the result, so a few rows full of signal have little influence on it.
 */
#include "engines/estnoise.h"

#include <algorithm>
#include <cstdio>

#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "numeric/vstats.h"

namespace vl {

namespace {

constexpr const char *kTag = "noise";

// Reading a header may set the process-wide byte-swap flag; every return of
// estNoise puts it back.
class SwapFlagGuard {
public:
    SwapFlagGuard() : saved_(getByteSwapFlag()) {}
    ~SwapFlagGuard() { setByteSwapFlag(saved_); }
    SwapFlagGuard(const SwapFlagGuard &) = delete;
    SwapFlagGuard &operator=(const SwapFlagGuard &) = delete;

private:
    int saved_;
};

}  // namespace

int estNoise(const char *path, float *noise) {
    SwapFlagGuard guard;
    // The guard above must be constructed before this header is read, or it would save a flag the
    // reader may already have changed.
    float hdr[512] = {};
    if (int status = rdFDATA(path, hdr)) {
        fprintf(stderr, "EstNoise error reading header in %s\n", path);
        return status;
    }
    const int nx = getParmI(hdr, NDSIZE, 1), ny = std::max(getParmI(hdr, NDSIZE, 2), 1);
    *noise = 0.0f;
    // Rows count from 1 and both ends are included: 100 rows give 1 to 100, and 1024 rows give 256
    // to 384, which is 129 rows.
    const int first = ny < 128 ? 1 : ny / 4, last = ny < 128 ? ny : ny / 4 + ny / 8;
    const int rowCount = last - first + 1;

    TalliedBuffer<float> band, work, estimates;
    if (!band.allocate(kTag, int64_t{rowCount} * nx) || !work.allocate(kTag, nx) ||
        !estimates.allocate(kTag, rowCount)) {
        fprintf(stderr, "EstNoise error allocating memory.\n");
        return 1;
    }
    if (int status = rdNMRi64(band.get(), path, 1, nx, first, rowCount)) {
        fprintf(stderr, "EstNoise error reading data in %s\n", path);
        return status;
    }
    for (int r = 0; r < rowCount; r++)
        getNoise64(band.get() + int64_t{r} * nx, work.get(), nx, 0, 1, &estimates[r], 0.33f);
    getMedian64(estimates.get(), rowCount, noise);
    return 0;
}

}  // namespace vl
