/*
 * Filters matrices, cuts windows out of them and adds peaks to them, for Tcl scripts. Matrix sizes
 * come from flags and are checked against the live buffers before anything is written. The window
 * and surface functions build one weight vector per axis in work buffers that commands share, then
 * multiply the two for each element, with column c of row r at r * xSize + c. The filter hands the
 * matrix to an image structure and copies the result back.
 */
#include "shell/imgtcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/cmndargs.h"
#include "engines/ipl.h"
#include "format/specunit.h"
#include "shell/vecargs.h"
#include "shell/veckern.h"
#include "shell/vectcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

// Filter modes in the order in which they win.
constexpr FlagMode imageModes[] = {
    {"-range", IPL_RANGE}, {"-rms", IPL_RMS},   {"-dev", IPL_STDDEV},    {"-avg", IPL_AVG},
    {"-amax", IPL_AMAX},   {"-amin", IPL_AMIN}, {"-maxAbs", IPL_MAXABS}, {"-minAbs", IPL_MINABS},
    {"-max", IPL_MAX},     {"-min", IPL_MIN},   {"-median", IPL_MEDIAN},
};

// The -src and -dest matrices (dest defaults to src) and their live
// buffers; false after no message when either is missing.
struct Matrices {
    const float *src = nullptr;
    float *dest = nullptr;
    TallyBlock srcBlock, destBlock;

    // Whether both buffers hold a matrix of x by y floats.
    bool hold(int64_t x, int64_t y) const { return holds(srcBlock, x * y) && holds(destBlock, x * y); }
};

bool srcDest(const Words &w, Matrices *m) {
    m->src = flagHandle(w, "-src", &m->srcBlock);
    // Without -dest the matrix is worked on in place, so the source's block also serves for the
    // bounds check; with -dest, flagHandle fills in the other block.
    m->destBlock = m->srcBlock;
    m->dest =
        flagLoc(w.argc(), w.cargv(), "-dest") ? flagHandle(w, "-dest", &m->destBlock) : const_cast<float *>(m->src);
    return m->src && m->dest;
}

// The kernel values after -kern: exactly k of them, up to the next flag.
bool readKernel(const Words &w, float *kernel, int k) {
    const int at = flagLoc(w.argc(), w.cargv(), "-kern");
    if (!at) return true;
    // Exactly k values must stand between this flag and the next: with the flag at word 5 and k =
    // 9, words 6 to 14 are the values and the next flag must be at 15. Without -kern the caller's
    // ones stay.
    if (nextFlag(w.argc(), w.cargv(), at) != at + k + 1) return false;
    for (int i = 0; i < k; i++) kernel[i] = static_cast<float>(atof(w[at + 1 + i]));
    return true;
}

