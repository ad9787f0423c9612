// EXT ranges on numbered points: explicit limits, negative limits, halves,
// rounding, the valid time-domain part, Y ranges, the -sw recalibration
// that keeps each kept point's frequency, and the ranges it must refuse.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Vectors of n real points numbered 1 .. n, plus 1000 per vector.
DataSet numbered(int n, int vectors = 1, bool frequency = true) {
    // Each value names its own position, so the output alone shows which points were kept. With
    // several vectors n must stay below 1000 for that: point 3 of the second vector is 1003.
    DataSet d = makeData({n, vectors}, {false, false});
    for (int v = 0; v < vectors; v++) {
        std::vector<float> vec;
        for (int i = 1; i <= n; i++) vec.push_back(static_cast<float>(1000 * v + i));
        d.vectors.push_back(vec);
    }
    // The flag decides whether EXT sees a spectrum or time-domain data, which matters to the tests
    // of -time and -sw.
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    return d;
}

// Both ends are included. The values match vector 0 of numbered(), so this serves single-vector
// input only.
std::vector<float> range(int first, int last) {
    std::vector<float> v;
    for (int i = first; i <= last; i++) v.push_back(static_cast<float>(i));
    return v;
}

// One EXT command line and the points it must keep. The name becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
struct RangeCase {
    const char *name;
    int size;
    std::string flags;
    int first, last;  // kept points, 1-based
};

class ExtractRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ExtractRange, KeepsPoints) {
    const RangeCase &c = GetParam();
    TempDir dir;
    writeData(dir, "in", numbered(c.size));
    RUN_OK(dir, "vorlund -in in -fn EXT " + c.flags + " -out out");
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, range(c.first, c.last));
    // The header's size has to agree with the data, or the next stage would read vectors of the
    // wrong length.
    EXPECT_EQ(o.get(vl::NDSIZE, 1), c.last - c.first + 1);
}

// Limits are 1-based and inclusive. -x1 -10 on 64 points starts at 64 - 10 = 54. With -round 4 the
// 11 points 10 to 20 become 12 by moving the end to 21. With -pow2 they become 16 by growing on
// both sides, 8 to 23. For 1000 to 1024 the 25 points become 32, which would run past the end, so
// the range moves back to 993. An odd size gives its extra point to the right half: 32 and 33 of
// 65.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ExtractRange,
    ::testing::Values(RangeCase{"NoFlags", 16, "", 1, 16}, RangeCase{"Explicit", 16, "-x1 5 -xn 12", 5, 12},
                      RangeCase{"Reversed", 16, "-x1 12 -xn 5", 5, 12}, RangeCase{"ZeroStart", 16, "-x1 0 -xn 3", 1, 3},
                      RangeCase{"FromEnd", 64, "-x1 -10", 54, 64}, RangeCase{"LastPointAlias", 16, "-x1 3 -x3 4", 3, 4},
                      RangeCase{"LeftOdd", 65, "-left", 1, 32}, RangeCase{"RightOdd", 65, "-right", 33, 65},
                      RangeCase{"Middle", 64, "-mid", 17, 48},
                      RangeCase{"RoundToMultiple", 64, "-x1 10 -xn 20 -round 4", 10, 21},
                      RangeCase{"PowerOfTwo", 64, "-x1 10 -xn 20 -pow2", 8, 23},
                      RangeCase{"PowerOfTwoPushedBack", 1024, "-x1 1000 -xn 1024 -pow2", 993, 1024}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Extract, ValidTimeDomainLessFilterDelay) {
    TempDir dir;
    DataSet d = numbered(1024, 1, false);
    d.hdr[vl::FDDMXVAL] = 67.98f;
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn EXT -time -df -out out");
    // The delay comes off the end of the valid data: 1024 - 67.98 = 956.02, so 956 points remain.
    EXPECT_EQ(readOutput(dir, "out").data, range(1, 956));
}

