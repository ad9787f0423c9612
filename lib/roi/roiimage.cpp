// Image output of the ROI command set: RGB composites of three or four
// ROIs, a colour image of one ROI rendered through its contour levels, and
// screen regions captured, saved, restored and written.
#include "roi/roiimage.h"

#include <X11/Xutil.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cmndargs.h"
#include "graphics/conrec.h"
#include "graphics/gif.h"
#include "graphics/graphroi.h"
#include "graphics/pixmapgen.h"
#include "graphics/plotroi.h"
#include "graphics/setlevels.h"
#include "graphics/targa.h"
#include "graphics/tiff.h"
#include "roi/drawsettings.h"
#include "roi/graphcoord.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// Writes pictures of ROI data and of screen regions to image files. writeImage chooses the path:
// separate colour ROIs go to writeImageRGB, which hands their matrices straight to a file writer;
// a single ROI goes to drawImage, which resamples it into colour indices through its contour
// levels; otherwise writeScreen captures pixels from the X server. getROIImage shares that capture
// step but keeps the region in ImageSettings, from where putROIImage draws it back, so getROIImage
// has to run first. A failing step leaves its reason in the message and gives 1.
enum ImageFormatCode : int {
    NO_IMAGE = 0,
    TIFF_IMAGE = 1,
    TIFF16_IMAGE = 2,
    TGA24_IMAGE = 3,
    TGA32_IMAGE = 4,
    GIF_IMAGE = 5,
    JPEG_IMAGE = 6,
    PS_IMAGE = 7,
    RGB24_IMAGE = 8
};

// Gives 1 so that a caller can report and return in one statement. The text is cut at roiTextSize,
// so the message must be a real buffer of that size, and no argument may point into it, because
// the output would overlap its own source.
int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

// Why an image file was not written, after the layer's own words where it
// has them: the system's reason where the writer left one in errno (cleared
// before the write), else the file alone.
int writeFailed(char *message, const char *out, int error, const char *head = "") {
    const char *name = out && out[0] ? out : "(standard output)";
    // The gap separates the two sentences only when there is a first one: with the head "Error
    // saving pixMap." the text reads "Error saving pixMap. Cannot write image file a.gif: ...",
    // without it there is no leading blank.
    const char *gap = head[0] ? " " : "";
    if (error) return fail(message, "%s%sCannot write image file %s: %s.", head, gap, name, std::strerror(error));
    return fail(message, "%s%sCannot write image file %s.", head, gap, name);
}

// JPEG and PostScript are known formats that are not written: the line of
// the image layer on standard error, and the command's own message.
int unsupported(char *message, const char *line = "ROI Image Error: unsupported format.\n") {
    std::fputs(line, stderr);
    return fail(message, "Unsupported image format.");
}

// Position 0 holds the command word, so a location of 0 can stand for "flag not given".
bool has(int argc, const char *const *argv, const char *flag) { return flagLoc(argc, argv, flag) != 0; }

// Gives an empty string, not a null pointer, for a flag that is absent, so the result can go
// straight into a format.
const char *flagValue(int argc, const char *const *argv, const char *flag) {
    const char *text = "";
    ptrArgD(argc, argv, flag, &text);
    return text;
}

// Image sizes: Targa and GIF files keep each side in 16 bits, and a colour
// image rendered from a ROI is held in memory whole, so it is limited to
// kMaxImagePixels pixels.
constexpr int kMaxImageSide = 65535;
// 2^28 is 268435456 pixels: 16384 x 16384 just fits, and one more column is refused.
constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

bool sixteenBitSides(int format) { return format == TGA24_IMAGE || format == TGA32_IMAGE || format == GIF_IMAGE; }

// 0 when an image of w x h pixels can be made in the format (rendered: made
// in memory rather than taken from ROIs that hold it already), else 1 with
// the reason.
int checkImageSize(int w, int h, int format, bool rendered, char *message) {
    // A rendered image is resampled from the ROI, which needs two pixels a side.
    const int least = rendered ? 2 : 1;
    // The checks run from the general to the special, and the first that fails supplies the
    // message. Zero and negative sizes, which -xSize and -ySize can bring in, stop here before any
    // product is formed.
    if (w < least || h < least)
        return fail(message, "Bad image size %d x %d: both sizes must be at least %d.", w, h, least);
    if (sixteenBitSides(format) && (w > kMaxImageSide || h > kMaxImageSide))
        return fail(message, "Bad image size %d x %d: this format holds at most %d pixels a side.", w, h,
                    kMaxImageSide);
    // The product is taken in 64 bits because two accepted sides can overflow an int: 65535 x
    // 65535 is about 4.3 billion. Composites pass rendered as false and skip this limit, as their
    // data are in memory already.
    if (rendered && int64_t{w} * h > kMaxImagePixels)
        return fail(message, "Bad image size %d x %d: at most %ld pixels in all.", w, h,
                    static_cast<long>(kMaxImagePixels));
    return 0;
}