// The image structure holds the matrix between iplPutImage and iplGetImage, so -src and -dest may
// be the same buffer, and a failed filter leaves -dest untouched.
int vecImage(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"%s: Image Processing Utilities.",
                      " -src   srcPtr   Pointer to Input Data.",
                      " -dest  destPtr  Optional Pointer to Output Space.",
                      " -xSize xSize    X-Size of Input Data.",
                      " -ySize ySize    Y-Size of Input Data.",
                      "Filter Modes:",
                      " -conv           Convolution Filter (Default).",
                      " -median         Median.",
                      " -min            Minimum (Erosion).",
                      " -max            Maximum (Dilation).",
                      " -minAbs         Minimum Absolute Value.",
                      " -maxAbs         Maximum Absolute Value.",
                      " -amin           Minimum Absolute Value, Retaining Sign.",
                      " -amax           Maximum Absolute Value, Retaining Sign.",
                      " -range          Range.",
                      " -avg            Average.",
                      " -dev            Standard Deviation.",
                      " -rms            Root Mean Square.",
                      "General Filter Parameters:",
                      " -thresh t [0.0] Use Threshold t for Selection.",
                      " -dx   dx [1]  +/- Filter Width, Points.",
                      " -dy   dy [1]  +/- Filter Height, Points.",
                      "Convolution Filter Parameters:",
                      " -kern kList   List of Kernel Values."});
    Matrices m;
    if (!srcDest(w, &m)) return fail("%s Error: Bad or Missing -src or -dest Options.", w.name());
    const float *src = m.src;
    float *dest = m.dest;
    int xSize = 0, ySize = 0, dx = 1, dy = 1;
    intArgD(w.argc(), w.cargv(), "-xSize", &xSize);
    intArgD(w.argc(), w.cargv(), "-ySize", &ySize);
    intArgD(w.argc(), w.cargv(), "-dx", &dx);
    intArgD(w.argc(), w.cargv(), "-dy", &dy);
    // Without a flag from imageModes the filter is a convolution, whether or not -conv is given,
    // since that word is not looked up.
    const int mode = firstFlagMode(w, imageModes, IPL_CONV);
    if (xSize < 1 || ySize < 1 || dx < 0 || dy < 0) return fail("%s Error initializing image structure.", w.name());
    if (!m.hold(xSize, ySize))
        return fail("%s Error: a %d x %d matrix reaches beyond the -src or -dest buffer.", w.name(), xSize, ySize);

    // The window spans dx points to either side of the centre and the centre itself: dx = 1 and dy
    // = 2 give 3 * 5 = 15 values.
    const int k = (2 * dx + 1) * (2 * dy + 1);
    std::vector<float> kernel(k, 1.0f);
    if (!readKernel(w, kernel.data(), k)) return fail("vImage Error: -kern requires %d values.", k);

    IplImage image;
    iplNull(&image);
    if (iplInit(&image, xSize, ySize, 0, dx, dy, 0, mode) != 0)
        return fail("%s Error initializing image structure.", w.name());
    iplPutImage(&image, src);
    if (iplFilter(&image, kernel.data()) != 0) {
        iplFree(&image);
        return fail("%s Error applying filter mode %d.", w.name(), mode);
    }
    iplGetImage(&image, dest);
    iplFree(&image);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The window along one axis: 0 before the left ramp and after the right
// one, rising over p1 .. p2, 1 up to p3, falling over p3 .. p4 (1-based).
void rampWindow(float *weight, int size, int p1, int p2, int p3, int p4) {
    // The ones come first because the ramps take them as input and work in place. Positions must
    // lie in 1 .. size, which rampPositions ensures. With size 8 and positions 3, 4, 6, 8,
    // elements 0 and 1 become 0, 2 and 3 form the rising ramp, 4 stays 1, and 5 to 7 form the
    // falling one.
    std::fill(weight, weight + size, 1.0f);
    std::fill(weight, weight + p1 - 1, 0.0f);
    if (p2 >= p1) vRampUpTcl64(weight + p1 - 1, weight + p1 - 1, p2 - p1 + 1);
    if (p4 >= p3) vRampDownTcl64(weight + p3 - 1, weight + p3 - 1, p4 - p3 + 1);
    std::fill(weight + p4, weight + size, 0.0f);
}

struct RampFlags {
    const char *flag[4];
};
constexpr RampFlags xRamp = {{"-x1", "-x2", "-x3", "-x4"}};
constexpr RampFlags yRamp = {{"-y1", "-y2", "-y3", "-y4"}};

// The four ramp positions of one axis: defaults, then the flags in the
// header's units along the dimension; false when one lies beyond the
// matrix (the header's axis may be longer than the matrix).
bool rampPositions(const Words &w, const RampFlags &f, const float *hdr, int dim, int size, int p[4]) {
    p[0] = 1;
    p[1] = size / 4;
    p[2] = 3 * size / 4;
    p[3] = size;
    for (int i = 0; i < 4; i++) specArgD(w.argc(), w.cargv(), f.flag[i], &p[i], hdr, dim);
    return std::all_of(p, p + 4, [size](int v) { return v >= 1 && v <= size; });
}

