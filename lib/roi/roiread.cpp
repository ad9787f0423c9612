// readROI and resampleROI: options, limits in points, reading the region
// plane by plane, projection of the axes that feed no ROI axis, alignment and
// the ROI header.
#include "roi/roiread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "engines/resamplenmr.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/rdfold.h"
#include "format/specunit.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"
#include "roi/pixops.h"
#include "tcl/ptrstr.h"

namespace vl {

namespace {

// Cuts a region out of one to four dimensional spectral data and makes an ROI of it.
// getParmReadROI turns the options into a record: input source, header, axis assignment, limits in
// points, sizes and weights. readROI then walks the planes through rdROIData, gathers them in the
// matrix and calls updateROI, which aligns the data and rewrites the header for the region. The
// record carries everything between these calls, so the order is fixed. Source axes are numbered
// from 1 in axisIndex, while first, last and window are indexed from 0. resampleROI works apart
// from this, on ROIs that are already loaded.
constexpr int msgSize = 1024;
// The position of a letter is the ROI axis number, from 0. Flags such as -x, -dy and -zOff are
// built from it.
constexpr const char *flagNames = "xyzabc";

// Always gives 1, the failure status of this code. Text beyond msgSize is cut, so the message
// buffer needs at least that many characters.
int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, msgSize, format, args);
    va_end(args);
    return 1;
}

int roundHalfAway(double d) { return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5); }

// The word at position i when it is a value rather than the next option.
const char *valueAt(int argc, const char *const *argv, int i) {
    // Null covers both the end of the words and the next option, so callers can fall back to a
    // default in either case.
    return i < argc && !isFlag(argv[i]) ? argv[i] : nullptr;
}

// The form holds exactly one %c: "-%cOff" with position 2 gives "-zOff".
std::string flagFor(const char *form, int position) {
    char text[16];
    std::snprintf(text, sizeof text, form, flagNames[position]);
    return text;
}

// A copy of a 512-float header under the ROI's tally label.
bool copyHeader(TalliedBuffer<float> &to, const float *from) {
    if (!to.allocate("roi", roiHeaderSize)) return false;
    std::memcpy(to.get(), from, roiHeaderSize * sizeof(float));
    return true;
}

// Kinds of input name: a plain name, a template with one integer field, a
// template with two.
enum FileKind { PLAIN_FILE = 0, Z_TEMPLATE = 1, AZ_TEMPLATE = 2 };

FileKind fileKindOf(const char *name) {
    // The two-field test comes first, so a name that passes both tests counts as AZ_TEMPLATE.
    if (isAZFmt(name)) return AZ_TEMPLATE;
    if (isZFmt(name)) return Z_TEMPLATE;
    return PLAIN_FILE;
}

// Chooses where the data and the header come from (memory, another ROI or
// a file) and reads or copies the header into the record.
int readInputHeader(int argc, const char *const *argv, ROIRecord *roi, int inROI, FileKind *kind,
                    TalliedBuffer<float> &work, char *message) {
    const char *inName = nullptr;
    const char *inPtr = nullptr;
    const char *inHdr = nullptr;
    ptrArgD(argc, argv, "-in", &inName);
    ptrArgD(argc, argv, "-inPtr", &inPtr);
    ptrArgD(argc, argv, "-inHdr", &inHdr);
    const bool haveIn = inName && *inName;

    if (inROI >= 0) {
        // The caller has already released this record's own data, so an ROI cannot serve as its
        // own input.
        if (inROI == roi->id) return fail(message, "Error: ROI ID and input ID must differ.");
        const ROIRecord *src = findROI(inROI);
        if (!src) return fail(message, "Error finding ROI %d.\n", inROI);
        // These pointers are borrowed. The input ROI has to keep its data and header until readROI
        // has finished with this record.
        roi->inDataRef = src->data.get();
        roi->inHeaderRef = src->header.get();
    }
    // In-memory input: handles of live buffers only, the header whole.
    auto parseAddress = [](const char *text, int64_t leastBytes) -> const float * {
        void *address = nullptr;
        int type = 0, size = 0;
        TallyBlock block;
        // A handle is refused when fewer than leastBytes remain in its block. Null then stands for
        // "no input", and the checks further down turn it into a message.
        if (parseLivePtrName(text, &address, &type, &size, &block) || block.bytesLeft < leastBytes) return nullptr;
        return static_cast<const float *>(address);
    };
    // Input from memory needs data and header, each from a handle or from the input ROI; an
    // explicit handle replaces the ROI's pointer. With -in the data come from the file.
    if (!haveIn && inPtr && *inPtr) {
        if (!(inHdr && *inHdr) && !roi->inHeaderRef) return fail(message, "Error: missing -inHdr argument.");
        roi->inDataRef = parseAddress(inPtr, 1);
    } else if (!haveIn) {
        if (!roi->inDataRef) return fail(message, "Error: missing -inPtr argument.");
        if (!(inHdr && *inHdr) && !roi->inHeaderRef) return fail(message, "Error: missing -inHdr argument.");
    } else if (inPtr && *inPtr) {
        return fail(message, "Error: no in-memory input when -in is used.");
    }
    // 2048 bytes are the 512 floats of a header. This runs for file input too, so -in may be
    // combined with a header from memory.
    if (inHdr && *inHdr) roi->inHeaderRef = parseAddress(inHdr, 2048);
    // A handle that does not parse, or an input ROI without data, leaves
    // nothing to read from.
    if (!haveIn && !roi->inDataRef) return fail(message, "Error: missing -inPtr argument.");
    if (!haveIn && !roi->inHeaderRef) return fail(message, "Error: missing -inHdr argument.");
    // An empty name is the mark by which rdROIData later chooses memory over a file.
    roi->inName = haveIn ? inName : "";

    if (!work.allocate("roi", roiHeaderSize)) return fail(message, "Error duplicating parent header.");
    *kind = PLAIN_FILE;
    if (roi->inHeaderRef) {
        std::memcpy(work.get(), roi->inHeaderRef, roiHeaderSize * sizeof(float));
        return 0;
    }
    if (!haveIn) return fail(message, "Error: missing -inHdr argument.");
    *kind = fileKindOf(inName);
    char path[msgSize];
    if (*kind == PLAIN_FILE)
        std::snprintf(path, sizeof path, "%s", inName);
    else if (planeName(path, sizeof path, inName, 1, 1))
        return fail(message, "Error reading header in %s", inName);
    int swapped = 0;
    AnyByteOrder order;
    if (rdFDATAS(path, work.get(), &swapped)) return fail(message, "Error reading header in %s", inName);
    // Kept because the data are read later, plane by plane, and rdROIData has to set the same byte
    // order again.
    roi->srcSwapped = swapped;
    return 0;
}

