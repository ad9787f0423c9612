// ostravel on peak tables written here: the simulated signals against the
// closed form of a decaying complex exponential, the spectrum numpy makes
// of them, the plane layout and file series of 2D and 3D output, the table
// options and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "numpyref.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// The signal of one axis: A d(k) exp(-i w k) / S, with the frequency w of
// position p on an f-point spectrum, exponential decay of width lw points
// and S the mean decay.
std::vector<std::complex<double>> axisSignal(int n, int f, double p, double lw, double a) {
    const double omega = (p - (f / 2 + 1)) * 2 * std::numbers::pi / f, rate = -std::numbers::pi * lw / f;
    double mean = 0;
    for (int k = 0; k < n; k++) mean += std::exp(rate * k) / n;
    std::vector<std::complex<double>> out;
    for (int k = 0; k < n; k++) out.push_back(a * std::exp(rate * k) * std::polar(1.0, -omega * k) / mean);
    return out;
}

void expectNear(float got, double want, const std::string &where) {
    EXPECT_NEAR(got, want, 1e-4 * (1 + std::fabs(want))) << where;
}

class Ostravel : public ::testing::Test {
protected:
    void table(const std::string &vars, const std::string &rows, const std::string &name = "peaks.tab") {
        std::string format;
        for (size_t i = 0, n = 0; i <= vars.size(); i++)
            if (i == vars.size() || vars[i] == ' ') format += n++ ? " %f" : "%f";
        writeText(dir.file(name), "VARS " + vars + "\nFORMAT " + format + "\n\n" + rows);
    }
    RunResult ostravel(const std::string &args) { return runIn(dir, "ostravel " + args); }
    TempDir dir;
};

