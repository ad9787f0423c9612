// Quadratic interpolation of a peak round its largest sample.
#include "tools/tolmeric/polypeak.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "numeric/svdpoly.h"

namespace vl {

namespace {

// The model's terms: pure quadratics a, linears b, then the cross products
// c of axis pairs (0,1), (0,2), (1,2) as far as the axes go.
struct Quadratic {
    int ndim;
    // Layout for two axes: a0 a1 b0 b1 c01; for three: a0 a1 a2 b0 b1 b2 c01 c02 c12, so c(1, 2)
    // reads entry 8. row() has to fill its terms in this order, as value() pairs them by index.
    // There is no constant term: the samples are relative to the largest one, so the surface
    // passes through it exactly.
    float coef[9] = {};
    int terms() const { return ndim == 1 ? 2 : ndim == 2 ? 5 : 9; }
    float a(int d) const { return coef[d]; }
    float b(int d) const { return coef[ndim + d]; }
    // Cross coefficient of axes p < q.
    float c(int p, int q) const { return coef[2 * ndim + (p == 0 ? q - 1 : 2)]; }

    void row(const float *u, float *out) const {
        const int n = std::min(ndim, 3);
        for (int d = 0; d < n; ++d) out[d] = u[d] * u[d];
        for (int d = 0; d < n; ++d) out[n + d] = u[d];
        if (ndim >= 2) out[2 * ndim] = u[0] * u[1];
        if (ndim == 3) {
            out[7] = u[0] * u[2];
            out[8] = u[1] * u[2];
        }
    }
    float value(const float *u) const {
        float t[9];
        row(u, t);
        float v = 0.0f;
        for (int i = 0; i < terms(); ++i) v += coef[i] * t[i];
        return v;
    }
};

void warnNear(const int *at, int ndim) {
    std::printf("PEAK Warning: null quadratic solution near");
    if (ndim == 1) std::printf(" X=%d\n", at[0]);
    if (ndim == 2) std::printf(" X=%d Y=%d\n", at[0], at[1]);
    if (ndim == 3) std::printf(" X=%d Y=%d Z=%d\n", at[0], at[1], at[2]);
}

int polyPeak(const float *values, const int *n, int ndim, const int *index, double vmax, const int *offset, float *pos,
             float *width, float *height, int verbose) {
    // Presets for the early return below, among them width 1 and the height of the largest sample.
    for (int d = 0; d < ndim; ++d) {
        pos[d] = static_cast<float>(offset[d] + index[d]);
        width[d] = 1.0f;
    }
    *height = static_cast<float>(vmax);
    Quadratic q{ndim};
    const int terms = q.terms();
    const int samples = n[0] * (ndim > 1 ? n[1] : 1) * (ndim > 2 ? n[2] : 1);
    {
        TalliedBuffer<float> matrix;
        if (!matrix.allocate("peak", static_cast<int64_t>(samples) * terms)) {
            std::printf("PEAK Error allocating poly X Matrix.\n");
            return 1;
        }
        // One row per sample, in the order of values with x fastest, so row i of the matrix
        // belongs to values[i]. Coordinates count from the largest sample.
        float *row = matrix.get();
        const int nz = ndim > 2 ? n[2] : 1, ny = ndim > 1 ? n[1] : 1;
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < n[0]; ++i, row += terms) {
                    const float u[3] = {static_cast<float>(i - index[0]), static_cast<float>(j - index[1]),
                                        static_cast<float>(k - index[2])};
                    q.row(u, row);
                }
        svdLSMat(matrix.get(), values, samples, terms, q.coef, nullptr, 1);
    }
    // A term the samples do not show comes out of the single-precision
    // solver as rounding noise rather than 0; such a coefficient is taken
    // as 0, so that a box flat along an axis is recognised as flat.
    float largest = 0.0f;
    // The threshold is relative: with a largest coefficient of 2, anything up to 2e-5 becomes 0.
    // If all are 0 they stay 0.
    for (int i = 0; i < terms; ++i) largest = std::max(largest, std::fabs(q.coef[i]));
    for (int i = 0; i < terms; ++i)
        if (std::fabs(q.coef[i]) <= 1e-5f * largest) q.coef[i] = 0.0f;

    float vertex[3] = {0.0f, 0.0f, 0.0f};
    bool flat = false;
    // One flat axis is enough to give up the vertex on all of them: it stays at the largest
    // sample, where the fitted surface is 0 and h equals vmax. This also keeps a zero out of the
    // division by 2a below.
    for (int d = 0; d < ndim; ++d) flat = flat || q.a(d) == 0.0f;
    if (flat) {
        if (verbose) {
            int at[3];
            for (int d = 0; d < ndim; ++d) at[d] = offset[d] + index[d];
            warnNear(at, ndim);
        }
    } else {
        // Samples -1.5, 0, -0.5 at u = -1, 0, 1 give a = -1 and b = 0.5, so the vertex lies at
        // 0.25 and, with vmax = 10, h is 10.0625.
        for (int d = 0; d < ndim; ++d) vertex[d] = static_cast<float>(-static_cast<double>(q.b(d)) / (2.0 * q.a(d)));
    }
    const float vmaxF = static_cast<float>(vmax);
    const float h = q.value(vertex) + vmaxF;

