// RS, LS, CS, MIR and INTERPOL on short labelled vectors whose results are
// written out point by point, the calibration kept with -sw, and the sizes
// and values of linear interpolation against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

using V = std::vector<float>;

// One complex vector: the real part as given, the imaginary part the same
// values plus 10.
DataSet labelled(const V &real) {
    DataSet d = makeData({int(real.size()), 1}, {true, false});
    V vec = real;
    // The imaginary values follow as a block after all the real ones, not interleaved, so {1, 2}
    // becomes 1 2 11 12. The expected vectors below are built in the same layout.
    for (float x : real) vec.push_back(x + 10.0f);
    d.vectors.push_back(vec);
    return d;
}

// Turns the expected real part into the expected imaginary part. A negated label grows away from
// zero, since -6 stands for -(6) and its partner is -(16). Zero stays zero because it marks a
// filled point, so no label may itself be 0.
V plus10(const V &v) {
    V out;
    for (float x : v) out.push_back(x == 0.0f ? 0.0f : x < 0.0f ? x - 10.0f : x + 10.0f);
    return out;
}

// The cases include shifts of the whole length and beyond it, which leave only zeros, and circular
// shifts, where -neg and -inv flip the sign of just the points that wrap round. With both -rs 2
// and -ls 3 the result is that of -ls 3 alone, not a net shift of one.
TEST(ShiftFunctions, LabelledPoints) {
    // a .. h are 1 .. 8; imaginary points are 11 .. 18 and move alike.
    const V abcdefgh = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char *fn;
        V want;
    } cases[] = {
        {"RS -rs 3", {0, 0, 0, 1, 2, 3, 4, 5}},
        {"LS -ls 3", {4, 5, 6, 7, 8, 0, 0, 0}},
        {"RS -rs 8", V(8, 0.0f)},
        {"LS -ls 20", V(8, 0.0f)},
        {"CS -rs 3", {6, 7, 8, 1, 2, 3, 4, 5}},
        {"CS -rs 3 -neg", {-6, -7, -8, 1, 2, 3, 4, 5}},
        {"CS -rs 3 -inv", {-6, -7, -8, 1, 2, 3, 4, 5}},
        {"CS -ls 3", {4, 5, 6, 7, 8, 1, 2, 3}},
        {"CS -rs 2 -ls 3", {4, 5, 6, 7, 8, 1, 2, 3}},
    };
    vltest::TempDir dir;
    writeData(dir, "in.dat", labelled(abcdefgh));
    for (const Case &c : cases) {
        RUN_OK(dir, std::string("vorlund -in in.dat -fn ") + c.fn + " -out out.dat -ov");
        V want = c.want;
        const V imag = plus10(c.want);
        want.insert(want.end(), imag.begin(), imag.end());
        // Exact comparison works because the labels are small whole numbers that are only moved or
        // negated.
        EXPECT_EQ(readOutput(dir, "out.dat").data, want) << c.fn;
    }
}

TEST(MirrorFunction, LabelledPoints) {
    // a b c d are 1 2 3 4; the imaginary part 11 12 13 14.
    struct Case {
        const char *flags;
        // Both parts are written out because plus10 cannot derive the -ps0-0 case: its mirrored
        // points keep their sign in the real part and change it in the imaginary part.
        V real, imag;
    } cases[] = {
        {"", {1, 2, 3, 4, 4, 3, 2, 1}, {11, 12, 13, 14, 14, 13, 12, 11}},
        {"-right", {4, 3, 2, 1, 1, 2, 3, 4}, {14, 13, 12, 11, 11, 12, 13, 14}},
        {"-invr", {1, 2, 3, 4, -4, -3, -2, -1}, {11, 12, 13, 14, -14, -13, -12, -11}},
        {"-right -invl", {-4, -3, -2, -1, 1, 2, 3, 4}, {-14, -13, -12, -11, 11, 12, 13, 14}},
        {"-center", {3, 4, 1, 2, 3, 4, 1, 2}, {13, 14, 11, 12, 13, 14, 11, 12}},
        {"-ps90-180", {-3, -4, 1, 2, 3, 4, -1, -2}, {-13, -14, 11, 12, 13, 14, -11, -12}},
        {"-ps0-0", {4, 3, 2, 1, 2, 3, 4}, {-14, -13, -12, 11, 12, 13, 14}},
    };
    vltest::TempDir dir;
    writeData(dir, "in.dat", labelled({1, 2, 3, 4}));
    for (const Case &c : cases) {
        RUN_OK(dir, std::string("vorlund -in in.dat -fn MIR ") + c.flags + " -out out.dat -ov");
        const Output o = readOutput(dir, "out.dat");
        V want = c.real;
        want.insert(want.end(), c.imag.begin(), c.imag.end());
        EXPECT_EQ(o.data, want) << c.flags;
        // The header's size must follow the output: 8 points in general, but 7 for -ps0-0, where
        // the first input point is shared by both halves and appears once.
        EXPECT_EQ(o.get(vl::NDSIZE, 1), float(c.real.size())) << c.flags;
    }
}

