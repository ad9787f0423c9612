// ZF, REV and ZD on small vectors whose expected output is written out by
// hand or by explicit index maps, with the header words they keep
// consistent.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Builds a small data set in memory, writes it to a temporary directory, runs a vorlund command
// line on it and reads the output back to compare data and header words. The ZF and REV tests take
// their one-vector inputs from ramp, while the ZD test builds a plane of ones. A complex vector
// holds its real points first and its imaginaries behind them, so expected vectors have the same
// two halves. Each test makes its own TempDir and depends on no other test's files.
constexpr int NDZF_CODE = vl::NDZF;

// One vector of n points, values 1 .. n (imaginaries -1 .. -n).
DataSet ramp(int n, bool isComplex, bool frequency = false) {
    DataSet d = makeData({n, 1}, {isComplex, false});
    std::vector<float> v;
    for (int i = 1; i <= n; i++) v.push_back(static_cast<float>(i));
    if (isComplex)
        for (int i = 1; i <= n; i++) v.push_back(static_cast<float>(-i));
    d.vectors.push_back(v);
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    // The origin expected by ExtendsWithZerosAndRecalibrates is computed from this same 4.7, so
    // the two must change together.
    d.set(vl::NDCAR, 1, 4.7);
    return d;
}

struct SizeCase {
    const char *name;
    std::string flags;
    int size;
};

class ZeroFillSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ZeroFillSize, ExtendsWithZerosAndRecalibrates) {
    const SizeCase &c = GetParam();
    TempDir dir;
    const int n = 10;
    const DataSet d = ramp(n, true);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn ZF " + c.flags + " -out zf");
    const Output o = readOutput(dir, "zf");
    // Real and imaginary halves are extended separately: with size 20 the imaginaries move from
    // index 10 to index 20, and zeros follow both halves.
    std::vector<float> want(2 * c.size, 0.0f);
    for (int i = 0; i < n; i++) {
        want[i] = d.vectors[0][i];
        want[c.size + i] = d.vectors[0][n + i];
    }
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), c.size);
    EXPECT_EQ(o.get(NDZF_CODE, 1), -c.size);
    // Integer division puts the centre of odd sizes on the middle point: 15 gives 8 and 13 gives
    // 7, while 20 gives 11 with 9 points to its right.
    const int centre = c.size / 2 + 1;
    EXPECT_EQ(o.get(vl::NDCENTER, 1), centre);
    // The carrier stays at the centre point: origin = carrier Hz minus the
    // width of the points right of the centre.
    const double sw = d.get(vl::NDSW, 1), obs = d.get(vl::NDOBS, 1);
    EXPECT_NEAR(o.get(vl::NDORIG, 1), obs * 4.7 - (c.size - centre) * sw / c.size, 1e-2);
    EXPECT_EQ(o.get(vl::NDTDSIZE, 1), n);  // no -td: the valid size stays
}

// Starting from 10 points, no flag doubles once and -zf 2 doubles twice. With -auto the doubled 20
// goes up to the next power of two, 32, whereas after -pad 3 it rounds 13 up to 16 without
// doubling.
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroFillSize,
                         ::testing::Values(SizeCase{"Default", "", 20}, SizeCase{"Auto", "-auto", 32},
                                           SizeCase{"FinalSize", "-size 15", 15}, SizeCase{"Pad", "-pad 3", 13},
                                           SizeCase{"TwoDoublings", "-zf 2", 40},
                                           SizeCase{"PadRoundedUp", "-pad 3 -auto", 16}),
                         [](const auto &info) { return std::string(info.param.name); });