// The format flag of highest precedence.
int formatOf(int argc, const char *const *argv, bool allow16) {
    // The order of the tests is the precedence, not the order of the words: "-tga24 -gif" gives
    // GIF. Without a format flag the answer is TIFF, and so it is for -tiff16 when the caller does
    // not allow 16 bits.
    if (has(argc, argv, "-rgb24")) return RGB24_IMAGE;
    if (has(argc, argv, "-ps")) return PS_IMAGE;
    if (has(argc, argv, "-jpeg")) return JPEG_IMAGE;
    if (has(argc, argv, "-gif")) return GIF_IMAGE;
    if (has(argc, argv, "-tga32")) return TGA32_IMAGE;
    if (has(argc, argv, "-tga24")) return TGA24_IMAGE;
    if (allow16 && has(argc, argv, "-tiff16")) return TIFF16_IMAGE;
    return TIFF_IMAGE;
}

// Keeps the drawing state's graph mode on the screen while an image is made.
struct ScreenMode {
    // The constructor saves the target and the destructor puts it back, so each early return of
    // the functions that hold one restores the caller's mode. The drawing state must outlive this
    // object.
    DrawState *draw;
    int saved;
    explicit ScreenMode(DrawState *d) : draw(d), saved(d->target) { d->target = kDrawScreen; }
    ~ScreenMode() { draw->target = saved; }
};

// A captured screen region.
struct Capture {
    // Owned by the capture until someone takes the pointer and sets this one to null, as
    // getROIImage does; otherwise the destructor destroys the image on the way out.
    XImage *image = nullptr;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Drawable source = 0;
    Display *display = nullptr;
    ~Capture() {
        if (image) XDestroyImage(image);
    }
};

