// Contour levels: an ascending table of at most 256 levels, negative first.
#pragma once

namespace vl {

constexpr int kMaxLevels = 256;

// The level table with its positive and negative counts.
struct ContourLevels {
    float z[kMaxLevels];
    int plusCount;
    int minusCount;
};

// Fills the level table; 1, with both counts set to 0 and no level written,
// when the counts ask for more than kMaxLevels levels.
int setLevels(float *levels, int *plusCount, int *minusCount, float dataMin, float dataMax, float first, float last,
              float factor);
float getFirstLevel(int plusCount, int minusCount, float low, float high, float factor);
int genGrid(float *values, int n, float start, float end);

}  // namespace vl
