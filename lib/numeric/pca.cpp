/*
 * Factors a float matrix one component at a time by alternating projection, as in NIPALS, and a
 * three-way array into an outer product of three vectors. In pcaFactor, scores T (one per column)
 * start from the data, then yTimesT and pTimesX refine the unit-length P (one per row) and T in
 * turn until T settles. The component is then subtracted from X in place, so another call on the
 * same X extracts the next one, and pcaRecon adds it back. pcaFactor3D flattens the cube with
 * xProjPQ, alternates on that matrix, splits the result into P and Q and fits their size to the
 * cube itself.
 */
#include "numeric/pca.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numeric/vutil.h"

namespace vl {

namespace {

const float kDefaultTolerance = 1e-6f;
const int kDefaultIterations = 50;

// Lines of PQ printed so far by this process.
int pqLineCount = 0;

// The cast comes before the multiplication, so offsets past the int range stay correct; at3 does
// the same.
int64_t at2(int y, int x, int nCols) { return static_cast<int64_t>(y) * nCols + x; }
int64_t at3(int z, int y, int x, int ySize, int xSize) { return (static_cast<int64_t>(z) * ySize + y) * xSize + x; }

// Change of the scores since the previous iteration, relative to their size.
float convergence(const float *T, const float *prevT, int n) {
    float diff = 0.0f, size = 0.0f;
    for (int x = 0; x < n; ++x) {
        diff += (T[x] - prevT[x]) * (T[x] - prevT[x]);
        size += T[x] * T[x];
    }
    // Squared change over squared size and length: T (3, 4) after (3, 3) gives 1 / (25 * 2) =
    // 0.02. All-zero scores give 0, which passes as converged.
    return size == 0.0f ? 0.0f : diff / (size * n);
}

// Rows of M (nRows x nCols) times T, normalised to unit length.
void unitProjection(const float *M, const float *T, float *out, int nCols, int nRows) {
    yTimesT(M, T, out, nCols, nRows);
    float norm;
    normalize(out, nRows, &norm);
}

// The row holding the element of largest magnitude (first on ties).
int rowOfLargest(const float *M, int nCols, int nRows) {
    // Reads M[0] at once, so callers must rule out an empty matrix first.
    float best = std::fabs(M[0]);
    int row = 0;
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nCols; ++x)
            if (std::fabs(M[at2(y, x, nCols)]) > best) {
                best = std::fabs(M[at2(y, x, nCols)]);
                row = y;
            }
    return row;
}

}  // namespace

// With P of unit length these sums are the least squares scores, so no division by P'P is needed.
// The output must not overlap the inputs.
int pTimesX(const float *X, const float *P, float *out, int nCols, int nRows) {
    for (int x = 0; x < nCols; ++x) {
        float sum = 0.0f;
        for (int y = 0; y < nRows; ++y) sum += X[at2(y, x, nCols)] * P[y];
        out[x] = sum;
    }
    return 0;
}

int yTimesT(const float *X, const float *T, float *out, int nCols, int nRows) {
    for (int y = 0; y < nRows; ++y) {
        float sum = 0.0f;
        for (int x = 0; x < nCols; ++x) sum += X[at2(y, x, nCols)] * T[x];
        out[y] = sum;
    }
    return 0;
}

int pcaResidual(float *X, const float *T, const float *P, int nCols, int nRows) {
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nCols; ++x) X[at2(y, x, nCols)] -= T[x] * P[y];
    return 0;
}

int pcaRecon(float *X, const float *T, const float *P, int nCols, int nRows) {
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nCols; ++x) X[at2(y, x, nCols)] += T[x] * P[y];
    return 0;
}

int findNorm(const float *v, int n, float *norm) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += v[i] * v[i];
    *norm = n < 1 ? 0.0f : std::sqrt(sum);
    return 0;
}

// A zero norm is reported with 1 and leaves v alone, whereas normalize returns 0 in that case and
// shows it only through *norm.
int normVec(float *v, int n, float norm) {
    if (norm == 0.0f) return 1;
    for (int i = 0; i < n; ++i) v[i] /= norm;
    return 0;
}

