// Peak estimation: one least-squares fit of a separable quadratic surface
// (a parabola per axis, one shared constant) to the window of +-idx points
// around an extremum gives the sub-point position, the height, the widths,
// the uncertainties and the bounds of the peak.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "format/fdatap.h"
#include "numeric/nrutil.h"
#include "roi/pkgrid.h"
#include "roi/pkroi.h"

namespace vl {

namespace {

// With n axes the fit has n square terms, n linear terms and one constant, so four axes need 9
// coefficients and a 9 by 9 normal matrix.
constexpr int MAX_COEF = 2 * PK_MAX_DIM + 1;

// The integer part of t + 0.5 toward zero, kept inside the int range for a
// nearly flat fit whose half base width is huge.
int roundHalf(double t) {
    // Positive halves go up (2.5 gives 3), while negative values lose their fraction after the
    // shift, so -2.7 gives -2.
    const double r = std::trunc(t + 0.5);
    // The negated test also sends NaN here. Limiting to half the int range leaves room for the
    // later centre - half and centre + half.
    if (!(r > INT_MIN / 2)) return INT_MIN / 2;
    if (r > INT_MAX / 2) return INT_MAX / 2;
    return static_cast<int>(r);
}

// Expects position (1-based) and height already filled in from the extremum, because both are
// corrected in place and the sign of the height steers the fit. grid is 0-based, and grid +-
// estimateHalfWidth must lie inside the matrix, since the window reads have no bounds check.
int estimate(const float *data, const PkRegion *region, const PeakSettings *s, PeakRecord *peak, const int *grid) {
    const PkStrides g(region);
    const int n = g.n;
    const int nc = 2 * n + 1;

    float zf[PK_MAX_DIM];
    for (int k = 0; k < n; ++k) {
        const int td = getParmI(region->header, NDTDSIZE, k + 1);
        const int ft = getParmI(region->header, NDFTSIZE, k + 1);
        // Ratio of the two header sizes, at least 1, or 2 when either is missing; 1024 over 512
        // gives 2. It later scales the position errors.
        zf[k] = (td < 1 || ft < 1) ? 2.0f : std::max(1.0f, static_cast<float>(ft) / static_cast<float>(td));
    }
    // The weight cancels out of the coefficients but scales the inverse matrix by the noise
    // variance, which is how the noise reaches va, vb and vc. A noiseScale of 2 gives 0.25.
    const float w = s->noiseScale == 0.0f ? 1.0f : 1.0f / (s->noiseScale * s->noiseScale);

    // Normal equations over the sign-clipped window.
    float m[MAX_COEF * MAX_COEF] = {}, r[MAX_COEF] = {}, minv[MAX_COEF * MAX_COEF] = {};
    const float sign = peak->height;
    int lo[PK_MAX_DIM], hi[PK_MAX_DIM];
    for (int k = 0; k < n; ++k) {
        lo[k] = -s->estimateHalfWidth[k];
        hi[k] = s->estimateHalfWidth[k];
    }
    pkVisitBox(n, lo, hi, [&](const int *o) {
        int at[PK_MAX_DIM];
        for (int k = 0; k < n; ++k) at[k] = grid[k] + o[k];
        float v = data[g.at(at)];
        // Points of the opposite sign count as zero, so a neighbouring peak of the other sign does
        // not bend the parabola.
        if (sign > 0.0f && v < 0.0f) v = 0.0f;
        if (sign < 0.0f && v > 0.0f) v = 0.0f;
        float u[MAX_COEF];
        for (int i = 0; i < n; ++i) {
            // Axes enter in reverse order: for two axes the terms are y*y, x*x, y, x, 1. The
            // unpacking after the inversion has to mirror this.
            const int ok = o[n - 1 - i];
            u[i] = static_cast<float>(ok * ok);
            u[n + i] = static_cast<float>(ok);
        }
        u[2 * n] = 1.0f;
        for (int i = 0; i < nc; ++i) {
            for (int j = 0; j < nc; ++j) m[i * nc + j] += w * u[i] * u[j];
            r[i] += w * v * u[i];
        }
        return true;
    });

    // A zero row (an idx of 0) leaves the inverse, and so every coefficient, 0.
    matInv64(nc, m, minv);
    float p[MAX_COEF];
    for (int i = 0; i < nc; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < nc; ++j) sum += minv[i * nc + j] * r[j];
        p[i] = sum;
    }
    float a[PK_MAX_DIM], b[PK_MAX_DIM], va[PK_MAX_DIM], vb[PK_MAX_DIM], shift[PK_MAX_DIM];
    bool allQuadratic = true;
    for (int k = 0; k < n; ++k) {
        // Undoes the reversed term order; with two axes, X (k = 0) finds its square term at 1 and
        // its linear term at 3. The matching diagonal entries of the inverse serve as the
        // variances.
        const int ia = n - 1 - k, ib = 2 * n - 1 - k;
        a[k] = p[ia];
        b[k] = p[ib];
        va[k] = std::fabs(minv[ia * nc + ia]);
        vb[k] = std::fabs(minv[ib * nc + ib]);
        if (a[k] == 0.0f) allQuadratic = false;
        // The vertex of a*x*x + b*x lies at -b / 2a, so a = -2 and b = 1 give a shift of 0.25
        // points.
        shift[k] = a[k] != 0.0f ? static_cast<float>(-static_cast<double>(b[k]) / (2.0 * a[k])) : 0.0f;
    }
    const float c = p[2 * n];
    const float vc = std::fabs(minv[(2 * n) * nc + 2 * n]);