// vHole (0) and vPlateau (1).
int vecHole(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool plateau = modeOf(mode) == 1;
    if (w.hasWord("-help")) {
        fprintf(stderr, "%s: 2D %s with cos-square ramps.\n", w.name(), plateau ? "Plateau" : "Hole");
        return usage(interp, w.name(),
                     {" -src   srcPtr   Pointer to Input Data.", " -fdata fdataPtr Pointer to Corresponding Header.",
                      " -dest  destPtr  Optional Pointer to Output Space.", " -xSize xSize    X-Size of Input Data.",
                      " -ySize ySize    Y-Size of Input Data.", "Location in X-Axis (Hz ppm pts %):",
                      " -x1    x1       X-Axis Start of Left Ramp.", " -x2    x2       X-Axis End of Left Ramp.",
                      " -x3    x3       X-Axis Start of Right Ramp.", " -x4    x4       X-Axis End of Right Ramp.",
                      "Location in Y-Axis (Hz ppm pts %):", " -y1    y1       Y-Axis Start of Bottom Ramp.",
                      " -y2    y2       Y-Axis End of Bottom Ramp.", " -y3    y3       Y-Axis Start of Top Ramp.",
                      " -y4    y4       Y-Axis End of Top Ramp."});
    }
    Matrices m;
    TallyBlock hdrBlock;
    const float *hdr = flagHandle(w, "-fdata", &hdrBlock);
    if (!srcDest(w, &m) || !hdr || !holds(hdrBlock, 512))
        return fail("%s Error: Bad or Missing -src -dest -fdata Options.", w.name());
    const float *src = m.src;
    float *dest = m.dest;
    int xSize = 0, ySize = 0;
    intArgD(w.argc(), w.cargv(), "-xSize", &xSize);
    intArgD(w.argc(), w.cargv(), "-ySize", &ySize);
    // Cleared before the size test because an empty matrix counts as success with nothing to do
    // here, where vImage reports an error.
    Tcl_ResetResult(interp);
    if (xSize < 1 || ySize < 1) return TCL_OK;
    if (!m.hold(xSize, ySize))
        return fail("%s Error: a %d x %d matrix reaches beyond the -src or -dest buffer.", w.name(), xSize, ySize);
    int px[4], py[4];
    // Bad units show in this shared counter, so its value is noted first and compared after both
    // axes. That test comes before the one for the positions, so that the message names the real
    // cause.
    const int unitErrors = specUnitErrors;
    const bool inside = rampPositions(w, xRamp, hdr, 1, xSize, px) && rampPositions(w, yRamp, hdr, 2, ySize, py);
    if (specUnitErrors != unitErrors) return fail("%s Error: bad units in a ramp position.", w.name());
    if (!inside) return fail("%s Error: ramp positions must lie inside the %d x %d matrix.", w.name(), xSize, ySize);

    CommandWork &work = commandWork();
    if (!work.grow(int64_t{xSize} + ySize)) return TCL_ERROR;
    // The pointers are taken after grow, since enlarging a buffer can move it.
    float *wx = work.work1.get(), *wy = work.work2.get();
    rampWindow(wx, xSize, px[0], px[1], px[2], px[3]);
    rampWindow(wy, ySize, py[0], py[1], py[2], py[3]);
    for (int64_t r = 0; r < ySize; r++) {
        for (int64_t c = 0; c < xSize; c++) {
            const int64_t at = r * xSize + c;
            // Where both weights are 1 the plateau keeps the value and the hole gives 0; where
            // either is 0 it is the reverse. With both at 0.5 the plateau keeps 0.25 of the value
            // and the hole 0.75. Just the element itself is read, so dest may be src.
            dest[at] =
                plateau ? src[at] * wx[c] * wy[r] : static_cast<float>((1.0 - double(wx[c]) * double(wy[r])) * src[at]);
        }
    }
    return TCL_OK;
}

// One axis of the surface grid: coordinates first .. last, one per point,
// periodic with the span last - first (so that -180 and 180 are one angle).
struct GridAxis {
    // The size has to equal last - first + 1, so the default range needs 361 points; vecSurface
    // refuses a mismatch.
    int first = -180, last = 180, size = 0;
    float width = 0.0f, location = 0.0f;
    int point = 0;  // the location rounded to a grid coordinate