// Source dimension count: a 3D or 4D header read from a plain file (or from
// memory) whose data are not a stream holds one plane only.
int sourceDimCount(const float *hdr, FileKind kind) {
    int count = truncWord(hdr[FDDIMCOUNT]);
    // A nonzero pipe flag marks a stream, which holds all planes, so the count stays. Otherwise a
    // 3D header counts as 2, and a 4D header as 3 with the cube flag or 2 without it.
    if (kind == PLAIN_FILE && hdr[FDPIPEFLAG] == 0.0f) {
        if (count == 3) count = 2;
        if (count == 4) count = hdr[FDCUBEFLAG] != 0.0f ? 3 : 2;
    }
    return count;
}

// Which source axis feeds each ROI axis, and the limit texts as typed.
int assignAxes(int argc, const char *const *argv, ROIRecord *roi, std::array<bool, 5> &used, char *message) {
    // Two passes are needed: the first takes the axes named in the options, the second gives the
    // remaining ROI axes the lowest source axes still free. If -x names axis 2 of a 2D source and
    // -y is absent, y receives axis 1 over its full length. An axis named twice is not refused
    // here but in setSizes.
    const float *hdr = roi->header.get();
    for (int k = 0; k < roi->srcDimCount; ++k) {
        const std::string bounds = flagFor("-%c", k);
        const std::string centre = flagFor("-d%c", k);
        int loc = flagLoc(argc, argv, bounds.c_str());
        if (loc) {
            const char *name = loc + 1 < argc ? argv[loc + 1] : nullptr;
            if (!name) return fail(message, "Error in -%c limits.", flagNames[k]);
            const int s = getAxis(hdr, name);
            if (s < 1 || s > 4) return fail(message, "bad axis name %s.", name);
            roi->axisIndex[k] = s;
            roi->isCenterWidth[k] = 0;
            roi->axisName[k] = name;
            // Missing limits mean the end of the axis: a name alone takes all of it, and a name
            // with one value runs from there to the last point.
            const char *lo = valueAt(argc, argv, loc + 2);
            const char *hi = lo ? valueAt(argc, argv, loc + 3) : nullptr;
            roi->limitText1[k] = lo ? lo : "1";
            roi->limitText2[k] = hi ? hi : std::to_string(getParmI(hdr, NDSIZE, s));
            used[s] = true;
        } else if ((loc = flagLoc(argc, argv, centre.c_str()))) {
            if (loc + 2 >= argc) return fail(message, "Error in -d%c limits.", flagNames[k]);
            const char *name = argv[loc + 1];
            const int s = getAxis(hdr, name);
            if (s < 1 || s > 4) return fail(message, "bad axis name %s.", name);
            roi->axisIndex[k] = s;
            roi->isCenterWidth[k] = 1;
            roi->axisName[k] = name;
            roi->limitText1[k] = argv[loc + 2];
            // Without a half width the text "0" is used, which convertLimits turns into the single
            // point nearest the centre.
            const char *half = valueAt(argc, argv, loc + 3);
            roi->limitText2[k] = half ? half : "0";
            used[s] = true;
        } else {
            // 2 is a temporary mark for "not assigned yet", which the second pass replaces by 0.
            roi->isCenterWidth[k] = 2;
            roi->axisName[k] = "?";
            roi->limitText1[k] = "?";
            roi->limitText2[k] = "?";
        }
    }
    for (int k = 0; k < roi->srcDimCount; ++k) {
        if (roi->isCenterWidth[k] != 2) continue;
        int s = 1;
        while (s <= roi->srcDimCount && used[s]) ++s;
        if (s > roi->srcDimCount) return fail(message, "Error setting default axis.");
        roi->axisIndex[k] = s;
        roi->isCenterWidth[k] = 0;
        roi->axisName[k] = getParmStr(hdr, NDLABEL, s);
        roi->limitText1[k] = "1";
        roi->limitText2[k] = std::to_string(getParmI(hdr, NDSIZE, s));
        used[s] = true;
    }
    return 0;
}

