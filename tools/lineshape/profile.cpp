// One-dimensional lineshape profiles and the window records of time-domain
// axes.
#include "tools/lineshape/profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dataio.h"
#include "core/stralloc.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "numeric/reorder.h"

namespace vl {

// The name at index i stands for code i + 1, as namePosition returns it.
const char *const pkModelNames[] = {
#define X(name) #name,
    VL_PROFILE_TYPES
#undef X
};

namespace {

// The constants the lines were always computed with, kept so that fitted
// widths and heights stay comparable between runs of old and new tables.
constexpr double kGaussExp = -2.77258822;  // -4 ln 2
constexpr double kPi = 3.14159265;
constexpr double kTwoPi = 6.2831853;
constexpr double kGaussTime = 0.6005612;  // 1 / (2 sqrt(ln 2))

enum class Decay { Exponential, Gaussian, Constant };

// The time-domain line: a decaying complex signal at the line's position,
// multiplied by the axis's window and transformed, then phased or made
// absolute as the measured data were.
int profTime(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, float width,
             double amplitude, Decay decay) {
    // The axis must have been through rdFilt, for the sizes and window, and through dftInit, for
    // the transform. rdFilt sets timeSize and windowSize to the same value.
    const int fs = filter->ftSize, ts = filter->timeSize, ws = filter->windowSize;
    float *c = work.cProf.data();
    // The buffer still holds the previous line's transform. Clearing all fs points also provides
    // the zero filling when the signal is shorter than the transform.
    std::fill(c, c + 2 * static_cast<size_t>(fs), 0.0f);
    const double w = std::fabs(width);
    // Zero for a line at point fs / 2 + 1, and one full turn over fs samples for each point away
    // from it: with fs = 1024, centre 513 does not turn and centre 514 turns once.
    const double theta = (centre - (fs / 2 + 1)) * kTwoPi / fs;
    // Chosen so that the transformed Gaussian is w points wide at half height, as the exponential
    // decay below does for a Lorentzian. Both decays therefore read the width in the same unit.
    const double g = w * kGaussTime * kPi / fs;
    double sum = 0.0;
    for (int t = 0; t < ts; ++t) {
        double d = 1.0;
        if (decay == Decay::Exponential)
            d = std::exp(-w * kPi * t / fs);
        else if (decay == Decay::Gaussian)
            d = std::exp(-(g * t) * (g * t));
        c[2 * t] = static_cast<float>(d * std::cos(theta * t));
        c[2 * t + 1] = static_cast<float>(-d * std::sin(theta * t));
        // Gathers the windowed decay without its oscillation, so the scaling further down does not
        // depend on where the line lies.
        sum += d * filter->window[t];
    }
    if (ts + ws > 0) sum /= ts + ws;
    for (int t = 0; t < ws; ++t) {
        c[2 * t] *= filter->window[t];
        c[2 * t + 1] *= filter->window[t];
    }
    dftC(c, &filter->dftInfo);
    // Magnitude data take precedence over fitted phases, which no longer matter once the modulus
    // is taken. The amplitude loses its sign as well, so the line cannot come out negative.
    if (filter->magnitudeFlag) {
        c_modulus(c, lo, hi + 1);
        amplitude = std::fabs(amplitude);
    } else if (filter->fitP0 || filter->fitP1) {
        c_phase(c, lo, hi + 1, fs, filter->p0, filter->p1);
    }
    // Dividing by the decay sum keeps the height from changing with the width and the window. It
    // is skipped when the sum or the window mean is within 1e-4 of zero, where the quotient would
    // blow up.
    if (work.scaleTime && sum * sum > 1e-8 && filter->windowMean * filter->windowMean > 1e-8 && fs != 0)
        amplitude /= sum * fs;
    // Points count from 1 and each takes two floats, so point x has its real part at 2 * (x - 1).
    // Only real parts are kept.
    for (int x = lo; x <= hi; ++x) out[x - lo] = static_cast<float>(c[2 * (x - 1)] * amplitude);
    return 0;
}

// A function of the tau value of each point of the axis.
template <typename F>
void profTau(const ProfileWork &work, float *out, int lo, int hi, double amplitude, F f) {
    // x is a point number from 1, so the axis must not reach past the tau list that modelNDInit
    // sized.
    for (int x = lo; x <= hi; ++x) out[x - lo] = static_cast<float>(amplitude * f(work.tProf[x - 1]));
}

}  // namespace

// width is the full width at half height: at d = width / 2 the exponent is -ln 2, which gives half
// the amplitude.
int prof1DG(float *out, int lo, int hi, float centre, float width, double amplitude) {
    double d = lo - centre;
    const double w2 = static_cast<double>(width) * width;
    for (int x = lo; x <= hi; ++x, d += 1.0) {
        const double e = kGaussExp * d * d / w2;
        // Beyond this exponent the factor is below 1.3e-14, so the point is set to zero without
        // calling exp.
        out[x - lo] = e < -32.0 ? 0.0f : static_cast<float>(amplitude * std::exp(e));
    }
    return 0;
}

int prof1DL(float *out, int lo, int hi, float centre, float width, double amplitude) {
    double w2 = static_cast<double>(width) * width;
    // A width within 1e-4 of zero is replaced by 0.001, which keeps the division finite at the
    // centre. Written as a negated test, it catches a NaN width too.
    if (!(w2 > 1e-8)) w2 = 0.001 * 0.001;
    double d = lo - centre;
    // At d = width / 2 the denominator is 2, so width is again the full width at half height.
    for (int x = lo; x <= hi; ++x, d += 1.0) out[x - lo] = static_cast<float>(amplitude / (1.0 + 4.0 * d * d / w2));
    return 0;
}

int prof1DT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, float width,
            double amplitude) {
    return profTime(work, out, lo, hi, filter, centre, width, amplitude, Decay::Exponential);
}

