// The slice variables: the pipeline's current vector, header, sizes and
// positions as variables of a macro. The arrays rdata, idata and fdata are
// bound to the context's own buffers (a macro's element writes change the
// vector at once); the numbers are copied in before a run and, for those
// that the context takes back, copied out after it.
#pragma once

#include "macro/machine.h"

namespace vl {
struct DataInfo;
}

namespace vl::mlang {

// One row per variable: the name, the context's field, and whether a run's
// value goes back into the field. `size` and `specnum` carry the points per
// vector and the vectors per plane back; xSize and ySize are only shown.
// clang-format off
#define VL_SLICE_NUMBERS(X) \
    X("quadState", quadState, true) X("size", xSize, true) X("specnum", ySize, true) \
    X("xSize", xSize, false) X("ySize", ySize, false) X("zSize", zSize, true) X("aSize", aSize, true) \
    X("yLoc", yLoc, true) X("zLoc", zLoc, true) X("aLoc", aLoc, true) X("maxSize", maxSize, true) \
    X("outSize", outSize, true) X("outQuadState", outQuadState, true) X("transposed", transposed, true) \
    X("dataMin", dataMin, true) X("dataMax", dataMax, true) X("scaleFlag", scaleFlag, true) \
    X("sliceCode", sliceCode, true) X("sliceCount", sliceCount, true) X("inUnit", inUnit, true) \
    X("outUnit", outUnit, true)
// clang-format on

// The handles of the variables in one machine, found once.
struct SliceVars {
    MSymbol *rdata = nullptr, *idata = nullptr, *fdata = nullptr;
#define VL_SLICE_HANDLE(name, field, back) MSymbol *field##_##back = nullptr;
    VL_SLICE_NUMBERS(VL_SLICE_HANDLE)
#undef VL_SLICE_HANDLE
};

// Finds the variables (the vocabulary is installed first when needed); 0.
int initNMRVars(Machine &m, SliceVars &vars);
// Binds the arrays to the context's buffers and copies its numbers in; 0.
int setNMRVars(Machine &m, const SliceVars &vars, const DataInfo *info);
// Copies the numbers that go back into the context: whole-number fields
// truncated toward zero, the extremes rounded to single precision; 0.
int getNMRVars(const SliceVars &vars, DataInfo *info);

}  // namespace vl::mlang