void readAlignment(int argc, const char *const *argv, ROIRecord *roi) {
    // The table order decides when an axis is named under several flags: later entries overwrite
    // earlier ones, so -edge wins over -center whatever the order of the words.
    static const struct {
        const char *flag;
        int mode;
    } modes[] = {{"-center", 4}, {"-left", 1}, {"-right", 2}, {"-edge", 3}};
    for (const auto &m : modes) {
        const int loc = flagLoc(argc, argv, m.flag);
        if (!loc) continue;
        // Only the first letter of each word counts, in either case, and letters of axes beyond
        // the ROI's dimensions are ignored.
        for (int i = loc + 1; i < argc && !isFlag(argv[i]); ++i)
            for (int k = 0; k < roi->dimCount && k < roiMaxDim; ++k)
                if (std::tolower(static_cast<unsigned char>(argv[i][0])) == flagNames[k]) roi->alignMode[k] = m.mode;
    }
}

// Limits in whole source points, the centre shifts and the alignment shifts.
int convertLimits(int argc, const char *const *argv, ROIRecord *roi, std::array<float, 5> &centreShift, char *message) {
    const float *hdr = roi->header.get();
    // For each ROI axis this fills first and last of its source axis with whole points and records
    // how far that rounding moved the region. Nothing clamps the limits to the axis, so plane
    // numbers outside it reach the folding step in readROI.
    for (int k = 0; k < roi->srcDimCount; ++k) {
        const int s = roi->axisIndex[k];
        const std::string offFlag = flagFor("-%cOff", k);
        const int offLoc = flagLoc(argc, argv, offFlag.c_str());
        int offset = 0;
        if (offLoc) {
            if (offLoc + 1 >= argc) return fail(message, "Error in -%cOff offset value.", flagNames[k]);
            // The units error is signalled beside the returned number, so each conversion is
            // checked before its value is used.
            offset = static_cast<int>(specWidth2rPnt(hdr, s, argv[offLoc + 1]) + 0.5f);
            if (badSpecUnits) return fail(message, "bad spectral units label.");
        }
        roi->offset[k] = offset;
        double a, b, requested;
        if (roi->isCenterWidth[k] == 1) {
            const double w = specWidth2rPnt(hdr, s, roi->limitText2[k].c_str());
            if (badSpecUnits) return fail(message, "bad spectral units label.");
            const double c = spec2rPnt2(hdr, s, roi->limitText1[k].c_str(), 2) + offset;
            if (badSpecUnits) return fail(message, "bad spectral units label.");
            // The centre as asked for is kept before rounding. For a centre of 100.3 and a half
            // width of 5.4 the region is 95 to 105, and the centre shift is 100 - 100.3 = -0.3.
            requested = c;
            const int r = roundHalfAway(c);
            const int h = static_cast<int>(w + 0.5);
            a = r - h;
            b = r + h;
        } else {
            a = spec2rPnt2(hdr, s, roi->limitText1[k].c_str(), 2) + offset;
            if (badSpecUnits) return fail(message, "bad spectral units label.");
            b = spec2rPnt2(hdr, s, roi->limitText2[k].c_str(), 2) + offset;
            if (badSpecUnits) return fail(message, "bad spectral units label.");
            requested = (a + b) / 2;
        }
        // The limits may come in either order, as scales in ppm or Hz run against the point
        // numbers.
        const double low = std::min(a, b), high = std::max(a, b);
        // The lower limit loses its fraction and the upper one is rounded: 10.4 to 20.6 becomes 10
        // to 21. Left alignment then stores 10 - 10.4 = -0.4 and right alignment 21 - 20.6 = 0.4.
        roi->first[s - 1] = static_cast<int>(low);
        roi->last[s - 1] = roundHalfAway(high);
        const double firstPt = roi->first[s - 1], lastPt = roi->last[s - 1];
        centreShift[s] = static_cast<float>((firstPt + lastPt) / 2 - requested);
        float &shift1 = roi->alignParm1[k];
        float &shift2 = roi->alignParm2[k];
        switch (roi->alignMode[k]) {
        case 1: shift1 = shift2 = static_cast<float>(firstPt - low); break;
        case 2: shift1 = shift2 = static_cast<float>(lastPt - high); break;
        case 3:
            shift1 = static_cast<float>(firstPt - low);
            shift2 = static_cast<float>(lastPt - high);
            break;
        case 4: shift1 = shift2 = centreShift[s]; break;
        default: shift1 = shift2 = 0.0f; break;
        }
    }
    return 0;
}