    double period() const { return last - first; }

    // Brings the location into the grid.
    void wrap() {
        // Adds or takes away as many whole periods as are needed in one step. On -180 .. 180, 200
        // becomes -160, and -900 is 720 short, so two periods bring it to -180.
        double at = location;
        if (at < first) at += period() * std::ceil((first - at) / period());
        if (at > last) at -= period() * std::ceil((at - last) / period());
        location = static_cast<float>(at);
        // The cast drops the fraction, so half is added away from zero first: 2.5 gives 3 and -2.5
        // gives -3.
        point = static_cast<int>(location > 0 ? location + 0.5f : location - 0.5f);
    }

    // The element's profile at each point of the axis, by the point's
    // distance from the element the shorter way round the grid.
    void profile(float *p, double coefficient, bool exponential, float thresh) const {
        for (int m = 0; m < size; m++) {
            // std::remainder gives a signed distance of at most half a period: point -175 and
            // location 175 differ by -350, which becomes 10. The points first and last therefore
            // get the same value.
            const double u = std::remainder(double(first + m) - location, period());
            const double value = std::exp(exponential ? coefficient * std::fabs(u) : coefficient * u * u);
            p[m] = static_cast<float>(value);
            // Cuts the tails: a value below the threshold becomes exactly 0, so points far from
            // the centre gain nothing.
            if (p[m] < thresh) p[m] = 0.0f;
        }
    }
};

enum class Element { Gauss, Delta, Exp };

// The profile coefficient of a full width at half height: the profile falls
// to one half at half the width.
double coefficientOf(Element type, float width) {
    // A width of 0 gives a flat profile of exp(0) = 1, so the element does not vary along that
    // axis. For a width of 20, the exponent 10 points from the centre is about -0.693 in either
    // formula, which is one half.
    if (width == 0.0f) return 0.0;
    const double w = width;
    return type == Element::Exp ? -1.38629436 / w : -2.77258822 / (w * w);
}

bool readAxis(const Words &w, const char *size, const char *first, const char *last, const char *width,
              const char *location, GridAxis *a) {
    intArgD(w.argc(), w.cargv(), size, &a->size);
    intArgD(w.argc(), w.cargv(), first, &a->first);
    intArgD(w.argc(), w.cargv(), last, &a->last);
    fltArgD(w.argc(), w.cargv(), width, &a->width);
    fltArgD(w.argc(), w.cargv(), location, &a->location);
    // The location is tested because wrap could not bring NaN or infinity into the grid.
    return std::isfinite(a->location);
}

// A matrix flag of vSurface: absent or naming address 0 leaves that matrix
// alone; false for a handle that does not parse or names no live buffer.
bool surfaceMatrix(const Words &w, const char *flag, float **out, TallyBlock *block) {
    const char *text = nullptr;
    *out = nullptr;
    if (!ptrArgD(w.argc(), w.cargv(), flag, &text)) return true;
    void *address = nullptr;
    int type = 0, size = 0;
    if (parseLivePtrName(text, &address, &type, &size, block) != 0) return false;
    *out = static_cast<float *>(address);
    return true;
}

