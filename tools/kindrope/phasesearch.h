// The grid search for the zero- and first-order phase of a plane's X axis:
// each trial phases the analysed rows, optionally takes a temporary
// baseline off them and scores them by one criterion; the largest score wins.
#pragma once

#include <cstddef>
#include <vector>

namespace vl::kindrope {

// Criterion codes, as the program's flags name them.
enum Criterion { CritMin = 1, CritMax = 2, CritSum = 3, CritRms = 4, CritBalance = 5, CritSumNeg = 6 };

// A plane: ySize rows of xSize real then xSize imaginary values.
struct Plane {
    std::vector<float> values;
    // Work rows of max(xSize, ySize, 1) floats: each analysed row is copied
    // there for a trial.
    std::vector<float> workRe, workIm;
    int xSize = 0, ySize = 0;
    float *re(int row) { return values.data() + 2 * static_cast<size_t>(xSize) * row; }
    float *im(int row) { return re(row) + xSize; }
};

struct SearchSettings {
    float p0First = 0, p0Last = 0, p0Step = 1, p1First = 0, p1Last = 0, p1Step = 1;
    int ix1 = 1, ixn = 1, iy1 = 1, iyn = 1;  // analysis region, 1-based, inclusive
    int bx1 = 0, bxn = 0;                    // manual baseline region; outside 1..xSize: automatic
    int bdx = 1;                             // edge width of the balance criterion
    int window = 8;                          // block width of the automatic baseline
    int order = -1;                          // temporary baseline order; below 0: none
    Criterion criterion = CritSumNeg;
};

struct SearchResult {
    float p0 = 0, p1 = 0;
    double score = -1.0e16;
    int trials = 0;
    bool baselineFailed = false;
};

// Runs the search on copies of the plane's rows; the plane is not changed.
// A baseline failure stops it after its message, with a score of 0.
SearchResult phaseSearch(Plane &plane, const SearchSettings &s);

// Rotates every row of the plane, points 1..xSize, by p0 + p1 k / xSize.
void phasePlane(Plane &plane, float p0, float p1);

}  // namespace vl::kindrope