int setSizes(ROIRecord *roi, char *message) {
    if (roi->dimCount < 1 || roi->dimCount > roiMaxDim) return fail(message, "Bad DimCount %d", roi->dimCount);
    // Unassigned axes still hold -666 from getParmReadROI, so asking for more dimensions than the
    // source has ends here.
    for (int k = 0; k < roi->dimCount; ++k)
        if (roi->axisIndex[k] < 1 || roi->axisIndex[k] > roiMaxDim) return fail(message, "Bad Dimension Order");
    roi->length = 1;
    for (int k = 0; k < roiMaxDim; ++k) {
        if (k < roi->dimCount) {
            // The size of an ROI axis comes from the limits of the source axis that feeds it.
            // Unused axes get size 1, which keeps the product in length right.
            const int s = roi->axisIndex[k] - 1;
            roi->size[k] = roi->last[s] - roi->first[s] + 1;
        } else {
            roi->size[k] = 1;
        }
        roi->length *= roi->size[k];
    }
    // All source axes are compared, not only those that form the ROI, because the projected ones
    // need an axis of their own as well.
    for (int k = 0; k < roi->srcDimCount; ++k)
        for (int j = k + 1; j < roi->srcDimCount; ++j)
            if (roi->axisIndex[j] == roi->axisIndex[k])
                return fail(message, "redundant axis %s.", roi->axisName[k].c_str());
    return 0;
}

// Lorentzian weights per source axis from "-w name width ...".
int readWeights(int argc, const char *const *argv, ROIRecord *roi, const std::array<float, 5> &centreShift,
                char *message) {
    const int loc = flagLoc(argc, argv, "-w");
    if (!loc) return 0;
    int end = loc + 1;
    while (end < argc && !isFlag(argv[end])) ++end;
    // Names and widths come in pairs, so an odd number of words means that one is missing. This
    // also keeps argv[i + 1] below within the words of the flag.
    if ((end - loc - 1) % 2) return fail(message, "bad argument count for weights.");
    // Axis names and widths are looked up in the header as it was read, before getParmReadROI
    // adjusted its working copy.
    const float *parent = roi->srcHeader.get();
    for (int i = loc + 1; i < end; i += 2) {
        const int s = getAxis(parent, argv[i]);
        if (s < 1 || s > roiMaxDim) return fail(message, "bad axis name %s.", argv[i]);
        double width = specWidth2rPnt(parent, s, argv[i + 1]);
        if (badSpecUnits) return fail(message, "bad spectral units label.");
        const int n = roi->last[s - 1] - roi->first[s - 1] + 1;
        // A negative width asks for the default of a third of the region. A width of 0 gives k = 0
        // below, and so a weight of 1 for each point.
        if (width < 0) width = n / 3.0;
        TalliedBuffer<float> &w = roi->window[s - 1];
        if (n < 1 || !w.allocate("roiW", n)) return fail(message, "error allocating weights.");
        if (n == 1) {
            w[0] = 1.0f;
            continue;
        }
        // The width is the full width at half height. With width 4 and 9 points centred on 5, k is
        // 0.25: point 5 weighs 1, points 3 and 7 weigh 0.5, and points 1 and 9 weigh 0.2.
        const double k = width == 0 ? 0.0 : 4.0 / (width * width);
        // The centre shift is taken off so that the peak of the weights lies on the centre that
        // was asked for, not on the middle of the rounded region.
        const double centre = (n + 1) / 2.0 - centreShift[s];
        for (int j = 1; j <= n; ++j) w[j - 1] = static_cast<float>(1.0 / (1.0 + k * (j - centre) * (j - centre)));
    }
    return 0;
}

}  // namespace

