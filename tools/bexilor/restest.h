// Residual tests of the principal component analysis, and the estimate of
// the number of significant components by peeling rank-one peaks off the
// data until the residual is no longer significant.
#pragma once

namespace vl::bexilor {

enum ResidualTest { TestNone = 0, TestChi = 1, TestMaxRes = 2, TestExplained = 3, TestMaxChi = 4 };

const char *testName(int test);

// The settings of the tests, and the reference of the explained-variance
// test, which the first call of a run stores.
struct ResidualTester {
    int test = TestNone;
    float noise = 0.0f, threshold = 0.0f, confidence = 0.95f;
    double reference = 0.0;

    // 1 when the residual of n values is significant. The first call of a
    // run (later 0) stores the explained-variance reference.
    int sigRes(const float *residual, int n, int later);
};

// Estimates the rank of an m by l column matrix (l vectors of m values); the
// matrix is left with the peaks removed. 0, or 1 when memory is short.
int getPkRank(float *data, int *rank, int m, int l, ResidualTester tester);

}  // namespace vl::bexilor
