// The operations of the maximum entropy engine on sets of hypercomplex
// components: 1D operations applied along chosen axes, N-dimensional
// transforms that pair the components axis by axis, separable windows, zero
// fill and its inverse between the time-size and transform-size layouts, and
// the weighted chi-square with its gradient. Everything works in place; axes
// other than X pass one line at a time through the record's line buffers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engines/memnd.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

// The four axis lengths of an ndim-axis array; absent axes have length 1.
struct Shape {
    int64_t n[MEM_MAXDIM] = {1, 1, 1, 1};
    Shape(const int *sizes, int ndim) {
        for (int d = 0; d < ndim && d < MEM_MAXDIM; d++) n[d] = sizes[d];
    }
    int64_t total() const { return n[0] * n[1] * n[2] * n[3]; }
    // Points between neighbours along axis d.
    int64_t stride(int d) const {
        int64_t s = 1;
        for (int i = 0; i < d; i++) s *= n[i];
        return s;
    }
};

// Shows activity on standard error while the transforms of a long run go on.
void spin(MemNDInfo *record) {
    if (!record || !record->spinning || record->report < 2) return;
    static const char *const marks[8] = {"|\r", "/\r", "-\r", "\\\r", "|\r", "/\r", "-\r", "\\\r"};
    if (record->spinCount % 256 == 0 && record->spinCount / 256 < 8) {
        const int q = record->spinCount / 256;
        fputs(marks[q], stderr);
        fflush(stderr);
        if (q == 7) record->spinCount = 0;
    }
    record->spinCount++;
}

bool zeroPhase(const PhaseInfo *phase) { return !phase || (phase->p0 == 0.0f && phase->p1 == 0.0f); }

// Every line of the array along axis d: gathered into the line buffers,
// operated on, put back. X lines are operated on where they lie.
void alongAxis(float *re, float *im, const MemAxisOps &ops, const Shape &shape, int d, int op, MemNDInfo *record) {
    const int64_t len = shape.n[d], step = shape.stride(d), block = step * len;
    const int64_t blocks = shape.total() / std::max<int64_t>(block, 1);
    if (d == 0) {
        for (int64_t row = 0; row < blocks; row++) apply1D(re + row * len, im + row * len, ops, len, op, record);
        return;
    }
    float *lineR = record->workR.get(), *lineI = record->workI.get();
    for (int64_t b = 0; b < blocks; b++) {
        for (int64_t pos = 0; pos < step; pos++) {
            const int64_t at = b * block + pos;
            getVec64(re + at, lineR, len, step);
            getVec64(im + at, lineI, len, step);
            apply1D(lineR, lineI, ops, len, op, record);
            putVec64(re + at, lineR, len, step);
            putVec64(im + at, lineI, len, step);
        }
    }
}

}  // namespace

void apply1D(float *re, float *im, const MemAxisOps &ops, int64_t n, int op, MemNDInfo *record) {
    spin(record);
    switch (op) {
    case MEM_MULT:
        if (ops.window) {
            vvMult64(re, ops.window, n);
            vvMult64(im, ops.window, n);
        }
        break;
    case MEM_DIV:
        if (ops.window) {
            vvDiv64(re, ops.window, n);
            vvDiv64(im, ops.window, n);
        }
        break;
    case MEM_FT:
        if (ops.dft) dft(re, im, ops.dft);
        break;
    case MEM_HT:
        if (ops.hilb) hilbert(re, im, ops.hilb);
        break;
    case MEM_PHASE:
        if (ops.phase) phase(re, im, ops.phase);
        break;
    default: break;
    }
}

void applyND(float *re, float *im, const MemAxisOps *ops, const int *sizes, const int *axisFlags, int ndim, int op,
             MemNDInfo *record) {
    if (ndim < 1 || ndim > MEM_MAXDIM) return;
    const Shape shape(sizes, ndim);
    for (int d = 0; d < ndim; d++) {
        if (!axisFlags[d]) continue;
        if (op == MEM_PHASE && zeroPhase(ops[d].phase)) continue;
        alongAxis(re, im, ops[d], shape, d, op, record);
    }
}

void ndTrans(float *const *comps, const MemAxisOps *ops, const int *sizes, int ndim, int op, MemNDInfo *record) {
    if (ndim < 1 || ndim > MEM_MAXDIM) return;
    if (record) record->spinning = 1;
    if (ndim == 1) {
        if (op != MEM_PHASE || !zeroPhase(ops[0].phase)) apply1D(comps[0], comps[1], ops[0], sizes[0], op, record);
    } else {
        const int count = 1 << ndim;
        for (int d = 0; d < ndim; d++) {
            int flags[MEM_MAXDIM] = {};
            flags[d] = 1;
            const int bit = 1 << d;
            // A Hilbert transform only writes imaginary parts: along axis d
            // it needs the components that are real along d and every later
            // axis, since the others are built again by a later pass.
            const int limit = op == MEM_HT ? bit : count;
            for (int k = 0; k < limit; k++)
                if (!(k & bit)) applyND(comps[k], comps[k + bit], ops, sizes, flags, ndim, op, record);
        }
    }
    if (record) record->spinning = 0;
}