// One added block of 4 points is placed in three ways. Repeated time-domain points count as valid
// data, so the valid size grows to 8; zeros leave it at 4, and so does repeating a spectrum.
TEST(ZeroFill, PlacementModes) {
    struct Case {
        const char *name;
        std::string flags;
        bool frequency;
        std::vector<float> want;
        float tdSize;
    };
    for (const Case &c : {
             Case{"between points", "-inter", false, {1, 0, 2, 0, 3, 0, 4, 0}, 4},
             Case{"middle", "-mid", false, {1, 2, 0, 0, 0, 0, 3, 4}, 4},
             Case{"repeat", "-rep", false, {1, 2, 3, 4, 1, 2, 3, 4}, 8},
             Case{"repeat spectrum", "-rep", true, {1, 2, 3, 4, 1, 2, 3, 4}, 4},
         }) {
        TempDir dir;
        writeData(dir, "in", ramp(4, false, c.frequency));
        RUN_OK(dir, "vorlund -in in -fn ZF " + c.flags + " -out out");
        const Output o = readOutput(dir, "out");
        EXPECT_EQ(o.data, c.want) << c.name;
        EXPECT_EQ(o.get(vl::NDTDSIZE, 1), c.tdSize) << c.name;
    }
}

// With -inter, -zf counts the zeros put after each point instead of doublings: 4 points become 4 x
// 3 = 12, and the sweep width grows by the same factor 3.
TEST(ZeroFill, BetweenPointsWidensSweep) {
    TempDir dir;
    const DataSet d = ramp(4, true);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn ZF -inter -zf 2 -out out");
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), 12);
    EXPECT_EQ(o.get(vl::NDSW, 1), 3 * d.get(vl::NDSW, 1));
}

// The 8 real points are filled to 16, but the centre is taken from half of that: 8 / 2 + 1 = 5,
// not the 9 that complex data of this size would get.
TEST(ZeroFill, RealTimeDomainCalibratesOnHalfTheSize) {
    TempDir dir;
    writeData(dir, "in", ramp(8, false));
    RUN_OK(dir, "vorlund -in in -fn ZF -out out");
    EXPECT_EQ(readOutput(dir, "out").get(vl::NDCENTER, 1), 16 / 2 / 2 + 1);
}

// The centre moves by the 6 added points, from 4 to 10, so 2 points still lie to its right and the
// origin can stay. The fill word stays 0 here, where a time-domain fill records the negative size.
TEST(ZeroFill, SpectrumChangesOnlySizeAndCentre) {
    TempDir dir;
    DataSet d = ramp(6, true, true);
    d.set(vl::NDCENTER, 1, 4);
    d.set(vl::NDORIG, 1, 123.0);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn ZF -out out");
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), 12);
    EXPECT_EQ(o.get(vl::NDCENTER, 1), 4 + 12 - 6);
    EXPECT_EQ(o.get(vl::NDORIG, 1), 123.0f);
    EXPECT_EQ(o.get(NDZF_CODE, 1), 0.0f);
}

// The first pipe undoes one doubling with a matching count. The second fills to 40 and gives -inv
// no count; halving once would leave 20, so a result of 10 shows that the valid size kept by the
// fill was used.
TEST(ZeroFill, InverseRemovesEarlierFill) {
    TempDir dir;
    const DataSet d = ramp(10, true);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn ZF -zf 1 | vorlund -fn ZF -inv -zf 1 -out a");
    RUN_OK(dir, "vorlund -in fid -fn ZF -zf 2 | vorlund -fn ZF -inv -out b");
    EXPECT_EQ(readOutput(dir, "a").data, d.vectors[0]);
    const Output b = readOutput(dir, "b");  // back to the recorded valid size
    EXPECT_EQ(b.data, d.vectors[0]);
    EXPECT_EQ(b.get(vl::NDSIZE, 1), 10);
}

TEST(ZeroFill, InverseRefusesMiddleAndBetweenPlacement) {
    TempDir dir;
    writeData(dir, "fid", ramp(4, true));
    auto r = runIn(dir, "vorlund -in fid -fn ZF -inv -mid -out x");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorlund Error: Flags -mid/-inter and -inv\ncannot be used together.\n"), std::string::npos)
        << r.err;
}

