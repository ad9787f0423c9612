// Kernels of the vector commands: the computation behind each command, on
// raw element pointers (null when a handle names address 0) and a 64-bit
// element count. A kernel does nothing, and gives 0 (or leaves its result
// value), when a pointer it reads or writes is null or the count is below
// its minimum (1 unless said otherwise). Elements are 32-bit floats except
// in the Int (32-bit integer) and Double (64-bit float) kernels.
#pragma once

#include <cstdint>

namespace vl::shell {

// Kernel shapes, one per command adapter.
using VFn = float (*)(float *dest, float *src, int64_t n);
using VSFn = float (*)(float *dest, float *src, int64_t n, float s);
using VVFn = float (*)(float *dest, float *src1, float *src2, int64_t n);
using VNFn = void (*)(float *dest, float *src, int64_t n, int64_t *result);
using VSNFn = void (*)(float *dest, float *src, int64_t n, int64_t *result, float s);
using VShiftFn = float (*)(float *dest, float *src, int64_t shift, int64_t n);

// The kernel work vector shared by vMedian, vEstNoise and vCShift: grows to
// at least n floats and never shrinks; false when it cannot grow (after
// "Error allocating work array.").
bool vWorkVecTcl64(int64_t n);
float *kernelWork();

// Reductions.
float vSumTcl64(float *, float *src, int64_t n);
float vSumSqTcl64(float *, float *src, int64_t n);
float vSumAbsTcl64(float *, float *src, int64_t n);
float vAvgTcl64(float *, float *src, int64_t n);
float vStdDevTcl64(float *, float *src, int64_t n);
float vRMSTcl64(float *, float *src, int64_t n);
float vVarianceTcl64(float *, float *src, int64_t n);
float vMedianTcl64(float *, float *src, int64_t n);  // work: n floats
float vMaxTcl64(float *, float *src, int64_t n);
float vMinTcl64(float *, float *src, int64_t n);
float vRangeTcl64(float *, float *src, int64_t n);
float vMaxAbsTcl64(float *, float *src, int64_t n);
float vMinAbsTcl64(float *, float *src, int64_t n);
float vSMaxAbsTcl64(float *, float *src, int64_t n);
float vSMinAbsTcl64(float *, float *src, int64_t n);
float vEstNoiseTcl64(float *, float *src, int64_t n);  // work: 2n floats
float vSumPosTcl64(float *, float *src, int64_t n);
float vSumNegTcl64(float *, float *src, int64_t n);

// Element-wise, dest from src (dest may be src).
float vLogTcl64(float *dest, float *src, int64_t n);
float vExpTcl64(float *dest, float *src, int64_t n);
float vCosTcl64(float *dest, float *src, int64_t n);
float vSinTcl64(float *dest, float *src, int64_t n);
float vACosTcl64(float *dest, float *src, int64_t n);
float vASinTcl64(float *dest, float *src, int64_t n);
float vRevTcl64(float *dest, float *src, int64_t n);
float vNegTcl64(float *dest, float *src, int64_t n);
float vNegIntTcl64(float *dest, float *src, int64_t n);
float vNegDoubleTcl64(float *dest, float *src, int64_t n);
float vAbsTcl64(float *dest, float *src, int64_t n);
float vClipPosTcl64(float *dest, float *src, int64_t n);
float vClipNegTcl64(float *dest, float *src, int64_t n);
float vSortTcl64(float *dest, float *src, int64_t n);
float vRampUpTcl64(float *dest, float *src, int64_t n);
float vRampDownTcl64(float *dest, float *src, int64_t n);

// Vector and scalar. vsSet, vsClipBelow, vsClipAbove and vsSelectMask work
// on the source in place and never write dest.
float vsSetTcl64(float *, float *src, int64_t n, float s);
float vsClipBelowTcl64(float *, float *src, int64_t n, float s);
float vsClipAboveTcl64(float *, float *src, int64_t n, float s);
float vsSelectMaskTcl64(float *, float *src, int64_t n, float s);
float vsAddTcl64(float *dest, float *src, int64_t n, float s);
float vsSubTcl64(float *dest, float *src, int64_t n, float s);
float vsMultTcl64(float *dest, float *src, int64_t n, float s);
float vsDivTcl64(float *dest, float *src, int64_t n, float s);
float vsPowerTcl64(float *dest, float *src, int64_t n, float s);
float vsMultIntTcl64(float *dest, float *src, int64_t n, float s);
float vsMultDoubleTcl64(float *dest, float *src, int64_t n, float s);

// Vector and vector.
float vvMoveTcl64(float *, float *src1, float *src2, int64_t n);
float vvSwapTcl64(float *, float *src1, float *src2, int64_t n);
float vvAddTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvSubTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMultTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvAddIntTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvAddDoubleTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvDivTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMinTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMaxTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMinAbsTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMaxAbsTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvMaskTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvIMaskTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvCMultTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvHMultTcl64(float *dest, float *src1, float *src2, int64_t n);
float vvDotTcl64(float *, float *src1, float *src2, int64_t n);
float vvScaleTcl64(float *, float *src1, float *src2, int64_t n);
float vvPearsonRTcl64(float *, float *src1, float *src2, int64_t n);

// Indices and counts.
void vMaxLocTcl64N(float *, float *src, int64_t n, int64_t *result);
void vMinLocTcl64N(float *, float *src, int64_t n, int64_t *result);
void vsIntegLocTcl64N(float *, float *src, int64_t n, int64_t *result, float s);
void vsBinarizeTcl64N(float *dest, float *src, int64_t n, int64_t *result, float s);
void vsFixTcl64N(float *dest, float *src, int64_t n, int64_t *result, float s);
float vnCShiftTcl64N(float *dest, float *src, int64_t shift, int64_t n);  // work: n floats

}  // namespace vl::shell