int normalize(float *v, int n, float *norm) {
    findNorm(v, n, norm);
    if (*norm != 0.0f) {
        float inv = 1.0f / *norm;
        for (int i = 0; i < n; ++i) v[i] *= inv;
    }
    return 0;
}

int copyVec(float *dst, const float *src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
    return 0;
}

int getMeanEtc(const float *v, int n, float *mean, float *variance, float *sumSq, float *min, float *max) {
    *mean = *variance = *sumSq = 0.0f;
    // Empty input leaves *min and *max unwritten; the other three results are already zero.
    if (n < 1) return 1;
    float sum = 0.0f, sq = 0.0f;
    *min = *max = v[0];
    // One pass is enough, since the variance follows from the two sums. For 1, 2, 3 they are 6 and
    // 14, giving (14 - 12) / 3 = 0.667, a division by n and not n - 1.
    for (int i = 0; i < n; ++i) {
        sum += v[i];
        sq += v[i] * v[i];
        if (v[i] < *min) *min = v[i];
        if (v[i] > *max) *max = v[i];
    }
    *mean = sum / n;
    *variance = n >= 3 ? (sq - sum * sum / n) / n : *mean;
    *sumSq = sq;
    return 0;
}

int getMeanVar(const float *v, int n, float *mean, float *variance) {
    float sumSq, lo, hi;
    return getMeanEtc(v, n, mean, variance, &sumSq, &lo, &hi);
}

// Chooses the starting scores. The modes differ in whether a whole row of X is copied or a value
// is made up for each column from all rows.
int getInitT(const float *X, float *T, int nCols, int nRows, int mode) {
    for (int x = 0; x < nCols; ++x) T[x] = 0.0f;
    if (nCols == 0 || nRows == 0) return 0;
    switch (mode) {
    case PcaStartMaxValue: copyVec(T, X + at2(rowOfLargest(X, nCols, nRows), 0, nCols), nCols); break;
    case PcaStartMaxVariance: {
        int row = 0;
        float best = 0.0f;
        for (int y = 0; y < nRows; ++y) {
            float var = vVariance64(X + at2(y, 0, nCols), nCols);
            // The strict test from 0 falls back to row 0 when no row varies.
            if (var > best) {
                best = var;
                row = y;
            }
        }
        copyVec(T, X + at2(row, 0, nCols), nCols);
        break;
    }
    case PcaStartAverage:
        for (int y = 0; y < nRows; ++y)
            for (int x = 0; x < nCols; ++x) T[x] += X[at2(y, x, nCols)];
        for (int x = 0; x < nCols; ++x) T[x] /= nRows;
        break;
    case PcaStartProjection:
        for (int x = 0; x < nCols; ++x) {
            // Magnitudes are compared but the signed value is kept: a column 2, -5, 3 starts at
            // -5.
            float best = -1.0f;
            for (int y = 0; y < nRows; ++y)
                if (std::fabs(X[at2(y, x, nCols)]) > best) {
                    best = std::fabs(X[at2(y, x, nCols)]);
                    T[x] = X[at2(y, x, nCols)];
                }
        }
        break;
    default: copyVec(T, X, nCols); break;
    }
    return 0;
}

// Needs prevT with nCols entries; its contents at entry take part in the first convergence
// measure. A start of zero scores stays zero, since normalize leaves a zero vector as it is.
int pcaFactor(float *X, float *T, float *P, float *prevT, int nCols, int nRows, float tolerance, int minIterations,
              int maxIterations, int startMode, int verbose) {
    if (!X || !T || !P || !prevT) {
        std::fprintf(stderr, "PCA Memory Allocation Error.\n");
        return -1;
    }
    getInitT(X, T, nCols, nRows, startMode);
    if (maxIterations < 1) maxIterations = kDefaultIterations;
    if (tolerance <= 0.0f) tolerance = kDefaultTolerance;

    int iter = 1;
    for (;; ++iter) {
        // P must come first and T last: T then belongs to the current unit P, so the residual
        // formed after the loop has nothing left along P.
        unitProjection(X, T, P, nCols, nRows);
        pTimesX(X, P, T, nCols, nRows);
        float measure = convergence(T, prevT, nCols);
        if (verbose)
            std::fprintf(stderr, "# PCA Iteration: %d Convergence: %.4e Target: %.4e\n", iter, measure, tolerance);
        copyVec(prevT, T, nCols);
        // minIterations only holds back the convergence stop; maxIterations ends the loop even
        // when it is the smaller of the two.
        if (iter >= maxIterations || (iter >= minIterations && measure < tolerance)) break;
    }
    if (nRows >= 1) pcaResidual(X, T, P, nCols, nRows);
    // The value is the number of passes plus one: a stop in pass 3 returns 4.
    return iter + 1;
}