// Fills the record for readROI without touching the data. The flag writes into the shared current
// ROI, which therefore stays selected for later commands.
int getParmReadROI(int argc, const char *const *argv, char *message) {
    RoiSystem &sys = roiSystem();
    intArgD(argc, argv, "-roi", &sys.currentROI);
    int inROI = -1;
    intArgD(argc, argv, "-inROI", &inROI);
    if (sys.currentROI < 0) return fail(message, "ROI ID must be non-negative.");

    ROIRecord *roi = findOrAddROI(sys.currentROI);
    if (!roi) return fail(message, "Error Finding/Adding ROI %d.", sys.currentROI);
    // An existing ROI with this number loses its data here, before the other options are checked,
    // so a later error does not bring the old contents back.
    freeROIData(roi);
    roi->id = sys.currentROI;
    roi->inDataRef = nullptr;
    roi->inHeaderRef = nullptr;
    roi->projMode = 1;
    roi->absFlag = 0;
    roi->quadMode = 0;
    roi->verbose = 0;
    roi->dimCount = 2;
    roi->srcSwapped = 0;

    if (getParmKeyData(argc, argv, "-key", roi->keys, message)) return 1;

    FileKind kind = PLAIN_FILE;
    TalliedBuffer<float> hdr;
    if (readInputHeader(argc, argv, roi, inROI, &kind, hdr, message)) return 1;

    intArgD(argc, argv, "-ndim", &roi->dimCount);
    if (flagLoc(argc, argv, "-sum")) roi->projMode = 1;
    if (flagLoc(argc, argv, "-proj")) roi->projMode = 2;
    if (flagLoc(argc, argv, "-abs")) roi->absFlag = 1;
    if (flagLoc(argc, argv, "-noabs")) roi->absFlag = 0;
    if (flagLoc(argc, argv, "-verb")) roi->verbose = 1;
    if (flagLoc(argc, argv, "-noverb")) roi->verbose = 0;

    // The header as read is kept before fixfdata and the quadrature changes work on the copy;
    // readWeights relies on it.
    if (!copyHeader(roi->srcHeader, hdr.get())) return fail(message, "Error duplicating parent header.");
    fixfdata(hdr.get());

    if (flagLoc(argc, argv, "-real")) roi->quadMode = 0;
    if (flagLoc(argc, argv, "-imag")) roi->quadMode = 1;
    if (flagLoc(argc, argv, "-complex")) roi->quadMode = 2;
    // A quadrature flag of 1 means real data. When both axes are real there is no imaginary part
    // to select, so -imag and -complex have no effect.
    if (getQuad(hdr.get(), NDQUADFLAG, 1) == 1 && getQuad(hdr.get(), NDQUADFLAG, 2) == 1) {
        roi->quadMode = 0;
    } else if (roi->quadMode == 2) {
        // For -complex the Y size is doubled and both axes are marked real, so that real and
        // imaginary parts count as separate points. This must precede the copy into roi->header,
        // from which the limits are converted.
        setParm(hdr.get(), NDSIZE, 2, 2.0 * getParm(hdr.get(), NDSIZE, 2));
        setParm(hdr.get(), NDQUADFLAG, 1, 1.0);
        setParm(hdr.get(), NDQUADFLAG, 2, 1.0);
        hdr[FDQUADFLAG] = 1.0f;
    }
    if (!copyHeader(roi->header, hdr.get())) return fail(message, "Error duplicating ROI header.");

    roi->srcDimCount = sourceDimCount(hdr.get(), kind);
    roi->axisIndex.fill(-666);
    roi->offset.fill(0);
    std::array<bool, 5> used{};
    std::array<float, 5> centreShift{};

    if (assignAxes(argc, argv, roi, used, message)) return 1;
    readAlignment(argc, argv, roi);
    if (convertLimits(argc, argv, roi, centreShift, message)) return 1;
    if (setSizes(roi, message)) return 1;
    if (readWeights(argc, argv, roi, centreShift, message)) return 1;

    // Imaginary values follow the reals in each row, so the X range moves up by one X size: points
    // 1 to 512 of 1024 become 1025 to 1536. This comes last because the unit conversion above
    // needs the unshifted points, while sizes and weights depend only on the difference.
    if (roi->quadMode == 1) {
        const int xSize = getParmI(roi->header.get(), NDSIZE, 1);
        roi->first[0] += xSize;
        roi->last[0] += xSize;
    }
    return 0;
}

int showParmReadROI(const ROIRecord *roi) {
    if (!roi || !roi->verbose) return 0;
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "ROI Name='%s' Length: %ld Orig Dim: %d Dim: %d\n\n", roi->inName.c_str(),
                 static_cast<long>(roi->length), roi->srcDimCount, roi->dimCount);
    for (int k = 0; k < roi->srcDimCount && k < roiMaxDim; ++k) {
        // An axis that was never assigned gives a negative index and is skipped instead of reading
        // outside the arrays.
        const int s = roi->axisIndex[k] - 1;
        if (s < 0 || s >= roiMaxDim) continue;
        const int n = roi->last[s] - roi->first[s] + 1;
        std::fprintf(stderr, "ROI %c: %s %s %s %s %d Pts %d -> %d\n", getAxisCharU(s), roi->axisName[k].c_str(),
                     roi->limitText1[k].c_str(), roi->isCenterWidth[k] == 1 ? "+/-" : "->", roi->limitText2[k].c_str(),
                     n, roi->first[s], roi->last[s]);
        std::fprintf(stderr, " Offset: %d Align=%s(%.3f,%.3f)", roi->offset[k], roiAlignNames[roi->alignMode[k] % 5],
                     roi->alignParm1[k], roi->alignParm2[k]);
        // The last weight is at n - 1, as readWeights made the window as long as the region; the
        // shift for imaginary data moves both ends and leaves n unchanged.
        if (roi->window[s])
            std::fprintf(stderr, " Window First: %.4f Last: %.4f\n", roi->window[s][0], roi->window[s][n - 1]);
        else
            std::fprintf(stderr, " Window: None\n");
    }
    std::fprintf(stderr, "\n");
    return 0;
}

// Reads one X-Y plane of the region into work, from memory when the record has no input name, else
// from a file opened and closed for this plane alone. The caller passes z and a already folded.
int rdROIData(const ROIRecord *roi, float *work, int z, int a, int zCount, char *message) {
    const float *hdr = roi->header.get();
    const int x1 = roi->first[0], x2 = roi->last[0], y1 = roi->first[1], y2 = roi->last[1];
    if (roi->inName.empty()) {
        if (rdFold2DM64(work, roi->inDataRef, x1, x2, y1, y2, z, a, hdr))
            return fail(message, "Error reading %s", "memory");
        return 0;
    }
    const char *name = roi->inName.c_str();
    char path[msgSize];
    int status = 0;
    switch (fileKindOf(name)) {
    case AZ_TEMPLATE: status = planeName(path, sizeof path, name, a, z); break;
    // With a single number field the file of a 4D source is chosen by a, and z is found inside it
    // by the read call. For a 3D source a is 1, so the field is simply z.
    case Z_TEMPLATE:
        status = planeName(path, sizeof path, name, roi->srcDimCount == 4 ? a : z + (a - 1) * zCount, 0);
        break;
    default: std::snprintf(path, sizeof path, "%s", name); break;
    }
    if (status) return fail(message, "Error opening %s", name);
    int fd = -1;
    if (dataOpen(path, &fd, DATA_READ)) return fail(message, "Error opening %s", path);
    {
        AnyByteOrder order;
        // The data words do not tell their byte order, so the state found with the header is set
        // again before each read.
        setByteSwapFlag(roi->srcSwapped);
        status = rdFold2DU64(work, fd, x1, x2, y1, y2, z, a, hdr);
    }
    // Closed before the status is examined, so a failed read does not leave the file open.
    dataClose(fd);
    if (status) return fail(message, "Error reading %s", path);
    return 0;
}