    static const char *const bad[3] = {"PEAK Warning: Bad XW Solution.\n", "PEAK Warning: Bad YW Solution.\n",
                                       "PEAK Warning: Bad ZW Solution.\n"};
    for (int d = 0; d < ndim; ++d) {
        // The section through the vertex along axis d: A t^2 + B t + K.
        const float A = q.a(d);
        float B = q.b(d);
        // Component d is set to 0, so K takes in the other axes only, while A and B carry the
        // terms in t; the cross terms, taken at the other axes' vertex positions, join B.
        float others[3] = {vertex[0], vertex[1], vertex[2]};
        others[d] = 0.0f;
        for (int e = 0; e < ndim; ++e)
            if (e != d) B += q.c(std::min(d, e), std::max(d, e)) * vertex[e];
        // Taking off half the height makes the roots of the section the points where the surface
        // crosses half height. In the example above K = 10 - 5.03125 = 4.96875, the roots are
        // about 2.49 and -1.99, and the width is about 4.49.
        const float K = static_cast<float>(static_cast<double>(q.value(others) + vmaxF) - 0.5 * h);
        float r1 = 0.0f, r2 = 0.0f;
        bool ok = !(A == 0.0f && B == 0.0f);
        if (ok) {
            const float D = static_cast<float>(static_cast<double>(B * B) - 4.0 * A * static_cast<double>(K));
            // The section never reaches half height, so it has no width to report; the other axes
            // are still worked out.
            if (D < 0.0f) {
                ok = false;
            } else if (A == 0.0f) {
                r1 = r2 = -K / B;
            } else {
                r1 = static_cast<float>((-B - std::sqrt(static_cast<double>(D))) / (2.0 * A));
                r2 = static_cast<float>((-B + std::sqrt(static_cast<double>(D))) / (2.0 * A));
            }
        }
        if (ok) {
            // Distances are measured from the largest sample's coordinate, t = 0; for roots on
            // either side of it the sum is the distance between them.
            width[d] = std::fabs(r1) + std::fabs(r2);
        } else {
            width[d] = 0.0f;
            if (verbose) std::printf("%s", bad[d]);
        }
    }
    *height = h;
    for (int d = 0; d < ndim; ++d) pos[d] = offset[d] + vertex[d];
    return 0;
}

}  // namespace

int polyPeak1D(const float *values, int nx, int ix, int offX, float *posX, float *widthX, double vmax, float *height,
               int verbose) {
    // The design loop reads all three indices even in one dimension, so the unused ones need a
    // value; sizes beyond ndim are not read.
    const int n[3] = {nx, 1, 1}, index[3] = {ix, 0, 0}, offset[3] = {offX, 0, 0};
    return polyPeak(values, n, 1, index, vmax, offset, posX, widthX, height, verbose);
}

// vmax stands between offX and offY here, but right after ix in the 3D form. Since int and double
// convert silently, arguments in the wrong order would still compile.
int polyPeak2D(const float *values, int nx, int ny, int ix, int iy, int offX, double vmax, int offY, float *posX,
               float *posY, float *widthX, float *widthY, float *height, int verbose) {
    const int n[3] = {nx, ny, 1}, index[3] = {ix, iy, 0}, offset[3] = {offX, offY, 0};
    float pos[2], width[2];
    const int status = polyPeak(values, n, 2, index, vmax, offset, pos, width, height, verbose);
    *posX = pos[0];
    *posY = pos[1];
    *widthX = width[0];
    *widthY = width[1];
    return status;
}

int polyPeak3D(const float *values, int nx, int ny, int nz, int, int ix, double vmax, int iy, int iz, int offX,
               int offY, int offZ, float *posX, float *posY, float *posZ, float *widthX, float *widthY, float *widthZ,
               float *height, int verbose) {
    const int n[3] = {nx, ny, nz}, index[3] = {ix, iy, iz}, offset[3] = {offX, offY, offZ};
    float pos[3], width[3];
    const int status = polyPeak(values, n, 3, index, vmax, offset, pos, width, height, verbose);
    *posX = pos[0];
    *posY = pos[1];
    *posZ = pos[2];
    *widthX = width[0];
    *widthY = width[1];
    *widthZ = width[2];
    return status;
}

int polyPeakND(const float *values, int nx, int ny, int nz, int ndim, int ix, double vmax, int iy, int iz, int offX,
               int offY, int offZ, float *posX, float *posY, float *posZ, float *widthX, float *widthY, float *widthZ,
               float *height, int verbose) {
    switch (ndim) {
    case 1: return polyPeak1D(values, nx, ix, offX, posX, widthX, vmax, height, verbose);
    case 2: return polyPeak2D(values, nx, ny, ix, iy, offX, vmax, offY, posX, posY, widthX, widthY, height, verbose);
    case 3:
        return polyPeak3D(values, nx, ny, nz, ndim, ix, vmax, iy, iz, offX, offY, offZ, posX, posY, posZ, widthX,
                          widthY, widthZ, height, verbose);
    // Any other dimension count returns 0 and leaves the results untouched.
    default: return 0;
    }
}

}  // namespace vl
