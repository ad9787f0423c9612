// N-dimensional model peaks: the product of one profile per axis, repeated
// as a multiplet pattern, added into a region of a spectrum.
#pragma once

#include "tools/lineshape/profile.h"

namespace vl {

#define VL_MULTIPLET_TYPES \
    X(PEAK)                \
    X(JX)                  \
    X(JY)                  \
    X(JXY)                 \
    X(JXY2)                \
    X(AX)

enum MultipletType : int {
    MULT_UNKNOWN = 0,
#define X(name) MULT_##name,
    VL_MULTIPLET_TYPES
#undef X
};

extern const char *const multNames[];
constexpr int MULT_COUNT = MULT_AX;

// The couplings a multiplet type carries in the parameter block (-1 for an
// unknown code).
int multCouplingCount(int multType);

// Everything the peaks of one run share: the axis description, the window
// records and the profile work buffers.
struct LineshapeModel {
    int dimCount = 0;
    int modelList[MAXDIM] = {PROF_GAUSS1D, PROF_GAUSS1D, PROF_GAUSS1D, PROF_GAUSS1D};
    int sizeList[MAXDIM] = {1, 1, 1, 1};
    FiltList filtList;
    ProfileWork work;
};

int modelNDInit(LineshapeModel &model, char *const *files, int fileCount, int scaleTime, int readTau);
int modelNDDestroy(LineshapeModel &model);

// Adds one peak (amplitude, parameter block) with its multiplet pattern into
// the region lo..hi; 1 on a bad multiplet, axis count or profile type.
int addModelND(LineshapeModel &model, double amplitude, float *region, const int *lo, const int *hi, const float *parms,
               int multType);
int addPeakND(LineshapeModel &model, double amplitude, float *region, const int *lo, const int *hi, const float *parms,
              const float *offsets);

int getMultTypeND(const char *name);
int rdTau(float *tau, int tauCount, char *const *files, int fileCount);

}  // namespace vl
