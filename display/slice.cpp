// Slice records of the display.
#include "display/slice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl::lumsket {

// Assigning a fresh record releases the vectors and the header copy and resets the other fields.
int nullSlice(SliceRecord &r) {
    // The colour and the scale stay as they were.
    const int color = r.color;
    const float scale = r.scale;
    r = SliceRecord{};
    r.color = color;
    r.scale = scale;
    return 0;
}

// Rebuilds the record from copies of the given points. rdata and idata must not point into r
// itself, because nullSlice releases its vectors before they are read.
int allocSlice(SliceRecord &r, const float *rdata, const float *idata, int count, int axis, int first, float yOffset,
               float minVal, float maxVal, float scale, int last, int ownHeader, int hilbert, int vertical,
               int quadState, int cutPixel, const char *label) {
    nullSlice(r);
    const size_t n = static_cast<size_t>(std::max(count, 0));
    r.rdata.assign(n, 0.0f);
    r.idata.assign(n, 0.0f);
    r.rdata0.assign(n, 0.0f);
    r.idata0.assign(n, 0.0f);
    // Two entries more than the data: 1024 points give 1026.
    r.points.assign(n + 2, SlicePoint{});
    r.label = label ? label : "";
    r.count = count;
    r.axis = axis;
    r.first = first;
    r.last = last;
    r.ownHeader = ownHeader;
    r.hilbertFlag = hilbert;
    r.vertical = vertical;
    r.quadState = quadState;
    r.cutPixel = cutPixel;
    r.yOffset = yOffset;
    r.minVal = minVal;
    r.maxVal = maxVal;
    r.scale = scale;
    if (rdata && n) {
        std::copy(rdata, rdata + n, r.rdata.begin());
        std::copy(rdata, rdata + n, r.rdata0.begin());
    }
    // Real data leaves both imaginary vectors at zero but at full length, so they can be indexed
    // like the real ones.
    if (quadState != 1 && idata && n) {
        std::copy(idata, idata + n, r.idata.begin());
        std::copy(idata, idata + n, r.idata0.begin());
    }
    return 0;
}

// Writes the slice as a one-dimensional file: the header, count real values, then count imaginary
// values if complex. With 1024 complex points that is 2048 + 4096 + 4096 = 10240 bytes. The header
// given stays unchanged.
int saveSlice(const SliceRecord &r, const float *given, const char *name) {
    static constexpr int axisBlock[4] = {2, 1, 3, 4};
    std::array<float, 512> hdr;
    std::copy(given, given + 512, hdr.begin());
    // Keeps the axis within the four entries of axisBlock.
    const int axis = std::clamp(r.axis, 1, 4);
    const int quad = getParmI(given, NDQUADFLAG, axis);
    setParm(hdr.data(), NDSIZE, 1, r.count);
    // The slice's axis becomes the first dimension. For axis 2 the second entry takes the old
    // first one and the first becomes 1. For axis 1 both lines write the same entry, and the later
    // one wins.
    hdr[FDDIMORDER1 + axis - 1] = given[FDDIMORDER1];
    hdr[FDDIMORDER1] = static_cast<float>(axisBlock[axis - 1]);
    setParm(hdr.data(), FDDIMCOUNT, 0, 1);
    setParm(hdr.data(), FDFIRSTPLANE, 0, 1);
    setParm(hdr.data(), FDLASTPLANE, 0, 1);
    setParm(hdr.data(), FDPIPEFLAG, 0, 0);
    setParm(hdr.data(), FDTRANSPOSED, 0, 0);
    setParm(hdr.data(), FDQUADFLAG, 0, quad);
    setParm(hdr.data(), NDQUADFLAG, 1, quad);
    setParm(hdr.data(), NDQUADFLAG, 2, 1);
    setFDATASliceCount64(hdr.data(), 1);

    int fd = 0;
    if (int status = dataOpen(name, &fd, DATA_CREATE)) {
        fprintf(stderr, "SaveSlice Error opening %s\n", name);
        return status;
    }
    int status = DataWriteB(fd, hdr.data(), sizeof hdr, 0, 0);
    if (status) {
        fprintf(stderr, "SaveSlice Error writing header in %s\n", name);
    } else {
        // Widened before multiplying, since 600 million points already need more bytes than an int
        // can count.
        const int64_t bytes = static_cast<int64_t>(r.count) * 4;
        status = DataWriteB(fd, r.rdata.data(), bytes, 0, 0);
        if (!status && r.quadState != 1) status = DataWriteB(fd, r.idata.data(), bytes, 0, 0);
        if (status) fprintf(stderr, "SaveSlice Error writing output %s\n", name);
    }
    dataClose(fd);
    return status;
}

// Target and source must be different records, because allocSlice empties the target before it
// reads the points. The copy is marked as a duplicate until clearDuplicateSlice runs.
int copySlice(SliceRecord &target, const SliceRecord &source, const float *hdr) {
    allocSlice(target, source.rdata.data(), source.idata.data(), source.count, source.axis, source.first,
               source.yOffset, source.minVal, source.maxVal, source.scale, source.last, source.ownHeader,
               source.hilbertFlag, source.vertical, source.quadState, source.cutPixel, source.label.c_str());
    target.drawnCount = source.drawnCount;
    target.zeroPixel = source.zeroPixel;
    target.onScreen = source.onScreen;
    target.color = source.color;
    target.p0 = source.p0;
    target.p1 = source.p1;
    target.location = source.location;
    target.duplicate = 1;
    // Only the points both records hold.
    const size_t drawn =
        std::min({static_cast<size_t>(std::max(source.drawnCount, 0)), source.points.size(), target.points.size()});
    std::copy(source.points.begin(), source.points.begin() + static_cast<long>(drawn), target.points.begin());
    // Without a header the target has none, since allocSlice dropped any it had.
    if (hdr) {
        target.hdr = std::make_unique<std::array<float, 512>>();
        std::copy(hdr, hdr + 512, target.hdr->begin());
    }
    return 0;
}

int clearDuplicateSlice(SliceRecord *table, int n) {
    for (int i = 0; i < n; i++) table[i].duplicate = 0;
    return 0;
}

// The slot's colour and scale survive, so whoever reuses it must set them if they should differ.
int freeSlice(SliceRecord &r) { return nullSlice(r); }

// Closes the gap by moving later records down: with n 4 and i 1, slots 2 and 3 move to 1 and 2,
// and slot 3 is emptied. The caller must lower its own count. An index out of range returns 1 and
// changes nothing.
int deleteSlice(SliceRecord *table, int n, int i) {
    if (i < 0 || i >= n) return 1;
    freeSlice(table[i]);
    for (int k = i; k + 1 < n; k++) table[k] = std::move(table[k + 1]);
    nullSlice(table[n - 1]);
    return 0;
}

}  // namespace vl::lumsket