TEST(Extract, YRangeKeepsRowsAndCountsThem) {
    TempDir dir;
    writeData(dir, "in", numbered(4, 16));
    RUN_OK(dir, "vorlund -in in -fn EXT -x1 2 -xn 3 -y1 3 -yn 10 -out out");
    const Output o = readOutput(dir, "out");
    std::vector<float> want;
    // Rows 3 to 10 counted from 1 are vectors 2 to 9 counted from 0, so the first value kept is
    // 2002 and the last 9003.
    for (int v = 2; v <= 9; v++)
        for (int i : {2, 3}) want.push_back(static_cast<float>(1000 * v + i));
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 2), 8);
    // The slice count is a separate header word from the Y size, and both have to drop from 16 to
    // 8.
    EXPECT_EQ(vl::getFDATASliceCount64(o.hdr.data()), 8);
}

// Hz of 1-based point p of an axis: the origin is the frequency of the last
// point, the sweep spans the whole axis.
double hzOf(const Output &o, int dim, int p) {
    // For 64 points, p = 64 gives the origin itself and p = 1 gives the origin plus 63/64 of the
    // sweep, so the frequency falls as p rises.
    const double size = o.get(vl::NDSIZE, dim);
    return o.get(vl::NDORIG, dim) + o.get(vl::NDSW, dim) * (size - p) / size;
}

TEST(Extract, SweepWidthFollowsFrequencyCut) {
    TempDir dir;
    DataSet d = numbered(64, 8);
    d.set(vl::NDORIG, 1, -1234.5);
    // Both centres are size / 2 + 1: 33 for 64 points, and 5 for the 8 rows.
    d.set(vl::NDCENTER, 1, 33);
    d.set(vl::NDFTFLAG, 2, 1);
    d.set(vl::NDORIG, 2, 500.0);
    d.set(vl::NDCENTER, 2, 5);
    writeData(dir, "in", d);
    // With no limits -sw keeps every point, so this output is the calibration before the cut,
    // written by the same function.
    RUN_OK(dir, "vorlund -in in -fn EXT -sw -out same");
    RUN_OK(dir, "vorlund -in in -fn EXT -x1 11 -xn 40 -y1 2 -yn 5 -sw -out cut");
    const Output before = readOutput(dir, "same"), after = readOutput(dir, "cut");
    // Point q of the cut was point q + 10 of the input and must keep its frequency. That holds
    // only if the sweep shrinks with the size and the origin moves to the new last point. The rows
    // are shifted by one in the same way.
    for (int q = 1; q <= 30; q++) EXPECT_NEAR(hzOf(after, 1, q), hzOf(before, 1, q + 10), 1e-2) << q;
    for (int q = 1; q <= 4; q++) EXPECT_NEAR(hzOf(after, 2, q), hzOf(before, 2, q + 1), 1e-2) << q;
    EXPECT_EQ(after.get(vl::NDX1, 1), 11.0f);
    EXPECT_EQ(after.get(vl::NDXN, 1), 40.0f);
    // The centre moves with the start of the cut: 33 - 11 + 1 = 23 on X and 5 - 2 + 1 = 4 on Y.
    EXPECT_EQ(after.get(vl::NDCENTER, 1), 33 - 11 + 1);
    EXPECT_EQ(after.get(vl::NDCENTER, 2), 5 + 1 - 2);
}

