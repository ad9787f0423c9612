/*
 * Splits a cube into components, each the product of an X, a Y and a Z vector, and subtracts every
 * fitted component so that the next one works on the residual. d3Deco3DN fits all points of the
 * three vectors at once with the Powell minimiser and d3Target; d3Deco3DI refits one vector at a
 * time by least squares. Both start from the lines through the largest point. d3Deco3DInit has to
 * succeed first and the cube has to be filled after it, since it only allocates.
 */
#include "engines/deco3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numeric/powell.h"

namespace vl {

namespace {

constexpr const char *kTag = "deco3d";

// The Powell minimiser calls its target with the parameters only, and runs
// one minimisation at a time per process: the problem it works on is
// published here for the duration of one component's fit.
Deco3DProblem *currentProblem = nullptr;

// Publishes a problem for the length of a scope. The destructor sets null instead of the previous
// pointer, so scopes must not nest, and a copy would withdraw the problem early, hence no copying.
class CurrentProblem {
public:
    explicit CurrentProblem(Deco3DProblem *p) { currentProblem = p; }
    ~CurrentProblem() { currentProblem = nullptr; }
    CurrentProblem(const CurrentProblem &) = delete;
    CurrentProblem &operator=(const CurrentProblem &) = delete;
};

enum class Op { Set, Sub, Add };

// Sets, subtracts or adds x[i] * y[j] * z[k] at every point, with x running fastest, then y, then
// z, which is the cube layout used throughout.
int product(Op op, float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz) {
    int64_t at = 0;
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++) {
            // residualRMS and d3Target group the factors in the same way, x * (y * z), so the
            // model they measure is the one subtracted here.
            const float f = y[j] * z[k];
            for (int i = 0; i < nx; i++, at++) {
                const float v = x[i] * f;
                if (op == Op::Set)
                    cube[at] = v;
                else if (op == Op::Sub)
                    cube[at] -= v;
                else
                    cube[at] += v;
            }
        }
    return nx * ny * nz;
}

float maxAbs(const float *v, int n) {
    float m = 0.0f;
    for (int i = 0; i < n; i++) m = std::max(m, std::fabs(v[i]));
    return m;
}

void scaleBy(float *v, int n, double s) {
    for (int i = 0; i < n; i++) v[i] = static_cast<float>(v[i] * s);
}

float rmsOf(const float *v, int64_t n) {
    if (n < 1) return 0.0f;
    float sum = 0.0f;
    for (int64_t i = 0; i < n; i++) sum += v[i] * v[i];
    return std::sqrt(sum / float(n));
}

// The point of largest magnitude; the first of equal values wins.
void maxLoc(const float *cube, int nx, int ny, int nz, int &i0, int &j0, int &k0) {
    int64_t best = 0;
    // Starting below zero lets the first point win even in a cube of zeros; a NaN never wins.
    float m = -1.0f;
    const int64_t total = int64_t{nx} * ny * nz;
    for (int64_t p = 0; p < total; p++)
        if (std::fabs(cube[p]) > m) {
            m = std::fabs(cube[p]);
            best = p;
        }
    // With nx = 4 and ny = 3, position 17 gives i = 1, j = 4 % 3 = 1 and k = 17 / 12 = 1.
    i0 = static_cast<int>(best % nx);
    j0 = static_cast<int>((best / nx) % ny);
    k0 = static_cast<int>(best / (int64_t{nx} * ny));
}

// X, Y and Z through the peak.
void startVectors(const float *cube, float *x, float *y, float *z, int nx, int ny, int nz) {
    int i0, j0, k0;
    maxLoc(cube, nx, ny, nz, i0, j0, k0);
    const auto at = [&](int i, int j, int k) { return cube[i + int64_t{nx} * (j + int64_t{ny} * k)]; };
    for (int i = 0; i < nx; i++) x[i] = at(i, j0, k0);
    for (int j = 0; j < ny; j++) y[j] = at(i0, j, k0);
    for (int k = 0; k < nz; k++) z[k] = at(i0, j0, k);
}

// RMS of cube - x (y z).
float residualRMS(const float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz) {
    const int64_t total = int64_t{nx} * ny * nz;
    float sum = 0.0f;
    int64_t at = 0;
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++) {
            const float f = y[j] * z[k];
            for (int i = 0; i < nx; i++, at++) {
                const float d = cube[at] - x[i] * f;
                sum += d * d;
            }
        }
    return total > 0 ? std::sqrt(sum / float(total)) : 0.0f;
}