// A 1024-point vector of the given domain with a calibrated X axis.
DataSet calibrated(int n, bool frequency) {
    DataSet d = makeData({n, 1}, {true, false});
    d.vectors.push_back(V(2 * n, 1.0f));
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    // Smaller than the 1024 points of the vector, so that a right shift by 30 shows the limit
    // (1030 is held to 1024) and a left shift by 30 shows the plain subtraction (970).
    d.set(vl::NDAPOD, 1, 1000);
    d.set(vl::NDTDSIZE, 1, 1000);
    d.set(vl::NDCAR, 1, 4.7);
    d.set(vl::NDOBS, 1, 500.0);
    d.set(vl::NDSW, 1, 6000.0);
    d.set(vl::NDCENTER, 1, n / 2 + 1);
    // The origin is the frequency of the last point, in Hz. For n = 1024 the carrier is at point
    // 513, 511 points before the end, which gives 2350 - 2994.14 = -644.14.
    d.set(vl::NDORIG, 1, 4.7 * 500.0 - 6000.0 * (n - n / 2 - 1) / n);
    return d;
}

// Time-domain shifts change the valid sizes, frequency-domain shifts the centre and origin. The
// cases without -sw expect the input's values back.
TEST(ShiftFunctions, SweepWidthAdjustment) {
    vltest::TempDir dir;
    writeData(dir, "time.dat", calibrated(1024, false));
    writeData(dir, "freq.dat", calibrated(1024, true));
    struct Case {
        const char *run;
        int parm;
        double want;
    } cases[] = {
        {"-in time.dat -fn RS -rs 30 -sw", vl::NDAPOD, 1024},
        {"-in time.dat -fn RS -rs 30 -sw", vl::NDTDSIZE, 1024},
        {"-in time.dat -fn LS -ls 30 -sw", vl::NDAPOD, 970},
        {"-in time.dat -fn LS -ls 30", vl::NDAPOD, 1000},
        {"-in freq.dat -fn RS -rs 2 -sw", vl::NDCENTER, 515},
        {"-in freq.dat -fn RS -rs 2 -sw", vl::NDORIG, 4.7 * 500 - 6000.0 * 511 / 1024 + 6000.0 * 2 / 1024},
        {"-in freq.dat -fn LS -ls 2 -sw", vl::NDCENTER, 511},
        {"-in freq.dat -fn CS -ls 4 -sw", vl::NDCENTER, 509},
        {"-in freq.dat -fn CS -ls 4 -sw", vl::NDORIG, 4.7 * 500 - 6000.0 * 511 / 1024 - 6000.0 * 4 / 1024},
        {"-in freq.dat -fn CS -ls 4", vl::NDCENTER, 513},
    };
    for (const Case &c : cases) {
        RUN_OK(dir, std::string("vorlund ") + c.run + " -out out.dat -ov");
        // The tolerance grows with the value but stays below the change under test: about 0.5 for
        // a centre of 515 that moved by 2, and about 0.6 for an origin that moved by 11.7 Hz.
        EXPECT_NEAR(readOutput(dir, "out.dat").get(c.parm, 1), c.want, 1e-3 * (1 + std::fabs(c.want))) << c.run;
    }
    // Mirror image of a spectrum on the left: twice the points over twice
    // the width, the carrier where it was relative to the input.
    RUN_OK(dir, "vorlund -in freq.dat -fn MIR -sw -out mir.dat -ov");
    const Output m = readOutput(dir, "mir.dat");
    EXPECT_FLOAT_EQ(m.get(vl::NDSW, 1), 12000.0f);
    EXPECT_EQ(m.get(vl::NDCENTER, 1), 513.0f + 1024.0f);
    EXPECT_EQ(m.get(vl::NDFTSIZE, 1), 2048.0f);
    EXPECT_EQ(m.get(vl::NDZF, 1), -2048.0f);
    // Twice the width over twice the points keeps the spacing in Hz, and the centre is still 511
    // points before the end, so the origin equals the input's -644.14.
    EXPECT_NEAR(m.get(vl::NDORIG, 1), 4.7 * 500 - 12000.0 * (2048 - 1537) / 2048, 1e-2);
}