// The region and source of a capture, as getScreen and writeImage read them.
int capture(int argc, const char *const *argv, DrawState *draw, PageSetup *page, WindowState *win, Capture *c,
            const char *outName, char *message, const char *imageFailure) {
    // The region is settled in layers, later ones overriding earlier: the drawable's box, then
    // -root or -buff, then -cell, then -x and -y. The display may be null, and DefaultScreen reads
    // through it, hence the test before it is used.
    Display *display = win->display;
    int screen = display ? DefaultScreen(display) : 0;
    intArgD(argc, argv, "-screen", &screen);
    if (has(argc, argv, "-verb")) draw->verboseFlag = 1;
    if (has(argc, argv, "-noverb")) draw->verboseFlag = 0;
    const char *sourceName = "Default";
    Drawable source = win->drawable;
    // The list is filled by position but read by name below, so kX1, kX2, kY1 and kY2 must keep
    // the values 0 to 3 in this order. All limits are inclusive pixel positions.
    int box[4] = {draw->drawableBox[kX1], draw->drawableBox[kX2], draw->drawableBox[kY1], draw->drawableBox[kY2]};
    // -root wins over -buff when both are given. Without a display -root cannot be honoured, and
    // the -buff test gets its turn.
    if (has(argc, argv, "-root") && display) {
        sourceName = "Root";
        source = RootWindow(display, screen);
        box[kX1] = 0;
        box[kX2] = DisplayWidth(display, screen) - 1;
        box[kY1] = 0;
        box[kY2] = DisplayHeight(display, screen) - 1;
    } else if (has(argc, argv, "-buff")) {
        sourceName = "Buffer";
        source = win->backingPixmap;
        box[kX1] = 0;
        box[kX2] = win->width - 1;
        box[kY1] = 0;
        box[kY2] = win->height - 1;
    }
    // The drawing state receives the full box of the source here, before a cell or typed limits
    // narrow the local copy. getGraphX and getGraphY are handed this state when they convert the
    // typed limits.
    for (int i = 0; i < 4; ++i) draw->currentBox[i] = box[i];
    RoiSystem &sys = roiSystem();
    // The number is read straight into the shared system state, so the chosen cell remains current
    // for later commands.
    if (intArgD(argc, argv, "-cell", &sys.currentCell)) {
        const CellRecord *cell = findCell(sys.currentCell);
        if (!cell) return fail(message, "Error: Bad Cell %d", sys.currentCell);
        box[kX1] = cell->x1;
        box[kX2] = cell->x2;
        // The cell's y2 becomes the first row and its y1 the last. The height is computed as last
        // minus first plus one, so the smaller pixel row has to come first.
        box[kY1] = cell->y2;
        box[kY2] = cell->y1;
    }
    if (draw->verboseFlag)
        std::fprintf(stderr, "GetImage Defaults: X: %d %d Y: %d %d Source: %s.\n", box[kX1], box[kX2], box[kY1],
                     box[kY2], sourceName);
    if (!draw->clipFlag) {
        for (const char *flag : {"-x", "-y"}) {
            const int loc = flagLoc(argc, argv, flag);
            if (!loc) continue;
            // Each flag needs two words after it. With loc + 2 equal to argc the second is
            // missing, and reading it would run past the end of the words.
            if (loc + 2 >= argc)
                return fail(message, flag[1] == 'x' ? "Error in -x arguments." : "Error in -y arguments.");
            if (flag[1] == 'x') {
                box[kX1] = static_cast<int>(getGraphX(argv[loc + 1], draw, page));
                box[kX2] = static_cast<int>(getGraphX(argv[loc + 2], draw, page));
            } else {
                box[kY1] = static_cast<int>(getGraphY(argv[loc + 1], draw, page));
                box[kY2] = static_cast<int>(getGraphY(argv[loc + 2], draw, page));
            }
        }
        draw->clipFlag = 1;
    }
    if (draw->verboseFlag && display && source) {
        Window root;
        int x, y;
        unsigned w, h, border, depth;
        XGetGeometry(display, source, &root, &x, &y, &w, &h, &border, &depth);
        std::fprintf(stderr, "GetImage Geometry Src %s Offset %d %d Size %d %d Border %d Depth %d\n", sourceName, x, y,
                     w, h, border, depth);
    }
    if (draw->verboseFlag)
        std::fprintf(stderr,
                     source == win->backingPixmap && source ? "Screen Image: %s X: %d %d Y: %d %d (From Buffer)\n"
                                                            : "Screen Image: %s X: %d %d Y: %d %d (From Screen)\n",
                     outName && outName[0] ? outName : "stdout", box[kX1], box[kX2], box[kY1], box[kY2]);
    // Both ends count: columns 0 to 799 make a width of 800. Limits given in reverse order make a
    // size below 1 and are refused in the next test.
    const int w = box[kX2] - box[kX1] + 1, h = box[kY2] - box[kY1] + 1;
    // The tests run from left to right, so XGetImage is reached only with a display, a source and
    // a size of at least one pixel. It gives null on failure, which takes the same error path. Its
    // image is stored in the capture inside the condition, so from then on the capture owns it.
    if (!display || !source || w < 1 || h < 1 ||
        !(c->image = XGetImage(display, source, box[kX1], box[kY1], static_cast<unsigned>(w), static_cast<unsigned>(h),
                               AllPlanes, ZPixmap)))
        return fail(message, "%s", imageFailure);
    c->x1 = box[kX1];
    c->x2 = box[kX2];
    c->y1 = box[kY1];
    c->y2 = box[kY2];
    c->source = source;
    c->display = display;
    return 0;
}

// The ROI resampled into a w x h pixmap of colour indices; true when the
// generator refused (it gives the rows made, or a negative status).
bool renderPixmap(float **rows, int nx, int ny, unsigned char *pixels, int w, int h, const DrawState *draw) {
    resetFG();
    return pixMapGen8(rows, nx, ny, 0, pixels, w, h, draw->ops.mapFunc, nullptr) < 0;
}

}  // namespace

int freeImageData(ImageSettings *image) {
    // The X image has to go before the settings are reset, since the reset wipes the only pointer
    // to it. Afterwards the pointer is null, so a repeated call destroys nothing.
    if (image->image) XDestroyImage(image->image);
    *image = ImageSettings{};
    return 0;
}

