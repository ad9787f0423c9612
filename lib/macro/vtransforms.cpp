// Vector calls over the numerical library: transforms, shifts, running
// filters and the noise estimate, line shapes, windows, phase, simulated
// signals, linear least squares, basis sums, outer products, matrix
// inversion and copies between array ranges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "macro/calls.h"
#include "numeric/apod.h"
#include "numeric/fshift.h"
#include "numeric/nrutil.h"
#include "numeric/reorder.h"
#include "numeric/svdpoly.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"

namespace vl::mlang {

namespace {

constexpr int64_t LENGTH_LIMIT = 2147483648;  // the transforms count in int
constexpr float PI_F = 3.14159265f;

// A product of two counts, or -1 when it leaves 64 bits (which no array
// then fits).
int64_t product(int64_t a, int64_t b) {
    int64_t p = 0;
    // Negative counts are tested before the multiplication, so -3 and -4 give -1 here and not 12.
    return a < 0 || b < 0 || __builtin_mul_overflow(a, b, &p) ? -1 : p;
}

// This has to run before a count is cast to int: 2147483647 passes and 2147483648 is an error.
// Negative counts are left to other tests.
void tooLong(int64_t n, const char *message, const MSymbol *sp) {
    if (n >= LENGTH_LIMIT) execerror(message, sp->name);
}

struct Single {
    MSymbol *sym;
    float *x;
    int64_t n;
};

// One array, a count and `values` numbers after it (popped into `out` in
// source order).
Single popWithValues(Machine &m, float *out, int values) {
    // The stack gives back the last argument first: the array, then the values from last to first,
    // then the count. A call written as n, k, s, array therefore leaves k in out[0] and s in
    // out[1].
    MSymbol *sp = m.popSym();
    for (int i = values - 1; i >= 0; --i) out[i] = single(m.popVal());
    const int64_t n = countOf(m.popVal());
    checkArrays({sp});
    fits(sp, n);
    return {sp, floats(sp), n};
}

void transform(Machine &m, bool inverse) {
    const ArrayPair p = popArrayPair(m);
    tooLong(p.n, inverse ? "Array too large for IFT:" : "Array too large for FFT:", p.ys);
    // The cast to int relies on tooLong just above. A count of 0 skips the transform, but the call
    // still pushes its result.
    if (p.n > 0) dft(p.x, p.y, callState(m).fft(static_cast<int>(p.n), inverse));
    m.push(0.0);
}

void hilbertTransform(Machine &m, bool mirror) {
    const ArrayPair p = popArrayPair(m);
    tooLong(p.n, "Array too large for Hilbert Transform:", p.ys);
    if (p.n > 0) hilbert(p.x, p.y, callState(m).hilb(static_cast<int>(p.n), mirror));
    m.push(0.0);
}

// Rotations through the work vector; the wrapped points change sign when
// the fourth argument is negative.
void rotate(Machine &m, bool left) {
    float v[2];
    const Single a = popWithValues(m, v, 2);
    float *work = callState(m).work(std::max<int64_t>(a.n, 1));
    const int64_t k = countOf(v[0]);
    if (left)
        clShift64(a.x, a.n, k, work, v[1] < 0 ? 1 : 0);
    else
        crShift64(a.x, a.n, k, work, v[1] < 0 ? 1 : 0);
    m.push(0.0);
}

// Overwrites the array with value(v[0], d), where d is the distance in points from v[1], counted
// from element 0. With v[1] = 2 and five elements, d runs -2, -1, 0, 1, 2.
template <typename F>
void lineShape(Machine &m, F value) {
    float v[2];
    const Single a = popWithValues(m, v, 2);
    for (int64_t i = 0; i < a.n; ++i) {
        const float d = static_cast<float>(i) - v[1];
        a.x[i] = static_cast<float>(value(v[0], static_cast<double>(d)));
    }
    m.push(0.0);
}

// 4 ln 2 over the square of the full width at half height.
double gaussFactor(float w) {
    const double w2 = static_cast<double>(w) * w;
    // With w = 2 the factor is 2.77258822 / 4 = 0.6931, and exp(-0.6931) at d = 1 is one half, as
    // a full width of 2 needs. Widths below 1e-4 in size would divide by almost zero, so they
    // share the fixed factor 1e-4, a nearly flat curve.
    return w2 < 1e-8 ? 1e-4 : static_cast<double>(static_cast<float>(2.77258822 / w2));
}

}  // namespace

void fftM(Machine &m) { transform(m, false); }
void iftM(Machine &m) { transform(m, true); }
void hilbM(Machine &m) { hilbertTransform(m, false); }
void hilb180M(Machine &m) { hilbertTransform(m, true); }

void vvMatInvM(Machine &m) {
    const ArrayPair p = popArrayPair(m);
    const int64_t cells = product(p.n, p.n);
    // The checks above were of n elements; the matrices hold n times n.
    fits(p.xs, cells);
    fits(p.ys, cells);
    m.push(p.n > 0 && matInv64(p.n, p.y, p.x) != 0 ? 1.0 : 0.0);
}

void vFShiftM(Machine &m) {
    float shift;
    const Single a = popWithValues(m, &shift, 1);
    tooLong(a.n, "Array length too large for vFShift function:", a.sym);
    if (a.n > 0) {
        FShiftInfo fs;
        fshiftNull(&fs);
        if (fshiftInit(&fs, static_cast<int>(a.n), shift) != 0) {
            // The release comes before execerror, which leaves this function without reaching the
            // fshiftFree below.
            fshiftFree(&fs);
            execerror("Error Initializing FShift for Vector:", a.sym->name);
        }
        fshift(a.x, &fs);
        fshiftFree(&fs);
    }
    m.push(0.0);
}

void vLShiftM(Machine &m) {
    float k;
    const Single a = popWithValues(m, &k, 1);
    lShift64(a.x, a.n, countOf(k));
    m.push(0.0);
}

void vRShiftM(Machine &m) {
    float k;
    const Single a = popWithValues(m, &k, 1);
    rShift64(a.x, a.n, countOf(k));
    m.push(0.0);
}

void vCLShiftM(Machine &m) { rotate(m, true); }
void vCRShiftM(Machine &m) { rotate(m, false); }

void vMedianWM(Machine &m) {
    float w;
    const Single a = popWithValues(m, &w, 1);
    float *work = callState(m).work(std::max<int64_t>(2 * a.n, 1));
    medianW64(a.x, a.n, countOf(w), work);
    m.push(0.0);
}

void vSmoothM(Machine &m) {
    float w;
    const Single a = popWithValues(m, &w, 1);
    const int64_t width = countOf(w);
    fits(a.sym, width);
    if (width > 0 && a.n > 0) {
        float *work = callState(m).work(2 * a.n);
        nSmooth64(a.x, work, a.n, width);
        // nSmooth64 leaves its result in the first n floats of work, so it has to be copied back
        // into the array.
        std::copy(work, work + a.n, a.x);
    }
    m.push(0.0);
}

void vEstNoiseM(Machine &m) {
    float v[2];
    const Single a = popWithValues(m, v, 2);
    float *work = callState(m).work(std::max<int64_t>(a.n, 1));
    // Here the pushed value is the answer itself, so noise starts at 0 to be defined even if
    // getNoise64 stores nothing.
    float noise = 0.0f;
    getNoise64(a.x, work, a.n, countOf(v[0]), 0, &noise, v[1]);
    m.push(noise);
}

void vLorentzRM(Machine &m) {
    lineShape(m, [](float a, double d) { return 1.0 / (1.0 + double{a} * a * d * d); });
}

void vLorentzIM(Machine &m) {
    // This is the slope of the vLorentzRM curve with respect to d, so it is positive left of the
    // centre, 0 on it and negative to the right. With a = 1 and d = 1 it is -2 / 4 = -0.5.
    lineShape(m, [](float a, double d) {
        const double a2 = double{a} * a;
        const double q = 1.0 + a2 * d * d;
        return -2.0 * a2 * d / (q * q);
    });
}

void vGaussRM(Machine &m) {
    lineShape(m, [](float w, double d) { return std::exp(-gaussFactor(w) * d * d); });
}

void vGaussIM(Machine &m) {
    lineShape(m, [](float w, double d) {
        const double k = gaussFactor(w);
        return -2.0 * k * d * std::exp(-k * d * d);
    });
}

void vJModM(Machine &m) {
    float v[2];
    const Single a = popWithValues(m, v, 2);
    if (v[0] != 0.0f)
        for (int64_t i = 0; i < a.n; ++i) {
            // v[0] counts half turns per point and v[1] is in radians: v[0] = 0.5 and v[1] = 0
            // multiply successive points by about 0, 1, 0 and -1.
            const float gi = v[0] * static_cast<float>(i);
            a.x[i] = static_cast<float>(a.x[i] * std::sin(3.14159265 * gi + v[1]));
        }
    m.push(0.0);
}

void vApodM(Machine &m) {
    MSymbol *sp = m.popSym();
    // Clamped before the cast, so that a huge code stays huge instead of wrapping: 4294967297 cut
    // to 32 bits would become 1.
    const int code = static_cast<int>(std::clamp<int64_t>(countOf(m.popVal()), INT32_MIN, INT32_MAX));
    const float sw = single(m.popVal());
    const float q3 = single(m.popVal());
    const float q2 = single(m.popVal());
    const float q1 = single(m.popVal());
    const int64_t n = countOf(m.popVal());
    checkArrays({sp});
    fits(sp, n);
    tooLong(n, "Array too large for vApod:", sp);
    const int size = static_cast<int>(n);
    if (size > 0) apodFn(floats(sp), size, size, size, code, sw == 0.0f ? 1.0f : sw, q1, q2, q3, 0.0f);
    m.push(0.0);
}

void vPhaseM(Machine &m) {
    MSymbol *ims = m.popSym();
    MSymbol *res = m.popSym();
    const float p1 = single(m.popVal());
    const float p0 = single(m.popVal());
    const int64_t n = countOf(m.popVal());
    checkArrays({res, ims});
    fits(res, n);
    fits(ims, n);
    phaseRI64(floats(res), floats(ims), 1, n + 1, n, p0, p1);
    m.push(0.0);
}

void vvPhaseM(Machine &m) {
    MSymbol *phs = m.popSym();
    MSymbol *ims = m.popSym();
    MSymbol *res = m.popSym();
    const int64_t n = countOf(m.popVal());
    checkArrays({res, ims, phs});
    for (const MSymbol *sp : {res, ims, phs}) fits(sp, n);
    phaseRIP64(floats(res), floats(ims), floats(phs), n);
    m.push(0.0);
}

namespace {

// A decaying complex sinusoid added to re and im; the value list is count,
// size, position, width, amplitude and optionally the phases p0 and p1.
void simulate(Machine &m, bool gaussian) {
    // The number of values is an operand in the instruction stream; reading it also moves pc past
    // it, so that execution resumes at the next instruction.
    const int64_t values = (m.pc++)->n;
    MSymbol *ims = m.popSym();
    MSymbol *res = m.popSym();
    if (values != 5 && values != 7) execerror(gaussian ? "vSim1DG" : "vSim1D", "Needs 5 or 7 values.");
    // Zeroed so that a call with five values runs with both phases at 0. The test above keeps the
    // pops below within the seven places.
    double v[7] = {};
    for (int64_t i = values - 1; i >= 0; --i) v[i] = m.popVal();
    const int64_t count = countOf(v[0]);
    checkArrays({res, ims});
    fits(res, count);
    fits(ims, count);
    const int64_t size = countOf(v[1]);
    const float sizeF = static_cast<float>(size);
    // Position size / 2 + 1, in integer division, does not turn; others turn by 2 pi / size per
    // point for each position away from it. With size 8 the still position is 5, and position 6
    // advances 0.785 radians per point.
    const float u =
        static_cast<float>((v[2] - static_cast<double>(size / 2 + 1)) * 6.2831853 / static_cast<double>(size));
    const float width = single(v[3]), amplitude = single(v[4]);
    const float p0 = single(v[5]), p1 = single(v[6]);
    const float decay = gaussian ? width * 0.6005612f * PI_F / sizeF : -width * PI_F / sizeF;
    float *re = floats(res);
    float *im = floats(ims);
    float sum = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const float g = gaussian ? decay * fi : 0.0f;
        const float factor = static_cast<float>(gaussian ? std::exp(-double{g} * g) : std::exp(double{fi * decay}));
        // p1 acts twice, as a shift of p1 / 360 of a point and as half its value in degrees added
        // to p0: p1 = 360 shifts by one point and adds 180 degrees.
        const float angle = (fi + p1 / 360.0f) * u + (p0 + p1 / 2.0f) * PI_F / 180.0f;
        const float h = amplitude * factor;
        re[i] += static_cast<float>(std::cos(double{angle}) * h);
        im[i] -= static_cast<float>(std::sin(double{angle}) * h);
        sum += factor;
    }
    m.push(static_cast<double>(sum / static_cast<float>(count)));
}

// The least-squares fit of p points by m basis functions.
void linearFit(Machine &m, bool byBasis) {
    MSymbol *cs = m.popSym();
    MSymbol *ys = m.popSym();
    MSymbol *as = m.popSym();
    const int64_t points = countOf(m.popVal());
    const int64_t basis = countOf(m.popVal());
    checkArrays({as, ys, cs});
    const int64_t cells = product(basis, points);
    // An overflowed product is -1, which passes this test and is left to fits(as, cells). For
    // example, 50000 by 50000 is 2500000000 and stops here.
    if (cells > 2147483647) execerror("Data size too large for function:", "vLinSol");
    fits(cs, basis);
    fits(ys, points);
    fits(as, cells);
    if (basis > 0 && points > 0) {
        const int n = static_cast<int>(points), k = static_cast<int>(basis);
        if (byBasis)
            svdLSMatTP(floats(as), floats(ys), n, k, floats(cs), nullptr, 1);
        else
            svdLSMat(floats(as), floats(ys), n, k, floats(cs), nullptr, 1);
    }
    m.push(0.0);
}

}  // namespace