int readROI(ROIRecord *roi, char *message) {
    const float *hdr = roi->header.get();
    const int hdrDims = truncWord(hdr[FDDIMCOUNT]);
    const int zFold = getFold(hdr, 3), aFold = getFold(hdr, 4);
    const int zSize = hdrDims >= 3 ? getParmI(hdr, NDSIZE, 3) : 1;
    const int aSize = hdrDims == 4 ? getParmI(hdr, NDSIZE, 4) : 1;

    if (roi->dimCount < 1 || roi->dimCount > roiMaxDim) return fail(message, "Bad DimCount %d", roi->dimCount);
    if (!roi->data.allocate("roiM", roi->length)) {
        // Without a matrix the record must not claim any points.
        roi->length = 0;
        return fail(message, "Error allocating ROI matrix.");
    }
    const int nx = roi->last[0] - roi->first[0] + 1;
    const int ny = roi->last[1] - roi->first[1] + 1;
    const int nz = roi->last[2] - roi->first[2] + 1;
    TalliedBuffer<float> work("roiWork", int64_t{nx} * ny);
    if (!work) return fail(message, "Error allocating input matrix.");

    // Stride in the matrix of each source axis: that of the ROI axis it
    // feeds, 0 for an axis that feeds none (its points meet in one element).
    std::array<int64_t, roiMaxDim> stride{};
    int64_t step = 1;
    for (int k = 0; k < roi->dimCount; ++k) {
        const int s = roi->axisIndex[k];
        // A stride that is already set means that two ROI axes name the same source axis, which
        // would mix their points.
        if (s < 1 || s > roiMaxDim || stride[s - 1] != 0) return fail(message, "Bad Dimension Order");
        stride[s - 1] = step;
        step *= roi->size[k];
    }
    const bool skyline = roi->projMode == 2 && roi->dimCount <= 2;
    float *matrix = roi->data.get();
    const float *wX = roi->window[0].get();
    const float *wY = roi->window[1].get();

    for (int a = roi->first[3]; a <= roi->last[3]; ++a) {
        const float wA = roi->window[3] ? roi->window[3][a - roi->first[3]] : 1.0f;
        for (int z = roi->first[2]; z <= roi->last[2]; ++z) {
            const float wZ = roi->window[2] ? roi->window[2][z - roi->first[2]] : 1.0f;
            // A plane reached by inverted folding enters with its own sign.
            int sign = 1, zPlane = z, aPlane = a;
            // Only copies of the plane numbers are folded. The loop counters stay unfolded,
            // because weights and matrix positions count from the start of the region.
            findFold(aSize, aFold, &aPlane, &sign);
            findFold(zSize, zFold, &zPlane, &sign);
            const int status = rdROIData(roi, work.get(), zPlane, aPlane, nz, message);
            if (status) return status;
            const int64_t base = (z - roi->first[2]) * stride[2] + (a - roi->first[3]) * stride[3];
            const float wPlane = wZ * wA * static_cast<float>(sign);
            for (int y = 0; y < ny; ++y) {
                const float wRow = wPlane * (wY ? wY[y] : 1.0f);
                const float *row = work.get() + int64_t{y} * nx;
                const int64_t rowBase = base + y * stride[1];
                for (int x = 0; x < nx; ++x) {
                    // The weight of a point is the product of the weights of its four axes and the
                    // fold sign. An axis without a window counts as 1.
                    const float v = row[x] * wRow * (wX ? wX[x] : 1.0f);
                    float &m = matrix[rowBase + x * stride[0]];
                    if (skyline) {
                        // The largest magnitude wins and keeps its sign, so -7 replaces 5. Both
                        // this and the sum build on what the element holds, so the matrix has to
                        // start at zero.
                        if (std::fabs(v) > std::fabs(m)) m = v;
                    } else {
                        m += v;
                    }
                }
            }
        }
    }

    // The sum becomes a mean over the points that met in one element: ten Y rows projected onto
    // one give a factor of 0.1. The divisor is the number of points, not the sum of the weights.
    if (roi->projMode == 1) {
        int64_t meet = 1;
        for (int s = 0; s < roiMaxDim; ++s)
            if (stride[s] == 0) meet *= roi->last[s] - roi->first[s] + 1;
        if (meet > 1) {
            const float scale = 1.0f / static_cast<float>(meet);
            for (int64_t i = 0; i < roi->length; ++i) matrix[i] *= scale;
        }
    }
    // Absolute values are taken after the projection, so opposite signs have already cancelled in
    // a sum.
    if (roi->absFlag)
        for (int64_t i = 0; i < roi->length; ++i) matrix[i] = std::fabs(matrix[i]);
    minMax64(matrix, static_cast<uint64_t>(roi->length), &roi->dataMin, &roi->dataMax);

    RoiSystem &sys = roiSystem();
    // The total only grows, so reading an ROI again gives it a new stamp.
    roi->stamp = ++sys.roiTotalCount;
    ++sys.roiCurrentCount;
    // Comes last because it shifts the finished matrix and replaces the source sizes in the
    // header, which the folding above still needed.
    if (updateROI(roi)) return fail(message, "Error updating ROI header.");
    return 0;
}

