// Window functions on vectors of ones, so that the output is the window
// itself, compared with the closed form of each shape; the region, the
// first-point scale, inversion, and the header record that -hdr reuses.
#include <gtest/gtest.h>

#include <functional>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr int N = 24;
constexpr double PI = 3.14159265;
constexpr double SW = 1000.0;  // NDSW of X in the fixture

// A complex time-domain vector of ones (real and imaginary).
DataSet ones(bool isComplex = true, int apod = N, bool frequency = false) {
    DataSet d = makeData({N, 1}, {isComplex, false});
    // Complex data lie as N real values followed by N imaginary ones, so point i has its imaginary
    // part at N + i. Real data carry N values alone.
    d.vectors.push_back(std::vector<float>(isComplex ? 2 * N : N, 1.0f));
    // The valid size may be less than N. A time-domain window without -start or -size then covers
    // just the first apod points; once the transform flag is set, it covers the whole vector.
    d.set(vl::NDAPOD, 1, apod);
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    return d;
}

using Shape = std::function<double(int)>;

// The text after -fn, the expected weight at 0-based point i, and the code and three parameters
// that the run must leave in the header.
struct WindowCase {
    const char *name;
    // GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
    // messages rather than the raw bytes of the struct.
    friend void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.name; }
    std::string fn;
    Shape shape;
    int code;
    float q1, q2, q3;  // recorded parameters
};

// The angle runs from PI * off at point 0 to PI * end at point N - 1, so the steps divide by 23,
// not 24. With off 0.5, end 0.98 and pw 2 the weight falls from 1 to about 0.004.
double sineBell(int i, double off, double end, double pw) {
    return std::pow(std::sin(PI * off + PI * (end - off) * i / (N - 1)), pw);
}

// Each ramp includes both its zero and its one. With t1 = 4 points 0 to 3 get 0, 1/3, 2/3, 1; with
// t2 = 6 points 18 to 23 go from 1 down to 0. A length of 0 skips the ramp, but a length of 1
// would give 0/0.
double trapezoid(int i, int t1, int t2) {
    double f = 1.0;
    if (i < t1) f *= double(i) / (t1 - 1);
    if (i >= N - t2) f *= double(N - 1 - i) / (t2 - 1);
    return f;
}

class WindowShape : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowShape, MultipliesBothPartsAndRecordsWindow) {
    const WindowCase &c = GetParam();
    TempDir dir;
    writeData(dir, "in", ones());
    RUN_OK(dir, "vorlund -in in -fn " + c.fn + " -out out");
    const Output o = readOutput(dir, "out");
    // This must be fatal, because the loop below indexes up to 2 * N - 1 and would read past the
    // end of a shorter output.
    ASSERT_EQ(o.data.size(), size_t(2 * N));
    for (int i = 0; i < N; i++) {
        EXPECT_NEAR(o.data[i], c.shape(i), 1e-5) << c.name << " point " << i;
        EXPECT_NEAR(o.data[N + i], c.shape(i), 1e-5) << c.name << " imaginary " << i;
    }
    EXPECT_EQ(o.get(vl::NDAPODCODE, 1), c.code);
    EXPECT_NEAR(o.get(vl::NDAPODQ1, 1), c.q1, 1e-6);
    EXPECT_NEAR(o.get(vl::NDAPODQ2, 1), c.q2, 1e-6);
    EXPECT_NEAR(o.get(vl::NDAPODQ3, 1), c.q3, 1e-6);
    // No case passes -c, so the first-point record stays 0, which stands for a scale of 1.
    EXPECT_EQ(o.get(vl::NDC1, 1), 0.0f);
}

