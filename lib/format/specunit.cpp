/*
 * Converts positions and widths along one axis between texts with a unit and point numbers, using
 * the calibration held in a float header. A text passes through readValue to a number and a Unit,
 * the header values are gathered in a short-lived Axis, and a formula chosen by unit gives the
 * result; positions are then folded or clamped by bound. The reverse functions go from points back
 * to units, the flag readers wrap the text conversions for command lines, and two functions
 * rewrite the header's calibration. A bad unit is reported through the global badSpecUnits, which
 * the next conversion clears, so it must be read straight after the call.
 */
#include "format/specunit.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "format/fdatap.h"

namespace vl {

// Tells only about the latest conversion: 1 for a bad unit, otherwise 0. A returned 0 is ambiguous
// without it.
int badSpecUnits = 0;
// Counts bad flag values across calls to unitArg, so a program can read all its flags first and
// check once.
int specUnitErrors = 0;

namespace {

// Position texts carry points or a spectral unit.
constexpr bool isPositionUnit(const AxisUnit &u) { return u.code == 1 || (u.uses & UNIT_SPECTRAL) != 0; }

// Evaluated at compile time because the count sets the length of the specUnitNames array.
constexpr size_t positionUnitCount() {
    size_t n = 0;
    for (const AxisUnit &u : axisUnits) n += isPositionUnit(u) ? 1 : 0;
    return n;
}

constexpr auto specUnitNames = [] {
    // The extra element stays null and ends the list; hasUnitLabel loops until it meets that null.
    std::array<const char *, positionUnitCount() + 1> names{};
    size_t i = 0;
    for (const AxisUnit &u : axisUnits)
        if (isPositionUnit(u)) names[i++] = u.name;
    return names;
}();

// The drawing code's units, in the order it offers them.
constexpr auto graphUnitNames = [] {
    constexpr int codes[] = {11, 4, 6, 7, 12, 13, 14};
    std::array<const char *, std::size(codes) + 1> names{};
    // Evaluated at compile time, so a code without an entry in the unit table stops the build
    // instead of leaving a null dereference at run time.
    for (size_t i = 0; i < std::size(codes); i++) names[i] = axisUnit(codes[i])->name;
    return names;
}();

// The null test comes first, so an unknown code gives false; getSpecLabel relies on this before it
// reads the unit's name.
bool isSpectralUnit(int code) {
    const AxisUnit *unit = axisUnit(code);
    return unit && (unit->uses & UNIT_SPECTRAL);
}

}  // namespace

const char *const *const validSpecUnits = specUnitNames.data();
const char *const *const validGraphUnits = graphUnitNames.data();

namespace {

// Both constants are the same speed in different length units and have to change together.
constexpr double LIGHT_CM = 2.99792e10;  // cm per second
constexpr double LIGHT_NM = 2.99792e17;  // nm per second

enum class Unit { Points, Ppm, Hz, WN, WLnm, Sec, Percent, Cm, Mm, Mic, Nm, User, Unknown };

// The calibration of one axis as every conversion reads it.
struct Axis {
    double sw, obs, car, orig;
    long n;   // stored points
    long nc;  // complex points (half the stored rows of an interleaved axis)
    bool interleaved;
    bool spatial;

