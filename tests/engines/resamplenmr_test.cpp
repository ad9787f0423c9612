// Linear resampling with wrap-around: shifts against hand-worked values, and
// resampling onto reference grids that are the input's own, shifted by whole
// and half points, or twice as fine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engines/resamplenmr.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "vlfile.h"

namespace vl {
namespace {

using Floats = std::vector<float>;

Floats shifted(const Floats &v, float shift) {
    Floats out(v.size());
    EXPECT_EQ(interpShift1D(v.data(), out.data(), int(v.size()), shift), 0);
    return out;
}

TEST(InterpShift1D, WholeHalfAndNegativeShiftsWrapAround) {
    const Floats v = {10, 20, 30, 40};
    EXPECT_EQ(shifted(v, 1), (Floats{20, 30, 40, 10}));
    EXPECT_EQ(shifted(v, 0.5f), (Floats{15, 25, 35, 25}));
    EXPECT_EQ(shifted(v, -1), (Floats{40, 10, 20, 30}));
    EXPECT_EQ(shifted(v, 6), (Floats{30, 40, 10, 20}));
    // A negative fraction reads between the point before and the point itself.
    EXPECT_EQ(shifted(v, -0.25f), (Floats{17.5f, 17.5f, 27.5f, 37.5f}));
    EXPECT_EQ(shifted(v, -1.5f), (Floats{35, 25, 15, 25}));
}

TEST(InterpShift1D, AgreesWithTheLinearInterpolantOfAPeriodicVector) {
    const int n = 12;
    Floats v(n);
    for (int i = 0; i < n; i++) v[i] = float(i * i % 7) - 2.5f;
    for (float s : {-7.3f, -0.6f, 0.2f, 2.75f, 25.4f}) {
        const Floats out = shifted(v, s);
        for (int k = 0; k < n; k++) {
            const double h = k + double(s), lo = std::floor(h), f = h - lo;
            const int b = ((int(lo) % n) + n) % n;
            EXPECT_NEAR(out[k], (1 - f) * v[b] + f * v[(b + 1) % n], 1e-4) << s << " " << k;
        }
    }
}

TEST(InterpShift, NonFinitePositionsAreRefused) {
    const Floats v = {1, 2, 3};
    Floats out = {7, 7, 7};
    EXPECT_EQ(interpShift1D(v.data(), out.data(), 3, std::numeric_limits<float>::infinity()), 1);
    EXPECT_EQ(interpShift1D(v.data(), out.data(), 3, std::nanf("")), 1);
    EXPECT_EQ(interpShift2D(v.data(), out.data(), 3, 1, 0.0f, std::nanf("")), 1);
    EXPECT_EQ(out, (Floats{7, 7, 7}));
    EXPECT_EQ(interpShift1D(nullptr, out.data(), 3, 1.0f), 0);
}

TEST(InterpShift2D, RowsAndColumnsShiftTogether) {
    // 3 columns by 2 rows.
    const Floats m = {1, 2, 3, 4, 5, 6};
    Floats out(6);
    interpShift2D(m.data(), out.data(), 3, 2, 1.0f, 1.0f);
    EXPECT_EQ(out, (Floats{5, 6, 4, 2, 3, 1}));
    interpShift2D(m.data(), out.data(), 3, 2, 0.5f, 0.0f);
    EXPECT_EQ(out, (Floats{1.5f, 2.5f, 2, 4.5f, 5.5f, 5}));
}

// A header of n points (real or complex) on X and rows on Y, with a ppm
// calibration: one point is sw/n Hz, and orig moves the whole axis.
std::vector<float> header(int n, int rows, bool complexData, float origHz) {
    vltest::Shape s;
    s.x = n;
    s.y = rows;
    s.complexX = complexData;
    std::vector<float> h = vltest::makeHeader(s);
    h[vltest::DIMCOUNT] = rows > 1 ? 2.0f : 1.0f;
    for (int dim : {1, 2}) {
        setParm(h.data(), NDSW, dim, 1000.0);
        setParm(h.data(), NDOBS, dim, 100.0);
        setParm(h.data(), NDORIG, dim, origHz);
        setParm(h.data(), NDCENTER, dim, n / 2 + 1);
    }
    return h;
}

struct Resampled {
    Floats data;
    std::vector<float> hdr = std::vector<float>(512);
    int status = -1;
};

Resampled resample(const Floats &in, const std::vector<float> &inHdr, const std::vector<float> &refHdr,
                   size_t outFloats, float xOff = 0, float yOff = 0) {
    Resampled r;
    r.data.assign(outFloats, -99.0f);
    const float offsets[2] = {xOff, yOff};
    r.status = resampleNMR(in.data(), r.data.data(), inHdr.data(), refHdr.data(), r.hdr.data(), offsets);
    return r;
}

TEST(ResampleNMR1D, OwnGridReproducesRealAndComplexData) {
    const Floats real = {3, 1, 4, 1, 5, 9, 2, 6};
    const auto h = header(8, 1, false, 500.0f);
    Resampled r = resample(real, h, h, 8);
    EXPECT_EQ(r.status, 0);
    for (int i = 0; i < 8; i++) EXPECT_NEAR(r.data[i], real[i], 1e-4);
    EXPECT_EQ(r.hdr, h);

    const Floats cplx = {3, 1, 4, 1, -5, -9, -2, -6};
    const auto hc = header(4, 1, true, 500.0f);
    r = resample(cplx, hc, hc, 8);
    for (int i = 0; i < 8; i++) EXPECT_NEAR(r.data[i], cplx[i], 1e-4);
}

float ppm(const std::vector<float> &h, float point, int dim = 1) { return rPnt2spec(h.data(), dim, "ppm", point); }

TEST(ResampleNMR1D, ShiftedAndFinerReferenceGrids) {
    const Floats in = {10, 20, 30, 40, 50, 60, 70, 80};
    const auto h = header(8, 1, false, 500.0f);
    // The reference's axis lies 1.5 points higher in ppm: its first point is
    // the input's position -1.5, which wraps between the last two points.
    const auto up = header(8, 1, false, 500.0f + 1.5f * 125.0f);
    ASSERT_NEAR(ppm(up, 1), ppm(h, -0.5f), 1e-4);
    Resampled r = resample(in, h, up, 8);
    const Floats expected = {75, 45, 15, 25, 35, 45, 55, 65};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(r.data[i], expected[i], 1e-3) << i;

    // Fifteen points over the same ppm range: the odd ones fall between.
    auto fine = header(15, 1, false, 500.0f);
    setParm(fine.data(), NDSW, 1, 1000.0 * 15 / 16);
    ASSERT_NEAR(ppm(fine, 1), ppm(h, 1), 1e-4);
    ASSERT_NEAR(ppm(fine, 15), ppm(h, 8), 1e-4);
    r = resample(in, h, fine, 15);
    for (int i = 0; i < 15; i++) EXPECT_NEAR(r.data[i], 10.0f + 5.0f * i, 1e-3) << i;
    // The reference's X calibration, the input's other words.
    EXPECT_EQ(getParmI(r.hdr.data(), NDSIZE, 1), 15);
    EXPECT_FLOAT_EQ(getParm(r.hdr.data(), NDSW, 1), 1000.0f * 15 / 16);
    EXPECT_EQ(r.hdr[vltest::LABELX], h[vltest::LABELX]);
    EXPECT_EQ(r.hdr[vltest::TITLE], h[vltest::TITLE]);
}

TEST(ResampleNMR1D, OffsetIsAddedInPpm) {
    const Floats in = {10, 20, 30, 40, 50, 60, 70, 80};
    const auto h = header(8, 1, false, 500.0f);
    // Lowering every reference shift by one point's worth of ppm reads the
    // next input point.
    const float onePoint = ppm(h, 1) - ppm(h, 2);
    const Resampled r = resample(in, h, h, 8, -onePoint);
    const Floats expected = {20, 30, 40, 50, 60, 70, 80, 10};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(r.data[i], expected[i], 1e-3) << i;
}

TEST(ResampleNMR2D, OwnGridAndWholeRowOffset) {
    // 3 rows of 4 points.
    const Floats in = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
    const auto h = header(4, 3, false, 500.0f);
    Resampled r = resample(in, h, h, 12);
    EXPECT_EQ(r.status, 0);
    for (int i = 0; i < 12; i++) EXPECT_NEAR(r.data[i], in[i], 1e-4);
    r = resample(in, h, h, 12, 0.0f, 1.0f);
    const Floats rowBefore = {21, 22, 23, 24, 1, 2, 3, 4, 11, 12, 13, 14};
    for (int i = 0; i < 12; i++) EXPECT_NEAR(r.data[i], rowBefore[i], 1e-4) << i;
}

TEST(ResampleNMR, RefusesHeadersWithoutDimensionsOrFinitePositions) {
    const Floats in = {1, 2, 3, 4};
    auto h = header(4, 1, false, 500.0f);
    auto none = h;
    none[vltest::DIMCOUNT] = 0;
    EXPECT_EQ(resample(in, none, h, 4).status, 1);
    auto broken = h;
    setParm(broken.data(), NDSW, 1, std::nan(""));
    const Resampled r = resample(in, broken, h, 4);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.data, (Floats{-99, -99, -99, -99}));
}

}  // namespace
}  // namespace vl