int scaleVec(float *v, int n, float *mean, float *sd, int centre, int scale) {
    float variance;
    getMeanVar(v, n, mean, &variance);
    *sd = n < 1 ? 0.0f : std::sqrt(variance);
    // A vector with zero deviation is divided by 1, so it is at most centred, while *sd still
    // reports 0.
    float factor = *sd == 0.0f ? 1.0f : 1.0f / *sd;
    for (int i = 0; i < n; ++i) {
        if (centre && scale)
            v[i] = (v[i] - *mean) * factor;
        else if (centre)
            v[i] -= *mean;
        else if (scale)
            v[i] *= factor;
    }
    return 0;
}

// Undoes scaleVec in reverse order, deviation first and then mean: with mean 10 and sd 2, 14 was
// stored as 2 and returns as 2 * 2 + 10. The flags must be those used for scaling.
int unscaleVec(float *v, int n, float mean, float sd, int centre, int scale) {
    for (int i = 0; i < n; ++i) {
        if (centre && scale)
            v[i] = v[i] * sd + mean;
        else if (centre)
            v[i] += mean;
        else if (scale)
            v[i] *= sd;
    }
    return 0;
}

// The vectors are consecutive runs of n floats. means and sds need nVectors entries each and must
// be kept for pcaUnscale.
int pcaScale(float *X, int n, int nVectors, float *means, float *sds, int centre, int scale) {
    for (int k = 0; k < nVectors; ++k) scaleVec(X + static_cast<int64_t>(k) * n, n, &means[k], &sds[k], centre, scale);
    return 0;
}

int pcaUnscale(float *X, int n, int nVectors, const float *means, const float *sds, int centre, int scale) {
    for (int k = 0; k < nVectors; ++k) unscaleVec(X + static_cast<int64_t>(k) * n, n, means[k], sds[k], centre, scale);
    return 0;
}

// W gets ySize + zSize rows of xSize: first the extreme over z for each y, then the extreme over y
// for each z. With ySize 2, the values for z = 1 land in row 3. Extremes keep their sign.
int xProjPQ(const float *X, float *W, int xSize, int ySize, int zSize) {
    int64_t count = static_cast<int64_t>(ySize + zSize) * xSize;
    for (int64_t i = 0; i < count; ++i) W[i] = 0.0f;
    for (int z = 0; z < zSize; ++z)
        for (int y = 0; y < ySize; ++y)
            for (int x = 0; x < xSize; ++x) {
                float v = X[at3(z, y, x, ySize, xSize)];
                float &alongZ = W[at2(y, x, xSize)];
                float &alongY = W[at2(ySize + z, x, xSize)];
                if (std::fabs(v) > std::fabs(alongZ)) alongZ = v;
                if (std::fabs(v) > std::fabs(alongY)) alongY = v;
            }
    return 0;
}

// Scales both vectors by one factor so that the largest |P * Q| becomes 1. If it was 4, the factor
// is 0.5 and each vector is halved. When all products are zero the vectors stay as they are and
// *factor is 0.
int normalizePQ(float *P, float *Q, int nP, int nQ, float *factor) {
    *factor = 0.0f;
    if (nP < 1) return 0;
    float most = 0.0f;
    for (int j = 0; j < nP; ++j)
        for (int k = 0; k < nQ; ++k) most = std::fmax(most, std::fabs(P[j] * Q[k]));
    if (most == 0.0f) return 0;
    *factor = static_cast<float>(std::sqrt(1.0 / most));
    for (int j = 0; j < nP; ++j) P[j] *= *factor;
    for (int k = 0; k < nQ; ++k) Q[k] *= *factor;
    return 0;
}

