// Peak volumes after the fit: the integral of each fitted model peak, or the
// sum of the data around it.
#include <algorithm>
#include <cstdio>

#include "format/fdataio.h"
#include "format/fdatap.h"
#include "numeric/qsimp.h"
#include "tools/ferrovat/ferrovat.h"

namespace vl {

namespace {

// Points to the volume units of each axis, from the first data file.
void unitScales(const Ferrovat &r, float *scale) {
    // A scale of 1 leaves widths in points. It also stands for axes past dimCount and for all axes
    // when the header cannot be read.
    std::fill(scale, scale + MAXDIM, 1.0f);
    if (r.opt.volUnits == VOL_POINTS) return;
    float hdr[FDATASIZE];
    if (rdFDATA(r.files.first(), hdr) != 0) {
        std::printf("Ferrovat Error reading header in %s\n", r.files.first());
        return;
    }
    for (int d = 0; d < r.model.dimCount; ++d) {
        float sw = getParm(hdr, NDSW, d + 1), size = getParm(hdr, NDSIZE, d + 1);
        if (sw == 0.0f) sw = 1.0f;
        if (size == 0.0f) size = 1.0f;
        // Hz per point: a width of 5000 Hz over 1000 points gives 5. Dividing by an NDOBS value of
        // 500 then gives 0.01 ppm per point. Zero header values were replaced by 1 to keep the
        // divisions defined.
        scale[d] = sw / size;
        if (r.opt.volUnits == VOL_PPM) {
            float obs = getParm(hdr, NDOBS, d + 1);
            if (obs == 0.0f) obs = 1.0f;
            scale[d] /= obs;
        }
    }
}

// Builds a box around the peak, axis by axis, reads it from the data and adds up its points. The
// position and width columns are used as points, without the unit scales.
float dataSum(Ferrovat &r, const float *row, const int *widthCols) {
    int lo[MAXDIM] = {1, 1, 1, 1}, hi[MAXDIM] = {1, 1, 1, 1};
    for (int d = 0; d < r.model.dimCount; ++d) {
        const int size = r.data.sizeList[d];
        // An axis that places no peak is summed whole.
        if (r.keys[d] < 0) {
            lo[d] = 1;
            hi[d] = size;
            continue;
        }
        const float centre = row[r.keys[d]];
        if (widthCols[d] >= 0) {
            // integRange counts widths to either side: a width of 4 and a range of 3 give 12, so a
            // centre of 100 passes 88 and 112.5 to clampedPoint.
            const float h = row[widthCols[d]] * static_cast<float>(r.opt.integRange);
            lo[d] = clampedPoint(centre - h, size);
            hi[d] = clampedPoint(centre + h + 0.5f, size);
        } else {
            // With no width column the axis adds just the point at the centre.
            lo[d] = hi[d] = clampedPoint(centre, size);
        }
    }
    TalliedBuffer<float> region;
    // A failed read is reported and gives this peak a volume of 0; the other rows go on.
    if (getRegND(region, r.data, lo, hi) != 0) {
        std::fprintf(stderr, "FERROVAT Error reading summation region.\n");
        return 0.0f;
    }
    float sum = 0.0f;
    for (int64_t i = 0; i < region.size(); ++i) sum += region[i];
    return sum;
}

}  // namespace

void computeVolumes(Ferrovat &r) {
    if (r.volLoc < 0) return;
    float scale[MAXDIM];
    unitScales(r, scale);
    const int heightCol = r.table.column(r.names.hi.name);
    // Without an integration range or a height column the VOL column keeps its values, even when
    // volumes are to be summed from the data.
    if (r.opt.integRange == 0.0 || heightCol < 0) return;
    int widthCols[MAXDIM] = {-1, -1, -1, -1};
    for (int d = 0; d < r.model.dimCount; ++d)
        widthCols[d] = r.table.column(axisParmName(r.names.width.name, axisLetter(r.names, d)));
    const float volScale = r.opt.volScale == 0.0f ? 1.0f : r.opt.volScale;
    // Runs over the whole table and not just the current cluster.
    for (int i = 0; i < r.table.nRows; ++i) {
        float *row = r.table.row(i);
        float v = 0.0f;
        if (r.opt.sumVolumes) {
            v = dataSum(r, row, widthCols);
        } else {
            // The model volume is the height times one line integral per axis, with the width
            // first brought to the chosen units. An axis without a width column adds no factor.
            v = row[heightCol];
            for (int d = 0; d < r.model.dimCount; ++d)
                if (widthCols[d] >= 0)
                    v *= lineInteg(r.model.modelList[d], scale[d] * row[widthCols[d]],
                                   static_cast<float>(r.opt.integRange));
        }
        row[r.volLoc] = v / volScale;
    }
}

}  // namespace vl
