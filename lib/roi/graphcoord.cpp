// Graphics coordinates to pixels.
#include "roi/graphcoord.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cmndargs.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/roi.h"

namespace vl {

namespace {

// Turns a text holding a number and a unit into a coordinate or length on the screen or page. The
// getGraph functions lead to position, for places, or to width, for lengths. Both let frameOf
// gather the scale, character sizes, clip range and edges of one axis, then pick a Unit from the
// parsed suffix. Plain units go through lengthOf, while spectral ones need an ROI header and
// spread its points across the cell. getPixUnits and inchArgD read units without such a frame.
enum class Unit { Pixel, Inch, Cm, Mm, Percent, C1, C2, Spectral };

// Only the first two letters count, in either case, so ppm and pp are one unit. An empty or
// unknown suffix falls through to pixels.
Unit unitOf(const char *suffix) {
    if (strncasecmp(suffix, "in", 2) == 0) return Unit::Inch;
    if (strncasecmp(suffix, "cm", 2) == 0) return Unit::Cm;
    if (strncasecmp(suffix, "mm", 2) == 0) return Unit::Mm;
    if (suffix[0] == '%') return Unit::Percent;
    if (strncasecmp(suffix, "c1", 2) == 0) return Unit::C1;
    if (strncasecmp(suffix, "c2", 2) == 0) return Unit::C2;
    if (strncasecmp(suffix, "pp", 2) == 0 || strncasecmp(suffix, "hz", 2) == 0 || strncasecmp(suffix, "pt", 2) == 0)
        return Unit::Spectral;
    return Unit::Pixel;
}

// What one axis of a conversion measures against: pixels per inch, the
// character size, the clip range and the reference edge and its far end.
struct Frame {
    double scale, c1, c2;
    double clipLo, clipHi;
    double edge, far;  // left and right, or top and bottom
    const ROIRecord *roi;
    int dim;  // 1 for x, 2 for y
    int n;    // ROI points on that axis
};

Frame frameOf(const DrawState *d, const PageSetup *p, bool vertical) {
    Frame f{};
    const CellRecord *cell = vertical ? d->cellY : d->cellX;
    if (d->target == kDrawScreen) {
        f.scale = d->resolution;
        f.c1 = vertical ? d->smallCharHeight : d->smallCharWidth;
        f.c2 = vertical ? d->bigCharHeight : d->bigCharWidth;
        f.clipLo = vertical ? d->drawableBox[kY1] : d->drawableBox[kX1];
        f.clipHi = vertical ? d->drawableBox[kY2] : d->drawableBox[kX2];
        f.edge = vertical ? d->dataBox[kY1] : d->dataBox[kX1];
        f.far = vertical ? d->dataBox[kY2] : d->dataBox[kX2];
    } else {
        f.scale = p->unitsPerInch;
        f.c1 = (vertical ? p->smallCharHeight : p->smallCharWidth) * f.scale;
        f.c2 = (vertical ? p->bigCharHeight : p->bigCharWidth) * f.scale;
        f.clipLo = (vertical ? p->pageY1 : p->pageX1) * f.scale;
        f.clipHi = (vertical ? p->pageY3 : p->pageX3) * f.scale;
        f.edge = f.clipLo;
        f.far = f.clipHi;
    }
    if (cell) {
        // A reference cell replaces the edges but not the clip range. On y the edge is y2 and the
        // far end y1, so percentages run from y2 towards y1.
        f.edge = vertical ? cell->y2 : cell->x1;
        f.far = vertical ? cell->y1 : cell->x2;
    }
    f.roi = vertical ? d->roiY : d->roiX;
    f.dim = vertical ? 2 : 1;
    f.n = f.roi ? f.roi->size[f.dim - 1] : 1;
    return f;
}

// Spectral units without a reference cell measure against the current cell.
void useCurrentCell(Frame &f, const DrawState *d, bool vertical) {
    if ((vertical ? d->cellY : d->cellX) != nullptr) return;
    if (const CellRecord *cell = findCell(roiSystem().currentCell)) {
        f.edge = vertical ? cell->y2 : cell->x1;
        f.far = vertical ? cell->y1 : cell->x2;
    }
}

double lengthOf(Unit u, double v, const Frame &f) {
    switch (u) {
    case Unit::Inch: return f.scale * v;
    case Unit::Cm: return f.scale * v / 2.54;
    case Unit::Mm: return f.scale * v / 25.4;
    case Unit::Percent: return (f.far - f.edge) * v / 100;
    case Unit::C1: return f.c1 * v;
    case Unit::C2: return f.c2 * v;
    default: return v;
    }
}

// Pixels are ints: a coordinate beyond their range is held to it, and one
// that is no number at all (nan) counts as 0.
constexpr double kPixelLimit = 1 << 30;
// The clamp comes before the cast because converting a double outside the int range is undefined.
// The cast cuts toward zero: 72.9 gives 72 and -72.9 gives -72.
int toPixel(double v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit)); }