    Axis(const float *hdr, int dim) {
        sw = getParm(hdr, NDSW, dim);
        // sw and obs are divisors in the conversions, so a zero in the header is read as 1; the
        // header itself is not changed.
        if (sw == 0.0) sw = 1.0;
        obs = getParm(hdr, NDOBS, dim);
        if (obs == 0.0) obs = 1.0;
        car = getParm(hdr, NDCAR, dim);
        orig = getParm(hdr, NDORIG, dim);
        n = getParmI(hdr, NDSIZE, dim);
        interleaved = isInterleaved(hdr, dim) != 0;
        nc = interleaved ? n / 2 : n;
        spatial = isSpatialDim(hdr, dim) != 0;
    }
    // Frequency falls as the point number rises, and orig belongs to the last complex point. With
    // nc 4, sw 400 and orig 0, point 1 is at 300, point 3 at 100 and point 4 at 0.
    double hz(double k) const { return orig + (nc - k) * sw / nc; }
    // The user scale runs in a straight line from this value at point 1 to orig at point n. The
    // two differ by sw in either direction, and the side on which car lies decides the sign.
    double userStart() const { return orig > car ? orig - sw : orig + sw; }
};

Unit unitOf(const char *name, bool spatial) {
    static const struct {
        const char *name;
        Unit unit;
    } names[] = {{"", Unit::Points},    {"Pts", Unit::Points}, {"ppm", Unit::Ppm},   {"Hz", Unit::Hz}, {"WN", Unit::WN},
                 {"WL-nm", Unit::WLnm}, {"sec", Unit::Sec},    {"%", Unit::Percent}, {"cm", Unit::Cm}, {"mm", Unit::Mm},
                 {"mic", Unit::Mic},    {"nm", Unit::Nm},      {"user", Unit::User}};
    for (const auto &row : names) {
        if (strcasecmp(row.name, name) != 0) continue;
        // The name nm has two meanings: a length on a spatial axis, a wavelength on any other.
        return row.unit == Unit::Nm && !spatial ? Unit::WLnm : row.unit;
    }
    return Unit::Unknown;
}

// The unit of a position or width text and the number it starts with; what
// follows the number (blanks aside) must be a unit's whole name: a suffix
// that merely ends in one ("ppmm") is no unit, nor is a unit without a
// number. An empty text is 0 points.
Unit readValue(const char *text, bool spatial, float &value) {
    value = 0.0f;
    if (text == nullptr || *text == '\0') return Unit::Points;
    // At most 1023 characters are looked at, so a longer text is judged by its beginning.
    const std::string whole(text, strnlen(text, 1023));
    char *end = nullptr;
    const double v = std::strtod(whole.c_str(), &end);
    size_t at = static_cast<size_t>(end - whole.c_str());
    // strtod consumed nothing, so there is no number; a bare unit such as "ppm" ends here.
    if (at == 0) return Unit::Unknown;
    value = static_cast<float>(v);
    while (at < whole.size() && std::isspace(static_cast<unsigned char>(whole[at]))) ++at;
    return unitOf(whole.c_str() + at, spatial);
}

bool frequencyLike(Unit u) { return u == Unit::Ppm || u == Unit::Hz || u == Unit::WN || u == Unit::WLnm; }

// Length units: the factor that turns SW into the axis extent in that unit.
double lengthScale(Unit u) {
    switch (u) {
    case Unit::Cm: return 0.1;
    case Unit::Mic: return 1000.0;
    case Unit::Nm: return 1e6;
    default: return 1.0;  // mm
    }
}

double bound(double d, long n, int mode) {
    // Without points there is no range to fold into, and the division by n below would have no
    // usable result.
    if (n < 1) return d;
    if (mode == 0) {
        // Folded in one step: a far position would take as many
        // subtractions as axis lengths, and one beyond the precision of a
        // double none that change it. No position at all folds to point 1.
        if (!std::isfinite(d)) return 1.0;
        // Less than a point before the first point or beyond the last (a
        // text that rounded an end point) is that end: folded, a position
        // just before the first point would become the last.
        if (d > 0 && d < 1) return 1.0;
        if (d > n && d < n + 1.0) return static_cast<double>(n);
        // With n 100, position 250 loses 100 * ceil(1.5) = 200 and becomes 50; on the next line
        // -30 gains 100 and becomes 70, and 0 becomes 100.
        if (d > n) d -= n * std::ceil((d - n) / n);
        if (d < 1) d += n * std::ceil((1 - d) / n);
        // Needed for fractions between the ends: on 100 points 200.5 folds to 0.5, is then lifted
        // to 100.5, and is held at 100 here.
        return std::clamp(d, 1.0, static_cast<double>(n));
    }
    // Every comparison with NaN is false, so the limits below would let it through. Modes other
    // than 0 and 1 hand the position back unbounded.
    if (std::isnan(d)) return mode == 1 ? 1.0 : d;
    if (mode == 1) {
        if (d < 1) d = 1;
        if (d > n) d = n;
    }
    return d;
}

// The cast cuts toward zero, so the half must carry the sign of d: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double d) { return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5); }

// Complex point of a stored position on an interleaved axis.
double complexPoint(const Axis &ax, double p) {
    if (!ax.interleaved) return p;
    // Rows 2k - 1 and 2k share complex point k, so rows 5 and 6 both give 3. This undoes the 2 * d
    // - 1 in spec2rPnt2.
    return (static_cast<long>(p) % 2 != 0) ? (p + 1) / 2 : p / 2;
}

}  // namespace

// Returns the offset at which a listed unit ends the text, ignoring case, or 0 for none; a text
// that is only a unit also gives 0. "4.7ppm" gives 3 if ppm is listed. The first fitting name
// wins, so list order matters where one name ends in another.
int hasUnitLabel(const char *text, const char *const *list) {
    if (text == nullptr || list == nullptr) return 0;
    auto upper = [](const char *s) {
        std::string u(s, strnlen(s, 1023));
        for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u;
    };
    const std::string t = upper(text);
    for (; *list; ++list) {
        const std::string name = upper(*list);
        const size_t pos = t.find(name);
        if (pos != std::string::npos && pos > 0 && pos + name.size() == t.size()) return static_cast<int>(pos);
    }
    return 0;
}

int hasSpecLabel(const char *text) { return hasUnitLabel(text, validSpecUnits); }

// Splits a text into its number and its unit as typed. The result is 1 even for a null text or one
// without a number, which leave the value 0, so it is no success test. The unit buffer needs room
// for the longest listed name and its terminator.
int str2LabVal(const char *text, float *value, char *unit, const char *const *list) {
    *value = 0.0f;
    unit[0] = '\0';
    if (text == nullptr) return 1;
    const int pos = hasUnitLabel(text, list);
    std::string number = pos > 0 ? std::string(text, static_cast<size_t>(pos)) : std::string(text);
    if (pos > 0) {
        // The suffix was found in the first 1023 characters and ends there, so
        // it is one of the list's names: copy just that much, whatever follows.
        const size_t length = strnlen(text, 1023) - static_cast<size_t>(pos);
        std::memcpy(unit, text + pos, length);
        unit[length] = '\0';
    }
    float v = 0.0f;
    if (std::sscanf(number.c_str(), "%f", &v) == 1) *value = v;
    return 1;
}

int str2SpecVal(const char *text, float *value, char *unit) { return str2LabVal(text, value, unit, validSpecUnits); }

// Mode 0 folds a position outside the axis back into it, mode 1 limits it to the ends, and other
// modes leave it as computed. The word "df" bypasses the axis and returns the magnitude of one
// header value.
float spec2rPnt2(const float *hdr, int dim, const char *text, int mode) {
    badSpecUnits = 0;
    if (text && strcasecmp(text, "df") == 0) return std::fabs(hdr[FDDMXVAL]);
    const Axis ax(hdr, dim);
    float v = 0.0f;
    const Unit u = readValue(text, ax.spatial, v);
    if (u == Unit::Unknown) {
        badSpecUnits = 1;
        return 0.0f;
    }
    double d = v;

    if (frequencyLike(u)) {
        // The frequency cases invert Axis::hz by measuring down from point 1. With nc 4, sw 400
        // and orig 0, first is 300, so 100 Hz gives (300 - 100) * 4 / 400 + 1 = 3.
        const double first = ax.hz(1);
        switch (u) {
        case Unit::Ppm: d = (first - v * ax.obs) * ax.nc / ax.sw + 1; break;
        case Unit::Hz: d = (first - v) * ax.nc / ax.sw + 1; break;
        case Unit::WN: d = (first - v * LIGHT_CM) * ax.nc / ax.sw + 1; break;
        default: {
            const double l = LIGHT_NM / ax.sw;
            // Wavelength is linear in the point number: point 1 lies l below LIGHT_NM / orig, and
            // point nc lies on it.
            d = (v - (LIGHT_NM / ax.orig - l)) * (ax.nc - 1) / l + 1;
            break;
        }
        }
        d = bound(d, ax.nc, mode);
        // Bounding comes before this step because d still counts complex points; complex point 3
        // then becomes stored row 5, the first of its pair.
        return static_cast<float>(ax.interleaved ? 2 * d - 1 : d);
    }
    if (u == Unit::Points) {
        if (mode == 1) {
            if (std::isnan(d) || d == 0) d = 1;
            // A negative point counts back from the end: on 100 points -1 gives 99, while -150 is
            // still negative after the addition and becomes 1.
            if (d < 0) d += ax.n;
            if (d < 0) d = 1;
            if (d > ax.n) d = ax.n;
            return static_cast<float>(d);
        }
        return static_cast<float>(mode == 0 ? bound(d, ax.n, 0) : d);
    }
    switch (u) {
    // Intervals are counted, not points, so 0 percent is point 1 and 100 percent is point n.
    case Unit::Percent: d = (ax.n - 1) * v / 100.0 + 1; break;
    case Unit::Sec: {
        const double t = ax.nc / ax.sw;
        // t is zero when the axis has no complex points, and the division has to be avoided.
        d = t == 0 ? 0 : (ax.nc - 1) * v / t + 1;
        break;
    }
    case Unit::User: {
        const double u0 = ax.userStart();
        d = (v - u0) * (ax.n - 1) / (ax.orig - u0) + 1;
        break;
    }
    // Length units take sw as the extent in mm. With sw 200 and n 101, the extent is 20 cm, so 10
    // cm gives 100 * 10 / 20 + 1 = 51.
    default: d = (ax.n - 1) * v / (ax.sw * lengthScale(u)) + 1; break;
    }
    return static_cast<float>(bound(d, ax.n, mode));
}

float spec2rPnt(const float *hdr, int dim, const char *text) { return spec2rPnt2(hdr, dim, text, 0); }

// A bad unit comes back as 0, so callers have to check badSpecUnits.
int spec2iPnt(const float *hdr, int dim, const char *text) { return roundHalfAway(spec2rPnt2(hdr, dim, text, 0)); }

// Takes a point counted from 1 and does not bound it, so a position off the axis is extrapolated.
// A null or empty unit means points. Units spread over n - 1 intervals have their own result for a
// one-point axis, where that divisor would be zero.
float rPnt2spec(const float *hdr, int dim, const char *unit, float position) {
    badSpecUnits = 0;
    const Axis ax(hdr, dim);
    const Unit u = unitOf(unit ? unit : "", ax.spatial);
    const double p = position;
    const double pc = complexPoint(ax, p);
    switch (u) {
    case Unit::Points: return position;
    case Unit::Ppm: return static_cast<float>(ax.hz(pc) / ax.obs);
    case Unit::Hz: return static_cast<float>(ax.hz(pc));
    case Unit::WN: return static_cast<float>(ax.hz(pc) / LIGHT_CM);
    case Unit::WLnm: {
        const double l = static_cast<float>(LIGHT_NM / ax.sw);
        const double b = LIGHT_NM / ax.orig - l;
        return static_cast<float>(ax.nc <= 1 ? b : b + (pc - 1) * l / (ax.nc - 1));
    }
    case Unit::Sec: {
        const double t = ax.nc / ax.sw;
        return static_cast<float>(ax.nc == 1 ? t : (pc - 1) * t / (ax.nc - 1));
    }
    case Unit::Percent: return static_cast<float>(ax.n == 1 ? 100.0 : (p - 1) * 100.0 / (ax.n - 1));
    case Unit::User: {
        const double u0 = ax.userStart();
        return static_cast<float>(ax.n < 2 ? ax.orig - u0 : u0 + (p - 1) * (ax.orig - u0) / (ax.n - 1));
    }
    case Unit::Unknown: badSpecUnits = 1; return 0.0f;
    default: {
        const double extent = ax.sw * lengthScale(u);
        return static_cast<float>(ax.n < 2 ? extent : (p - 1) * extent / (ax.n - 1));
    }
    }
}

// Position and unit come in the opposite order to rPnt2spec.
float iPnt2spec(const float *hdr, int dim, int position, const char *unit) {
    return rPnt2spec(hdr, dim, unit, static_cast<float>(position));
}

// A width is a difference, so neither orig nor the 1 for the first point enters, and nothing is
// bounded. With nc 1000 and sw 5000, 50 Hz gives 10 points. Percent and lengths scale with n, the
// frequency units with nc.
float specWidth2rPnt(const float *hdr, int dim, const char *text) {
    badSpecUnits = 0;
    const Axis ax(hdr, dim);
    float v = 0.0f;
    const Unit u = readValue(text, ax.spatial, v);
    switch (u) {
    case Unit::Ppm: return static_cast<float>(ax.nc * v * ax.obs / ax.sw);
    case Unit::Hz:
    // The user scale covers sw over the axis just as Hz does, so both share one formula.
    case Unit::User: return static_cast<float>(ax.nc * v / ax.sw);
    case Unit::WN: return static_cast<float>(ax.nc * v * LIGHT_CM / ax.sw);
    case Unit::WLnm: return static_cast<float>(ax.nc * v / (LIGHT_NM / ax.sw));
    case Unit::Sec: return ax.nc == 0 ? 0.0f : static_cast<float>(v * ax.sw);
    case Unit::Percent: return static_cast<float>(ax.n * v / 100.0);
    case Unit::Points: return v;
    case Unit::Unknown: badSpecUnits = 1; return 0.0f;
    default: return static_cast<float>(ax.n * v / (ax.sw * lengthScale(u)));
    }
}

// Scales a width in points by the extent of one point in the unit. On an interleaved axis, units
// based on nc first turn stored rows into complex points, so 4 rows count as 2.
float rPnt2specWidth(const float *hdr, int dim, const char *unit, float width) {
    badSpecUnits = 0;
    const Axis ax(hdr, dim);
    const Unit u = unitOf(unit ? unit : "", ax.spatial);
    const double w = width;
    const double wc = complexPoint(ax, w);
    switch (u) {
    case Unit::Ppm: return static_cast<float>(wc * ax.sw / (ax.obs * ax.nc));
    case Unit::Hz:
    case Unit::User: return static_cast<float>(wc * ax.sw / ax.nc);
    case Unit::WN: return static_cast<float>(wc * ax.sw / ax.nc / LIGHT_CM);
    case Unit::WLnm: return static_cast<float>((LIGHT_NM / ax.sw) * wc / ax.nc);
    case Unit::Sec: return ax.nc == 0 ? 0.0f : static_cast<float>(wc / ax.sw);
    case Unit::Percent: return static_cast<float>(w * 100.0 / ax.n);
    case Unit::Points: return width;
    case Unit::Unknown: badSpecUnits = 1; return 0.0f;
    default: return static_cast<float>(ax.sw * lengthScale(u) * w / ax.n);
    }
}

// Converts all texts or none. The caller owns the returned array; null means either a failed
// allocation or a bad unit.
int *specList2Pnt(char *const *texts, int count, const float *hdr, int dim) {
    int *points = intMalloc64("spec", count);
    if (points == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        points[i] = roundHalfAway(spec2rPnt2(hdr, dim, texts[i], 0));
        // Tested inside the loop because the next conversion clears the flag, and an earlier bad
        // text would go unnoticed.
        if (badSpecUnits) {
            unAlloc64("spec", points, count * static_cast<int64_t>(sizeof(int)));
            return nullptr;
        }
    }
    return points;
}

namespace {

// The flag readers' common end: a bad unit is reported, stores 0 and reads
// as a flag not given.
template <typename T, typename Convert>
int unitArg(int argc, const char *const *argv, const char *flag, T *value, Convert convert) {
    const char *word = ptrArg(argc, argv, flag);
    // The value is left alone here, so a default set by the caller survives a missing flag.
    if (word == nullptr) return 0;
    const T converted = convert(word);
    // This reads the flag that convert has just set, so convert has to end in one of the
    // conversions that clear badSpecUnits on entry.
    if (badSpecUnits) {
        std::fprintf(stderr, "SpecUnit Error: bad units.\n");
        ++specUnitErrors;
        *value = 0;
        return 0;
    }
    *value = converted;
    return 1;
}

}  // namespace

// Uses mode 1, so a position past the end stays there: 150 on 100 points gives 100 here, while
// spec2iPnt folds it to 50.
int specArgD(int argc, const char *const *argv, const char *flag, int *value, const float *hdr, int dim) {
    return unitArg(argc, argv, flag, value,
                   [&](const char *word) { return static_cast<int>(spec2rPnt2(hdr, dim, word, 1) + 0.5f); });
}

int specFltArgD(int argc, const char *const *argv, const char *flag, float *value, const float *hdr, int dim) {
    return unitArg(argc, argv, flag, value, [&](const char *word) { return spec2rPnt2(hdr, dim, word, 1); });
}

// Widths are not bounded and may be negative, hence the rounding that respects the sign.
int wideArgD(int argc, const char *const *argv, const char *flag, int *value, const float *hdr, int dim) {
    return unitArg(argc, argv, flag, value,
                   [&](const char *word) { return roundHalfAway(specWidth2rPnt(hdr, dim, word)); });
}

int wideFltArgD(int argc, const char *const *argv, const char *flag, float *value, const float *hdr, int dim) {
    return unitArg(argc, argv, flag, value, [&](const char *word) { return specWidth2rPnt(hdr, dim, word); });
}

// A null, unknown or non-spectral name gives 1, the code for points.
int getSpecUnits(const char *name) {
    if (name == nullptr) return 1;
    for (const AxisUnit &u : axisUnits)
        if ((u.uses & UNIT_SPECTRAL) && strcasecmp(u.name, name) == 0) return u.code;
    return 1;
}

// The buffer must hold the longest spectral unit name and its terminator; any code that is not
// spectral is labelled "Pts".
int getSpecLabel(int code, char *buffer) {
    std::strcpy(buffer, isSpectralUnit(code) ? axisUnit(code)->name : "Pts");
    return 0;
}

// Adds the unit only when the text does not already end in a letter: "4.7" with "ppm" becomes
// "4.7ppm" and returns 1, while "4.7ppm" stays and returns 0. The text's buffer needs room for the
// addition.
int appendDefUnits(char *text, const char *unit) {
    if (text == nullptr || text[0] == '\0' || unit == nullptr || unit[0] == '\0') return 0;
    if (std::isalpha(static_cast<unsigned char>(text[std::strlen(text) - 1]))) return 0;
    std::strcat(text, unit);
    return 1;
}

int updateOrig(float *hdr, int dim) {
    const int x1 = getParmI(hdr, NDX1, dim), xn = getParmI(hdr, NDXN, dim);
    if (x1 != 0 || xn != 0) {
        const float size = getParm(hdr, NDSIZE, dim);
        const int n = xn - x1 + 1;
        // rPnt2spec takes the axis length from the header, so the region's size is stored just for
        // that call and the real size is put back afterwards. The call also reads the old NDORIG,
        // so it has to come before that value is rewritten below.
        setParm(hdr, NDSIZE, dim, n);
        setParm(hdr, NDCAR, dim, rPnt2spec(hdr, dim, "ppm", static_cast<float>(n / 2 + 1)));
        setParm(hdr, NDSIZE, dim, size);
    }
    const int n = getParmI(hdr, NDSIZE, dim);
    const int center = n / 2 + 1;
    setParm(hdr, NDCENTER, dim, center);
    const double car = getParm(hdr, NDCAR, dim), obs = getParm(hdr, NDOBS, dim), sw = getParm(hdr, NDSW, dim);
    if (isInterleaved(hdr, dim)) {
        // The conversions count complex points here: put the carrier on the
        // middle complex point, which is the stored row of the centre.
        const int nc = n / 2 > 0 ? n / 2 : 1;
        const int centerC = nc / 2 + 1;
        // Solves Axis::hz for orig so that the centre point lands on car * obs.
        setParm(hdr, NDORIG, dim, car * obs - (nc - centerC) * sw / nc);
    } else {
        const int nn = n == 0 ? 1 : n;
        // With n 8, sw 800 and car * obs 1000, the centre is 5 and orig becomes 1000 - 3 * 100 =
        // 700.
        setParm(hdr, NDORIG, dim, car * obs - (nn - center) * sw / nn);
    }
    return 0;
}

// Recalibrates the header for the points first to last cut from an axis of oldSize points, so that
// each kept point retains its frequency. NDSIZE is not written here.
int updateExtOrig(float *hdr, int dim, int first, int last, int oldSize) {
    int n = last - first + 1;
    if (n == 0) n = 1;
    const double g = oldSize == 0 ? 1 : oldSize;
    double sw = getParm(hdr, NDSW, dim), obs = getParm(hdr, NDOBS, dim);
    if (sw == 0) sw = 1;
    if (obs == 0) obs = 1;
    const double car = getParm(hdr, NDCAR, dim);
    const int center = n / 2 + 1;
    // The width shrinks with the point count, which keeps the spacing between points unchanged.
    const double newSw = sw * n / g;
    // Moves the carrier by the distance from the old centre to the new one. Keeping points 1 to 50
    // of 100 with sw 1000 and obs 100 moves the centre from point 51 to 26, so 25 steps of 0.1 ppm
    // add 2.5.
    const double newCar = car + (static_cast<long>(g) / 2 + 1 - first - n / 2) * sw / (obs * g);
    setParm(hdr, NDCENTER, dim, center);
    setParm(hdr, NDSW, dim, newSw);
    setParm(hdr, NDCAR, dim, newCar);
    setParm(hdr, NDORIG, dim, newCar * obs - (n - center) * newSw / n);
    return 0;
}

}  // namespace vl