// A cut spectrum taken back to the time domain, zero filled and
// transformed again keeps its signal at the same frequency: the peak moves
// to its new point, and the header's calibration follows it there.
TEST(Extract, CutThenInverseZeroFillAndTransformKeepsPeakFrequency) {
    const int n = 64, k0 = 5;
    DataSet d = makeData({n, 1}, {true, false});
    std::vector<cfloat> x(n);
    // Exactly 5 cycles fit in the 64 points, so the transform puts the whole signal into one point
    // and the peak is unambiguous.
    for (int j = 0; j < n; j++) x[j] = std::polar(1.0, 2 * M_PI * k0 * j / n);
    d.vectors.push_back(joined(x));
    d.set(vl::NDCAR, 1, 4.7);
    // The carrier, 4.7 ppm times the observe frequency, belongs to the centre point. The origin
    // belongs to the last point, which lies n - centre steps of sweep / n below it.
    d.set(vl::NDORIG, 1, 4.7 * d.get(vl::NDOBS, 1) - (n - d.get(vl::NDCENTER, 1)) * d.get(vl::NDSW, 1) / n);
    TempDir dir;
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -out spec");
    RUN_OK(dir,
           "vorlund -in spec -fn EXT -x1 9 -xn 40 -sw | vorlund -fn FT -inv | vorlund -fn ZF | vorlund -fn FT "
           "-out again");
    // Returns the 1-based position of the largest magnitude, which is the numbering hzOf expects.
    // On a tie the first point wins.
    auto peakOf = [](const Output &o) {
        const auto p = points(o.data, true);
        size_t at = 0;
        for (size_t k = 0; k < p.size(); k++)
            if (std::abs(p[k]) > std::abs(p[at])) at = k;
        return static_cast<int>(at) + 1;
    };
    const Output spec = readOutput(dir, "spec"), again = readOutput(dir, "again");
    const int before = peakOf(spec), after = peakOf(again);
    // A positive frequency lands before the centre: 64 / 2 - 5 + 1 = 28. This must hold first,
    // since the next expectation is worked out from it.
    ASSERT_EQ(before, n / 2 - k0 + 1);
    // The cut keeps 32 points and zero filling makes them 64, so each step becomes two. The peak
    // lies 28 - 9 = 19 steps into the cut and ends at 2 * 19 + 1 = 39.
    EXPECT_EQ(after, 2 * (before - 9) + 1);  // twice the points from the cut's start
    EXPECT_NEAR(hzOf(again, 1, after), hzOf(spec, 1, before), 1e-2);
    EXPECT_EQ(again.get(vl::NDSIZE, 1), 64.0f);
}

TEST(Extract, TimeDomainCutRecentresOnCarrier) {
    TempDir dir;
    DataSet d = numbered(32, 1, false);
    d.set(vl::NDCAR, 1, 4.7);
    // Only 20 of the 32 points count as measured. The cut to 16 lies inside them, so the
    // time-domain size must come down to 16 as well.
    d.set(vl::NDTDSIZE, 1, 20);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn EXT -x1 1 -xn 16 -sw -out out");
    const Output o = readOutput(dir, "out");
    // The 16 real points count as n = 8, with the centre at c = 5. The origin then lies 3/8 of the
    // unchanged sweep width below the carrier.
    const int n = 16 / 2, c = n / 2 + 1;  // real data: half the points
    EXPECT_EQ(o.get(vl::NDCENTER, 1), c);
    EXPECT_NEAR(o.get(vl::NDORIG, 1), 4.7 * d.get(vl::NDOBS, 1) - d.get(vl::NDSW, 1) * (n - c) / n, 1e-2);
    EXPECT_EQ(o.get(vl::NDTDSIZE, 1), 16);
    EXPECT_EQ(o.get(vl::NDAPOD, 1), 16);
}

TEST(Extract, RefusesRangesWithoutPoints) {
    TempDir dir;
    DataSet d = numbered(64, 2, false);
    d.hdr[vl::FDDMXVAL] = 70.0f;  // a filter delay longer than the valid data
    writeData(dir, "in", d);
    // The valid 64 points less a delay of 70 leave nothing to keep, so the stage must fail rather
    // than write an empty vector.
    auto r = runIn(dir, "vorlund -in in -fn EXT -time -df -out out");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("EXT Error"), std::string::npos) << r.err;

    // The new Y size has to go into the header before the rows arrive, which cannot be done when
    // the number of rows is not known at the start.
    writeStatusStream(dir, "status", numbered(4, 3));
    r = runIn(dir, "vorlund -fn EXT -y1 2 -yn 2 < status > out2");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("EXT Error: a Y range needs a stream of known length."), std::string::npos) << r.err;
}

}  // namespace
