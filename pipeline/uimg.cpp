// IMG: each plane of the stream filtered as an image, by a convolution with a
// small kernel (the default: the plain sum over a 3 x 3 neighbourhood) or by a
// statistic of each point's neighbourhood. The vectors of a plane are held
// back until its last one has arrived; then the whole plane is written.
#include <cstring>

#include "core/arglist.h"
#include "core/memory.h"
#include "engines/ipl.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr const char *kName = "IMG";

struct ImgState {
    EngineRecord<IplImage, iplNull, iplFree> image;
    TalliedBuffer<float> kern;       // convolution kernel, row order
    TalliedBuffer<float> imagPlane;  // the imaginary rows of a complex plane
    int filterMode = IPL_CONV;
    int threshFlag = 0;
    int dx = 1;
    int dy = 1;
};

// Mode flags in the order they are tested: of several, the later one wins.
const struct {
    const char *flag;
    int mode;
} modeFlags[] = {
    {"-conv", IPL_CONV},     {"-median", IPL_MEDIAN}, {"-min", IPL_MIN},   {"-max", IPL_MAX},   {"-minAbs", IPL_MINABS},
    {"-maxAbs", IPL_MAXABS}, {"-amin", IPL_AMIN},     {"-amax", IPL_AMAX}, {"-avg", IPL_AVG},   {"-dev", IPL_STDDEV},
    {"-rms", IPL_RMS},       {"-range", IPL_RANGE},   {"-sort", IPL_SORT}, {"-hist", IPL_HIST},
};

void printHelp() {
    fprintf(stderr, "IMG: Image Processing Utilities.\n");
    printLines(
        {" -conv             Convolution Filter (Default).",
         "Statistical Filters and Options:", " -median           Median.", " -min              Minimum (Erosion).",
         " -max              Maximum (Dilation).", " -minAbs           Minimum Absolute Value.",
         " -maxAbs           Maximum Absolute Value.", " -amin             Minimum Absolute Value, Retaining Sign.",
         " -amax             Maximum Absolute Value, Retaining Sign.", " -range            Range.",
         " -avg              Average.", " -dev              Standard Deviation.",
         " -rms              Root Mean Square.",
         "General Filter Parameters:", " -thresh t  [0.0]  Use Threshold t for Selection.",
         " -dx     dx [1]    X-Axis Filter Size, +/- Points.", " -dy     dy [1]    Y-Axis Filter Size, +/- Points.",
         "Convolution Filter Parameters:", " -kern kList [1 ...] List of Kernel Values."});
}

int makeKernel(DataInfo *d, ImgState &s) {
    const int size = (2 * s.dx + 1) * (2 * s.dy + 1);
    if (!hasFlag(d, "-kern")) {
        if (!s.kern.allocate("listArg", size)) return moduleError(kName, " allocating default kernel values.\n");
        for (int i = 0; i < size; i++) s.kern[i] = 1.0f;
        return 0;
    }
    int count = 0;
    float *list = rListArg(d->argCount, d->argList, "-kern", &count);
    if (!list || count <= 0) return moduleError(kName, " allocating kernel values.\n");
    const bool fits = count == size && s.kern.allocate("listArg", count);
    if (fits) std::memcpy(s.kern.get(), list, sizeof(float) * count);
    unAlloc64("listArg", list, int64_t{count} * 4);
    if (!fits) return moduleError(kName, ": kernel list/size mismatch.\n");
    return 0;
}

int imgArgs(DataInfo *d, ImgState &s) {
    if (hasFlag(d, "-help")) {
        printHelp();
        return 1;
    }
    for (const auto &m : modeFlags) setIf(d, m.flag, s.filterMode, m.mode);
    // Sorting and histograms produce no image: applying them would clear
    // every plane, so they are refused rather than run.
    if (s.filterMode == IPL_SORT || s.filterMode == IPL_HIST)
        return moduleError(kName, ": -sort and -hist are not available as filters.\n");

    const int at = flagLoc(d->argCount, d->argList, "-thresh");
    if (at) {
        s.threshFlag = 1;
        if (at + 1 < d->argCount && !isFlag(d->argList[at + 1]))
            fltArgD(d->argCount, d->argList, "-thresh", &s.image.get()->threshold);
    }
    intValue(d, "-dx", s.dx);
    intValue(d, "-dy", s.dy);
    if (s.dx < 0 || s.dy < 0) return moduleError(kName, ": filter sizes -dx %d -dy %d are negative.\n", s.dx, s.dy);
    return s.filterMode == IPL_CONV ? makeKernel(d, s) : 0;
}

int imgInit(DataInfo *d, ImgState &s) {
    d->scaleFlag = 0;
    d->canDistribute = 0;
    if (iplInit(s.image.get(), d->xSize, d->ySize, 0, s.dx, s.dy, s.threshFlag, s.filterMode))
        return moduleError(kName, " initializing image structure.\n");
    if (d->quadState == 2 && !s.imagPlane.allocate("img", int64_t{d->xSize} * d->ySize))
        return moduleError(kName, " allocating the imaginary plane.\n");
    return 0;
}

float *imagRow(ImgState &s, const DataInfo *d, int row) { return s.imagPlane.get() + int64_t{row - 1} * d->xSize; }

int imgVector(DataInfo *d, ImgState &s) {
    IplImage *img = s.image.get();
    if (d->yLoc < 1 || d->yLoc > d->ySize) return moduleError(kName, ": row %d outside the plane.\n", d->yLoc);
    iplPutRow(img, d->rdata, d->yLoc);
    // Each row keeps its own imaginary part; only the real part is filtered.
    if (s.imagPlane) std::memcpy(imagRow(s, d, d->yLoc), d->idata, sizeof(float) * d->xSize);
    if (d->yLoc < d->ySize) return 0;

    if (int status = iplFilter(img, s.kern.get())) {
        moduleError(kName, " applying filter.\n");
        return status;
    }
    int status = 0;
    for (int row = 1; row <= d->ySize && status == 0; row++) {
        iplGetRow(img, d->rdata, row);
        if (s.imagPlane) std::memcpy(d->idata, imagRow(s, d, row), sizeof(float) * d->xSize);
        status = putSlice(d);
    }
    return status;
}

}  // namespace

int uIMG(DataInfo *d) { return dispatch<ImgState>(d, imgArgs, imgInit, imgVector); }

}  // namespace vl
