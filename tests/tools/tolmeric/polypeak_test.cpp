// The quadratic peak fit on boxes sampled from exact quadratics, whose
// vertex, height and half-height width are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "tools/tolmeric/polypeak.h"

using namespace vl;

namespace {

template <typename F>
std::string captureStdout(F f) {
    vltest::StreamCapture capture(STDOUT_FILENO);
    f();
    return capture.text();
}

}  // namespace

namespace {

// Samples of h - sum a_d (u_d - v_d)^2 + cross on a box, minus the value of
// the largest sample, as the caller hands them over.
struct Box {
    std::vector<float> values;
    int n[3];
    int at[3] = {0, 0, 0};
    double vmax = 0;
};

Box sample(int nx, int ny, int nz, double h, const double *a, const double *v, double cxy) {
    Box b{{}, {nx, ny, nz}};
    std::vector<double> raw;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double u[3] = {i - v[0], j - v[1], k - v[2]};
                raw.push_back(h - a[0] * u[0] * u[0] - a[1] * u[1] * u[1] - a[2] * u[2] * u[2] + cxy * u[0] * u[1]);
            }
    size_t top = 0;
    for (size_t i = 1; i < raw.size(); ++i)
        if (std::fabs(raw[i]) > std::fabs(raw[top])) top = i;
    b.vmax = raw[top];
    b.at[0] = int(top % nx);
    b.at[1] = int(top / nx % ny);
    b.at[2] = int(top / (nx * ny));
    for (double x : raw) b.values.push_back(float(x - b.vmax));
    return b;
}

}  // namespace

TEST(PolyPeak, OneDimensionalCases) {
    struct Case {
        std::vector<float> values;
        int ix;
        double vmax;
        float pos, width, height;
    };
    const Case cases[] = {
        {{-1, 0, -1}, 1, 2, 1.0f, 2.0f, 2.0f},
        {{-2, 0, -1}, 1, 3, 1.0f + 1.0f / 6, 2.0138f, 3.0417f},
    };
    for (const Case &c : cases) {
        float pos = 0, width = 0, height = 0;
        ASSERT_EQ(polyPeak1D(c.values.data(), 3, c.ix, c.ix, &pos, &width, c.vmax, &height, 1), 0);
        EXPECT_NEAR(pos, c.pos, 1e-4);
        EXPECT_NEAR(width, c.width, 1e-4);
        EXPECT_NEAR(height, c.height, 1e-4);
    }
}

TEST(PolyPeak, VertexOfParaboloidsInTwoAndThreeDimensions) {
    // Vertex off the grid; offsets are the box indices of the maximum, so
    // positions come back as box coordinates.
    const double a[3] = {0.8, 0.3, 1.5}, v[3] = {2.3, 1.8, 1.4};
    const double h = 50;
    const double v2[3] = {v[0], v[1], 0.0};
    Box b = sample(5, 5, 1, h, a, v2, 0.0);
    float px, py, wx, wy, height;
    ASSERT_EQ(
        polyPeak2D(b.values.data(), 5, 5, b.at[0], b.at[1], b.at[0], b.vmax, b.at[1], &px, &py, &wx, &wy, &height, 1),
        0);
    EXPECT_NEAR(px, v[0], 1e-3);
    EXPECT_NEAR(py, v[1], 1e-3);
    EXPECT_NEAR(height, h, 1e-3);
    EXPECT_NEAR(wx, 2 * std::sqrt(h / (2 * a[0])), 1e-3);
    EXPECT_NEAR(wy, 2 * std::sqrt(h / (2 * a[1])), 1e-3);

    b = sample(5, 4, 3, h, a, v, 0.0);
    float p[3], w[3];
    ASSERT_EQ(polyPeakND(b.values.data(), 5, 4, 3, 3, b.at[0], b.vmax, b.at[1], b.at[2], b.at[0], b.at[1], b.at[2],
                         &p[0], &p[1], &p[2], &w[0], &w[1], &w[2], &height, 1),
              0);
    for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(p[d], v[d], 1e-3) << d;
        EXPECT_NEAR(w[d], 2 * std::sqrt(h / (2 * a[d])), 1e-3) << d;
    }
    EXPECT_NEAR(height, h, 1e-3);

    // With a cross term the height is still the model's value at the vertex
    // the pure terms give: h at v shifted by the cross term's pull.
    b = sample(7, 7, 1, h, a, v2, 0.2);
    ASSERT_EQ(
        polyPeak2D(b.values.data(), 7, 7, b.at[0], b.at[1], b.at[0], b.vmax, b.at[1], &px, &py, &wx, &wy, &height, 0),
        0);
    // The fitted model is exact; evaluate it at the returned vertex.
    const double ux = px - v[0], uy = py - v[1];
    EXPECT_NEAR(height, h - a[0] * ux * ux - a[1] * uy * uy + 0.2 * ux * uy, 1e-2);
}

TEST(PolyPeak, DegenerateBoxes) {
    // One sample: no quadratic, the maximum sample stands, no widths.
    const float one[1] = {0.0f};
    float pos = 0, width = 5, height = 0;
    std::string out = captureStdout([&] { polyPeak1D(one, 1, 0, 7, &pos, &width, 4.0, &height, 1); });
    EXPECT_EQ(out, "PEAK Warning: null quadratic solution near X=7\nPEAK Warning: Bad XW Solution.\n");
    EXPECT_EQ(pos, 7.0f);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 4.0f);

    // Flat along Y: the vertex is the maximum sample on both axes.
    std::vector<float> flat;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) flat.push_back(i == 1 ? 0.0f : -1.0f);
    float px, py, wx, wy;
    out = captureStdout([&] { polyPeak2D(flat.data(), 3, 3, 1, 1, 10, 2.0, 20, &px, &py, &wx, &wy, &height, 1); });
    EXPECT_EQ(px, 10.0f);
    EXPECT_EQ(py, 20.0f);
    EXPECT_TRUE(out.find("PEAK Warning: null quadratic solution near X=11 Y=21\n") == 0) << out;
    EXPECT_NE(out.find("PEAK Warning: Bad YW Solution.\n"), std::string::npos) << out;
    EXPECT_NEAR(wx, 2.0f, 1e-4);

    // Other dimension counts write nothing.
    px = -1;
    EXPECT_EQ(polyPeakND(one, 1, 1, 1, 4, 0, 1.0, 0, 0, 0, 0, 0, &px, &py, &py, &wx, &wy, &wy, &height, 1), 0);
    EXPECT_EQ(px, -1.0f);
}
