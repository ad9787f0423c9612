/*
 * Samples spectra at new positions by linear interpolation with wrap-around. Each routine turns an
 * output index into a fractional input position, reduces that to a Cell of two neighbouring
 * indices and a weight, and blends the values found there. The resampling routines get the
 * position by way of ppm, using an AxisMap of the input header and a Grid of the reference header,
 * and then write a header describing the new axes. The shift routines compute it directly from the
 * index. Input and output must be separate arrays, because values are read from the input while
 * the output is being written.
 */
#include "engines/resamplenmr.h"

#include <algorithm>
#include <cmath>

#include "format/fdatap.h"
#include "format/specunit.h"

namespace vl {

namespace {

// A 0-based base index and its successor (both reduced into 0 .. n - 1) with
// the weight of the successor.
struct Cell {
    int base;
    int next;
    double frac;
};

// std::fmod keeps the sign of its first argument, so negative indices need n added: -1 with n = 8
// becomes 7. The final limit keeps the result inside the array should the addition round up to n.
int wrap(double index, int n) {
    double b = std::fmod(index, double(n));
    if (b < 0) b += n;
    return std::min(static_cast<int>(b), n - 1);
}

// For n = 1 both indices are 0, so the blend returns the single value.
Cell cellOf(int base, double frac, int n) { return {base, base + 1 == n ? 0 : base + 1, frac}; }

Cell cellAt(double h, int n) {
    // floor rather than truncation keeps the weight in 0 .. 1 for negative positions: -0.25 gives
    // base -1 and weight 0.75.
    const double lower = std::floor(h);
    return cellOf(wrap(lower, n), h - lower, n);
}

// The 2D resample takes its whole-point offset from the 1-based index in
// single precision before reducing it.
Cell cellWithOffset(double h, float offset, int n) {
    const double lower = std::floor(h);
    // The offset is subtracted from the index, while the weight still comes from h alone. With h =
    // 10.25 and offset 3, the 1-based index is 10 + (1 - 3) = 8, so the base is 7 and the weight
    // 0.25. A fractional offset is lost in the truncation.
    const double oneBased = std::trunc(double(float(lower) + (1.0f - offset)));
    return cellOf(wrap(oneBased - 1.0, n), h - lower, n);
}

float interpolate(const float *v, const Cell &c) {
    return static_cast<float>((1.0 - c.frac) * v[c.base] + c.frac * v[c.next]);
}

// Where a chemical shift lies on an input axis, as a 0-based position.
struct AxisMap {
    float first;
    float span;
    int n;
    // With first = 10, span = 10 and n = 11, a shift of 7.5 ppm lies at (10 - 7.5) * 10 / 10 =
    // 2.5.
    float position(float shift) const { return (first - shift) * float(n - 1) / span; }
};

AxisMap axisMap(const float *hdr, int dim, int n) {
    const float first = rPnt2spec(hdr, dim, "ppm", 1.0f);
    const float last = rPnt2spec(hdr, dim, "ppm", float(n));
    const float d = first - last;
    // A zero span, as for a single point, is replaced by 1 to avoid dividing by zero; with n = 1
    // the factor n - 1 then makes every position 0.
    return {first, d != 0.0f ? d : 1.0f, n};
}

// The reference grid: ppm of point 1 and the step between points.
struct Grid {
    float start;
    float step;
};

Grid gridOf(const float *hdr, int dim, int n) {
    const float r1 = rPnt2spec(hdr, dim, "ppm", 1.0f);
    const float rN = rPnt2spec(hdr, dim, "ppm", float(n));
    // The step is negative where ppm falls with the index: 10 to 0 ppm over 5 points gives -2.5.
    return {r1, n > 1 ? (rN - r1) / float(n - 1) : 0.0f};
}

// The positions are linear in the output index: finite at both ends means
// finite everywhere between.
bool finiteRange(const AxisMap &axis, const Grid &grid, float offset, int count) {
    const float a = axis.position(grid.start + offset);
    const float b = axis.position(float(count - 1) * grid.step + grid.start + offset);
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(offset);
}

// Takes over the size and calibration entries of one axis, so that the output header matches the
// reference grid; everything else keeps the input's values.
void copyReferenceAxis(const float *refHdr, float *outHdr, int dim) {
    static const int codes[] = {NDSIZE, NDAPOD, NDTDSIZE, NDCENTER, NDX1, NDXN, NDSW, NDORIG, NDOBS, NDOBSMID, NDCAR};
    for (int code : codes) setParm(outHdr, code, dim, getParm(refHdr, code, dim));
}

// The shift position rule, written as the ppm rule with first = 1, last = n.
float shiftPosition(int i, int n, float shift) {
    // i is 1-based and the result equals i - 1 + shift. For n = 8, i = 3 and shift 0.5: g = 1, p =
    // 3.5, and (1 - 3.5) * 7 / -7 = 2.5. A single point gives position 0 whatever the shift.
    const float g = n > 1 ? ((shift + float(n)) - (shift + 1.0f)) / float(n - 1) : 0.0f;
    const float p = float(i - 1) * g + (shift + 1.0f);
    return (1.0f - p) * float(n - 1) / (n > 1 ? float(1 - n) : 1.0f);
}

}  // namespace

int resampleNMR(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr,
                const float *offsets) {
    const int dims = getParmI(inHdr, FDDIMCOUNT, 0);
    if (dims < 1) return 1;
    // Data of more than two dimensions also take the 2D path, and offsets[1] is read only there.
    if (dims == 1) return resampleNMR1D(in, out, inHdr, refHdr, outHdr, offsets[0]);
    return resampleNMR2D(in, out, inHdr, refHdr, outHdr, offsets[0], offsets[1]);
}

int resampleNMR1D(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr, float xOff) {
    const int nOut = getParmI(refHdr, NDSIZE, 1), nIn = getParmI(inHdr, NDSIZE, 1);
    const int quad = getQuad(inHdr, FDQUADFLAG, 0);
    if (nOut < 1 || nIn < 1) return 1;
    const AxisMap axis = axisMap(inHdr, 1, nIn);
    const Grid grid = gridOf(refHdr, 1, nOut);
    // Checked before the first write, so a refused call leaves both the output and its header
    // untouched.
    if (!finiteRange(axis, grid, xOff, nOut)) return 1;

    std::copy(inHdr, inHdr + 512, outHdr);
    for (int part = 0; part < quad; part++) {
        // The quadrature parts follow one another as whole vectors, each with its own length on
        // the input and output side.
        const float *src = in + int64_t{part} * nIn;
        float *dst = out + int64_t{part} * nOut;
        for (int j = 1; j <= nOut; j++) {
            const float s = float(j - 1) * grid.step + (grid.start + xOff);
            dst[j - 1] = interpolate(src, cellAt(axis.position(s), nIn));
        }
    }
    copyReferenceAxis(refHdr, outHdr, 1);
    return 0;
}

int resampleNMR2D(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr, float xOff,
                  float yOff) {
    const int nxOut = getParmI(refHdr, NDSIZE, 1), nyOut = getParmI(refHdr, NDSIZE, 2);
    const int nyRows = std::max(nyOut, 1);
    const int nxIn = getParmI(inHdr, NDSIZE, 1), nyIn = std::max(getParmI(inHdr, NDSIZE, 2), 1);
    const int quad = getQuad(inHdr, FDQUADFLAG, 0);
    if (nxOut < 1 || nxIn < 1) return 1;
    const AxisMap xAxis = axisMap(inHdr, 1, nxIn), yAxis = axisMap(inHdr, 2, nyIn);
    const Grid xGrid = gridOf(refHdr, 1, nxOut);
    Grid yGrid = gridOf(refHdr, 2, nyRows);
    // A reference without a second axis produces one row, taken at the ppm of its first point.
    if (nyOut <= 1) yGrid.step = 0.0f;
    // The offsets are tested apart from the grids, because here they count points and must not be
    // added to ppm values.
    if (!finiteRange(xAxis, xGrid, 0.0f, nxOut) || !finiteRange(yAxis, yGrid, 0.0f, nyRows) || !std::isfinite(xOff) ||
        !std::isfinite(yOff))
        return 1;

    std::copy(inHdr, inHdr + 512, outHdr);
    // One row holds all quadrature parts of that row, so the stride between rows is the part count
    // times the X size.
    const int64_t inRow = int64_t{quad} * nxIn, outRow = int64_t{quad} * nxOut;
    for (int i = 1; i <= nyRows; i++) {
        const Cell y = cellWithOffset(yAxis.position(float(i - 1) * yGrid.step + yGrid.start), yOff, nyIn);
        for (int part = 0; part < quad; part++) {
            const float *row1 = in + y.base * inRow + int64_t{part} * nxIn;
            const float *row2 = in + y.next * inRow + int64_t{part} * nxIn;
            float *dst = out + (i - 1) * outRow + int64_t{part} * nxOut;
            for (int j = 1; j <= nxOut; j++) {
                const Cell x = cellWithOffset(xAxis.position(float(j - 1) * xGrid.step + xGrid.start), xOff, nxIn);
                const double fx = x.frac, fy = y.frac;
                // Bilinear blend whose four weights sum to 1: fx = 0.25 and fy = 0.5 give 0.375,
                // 0.125, 0.375 and 0.125.
                dst[j - 1] = static_cast<float>((1 - fx) * (1 - fy) * row1[x.base] + fx * (1 - fy) * row1[x.next] +
                                                (1 - fx) * fy * row2[x.base] + fx * fy * row2[x.next]);
            }
        }
    }
    copyReferenceAxis(refHdr, outHdr, 1);
    copyReferenceAxis(refHdr, outHdr, 2);
    return 0;
}

int interpShift1D(const float *src, float *dst, int n, float shift) {
    // Missing or empty data count as nothing to do and return 0, even when the shift is not
    // finite.
    if (!src || !dst || n < 1) return 0;
    if (!std::isfinite(shift)) return 1;
    for (int i = 1; i <= n; i++) dst[i - 1] = interpolate(src, cellAt(shiftPosition(i, n, shift), n));
    return 0;
}

int interpShift2D(const float *src, float *dst, int nx, int ny, float xShift, float yShift) {
    if (!src || !dst || nx < 1 || ny < 1) return 0;
    if (!std::isfinite(xShift) || !std::isfinite(yShift)) return 1;
    for (int i = 1; i <= ny; i++) {
        const Cell y = cellAt(shiftPosition(i, ny, yShift), ny);
        // The row pair depends only on the output row, so it is chosen once outside the X loop.
        const float *row1 = src + int64_t{y.base} * nx, *row2 = src + int64_t{y.next} * nx;
        for (int j = 1; j <= nx; j++) {
            const Cell x = cellAt(shiftPosition(j, nx, xShift), nx);
            const double fx = x.frac, fy = y.frac;
            dst[int64_t{i - 1} * nx + j - 1] =
                static_cast<float>((1 - fx) * (1 - fy) * row1[x.base] + fx * (1 - fy) * row1[x.next] +
                                   (1 - fx) * fy * row2[x.base] + fx * fy * row2[x.next]);
        }
    }
    return 0;
}

}  // namespace vl
