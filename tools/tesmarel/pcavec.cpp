/*
 * Pulls principal components one at a time out of a column-ordered float matrix. scaledata2
 * prepares the matrix in place with the figures from getMeanVar; each pcafactor call then
 * alternates ytimest and ptimesx until check_conv sees the scores settle or the pass limit is
 * reached. pcaresidual finally subtracts the component, so a further call on the same matrix
 * yields the next one. Nothing is allocated or remembered between calls: the caller supplies the
 * arrays, and sums run in double before they are stored as float.
 */
#include "pcavec.h"

#include <cmath>

namespace vl::tesmarel {

namespace {

constexpr int kMaxPasses = 50;
constexpr double kConvergence = 1e-6;

double sumSquares(const float *v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; i++) s += static_cast<double>(v[i]) * v[i];
    return s;
}

}  // namespace

void ytimest(const float *X, const float *t, float *p, int nObj, int nVar) {
    const double tt = sumSquares(t, nObj);
    for (int j = 0; j < nVar; j++) {
        double s = 0.0;
        const float *column = X + static_cast<long>(j) * nObj;
        for (int i = 0; i < nObj; i++) s += static_cast<double>(column[i]) * t[i];
        p[j] = tt == 0.0 ? 0.0f : static_cast<float>(s / tt);
    }
}

void ptimesx(const float *X, const float *p, float *t, int nObj, int nVar) {
    const double pp = sumSquares(p, nVar);
    for (int i = 0; i < nObj; i++) {
        double s = 0.0;
        for (int j = 0; j < nVar; j++) s += static_cast<double>(X[static_cast<long>(j) * nObj + i]) * p[j];
        t[i] = pp == 0.0 ? 0.0f : static_cast<float>(s / pp);
    }
}

void normalize(float *v, int n, float *norm) {
    *norm = static_cast<float>(std::sqrt(sumSquares(v, n)));
    // An all-zero vector stays as it is, with norm 0, instead of turning into NaN.
    if (*norm == 0.0f) return;
    for (int i = 0; i < n; i++) v[i] /= *norm;
}

void copyvek(const float *source, float *destination, int n) {
    for (int i = 0; i < n; i++) destination[i] = source[i];
}

int check_conv(const float *t, const float *tOld, int n, bool *converged) {
    const double tt = sumSquares(t, n);
    if (tt == 0.0) return 1;
    // The squared change is judged against n times the squared length of t: with n = 100 and tt =
    // 4, diff has to fall below 4e-4.
    double diff = 0.0;
    for (int i = 0; i < n; i++) diff += (static_cast<double>(t[i]) - tOld[i]) * (static_cast<double>(t[i]) - tOld[i]);
    *converged = diff / (n * tt) < kConvergence;
    return 0;
}

void pcaresidual(float *X, const float *t, const float *p, int nObj, int nVar) {
    for (int j = 0; j < nVar; j++) {
        float *column = X + static_cast<long>(j) * nObj;
        for (int i = 0; i < nObj; i++) column[i] -= t[i] * p[j];
    }
}

void pcafactor(float *X, float *t, float *p, float *tOld, int nObj, int nVar) {
    float norm = 0.0f;
    copyvek(X, t, nObj);
    ytimest(X, t, p, nObj, nVar);
    normalize(p, nVar, &norm);
    ptimesx(X, p, t, nObj, nVar);
    copyvek(t, tOld, nObj);
    bool converged = false;
    // The pass before the loop counts towards the limit, so the loop runs at most 49 times; its
    // scores sit in tOld for the first comparison.
    for (int pass = 1; pass < kMaxPasses && !converged; pass++) {
        ytimest(X, t, p, nObj, nVar);
        normalize(p, nVar, &norm);
        ptimesx(X, p, t, nObj, nVar);
        check_conv(t, tOld, nObj, &converged);
        copyvek(t, tOld, nObj);
    }
    pcaresidual(X, t, p, nObj, nVar);
}

void getMeanVar(const float *v, long n, float *mean, float *variance) {
    double sum = 0.0, squares = 0.0;
    for (long i = 0; i < n; i++) {
        sum += v[i];
        squares += static_cast<double>(v[i]) * v[i];
    }
    *mean = n > 0 ? static_cast<float>(sum / n) : 0.0f;
    *variance = n > 0 ? static_cast<float>((squares - sum * sum / n) / n) : 0.0f;
}

void scaledata2(float *X, int nObj, int nVar, float *means, float *deviations, bool center, bool scale) {
    for (int j = 0; j < nVar; j++) {
        float *column = X + static_cast<long>(j) * nObj;
        float variance = 0.0f;
        getMeanVar(column, nObj, &means[j], &variance);
        // Rounding can leave a constant column with a slightly negative variance, which would make
        // the square root NaN.
        deviations[j] = variance > 0.0f ? std::sqrt(variance) : 0.0f;
        const float offset = center ? means[j] : 0.0f;
        const float factor = !scale ? 1.0f : (deviations[j] == 0.0f ? 0.0f : 1.0f / deviations[j]);
        for (int i = 0; i < nObj; i++) column[i] = (column[i] - offset) * factor;
    }
}

}  // namespace vl::tesmarel
