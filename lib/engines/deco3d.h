// Decomposition of a 2D or 3D data cube (X fastest: point (i, j, k) is
// element i + nx (j + ny k)) into a sum of components x[i] y[j] z[k], found
// one after the other: each is fitted to what is left of the cube, then
// subtracted from it. The fit minimises the scaled RMS of the residual, plus
// optional penalties for negative residuals and for the entropy of the model,
// with Powell's direction-set method; an alternating least-squares variant is
// offered too.
#pragma once

#include "core/memory.h"

namespace vl {

// The component being fitted, read by the target function.
struct Deco3DProblem {
    float *cube = nullptr;
    float *x = nullptr, *y = nullptr, *z = nullptr;
    int nx = 0, ny = 0, nz = 0;
    float rmsOrig = 0.0f;
    float thresh = 0.0f;
    float noise = 0.0f;  // as given: 0 means unweighted
    float wNeg = 0.0f;
    float wEntropy = 0.0f;
    float wRMS = 1.0f;
    int iter = 0;         // 0-based current component
    int powellIter = -1;  // last reported Powell iteration
    int evalCount = 0;
    int verbose = 0;
};

struct Deco3DInfo {
    TalliedBuffer<float> cube;  // the data, replaced by the residual
    TalliedBuffer<float> copy;  // made only with keepCopy
    int nx = 0, ny = 0, nz = 0;
    int compCount = 0;
    int iterCount = 0;
    TalliedBuffer<float> xWork, yWork, zWork;
    TalliedBuffer<float> xyPlane, xzPlane, zyPlane;
    TalliedBuffer<float> xVecs, yVecs, zVecs;  // component c at c nx, c ny, c nz
    TalliedBuffer<float> xyModel, xzModel, zyModel;
    TalliedBuffer<float> powellWork[6];  // 1-based, n = nx + ny + nz
    TalliedBuffer<float> startVec;       // 1-based: X, then Y, then Z
    TalliedBuffer<float> dirBlock;       // (n + 1) x (n + 1)
    TalliedBuffer<float *> dirMatrix;    // 1-based rows into dirBlock
    TalliedBuffer<float> xHist, yHist, zHist, rmsHist;
    TalliedBuffer<float> compValue;
    float xStep = 0.0f, yStep = 0.0f, zStep = 0.0f;
    float tol = 0.0f;
    float noise = 0.0f;
    float thresh = 0.0f;
    int keepCopy = 0;
    int verbose = 0;
    long bytesAllocated = 0;
    Deco3DProblem problem;
};

// -1 for a null record, else 0.
int d3Deco3DNull(Deco3DInfo *info);
// 0; -1 null record; -2 a size below 1; -3 compCount or iterCount below 1;
// 4 to 13 when a buffer cannot be made (the record keeps what was made).
int d3Deco3DInit(Deco3DInfo *info, int nx, int ny, int nz, int compCount, int iterCount, float xStep, float yStep,
                 float zStep, float tol, float noise, float thresh, float wNeg, float wEntropy, int keepCopy,
                 int verbose);
int d3Deco3D(Deco3DInfo *info);                  // Powell variant, every component
int d3Deco3DN(Deco3DInfo *info, int component);  // fits and subtracts one component
int d3Deco3DM(Deco3DInfo *info);                 // alternating least squares, every component
int d3Deco3DI(Deco3DInfo *info, int component);
int d3Deco3DFree(Deco3DInfo *info);

// The target of the component being fitted at the 1-based parameter vector p.
float d3Target(float *p);

// cube = x (y z), and the same product subtracted or added; each returns nx ny nz.
int d3Prod3D(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz);
int d3Prod3DSub(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz);
int d3Prod3DAdd(float *cube, const float *x, const float *y, const float *z, int nx, int ny, int nz);

}  // namespace vl
