// The one-argument numeric functions of the language: trigonometry, the
// guarded logarithms, random numbers, the argument list, a number read from
// a unit, and the byte-swap switches of data reads.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/dataio.h"
#include "macro/calls.h"
#include "macro/opcodes.h"
#include "numeric/reorder.h"

namespace vl::mlang {

namespace {

// The platform's call with its domain and range errors turned into the
// language's error under `name`.
template <typename F>
double guarded(const char *name, F f, double x) {
    errno = 0;
    const double value = f(x);
    return errcheck(name, value);
}

}  // namespace

double sgnFn(Machine &, double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }
double sinFn(Machine &, double x) { return std::sin(x); }
double cosFn(Machine &, double x) { return std::cos(x); }
double tanFn(Machine &, double x) { return std::tan(x); }
double asinFn(Machine &, double x) { return std::asin(x); }
double acosFn(Machine &, double x) { return std::acos(x); }
double atanFn(Machine &, double x) { return std::atan(x); }
double Log(Machine &, double x) {
    return guarded(
        "log", [](double v) { return std::log(v); }, x);
}
double Log10(Machine &, double x) {
    return guarded(
        "log10", [](double v) { return std::log10(v); }, x);
}
double expFn(Machine &, double x) { return std::exp(x); }
double erfFn(Machine &, double x) { return std::erf(x); }
double sqrtFn(Machine &, double x) { return std::sqrt(x); }
double besselJ0M(Machine &, double x) { return j0(x); }
double besselJ1M(Machine &, double x) { return j1(x); }
double integer(Machine &, double x) { return static_cast<double>(truncToInt64(x)); }
double absFn(Machine &, double x) { return std::fabs(x); }

// A fraction formed in single precision can round up to exactly 1.
double randX(Machine &, double x) {
    const float fraction = static_cast<float>(random()) * 4.656612873077393e-10f;
    return static_cast<double>(fraction) * x;
}

double gRandX(Machine &, double x) { return x * static_cast<double>(gaussRand()); }

double rSeed(Machine &, double x) {
    const int seed = static_cast<int>(truncToInt64(x));
    srandom(static_cast<unsigned>(seed));
    return seed;
}

double readVar(Machine &m, double unit) {
    double value = 0.0;
    if (unit == 0.0) {
        const int c = std::getchar();
        if (c == '\n' || c == '\f' || c == '\r' || c == EOF) return 0.0;
        std::ungetc(c, stdin);
        return std::scanf("%lf", &value) == 1 ? value : 0.0;
    }
    FILE *stream = dUnit(m, unit);
    if (stream && std::fscanf(stream, "%lf", &value) == 1) return value;
    return unit;
}

double ntharg(Machine &m, double index) {
    const int64_t i = truncToInt64(index);
    if (i < 0 || i >= m.thisArgc || !m.thisArgv || !m.thisArgv[i]) return 0.0;
    return std::atof(m.thisArgv[i]);
}

double getByteSwapM(Machine &, double) { return getByteSwapFlag(); }
double setByteSwapM(Machine &, double v) { return setByteSwapFlag(static_cast<int>(truncToInt64(v))); }
double getAutoSwapM(Machine &, double) { return getAutoSwapFlag(); }
double setAutoSwapM(Machine &, double v) { return setAutoSwapFlag(static_cast<int>(truncToInt64(v))); }
double debugFn(Machine &m, double level) { return m.ydbug(level); }

}  // namespace vl::mlang