    // A shift of half the tolerance or more leaves the position alone, yet it still enters the
    // vertex value, the Gaussian and the error below.
    for (int k = 0; k < n; ++k)
        if (std::fabs(static_cast<double>(shift[k])) < 0.5 * static_cast<double>(s->tolerance[k]))
            peak->position[k] += shift[k];

    // The vertex value; an axis without curvature has no shift and adds
    // nothing, so the value also serves as the half-height reference then.
    float vertex = c;
    // With a = -2, b = 1, c = 10 and shift 0.25 this gives 10 - 0.125 + 0.25 = 10.125.
    for (int k = 0; k < n; ++k) vertex += a[k] * shift[k] * shift[k] + b[k] * shift[k];
    if (allQuadratic) {
        // The height is scaled by the fit's relative gain from grid point to vertex instead of
        // being replaced by the fitted value; 10.125 over 10 turns a height of 80 into 81.
        const float q = c != 0.0f ? vertex / c : 1.0f;
        if (static_cast<double>(q) > 1.2) {
            if (s->verboseLevel >= 2) std::fprintf(stderr, "PkROI Notice: over-adjusted peak %d\n", peak->index);
        } else {
            peak->height *= q;
        }
    }

    // Setting the parabola equal to vertex / 2 moves that level into the constant term. The
    // example gives 4.9375, with roots near -1.34 and 1.84 and so a width of about 3.18.
    const float halfLevel = static_cast<float>(static_cast<double>(c) - static_cast<double>(vertex) / 2.0);
    for (int k = 0; k < n; ++k) {
        float rlo, rhi;
        realQuad(a[k], b[k], halfLevel, &rlo, &rhi);
        peak->width[k] = rhi - rlo;
        // The zero crossings of the same parabola are -2 and 2.5, giving a half base of 2.25.
        // Without real roots both results are 0 and the bounds shrink to the centre point.
        realQuad(a[k], b[k], c, &rlo, &rhi);
        peak->halfBase[k] = (rhi - rlo) / 2.0f;
        const int centre = roundHalf(peak->position[k]);
        const int half = roundHalf(peak->halfBase[k]);
        peak->lower[k] = centre - half;
        peak->upper[k] = centre + half;
    }

    // Runs of points beyond the thresholds along each axis line.
    const float v0 = data[g.at(grid)];
    // A grid value of exactly zero fails nowhere, so the fitted bounds then stand.
    auto fails = [&](float v) { return (v0 > 0.0f && v < s->plusThreshold) || (v0 < 0.0f && v > s->minusThreshold); };
    for (int k = 0; k < n; ++k) {
        int at[PK_MAX_DIM];
        std::copy(grid, grid + n, at);
        for (int j = grid[k] - 1; j >= 0; --j) {
            at[k] = j;
            if (fails(data[g.at(at)])) {
                // The last passing point is j + 1 counted from 0, hence j + 2 counted from 1.
                const int first = j + 2;
                // In one dimension the run can only widen the fitted bounds; in more dimensions it
                // can only narrow them. A run that reaches the matrix edge changes nothing.
                peak->lower[k] = n == 1 ? std::min(peak->lower[k], first) : std::max(peak->lower[k], first);
                break;
            }
        }
        for (int j = grid[k] + 1; j < region->size[k]; ++j) {
            at[k] = j;
            if (fails(data[g.at(at)])) {
                // The 0-based index of the failing point equals the 1-based number of the point
                // before it.
                const int last = j;
                peak->upper[k] = n == 1 ? std::max(peak->upper[k], last) : std::min(peak->upper[k], last);
                break;
            }
        }
    }

    // The volume over the bounds, clipped to the region.
    int vlo[PK_MAX_DIM], vhi[PK_MAX_DIM];
    bool empty = false;
    for (int k = 0; k < n; ++k) {
        // Turns 1-based inclusive bounds into a 0-based half-open range: 5..9 becomes 4..9, which
        // visits 4 to 8.
        int e1 = std::min(std::max(peak->lower[k] - 1, 0), region->size[k]);
        int e2 = std::min(std::max(peak->upper[k], 0), region->size[k]);
        // Narrowing can leave lower above upper, so the ends are put in order before the box is
        // walked.
        if (e1 > e2) std::swap(e1, e2);
        if (e1 == e2) empty = true;
        vlo[k] = e1;
        vhi[k] = e2 - 1;
    }
    float volume = 0.0f;
    if (!empty)
        pkVisitBox(n, vlo, vhi, [&](const int *at) {
            volume += data[g.at(at)];
            return true;
        });
    peak->volume = volume;