// Adds one element to what the matrices already hold, so repeated calls build up a surface and the
// script must clear the buffers before the first. The surface matrix takes the profile times -val,
// the density matrix the bare profile.
int vecSurface(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(interp, w.name(),
                     {"%s: Generate a Phi/Psi Surface Gaussian:", " -sPtr   [None]   Pointer to Surface Value Matrix.",
                      " -dPtr   [None]   Pointer to Surface Density Matrix.",
                      " -val    [1.0]    Surface Element Value.", " -thresh [1.0e-8] Profile Threshold.",
                      "Surface Element Parameters (Use x/X, y/Y):", " -xSize  [0]      X-Axis Size of Surface Matrix.",
                      " -x1     [-180]   X-Axis Initial Coord.", " -xn     [180]    X-Axis Final Coord.",
                      " -xfw    [0.0]    X-Axis Full Width at Half Height.", " -x0     [0.0]    X-Axis Location.",
                      "Surface Types:", " -gauss           Gauss Surface (Default).",
                      " -delta           Delta Surface.", " -exp             Exponential Surface."});
    float value = 1.0f, thresh = 1.0e-8f;
    fltArgD(w.argc(), w.cargv(), "-val", &value);
    fltArgD(w.argc(), w.cargv(), "-thresh", &thresh);
    GridAxis x, y;
    if (!readAxis(w, "-xSize", "-x1", "-xn", "-xfw", "-x0", &x) ||
        !readAxis(w, "-ySize", "-y1", "-yn", "-yfw", "-y0", &y))
        return fail("%s Error: the element location must be a finite number.", w.name());
    // -exp wins over -delta, and -gauss is not looked up, being what remains.
    const Element type = flagLoc(w.argc(), w.cargv(), "-exp")     ? Element::Exp
                         : flagLoc(w.argc(), w.cargv(), "-delta") ? Element::Delta
                                                                  : Element::Gauss;
    float *s = nullptr, *d = nullptr;
    TallyBlock sBlock, dBlock;
    if (!surfaceMatrix(w, "-sPtr", &s, &sBlock) || !surfaceMatrix(w, "-dPtr", &d, &dBlock))
        return fail("%s Error: bad -sPtr or -dPtr value.", w.name());

    if (x.last - x.first + 1 != x.size) return fail("vSurface Error: xSize mismatch.");
    if (y.last - y.first + 1 != y.size) return fail("vSurface Error: ySize mismatch.");
    // A grid of one coordinate has no period to wrap a location into.
    if (x.size < 2 || y.size < 2) return fail("%s Error: each axis needs at least two coordinates.", w.name());
    if ((s && !holds(sBlock, int64_t{x.size} * y.size)) || (d && !holds(dBlock, int64_t{x.size} * y.size)))
        return fail("%s Error: a %d x %d matrix reaches beyond the -sPtr or -dPtr buffer.", w.name(), x.size, y.size);
    // Has to follow the tests above, since wrapping divides by the period, which is zero for a
    // single coordinate.
    x.wrap();
    y.wrap();
    Tcl_ResetResult(interp);

    if (type == Element::Delta) {
        // One grid point, the nearest: on a 361 x 361 grid from -180, location 0, 0 is at 180 *
        // 361 + 180 = 65160. A Gauss element at -180 would peak at 180 as well.
        const int64_t at = int64_t{y.point - y.first} * x.size + (x.point - x.first);
        if (s) s[at] += value;
        if (d) d[at] += 1.0f;
        return TCL_OK;
    }
    CommandWork &work = commandWork();
    if (!work.grow(int64_t{x.size} + y.size)) return TCL_ERROR;
    float *px = work.work1.get(), *py = work.work2.get();
    x.profile(px, coefficientOf(type, x.width), type == Element::Exp, thresh);
    y.profile(py, coefficientOf(type, y.width), type == Element::Exp, thresh);
    for (int64_t r = 0; r < y.size; r++) {
        for (int64_t c = 0; c < x.size; c++) {
            // The 2D element is the product of the two axis profiles, so the exponentials are
            // computed once per column and once per row, not once per element.
            const float n = px[c] * py[r];
            if (s) s[r * x.size + c] += value * n;
            if (d) d[r * x.size + c] += n;
        }
    }
    return TCL_OK;
}

}  // namespace

// Of these functions vecHole alone reads its mode, 1 for the plateau; the null entry ends the
// table.
const CmndEntry imgCmndList[] = {
    {"vImage", vecImage, 0},     {"vHole", vecHole, 0}, {"vPlateau", vecHole, 1},
    {"vSurface", vecSurface, 0}, {nullptr, nullptr, 0},
};

}  // namespace vl::shell
