#include "engines/polyfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "numeric/svdpoly.h"

namespace vl {

int polyFit(const float *x, const float *y, int n, int order, float *coef) {
    if (n <= 0 || order < 0) return 1;
    if (svdPoly(x, y, n, std::min(order, n - 1), coef) != 0) {
        std::fprintf(stderr, "SVDPOLY Error performing SVD.\n");
        return 1;
    }
    return 0;
}

// The basis is laid out as a matrix here rather than given as a callback, so
// that the phase travels with the call instead of through shared state.
int cosFit(const float *x, const float *y, int n, int order, float *coef, float p0) {
    if (n <= 0 || order < 0) return 1;
    const int terms = std::min(order, n - 1) + 1;
    const double phase = p0 * 6.2831853 / 360.0;
    TalliedBuffer<float> basis("fit", static_cast<int64_t>(n) * terms);
    if (!basis) return 1;
    for (int i = 0; i < n; ++i)
        for (int j = 1; j <= terms; ++j) basis[static_cast<int64_t>(i) * terms + j - 1] = cosOfX(j, x[i], phase);
    if (svdLSMat(basis.get(), y, n, terms, coef, nullptr, 1) != 0) {
        std::fprintf(stderr, "SVDFUNC Error performing SVD.\n");
        return 1;
    }
    return 0;
}

int polyEval(const float *x, float *y, int n, int order, const float *coef) {
    for (int i = 0; i < n; ++i) {
        double sum = 0.0, power = 1.0;
        for (int k = 0; k <= order; ++k) {
            sum += coef[k] * power;
            power *= x[i];
        }
        y[i] = static_cast<float>(sum);
    }
    return 0;
}

int linBase(float *vector, int n, const int *nodes, int nodeCount, int nodeWidth, float *work) {
    if (nodeCount < 2 || n <= 0) return 0;
    std::copy(vector, vector + n, work);
    auto level = [&](int point) {
        const int lo = std::min(std::max(point - 1 - nodeWidth, 0), n - 1);
        const int hi = std::min(point - 1 + nodeWidth, n - 1);
        if (hi < lo) return 0.0;
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i) sum += work[i];
        return sum / (hi - lo + 1);
    };
    for (int k = 0; k + 1 < nodeCount; ++k) {
        const int a = nodes[k] - 1, b = nodes[k + 1] - 1;
        if (b <= a) continue;
        const double la = level(nodes[k]), lb = level(nodes[k + 1]);
        for (int i = a; i < b; ++i) vector[i] -= static_cast<float>(la + (i - a) * (lb - la) / (b - a));
    }
    const int last = nodes[nodeCount - 1];
    vector[last - 1] -= static_cast<float>(level(last));
    return 0;
}

float powerOfX(int j, double x) { return static_cast<float>(ipower(j - 1, x)); }

float cosOfX(int j, double x, double p0) { return static_cast<float>(std::cos((j - 1) * x + p0)); }

double ipower(int n, double x) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

int polyFitFree() { return svdPolyFree(); }

}  // namespace vl
