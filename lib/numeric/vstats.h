// Statistics over float vectors and regions, heap sorts, the text statistics
// report, and the chi-square goodness-of-fit and normality tests.
//
// The get... statistics take (x, n, out): they set *out = 0, return 1 for a
// null vector or n <= 0, and otherwise store the value and return 0. No
// statistic reorders or changes the caller's values (normTest excepted, which
// standardises them).
#pragma once

#include <cstdint>

namespace vl {

int getSum64(const float *x, int64_t n, float *out);
int getSumAbs64(const float *x, int64_t n, float *out);
int getSumSq64(const float *x, int64_t n, float *out);
int getNorm64(const float *x, int64_t n, float *out);  // sum of squares, no root
int getAvg64(const float *x, int64_t n, float *out);
int getVariance64(const float *x, int64_t n, float *out);  // population variance
int getStdDev64(const float *x, int64_t n, float *out);    // sample deviation
int getRMS64(const float *x, int64_t n, float *out);
int getMin64(const float *x, int64_t n, float *out);
int getMax64(const float *x, int64_t n, float *out);
int getMinAbs64(const float *x, int64_t n, float *out);
int getMaxAbs64(const float *x, int64_t n, float *out);
int getAMin64(const float *x, int64_t n, float *out);
int getAMax64(const float *x, int64_t n, float *out);
int getRange64(const float *x, int64_t n, float *out);
int getMedian64(const float *x, int64_t n, float *out);  // lower median

int medianW64(float *x, int64_t n, int64_t w, float *work);  // work: 2n floats
int getCenterOfMass64(const float *data, const int *sizes, float *out, int nDim);
int64_t getHist64(const float *x, int64_t n, float *pos, float *hist, int nBins);
int minMax64(const float *x, uint64_t n, float *min, float *max);
int minMaxJ64(const float *x, int64_t width, int64_t height, int64_t step, float *min, float *max);
int getIMin3(int a, int b, int c);
int getIMax3(int a, int b, int c);
int getIMin4(int a, int b, int c, int d);
int getIMax4(int a, int b, int c, int d);

// Robust noise standard deviation: the magnitude at fraction frac of the
// locally centred (+-w points) values, over the normal quantile of frac.
int getNoise64(const float *src, float *work, int64_t n, int64_t w, int flag, float *out, float frac);
// Mean of the n*frac values of smallest magnitude.
int getBase64(const float *x, int64_t n, float *out, float frac);
int moment64(const float *x, int64_t n, float *sum, float *ave, float *adev, float *sdev, float *var, float *skew,
             float *curt);

// In-place heap sorts, ascending; the two-array forms carry ids along.
int iSort(int *x, int n);
int rSort(float *x, int n);
int dSort(double *x, int n);
int sSort(char **s, int n);
int iSort2(int n, int *keys, int *ids);
int dSort2(int n, double *keys, int *ids);

int showStat(const float *x, int64_t n, const char *label);
int showHist(const float *x, int64_t n, int width, int nBins, const char *label, float min, float max);

int fitTest(int nPoints, int nParams, float *probability, float chiSquare, float sigma);
int normTest(float *values, int count, int nBins, float *chiSquare, float *probability);

}  // namespace vl
