#include "numeric/hilbert.h"

#include <algorithm>

#include "numeric/fftpack.h"
#include "numeric/reorder.h"

namespace vl {
namespace {

constexpr const char *kTag = "ht";

}  // namespace

int hilbNull(HilbInfo *info) {
    *info = HilbInfo{};
    return 0;
}

int hilbInit(HilbInfo *info, int n, int zeroFill, int mirror) {
    *info = HilbInfo{};
    info->n = n;
    info->mirror = mirror;
    info->zeroFill = mirror ? 0 : zeroFill;
    info->size = mirror ? 2 * n : (info->zeroFill ? nextPower2(n) : n);
    const int64_t points = 2 * int64_t(info->size);
    if (!info->result.allocate(kTag, points) || !info->spectrum.allocate(kTag, points) ||
        !info->table.allocate(kTag, 4 * int64_t(info->size) + 16))
        return 1;
    cffti(info->size, info->table.get());
    return 0;
}

int hilbert(const float *re, float *im, HilbInfo *info) {
    const int n = info->n, s = info->size;
    float *spec = info->spectrum.get(), *res = info->result.get();
    if (n <= 0) return 0;
    std::fill(spec, spec + 2 * int64_t(s), 0.0f);
    for (int i = 0; i < n; ++i) spec[2 * i] = re[i];
    if (info->mirror) htMirrorC(spec, n);
    c_scale(spec, s);
    c_reorder(spec, s, 1);
    cfftf(s, spec, info->table.get());
    // Multiply the positive frequencies (and zero) by -i and the negative ones by
    // +i. For odd s the positive ones run up to (s-1)/2: splitting at s/2 there
    // would give the highest of them the wrong sign.
    for (int k = 0; k < s; ++k) {
        const float r = spec[2 * k], m = spec[2 * k + 1];
        const bool low = k < (s + 1) / 2;
        res[2 * k] = low ? m : -m;
        res[2 * k + 1] = low ? -r : r;
    }
    cfftb(s, res, info->table.get());
    c_reorder(res, s, 0);
    const int off = info->mirror ? n / 2 : 0;
    for (int i = 0; i < n; ++i) im[i] = res[2 * (off + i)];
    return 0;
}

int hilbFree(HilbInfo *info) { return hilbNull(info); }

}  // namespace vl