// Where a shape takes a position it is 1-based: -loc 6 puts the apex of TRI at i = 5, where both
// of its branches would give 1. The APOD cases expect the same codes and parameters as SP and EM,
// since -qName accepts either a name or a code number.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowShape,
    ::testing::Values(
        WindowCase{"EM", "EM -lb 5", [](int i) { return std::exp(-PI * 5 * i / SW); }, 2, 5, 0, 0},
        WindowCase{"GM", "GM -g1 20 -g2 40 -g3 0.3",
                   [](int i) {
                       // g is zero at 0.3 * 23 = 6.9, so the Gaussian factor peaks between points
                       // 6 and 7 while the other term keeps growing with i.
                       const double g = 40 * 1.8867186517951802 * (0.3 * (N - 1) - i) / SW;
                       return std::exp(PI * 20 * i / SW - g * g);
                   },
                   3, 20, 40, 0.3f},
        WindowCase{"GMB", "GMB -lb -20 -gb 0.2",
                   [](int i) {
                       // The acquisition time counts N intervals here, not N - 1: 24 / 1000 =
                       // 0.024 s. The exponent peaks at t = 0.2 * aq = 0.0048 s, which is 4.8
                       // points.
                       const double t = i / SW, aq = N / SW, a = -PI * -20 / (2 * 0.2 * aq);
                       return std::exp(-PI * -20 * t - a * t * t);
                   },
                   7, -20, 0.2f, 0},
        WindowCase{"SP", "SP -off 0.5 -end 0.98 -pow 2", [](int i) { return sineBell(i, 0.5, 0.98, 2); }, 1, 0.5f,
                   0.98f, 2},
        WindowCase{"SPDefaults", "SINE", [](int i) { return sineBell(i, 0, 1, 1); }, 1, 0, 1, 1},
        WindowCase{"TM", "TM -t1 4 -t2 6", [](int i) { return trapezoid(i, 4, 6); }, 4, 4, 6, 0},
        WindowCase{"TMC", "TM -cos -t1 3 -t2 3",
                   [](int i) {
                       if (i == 0 || i == N - 1) return 0.0;
                       // The middle of a three-point ramp lies at half of the quarter turn: 1 -
                       // cos²(45°) = 0.5.
                       if (i == 1 || i == N - 2) return 1 - std::pow(std::cos(1.570796325 / 2), 2);
                       return 1.0;
                   },
                   9, 3, 3, 0},
        WindowCase{"TRI", "TRI -loc 6 -lHi 0.25 -rHi 0.5",
                   [](int i) { return i < 6 ? 0.25 + i * 0.75 / 5 : 1 + (i - 5) * -0.5 / (N - 6); }, 6, 6, 0.25f, 0.5f},
        WindowCase{"TRIApexInMiddle", "TRI",
                   [](int i) { return i < 12 ? double(i) / 11 : 1.0 - double(i - 11) / (N - 12); }, 6, N / 2, 0, 0},
        WindowCase{"JMODCosine", "JMOD -cos -j 30 -lb 4",
                   [](int i) { return std::sin(PI * 0.5 + PI * 30 * i / SW) * std::exp(-PI * 4 * i / SW); }, 8, 0.5f,
                   30, 4},
        // -off is read after -cos and wins over it.
        WindowCase{"JMODOffset", "JMOD -cos -off 0.25 -j 30 -lb 4",
                   [](int i) { return std::sin(PI * 0.25 + PI * 30 * i / SW) * std::exp(-PI * 4 * i / SW); }, 8, 0.25f,
                   30, 4},
        WindowCase{"APODByName", "APOD -qName SP -q1 0.5 -q2 0.98 -q3 2",
                   [](int i) { return sineBell(i, 0.5, 0.98, 2); }, 1, 0.5f, 0.98f, 2},
        WindowCase{"APODByNumber", "APOD -qName 2 -q1 5", [](int i) { return std::exp(-PI * 5 * i / SW); }, 2, 5, 0,
                   0}),
    [](const auto &info) { return std::string(info.param.name); });

// Sine modulation turns each point by -90 degrees as it weights it.
TEST(Window, SineModulationSwapsParts) {
    TempDir dir;
    DataSet d = ones();
    // Unequal parts reveal both the swap and its sign: (1 + 2i) times -i is 2 - i, so the real
    // output is 2w and the imaginary output is -w.
    for (int i = 0; i < N; i++) d.vectors[0][N + i] = 2.0f;  // real 1, imaginary 2
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn JMOD -sin -j 30 -out out");
    const Output o = readOutput(dir, "out");
    for (int i = 0; i < N; i++) {
        const double w = std::sin(PI * 30 * i / SW);
        EXPECT_NEAR(o.data[i], w * 2.0, 1e-5) << i;
        EXPECT_NEAR(o.data[N + i], -w * 1.0, 1e-5) << i;
    }
}