    // Gaussian refinement: the mean of the height and the amplitude of a
    // Gaussian of the fitted widths. A zero width has no Gaussian.
    bool gaussOk = s->gaussFlag != 0;
    for (int k = 0; k < n && gaussOk; ++k)
        if (peak->width[k] == 0.0f) gaussOk = false;
    if (gaussOk) {
        float kappa[PK_MAX_DIM], factor[PK_MAX_DIM][2 * 64 + 1];
        bool small = true;
        for (int k = 0; k < n; ++k) {
            // The constant is -4 ln 2, which makes the Gaussian fall to one half at half the
            // width: width 4 and distance 2 give exp(-0.693).
            kappa[k] = static_cast<float>(-2.77258822 / static_cast<double>(peak->width[k] * peak->width[k]));
            // The table has 129 slots, for offsets -64 to 64; a wider window computes the same
            // factors point by point.
            if (s->estimateHalfWidth[k] > 64) small = false;
        }
        auto axisFactor = [&](int k, int o) {
            const float d = static_cast<float>(o) - shift[k];
            return std::exp(static_cast<double>(kappa[k] * d * d));
        };
        if (small)
            for (int k = 0; k < n; ++k)
                for (int o = -s->estimateHalfWidth[k]; o <= s->estimateHalfWidth[k]; ++o)
                    factor[k][o + s->estimateHalfWidth[k]] = axisFactor(k, o);
        float s1 = 0.0f, s2 = 0.0f;
        pkVisitBox(n, lo, hi, [&](const int *o) {
            double prod = 1.0;
            for (int k = 0; k < n; ++k) prod *= small ? factor[k][o[k] + s->estimateHalfWidth[k]] : axisFactor(k, o[k]);
            const float gv = static_cast<float>(prod);
            int at[PK_MAX_DIM];
            for (int k = 0; k < n; ++k) at[k] = grid[k] + o[k];
            s1 += data[g.at(at)] * gv;
            s2 += gv * gv;
            return true;
        });
        // s1 / s2 is the least-squares amplitude of the Gaussian on the unclipped data, averaged
        // here with the height from the parabola.
        if (s2 != 0.0f) peak->height = (s1 / s2 + peak->height) / 2.0f;
    }

    for (int k = 0; k < n; ++k) {
        if (a[k] == 0.0f || b[k] == 0.0f) continue;
        // Relative variances of b and a add up to that of their quotient, the shift. An axis where
        // either is zero keeps the posError it came with.
        const float rel = vb[k] / (b[k] * b[k]) + va[k] / (a[k] * a[k]);
        float d = static_cast<float>(zf[k] * std::sqrt(std::fabs(static_cast<double>(rel * shift[k] * shift[k]))));
        // Caps the error, at 3 points for a tolerance of 1.
        const float limit = 2.0f * s->tolerance[k] + 1.0f;
        if (d > limit) d = limit;
        peak->posError[k] = d;
    }
    if (c != 0.0f) peak->heightError = std::fabs(peak->height / c) * static_cast<float>(std::sqrt(vc));
    return 0;
}

}  // namespace

// Both outputs stay 0 when there is no real root or no unknown at all; a linear equation puts its
// single root in both. The roots are sorted because a negative a swaps their order.
void realQuad(float a, float b, float c, float *lo, float *hi) {
    *lo = *hi = 0.0f;
    if (a == 0.0f && b == 0.0f) return;
    const float d = static_cast<float>(static_cast<double>(b * b) - 4.0 * a * c);
    if (d < 0.0f) return;
    double r1, r2;
    if (a != 0.0f) {
        r1 = (-b - std::sqrt(static_cast<double>(d))) / (2.0 * a);
        r2 = (-b + std::sqrt(static_cast<double>(d))) / (2.0 * a);
    } else {
        r1 = r2 = -static_cast<double>(c) / b;
    }
    *lo = static_cast<float>(std::min(r1, r2));
    *hi = static_cast<float>(std::max(r1, r2));
}

// The number of axes fitted comes from the region and not from the entry point chosen, so the two
// must agree; the padding zeros are then never read.
int pkEstROI1D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x) {
    const int grid[PK_MAX_DIM] = {x, 0, 0, 0};
    return estimate(data, region, settings, peak, grid);
}

int pkEstROI2D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x,
               int y) {
    const int grid[PK_MAX_DIM] = {x, y, 0, 0};
    return estimate(data, region, settings, peak, grid);
}

int pkEstROI3D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x, int y,
               int z) {
    const int grid[PK_MAX_DIM] = {x, y, z, 0};
    return estimate(data, region, settings, peak, grid);
}

int pkEstROI4D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x, int y,
               int z, int a) {
    const int grid[PK_MAX_DIM] = {x, y, z, a};
    return estimate(data, region, settings, peak, grid);
}

}  // namespace vl
