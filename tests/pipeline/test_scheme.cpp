// A whole processing scheme: a hypercomplex 2D FID through zero fill, FT,
// phase and transpose along X and then along Y, compared point by point
// with a 2D spectrum computed here.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr double PI = 3.14159265;

// Zero fill to twice the length, transform, turn by p0 degrees.
std::vector<cfloat> process(std::vector<cfloat> x, double p0) {
    const int n = static_cast<int>(x.size());
    x.resize(2 * n);
    auto s = directDFT(x);
    for (auto &c : s) c *= std::polar(1.0, p0 * M_PI / 180.0);
    return s;
}

TEST(Scheme2D, PeakPositionsAndPhasesMatchDirectComputation) {
    const int nx = 32, ny = 8;         // complex points along X and Y
    const double fx = 5, fy = 2;       // cycles over the acquisition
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
           "vorlund -in fid -fn ZF -zf 1 | vorlund -fn FT"
           " | vorlund -fn PS -p0 -30 -p1 0 | vorlund -fn TP"
           " | vorlund -fn ZF -zf 1 | vorlund -fn FT"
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
    const Output o = readOutput(dir, "spec");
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

}  // namespace
