/*
 * Decides whether an array of residuals still holds signal, and estimates a rank by repeating that
 * decision. sigRes gathers the sum of squares and the extremes in one pass and applies the chosen
 * test to them. getPkRank subtracts one peak-shaped product after another from the data and counts
 * how often sigRes still finds something.
 */
#include "restest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/vstats.h"

namespace vl::bexilor {

const char *testName(int test) {
    switch (test) {
    case TestChi: return "Chi Squared";
    case TestMaxRes: return "Max Residual";
    case TestExplained: return "Explained Variance";
    case TestMaxChi: return "Max Residual and Chi-Square";
    default: return "No Test";
    }
}

int ResidualTester::sigRes(const float *r, int n, int later) {
    if (test == TestNone || n < 1) return 0;
    double sumSq = 0;
    float lo = r[0], hi = r[0];
    for (int i = 0; i < n; i++) {
        sumSq += double(r[i]) * r[i];
        lo = std::min(lo, r[i]);
        hi = std::max(hi, r[i]);
    }
    // Passes when the p from fitTest is at most 1 - confidence, so about 0.05 for a confidence of
    // 0.95.
    const auto chiSquare = [&] {
        float p = 0;
        fitTest(n, 0, &p, static_cast<float>(sumSq), noise);
        return 1.0f - p >= confidence ? 1 : 0;
    };
    const bool beyondThreshold = std::fabs(lo) > threshold || std::fabs(hi) > threshold;
    switch (test) {
    case TestChi: return chiSquare();
    case TestMaxRes: return beyondThreshold ? 1 : 0;
    // The expected noise share is taken off the sum of squares, and the first call (later = 0)
    // only stores the result. With a reference of 1000 and confidence 0.95, a remainder of 100
    // explains 0.90 and is significant, while 40 explains 0.96 and is not.
    case TestExplained: {
        const double explained = std::max(0.0, sumSq - double(n) * noise * noise);
        if (!later) {
            reference = explained;
            return 0;
        }
        if (reference == 0.0) return 0;
        return confidence > 1.0 - explained / reference ? 1 : 0;
    }
    case TestMaxChi:
        if (!beyondThreshold) return 0;
        // Without a noise value the threshold alone decides.
        return noise == 0.0f ? 1 : chiSquare();
    default: return 0;
    }
}

// Overwrites data with what remains. The tester is passed by value, so its changed confidence and
// reference do not reach the caller.
int getPkRank(float *data, int *rank, int m, int l, ResidualTester tester) {
    const int64_t total = int64_t{m} * l;
    std::vector<float> x, y, peak;
    try {
        x.resize(m);
        y.resize(l);
        peak.resize(total);
    } catch (const std::bad_alloc &) {
        printf("GetPkRank Error allocating memory.\n");
        return 1;
    }
    const int d = *rank < 1 ? 2 : *rank + 1;
    // Divides the allowed error by d: a starting rank of -1 gives d = 2 and turns 0.95 into 0.975.
    tester.confidence = 1.0f - (1.0f - tester.confidence) / d;
    *rank = tester.sigRes(data, static_cast<int>(total), 0) ? 1 : 0;
    for (int pass = 0; pass < std::min(m, l); pass++) {
        const int64_t at =
            std::max_element(data, data + total, [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - data;
        const int j = static_cast<int>(at / m), i = static_cast<int>(at % m);
        // Dividing by the absolute peak height makes both profiles 1 or both -1 at the peak, so
        // their product is 1 there and the sign is left to the factor a. All-zero data use 1 to
        // avoid dividing by zero.
        const float q = data[at] == 0.0f ? 1.0f : std::fabs(data[at]);
        for (int k = 0; k < m; k++) x[k] = data[int64_t{j} * m + k] / q;
        for (int v = 0; v < l; v++) y[v] = data[int64_t{v} * m + i] / q;
        double cross = 0, norm = 0;
        for (int v = 0; v < l; v++)
            for (int k = 0; k < m; k++) {
                const int64_t e = int64_t{v} * m + k;
                peak[e] = x[k] * y[v];
                cross += double(peak[e]) * data[e];
                norm += double(peak[e]) * peak[e];
            }
        // The least squares height of the product over all points, not just the value at the peak.
        const float a = norm == 0.0 ? 1.0f : static_cast<float>(cross / norm);
        for (int64_t e = 0; e < total; e++) data[e] -= a * peak[e];
        if (!tester.sigRes(data, static_cast<int>(total), 1)) break;
        ++*rank;
    }
    return 0;
}

}  // namespace vl::bexilor