// Scales v to unit RMS and returns 1/RMS; 0 (v unchanged) when the RMS is 0.
float normalize(float *v, int n) {
    const float rms = rmsOf(v, n);
    if (rms == 0.0f) return 0.0f;
    scaleBy(v, n, 1.0 / rms);
    return 1.0f / rms;
}

// The factor s that minimises the squared sum of data - s * model. Data (2, 4) and model (1, 2)
// give 10 / 5 = 2; a model of zeros gives 0 instead of a division by zero.
float leastSquares(const float *data, const float *model, int64_t n) {
    float dm = 0.0f, mm = 0.0f;
    for (int64_t t = 0; t < n; t++) {
        dm += data[t] * model[t];
        mm += model[t] * model[t];
    }
    return mm != 0.0f ? dm / mm : 0.0f;
}

float changeRMS(const float *a, const float *b, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return n > 0 ? std::sqrt(sum / float(n)) : 0.0f;
}

// Allocates one buffer under this engine's tag and adds its size to the byte count of info; false
// means the allocation failed and the count is unchanged.
template <typename T>
bool make(Deco3DInfo *info, TalliedBuffer<T> &buffer, int64_t count) {
    if (!buffer.allocate(kTag, count)) return false;
    info->bytesAllocated += static_cast<long>(buffer.size() * int64_t(sizeof(T)));
    return true;
}

}  // namespace

int d3Prod3D(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz) {
    return product(Op::Set, cube, x, y, z, nx, ny, nz);
}

int d3Prod3DSub(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz) {
    return product(Op::Sub, cube, x, y, z, nx, ny, nz);
}

int d3Prod3DAdd(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz) {
    return product(Op::Add, cube, x, y, z, nx, ny, nz);
}

// Replaces the contents of info by defaults and withdraws any published problem. It must not run
// during a fit, because d3Target follows that pointer without a test.
int d3Deco3DNull(Deco3DInfo *info) {
    if (!info) return -1;
    *info = Deco3DInfo{};
    currentProblem = nullptr;
    return 0;
}

