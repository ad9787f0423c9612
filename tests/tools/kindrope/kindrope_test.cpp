// kindrope on spectra made here: absorption lines put out of phase by a
// known zero- and first-order error are brought back, the written plane is
// compared with the lines computed directly, and the search order, the
// 180-degree adjustment and the refusals are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

constexpr int kSize = 512, kRows = 2;

struct Line {
    double position, width, height;
};

// Two narrow lines far apart: away from each line its dispersion outweighs
// its absorption, so a phase that is wrong at either line turns a tail of
// that line below zero.
const std::vector<Line> kLines = {{128, 1, 10}, {384, 1, 8}};

// Complex Lorentzians: absorption in the real part, dispersion in the
// imaginary part, each row scaled by its number.
std::complex<double> lineAt(int k, int row, double sign) {
    std::complex<double> sum;
    for (const Line &l : kLines) {
        const double g = l.width / 2;
        sum += sign * (row + 1) * l.height * g / std::complex<double>(g, -(k - l.position));
    }
    return sum;
}

// The lines turned by exp(-i (p0 + p1 k / n)), degrees: the phase that
// kindrope has to find is (p0, p1).
std::vector<float> phasedRows(double p0, double p1, double sign = 1.0, double offset = 0.0) {
    std::vector<float> data;
    for (int row = 0; row < kRows; row++) {
        std::vector<float> re, im;
        for (int k = 0; k < kSize; k++) {
            const double phi = (p0 + p1 * k / kSize) * std::numbers::pi / 180.0;
            const std::complex<double> v = lineAt(k, row, sign) * std::polar(1.0, -phi);
            re.push_back(static_cast<float>(v.real() + offset));
            im.push_back(static_cast<float>(v.imag()));
        }
        data.insert(data.end(), re.begin(), re.end());
        data.insert(data.end(), im.begin(), im.end());
    }
    return data;
}

void writeSpectrum(const TempDir &dir, const std::string &name, const std::vector<float> &data, bool complexX = true) {
    Shape s;
    s.x = kSize;
    s.y = kRows;
    s.complexX = complexX;
    s.stream = false;
    writeVl(dir.file(name), makeHeader(s), data);
}

struct Result {
    double p0 = 0, p1 = 0, score = 0;
    int ix1 = 0, ixn = 0, iy1 = 0, iyn = 0;
};

Result parse(const std::string &out) {
    Result r;
    double f0, l0, f1, l1;
    EXPECT_EQ(sscanf(out.c_str(),
                     "%lf %lf p0First %lf p0Last %lf p1First %lf p1Last %lf ix1 %d ixn %d iy1 %d iyn %d score %lf",
                     &r.p0, &r.p1, &f0, &l0, &f1, &l1, &r.ix1, &r.ixn, &r.iy1, &r.iyn, &r.score),
              11)
        << out;
    return r;
}

const char *const kGrid = " -xP0First -90 -xP0Last 90 -xP0Step 5 -xP1First -60 -xP1Last 60 -xP1Step 5";

TEST(Kindrope, RecoversAKnownPhaseAndWritesThePhasedPlane) {
    TempDir dir;
    writeSpectrum(dir, "in.ft1", phasedRows(35, -40));
    const RunResult r = runIn(dir, std::string("kindrope -in in.ft1 -out out.ft1") + kGrid);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Result res = parse(r.out);
    EXPECT_EQ(res.p0, 35);
    EXPECT_EQ(res.p1, -40);
    EXPECT_EQ(res.ix1, 1);
    EXPECT_EQ(res.ixn, kSize);
    EXPECT_EQ(res.iy1, 1);
    EXPECT_EQ(res.iyn, kRows);
    EXPECT_TRUE(has(r.out, "p0First -90.00 p0Last 90.00 p1First -60.00 p1Last 60.00 ix1 1 ixn 512")) << r.out;

    // The output holds the input's header and the lines back in phase.
    const VlData in = readVl(dir.file("in.ft1")), out = readVl(dir.file("out.ft1"));
    EXPECT_EQ(out.hdr, in.hdr);
    ASSERT_EQ(out.data.size(), in.data.size());
    for (int row = 0; row < kRows; row++)
        for (int k = 0; k < kSize; k++) {
            const std::complex<double> want = lineAt(k, row, 1.0);
            ASSERT_NEAR(out.data[2 * kSize * row + k], want.real(), 1e-3) << row << " " << k;
            ASSERT_NEAR(out.data[2 * kSize * row + kSize + k], want.imag(), 1e-3) << row << " " << k;
        }
}