void vSim1DM(Machine &m) { simulate(m, false); }
void vSim1DGM(Machine &m) { simulate(m, true); }
void vLinLS(Machine &m) { linearFit(m, false); }
void vLinLSTP(Machine &m) { linearFit(m, true); }

void vvBasisM(Machine &m) {
    MSymbol *outs = m.popSym();
    MSymbol *cs = m.popSym();
    MSymbol *as = m.popSym();
    // Points come before basis in the source here, the reverse of linearFit.
    const int64_t basis = countOf(m.popVal());
    const int64_t points = countOf(m.popVal());
    checkArrays({as, cs, outs});
    if (points < 0) execerror("Array length out of bounds:", as->name);
    fits(as, product(points, basis));
    fits(cs, basis);
    fits(outs, points);
    float *out = floats(outs);
    const float *a = floats(as), *c = floats(cs);
    // The loops below accumulate, so the output starts from 0, and a basis of 0 leaves it so. The
    // output must not share storage with the inputs, which would be cleared before they are read.
    std::fill(out, out + points, 0.0f);
    // Function j takes up a run of points elements of a, from j * points: with points = 4, j = 1
    // and i = 2 read a[6].
    for (int64_t j = 0; j < basis; ++j)
        for (int64_t i = 0; i < points; ++i) out[i] += a[j * points + i] * c[j];
    m.push(0.0);
}

