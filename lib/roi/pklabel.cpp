// Labelling a region by peaks: every point takes the INDEX of the table's
// peak nearest to it in ppm, each axis weighted by its own scale.
#include <cstdio>
#include <string>

#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/pkroi.h"

namespace vl {

int pkFindClosest(const float *ppm, const float *const *ppmColumns, const float *indexColumn, const float *scales,
                  int rowCount, int dimCount) {
    float best = 1e17f;
    int label = -1;
    for (int r = 0; r < rowCount; ++r) {
        float distance = 0.0f;
        for (int k = 0; k < dimCount; ++k) {
            const float d = (ppm[k] - ppmColumns[k][r]) * scales[k];
            distance += d * d;
        }
        if (distance < best) {
            best = distance;
            label = static_cast<int>(indexColumn[r]);
        }
    }
    return label;
}

// An empty table is no error and leaves the matrix untouched; a missing column gives 1, also
// before any point is written.
int pkLabelROI(const PkLabelTable *table, PkRegion *region, const float *scales) {
    if (table == nullptr || table->rowCount < 1) return 0;
    const float *index = table->column("INDEX");
    if (index == nullptr) {
        std::fprintf(stderr, "PkMaskROI Error Finding Peak Table INDEX.\n");
        return 1;
    }
    const int n = region->dimCount;
    if (n < 1 || n > PK_MAX_DIM) return 0;
    const float *ppmColumns[PK_MAX_DIM] = {};
    for (int k = 0; k < n; ++k) {
        const std::string name = std::string(1, getAxisCharU(k)) + "_PPM";
        if ((ppmColumns[k] = table->column(name.c_str())) == nullptr) {
            std::fprintf(stderr, "PkMaskROI Error Finding Peak Table %s.\n", name.c_str());
            return 1;
        }
    }
    // These 1-based coordinates advance in step with the linear offset i, X fastest, because the
    // ppm conversion needs a point number per axis.
    int point[PK_MAX_DIM] = {1, 1, 1, 1};
    float ppm[PK_MAX_DIM] = {};
    int64_t total = 1;
    for (int k = 0; k < n; ++k) total *= region->size[k];
    for (int64_t i = 0; i < total; ++i) {
        for (int k = 0; k < n; ++k) ppm[k] = iPnt2spec(region->header, k + 1, point[k], "ppm");
        region->data[i] = static_cast<float>(pkFindClosest(ppm, ppmColumns, index, scales, table->rowCount, n));
        // Works like an odometer: in a 3 by 2 region, the point after (3,1) wraps X to 1 and
        // carries into Y, giving (1,2).
        for (int k = 0; k < n && ++point[k] > region->size[k]; ++k) point[k] = 1;
    }
    return 0;
}

}  // namespace vl
