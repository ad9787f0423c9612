// Decomposition of data cubes into outer products: an exact outer product
// leaves no residual, two components are found one after the other, the
// vectors rebuild the data, and the set-up refuses bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture.h"
#include "engines/deco3d.h"

namespace vl {
namespace {

using Floats = std::vector<float>;

// Lays the cube out with x fastest, then y, then z, so x[i] * y[j] * z[k] sits at index i + nx *
// (j + ny * k). With kX, kY and kZ, index 5 is i = 1, j = 1, k = 0, giving 1 * -2 * 1 = -2.
Floats outer(const Floats &x, const Floats &y, const Floats &z) {
    Floats c;
    for (float zk : z)
        for (float yj : y)
            for (float xi : x) c.push_back(xi * yj * zk);
    return c;
}

// Starts from 0, so an empty vector gives 0 and signs are dropped.
float maxAbs(const Floats &v) {
    float m = 0;
    for (float a : v) m = std::max(m, std::fabs(a));
    return m;
}

// Ties one set-up and its release to a scope. The cube must hold nx * ny * nz values: the copy
// takes its length from the vector, while residual() takes it from the sizes in info.
struct Decomposition {
    Deco3DInfo info;
    Decomposition(const Floats &cube, int nx, int ny, int nz, int comps, int iters = 1) {
        d3Deco3DNull(&info);
        EXPECT_EQ(d3Deco3DInit(&info, nx, ny, nz, comps, iters, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        // The data can go in only after the set-up, when info.cube points to storage.
        std::copy(cube.begin(), cube.end(), info.cube.get());
    }
    ~Decomposition() { d3Deco3DFree(&info); }
    // The decomposition works in place, so this returns the input before a run and what the
    // components leave over after it.
    Floats residual() const { return {info.cube.get(), info.cube.get() + info.nx * info.ny * info.nz}; }
};

const Floats kX = {0.5f, 1.0f, 2.0f, -1.0f}, kY = {3.0f, -2.0f, 1.0f}, kZ = {1.0f, 0.25f};

TEST(Deco3D, ExactOuterProductLeavesNoResidual) {
    const Floats cube = outer(kX, kY, kZ);
    Decomposition d(cube, 4, 3, 2, 1);
    vltest::StreamCapture err;
    ASSERT_EQ(d3Deco3D(&d.info), 0);
    EXPECT_EQ(err.text(), "");
    // The bound scales with the data: the largest value is 2 * 3 * 1 = 6, so 6e-5 may remain.
    EXPECT_LT(maxAbs(d.residual()), 1e-5f * maxAbs(cube));
    // The vectors rebuild the cube, and have the same largest magnitude.
    Floats rebuilt(cube.size(), 0.0f);
    // This adds to its target, which is why rebuilt starts at zero.
    d3Prod3DAdd(rebuilt.data(), d.info.xVecs.get(), d.info.yVecs.get(), d.info.zVecs.get(), 4, 3, 2);
    for (size_t i = 0; i < cube.size(); i++) EXPECT_NEAR(rebuilt[i], cube[i], 1e-5f);
    // The product alone doesn't fix how scale is shared among the vectors. kX peaks at 2 and kZ at
    // 1, so equal peaks show that the scale was evened out.
    EXPECT_NEAR(maxAbs({d.info.xVecs.get(), d.info.xVecs.get() + 4}),
                maxAbs({d.info.zVecs.get(), d.info.zVecs.get() + 2}), 1e-5f);
}

TEST(Deco3D, TwoDimensionalDataAsOnePlane) {
    const Floats cube = outer({1, 2, 3, 4, 5}, {2, -1, 0.5f}, {1});
    Decomposition d(cube, 5, 3, 1, 1);
    d3Deco3D(&d.info);
    EXPECT_LT(maxAbs(d.residual()), 1e-5f * maxAbs(cube));
}

TEST(Deco3D, SecondComponentFitsTheFirstResidual) {
    Floats cube = outer(kX, kY, kZ);
    const Floats second = outer({0, 0.1f, 0, 0.2f}, {0.3f, 0, 0.1f}, {0.2f, 1.0f});
    for (size_t i = 0; i < cube.size(); i++) cube[i] += second[i];
    Decomposition d(cube, 4, 3, 2, 2);
    vltest::StreamCapture err;
    d3Deco3D(&d.info);
    err.text();
    // Both components together rebuild the data minus the final residual.
    Floats rebuilt(cube.size(), 0.0f);
    // Components lie end to end in each array, so component c starts at 4c, 3c and 2c.
    for (int c = 0; c < 2; c++)
        d3Prod3DAdd(rebuilt.data(), d.info.xVecs.get() + 4 * c, d.info.yVecs.get() + 3 * c, d.info.zVecs.get() + 2 * c,
                    4, 3, 2);
    const Floats res = d.residual();
    for (size_t i = 0; i < cube.size(); i++) EXPECT_NEAR(rebuilt[i] + res[i], cube[i], 1e-4f);
    Decomposition one(cube, 4, 3, 2, 1);
    d3Deco3D(&one.info);
    // The sum above would hold even for a poor fit, so this checks that the second component at
    // least halves the largest error.
    EXPECT_LT(maxAbs(res), 0.5f * maxAbs(one.residual()));
}

TEST(Deco3D, ZeroCubeStaysZero) {
    Decomposition d(Floats(24, 0.0f), 4, 3, 2, 1);
    d3Deco3D(&d.info);
    EXPECT_EQ(maxAbs(d.residual()), 0.0f);
    EXPECT_EQ(maxAbs({d.info.xVecs.get(), d.info.xVecs.get() + 4}), 0.0f);
}

TEST(Deco3D, AlternatingLeastSquaresOnAnExactProduct) {
    const Floats cube = outer(kX, kY, kZ);
    Decomposition d(cube, 4, 3, 2, 1, 3);
    vltest::StreamCapture err;
    d3Deco3DM(&d.info);
    const std::string text = err.text();
    EXPECT_NE(text.find("DECO3D X:   1"), std::string::npos);
    EXPECT_NE(text.find("DECO3D End of Iteration 1\n"), std::string::npos);
    // Ten times looser than the bound for d3Deco3D on the same cube.
    EXPECT_LT(maxAbs(d.residual()), 1e-4f * maxAbs(cube));
}

TEST(Deco3DInit, RefusesBadArgumentsAndDefaultsZeroSteps) {
    Deco3DInfo info;
    EXPECT_EQ(d3Deco3DInit(nullptr, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(d3Deco3DInit(&info, 2, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -2);
    EXPECT_EQ(d3Deco3DInit(&info, 2, 2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -3);
    EXPECT_EQ(d3Deco3DInit(&info, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -3);
    EXPECT_EQ(d3Deco3DInit(&info, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // Zeros passed for the steps, tolerance and noise are replaced by defaults.
    EXPECT_FLOAT_EQ(info.xStep, 1e-6f);
    EXPECT_FLOAT_EQ(info.tol, 1e-6f);
    EXPECT_FLOAT_EQ(info.noise, 1.0f);
    EXPECT_EQ(d3Deco3DFree(&info), 0);
    EXPECT_EQ(d3Deco3DFree(nullptr), -1);
}

}  // namespace
}  // namespace vl