TEST(Kindrope, CriteriaAndAnalysisRegion) {
    TempDir dir;
    writeSpectrum(dir, "in.ft1", phasedRows(-25, 0));
    // The criteria that reward absorption find P0 over the first line alone
    // (points 100 to 200, second row only). The sum is left out: the long
    // dispersion tail of the other line pulls its optimum aside.
    for (const char *criterion : {"", " -max", " -min -max", " -sumNeg", " -min"}) {
        const RunResult r = runIn(dir, std::string("kindrope -in in.ft1 -xP0First -90 -xP0Last 90 -xP0Step 5 ") +
                                           "-ix1 100 -ixn 200 -iy1 2 -iyn 2" + criterion);
        ASSERT_EQ(r.status, 0) << criterion << r.out << r.err;
        const Result res = parse(r.out);
        EXPECT_EQ(res.p0, -25) << criterion;
        EXPECT_EQ(res.ix1, 100);
        EXPECT_EQ(res.ixn, 200);
        EXPECT_EQ(res.iy1, 2);
        EXPECT_EQ(res.iyn, 2);
    }
    // The sum of the first line's real part over points 100..200 at the
    // right phase: the score of -sum, computed directly.
    double sum = 0;
    for (int k = 99; k < 200; k++) sum += lineAt(k, 1, 1.0).real();
    const RunResult r =
        runIn(dir, "kindrope -in in.ft1 -xP0First -25 -xP0Last -25 -ix1 100 -ixn 200 -iy1 2 -iyn 2 -sum");
    EXPECT_NEAR(parse(r.out).score, sum, 1e-3 * sum);
}

// The analysis region by the names the usage prints (-x1 -xn -y1 -yn) and
// by the -i forms, in points, Hz and ppm. The axis: 10 Hz a point at 512
// MHz, point k at 4096 - 10 k Hz, so points 100 and 200 lie at 3096 and
// 2096 Hz, 6.046875 and 4.09375 ppm. Each spelling must analyse points 100
// to 200 of the second row: at the right phase the -sum score is the sum of
// the first line's absorption there, computed directly.
TEST(Kindrope, AnalysisRegionByEveryNameTheUsageGivesAndInAnyUnit) {
    TempDir dir;
    Shape shape;
    shape.x = kSize;
    shape.y = kRows;
    shape.complexX = true;
    shape.stream = false;
    std::vector<float> hdr = makeHeader(shape);
    setAxisWord(hdr, AxisWord::SW, 1, 10.0f * kSize);
    setAxisWord(hdr, AxisWord::OBS, 1, 512);
    setAxisWord(hdr, AxisWord::ORIG, 1, -1024);
    writeVl(dir.file("in.ft1"), hdr, phasedRows(-25, 0));
    double sum = 0;
    for (int k = 99; k < 200; k++) sum += lineAt(k, 1, 1.0).real();

    for (const char *region : {"-x1 100 -xn 200 -y1 2 -yn 2", "-x1 6.046875ppm -xn 4.09375ppm -y1 2 -yn 2",
                               "-x1 2096Hz -xn 3096Hz -y1 2 -yn 2", "-ix1 100 -ixn 200 -iy1 2 -iyn 2",
                               "-ix1 1 -ixn 512 -iy1 1 -iyn 1 -x1 100 -xn 200 -y1 2 -yn 2"}) {
        SCOPED_TRACE(region);
        const RunResult r = runIn(dir, std::string("kindrope -in in.ft1 -xP0First -25 -xP0Last -25 -sum ") + region);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const Result res = parse(r.out);
        EXPECT_EQ(res.ix1, 100);
        EXPECT_EQ(res.ixn, 200);
        EXPECT_EQ(res.iy1, 2);
        EXPECT_EQ(res.iyn, 2);
        EXPECT_NEAR(res.score, sum, 1e-3 * sum);
    }
}

