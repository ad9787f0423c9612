// The display's 1D traces: one record per slice in a table of 64, record 0
// the active slice. Filling, saving as a 1D data file, copying, freeing and
// deleting; cutting and drawing belong to the code that uses them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl::lumsket {

inline constexpr int MAX_SLICES = 64;

struct SlicePoint {
    int16_t x = 0, y = 0;
};

struct SliceRecord {
    std::vector<float> rdata, idata;    // as shown
    std::vector<float> rdata0, idata0;  // untouched, for re-phasing
    std::unique_ptr<std::array<float, 512>> hdr;
    int count = 0, axis = 0, first = 0, last = 0;
    int ownHeader = 0, hilbertFlag = 0, vertical = 0, quadState = 1;
    int onScreen = 0, duplicate = 0;
    std::array<int, 4> location{};
    int cutPixel = -1, zeroPixel = -1;
    float yOffset = 0;
    int color = 0;
    float minVal = 0, maxVal = 0, scale = 0, p0 = 0, p1 = 0;
    int drawnCount = 0;
    std::vector<SlicePoint> points;  // count + 2
    std::string label;
};

int nullSlice(SliceRecord &record);
int allocSlice(SliceRecord &record, const float *rdata, const float *idata, int count, int axis, int first,
               float yOffset, float minVal, float maxVal, float scale, int last, int ownHeader, int hilbert,
               int vertical, int quadState, int cutPixel, const char *label);
int saveSlice(const SliceRecord &record, const float *hdr, const char *name);
int copySlice(SliceRecord &target, const SliceRecord &source, const float *hdr);
int clearDuplicateSlice(SliceRecord *table, int n);
int freeSlice(SliceRecord &record);
int deleteSlice(SliceRecord *table, int n, int i);

}  // namespace vl::lumsket