int alignROI(ROIRecord *roi) {
    int longest = 0;
    // The work vectors are made once, for the longest axis that has an alignment mode. Without any
    // such axis there is nothing to do, and 0 is returned.
    for (int k = 0; k < roi->dimCount; ++k)
        if (roi->alignMode[k] != 0) longest = std::max(longest, roi->size[k]);
    if (longest == 0) return 0;
    TalliedBuffer<float> vec("roiWork1", longest), work("roiWork2", longest);
    if (!vec || !work) return 1;
    int64_t step = 1;
    for (int k = 0; k < roi->dimCount; ++k) {
        const int n = roi->size[k];
        const int mode = roi->alignMode[k];
        if (mode == 1 || mode == 2 || mode == 4) {
            // The vectors along axis k have their points step elements apart. For 100 x 20 the
            // first axis gives 20 adjacent vectors of 100 points, the second 100 vectors of 20
            // points with a step of 100.
            const int64_t outer = roi->length / (n * step);
            for (int64_t o = 0; o < outer; ++o)
                for (int64_t i = 0; i < step; ++i) {
                    float *start = roi->data.get() + o * step * n + i;
                    getVec64(start, vec.get(), n, step);
                    // The result is taken from vec, which goes back to the place it was read from;
                    // work only serves as scratch space.
                    rsVec(vec.get(), work.get(), n, roi->alignParm1[k]);
                    putVec64(start, vec.get(), n, step);
                }
        }
        // The step grows for axes that are not aligned too, otherwise the following axes would be
        // addressed wrongly.
        step *= n;
    }
    return 0;
}

namespace {

// The spectral parameters of one source axis after the region was cut out.
void updateAxis(float *hdr, int d, int f, int l) {
    const int n = l - f + 1;
    double width = getParm(hdr, NDSW, d);
    const double car = getParm(hdr, NDCAR, d);
    const double obs = getParm(hdr, NDOBS, d);
    double orig = getParm(hdr, NDORIG, d);
    double centre = getParm(hdr, NDCENTER, d);
    double apod = getParm(hdr, NDAPOD, d);
    double tdSize = getParm(hdr, NDTDSIZE, d);
    const int quad = getQuad(hdr, NDQUADFLAG, d);
    const int inter = isInterleaved(hdr, d) ? 2 : 1;
    const int size = getParmI(hdr, NDSIZE, d);

    if (getParm(hdr, NDFTFLAG, d) != 0.0f) {
        centre = centre - f + 1;
        if (size > 0) {
            // The origin belongs to the last point, so it rises by the width of the points cut off
            // behind l. With 1000 points over 8000 Hz and a region of 201 to 600 it rises by 3200
            // Hz, and the width becomes 3200 Hz. It is computed first because it needs the old
            // width.
            orig = orig + (size - l) * width / size;
            width = width * n / size;
            apod = std::max(1, static_cast<int>(n * apod / size));
        }
        // The extraction limits are recorded only when something was cut; a full axis keeps what
        // its header says.
        if (f != 1 || l != size) {
            setParm(hdr, NDX1, d, f);
            setParm(hdr, NDXN, d, l);
        }
    } else {
        // In the time domain only the first apod points hold measured data, twice as many when
        // they are interleaved. The region is clamped to them to count how many it kept. The inner
        // max keeps the clamp bounds in order when apod is 0.
        const int limit = static_cast<int>(apod) * inter;
        const int cf = std::clamp(f, 1, std::max(limit, 1));
        const int cl = std::clamp(l, 1, std::max(limit, 1));
        const int c = cl - cf + 1;
        const int nPrime = quad == 1 ? n / (inter * 2) : n / inter;
        centre = nPrime / 2 + 1;
        // With 256 points the centre is 129, which leaves 127 points of width / 256 between it and
        // the origin. An empty count would divide by zero and leaves the origin alone.
        if (nPrime != 0) orig = car * obs - (nPrime - centre) * width / nPrime;
        tdSize = std::min<double>(c, tdSize * inter) / inter;
        apod = std::min(c, limit) / inter;
    }
    setParm(hdr, NDSW, d, width);
    setParm(hdr, NDORIG, d, orig);
    setParm(hdr, NDAPOD, d, apod);
    setParm(hdr, NDTDSIZE, d, tdSize);
    setParm(hdr, NDCENTER, d, centre);
    setParm(hdr, NDQUADFLAG, d, 1.0);
    hdr[FDQUADFLAG] = 1.0f;
}

}  // namespace

