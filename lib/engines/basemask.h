// Baseline-point detectors for the polynomial baseline: each marks the points
// of a vector that look like baseline in an integer mask, leaving the other
// entries as they are. Also the robust noise estimate they share with the
// signal counter of linear prediction.
#pragma once

namespace vl {

// Points inside the band around the most populated bin of a 32-bin histogram.
int baseMask(const float *vector, const float *ivector, int quadState, int *mask, int n, int passes, float factor);
// Points inside the central fraction of the sorted values; work: n floats.
int baseMask0(const float *vector, float *work, int *mask, int n, float fraction);
// Blocks of window points whose standard deviation is at most the threshold:
// noise itself when positive, else -noise times the estimated noise. With
// avgFlag only the block's centre is marked, with the block's half-width.
int baseMask2(const float *vector, float *work, int *mask, int n, int window, int avgFlag, float noise, float fraction);

int maxVar(const float *values, int n, float *hist, int nBins, float *bandLo, float *bandHi, float lo, float hi);
float findHVar(const float *hist, int nBins, int i1, int i2, int outsideFlag);

// The fraction quantile of the absolute deviations from the means of
// consecutive blocks of window points, over the two-sided normal quantile of
// fraction. work (n floats) is overwritten; returns that sorted deviation.
float getSpecNoise(const float *vector, float *work, int n, int window, float *noise, float fraction);
int qTestSpecVal(const void *a, const void *b);

}  // namespace vl