// The least squares amplitude of the model is a / b, with T and Q held fixed, and it is put into P
// alone. A model that is zero everywhere leaves P unchanged.
int pcaScale3D(const float *X, const float *T, float *P, const float *Q, int xSize, int ySize, int zSize) {
    float a = 0.0f, b = 0.0f;
    for (int z = 0; z < zSize; ++z)
        for (int y = 0; y < ySize; ++y)
            for (int x = 0; x < xSize; ++x) {
                float model = T[x] * P[y] * Q[z];
                a += X[at3(z, y, x, ySize, xSize)] * model;
                b += model * model;
            }
    if (b != 0.0f)
        for (int y = 0; y < ySize; ++y) P[y] *= a / b;
    return 0;
}

int pcaResidual3D(float *X, const float *T, const float *P, const float *Q, int xSize, int ySize, int zSize) {
    for (int z = 0; z < zSize; ++z)
        for (int y = 0; y < ySize; ++y)
            for (int x = 0; x < xSize; ++x) X[at3(z, y, x, ySize, xSize)] -= T[x] * P[y] * Q[z];
    return 0;
}

int pcaRecon3D(float *X, const float *T, const float *P, const float *Q, int xSize, int ySize, int zSize) {
    for (int z = 0; z < zSize; ++z)
        for (int y = 0; y < ySize; ++y)
            for (int x = 0; x < xSize; ++x) X[at3(z, y, x, ySize, xSize)] += T[x] * P[y] * Q[z];
    return 0;
}

int pcaFactor3D(float *X, float *T, float *P, float *Q, float *prevT, float *PQ, float tolerance, float *W, int xSize,
                int ySize, int zSize, int maxIterations) {
    if (!X || !T || !P || !Q || !prevT || !PQ || !W) {
        std::fprintf(stderr, "PCA Memory Allocation Error.\n");
        return -1;
    }
    const int rows = ySize + zSize;
    xProjPQ(X, W, xSize, ySize, zSize);
    for (int x = 0; x < xSize; ++x) T[x] = 0.0f;
    if (xSize != 0 && rows != 0) copyVec(T, W + at2(rowOfLargest(W, xSize, rows), 0, xSize), xSize);
    if (maxIterations < 1) maxIterations = kDefaultIterations;
    if (tolerance <= 0.0f) tolerance = kDefaultTolerance;

    int count = 0;
    bool converged = false;
    do {
        unitProjection(W, T, PQ, xSize, rows);
        pTimesX(W, PQ, T, xSize, rows);
        // The first pass has no earlier scores of this fit to compare with, so at least two passes
        // run unless maxIterations is 1.
        if (count > 0) {
            float size = 0.0f;
            for (int x = 0; x < xSize; ++x) size += T[x] * T[x];
            converged = size == 0.0f || convergence(T, prevT, xSize) < tolerance;
        }
        copyVec(prevT, T, xSize);
        ++count;
    } while (count < maxIterations && !converged);

    // Printed on each call. The first number runs on across calls through pqLineCount, the second
    // restarts at 0.
    for (int k = 0; k < rows; ++k) std::fprintf(stderr, " %s %4d %4d % 12.5f\n", "PQ", pqLineCount++, k, PQ[k]);
    // The split follows the row order of W: ySize entries for y, then zSize for z.
    copyVec(P, PQ, ySize);
    copyVec(Q, PQ + ySize, zSize);
    float factor;
    if (ySize >= 1) normalizePQ(P, Q, ySize, zSize, &factor);
    // Must follow normalizePQ, which changes the size of P and Q. The scores came from extremes
    // and not from the cube, so the amplitude is refitted to X before the subtraction.
    if (zSize >= 1) pcaScale3D(X, T, P, Q, xSize, ySize, zSize);
    pcaResidual3D(X, T, P, Q, xSize, ySize, zSize);
    return count;
}

}  // namespace vl