TEST_F(Ostravel, OneDimensionAgainstTheClosedFormAndNumpysSpectrum) {
    table("X_AXIS XW HEIGHT", "300 4 10\n");
    const RunResult r = ostravel("-in peaks.tab -ndim 1 -xN 1024 -xT 512 -out fid.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData v = readVl(dir.file("fid.dat"));
    ASSERT_EQ(v.data.size(), 1024u);
    EXPECT_EQ(v.axis(AxisWord::SIZE, 1), 512);
    EXPECT_EQ(v.axis(AxisWord::APOD, 1), 512);
    EXPECT_EQ(v.axis(AxisWord::TDSIZE, 1), 512);
    const auto want = axisSignal(512, 1024, 300, 4, 10);
    for (int k = 0; k < 512; k++) {
        expectNear(v.data[k], want[k].real(), "real " + std::to_string(k));
        expectNear(v.data[512 + k], want[k].imag(), "imag " + std::to_string(k));
    }
    // numpy: the signal transformed with the positive exponent, zero
    // frequency in the middle, first point halved, peaks at point 300 with
    // a half-height width of 4 points.
    writeDoubles(dir.file("re.f64"), std::vector<double>(v.data.begin(), v.data.begin() + 512));
    writeDoubles(dir.file("im.f64"), std::vector<double>(v.data.begin() + 512, v.data.end()));
    const std::vector<double> ref = numpyResult(dir, R"py(
x = np.fromfile("re.f64") + 1j * np.fromfile("im.f64")
x[0] *= 0.5
s = np.fft.fftshift(np.fft.ifft(x, 1024)).real
top = int(np.argmax(s))
half = s[top] / 2
def cross(i, step):
    while s[i + step] >= half:
        i += step
    return i + step * (s[i] - half) / (s[i] - s[i + step])
np.asarray([top + 1, cross(top, 1) - cross(top, -1)], float).tofile("result.f64")
)py");
    ASSERT_EQ(ref.size(), 2u);
    EXPECT_EQ(ref[0], 300);
    EXPECT_NEAR(ref[1], 4.0, 0.05);
}

TEST_F(Ostravel, TwoDimensionalPlaneLayoutAndHeader) {
    table("X_AXIS Y_AXIS XW YW HEIGHT", "20 10 3 2 5\n40 25 2 4 -2\n");
    const RunResult r = ostravel("-in peaks.tab -xN 64 -xT 32 -yN 32 -yT 16 -yP0 90");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData v = splitVl(r.out);
    ASSERT_EQ(v.data.size(), 4u * 32 * 16);
    EXPECT_EQ(v.axis(AxisWord::SIZE, 1), 32);
    EXPECT_EQ(v.axis(AxisWord::SIZE, 2), 32);  // 2 x 16: real and imaginary rows
    EXPECT_EQ(v.axis(AxisWord::P0, 2), 0);     // phases are in the signals
    // Each row pair j: X real and imaginary runs times Y real, then times Y
    // imaginary; the Y signal carries the 90 degree phase.
    std::vector<std::complex<double>> plane(32 * 16 * 2);
    const struct { double x, y, xw, yw, h; } peaks[] = {{20, 10, 3, 2, 5}, {40, 25, 2, 4, -2}};
    for (const auto &p : peaks) {
        const auto xs = axisSignal(32, 64, p.x, p.xw, p.h);
        auto ys = axisSignal(16, 32, p.y, p.yw, 1);
        for (auto &y : ys) y *= std::polar(1.0, -std::numbers::pi / 2);
        for (int j = 0; j < 16; j++)
            for (int i = 0; i < 32; i++) {
                plane[(2 * j) * 32 + i] +=
                    std::complex<double>(xs[i].real() * ys[j].real(), xs[i].imag() * ys[j].real());
                plane[(2 * j + 1) * 32 + i] +=
                    std::complex<double>(xs[i].real() * ys[j].imag(), xs[i].imag() * ys[j].imag());
            }
    }
    for (int row = 0; row < 32; row++)
        for (int i = 0; i < 32; i++) {
            expectNear(v.data[64 * row + i], plane[row * 32 + i].real(), "re " + std::to_string(row));
            expectNear(v.data[64 * row + 32 + i], plane[row * 32 + i].imag(), "im " + std::to_string(row));
        }
}

TEST_F(Ostravel, ThreeDimensionsAsAPlaneSeriesAndAsOneFile) {
    table("X_AXIS Y_AXIS Z_AXIS XW YW ZW HEIGHT", "5 3 2 1 1 1 7\n");
    const std::string sizes = "-in peaks.tab -ndim 3 -xN 16 -xT 8 -yN 8 -yT 4 -zN 4 -zT 3";
    ASSERT_EQ(ostravel(sizes + " -out ft/test%03d.fid").status, 0);
    ASSERT_EQ(ostravel(sizes + " -out one.fid").status, 0);
    const std::vector<uint8_t> one = readBytes(dir.file("one.fid"));
    const size_t plane = 4 * 8 * 4;
    ASSERT_EQ(one.size(), 2048 + 6 * plane * 4);
    // Z time point z: real plane 2z + 1, imaginary plane 2z + 2, each with
    // its header; the single file holds the same planes in that order.
    const auto zs = axisSignal(3, 4, 2, 1, 1);
    const auto xs = axisSignal(8, 16, 5, 1, 7), ys = axisSignal(4, 8, 3, 1, 1);
    const double xy = xs[1].real() * ys[2].real();  // point x = 1 of row pair 2, Y real
    for (int c = 0; c < 6; c++) {
        char name[32];
        snprintf(name, sizeof name, "ft/test%03d.fid", c + 1);
        const VlData v = readVl(dir.file(name));
        ASSERT_EQ(v.data.size(), plane) << name;
        EXPECT_EQ(v.hdr[PIPEFLAG], 0) << name;
        const double z = c % 2 == 0 ? zs[c / 2].real() : zs[c / 2].imag();
        expectNear(v.data[2 * 2 * 8 + 1], xy * z, name);
        std::vector<float> fromOne(plane);
        std::memcpy(fromOne.data(), one.data() + 2048 + c * plane * 4, plane * 4);
        EXPECT_EQ(fromOne, v.data) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("ft/test007.fid")));
    EXPECT_EQ(readVl(dir.file("one.fid")).hdr[PIPEFLAG], 1);
}

