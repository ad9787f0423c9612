/*
 * Fits the product of three vectors to a cube by handing nlsOpt a start vector, wide bounds and
 * the callback nlTarget. The parameters travel as one array with T first, then P, then Q, and
 * nlProjX, nlTarget and the final copies rely on that order. nlTarget finds the cube through the
 * file-wide pointer currentFit, so it works only while nlRecon3D is running, and two fits must not
 * overlap.
 */
#include "engines/nlrecon.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "numeric/nlsopt.h"
#include "numeric/pca.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "nlr";

struct NlProblem {
    const float *cube;
    int tSize, pSize, qSize;
    float sigma;
};

// The solver's residual callback takes no user data, and one fit runs at a
// time: the cube being fitted is published here for the duration of the call.
const NlProblem *currentFit = nullptr;

// Clears the pointer on each way out of nlRecon3D, early returns included. Copying is ruled out
// because a copy's destructor would clear it too soon.
class CurrentFit {
public:
    explicit CurrentFit(const NlProblem *p) { currentFit = p; }
    ~CurrentFit() { currentFit = nullptr; }
    CurrentFit(const CurrentFit &) = delete;
    CurrentFit &operator=(const CurrentFit &) = delete;
};

// The solver's result arrays, given back under its tag.
struct NlsResult {
    float *solution = nullptr;
    float *residuals = nullptr;
    float *covariance = nullptr;
    int nData = 0, nParams = 0;
    // The byte counts come from nData and nParams, so both must be set before the solver fills the
    // pointers.
    ~NlsResult() {
        unAlloc64("nls", residuals, int64_t{nData} * 4);
        unAlloc64("nls", solution, int64_t{nParams} * 4);
        unAlloc64("nls", covariance, int64_t{nParams} * nParams * 4);
    }
};

}  // namespace

int nlProjX(const float *cube, float *out, int tSize, int pSize, int qSize) {
    std::memset(out, 0, sizeof(float) * (size_t(tSize) + pSize + qSize));
    int64_t at = 0;
    for (int r = 0; r < pSize * qSize; r++)
        for (int t = 0; t < tSize; t++, at++) out[t] += cube[at];
    return 0;
}

void nlTarget(int nData, int, const float *params, float *residuals) {
    const NlProblem &p = *currentFit;
    // With tSize 4 and pSize 3, P starts at parameter 4 and Q at 7.
    const float *t = params, *pv = params + p.tSize, *q = pv + p.pSize;
    for (int i = 0; i < p.tSize; i++) fprintf(stderr, "T %d %f\n", i + 1, t[i]);
    for (int i = 0; i < p.pSize; i++) fprintf(stderr, "P %d %f\n", i + 1, pv[i]);
    for (int i = 0; i < p.qSize; i++) fprintf(stderr, "Q %d %f\n", i + 1, q[i]);
    // pcaResidual3D works in place, so each evaluation starts from a fresh copy and leaves the
    // cube untouched.
    std::memcpy(residuals, p.cube, sizeof(float) * nData);
    pcaResidual3D(residuals, t, pv, q, p.tSize, p.pSize, p.qSize);
    if (p.sigma != 0.0f) vsMult64(residuals, nData, 1.0f / p.sigma);
    fprintf(stderr, "NLRecon %f\n", vRMS64(residuals, nData));
}

int nlRecon3D(const float *cube, float *tOut, float *pOut, float *qOut, int tSize, int pSize, float sigma, int qSize) {
    const NlProblem problem{cube, tSize, pSize, qSize, sigma};
    const int n = tSize + pSize + qSize, nData = tSize * pSize * qSize;
    TalliedBuffer<float> start, upper, lower;
    if (!start.allocate(kTag, n) || !upper.allocate(kTag, n) || !lower.allocate(kTag, n)) {
        fprintf(stderr, "NLRecon Error allocating optimization workspace.\n");
        return 1;
    }
    // Bounds this wide leave the parameters practically free.
    vsSet64(upper.get(), n, 1e17f);
    vsSet64(lower.get(), n, -1e17f);
    nlProjX(cube, start.get(), tSize, pSize, qSize);

    // Must come before nlsOpt, which calls nlTarget. `problem` is declared earlier and so outlives
    // the pointer to it.
    CurrentFit publish(&problem);
    NlsResult result;
    result.nData = nData;
    result.nParams = n;
    int count = 0, status = 0;
    result.solution = nlsOpt(nlTarget, nData, n, start.get(), lower.get(), upper.get(), 1e-6, 5, 500, 500, 0,
                             &result.residuals, &result.covariance, &count, &status, 1);
    if (!result.solution || !result.residuals || !result.covariance) {
        fprintf(stderr, "NLRecon Error allocating Optimization Answer.\n");
        return 1;
    }
    std::memcpy(tOut, result.solution, sizeof(float) * tSize);
    std::memcpy(pOut, result.solution + tSize, sizeof(float) * pSize);
    std::memcpy(qOut, result.solution + tSize + pSize, sizeof(float) * qSize);
    return status;
}

}  // namespace vl
