// DX, INTEG, SMO and FSH on vectors written by the test, against closed
// forms worked out in numpy: differences and running sums of polynomials,
// window means of a parabola, and a sinusoid moved by a fraction of a point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Complex vectors of n points: real 2k + 1 + v, imaginary 3k^2 + 3k + 1.
DataSet polynomials(int n, int vectors) {
    // Both parts are differences of powers: 2k + 1 = (k + 1)^2 - k^2 and 3k^2 + 3k + 1 = (k + 1)^3
    // - k^3. Their running sums are therefore plain squares and cubes. The vector number v shifts
    // only the real part.
    DataSet d = makeData({n, vectors}, {true, false});
    for (int v = 0; v < vectors; v++) {
        std::vector<float> vec;
        for (int k = 0; k < n; k++) vec.push_back(float(2 * k + 1 + v));
        for (int k = 0; k < n; k++) vec.push_back(float(3 * k * k + 3 * k + 1));
        d.vectors.push_back(vec);
    }
    return d;
}

// The script must set n before this text, because the last line uses it as soon as it is read.
const char *kRows = R"PY(
def rows(path, n):
    h, x = read(path)
    x = x.reshape(-1, 2, n)
    return h, x[:, 0, :], x[:, 1, :]
k = np.arange(n, dtype=float)
)PY";

TEST(DerivativeFunction, IntegralAndDerivativeOfPolynomials) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", polynomials(12, 2));
    RUN_OK(dir, "vorlund -in in.dat -fn INTEG -out integ.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn DX -out dx.dat -ov");
    // The two stages do not cancel out. The difference spans two points, so it gives S[k+1] -
    // S[k-1] = x[k+1] + x[k].
    RUN_OK(dir, "vorlund -in in.dat -fn INTEG | vorlund -fn DX -out both.dat -ov");
    // Inner points are x[k+1] - x[k-1], not halved: the imaginary part at k = 1 gives 19 - 1 = 18
    // = 12 + 6. The ends use their one neighbour: 7 - 1 = 6 at the start and 6 x 11 = 66 at the
    // last of 12 points.
    EXPECT_NUMPY_OK(dir, "check.py", std::string("n = 12\n") + kRows + R"PY(
h, r, i = rows('integ.dat', n)
# Running sums: of 2k + 1 the square (k + 1)^2, of 3k^2 + 3k + 1 the cube.
check('integral real 0', r[0], (k + 1) ** 2, 1e-3)
check('integral real 1', r[1], (k + 1) ** 2 + (k + 1), 1e-3)
check('integral imag', i, np.tile((k + 1) ** 3, (2, 1)), 1e-3)
h, r, i = rows('dx.dat', n)
# Central differences of a line are twice its slope, of 3k^2 + 3k + 1 they
# are 12k + 6; the ends are one-sided.
check('derivative real', r[:, 1:-1], np.full((2, n - 2), 4.0), 0)
check('derivative real ends', r[:, [0, -1]], np.full((2, 2), 2.0), 0)
check('derivative imag', i[0, 1:-1], 12 * k[1:-1] + 6, 1e-3)
check('derivative imag ends', i[0, [0, -1]], [6, 6 * (n - 1)], 1e-3)
# The derivative of the running sum: x[k+1] + x[k] inside.
h, r, i = rows('both.dat', n)
x = 2 * k + 1
check('derivative of integral', r[0, 1:-1], x[1:-1] + x[2:], 1e-3)
)PY");
}

TEST(DerivativeFunction, OnePointVectorsHaveNoSlope) {
    vltest::TempDir dir;
    DataSet d = makeData({1, 2}, {false, false});
    // With no neighbour on either side the difference is exactly 0, while the running sum is the
    // point itself.
    d.vectors = {{5}, {-2}};
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn DX -out dx.dat -ov");
    EXPECT_EQ(readOutput(dir, "dx.dat").data, (std::vector<float>{0, 0}));
    RUN_OK(dir, "vorlund -in in.dat -fn INTEG -out integ.dat -ov");
    EXPECT_EQ(readOutput(dir, "integ.dat").data, (std::vector<float>{5, -2}));
}