// Builds one image from four ROIs of equal size, one point to a pixel. The alpha ROI must exist
// and match as well, even for formats whose writer takes only red, green and blue.
int writeImageRGB(int argc, const char *const *argv, DrawState *, ContourSettings *cont, char *message) {
    if (getParmROI(argc, argv, cont, message)) return fail(message, "Error Finding ROI IDs.");
    const int ids[4] = {cont->roiID, cont->roiID2, cont->roiID3, cont->roiID4};
    const char *names[4] = {"Red", "Green", "Blue", "Alpha"};
    const ROIRecord *roi[4];
    for (int i = 0; i < 4; ++i) {
        roi[i] = findDefinedROI(ids[i]);
        if (!roi[i]) return fail(message, "Error Finding %s-ROI %d.", names[i], ids[i]);
    }
    for (const ROIRecord *r : roi)
        if (r->dimCount != 2) return fail(message, "Error; 2D ROIs required for Image.");
    for (const ROIRecord *r : roi)
        if (r->size[0] != roi[0]->size[0] || r->size[1] != roi[0]->size[1])
            return fail(message, "Error; inconsistant 2D sizes.");
    const char *out = "";
    ptrArgD(argc, argv, "-out", &out);
    const int format = formatOf(argc, argv, true);
    if (has(argc, argv, "-verb"))
        std::fprintf(stderr, "RGB Image: %s ROI Red: %d Green: %d Blue: %d Alpha: %d\n", out[0] ? out : "stdout",
                     ids[0], ids[1], ids[2], ids[3]);

    // By default each channel maps its own ROI's data range onto the full range of the file:
    // minimum to 0, maximum to 255, or to 65535 for 16-bit TIFF. The flags read below replace
    // these limits one by one.
    float roiLo[4], roiHi[4], imgLo[4], imgHi[4];
    for (int i = 0; i < 4; ++i) {
        roiLo[i] = roi[i]->dataMin;
        roiHi[i] = roi[i]->dataMax;
        imgLo[i] = 0;
        imgHi[i] = format == TIFF16_IMAGE ? 65535.0f : 255.0f;
    }
    // The flag for all channels is applied first, so a single channel's flag wins wherever it
    // stands: "-rRMax 50 -rCMax 100" gives 50 for red and 100 for the others. The local value is
    // used only when the flag was found, since it has no initial value.
    auto readRange = [&](const char *all, const char *const single[4], float *values) {
        float v;
        if (fltArgD(argc, argv, all, &v))
            for (int i = 0; i < 4; ++i) values[i] = v;
        for (int i = 0; i < 4; ++i) fltArgD(argc, argv, single[i], &values[i]);
    };
    // Range limits that are no finite numbers map no value onto a channel.
    for (const char *flag :
         {"-iCMin", "-iCMax", "-rCMin", "-rCMax", "-iRMin", "-iRMax", "-iGMin", "-iGMax", "-iBMin", "-iBMax",
          "-iAMin", "-iAMax", "-rRMin", "-rRMax", "-rGMin", "-rGMax", "-rBMin", "-rBMax", "-rAMin", "-rAMax"}) {
        // This pass runs before any limit is stored. Its list repeats the flags of the readRange
        // calls below, so a new range flag has to be entered in both places.
        float v = 0;
        if (fltArgD(argc, argv, flag, &v) && !std::isfinite(v))
            return fail(message, "Bad range value %s %s: not a finite number.", flag, flagValue(argc, argv, flag));
    }
    const char *const iMin[4] = {"-iRMin", "-iGMin", "-iBMin", "-iAMin"};
    const char *const iMax[4] = {"-iRMax", "-iGMax", "-iBMax", "-iAMax"};
    const char *const rMin[4] = {"-rRMin", "-rGMin", "-rBMin", "-rAMin"};
    const char *const rMax[4] = {"-rRMax", "-rGMax", "-rBMax", "-rAMax"};
    readRange("-iCMin", iMin, imgLo);
    readRange("-iCMax", iMax, imgHi);
    readRange("-rCMin", rMin, roiLo);
    readRange("-rCMax", rMax, roiHi);

    const int w = roi[0]->size[0], h = roi[0]->size[1];
    if (checkImageSize(w, h, format, false, message)) return 1;
    const float *d[4] = {roi[0]->data.get(), roi[1]->data.get(), roi[2]->data.get(), roi[3]->data.get()};
    int status;
    errno = 0;
// Expands to the five arguments of one channel: data, ROI range, image range. Only the 32-bit
// Targa writer receives the fourth channel.
#define VL_RGB_ARGS(i) d[i], roiLo[i], roiHi[i], imgLo[i], imgHi[i]
    switch (format) {
    case TIFF16_IMAGE: status = fRGB2tiff16(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), w, h); break;
    case TGA24_IMAGE: status = fRGB2tga24(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), w, h); break;
    case TGA32_IMAGE:
        status = fRGB2tga32(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), VL_RGB_ARGS(3), w, h);
        break;
    case GIF_IMAGE: status = fRGB2gif2(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), w, h); break;
    case RGB24_IMAGE: status = fRGB2rgb24(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), w, h); break;
    case JPEG_IMAGE:
    case PS_IMAGE: return unsupported(message, "ROI Image Error: unsupported format.\n:");
    default: status = fRGB2tiff(out, VL_RGB_ARGS(0), VL_RGB_ARGS(1), VL_RGB_ARGS(2), w, h); break;
    }