TEST(InterpolateFunction, SizesAndValues) {
    vltest::TempDir dir;
    DataSet three = makeData({3, 1}, {false, false});
    three.vectors = {{0, 1, 2}};
    writeData(dir, "three.dat", three);
    // The end points stay in place, so the step is (3 - 1) / (5 - 1) = 0.5 input points.
    RUN_OK(dir, "vorlund -in three.dat -fn INTERPOL -size 5 -out five.dat -ov");
    EXPECT_EQ(readOutput(dir, "five.dat").data, (V{0, 0.5f, 1, 1.5f, 2}));

    DataSet d = makeData({100, 2}, {true, false});
    for (int v = 0; v < 2; v++) {
        V vec;
        for (int k = 0; k < 200; k++) vec.push_back(float(std::sin(0.37 * k + v) * (1 + 0.01 * k)));
        d.vectors.push_back(vec);
    }
    writeData(dir, "in.dat", d);
    struct Case {
        const char *flags;
        // Expected points from 100: doubled by default, 100 + 10 with -pad, 300 raised to the next
        // power of two with -auto, 100 x 4 with -zf 2. The sizes must differ from each other,
        // because they name the output files.
        int size;
    } cases[] = {{"", 200},       {"-pad 10", 110}, {"-size 300 -auto", 512},
                 {"-zf -1", 100}, {"-zf 2", 400},   {"-size 37", 37}};
    // The script grows by one check per case and runs once after the loop, so the output files
    // have to remain until then.
    std::string script = R"PY(
h, x = read('in.dat')
x = x.reshape(2, 2, 100)
def resampled(size):
    at = np.linspace(0, 99, size)
    return np.array([[np.interp(at, np.arange(100), p) for p in v] for v in x])
)PY";
    for (const Case &c : cases) {
        const std::string out = "size" + std::to_string(c.size) + ".dat";
        RUN_OK(dir, std::string("vorlund -in in.dat -fn INTERPOL ") + c.flags + " -out " + out + " -ov");
        EXPECT_EQ(readOutput(dir, out).get(vl::NDSIZE, 1), float(c.size)) << c.flags;
        script += "h, y = read('" + out + "')\ncheck('" + c.flags + "', y.reshape(2, 2, " + std::to_string(c.size) +
                  "), resampled(" + std::to_string(c.size) + "), 1e-5)\n";
    }
    EXPECT_NUMPY_OK(dir, "check.py", script);

    // The boundary case: 100 - 100 leaves exactly zero points, which must be refused with a
    // message.
    const auto r = runIn(dir, "vorlund -in in.dat -fn INTERPOL -pad -100 -out bad.dat -ov");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("INTERPOL Error: final size 0 is less than one point."), std::string::npos) << r.err;
}

TEST(InterpolateFunction, SweepWidthKeepsEachSignalAtItsPpm) {
    vltest::TempDir dir;
    writeData(dir, "freq.dat", calibrated(1024, true));
    writeData(dir, "time.dat", calibrated(1024, false));
    // Points 1 and 1024 move to 1 and 1500, so 1499 steps now span what 1023 did and the width
    // must become about 5998.1 Hz for each ppm to hold. The old centre, 513, lands near 751.2,
    // while the header holds the whole number 751.
    RUN_OK(dir, "vorlund -in freq.dat -fn INTERPOL -size 1500 -sw -out freq_out.dat -ov");
    RUN_OK(dir, "vorlund -in time.dat -fn INTERPOL -sw -out time_out.dat -ov");
    const Output f = readOutput(dir, "freq_out.dat");
    EXPECT_FLOAT_EQ(f.get(vl::NDCAR, 1), 4.7f);
    EXPECT_EQ(f.get(vl::NDCENTER, 1), 751.0f);
    EXPECT_EQ(f.get(vl::NDAPOD, 1), 750.0f);
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
def ppm(h, k):
    # 1-based point k of the X axis; sizes, widths and origins of the header.
    n, sw, orig, obs = h[99], h[100], h[101], h[119]
    return (orig + (n - k) * sw / n) / obs
h, x = read('freq.dat')
hy, y = read('freq_out.dat')
p = np.array([1.0, 100.0, 512.5, 1024.0])
q = (p - 1) * (1500 - 1) / (1024 - 1) + 1
check('ppm of moved points', ppm(hy, q), ppm(h, p), 1e-5)
hy, y = read('time_out.dat')
# Time domain: the carrier sits on the centre point of the 2048 points.
check('time-domain centre', ppm(hy, 1025), 4.7, 1e-5)
)PY");
}

}  // namespace
}  // namespace functest
