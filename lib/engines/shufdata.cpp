/*
 * Applies one in-place rearrangement or sign change, picked by a code, to the two arrays of a
 * vector. A single switch does the work: operations that treat the arrays alike go through a
 * helper that visits the imaginary one just for complex data, while several that move values
 * between the arrays ignore the quad state. No state is kept between calls.
 */
#include "engines/shufdata.h"

#include <algorithm>
#include <cstdio>

#include "numeric/reorder.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

void negate(float *x, int n) { vsMult64(x, n, -1.0f); }

// One operation on the real vector, and on the imaginary one for complex data.
template <class Op>
void eachPart(float *r, float *i, bool isComplex, Op op) {
    op(r);
    if (isComplex) op(i);
}

}  // namespace

int shufData(float *r, float *i, int n, int quadState, int code, int invFlag) {
    const bool cx = quadState != 1;
    switch (code) {
    case SHUF_NONE:
    case SHUF_RI2RI: break;
    case SHUF_RI2C: ri2c(r, i, r, n); break;
    case SHUF_C2RI: c2ri(r, r, i, n / 2); break;
    case SHUF_EXLR: eachPart(r, i, cx, [&](float *x) { reorder(x, n, invFlag); }); break;
    case SHUF_ROLR: eachPart(r, i, cx, [&](float *x) { reorder2(x, n); }); break;
    case SHUF_SWAP: vvSwap64(r, i, n); break;
    case SIGN_RI: eachPart(r, i, cx, [&](float *x) { negate(x, n); }); break;
    case SIGN_R: negate(r, n); break;
    case SIGN_I: negate(i, n); break;
    case SIGN_LEFT: eachPart(r, i, cx, [&](float *x) { negate(x, n / 2); }); break;
    // For odd n the middle point belongs to this half: n = 5 negates points 2 to 4 here and 0 to 1
    // in SIGN_LEFT.
    case SIGN_RIGHT: eachPart(r, i, cx, [&](float *x) { negate(x + n / 2, n - n / 2); }); break;
    case SIGN_ALT:
        if (cx)
            eachPart(r, i, cx, [&](float *x) { vAlt64(x, n); });
        else
            vAlt2(r, n);
        break;
    case SIGN_ABS: eachPart(r, i, cx, [&](float *x) { vAbs64(x, n); }); break;
    case SHUF_BSWAP: eachPart(r, i, cx, [&](float *x) { vByteSwap64(x, n); }); break;
    case SIGN_SIGN: eachPart(r, i, cx, [&](float *x) { vSign64(x, n); }); break;
    case SHUF_R2I: eachPart(r, i, cx, [&](float *x) { vR2I(x, n); }); break;
    case SHUF_I2R: eachPart(r, i, cx, [&](float *x) { vI2R(x, n); }); break;
    // An odd last point is not copied: n = 7 moves r[3] to r[5].
    case SHUF_RR2RI:
        // Real points followed by imaginary points: the halves of a real
        // vector become the two parts of n/2 complex points. Complex data
        // already hold two such vectors.
        if (!cx) std::copy(r + n / 2, r + 2 * (n / 2), i);
        break;
    case SHUF_RI2RR:
        std::copy(i, i + n, r + n);
        // Clearing must follow the copy, or zeros would be appended.
        std::fill(i, i + n, 0.0f);
        break;
    case SHUF_RCPI: std::copy(r, r + n, i); break;
    // The append to r must precede the negation, or r would end in -i. With n = 1, r = 3 and i = 4
    // become r = (3, 4) and i = (-4, 3).
    case SHUF_RIIR:
        std::copy(i, i + n, r + n);
        std::copy(r, r + n, i + n);
        negate(i, n);
        break;
    // Each part is sorted on its own, so complex points do not stay paired.
    case SHUF_SORT: eachPart(r, i, cx, [&](float *x) { vSort64(x, n); }); break;
    case SHUF_ASORT: eachPart(r, i, cx, [&](float *x) { vASort64(x, n); }); break;
    case SHUF_FIXNAN: eachPart(r, i, cx, [&](float *x) { vFixNaN64(x, n); }); break;
    default: fprintf(stderr, "SHUF Error: unknown code %d.\n", code); return 1;
    }
    return 0;
}

}  // namespace vl