#undef VL_RGB_ARGS
    return status ? writeFailed(message, out, errno) : 0;
}

// Renders one ROI as a colour image. The settings are parsed first, then levels and colours are
// installed, then the ROI is resampled and written.
int drawImage(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ColorSettings *color,
              ContourSettings *cont, AxisSettings *axis, WindowState *win, ManualAxis *manual, char *message) {
    ScreenMode mode(draw);
    initGraphInfo(draw);
    initColorInfo(color, draw, page);
    cont->drawMode = kDrawPixmap;
    // The parsers write into a buffer of their own because their text is then formatted into
    // message; formatting message into itself would overlap.
    char parser[roiTextSize] = "";
    if (getParmDrawROI(argc, argv, draw, page, cont, axis, manual, parser))
        return fail(message, "WriteImage Error: %s", parser);
    // Set a second time because getParmDrawROI was given the same settings and may have stored
    // another mode from the options.
    cont->drawMode = kDrawPixmap;
    if (getParmGenGraph(argc, argv, draw, color, page, cont, parser))
        return fail(message, "WriteImage Error: %s", parser);
    const ROIRecord *roi = findDefinedROI(roiSystem().currentROI);
    if (!roi) return fail(message, "Error Finding ROI %d.", roiSystem().currentROI);
    // Without -xSize and -ySize each ROI point becomes one pixel. The ROI's own sizes are read
    // again further down as nx and ny, since w and h may now differ from them.
    int w = roi->size[0], h = roi->size[1];
    intArgD(argc, argv, "-xSize", &w);
    intArgD(argc, argv, "-ySize", &h);
    const int format = formatOf(argc, argv, false);
    const char *out = "";
    ptrArgD(argc, argv, "-out", &out);
    if (has(argc, argv, "-verb"))
        std::fprintf(stderr, "Color Image: %s ROI: %d XSize: %d YSize: %d\n", out[0] ? out : "stdout", roi->id, w, h);
    if (checkImageSize(w, h, format, true, message)) return 1;

    setPlaneMask(~0UL);
    setDrawMode(3);
    float levels[kMaxLevels];
    // Copies, because setLevels takes both counts by address; the counts in the contour settings
    // stay as parsed.
    int plus = cont->plusCount, minus = cont->minusCount;
    if (setLevels(levels, &plus, &minus, roi->dataMin, roi->dataMax, cont->firstLevel, cont->lastLevel,
                  cont->levelFactor))
        return fail(message, "Too many contour levels (at most %d).", kMaxLevels);
    float **rows = nullptr, *xs = nullptr, *ys = nullptr;
    const int nx = roi->size[0], ny = roi->size[1];
    // Rows and columns of the ROI are numbered from 1, while the pixel coordinates run from 0 to w
    // - 1 and 0 to h - 1. The row pointers set up here are what renderPixmap reads.
    if (conrecInit(const_cast<float *>(roi->data.get()), 1, nx, 1, ny, &rows, 0, static_cast<float>(w - 1), 0,
                   static_cast<float>(h - 1), &xs, &ys, nx, ny))
        return fail(message, "Error initializing contours.");
    // renderPixmap takes neither levels nor colours as arguments, so both have to be installed
    // before it runs.
    setSpecColors(color->plusColor, color->minusColor, color->background, plus, minus, color->plusRampCount,
                  color->minusRampCount, 0);
    psSetSpecColors();
    setROIZGrid(levels, plus, minus);
    setDrawMode(color->xDrawMode);

    // From here to conrecFree nothing may return early: failures are collected in status so that
    // the contour arrays are released on each path.
    int status = 0;
    TalliedBuffer<unsigned char> pixels;
    // Eight spare pixels are added to each side, so 512 x 512 takes 520 x 520 = 270400 bytes. The
    // sides are widened to 64 bits before the addition and the product.
    if (!pixels.allocate("roi", (int64_t{w} + 8) * (int64_t{h} + 8))) {
        status = fail(message, "Error allocating pixMap.");
    } else if (renderPixmap(rows, nx, ny, pixels.get(), w, h, draw)) {
        // The generator has said why; nothing is written.
        status = fail(message, "Error rendering pixMap.");
    } else {
        const XColor *cells = win->specColors;
        const int count = cont->plusCount + cont->minusCount;
        errno = 0;
        switch (format) {
        case TGA24_IMAGE: status = cPix2tga24(out, pixels.get(), cells, count, w, h); break;
        case TGA32_IMAGE: status = cPix2tga32(out, pixels.get(), cells, count, w, h); break;
        case GIF_IMAGE: status = cPix2gif(out, pixels.get(), cells, count, w, h); break;
        case RGB24_IMAGE: status = cPix2rgb24(out, pixels.get(), cells, count, w, h); break;
        case JPEG_IMAGE:
        case PS_IMAGE: status = unsupported(message); break;
        default: status = cPix2tiff(out, pixels.get(), cells, count, w, h); break;
        }
        if (status) {
            // errno is saved first, because the write to standard error on the next line may
            // change it. For JPEG and PostScript the message is already set and is left as it is.
            const int error = errno;
            std::fputs("Error saving pixMap.\n", stderr);
            if (format != JPEG_IMAGE && format != PS_IMAGE) writeFailed(message, out, error);
            status = 1;
        } else {
            resetFG();
            // After a successful write the stored settings and the drawing layer are set to the
            // same open plane mask and draw mode, so that the two agree.
            color->background = -1;
            color->planeMask = ~0ULL;
            color->overlayPlane = 0;
            color->xDrawMode = 3;
            setSpecColors(-1, -1, -1, plus, minus, color->plusRampCount, color->minusRampCount, 0);
            setPlaneMask(~0UL);
            setDrawMode(3);
        }
    }
    conrecFree(&rows, &xs, &ys, nx, ny);
    return status;
}