TEST(SmoothFunction, WindowMeansOfAParabola) {
    vltest::TempDir dir;
    const int n = 16;
    DataSet d = makeData({n, 1}, {true, false});
    std::vector<float> vec;
    for (int k = 0; k < n; k++) vec.push_back(float(k * k));
    // A constant stays constant under any mean, so a change here would show that values of the
    // real part had leaked into the imaginary one.
    for (int k = 0; k < n; k++) vec.push_back(5.0f);
    d.vectors.push_back(vec);
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn SMO -out smo.dat -ov");
    // -n counts points on each side, so 2 means a window of five; the default is 1, a window of
    // three.
    RUN_OK(dir, "vorlund -in in.dat -fn SMO -n 2 -out smo2.dat -ov");
    // -center gives the data less its window mean, which turns the constant part into zeros.
    RUN_OK(dir, "vorlund -in in.dat -fn SMO -center -out centre.dat -ov");
    // At the ends the window is cut off, not wrapped or padded: the first point is (0 + 1) / 2 =
    // 0.5 and the last (196 + 225) / 2 = 210.5.
    EXPECT_NUMPY_OK(dir, "check.py", std::string("n = 16\n") + kRows + R"PY(
def window_mean(x, w):
    return np.array([x[max(0, j - w):j + w + 1].mean() for j in range(len(x))])
x = k ** 2
h, r, i = rows('smo.dat', n)
# Three points inside, k^2 + 2/3 in closed form; two at each end.
check('inside', r[0, 1:-1], k[1:-1] ** 2 + 2.0 / 3.0, 1e-4)
check('ends', r[0, [0, -1]], [0.5, ((n - 2) ** 2 + (n - 1) ** 2) / 2.0], 1e-4)
check('constant imaginary', i[0], np.full(n, 5.0), 1e-6)
h, r, i = rows('smo2.dat', n)
check('width 2', r[0], window_mean(x, 2), 1e-3)
h, r, i = rows('centre.dat', n)
check('centred', r[0], x - window_mean(x, 1), 1e-4)
check('centred constant', i[0], np.zeros(n), 1e-6)
)PY");
}

// A sinusoid of whole periods: moving it by s points is a phase step of
// 2 pi f s / n, exactly.
DataSet sinusoid(int n, double f, bool frequency) {
    DataSet d = makeData({n, 2}, {false, false});
    for (int v = 0; v < 2; v++) {
        std::vector<float> vec;
        // The two vectors hold f and f + 1 periods. With whole periods the end joins the start
        // smoothly, so points shifted in from the other end also fit the closed form.
        for (int k = 0; k < n; k++) vec.push_back(float(std::cos(2 * M_PI * (f + v) * k / n + 0.3)));
        d.vectors.push_back(vec);
    }
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    d.set(vl::NDORIG, 1, 250.0);
    return d;
}

TEST(FrequencyShift, FractionalShiftMovesThePhase) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", sinusoid(32, 3, false));
    RUN_OK(dir, "vorlund -in in.dat -fn FSH -ls 0.25 -out left.dat -ov");
    // A right shift is a negative s: output point k takes the value at k - 1.5. With neither flag,
    // as in the next run, the data must stay as it was.
    RUN_OK(dir, "vorlund -in in.dat -fn FSH -rs 1.5 -out right.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn FSH -out none.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
n = 32
k = np.arange(n)
def moved(s):
    # Output point k takes the input's value at k + s.
    return np.array([np.cos(2 * np.pi * f * (k + s) / n + 0.3) for f in (3, 4)])
for name, s in (('left.dat', 0.25), ('right.dat', -1.5), ('none.dat', 0.0)):
    h, y = read(name)
    check(name, y.reshape(2, n), moved(s), 2e-5)
)PY");
}

TEST(FrequencyShift, CalibrationFollowsTheShift) {
    vltest::TempDir dir;
    DataSet d = sinusoid(32, 3, true);
    // 17 is the middle of 32 points counted from 1, n / 2 + 1.
    d.set(vl::NDCENTER, 1, 17);
    writeData(dir, "in.dat", d);
    // One point to the left moves the centre from 17 to 16. The origin falls by one point's width,
    // 1000 / 32 = 31.25, from 250 to 218.75.
    RUN_OK(dir, "vorlund -in in.dat -fn FSH -ls 1 -sw -out sw.dat -ov");
    const Output o = readOutput(dir, "sw.dat");
    EXPECT_FLOAT_EQ(o.get(vl::NDCENTER, 1), 16.0f);
    EXPECT_FLOAT_EQ(o.get(vl::NDORIG, 1), 250.0f - 1000.0f / 32);
    // Without -sw the data still shifts but the origin keeps its exact value.
    RUN_OK(dir, "vorlund -in in.dat -fn FSH -ls 1 -out nosw.dat -ov");
    EXPECT_EQ(readOutput(dir, "nosw.dat").get(vl::NDORIG, 1), 250.0f);
}

}  // namespace
}  // namespace functest