TEST(Kindrope, DefaultsTiesAndAnEmptySearch) {
    TempDir dir;
    writeSpectrum(dir, "in.ft1", phasedRows(0, 0));
    RunResult r = runIn(dir, "kindrope -in in.ft1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, 10), "0.00 0.00 ");
    // Data that are all zero score the same everywhere: the first trial stays.
    writeSpectrum(dir, "zero.ft1", std::vector<float>(2 * kSize * kRows, 0.0f));
    r = runIn(dir, "kindrope -in zero.ft1 -xP0First -10 -xP0Last 10 -xP0Step 5");
    EXPECT_EQ(r.out.substr(0, 11), "-10.00 0.00") << r.out;
    // P1 first above P1 last: no trial, the score stays at its start and
    // the output equals the input.
    writeSpectrum(dir, "in2.ft1", phasedRows(20, 10));
    r = runIn(dir, "kindrope -in in2.ft1 -out same.ft1 -xP1First 5 -xP1Last 0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, 10), "0.00 0.00 ");
    EXPECT_TRUE(has(r.out, "score -1.000000e+16\n")) << r.out;
    EXPECT_EQ(readBytes(dir.file("same.ft1")), readBytes(dir.file("in2.ft1")));
}

TEST(Kindrope, AdjustmentBy180ReportsTheFlippedPhase) {
    TempDir dir;
    // Negative lines: phased by the only trial they stay negative, so P0
    // moves by 180 towards zero; the plane is written with the searched P0.
    struct Case {
        double p0;
        const char *expected;
    } cases[] = {{30, "-150.00 "}, {-30, "150.00 "}, {0, "180.00 "}};
    for (const Case &c : cases) {
        writeSpectrum(dir, "neg.ft1", phasedRows(c.p0, 0, -1.0));
        char args[160];
        snprintf(args, sizeof args, "kindrope -in neg.ft1 -out neg.out -rms -xP0First %g -xP0Last %g", c.p0, c.p0);
        const RunResult r = runIn(dir, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.substr(0, std::string(c.expected).size()), c.expected) << r.out;
        EXPECT_NEAR(readVl(dir.file("neg.out")).data[130], -lineAt(130, 0, 1.0).real(), 1e-3);
        // -noadj180 keeps the searched value.
        const RunResult kept = runIn(dir, std::string(args) + " -noadj180");
        EXPECT_EQ(parse(kept.out).p0, c.p0);
    }
}

TEST(Kindrope, BaselineOffsetsAreRemovedBeforeScoring) {
    TempDir dir;
    // A constant offset on the real part: taken off the region 1..60, which
    // holds no line, the search finds the phase again.
    writeSpectrum(dir, "off.ft1", phasedRows(40, 0, 1.0, 2.0));
    const std::string search = "kindrope -in off.ft1 -xP0First -90 -xP0Last 90 -xP0Step 5";
    RunResult r = runIn(dir, search + " -ord 0 -bx1 1 -bxn 60");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NEAR(parse(r.out).p0, 40, 5);
    r = runIn(dir, search + " -ord 1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NEAR(parse(r.out).p0, 40, 5);
    // Without the baseline the offset decides instead.
    r = runIn(dir, search);
    EXPECT_GT(std::fabs(parse(r.out).p0 - 40), 10) << r.out;
}

TEST(Kindrope, Refusals) {
    TempDir dir;
    writeSpectrum(dir, "real.ft1", std::vector<float>(kSize * kRows, 1.0f), false);
    writeSpectrum(dir, "in.ft1", phasedRows(0, 0));
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"-in none.ft1", "Kindrope Error Finding Input Data none.ft1\n"},
        {"", "Kindrope Error Finding Input Data \n"},
        {"-in real.ft1", "Kindrope Error: the X axis of real.ft1 must be complex.\n"},
        {"-in in.ft1 -xP0Step 0", "Kindrope Error: phase steps must be above 0.\n"},
        {"-in in.ft1 -out /nonexistent/dir/out.ft1", "Kindrope Error Creating Output File /nonexistent/dir/out.ft1\n"},
        // Widths that no int holds, refused before they are converted.
        {"-in in.ft1 -bdx 1e30", "Kindrope Error: the -bdx width 1e30 is out of range.\n"},
        {"-in in.ft1 -bdx -1e30", "Kindrope Error: the -bdx width -1e30 is out of range.\n"},
        {"-in in.ft1 -bdx inf", "Kindrope Error: the -bdx width inf is out of range.\n"},
        {"-in in.ft1 -window nan", "Kindrope Error: the -window width nan is out of range.\n"},
        {"-in in.ft1 -window 1e30hz", "Kindrope Error: the -window width 1e30hz is out of range.\n"},
        {"-in in.ft1 -out out.ft1 -window -inf", "Kindrope Error: the -window width -inf is out of range.\n"},
    };
    for (const Case &c : cases) {
        const RunResult r = runIn(dir, std::string("kindrope ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_TRUE(has(r.out, c.message)) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.ft1")));
    const RunResult help = runIn(dir, "kindrope -help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.err, " -window   w       [8]        Auto Baseline Correction Window (Hz ppm pts %).\n"));
}

}  // namespace