TEST(Window, RealDataUseTwiceTheSweepWidth) {
    TempDir dir;
    writeData(dir, "in", ones(false));
    RUN_OK(dir, "vorlund -in in -fn EM -lb 5 -out out");
    const Output o = readOutput(dir, "out");
    // The time step of real data is half as long, so the decay is slower: the last point is about
    // 0.835, where complex data would give about 0.697.
    for (int i = 0; i < N; i++) EXPECT_NEAR(o.data[i], std::exp(-PI * 5 * i / (2 * SW)), 1e-6) << i;
}

TEST(Window, RegionDefaultsAndOutsideValue) {
    struct Case {
        const char *name;
        DataSet data;
        std::string flags;
        // -start counts from 1, so -start 5 -size 8 means first = 4 and covers points 4 to 11.
        // Clamping -3 to 1 leaves the size at 8 instead of shortening the region.
        int first, count;  // the windowed region, 0-based
        float outside;
    };
    const Case cases[] = {
        {"time domain: valid size", ones(true, 10), "", 0, 10, 0.0f},
        {"time domain, -one", ones(true, 10), "-one", 0, 10, 1.0f},
        {"spectrum: whole vector", ones(true, 10, true), "", 0, N, 0.0f},
        {"explicit region", ones(true), "-start 5 -size 8", 4, 8, 0.0f},
        {"start clamped to 1", ones(true), "-start -3 -size 8", 0, 8, 0.0f},
    };
    for (const Case &c : cases) {
        TempDir dir;
        writeData(dir, "in", c.data);
        RUN_OK(dir, "vorlund -in in -fn SP -off 0.5 " + c.flags + " -out out");
        const Output o = readOutput(dir, "out");
        for (int i = 0; i < N; i++) {
            const int k = i - c.first;
            // The bell is stretched over the region, not the vector: it is 1 at k = 0 and falls to
            // 0 at k = count - 1. In the -one case point 9 is therefore 0 and point 10 jumps back
            // to 1.
            const double want = k >= 0 && k < c.count ? std::sin(PI * 0.5 + PI * 0.5 * k / (c.count - 1)) : c.outside;
            EXPECT_NEAR(o.data[i], want, 1e-5) << c.name << " point " << i;
        }
    }
}

TEST(Window, FirstPointScaleAndItsRecord) {
    TempDir dir;
    writeData(dir, "in", ones());
    RUN_OK(dir, "vorlund -in in -fn EM -lb 5 -c 0.5 -out out");
    const Output o = readOutput(dir, "out");
    EXPECT_NEAR(o.data[0], 0.5, 1e-6);
    EXPECT_NEAR(o.data[N], 0.5, 1e-6);
    EXPECT_NEAR(o.data[1], std::exp(-PI * 5 / SW), 1e-6);
    // The header holds the scale minus one, 0.5 - 1 = -0.5.
    EXPECT_EQ(o.get(vl::NDC1, 1), -0.5f);
}

// A second stage with -hdr -inv divides by the recorded window, first-point
// scale included, and leaves the record as it found it.
TEST(Window, HeaderInverseUndoesRecordedWindow) {
    // None of these windows reaches zero within the vector, which the division needs; a plain SINE
    // or TM would lose its end points for good.
    for (const std::string fn :
         {"EM -lb 7 -c 2", "GM -g1 10 -g2 20 -g3 0.1 -c 0.5", "SP -off 0.3 -end 0.9", "TRI -loc 9 -lHi 0.5 -rHi 0.5"}) {
        TempDir dir;
        DataSet d = ones();
        for (int i = 0; i < N; i++) d.vectors[0][i] = 1.0f + 0.1f * i;
        writeData(dir, "in", d);
        // The second command gets the bare function name, so its parameters can come from the
        // header alone.
        const std::string name = fn.substr(0, fn.find(' '));
        RUN_OK(dir, "vorlund -in in -fn " + fn + " -out windowed");
        RUN_OK(dir, "vorlund -in windowed -fn " + name + " -hdr -inv -out back");
        const Output windowed = readOutput(dir, "windowed"), back = readOutput(dir, "back");
        expectNear(back.data, d.vectors[0], 1e-4, fn);
        for (int code : {vl::NDAPODCODE, vl::NDAPODQ1, vl::NDAPODQ2, vl::NDAPODQ3, vl::NDC1})
            EXPECT_EQ(back.get(code, 1), windowed.get(code, 1)) << fn << " code " << code;
    }
}

