// Whole processing schemes: a hypercomplex 2D FID through window, zero
// fill, FT, phase and transpose along X and then along Y, compared point by
// point with a 2D spectrum computed here; and WFT against the same steps
// done by hand.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr double PI = 3.14159265;

// The cosine bell of SP -off 0.5 over n points.
double bell(int i, int n) { return std::sin(PI * 0.5 + PI * 0.5 * i / (n - 1)); }

// Window, zero fill to twice the length, transform, turn by p0 degrees.
std::vector<cfloat> process(std::vector<cfloat> x, double p0) {
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; i++) x[i] *= bell(i, n);
    x.resize(2 * n);
    auto s = directDFT(x);
    for (auto &c : s) c *= std::polar(1.0, p0 * M_PI / 180.0);
    return s;
}

TEST(Scheme2D, PeakPositionsAndPhasesMatchDirectComputation) {
    const int nx = 32, ny = 8;    // complex points along X and Y
    const double fx = 5, fy = 2;  // cycles over the acquisition
    const double phaseX = 30, phaseY = -50;
    DataSet d = makeData({nx, 2 * ny}, {true, true});
    d.set(vl::NDAPOD, 2, ny);
    d.set(vl::NDTDSIZE, 2, ny);
    d.set(vl::FD2DPHASE, 0, 2);
    // States rows: the cosine and the sine modulation of each Y increment.
    std::vector<std::vector<cfloat>> rows;
    for (int ty = 0; ty < ny; ty++)
        for (int part = 0; part < 2; part++) {
            const double argY = 2 * PI * fy * ty / ny + phaseY * PI / 180;
            const double yMod = (part == 0 ? std::cos(argY) : std::sin(argY)) * std::exp(-ty / 6.0);
            std::vector<cfloat> row(nx);
            for (int tx = 0; tx < nx; tx++)
                row[tx] = yMod * std::polar(std::exp(-tx / 15.0), 2 * PI * fx * tx / nx + phaseX * PI / 180);
            rows.push_back(row);
            d.vectors.push_back(joined(row));
        }
    TempDir dir;
    writeData(dir, "fid", d);
    RUN_OK(dir,
           "vorlund -in fid -fn SP -off 0.5 -end 1 -pow 1 | vorlund -fn ZF -zf 1 | vorlund -fn FT"
           " | vorlund -fn PS -p0 -30 -p1 0 | vorlund -fn TP"
           " | vorlund -fn SP -off 0.5 -end 1 -pow 1 | vorlund -fn ZF -zf 1 | vorlund -fn FT"
           " | vorlund -fn PS -p0 50 -p1 0 -di | vorlund -fn TP -out spec");

    // Expected: X processing of every row, then Y processing of the real
    // parts of X paired as (cosine row, sine row).
    std::vector<std::vector<cfloat>> xSpec;
    for (const auto &row : rows) xSpec.push_back(process(row, -30));
    const int sx = 2 * nx, sy = 2 * ny;
    std::vector<float> want(size_t(sx) * sy);
    for (int k = 0; k < sx; k++) {
        std::vector<cfloat> y(ny);
        for (int ty = 0; ty < ny; ty++) y[ty] = cfloat(xSpec[2 * ty][k].real(), xSpec[2 * ty + 1][k].real());
        const auto ySpec = process(y, 50);
        for (int m = 0; m < sy; m++) want[size_t(m) * sx + k] = static_cast<float>(ySpec[m].real());
    }
    // -di on the hypercomplex data keeps the imaginary part of the other
    // axis: after the transpose back X is complex, its real part as above.
    const Output raw = readOutput(dir, "spec");
    ASSERT_EQ(raw.data.size(), 2 * want.size());
    EXPECT_EQ(raw.get(vl::FDQUADFLAG), 0.0f);
    Output o = raw;
    o.data.clear();
    for (int m = 0; m < sy; m++)
        o.data.insert(o.data.end(), raw.data.begin() + size_t(m) * 2 * sx, raw.data.begin() + size_t(m) * 2 * sx + sx);
    ASSERT_EQ(o.data.size(), want.size());
    EXPECT_EQ(o.get(vl::NDSIZE, 1), sx);
    EXPECT_EQ(o.get(vl::NDSIZE, 2), sy);
    EXPECT_EQ(o.get(vl::FDDIMORDER1), 2.0f);
    EXPECT_EQ(o.get(vl::NDFTFLAG, 1), 1.0f);
    EXPECT_EQ(o.get(vl::NDFTFLAG, 2), 1.0f);
    EXPECT_NEAR(o.get(vl::NDP0, 1), -30.0, 1e-4);
    EXPECT_NEAR(o.get(vl::NDP0, 2), 50.0, 1e-4);
    double scale = 0;
    for (float w : want) scale = std::max(scale, double(std::abs(w)));
    for (size_t i = 0; i < want.size(); i++) ASSERT_NEAR(o.data[i], want[i], 1e-4 * scale) << "point " << i;

    // Phased to absorption: the largest value is positive, at the
    // frequencies' places (left of centre), with equal neighbours.
    const size_t peak = std::max_element(o.data.begin(), o.data.end()) - o.data.begin();
    const int px = static_cast<int>(peak % sx), py = static_cast<int>(peak / sx);
    EXPECT_EQ(px, sx / 2 - 2 * static_cast<int>(fx));
    EXPECT_EQ(py, sy / 2 - 2 * static_cast<int>(fy));
    EXPECT_GT(o.data[peak], 0.0f);
    EXPECT_NEAR(o.data[peak - 1], o.data[peak + 1], 1e-2 * o.data[peak]);
}

TEST(CombinedTransform, WftEqualsWindowZeroFillTransformPhase) {
    const int n = 16;
    DataSet d = makeData({n, 2}, {true, false});
    std::vector<std::vector<cfloat>> fids;
    for (int v = 0; v < 2; v++) {
        std::vector<cfloat> x(n);
        for (int j = 0; j < n; j++) x[j] = std::polar(std::exp(-j / 9.0), 2 * PI * 3 * j / n + v);
        fids.push_back(x);
        d.vectors.push_back(joined(x));
    }
    TempDir dir;
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn WFT -qName SP -q1 0.5 -q2 1 -q3 1 -zf 1 -p0 25 -out spec");
    const Output o = readOutput(dir, "spec");
    for (int v = 0; v < 2; v++) expectNear(points(o.vector(v, 4 * n), true), process(fids[v], 25), 2e-4, "WFT");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), 2 * n);
    EXPECT_EQ(o.get(vl::NDFTFLAG, 1), 1.0f);
    EXPECT_EQ(o.get(vl::NDAPODCODE, 1), 1.0f);
    EXPECT_NEAR(o.get(vl::NDP0, 1), 25.0, 1e-5);
}

TEST(CombinedTransform, HelpShowsEachMember) {
    TempDir dir;
    auto r = runIn(dir, "vorlund -fn WFT -help");
    EXPECT_EQ(r.status, 1);
    const size_t title = r.err.find("WFT: Combined APOD, FT, ZF, PS:\n");
    const size_t apod = r.err.find("APOD: Generic Apodization Window."), zf = r.err.find("ZF: Extend By Zero Filling;");
    const size_t ft = r.err.find("FT: Complex Fourier Transform."), ps = r.err.find("PS: Phase Correction.");
    ASSERT_NE(title, std::string::npos) << r.err;
    EXPECT_TRUE(title < apod && apod < zf && zf < ft && ft < ps && ps != std::string::npos) << r.err;
}

}  // namespace