TEST_F(Ostravel, TableOptions) {
    // XTW wins over XW; a J column of 0 is no modulation; -xOff 11 adds 10
    // points; -scale 0 divides by the point count.
    table("X_AXIS XW XTW X_COSJ1 HEIGHT", "50 9 2 0 3\n");
    RunResult r = ostravel("-in peaks.tab -ndim 1 -xN 128 -xT 64 -xOff 11 -scale 0");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData v = splitVl(r.out);
    auto want = axisSignal(64, 128, 60, 2, 3.0 / 64);
    for (int k = 0; k < 64; k += 7) expectNear(v.data[k], want[k].real(), "offset " + std::to_string(k));

    // -axis YX: the table's Y columns drive the first axis.
    table("X_AXIS Y_AXIS XW YW HEIGHT", "10 30 1 2 4\n");
    r = ostravel("-in peaks.tab -ndim 1 -xN 64 -xT 32 -axis YX");
    ASSERT_EQ(r.status, 0) << r.err;
    v = splitVl(r.out);
    want = axisSignal(32, 64, 30, 2, 4);
    for (int k = 0; k < 32; k += 5) expectNear(v.data[32 + k], want[k].imag(), "axis " + std::to_string(k));

    // A cosine J equal to N - 1 alternates the sign of the points.
    table("X_AXIS XW X_COSJ1 HEIGHT", "33 0 31 1\n");
    r = ostravel("-in peaks.tab -ndim 1 -xN 64 -xT 32");
    ASSERT_EQ(r.status, 0) << r.err;
    v = splitVl(r.out);
    for (int k = 0; k < 32; k++) expectNear(v.data[k], k % 2 ? -1.0 : 1.0, "cosJ " + std::to_string(k));
}

TEST_F(Ostravel, NoTableGivesNoiseOnly) {
    RunResult r = ostravel("-ndim 1 -xN 8192 -xT 4096 -rms 5 -noise 1");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData v = splitVl(r.out);
    double sum = 0, sumSq = 0;
    for (float x : v.data) sum += x, sumSq += double(x) * x;
    const double n = static_cast<double>(v.data.size()), mean = sum / n;
    EXPECT_NEAR(std::sqrt(sumSq / n - mean * mean), 1.0, 0.03);
    EXPECT_EQ(splitVl(ostravel("-ndim 1 -xN 8192 -xT 4096 -rms 5 -noise 1").out).data, v.data);
    r = ostravel("-in None -ndim 1 -xN 16 -xT 8");
    EXPECT_EQ(splitVl(r.out).data, std::vector<float>(16, 0.0f));
}

TEST_F(Ostravel, Refusals) {
    table("X_AXIS XW HEIGHT", "10 1 1\n");
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"-in peaks.tab -xN 64 -xT 32 -yN 16 -yT 8", "Ostravel Error: Insufficient Peak Table Information.\n"},
        {"-in peaks.tab -ndim 1 -xN 64 -xT 32 -hiVar VOL", "Ostravel Error: missing height variable VOL.\n"},
        {"-in peaks.tab -ndim 1 -xN 64 -xT 32 -scaleVar F", "Ostravel Error: missing height scale variable F.\n"},
        {"-in nothing.tab -ndim 1 -xN 64 -xT 32", "Ostravel Error reading nothing.tab\n"},
        {"-in peaks.tab -ndim 1 -xN 64 -xT 32 -xMODE Real",
         "Ostravel Error: Non-Complex Axis 1.\nOstravel Error in header specification.\n"},
        {"-help", "Ostravel Error extracting arguments.\n"},
    };
    for (const Case &c : cases) {
        const RunResult r = ostravel(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << "\n" << r.err;
    }
    // The same 1D table is enough for one dimension.
    EXPECT_EQ(ostravel("-in peaks.tab -ndim 1 -xN 64 -xT 32").status, 0);
    EXPECT_TRUE(has(ostravel("-help").err, "     ft/test%02d%03d.fid  (2D Plane Series).\n"));
}

}  // namespace