float position(const char *text, const DrawState *d, const PageSetup *p, bool vertical) {
    Frame f = frameOf(d, p, vertical);
    float v = 0.0f;
    char suffix[1024];
    str2LabVal(text, &v, suffix, allValidUnits);
    const Unit u = unitOf(suffix);
    double t;
    if (u == Unit::Pixel) {
        // A bare pixel value is absolute and takes no edge: 10 stays 10, while 10% with edge 100
        // and far 300 becomes 120.
        t = toPixel(v);
    } else if (u != Unit::Spectral) {
        t = toPixel(lengthOf(u, v, f) + f.edge);
    } else {
        useCurrentCell(f, d, vertical);
        // This return comes before the clip step, so the 0 is not held to the clip range.
        if (!f.roi || !f.roi->header) return 0.0f;
        const double pt = spec2rPnt2(f.roi->header.get(), f.dim, text, d->foldFlag ? 0 : 1);
        // n points have n - 1 gaps, and a single point uses 1 to avoid dividing by zero. On x with
        // edge 100, far 300 and 101 points, point 26 lands at 25 * 200 / 100 + 100 = 150. On y,
        // point 1 lands on far instead.
        const double span = f.n < 2 ? 1 : f.n - 1;
        const double raw =
            vertical ? f.far - (pt - 1) * (f.far - f.edge) / span : (pt - 1) * (f.far - f.edge) / span + f.edge;
        t = toPixel(raw);
        // Either end may be the larger one, and std::clamp needs its limits in order, hence min
        // and max.
        if (!d->foldFlag) t = std::clamp(t, std::min(f.edge, f.far), std::max(f.edge, f.far));
    }
    if (d->clipFlag) t = std::clamp(t, std::min(f.clipLo, f.clipHi), std::max(f.clipLo, f.clipHi));
    return static_cast<float>(t);
}

float width(const char *text, const DrawState *d, const PageSetup *p, bool vertical) {
    Frame f = frameOf(d, p, vertical);
    float v = 0.0f;
    char suffix[1024];
    str2LabVal(text, &v, suffix, allValidUnits);
    const Unit u = unitOf(suffix);
    if (u != Unit::Spectral) return static_cast<float>(toPixel(lengthOf(u, v, f)));
    useCurrentCell(f, d, vertical);
    if (!f.roi || !f.roi->header) return 0.0f;
    const double w = specWidth2rPnt(f.roi->header.get(), f.dim, text);
    // A width divides by n, not n - 1, and counts both end pixels: on x with edge 0, far 199 and
    // 100 points, 5 points are 10 pixels wide.
    return static_cast<float>(toPixel(w * (f.far + 1 - f.edge) / std::max(f.n, 1)));
}

}  // namespace

float getGraphX(const char *text, const DrawState *draw, const PageSetup *page) {
    return position(text, draw, page, false);
}

float getGraphY(const char *text, const DrawState *draw, const PageSetup *page) {
    return position(text, draw, page, true);
}

float getGraphDX(const char *text, const DrawState *draw, const PageSetup *page) {
    return width(text, draw, page, false);
}

float getGraphDY(const char *text, const DrawState *draw, const PageSetup *page) {
    return width(text, draw, page, true);
}

int getPixUnits(const char *text) {
    if (!text) return PIX_UNITS;
    if (strncasecmp(text, "in", 2) == 0) return INCH_UNITS;
    if (strncasecmp(text, "cm", 2) == 0) return CM_UNITS;
    if (strncasecmp(text, "mm", 2) == 0) return MM_UNITS;
    if (strncasecmp(text, "c1", 2) == 0) return C1_UNITS;
    if (strncasecmp(text, "c2", 2) == 0) return C2_UNITS;
    if (text[0] == '%') return PCT_UNITS;
    return PIX_UNITS;
}

int inchArgD(int argc, const char *const *argv, const char *flag, float *out, float pixelsPerInch) {
    const int loc = flagLoc(argc, argv, flag);
    // A missing option or value sets badFlag and leaves *out as it was; the return value is 0
    // either way.
    if (!loc || loc + 1 >= argc) {
        badFlag = 1;
        return 0;
    }
    float v = 0.0f;
    char suffix[1024];
    // The result is in inches: 5.08cm gives 2, and a bare 144 at 72 pixels per inch also gives 2.
    // A zero pixelsPerInch leaves a bare number undivided.
    str2LabVal(argv[loc + 1], &v, suffix, validGraphUnits);
    if (strncasecmp(suffix, "in", 2) == 0)
        *out = v;
    else if (strncasecmp(suffix, "cm", 2) == 0)
        *out = v / 2.54f;
    else if (strncasecmp(suffix, "mm", 2) == 0)
        *out = v / 25.4f;
    else if (suffix[0] == '\0')
        *out = pixelsPerInch != 0 ? v / pixelsPerInch : v;
    else
        *out = v;
    return 0;
}

}  // namespace vl
