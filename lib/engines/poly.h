// Polynomial (or cosine-series) baseline through the points of a fit mask,
// subtracted at the points of a subtract mask. The masks come from regions,
// evenly spaced or listed nodes and the end points, and may be extended per
// vector by the baseline detectors of basemask.h.
#pragma once

#include "core/memory.h"

namespace vl {

struct PolyInfo {
    TalliedBuffer<int> fitMask;       // size: 0, or a fit point (the averaging half-width with avgFlag)
    TalliedBuffer<int> subMask;       // size: non-zero where the baseline is subtracted
    TalliedBuffer<float> powerTable;  // size x (order + 1): x_j^0 .. x_j^order, x_j = j xScale
    TalliedBuffer<float> xFit;        // size: abscissae of the gathered fit points
    TalliedBuffer<float> yFit;        // size: their ordinates; scratch for the detectors
    int size = 0;
    int fitCount = 0;
    int quadState = 1;  // 2: the imaginary vector is corrected too
    float xScale = 1.0f;
    float yScale = 1.0f;
    TalliedBuffer<float> coef;  // order + 1
    int order = 0;              // negative: show the fit mask instead of correcting
    int adjOrder = 0;
    int sineFlag = 0;
    int avgFlag = 0;
    int filtFlag = 0;
    float p0 = 0.0f;  // degrees, cosine series
    float p1 = 0.0f;
};

int polyNull(PolyInfo *info);
// The caller sets quadState, order, adjOrder, sineFlag, avgFlag, filtFlag, p0
// and p1 first.
int polyInit(PolyInfo *info, int size);
// Regions and nodes are 1-based points.
int polyMask(PolyInfo *info, int fitX1, int fitXN, int subX1, int subXN, int firstFlag, int lastFlag, int avgFlag,
             int nodeWidth, int nodeCount, const int *nodeList, int listSize);
int polySub(float *rdata, float *idata, PolyInfo *info);
int polySub2(float *vector, int realFlag, PolyInfo *info);
int polyFree(PolyInfo *info);

}  // namespace vl