// Captures a region, counts its colours and finds the smallest box that holds the pixels not
// counted as black. The result text gives that box in source coordinates and the number of
// colours.
int writeScreen(int argc, const char *const *argv, DrawState *draw, PageSetup *page, WindowState *win, char *result,
                char *message) {
    ScreenMode mode(draw);
    const char *out = "";
    ptrArgD(argc, argv, "-out", &out);
    // Without an output name the region is only measured: the result is filled and no file is
    // written.
    const int format = out[0] ? formatOf(argc, argv, false) : NO_IMAGE;
    Capture c;
    if (capture(argc, argv, draw, page, win, &c, out, message, "Error creating image.\n")) return 1;
    const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
    std::vector<unsigned long> values(static_cast<size_t>(int64_t{w} + 8) * static_cast<size_t>(int64_t{h} + 8));
    std::vector<unsigned char> indices(values.size());
    std::vector<XColor> table;
    // The box starts inverted, so the first pixel that counts sets all four limits. A bx2 still at
    // -1 after the loops means that there was none.
    int bx1 = w, bx2 = -1, by1 = h, by2 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(c.image, x, y);
            // 255 stands for "not in the table". The table stops at 255 entries, numbered 0 to
            // 254, so the mark cannot meet a real entry. Further colours keep the mark, and the
            // test for black checks it first because there is no entry to look at.
            int index = 255;
            for (size_t k = 0; k < table.size(); ++k)
                if (table[k].pixel == pixel) index = static_cast<int>(k);
            if (index == 255 && table.size() < 255) {
                XColor colour{};
                colour.pixel = pixel;
                // Asked once per new pixel value rather than per pixel, since each query is a
                // round trip to the X server.
                XQueryColor(c.display, win->colormap, &colour);
                table.push_back(colour);
                index = static_cast<int>(table.size()) - 1;
            }
            values[static_cast<size_t>(y) * w + x] = pixel;
            indices[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(index);
            const bool black =
                index == 255 || (table[index].red == 0 && table[index].green == 0 && table[index].blue == 0);
            if (!black) {
                bx1 = std::min(bx1, x);
                bx2 = std::max(bx2, x);
                by1 = std::min(by1, y);
                by2 = std::max(by2, y);
            }
        }
    if (bx2 < 0) bx1 = bx2 = by1 = by2 = -1;
    // Offsets within the capture become source positions: a capture from column 100 whose first
    // counted pixel is at offset 5 reports 105.
    std::snprintf(result, roiTextSize, "%d %d %d %d %d", c.x1 + bx1, c.x1 + bx2, c.y1 + by1, c.y1 + by2,
                  static_cast<int>(table.size()));
    int status = 0;
    const int count = static_cast<int>(table.size());
    errno = 0;
    switch (format) {
    case NO_IMAGE: return 0;
    // The Targa and TIFF writers take the raw pixel values, the GIF and RGB24 writers the indices
    // with the colour table. That is why the loop above fills both arrays.
    case TGA24_IMAGE: status = cPix2tga24X(out, values.data(), w, h); break;
    case TGA32_IMAGE: status = cPix2tga32X(out, values.data(), w, h); break;
    case GIF_IMAGE: status = cPix2gif(out, indices.data(), table.data(), count, w, h); break;
    case RGB24_IMAGE: status = cPix2rgb24(out, indices.data(), table.data(), count, w, h); break;
    case JPEG_IMAGE:
    // The call is made for its line on standard error; the message it sets is replaced at once.
    case PS_IMAGE: unsupported(message); return fail(message, "Error saving pixMap.");
    default: status = cPix2tiffX(out, values.data(), w, h); break;
    }
    return status ? writeFailed(message, out, errno, "Error saving pixMap.") : 0;
}