int updateROI(ROIRecord *roi) {
    if (alignROI(roi)) return 1;
    float *hdr = roi->header.get();
    // Runs while the header still has the axis order of the source, since first and last are
    // stored by source axis. After the reordering below, dimension d means ROI axis d.
    for (int d = 1; d <= roi->srcDimCount && d <= roiMaxDim; ++d)
        updateAxis(hdr, d, roi->first[d - 1], roi->last[d - 1]);

    // The old order is copied because the entries are overwritten while they are still needed.
    // With axisIndex 2, 1 the first two entries change places.
    float order[roiMaxDim];
    for (int k = 0; k < roiMaxDim; ++k) order[k] = hdr[FDDIMORDER1 + k];
    for (int k = 0; k < roi->srcDimCount && k < roiMaxDim; ++k) {
        const int s = roi->axisIndex[k];
        if (s >= 1 && s <= roiMaxDim) hdr[FDDIMORDER1 + k] = order[s - 1];
    }
    if (roi->dimCount < 3) {
        hdr[FDPIPEFLAG] = 0.0f;
    } else {
        // An ROI of three or more dimensions gets a nonzero flag, which also lets sourceDimCount
        // take its full dimension count when this ROI serves as memory input.
        const int first = truncWord(hdr[FDDIMORDER1]);
        hdr[FDPIPEFLAG] = first == 3 || first == 4 ? static_cast<float>(first) : first == 1 ? 2.0f : 1.0f;
    }
    hdr[FDCUBEFLAG] = 0.0f;
    hdr[FDFILECOUNT] = 1.0f;
    hdr[FDPIPECOUNT] = 0.0f;
    hdr[FDDIMCOUNT] = static_cast<float>(roi->dimCount);
    hdr[FDTRANSPOSED] = 0.0f;

    for (int k = 0; k < roi->dimCount; ++k) {
        const int d = k + 1;
        setParm(hdr, NDSIZE, d, roi->size[k]);
        const int mode = roi->alignMode[k];
        if (getParm(hdr, NDFTFLAG, d) != 0.0f && (mode == 1 || mode == 2 || mode == 4) && roi->size[k] > 0) {
            const double width = getParm(hdr, NDSW, d);
            double obs = getParm(hdr, NDOBS, d);
            // Avoids a division by zero when the header has no observe frequency.
            if (obs == 0) obs = 1;
            // The shift in points becomes a frequency through the width per point: -0.4 points at
            // 3200 Hz over 400 points is -3.2 Hz.
            const double h = width * roi->alignParm1[k] / roi->size[k];
            setParm(hdr, NDCAR, d, getParm(hdr, NDCAR, d) - h / obs);
            setParm(hdr, NDORIG, d, getParm(hdr, NDORIG, d) + h);
        }
    }
    // The projected axes are left with size 0 so that the header describes only the dimensions of
    // the ROI.
    for (int d = roi->dimCount + 1; d <= roiMaxDim; ++d) setParm(hdr, NDSIZE, d, 0.0);
    return 0;
}

int resampleROI(int argc, const char *const *argv, char *message) {
    RoiSystem &sys = roiSystem();
    intArgD(argc, argv, "-roi", &sys.currentROI);
    // Without -roiRef the input ROI is its own reference, and without -roiOut the output is ROI 0.
    int refID = sys.currentROI, outID = 0;
    intArgD(argc, argv, "-roiRef", &refID);
    intArgD(argc, argv, "-roiOut", &outID);
    float offsets[roiMaxDim] = {0, 0, 0, 0};
    for (int k = 0; k < roiMaxDim; ++k) {
        const std::string flag = flagFor("-%cOff", k);
        // These are plain numbers, unlike the values of the same flags in readROI, which may carry
        // units.
        fltArgD(argc, argv, flag.c_str(), &offsets[k]);
    }
    const ROIRecord *in = findROI(sys.currentROI);
    if (!in) return fail(message, "resampleROI Error Finding Input ROI %d.", sys.currentROI);
    ROIRecord *ref = findROI(refID);
    if (!ref) return fail(message, "resampleROI Error Finding Reference ROI %d.", refID);
    // The output header is rewritten by the resampling while the reference header supplies the
    // grid, so the two must not be one record.
    if (outID == refID) return fail(message, "resampleROI Error: Reference and Output ROI Must be Different.\n");
    ROIRecord *out = findROI(outID);
    if (!out) return fail(message, "Error Finding Output ROI %d.", outID);
    // The output matrix is not allocated here: the ROI must exist already with as many points as
    // the reference.
    if (out->length != ref->length)
        return fail(message, "resampleROI Error: Reference and Output ROI Must be the Same Size.\n");
    if (!in->data || !out->data || !ref->header || !out->header || !in->header)
        return fail(message, "resampleROI Error Performing Resampling.\n");
    // The output takes the header of the resampled data; the reference ROI
    // only lends its grid and stays as it was.
    if (resampleNMR(in->data.get(), out->data.get(), in->header.get(), ref->header.get(), out->header.get(), offsets))
        return fail(message, "resampleROI Error Performing Resampling.\n");
    // The stored range still describes the old contents of the output and has to be taken anew
    // from the resampled data.
    minMax64(out->data.get(), static_cast<uint64_t>(out->length), &out->dataMin, &out->dataMax);
    return 0;
}

}  // namespace vl