int prof1DGT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, float width,
             double amplitude) {
    return profTime(work, out, lo, hi, filter, centre, width, amplitude, Decay::Gaussian);
}

int prof1DCT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, double amplitude) {
    // The width is unused with a constant signal; the window alone shapes the line.
    return profTime(work, out, lo, hi, filter, centre, 0.0f, amplitude, Decay::Constant);
}

// Point 1 is the reference with an implied factor of 1, so count points need only count - 1
// parameters: for amplitude 10 and parameters 0.5 and 0.2 the points are 10, 5 and 2.
int scale1D(float *out, const float *parms, int count, double amplitude) {
    out[0] = static_cast<float>(amplitude);
    for (int k = 1; k < count; ++k) out[k] = static_cast<float>(parms[k - 1] * amplitude);
    return 0;
}

// Returns the number of parameters the type takes, or -1 for an unknown type. addPeakND moves its
// parameter pointer by that number, so a new type must return exactly what it reads.
int genProf1D(ProfileWork &work, int type, float *out, int lo, int hi, const float *p, FiltInfo *filter, float offset,
              double a) {
    // An empty range draws nothing for the line shapes but still returns their parameter count,
    // which keeps the following axes aligned.
    const bool any = hi >= lo;
    // The multiplet offset shifts only the five line shapes that use c; the tau functions read
    // p[0] directly and ignore it.
    const float c = p[0] + offset;
    switch (type) {
    case PROF_GAUSS1D:
        if (any) prof1DG(out, lo, hi, c, p[1], a);
        return 2;
    case PROF_LORENTZ1D:
        if (any) prof1DL(out, lo, hi, c, p[1], a);
        return 2;
    case PROF_TIME1D:
        if (any) prof1DT(work, out, lo, hi, filter, c, p[1], a);
        return 2;
    case PROF_GTIME1D:
        if (any) prof1DGT(work, out, lo, hi, filter, c, p[1], a);
        return 2;
    case PROF_CTIME1D:
        if (any) prof1DCT(work, out, lo, hi, filter, c, a);
        return 1;
    case PROF_DSIN1D:
        profTau(work, out, lo, hi, a, [&](double t) { return std::exp(p[1] * t) * std::sin(p[0] * t); });
        return 2;
    case PROF_DCOS1D:
        profTau(work, out, lo, hi, a, [&](double t) { return std::exp(p[1] * t) * std::cos(p[0] * t); });
        return 2;
    case PROF_SIN1D: profTau(work, out, lo, hi, a, [&](double t) { return std::sin(p[0] * t); }); return 1;
    case PROF_COS1D: profTau(work, out, lo, hi, a, [&](double t) { return std::cos(p[0] * t); }); return 1;
    case PROF_EXP1A1D: profTau(work, out, lo, hi, a, [&](double t) { return std::exp(p[0] * t); }); return 1;
    case PROF_EXP2A1D:
        profTau(work, out, lo, hi, a, [&](double t) { return std::exp(p[0] * t) + std::exp(p[1] * t); });
        return 2;
    case PROF_EXP2AB1D:
        profTau(work, out, lo, hi, a, [&](double t) { return std::exp(p[0] * t) + p[2] * std::exp(p[1] * t); });
        return 3;
    case PROF_GAUSS1A1D: profTau(work, out, lo, hi, a, [&](double t) { return std::exp(-p[0] * t * t); }); return 1;
    case PROF_NULL1D:
        // A flat axis: it passes the amplitude through to each point and takes no parameters.
        for (int x = lo; x <= hi; ++x) out[x - lo] = static_cast<float>(a);
        return 0;
    case PROF_SCALE1D: scale1D(out, p, hi - lo + 1, a); return std::max(hi - lo, 0);
    default: std::printf("Model Error: Unknown Model %d\n", type); return -1;
    }
}