void ndWindow2(float *const *comps, const float *const *windows, const int *lengths, int ndim, int op,
               MemNDInfo *record) {
    if (ndim < 1 || ndim > MEM_MAXDIM) return;
    MemAxisOps ops[MEM_MAXDIM];
    for (int d = 0; d < ndim; d++) ops[d].window = windows[d];
    const int flags[MEM_MAXDIM] = {1, 1, 1, 1};
    for (int k = 0; k < (1 << ndim); k += 2) {
        if (ndim == 1)
            apply1D(comps[k], comps[k + 1], ops[0], lengths[0], op, record);
        else
            applyND(comps[k], comps[k + 1], ops, lengths, flags, ndim, op, record);
    }
}

void ndZF(float *const *comps, const MemNDInfo *record, const int *fSizes, int ndim) {
    if (ndim < 1 || ndim > MEM_MAXDIM) return;
    const Shape t(record->tSize, ndim), f(fSizes, ndim);
    const int64_t rows = t.n[1] * t.n[2] * t.n[3];
    auto target = [&](int64_t y, int64_t z, int64_t a) { return ((a * f.n[2] + z) * f.n[1] + y) * f.n[0]; };
    for (int k = 0; k < (1 << ndim); k++) {
        float *c = comps[k];
        // Rows move to later places only: the last row first, so that none
        // is overwritten before it has moved.
        for (int64_t r = rows - 1; r >= 0; r--) {
            const int64_t y = r % t.n[1], z = r / t.n[1] % t.n[2], a = r / (t.n[1] * t.n[2]);
            std::memmove(c + target(y, z, a), c + r * t.n[0], sizeof(float) * t.n[0]);
        }
        for (int64_t a = 0; a < f.n[3]; a++)
            for (int64_t z = 0; z < f.n[2]; z++)
                for (int64_t y = 0; y < f.n[1]; y++) {
                    float *row = c + target(y, z, a);
                    const bool kept = y < t.n[1] && z < t.n[2] && a < t.n[3];
                    std::fill(row + (kept ? t.n[0] : 0), row + f.n[0], 0.0f);
                }
    }
}

void ndInvZF(float *const *comps, const int *targetSizes, const int *fSizes, int ndim) {
    if (ndim < 2 || ndim > MEM_MAXDIM) return;
    const Shape s(targetSizes, ndim), f(fSizes, ndim);
    for (int k = 0; k < (1 << ndim); k++) {
        float *c = comps[k];
        int64_t to = 0;
        for (int64_t a = 0; a < s.n[3]; a++)
            for (int64_t z = 0; z < s.n[2]; z++)
                for (int64_t y = 0; y < s.n[1]; y++, to += s.n[0])
                    std::memmove(c + to, c + ((a * f.n[2] + z) * f.n[1] + y) * f.n[0], sizeof(float) * s.n[0]);
    }
}

float ndChi(float *const *data, float *const *mock, float *const *grad, const MemNDInfo *record, int ndim,
            const float *const *decoWindows, float var, float *chiPtr) {
    if (ndim < 1 || ndim > MEM_MAXDIM) return *chiPtr = 0.0f;
    const Shape t(record->tSize, ndim);
    const int count = 1 << ndim;
    auto factor = [&](int d, int64_t i) { return d < ndim && decoWindows[d] ? decoWindows[d][i] : 1.0f; };
    float sum = 0.0f;
    for (int k = 0; k < count; k += 2) {
        int64_t at = 0;
        for (int64_t a = 0; a < t.n[3]; a++)
            for (int64_t z = 0; z < t.n[2]; z++)
                for (int64_t y = 0; y < t.n[1]; y++, at += t.n[0]) {
                    const float weight = factor(3, a) * factor(2, z) * factor(1, y);
                    const int64_t fixed = (a == 0 && z == 0 && y == 0 && ndim > 1) ? t.n[0] : 1;
                    float e = 0.0f;
                    dChiRI(data[k] + at, data[k + 1] + at, mock[k] + at, mock[k + 1] + at, grad[k] + at,
                           grad[k + 1] + at, weight, var, decoWindows[0], t.n[0], fixed, &e);
                    sum += e;
                }
    }
    return *chiPtr = sum / static_cast<float>(count);
}

void dChiRI(const float *dRe, const float *dIm, const float *mRe, const float *mIm, float *gRe, float *gIm,
            float weight, float var, const float *xWindow, int64_t n, int64_t fixedCount, float *ePtr) {
    const float o = var == 0.0f ? 1.0f : 1.0f / var;
    float e = 0.0f;
    for (int64_t i = 0; i < n; i++) {
        const float h = xWindow ? xWindow[i] : 1.0f;
        const float rRe = (dRe[i] - mRe[i]) * h * weight;
        const float rIm = (dIm[i] - mIm[i]) * h * weight;
        gRe[i] = o * rRe;
        gIm[i] = o * rIm;
        e += i < fixedCount ? 1.0f : o * (rRe * rRe + rIm * rIm);
    }
    *ePtr = e;
}

}  // namespace vl