// Checks the arguments, stores the settings and allocates the buffers. Negative results report bad
// arguments and 4 to 13 the group of buffers that could not be had; buffers obtained before a
// failure stay in info. The sizes and counts stored here also index the buffers later, so they
// must not be changed without a new call.
int d3Deco3DInit(Deco3DInfo *info, int nx, int ny, int nz, int compCount, int iterCount, float xStep, float yStep,
                 float zStep, float tol, float noise, float thresh, float wNeg, float wEntropy, int keepCopy,
                 int verbose) {
    if (!info) return -1;
    if (nx < 1 || ny < 1 || nz < 1) return -2;
    if (compCount < 1 || iterCount < 1) return -3;
    Deco3DProblem &p = info->problem;
    p = Deco3DProblem{};
    p.verbose = verbose;
    p.thresh = thresh;
    p.noise = noise;
    p.wEntropy = wEntropy;
    p.wNeg = wNeg;
    info->verbose = verbose;
    info->nx = nx;
    info->ny = ny;
    info->nz = nz;
    info->compCount = compCount;
    info->iterCount = iterCount;
    info->thresh = thresh;
    info->keepCopy = keepCopy;
    // Only info gets the replacement for a zero noise; the problem keeps the caller's value, and
    // d3Target handles zero itself. Zero steps and a zero tolerance become 1e-6.
    info->noise = noise != 0.0f ? noise : 1.0f;
    info->xStep = xStep != 0.0f ? xStep : 1e-6f;
    info->yStep = yStep != 0.0f ? yStep : 1e-6f;
    info->zStep = zStep != 0.0f ? zStep : 1e-6f;
    info->tol = tol != 0.0f ? tol : 1e-6f;

    // Each component has iterCount + 1 history entries, because entry 0 records the state before
    // the first iteration.
    const int64_t total = int64_t{nx} * ny * nz, hist = int64_t{iterCount + 1} * compCount;
    const int n = nx + ny + nz;
    if (!make(info, info->cube, total)) return 4;
    if (keepCopy && !make(info, info->copy, total)) return 5;
    if (!make(info, info->xVecs, int64_t{nx} * compCount) || !make(info, info->yVecs, int64_t{ny} * compCount) ||
        !make(info, info->zVecs, int64_t{nz} * compCount))
        return 6;
    if (!make(info, info->xyPlane, int64_t{nx} * ny) || !make(info, info->xzPlane, int64_t{nx} * nz) ||
        !make(info, info->zyPlane, int64_t{nz} * ny))
        return 7;
    if (!make(info, info->xyModel, int64_t{nx} * ny) || !make(info, info->xzModel, int64_t{nx} * nz) ||
        !make(info, info->zyModel, int64_t{nz} * ny))
        return 8;
    if (!make(info, info->xWork, nx) || !make(info, info->yWork, ny) || !make(info, info->zWork, nz)) return 9;
    if (!make(info, info->xHist, hist) || !make(info, info->yHist, hist) || !make(info, info->zHist, hist) ||
        !make(info, info->rmsHist, hist))
        return 10;
    if (!make(info, info->compValue, compCount)) return 11;
    // The minimiser's arrays count from 1, so each has n + 1 elements and index 0 is unused. For n
    // = 3 the block holds 16 floats and the rows start at 0, 4, 8 and 12.
    if (!make(info, info->dirBlock, int64_t{n + 1} * (n + 1)) || !make(info, info->dirMatrix, n + 1)) return 12;
    for (int r = 0; r <= n; r++) info->dirMatrix[r] = info->dirBlock.get() + int64_t{r} * (n + 1);
    if (!make(info, info->startVec, n + 1)) return 13;
    for (auto &w : info->powellWork)
        if (!make(info, w, n + 1)) return 13;
    return 0;
}

// Cost of one trial point for the minimiser, which passes X, Y and Z end to end from p[1]. The
// trial is copied into the component's own vectors, so after a minimisation they hold the last
// trial, not necessarily the best. Needs a published problem.
float d3Target(float *p) {
    Deco3DProblem &q = *currentProblem;
    const int nx = q.nx, ny = q.ny, nz = q.nz;
    std::memcpy(q.x, p + 1, sizeof(float) * nx);
    std::memcpy(q.y, p + 1 + nx, sizeof(float) * ny);
    std::memcpy(q.z, p + 1 + nx + ny, sizeof(float) * nz);
    const float w = q.noise != 0.0f ? 1.0f / q.noise : 1.0f;
    const int64_t total = int64_t{nx} * ny * nz;
    float s = 0.0f, t = 0.0f, g = 0.0f;
    double h = 0.0;
    int64_t at = 0;
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++, at++) {
                const float m = q.x[i] * (q.y[j] * q.z[k]);
                const float d = q.cube[at] - m;
                s += d * d;
                // Counts only misfits beyond the threshold, yet is averaged over all points; it is
                // printed and has no part in the cost.
                if (std::fabs(d) > q.thresh) t += d * d;
                // A negative difference means that the model exceeds the data; wNeg makes that
                // cost more.
                if (q.wNeg != 0.0f && d < 0.0f) g += d * d;
                // Zero model values are left out because 0 * log(0) would give NaN. With noise 2,
                // a model value of 4 gives a = 2 and lowers h by 2 ln 2, about 1.39.
                if (q.wEntropy != 0.0f && m != 0.0f) {
                    const double a = double(std::fabs(m)) * w;
                    h -= a * std::log(a);
                }
            }
    float rms = 0.0f, trms = 0.0f, neg = 0.0f, entropy = 0.0f;
    if (total >= 1) {
        rms = std::sqrt(s / float(total)) * w;
        trms = std::sqrt(t / float(total)) * w;
        neg = std::sqrt(g / float(total)) * w;
        entropy = static_cast<float>(h / double(total));
    }
    q.evalCount++;
    const int iter = getPowellIter(), final = isPowelFinal();
    if (q.verbose && (final != 0 || iter != q.powellIter)) {
        fprintf(stderr, " Comp: %2d  Iter: %2d Eval: %5d", q.iter + 1, iter, q.evalCount);
        fprintf(stderr, " RMS: %.7e", rms);
        fprintf(stderr, " TRMS: %.4e", trms);
        if (q.wNeg != 0.0f) fprintf(stderr, " NEG: %.4e", neg);
        if (q.wEntropy != 0.0f) fprintf(stderr, " Entropy: %.4e", entropy);
        fprintf(stderr, " Pct: %5.1f\n", q.rmsOrig != 0.0f ? 100.0f * rms / q.rmsOrig : 0.0f);
    }
    q.powellIter = iter;
    return q.wRMS * rms + q.wEntropy * entropy + q.wNeg * neg;
}