// A final size below one point would leave a header with no vectors to
// describe; the stage fails instead of writing it.
TEST(ZeroFill, RefusesFinalSizesBelowOnePoint) {
    TempDir dir;
    writeData(dir, "fid", ramp(16, true));
    // From 16 points, -pad -16 gives exactly 0 and -pad -20 gives -4, so both the boundary and a
    // negative result are covered.
    for (const char *flags : {"-size -5", "-pad -16", "-pad -20"}) {
        auto r = runIn(dir, std::string("vorlund -in fid -fn ZF ") + flags + " > out");
        EXPECT_NE(r.status, 0) << flags;
        EXPECT_NE(r.err.find("ZF Error: final size"), std::string::npos) << flags << ": " << r.err;
    }
}

TEST(Reverse, TwiceRestoresDataAndCalibration) {
    TempDir dir;
    DataSet d = ramp(7, true, true);
    d.set(vl::NDCENTER, 1, 3);
    d.set(vl::NDORIG, 1, -250.0);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn REV -sw -out once");
    RUN_OK(dir, "vorlund -in in -fn REV -sw | vorlund -fn REV -sw -out twice");
    const Output once = readOutput(dir, "once");
    EXPECT_EQ(once.data, (std::vector<float>{7, 6, 5, 4, 3, 2, 1, -7, -6, -5, -4, -3, -2, -1}));
    // Point 3 of 7 lands on point 5. The origin shifts by those 2 points, 2 x sweep / 7, and the
    // second reversal shifts it back by the same amount.
    EXPECT_EQ(once.get(vl::NDCENTER, 1), 7 - 3 + 1);
    EXPECT_NEAR(once.get(vl::NDORIG, 1), (5 - 3) * d.get(vl::NDSW, 1) / 7 - 250.0, 1e-3);
    const Output twice = readOutput(dir, "twice");
    EXPECT_EQ(twice.data, d.vectors[0]);
    EXPECT_EQ(twice.get(vl::NDCENTER, 1), 3.0f);
    EXPECT_NEAR(twice.get(vl::NDORIG, 1), -250.0, 1e-3);
}

// A plane of ones: what ZD leaves is its band factor, row by row.
TEST(DiagonalBand, ShapesAroundAutomaticDiagonal) {
    const int n = 8;
    struct Case {
        const char *name;
        std::string flags;
        // Takes the signed distance from the diagonal; its formulas hold only for the -wide 2 in
        // the flags. At distance 2 the triangle and sine are back at 1, but the Gaussian, half
        // deep at 1.5, still gives about 0.71 and is cut off there.
        double (*factor)(int distance);  // w = 2
    };
    const Case cases[] = {
        {"boxcar", "-wide 2", [](int) { return 0.0; }},
        {"triangle", "-wide 2 -func 1", [](int k) { return std::abs(k) / 2.0; }},
        {"sine", "-wide 2 -func 2", [](int k) { return 1.0 - std::sin((k + 2) * M_PI / 4.0); }},
        {"gauss", "-wide 2 -func 3 -g 1.5", [](int k) { return 1.0 - std::exp(-std::log(2.0) * k * k / 2.25); }},
        {"gauss of width 0", "-wide 2 -func 3 -g 0", [](int) { return 0.0; }},
    };
    for (const Case &c : cases) {
        TempDir dir;
        DataSet d = makeData({n, n}, {false, false});
        d.set(vl::NDSW, 2, d.get(vl::NDSW, 1));  // square plane, equal widths: slope 1
        for (int r = 0; r < n; r++) d.vectors.push_back(std::vector<float>(n, 1.0f));
        writeData(dir, "in", d);
        RUN_OK(dir, "vorlund -in in -fn ZD " + c.flags + " -out out");
        const Output o = readOutput(dir, "out");
        for (int row = 1; row <= n; row++) {
            const int e = row - 1;  // diagonal of row r: r x slope + x0 - 1
            for (int k = 0; k < n; k++) {
                // Points more than 2 from the diagonal must keep their 1. In the first and last
                // rows part of the band falls outside the plane and is simply not visited.
                const double want = std::abs(k - e) <= 2 ? c.factor(k - e) : 1.0;
                EXPECT_NEAR(o.data[(row - 1) * n + k], want, 1e-5) << c.name << " row " << row << " point " << k;
            }
        }
    }
}

}  // namespace