int writeImage(int argc, const char *const *argv, const DrawRecords &r, char *result, char *message) {
    // Only writeScreen fills the result, so the other two variants leave it empty. Any single
    // colour flag selects the composite, even when -roi is given too.
    if (result) result[0] = '\0';
    if (has(argc, argv, "-roiR") || has(argc, argv, "-roiG") || has(argc, argv, "-roiB") || has(argc, argv, "-roiA"))
        return writeImageRGB(argc, argv, r.draw, r.cont, message);
    if (has(argc, argv, "-roi"))
        return drawImage(argc, argv, r.draw, r.page, r.color, r.cont, r.axis, r.win, r.manual, message);
    return writeScreen(argc, argv, r.draw, r.page, r.win, result, message);
}

int getROIImage(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ImageSettings *image,
                WindowState *win, char *message) {
    draw->target = kDrawScreen;
    // The earlier region is released before the new capture, so after a failed capture nothing is
    // saved and putROIImage reports that.
    freeImageData(image);
    const char *out = "";
    ptrArgD(argc, argv, "-out", &out);
    Capture c;
    if (capture(argc, argv, draw, page, win, &c, out, message, "Error creating image.")) return 1;
    // Ownership passes to the settings. Without clearing the pointer in the capture its destructor
    // would destroy the image that was just saved.
    image->image = c.image;
    c.image = nullptr;
    image->x1 = c.x1;
    image->x2 = c.x2;
    image->y1 = c.y1;
    image->y2 = c.y2;
    image->width = c.x2 - c.x1 + 1;
    image->height = c.y2 - c.y1 + 1;
    image->display = c.display;
    image->drawable = c.source;
    // The default graphics context belongs to the display connection, so freeImageData does not
    // release it.
    image->gc = DefaultGC(c.display, DefaultScreen(c.display));
    return 0;
}

int putROIImage(int argc, const char *const *argv, DrawState *, PageSetup *, ImageSettings *image, char *message) {
    flagLoc(argc, argv, "-out");
    if (!image->image) return fail(message, "Error: no image to restore.");
    // The pixels go back to the drawable and corner they came from, so that drawable must still
    // exist. The image stays saved, and the command can be repeated.
    XPutImage(image->display, image->drawable, image->gc, image->image, 0, 0, image->x1, image->y1,
              static_cast<unsigned>(image->width), static_cast<unsigned>(image->height));
    // Xlib only queues the request; the flush sends it to the server without waiting for another
    // call.
    XFlush(image->display);
    return 0;
}

}  // namespace vl