// Fits one component to what the cube holds now and subtracts it. Components therefore have to run
// in order, and a second call for the same one fits the residual and replaces its vectors.
int d3Deco3DN(Deco3DInfo *info, int component) {
    const int nx = info->nx, ny = info->ny, nz = info->nz, n = nx + ny + nz;
    float *x = info->xVecs.get() + int64_t{component} * nx, *y = info->yVecs.get() + int64_t{component} * ny,
          *z = info->zVecs.get() + int64_t{component} * nz;
    info->compValue[component] = 0.0f;
    Deco3DProblem &q = info->problem;
    q.cube = info->cube.get();
    q.x = x;
    q.y = y;
    q.z = z;
    q.nx = nx;
    q.ny = ny;
    q.nz = nz;
    q.iter = component;
    // No count from 0 upward equals -1, so the first evaluation reports when verbose is set.
    q.powellIter = -1;
    q.evalCount = 0;
    q.rmsOrig = rmsOf(q.cube, int64_t{nx} * ny * nz);

    startVectors(q.cube, x, y, z, nx, ny, nz);
    float mx = maxAbs(x, nx), my = maxAbs(y, ny), mz = maxAbs(z, nz);
    if (mx != 0.0f && my != 0.0f && mz != 0.0f) {
        // Each line contains the peak, so its largest magnitude is that of the peak. For a peak of
        // 8 each maximum goes from 8 to 2, and 2 * 2 * 2 meets the peak again; the sign survives
        // too, as -2 cubed is -8.
        scaleBy(x, nx, std::cbrt(double(mx)) / mx);
        scaleBy(y, ny, std::cbrt(double(my)) / my);
        scaleBy(z, nz, std::cbrt(double(mz)) / mz);
        mx = maxAbs(x, nx);
        my = maxAbs(y, ny);
        mz = maxAbs(z, nz);
    }
    float **dir = info->dirMatrix.get();
    for (int r = 1; r <= n; r++)
        for (int c = 1; c <= n; c++) dir[r][c] = 0.0f;
    // One starting direction per parameter, with a step relative to its vector's largest value:
    // xStep 0.1 and mx 2 give steps of 0.2 along X.
    for (int p = 1; p <= n; p++)
        dir[p][p] = p <= nx ? info->xStep * mx : (p <= nx + ny ? info->yStep * my : info->zStep * mz);
    float *start = info->startVec.get();
    std::memcpy(start + 1, x, sizeof(float) * nx);
    std::memcpy(start + 1 + nx, y, sizeof(float) * ny);
    std::memcpy(start + 1 + nx + ny, z, sizeof(float) * nz);

    int iterations = 0;
    float minimum = 0.0f;
    int status;
    {
        // The problem is visible to d3Target only inside this block.
        CurrentProblem publish(&q);
        float *work[6];
        for (int i = 0; i < 6; i++) work[i] = info->powellWork[i].get();
        status = powellNMR(start, dir, n, &iterations, n, &minimum, info->tol, work[0], work[1], work[2], work[3],
                           work[4], work[5], d3Target);
    }
    // A failed minimisation is only reported; the vectors it left in start are still used and
    // subtracted.
    if (status != 0) fprintf(stderr, "DECO3D Minimize Warning: %d\n", status);
    // Takes the result from start, because x, y and z still hold the last trial of d3Target.
    std::memcpy(x, start + 1, sizeof(float) * nx);
    std::memcpy(y, start + 1 + nx, sizeof(float) * ny);
    std::memcpy(z, start + 1 + nx + ny, sizeof(float) * nz);

    mx = maxAbs(x, nx);
    my = maxAbs(y, ny);
    mz = maxAbs(z, nz);
    if (mx != 0.0f && my != 0.0f && mz != 0.0f) {
        // Gives the three vectors equal maxima without changing their product. Maxima of 1, 2 and
        // 4 give s = 2 and the factors 2, 1 and 0.5, whose product is 1.
        const double s = std::cbrt(double(mx) * my * mz);
        scaleBy(x, nx, s / mx);
        scaleBy(y, ny, s / my);
        scaleBy(z, nz, s / mz);
    }
    d3Prod3DSub(q.cube, x, y, z, nx, ny, nz);
    return 0;
}