TEST(Window, HeaderValuesYieldToGivenFlags) {
    TempDir dir;
    writeData(dir, "in", ones());
    RUN_OK(dir, "vorlund -in in -fn EM -lb 5 -c 2 | vorlund -fn EM -hdr -c 0.5 -out out");
    const Output o = readOutput(dir, "out");
    const double w1 = std::exp(-PI * 5 / SW);
    EXPECT_NEAR(o.data[1], w1 * w1, 1e-6);
    // The given 0.5 replaces the recorded 2 in the second stage, hence 2 * 0.5 = 1; reusing the
    // record would give 4. The -lb of 5 is not given again, so it does come from the header, and
    // point 1 is weighted twice.
    EXPECT_NEAR(o.data[0], 2.0 * 0.5, 1e-6);
    EXPECT_EQ(o.get(vl::NDC1, 1), -0.5f);
    EXPECT_EQ(o.get(vl::NDAPODQ1, 1), 5.0f);
}

// The cosine-square trapezoid is recorded under its own code, so the
// generic window rebuilds it from the header.
TEST(Window, GenericWindowRebuildsTrapezoidFromHeader) {
    TempDir dir;
    writeData(dir, "in", ones());
    RUN_OK(dir, "vorlund -in in -fn TM -cos -t1 5 -t2 4 -out once");
    RUN_OK(dir, "vorlund -in once -fn APOD -hdr -out twice");
    const Output once = readOutput(dir, "once"), twice = readOutput(dir, "twice");
    EXPECT_EQ(once.get(vl::NDAPODCODE, 1), 9.0f);
    // The input was ones, so the first output is the window itself and applying it again gives its
    // square.
    for (int i = 0; i < N; i++) EXPECT_NEAR(twice.data[i], once.data[i] * once.data[i], 1e-6) << i;
}

TEST(Window, UnknownGenericWindowNameFails) {
    TempDir dir;
    writeData(dir, "in", ones());
    auto r = runIn(dir, "vorlund -in in -fn APOD -qName BELL -out out");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Keyword Error"), std::string::npos) << r.err;
}

TEST(Window, HelpOfGenericWindowListsShapes) {
    TempDir dir;
    auto r = runIn(dir, "vorlund -fn APOD -help");
    EXPECT_EQ(r.status, 1);
    // The match runs on to the Notes line, so a shape added to the list, removed or reordered
    // fails here.
    EXPECT_NE(r.err.find("Apodization Functions (-qName):\n SP EM GM TM ZE TRI GMB JMOD TMC\nNotes:"),
              std::string::npos)
        << r.err;
}

}  // namespace

namespace {

// With -df the sine bell is centred on the filter delay of the directly
// acquired axis, and the delay used is recorded.
TEST(Window, SineBellFollowsFilterDelay) {
    TempDir dir;
    DataSet d = ones();
    d.hdr[vl::FDDMXVAL] = 2.0f;
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn SP -off 0.1 -end 0.9 -df -out out");
    const Output o = readOutput(dir, "out");
    // The start is moved back by one step: 0.1 - 0.8 / 22 is about 0.0636.
    const double off = 0.1 - (0.9 - 0.1) / (N - 2.0);
    for (int i = 0; i < N; i++) {
        // Distance is taken from point 2, the delay set above, so points 0 and 4 get the same
        // weight. The last point is 21/23 of the way along and does not reach -end.
        const double u = std::abs(i - 2.0) / (N - 1);
        EXPECT_NEAR(o.data[i], std::sin(PI * off + PI * (0.9 - off) * u), 1e-5) << i;
    }
    EXPECT_EQ(o.hdr[vl::FDF2APODDF], 2.0f);
}

}  // namespace
