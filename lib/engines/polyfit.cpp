#include "engines/polyfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/memory.h"
#include "numeric/svdpoly.h"

namespace vl {

namespace {

// Least squares by Householder QR in double precision, columns scaled to
// unit length first; a column that adds nothing (rank lost) gets 0. a is n
// rows of m, row-major; both a and b are overwritten.
std::vector<double> qrSolve(std::vector<double> &a, std::vector<double> &b, int n, int m) {
    std::vector<double> scale(m, 1.0), x(m, 0.0);
    for (int j = 0; j < m; ++j) {
        double norm = 0.0;
        for (int i = 0; i < n; ++i) norm += a[i * m + j] * a[i * m + j];
        scale[j] = norm > 0.0 ? std::sqrt(norm) : 1.0;
        for (int i = 0; i < n; ++i) a[i * m + j] /= scale[j];
    }
    std::vector<double> diag(m, 0.0);
    for (int k = 0; k < m && k < n; ++k) {
        double norm = 0.0;
        for (int i = k; i < n; ++i) norm += a[i * m + k] * a[i * m + k];
        norm = std::sqrt(norm);
        if (norm == 0.0) continue;
        if (a[k * m + k] < 0) norm = -norm;
        for (int i = k; i < n; ++i) a[i * m + k] /= norm;
        a[k * m + k] += 1.0;
        auto reflect = [&](auto at) {
            double s = 0.0;
            for (int i = k; i < n; ++i) s += a[i * m + k] * at(i);
            s = -s / a[k * m + k];
            for (int i = k; i < n; ++i) at(i) += s * a[i * m + k];
        };
        for (int j = k + 1; j < m; ++j) reflect([&](int i) -> double & { return a[i * m + j]; });
        reflect([&](int i) -> double & { return b[i]; });
        diag[k] = -norm;
    }
    for (int k = std::min(m, n) - 1; k >= 0; --k) {
        if (std::fabs(diag[k]) < 1e-10) continue;
        double s = b[k];
        for (int j = k + 1; j < m; ++j) s -= a[k * m + j] * x[j];
        x[k] = s / diag[k];
    }
    for (int j = 0; j < m; ++j) x[j] /= scale[j];
    return x;
}

}  // namespace

// The fit is made in double precision on the abscissae centred and scaled
// to [-1, 1] (powers of raw abscissae such as 8 ... 15 make the system too
// ill-conditioned for single precision), then expanded into powers of x.
int polyFit(const float *x, const float *y, int n, int order, float *coef) {
    if (n <= 0 || order < 0) return 1;
    const int degree = std::min(order, n - 1), m = degree + 1;
    double lo = x[0], hi = x[0];
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, static_cast<double>(x[i]));
        hi = std::max(hi, static_cast<double>(x[i]));
    }
    const double centre = (lo + hi) / 2, half = hi > lo ? (hi - lo) / 2 : 1.0;
    std::vector<double> a(static_cast<size_t>(n) * m), b(y, y + n);
    for (int i = 0; i < n; ++i) {
        const double t = (x[i] - centre) / half;
        double power = 1.0;
        for (int j = 0; j < m; ++j, power *= t) a[static_cast<size_t>(i) * m + j] = power;
    }
    const std::vector<double> inT = qrSolve(a, b, n, m);
    // sum a_k ((x - c) / h)^k = sum a_k h^-k sum_j C(k, j) x^j (-c)^(k - j)
    std::vector<double> inX(m, 0.0);
    for (int k = 0; k < m; ++k) {
        double binomial = 1.0;
        for (int j = 0; j <= k; ++j) {
            if (j > 0) binomial = binomial * (k - j + 1) / j;
            inX[j] += inT[k] / ipower(k, half) * binomial * ipower(k - j, -centre);
        }
    }
    for (int j = 0; j < m; ++j) coef[j] = static_cast<float>(inX[j]);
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