// Compares in capitals, so names must be stored that way. The result counts from 1 to match the
// enum codes, with 0 for no match: "jx" in multNames gives 2, which is MULT_JX. A null name is
// treated as empty.
int namePosition(const char *name, const char *const *names, int count) {
    char upper[1025];
    std::snprintf(upper, sizeof upper, "%s", name ? name : "");
    for (char *s = upper; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    for (int i = 0; i < count; ++i)
        if (std::strcmp(upper, names[i]) == 0) return i + 1;
    return 0;
}

int getModTypeND(const char *name) { return namePosition(name, pkModelNames, PK_MODEL_COUNT); }

// Puts a record back to its empty state but keeps p0 and p1, which do not come from the window
// file. It calls dftNull rather than dftFree, so a record that holds a transform table must go
// through destroyFilt.
int initFilt(FiltInfo *f) {
    const float p0 = f->p0, p1 = f->p1;
    f->window.clear();
    f->window.shrink_to_fit();
    f->windowMean = 0.0f;
    f->windowSize = f->timeSize = f->ftSize = f->magnitudeFlag = 0;
    f->fitP0 = f->fitP1 = 0;
    f->name.clear();
    dftNull(&f->dftInfo);
    f->p0 = p0;
    f->p1 = p1;
    return 0;
}

int initFiltND(FiltInfo *filters, int count) {
    for (int i = 0; i < count; ++i) initFilt(&filters[i]);
    return 0;
}

int rdFilt(FiltInfo *f, const char *path) {
    AnyByteOrder anyOrder;
    f->name = path;
    int xSize = 0, ySize = 0, quad = 0;
    if (int status = getNMRsize(path, &xSize, &ySize, &quad); status != 0) return status;
    float hdr[FDATASIZE];
    if (int status = rdFDATA(path, hdr); status != 0) return status;
    // The X size of the window file is the transform size of the axis.
    const int fs = xSize;
    int ws = static_cast<int>(hdr[FDF2APOD]);
    // Without a usable size in the header, the window is taken to cover the whole transform.
    if (ws <= 0) ws = fs;
    // The window and the complex work buffer hold FS points: a longer window
    // would be read past their ends.
    if (ws > fs) {
        std::printf("FILTER Error: window size %d exceeds FT size %d in %s\n", ws, fs, path);
        return 1;
    }
    f->ftSize = fs;
    f->windowSize = f->timeSize = ws;
    f->magnitudeFlag = static_cast<int>(hdr[FDMCFLAG]);
    try {
        // The window is held at the full transform length with zeros after its last point: for 512
        // points in a 1024 transform, the second half stays zero.
        f->window.assign(std::max(fs, ws), 0.0f);
    } catch (const std::bad_alloc &) {
        std::printf("FILTER Error allocating filter space.\n");
        return 1;
    }
    if (ws > 0) {
        if (int status = rdNMRi64(f->window.data(), path, 1, ws, 1, 1); status != 0) {
            std::printf("FILTER Error reading filter file.\n");
            return status;
        }
    }
    double sum = 0.0;
    for (int i = 0; i < ws; ++i) sum += f->window[i];
    // The mean covers the ws points read and not the zero tail. profTime uses it to decide whether
    // the line can be scaled.
    f->windowMean = ws > 0 ? static_cast<float>(sum / ws) : 0.0f;
    return 0;
}

// Names in the list go to the time-domain axes in axis order and other axes take none: for time,
// Gaussian, time, the first name goes to axis 0 and the second to axis 2. Surplus names are
// ignored.
int rdFiltND(const int *types, int count, FiltInfo *filters, const char *listName) {
    int timeAxes = 0;
    for (int d = 0; d < count; ++d)
        if (isTimeDomainType(types[d])) ++timeAxes;
    // Without a time-domain axis the list is not opened, so listName is not used.
    if (timeAxes == 0) return 0;
    int lines = 0, error = 0;
    TextLineList list = rdText(listName, &lines, &error);
    if (!list) {
        std::printf("FILTER Error reading list %s\n", listName);
        return -1;
    }
    // Checked before the first window is read, so that list[next++] cannot run past the names.
    if (lines < timeAxes) {
        std::printf("FILTER Error: list %s names %d window files for %d time-domain axes.\n", listName, lines,
                    timeAxes);
        freeText(list);
        return 1;
    }
    int next = 0;
    for (int d = 0; d < count; ++d) {
        if (!isTimeDomainType(types[d])) continue;
        const char *name = list[next++];
        if (int status = rdFilt(&filters[d], name); status != 0) {
            std::printf("FILTER Error reading filter");
            std::printf(" %s\n", name);
            // Records read for earlier axes stay filled; the caller releases them with
            // destroyFiltND.
            freeText(list);
            return status;
        }
    }
    freeText(list);
    return 0;
}

// The transform must be freed first, because initFilt then resets the record that refers to it. p0
// and p1 survive this as well.
int destroyFilt(FiltInfo *f) {
    dftFree(&f->dftInfo);
    return initFilt(f);
}

int destroyFiltND(FiltInfo *filters, int count) {
    for (int i = 0; i < count; ++i) destroyFilt(&filters[i]);
    return 0;
}

}  // namespace vl