int d3Deco3D(Deco3DInfo *info) {
    for (int c = 0; c < info->compCount; c++) d3Deco3DN(info, c);
    return 0;
}

// Fits one component by alternating least squares and subtracts it. Each iteration solves X from
// the old Y and Z, then Y from the new X and old Z, then Z from the new X and Y. All iterCount
// iterations run; the histories record the changes but do not end the loop early.
int d3Deco3DI(Deco3DInfo *info, int component) {
    const int nx = info->nx, ny = info->ny, nz = info->nz, u = info->iterCount;
    float *cube = info->cube.get();
    float *x = info->xVecs.get() + int64_t{component} * nx, *y = info->yVecs.get() + int64_t{component} * ny,
          *z = info->zVecs.get() + int64_t{component} * nz;
    float *xw = info->xWork.get(), *yw = info->yWork.get(), *zw = info->zWork.get();
    // With 10 iterations component 2 starts at entry 22, so iterCount must still be the value the
    // histories were allocated for.
    const int64_t h0 = int64_t{component} * (u + 1);
    float *xHist = info->xHist.get() + h0, *yHist = info->yHist.get() + h0, *zHist = info->zHist.get() + h0,
          *rmsHist = info->rmsHist.get() + h0;
    float &value = info->compValue[component];
    const auto at = [&](int i, int j, int k) { return cube[i + int64_t{nx} * (j + int64_t{ny} * k)]; };

    value = 0.0f;
    std::memset(xw, 0, sizeof(float) * nx);
    std::memset(yw, 0, sizeof(float) * ny);
    std::memset(zw, 0, sizeof(float) * nz);
    for (int t = 0; t <= u; t++) xHist[t] = yHist[t] = zHist[t] = rmsHist[t] = 0.0f;

    startVectors(cube, x, y, z, nx, ny, nz);
    const float a = normalize(x, nx), b = normalize(y, ny);
    // The size of this first z reaches only the figures of iteration 0 and the first Z change: the
    // X and Y fitted from it are normalised, and Z itself is refitted.
    scaleBy(z, nz, a * b != 0.0f ? double(a * b) : 1.0);

    // RMS of the cube before this component is removed, the 100% of the printed percentages.
    value = rmsOf(cube, int64_t{nx} * ny * nz);
    xHist[0] = rmsOf(x, nx);
    yHist[0] = rmsOf(y, ny);
    zHist[0] = rmsOf(z, nz);
    rmsHist[0] = residualRMS(cube, x, y, z, nx, ny, nz);
    const auto pct = [&](float r) { return value != 0.0f ? 100.0f * r / value : 0.0f; };
    if (info->verbose)
        fprintf(stderr, "DECO3D %2d. %5.2f%% 3D RMS: %e  X: %e   Y: %e   Z: %e Q: %e\n", 0, pct(rmsHist[0]), rmsHist[0],
                xHist[0], yHist[0], zHist[0], value);

    float *zyPlane = info->zyPlane.get(), *zyModel = info->zyModel.get();
    float *xzPlane = info->xzPlane.get(), *xzModel = info->xzModel.get();
    float *xyPlane = info->xyPlane.get(), *xyModel = info->xyModel.get();
    for (int t = 1; t <= u; t++) {
        // The model plane is the same for every i, so it is built once; xw[i] is then the factor
        // that best scales it to the cube's plane at i.
        for (int k = 0; k < nz; k++)
            for (int j = 0; j < ny; j++) zyModel[j + int64_t{ny} * k] = y[j] * z[k];
        for (int i = 0; i < nx; i++) {
            for (int k = 0; k < nz; k++)
                for (int j = 0; j < ny; j++) zyPlane[j + int64_t{ny} * k] = at(i, j, k);
            xw[i] = leastSquares(zyPlane, zyModel, int64_t{ny} * nz);
        }
        // X and Y are kept at unit RMS so that Z alone carries the amplitude. Vectors that come
        // out as zeros stay zeros, and the models built from them make the later fits 0 as well.
        normalize(xw, nx);

        for (int k = 0; k < nz; k++)
            for (int i = 0; i < nx; i++) xzModel[i + int64_t{nx} * k] = xw[i] * z[k];
        for (int j = 0; j < ny; j++) {
            for (int k = 0; k < nz; k++)
                for (int i = 0; i < nx; i++) xzPlane[i + int64_t{nx} * k] = at(i, j, k);
            yw[j] = leastSquares(xzPlane, xzModel, int64_t{nx} * nz);
        }
        normalize(yw, ny);

        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) xyModel[i + int64_t{nx} * j] = xw[i] * yw[j];
        for (int k = 0; k < nz; k++) {
            // An XY plane is contiguous in the cube and can be copied whole, unlike the other two,
            // which are gathered point by point.
            std::memcpy(xyPlane, cube + int64_t{nx} * ny * k, sizeof(float) * nx * ny);
            zw[k] = leastSquares(xyPlane, xyModel, int64_t{nx} * ny);
        }

        // The changes have to be taken before the new vectors overwrite the old ones.
        xHist[t] = changeRMS(x, xw, nx);
        yHist[t] = changeRMS(y, yw, ny);
        zHist[t] = changeRMS(z, zw, nz);
        std::memcpy(x, xw, sizeof(float) * nx);
        std::memcpy(y, yw, sizeof(float) * ny);
        std::memcpy(z, zw, sizeof(float) * nz);
        rmsHist[t] = residualRMS(cube, x, y, z, nx, ny, nz);
        if (info->verbose)
            fprintf(stderr, "DECO3D %2d. %5.2f%% 3D RMS: %e   X: %e   Y: %e   Z: %e\n", t, pct(rmsHist[t]), rmsHist[t],
                    xHist[t], yHist[t], zHist[t]);
    }
    for (int i = 0; i < nx; i++) fprintf(stderr, "DECO3D %s: %3d % 8.4f\n", "X", i + 1, x[i]);
    for (int j = 0; j < ny; j++) fprintf(stderr, "DECO3D %s: %3d % 8.4f\n", "Y", j + 1, y[j]);
    for (int k = 0; k < nz; k++) fprintf(stderr, "DECO3D %s: %3d % 8.4f\n", "Z", k + 1, z[k]);
    d3Prod3DSub(cube, x, y, z, nx, ny, nz);
    return 0;
}

// Runs the least-squares fit for each component in turn, on the residual left by those before it;
// d3Deco3D does the same with the Powell fit.
int d3Deco3DM(Deco3DInfo *info) {
    for (int c = 0; c < info->compCount; c++) {
        d3Deco3DI(info, c);
        fprintf(stderr, "DECO3D End of Iteration %d\n", c + 1);
    }
    return 0;
}

// The reset also drops the vectors and histories, so results have to be copied out before this
// call. A null info gives -1.
int d3Deco3DFree(Deco3DInfo *info) {
    if (!info) return -1;
    info->bytesAllocated = 0;
    if (info->verbose) fprintf(stderr, "DECO3D Final Memory Count: %ld bytes.\n", info->bytesAllocated);
    return d3Deco3DNull(info);
}

}  // namespace vl
