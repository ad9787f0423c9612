/*
 * Brings rows of two inputs to a common length and combines them into one output row. getAdjVec
 * scales and zero-pads each row, real half first, and combineRow then works on the pair without
 * checking lengths again.
 */
#include <algorithm>
#include <cmath>

#include "morvalde.h"

namespace vl {

void getAdjVec(const float *unit, int xSize, int64_t rowCount, int quad, float *re, float *im, float scale,
               int outXSize, int outQuad, int64_t row) {
    // Stays 0 for a row beyond the unit, so the fills below clear the whole row.
    int filled = 0;
    if (row < rowCount) {
        const float *src = unit + static_cast<int64_t>(xSize) * quad * row;
        auto scaled = [&](const float *from, float *to) {
            if (scale == 1.0f)
                std::copy(from, from + xSize, to);
            else
                for (int k = 0; k < xSize; k++) to[k] = from[k] * scale;
        };
        scaled(src, re);
        if (outQuad != 1) {
            // Real input in a complex result gets a zero imaginary half.
            if (quad == 1)
                std::fill(im, im + xSize, 0.0f);
            else
                scaled(src + xSize, im);
        }
        filled = xSize;
    }
    std::fill(re + filled, re + outXSize, 0.0f);
    if (outQuad != 1) std::fill(im + filled, im + outXSize, 0.0f);
}

namespace {

float magnitude(float x) { return x > 0 ? x : -x; }

float apply(MorvaldeOp op, float a, float b) {
    switch (op) {
    case MorvaldeOp::Add: return a + b;
    case MorvaldeOp::Sub: return a - b;
    case MorvaldeOp::Mul: return a * b;
    case MorvaldeOp::Mask: return b != 0.0f ? a : 0.0f;
    case MorvaldeOp::InvMask: return b == 0.0f ? a : 0.0f;
    case MorvaldeOp::Div: return b != 0.0f ? a / b : 0.0f;
    // On equal magnitudes b is taken, here and in MinAbs: -3 and 3 give 3.
    case MorvaldeOp::MaxAbs: return magnitude(b) < magnitude(a) ? a : b;
    case MorvaldeOp::MinAbs: return magnitude(a) < magnitude(b) ? a : b;
    default: return a;
    }
}

}  // namespace

void combineRow(MorvaldeOp op, bool complex, const float *a, const float *b, float *out, int outXSize, int embedX,
                bool embedRow) {
    const int n = outXSize;
    const int parts = complex ? 2 : 1;
    if (op == MorvaldeOp::Interleave) {
        for (int p = 0; p < parts; p++) {
            std::copy(a + p * n, a + (p + 1) * n, out + p * n);
            // Input 2 follows all parts of input 1: at n for real rows, at 2n and 3n for complex
            // ones.
            std::copy(b + p * n, b + (p + 1) * n, out + (parts + p) * n);
        }
        return;
    }
    if (op == MorvaldeOp::Embed) {
        for (int p = 0; p < parts; p++) {
            std::copy(a + p * n, a + (p + 1) * n, out + p * n);
            // Only embedX points are replaced; copying b's zero padding would erase the rest of a.
            if (embedRow) std::copy(b + p * n, b + p * n + embedX, out + p * n);
        }
        return;
    }
    // Real and imaginary halves are combined separately, so Mul is not a complex product.
    for (int k = 0; k < parts * n; k++) out[k] = apply(op, a[k], b[k]);
}

}  // namespace vl