void vvProdM(Machine &m) {
    MSymbol *outs = m.popSym();
    MSymbol *bs = m.popSym();
    MSymbol *as = m.popSym();
    const int64_t rows = countOf(m.popVal());
    const int64_t points = countOf(m.popVal());
    checkArrays({as, bs, outs});
    fits(as, points);
    fits(bs, rows);
    fits(outs, product(points, rows));
    float *out = floats(outs);
    const float *a = floats(as), *b = floats(bs);
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < points; ++j) out[i * points + j] = a[j] * b[i];
    m.push(0.0);
}

namespace {

void rangeFits(const MSymbol *sp, int64_t offset, int64_t length) {
    int64_t end = 0;
    // An end equal to the array's size is in range: with 10 elements, offset 6 and length 4 pass,
    // length 5 fails. The overflow test keeps a huge offset from wrapping to a small end.
    if (length >= 0 && offset >= 0 && !__builtin_add_overflow(offset, length, &end) && end <= wordsOf(sp)) return;
    char detail[1024];
    std::snprintf(detail, sizeof detail, "%s[%ld] Loc %ld Length %ld", sp->name, static_cast<long>(sp->size),
                  static_cast<long>(offset), static_cast<long>(length));
    execerror("Array length out of bounds:", detail);
}

}  // namespace

void vvMove2M(Machine &m) {
    MSymbol *srcs = m.popSym();
    MSymbol *dests = m.popSym();
    const int64_t srcOff = countOf(m.popVal());
    const int64_t destOff = countOf(m.popVal());
    const int64_t length = countOf(m.popVal());
    checkArrays({dests, srcs});
    // With 1, 2, 3, 4 in one array, a length of 3 from offset 0 to offset 1 gives 1, 1, 1, 1,
    // because elements already written are read again.
    rangeFits(dests, destOff, length);
    rangeFits(srcs, srcOff, length);
    float *dest = floats(dests);
    const float *src = floats(srcs);
    // One element at a time, first to last: overlapping ranges of one array
    // behave as that order gives.
    for (int64_t i = 0; i < length; ++i) dest[destOff + i] = src[srcOff + i];
    m.push(0.0);
}

}  // namespace vl::mlang
