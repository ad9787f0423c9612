// Principal components by the NIPALS power iteration, one component per call
// (the caller's data keep the residual), and three-way components of a data
// cube from its maximum-magnitude projections.  Float arithmetic throughout;
// nothing is allocated.
//
// 2D data: nRows rows of nCols floats.  Scores T have one value per column,
// loadings P one per row; a component models X[y][x] as T[x] P[y].
// 3D data: zSize planes of ySize rows of xSize floats, modelled T[x] P[y] Q[z].
#pragma once

namespace vl {

// Starting score vector of getInitT.
enum PcaStart {
    PcaStartFirst = 1,
    PcaStartMaxValue = 2,
    PcaStartMaxVariance = 3,
    PcaStartAverage = 4,
    PcaStartProjection = 5,
};

// One component; X is deflated.  prevT holds the reference for the first
// convergence measure (zeros before the first component).  Returns the
// iterations performed plus one, or -1 when an array is missing.
int pcaFactor(float *X, float *T, float *P, float *prevT, int nCols, int nRows, float tolerance, int minIterations,
              int maxIterations, int startMode, int verbose);
int getInitT(const float *X, float *T, int nCols, int nRows, int mode);
int pcaResidual(float *X, const float *T, const float *P, int nCols, int nRows);
int pcaRecon(float *X, const float *T, const float *P, int nCols, int nRows);
int pTimesX(const float *X, const float *P, float *out, int nCols, int nRows);
int yTimesT(const float *X, const float *T, float *out, int nCols, int nRows);

int normalize(float *v, int n, float *norm);
int findNorm(const float *v, int n, float *norm);
int normVec(float *v, int n, float norm);
int copyVec(float *dst, const float *src, int n);
int getMeanVar(const float *v, int n, float *mean, float *variance);
int getMeanEtc(const float *v, int n, float *mean, float *variance, float *sumSq, float *min, float *max);

int scaleVec(float *v, int n, float *mean, float *sd, int centre, int scale);
int unscaleVec(float *v, int n, float mean, float sd, int centre, int scale);
int pcaScale(float *X, int n, int nVectors, float *means, float *sds, int centre, int scale);
int pcaUnscale(float *X, int n, int nVectors, const float *means, const float *sds, int centre, int scale);

// One three-way component; X is deflated and PQ printed on standard error.
// W holds (ySize + zSize) rows of xSize floats, PQ ySize + zSize floats.
int pcaFactor3D(float *X, float *T, float *P, float *Q, float *prevT, float *PQ, float tolerance, float *W, int xSize,
                int ySize, int zSize, int maxIterations);
int xProjPQ(const float *X, float *W, int xSize, int ySize, int zSize);
int normalizePQ(float *P, float *Q, int nP, int nQ, float *factor);
int pcaScale3D(const float *X, const float *T, float *P, const float *Q, int xSize, int ySize, int zSize);
int pcaResidual3D(float *X, const float *T, const float *P, const float *Q, int xSize, int ySize, int zSize);
int pcaRecon3D(float *X, const float *T, const float *P, const float *Q, int xSize, int ySize, int zSize);

}  // namespace vl
