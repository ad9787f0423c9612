// The drawing option readers of the ROI command set.
#include "roi/drawsettings.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "format/specunit.h"
#include "graphics/drawaxis.h"
#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/paper.h"
#include "graphics/setlevels.h"
#include "graphics/stackplot.h"
#include "roi/graphcoord.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// The separate declaration carries the format attribute, so the compiler checks each call's
// arguments against its format string. The message buffer must hold roiTextSize characters, since
// longer text is cut to that size. The result is 1 so that a reader can refuse with "return
// fail(...)".
int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

// flagLoc gives the position of the flag in argv, and 0 stands for absent; callers that need the
// word after the flag use the position itself.
bool has(int argc, const char *const *argv, const char *flag) { return flagLoc(argc, argv, flag) != 0; }

// Switch pairs: the later flag of the pair wins.
void switchPair(int argc, const char *const *argv, const char *on, const char *off, int *field) {
    // The tests run in a fixed order, so when both flags are given the off flag wins wherever it
    // stands in argv. With neither flag the field keeps the value of the earlier command.
    if (has(argc, argv, on)) *field = 1;
    if (has(argc, argv, off)) *field = 0;
}

// Drops the const for colorArgDN without copying anything, so the result still points at the
// caller's own argument strings.
char **words(const char *const *argv) { return const_cast<char **>(argv); }

// The X raster operations by name.
const char *const rasterOps[] = {"clear",        "and",        "andReverse", "copy",  "andInverted", "noop",
                                 "xor",          "or",         "nor",        "equiv", "invert",      "orReverse",
                                 "copyInverted", "orInverted", "nand",       "set"};

}  // namespace

// Both flags may be absent, and then the target of the earlier command stays. The window ID is
// read straight into the shared ROI system state, and the window is selected even when no -win is
// given. This reader refuses nothing.
int getParmDrawDest(int argc, const char *const *argv, DrawState *draw) {
    if (has(argc, argv, "-screen")) draw->target = kDrawScreen;
    if (has(argc, argv, "-page")) draw->target = kDrawPage;
    intArgD(argc, argv, "-win", &roiSystem().currentWinID);
    setROIWindow(roiSystem().currentWinID);
    return 0;
}

// Settles which ROI, cell and window the drawing coordinates refer to. Mode 1 takes the cells from
// -cellRef and needs no current cell; the other modes take them from -cell and require that the
// current cell exists. IDs go directly into the shared system state, so those read before a
// refusal stay changed.
int getParmRefGraph(int argc, const char *const *argv, int mode, DrawState *draw, PageSetup *page, ContourSettings *,
                    char *message) {
    RoiSystem &sys = roiSystem();
    intArgD(argc, argv, "-roi", &sys.currentROI);
    intArgD(argc, argv, "-cell", &sys.currentCell);
    // Both axes start from the current ROI and from no cell; the reference options further down
    // replace these defaults where they are given.
    draw->roiX = draw->roiY = findROI(sys.currentROI);
    draw->cellX = draw->cellY = nullptr;
    if (has(argc, argv, "-reset")) {
        initGraphInfo(draw);
        initPlotInfo(page);
    }

    // Zero means that no ID was given, which leaves the default pointer alone. The shared option
    // is read first so that the single-axis ones can override it: "-roiRef 3 -roiY 5" gives X from
    // ROI 3 and Y from ROI 5.
    int roiXid = 0, roiYid = 0;
    int ref = 0;
    if (intArgD(argc, argv, "-roiRef", &ref)) roiXid = roiYid = ref;
    intArgD(argc, argv, "-roiX", &roiXid);
    intArgD(argc, argv, "-roiY", &roiYid);
    if (roiXid < 0 || roiYid < 0) return fail(message, "ROI ID must be non-negative.");

    int cellXid = 0, cellYid = 0;
    if (mode == 1) {
        if (intArgD(argc, argv, "-cellRef", &ref)) cellXid = cellYid = ref;
    } else if (intArgD(argc, argv, "-cell", &sys.currentCell)) {
        cellXid = cellYid = sys.currentCell;
    }
    intArgD(argc, argv, "-cellX", &cellXid);
    intArgD(argc, argv, "-cellY", &cellYid);
    // The cell brings its own window with it. This must come before -win is read, so that an
    // explicit window overrides the one of the cell.
    if (mode != 1) {
        const CellRecord *cell = findCell(sys.currentCell);
        if (!cell) return fail(message, "Error: Bad Cell %d", sys.currentCell);
        sys.currentWinID = cell->winID;
    }
    intArgD(argc, argv, "-win", &sys.currentWinID);
    setROIWindow(sys.currentWinID);
    if (cellXid < 0 || cellYid < 0) return fail(message, "Cell ID must be non-negative.");

    if (roiXid) {
        draw->roiX = findROI(roiXid);
        if (!draw->roiX) return fail(message, "Error finding ROI %d.", roiXid);
    }
    if (roiYid) {
        draw->roiY = findROI(roiYid);
        if (!draw->roiY) return fail(message, "Error finding ROI %d.", roiYid);
    }
    if (cellXid) {
        draw->cellX = findCell(cellXid);
        if (!draw->cellX) return fail(message, "Error finding Cell %d.", cellXid);
    }
    if (cellYid) {
        draw->cellY = findCell(cellYid);
        if (!draw->cellY) return fail(message, "Error finding CELL %d.", cellYid);
    }

    const char *off = nullptr;
    char text[roiTextSize];
    if (ptrArgD(argc, argv, "-xOff", &off)) {
        // The size passed is four short of the buffer, which leaves room for the two-letter unit
        // that may be added to the text. The default unit follows the font size in use, c2 for the
        // big font and c1 for the small one.
        std::snprintf(text, sizeof text - 4, "%s", off);
        appendDefUnits(text, draw->fontSize ? "c2" : "c1");
        draw->xOffset = getGraphDX(text, draw, page);
    }
    if (ptrArgD(argc, argv, "-yOff", &off)) {
        std::snprintf(text, sizeof text - 4, "%s", off);
        appendDefUnits(text, draw->fontSize ? "c2" : "c1");
        draw->yOffset = getGraphDY(text, draw, page);
    }
    intArgD(argc, argv, "-xOffSpec", &draw->xOffSpec);
    intArgD(argc, argv, "-yOffSpec", &draw->yOffSpec);
    return 0;
}

// Reads the general graphics options in layers: defaults on -reset, then the ROI, cell and window
// references, then switches and widths, then colours. Rotation and justification are cleared on
// each call and so belong to one command, while the other fields keep their values until an option
// changes them.
int getParmGenGraph(int argc, const char *const *argv, DrawState *draw, ColorSettings *color, PageSetup *page,
                    ContourSettings *cont, char *message) {
    draw->rotation = 0;
    draw->justification = 0;
    // The reset has to precede the option readers, or it would wipe out what the same command line
    // sets. getParmRefGraph resets the graph and plot records again for the same flag; the colour
    // record is reset here.
    if (has(argc, argv, "-reset")) {
        initGraphInfo(draw);
        initColorInfo(color, draw, page);
        initPlotInfo(page);
    }
    // Mode 2 selects the variant that needs an existing current cell and takes the window from it.
    // The message is already filled when this fails.
    if (getParmRefGraph(argc, argv, 2, draw, page, cont, message)) return 1;

    switchPair(argc, argv, "-verb", "-noverb", &draw->verboseFlag);
    if (has(argc, argv, "-thin")) draw->thickness = 0;
    if (has(argc, argv, "-thick")) draw->thickness = 1;
    if (has(argc, argv, "-small")) draw->fontSize = 0;
    if (has(argc, argv, "-big")) draw->fontSize = 1;
    switchPair(argc, argv, "-box", "-nobox", &draw->boxFlag);
    switchPair(argc, argv, "-maskMode", "-nomaskMode", &draw->maskModeFlag);
    switchPair(argc, argv, "-update", "-noupdate", &draw->updateFlag);
    switchPair(argc, argv, "-fold", "-nofold", &draw->foldFlag);
    // The tests overwrite each other rather than combine, so with several flags -center wins over
    // -right, and -right over -left.
    if (has(argc, argv, "-left")) draw->justification = 1;
    if (has(argc, argv, "-right")) draw->justification = 2;
    if (has(argc, argv, "-center")) draw->justification = 4;
    intArgD(argc, argv, "-lw1d", &draw->lineWidth1D);
    intArgD(argc, argv, "-lw2d", &draw->lineWidth2D);
    // Two spellings of one width; -lwdraw is read second and wins. getParmGenPlot reads the same
    // width flags again as floats for the page record.
    intArgD(argc, argv, "-lw", &draw->shapeLineWidth);
    intArgD(argc, argv, "-lwdraw", &draw->shapeLineWidth);
    intArgD(argc, argv, "-lwgrid", &draw->gridLineWidth);
    intArgD(argc, argv, "-lwtic", &draw->ticLineWidth);
    fltArgD(argc, argv, "-rotate", &draw->rotation);

    // The colours come before the verbose line so that the line reports the settled values, not
    // those of the earlier command.
    if (getParmColor(argc, argv, draw, cont, color, message)) return 1;
    if (draw->verboseFlag) {
        const std::string &opt = roiSystem().extraOptions;
        std::fprintf(
            stderr, "DrawSettings FG: %d BG: %d Color1: %d Color2: %d Size: %s GX: %d Plane: %d Cells: %d Opt: %s\n",
            color->foreground, color->background, color->plusColor, color->minusColor, draw->fontSize ? "big" : "small",
            color->xDrawMode, color->overlayPlane, getCellCount(), opt.empty() ? "None" : opt.c_str());
    }
    return 0;
}

// Reads colours, ramps, raster operation and plane mask, and passes the last two on to the
// graphics library. It refuses nothing, hence the unnamed message parameter. It looks at the
// drawing mode held in the contour settings, which getParmDrawROI sets, so the order of the two
// calls matters.
int getParmColor(int argc, const char *const *argv, DrawState *draw, ContourSettings *cont, ColorSettings *color,
                 char *) {
    // Dot drawings start from their own colour pair on every call. It is set before the options
    // are read, so -color1 and -color2 still override it.
    if (cont->drawMode == kDrawDots) {
        color->plusColor = 7;
        color->minusColor = 1;
    }
    // Table and count must come from the same source, because the count bounds the lookup in the
    // table.
    const ColorEntry *table = color->colorDB ? color->colorDB : defColorDBase;
    const int count = color->colorDB ? color->colorDBCount : kBuiltinColors;
    auto colour = [&](const char *flag, int *field) { colorArgDN(argc, words(argv), flag, table, count, field); };

    intArgD(argc, argv, "-pcc", &color->plusRampCount);
    intArgD(argc, argv, "-ncc", &color->minusRampCount);
    struct Ramp {
        const char *first, *last, *lastAlt;
    };
    const Ramp parts[3] = {{"Hue1", "Hue2", "HueN"}, {"Sat1", "Sat2", "SatN"}, {"Val1", "Val2", "ValN"}};
    // A ramp holds six floats: hue, saturation and value of its start at 0 to 2, and of its end at
    // 3 to 5. The flag names are built from sign and part: "-pSat2" has k = 1 and lands in
    // plusRamp[4], "-nVal1" in minusRamp[2]. The "N" spelling of an end value is read last and
    // beats the "2" spelling.
    for (int sign = 0; sign < 2; ++sign) {
        float *ramp = sign == 0 ? color->plusRamp : color->minusRamp;
        const char prefix = sign == 0 ? 'p' : 'n';
        for (int k = 0; k < 3; ++k) {
            const std::string first = std::string("-") + prefix + parts[k].first;
            const std::string last = std::string("-") + prefix + parts[k].last;
            const std::string lastAlt = std::string("-") + prefix + parts[k].lastAlt;
            fltArgD(argc, argv, first.c_str(), &ramp[k]);
            fltArgD(argc, argv, last.c_str(), &ramp[3 + k]);
            fltArgD(argc, argv, lastAlt.c_str(), &ramp[3 + k]);
        }
    }
    colour("-color1", &color->plusColor);
    colour("-color2", &color->minusColor);
    colour("-colorA", &color->axisColor);
    colour("-colorS", &color->axisShadow);
    colour("-colorG", &color->gridColor);
    colour("-colorZ", &color->zeroColor);
    colour("-fg", &color->foreground);
    colour("-bg", &color->background);
    // Negative colours are meaningful here, as the scheme choice below shows, so "not given" needs
    // a value well away from -1. The common fill colour is applied first, and -fillColor1 and
    // -fillColor2 can then change one sign each.
    constexpr int unset = -1000;
    int fill = unset;
    colour("-fillColor", &fill);
    if (fill != unset) color->plusFill = color->minusFill = fill;
    colour("-fillColor1", &color->plusFill);
    colour("-fillColor2", &color->minusFill);

    const char *gx = nullptr;
    if (ptrArgD(argc, argv, "-x11GX", &gx)) {
        bool named = false;
        // The position in the name table is the X11 function code itself, for example "copy" is 3
        // and "xor" is 6, so the order of the table must not change. Case is ignored.
        for (int i = 0; i < 16; ++i)
            if (strcasecmp(gx, rasterOps[i]) == 0) {
                color->xDrawMode = i;
                named = true;
            }
        // A word that is no known name is tried as a number; if that fails too, the earlier mode
        // stays.
        if (!named) std::sscanf(gx, "%d", &color->xDrawMode);
    }
    intArgD(argc, argv, "-plane", &color->overlayPlane);
    int maskChoice = -1;
    intArgD(argc, argv, "-mask", &maskChoice);

    color->rampLength = color->plusRampCount + color->minusRampCount;
    // Scheme 2 needs both colours to be non-negative; a negative colour for either sign gives
    // scheme 4. The scheme is derived anew on each call, and the two scheme flags then override
    // it.
    if (color->plusColor <= -1)
        color->scheme = 4;
    else
        color->scheme = color->minusColor < 0 ? 4 : 2;
    if (has(argc, argv, "-scheme1")) color->scheme = 3;
    if (has(argc, argv, "-scheme2")) color->scheme = 4;
    if (has(argc, argv, "-extendedColor")) hostSetExtendedColorFlag(1);
    if (has(argc, argv, "-noextendedColor")) hostSetExtendedColorFlag(0);

    // Choices 0 and 1 both give the first mask, 2 gives the second, and 3 joins them. With no
    // masks, or a choice outside 0 to 3 (including the -1 of a missing -mask), all planes are
    // enabled.
    const unsigned long long *masks = draw->overlayMasks;
    if (masks && maskChoice >= 0 && maskChoice <= 3)
        color->planeMask = maskChoice == 2 ? masks[1] : maskChoice == 3 ? (masks[0] | masks[1]) : masks[0];
    else
        color->planeMask = ~0ULL;
    setDrawMode(color->xDrawMode);
    setPlaneMask(static_cast<unsigned long>(color->planeMask));
    return 0;
}

// Both names are handed over on every call, so a font that the command does not name is passed as
// "None" rather than left out.
int getParmGraphFont(int argc, const char *const *argv, WindowState *win) {
    const char *smallName = "None", *bigName = "None";
    ptrArgD(argc, argv, "-fontName1", &smallName);
    ptrArgD(argc, argv, "-fontName2", &bigName);
    initFontInfo(win, smallName, bigName);
    return 0;
}

// Reads the page options from the general to the particular: scale, orientation, paper, then
// explicit sizes, so that each later step can override what an earlier one derived. The colour
// settings must already be read, since a contour width depends on them.
int getParmGenPlot(int argc, const char *const *argv, PageSetup *page, ColorSettings *color, char *message) {
    // Must be made before the first option is read; it is asked at the end whether an option value
    // was refused for its length.
    const ArgRefusalWatch refusals;
    fltArgD(argc, argv, "-ppi", &page->unitsPerInch);
    float ppc = 0;
    // Units per centimetre become units per inch, so "-ppc 100" gives 254. It is read after -ppi
    // and wins over it. A zero scale, stored or given, is replaced before it is used for the inch
    // options below.
    if (fltArgD(argc, argv, "-ppc", &ppc)) page->unitsPerInch = ppc * 2.54f;
    if (page->unitsPerInch == 0) page->unitsPerInch = 720;

    // Orientation is settled before the paper, because the paper branch uses it to choose which
    // side becomes the width. Stored paper 8.5 by 11 gives a page 11 wide and 8.5 high in
    // landscape.
    if (has(argc, argv, "-portrait")) {
        page->orientation = 0;
        page->pageWidth = page->paperWidth;
        page->pageHeight = page->paperHeight;
    }
    if (has(argc, argv, "-landscape")) {
        page->orientation = 1;
        page->pageWidth = page->paperHeight;
        page->pageHeight = page->paperWidth;
    }
    if (const int loc = flagLoc(argc, argv, "-paper")) {
        // A bare -paper, or one followed directly by another flag, means paper "A".
        const char *name = loc + 1 < argc && !isFlag(argv[loc + 1]) ? argv[loc + 1] : "A";
        const PaperType *paper = getPaperByName(name);
        if (!paper) return fail(message, "ROI PlotInfo error: bad paper type %s.\n", name);
        page->paperCode = paper->code;
        page->paperWidth = paper->widthIn;
        page->paperHeight = paper->heightIn;
        page->pageWidth = page->orientation ? paper->heightIn : paper->widthIn;
        page->pageHeight = page->orientation ? paper->widthIn : paper->heightIn;
        // A new paper also brings back the default character sizes and margins of 2.5 percent: a
        // page 8 wide runs from 0.2 to 7.8. Explicit sizes in the same command survive because
        // they are read afterwards.
        page->smallCharWidth = 0.10f;
        page->smallCharHeight = 0.14f;
        page->bigCharWidth = 0.14f;
        page->bigCharHeight = 0.20f;
        page->pageX1 = 0.025f * page->pageWidth;
        page->pageX3 = 0.975f * page->pageWidth;
        page->pageY1 = 0.025f * page->pageHeight;
        page->pageY3 = 0.975f * page->pageHeight;
    }
    if (has(argc, argv, "-color")) page->colorMode = kPaperColor;
    if (has(argc, argv, "-gray")) page->colorMode = kPaperGray;
    if (has(argc, argv, "-bw")) page->colorMode = kPaperBW;
    strArgD(argc, argv, "-plotFont", page->fontName);
    strArgD(argc, argv, "-plotName", page->plotName);
    strArgD(argc, argv, "-plotCmnd", page->plotCommand);
    const float ppi = page->unitsPerInch;
    inchArgD(argc, argv, "-pageWidth", &page->pageWidth, ppi);
    inchArgD(argc, argv, "-pageHeight", &page->pageHeight, ppi);
    inchArgD(argc, argv, "-pageX1", &page->pageX1, ppi);
    inchArgD(argc, argv, "-pageY1", &page->pageY1, ppi);
    inchArgD(argc, argv, "-pageX3", &page->pageX3, ppi);
    inchArgD(argc, argv, "-pageY3", &page->pageY3, ppi);
    inchArgD(argc, argv, "-c1Width", &page->smallCharWidth, ppi);
    inchArgD(argc, argv, "-c1Height", &page->smallCharHeight, ppi);
    inchArgD(argc, argv, "-c2Width", &page->bigCharWidth, ppi);
    inchArgD(argc, argv, "-c2Height", &page->bigCharHeight, ppi);
    intArgD(argc, argv, "-tray", &page->tray);

    // The contour widths start afresh on each call. When both signs share one real colour, the
    // negative contours get ten times the width, so the two can still be told apart; -lwPlus and
    // -lwMinus override this.
    page->plusContourWidth = 0.1f;
    page->minusContourWidth = color->plusColor == color->minusColor && color->plusColor >= 0 ? 1.0f : 0.1f;
    fltArgD(argc, argv, "-lw1", &page->thinLineWidth);
    fltArgD(argc, argv, "-lw2", &page->thickLineWidth);
    fltArgD(argc, argv, "-lw1d", &page->lineWidth1D);
    fltArgD(argc, argv, "-lw", &page->shapeLineWidth);
    fltArgD(argc, argv, "-lwdraw", &page->shapeLineWidth);
    fltArgD(argc, argv, "-lwgrid", &page->gridLineWidth);
    fltArgD(argc, argv, "-lwtic", &page->ticLineWidth);
    fltArgD(argc, argv, "-dashD1", &page->dash1);
    fltArgD(argc, argv, "-dashD2", &page->dash2);
    fltArgD(argc, argv, "-lwPlus", &page->plusContourWidth);
    fltArgD(argc, argv, "-lwMinus", &page->minusContourWidth);
    // Asked after the last read so that it covers all the options above. Values accepted before
    // that are already in the page record when this fails.
    if (refusals.refused())
        return fail(message, "ROI PlotInfo error: option value longer than %d characters.", maxArgValueLength);
    return 0;
}

// Fills the four ROI slots of the contour settings. Slots 2 to 4 default to the current ROI and
// have a number and a letter spelling each, the letter winning: "-roi 4 -roiB 7" gives 4, 4, 7, 4.
// The slots are stored after all four IDs have passed, but currentROI has changed by then even if
// the call fails.
int getParmROI(int argc, const char *const *argv, ContourSettings *cont, char *message) {
    RoiSystem &sys = roiSystem();
    if (sys.roiCurrentCount == 0) return fail(message, "ROI Error: No ROIs are defined.");
    intArgD(argc, argv, "-roi", &sys.currentROI);
    intArgD(argc, argv, "-roi1", &sys.currentROI);
    intArgD(argc, argv, "-roiR", &sys.currentROI);
    int ids[4] = {sys.currentROI, sys.currentROI, sys.currentROI, sys.currentROI};
    intArgD(argc, argv, "-roi2", &ids[1]);
    intArgD(argc, argv, "-roiG", &ids[1]);
    intArgD(argc, argv, "-roi3", &ids[2]);
    intArgD(argc, argv, "-roiB", &ids[2]);
    intArgD(argc, argv, "-roi4", &ids[3]);
    intArgD(argc, argv, "-roiA", &ids[3]);
    for (int id : ids)
        if (id < 0) return fail(message, "ROI ID must be non-negative.");
    for (int id : ids)
        if (!findROI(id)) return fail(message, "Error finding ROI %d.", id);
    cont->roiID = ids[0];
    cont->roiID2 = ids[1];
    cont->roiID3 = ids[2];
    cont->roiID4 = ids[3];
    return 0;
}

namespace {

// Reads axis keywords after a flag into the sides' manual axis records.
int readAxisSides(int argc, const char *const *argv, const char *flag, int axisMode, AxisSettings *axis,
                  ManualAxis *manual, char *message) {
    // The keywords run up to the next flag or the end of the arguments, and their first letter
    // picks the side in either case. An "N" word is skipped and changes nothing. A bad keyword
    // stops the reading, with the sides before it already set.
    const int loc = flagLoc(argc, argv, flag);
    if (!loc) return 0;
    for (int i = loc + 1; i < argc && !isFlag(argv[i]); ++i) {
        int side;
        switch (std::toupper(static_cast<unsigned char>(argv[i][0]))) {
        case 'B': side = kAxisBottom; break;
        case 'L': side = kAxisLeft; break;
        case 'R': side = kAxisRight; break;
        case 'T': side = kAxisTop; break;
        case 'N': continue;
        default: return fail(message, "bad %s keyword %s.", flag, argv[i]);
        }
        // The parser fills the side's manual record first, and the units are then copied from it
        // so that both records agree.
        drawAxisParse(argv[i], &manual[side]);
        axis->mode[side] = axisMode;
        axis->units[side] = manual[side].units;
    }
    return 0;
}

// A level text: a percentage of the larger magnitude, or a number.
float levelValue(const char *text, float lo, float hi) {
    // The base is the larger magnitude of the two bounds: with data from -50 to 200, "10%" gives
    // 20. Flat data gives a level one above the data instead, and a percent text without a number
    // gives the full magnitude.
    if (std::strchr(text, '%')) {
        if (lo == hi) return hi + 1;
        const float big = std::fmax(std::fabs(lo), std::fabs(hi));
        float pct = 0;
        if (std::sscanf(text, "%f", &pct) != 1) return big;
        return pct * big / 100.0f;
    }
    float v = 0;
    std::sscanf(text, "%f", &v);
    return v;
}

// Chooses the first and last level from a keyword or a value, with "Full" as the default, and
// records them in the ROI as well. It depends on the drawing mode, the level counts and the
// factor, so these must be settled before the call.
void chooseLevels(int argc, const char *const *argv, ROIRecord *roi, ContourSettings *cont) {
    const char *firstText = "Full", *lastText = "Full";
    ptrArgD(argc, argv, "-hi", &firstText);
    ptrArgD(argc, argv, "-fhi", &firstText);
    ptrArgD(argc, argv, "-lhi", &lastText);
    const float lo = roi->dataMin, hi = roi->dataMax;
    // Flat data gets a range of 1 so that the "Auto" margin does not vanish: data that is 3
    // throughout is drawn from 2.95 to 3.05.
    const float range = hi == lo ? 1.0f : hi - lo;
    const int mode = cont->drawMode;
    if (strcasecmp(firstText, "Freeze") == 0) {
        // The levels of the previous drawing stay.
    } else if (strcasecmp(firstText, "Full") == 0) {
        // One-dimensional and stacked drawings span the whole data range, while the other modes
        // compute their first level from the counts and the factor.
        cont->firstLevel = mode == kDraw1D || mode == kDrawStack
                               ? lo
                               : getFirstLevel(cont->plusCount, cont->minusCount, lo, hi, cont->levelFactor);
        cont->lastLevel = hi;
    } else if (strcasecmp(firstText, "Auto") == 0) {
        if (mode == kDraw1D) {
            cont->firstLevel = lo - 0.05f * range;
            cont->lastLevel = hi + 0.05f * range;
        } else {
            // The first level is six times the noise estimate, so noise of 0.5 gives 3. An
            // estimate of zero gives 6, which avoids a first level of zero.
            float noise = 0;
            findNoise(roi->data.get(), roi->size[0], roi->size[1], roi->size[0], &noise, 0);
            cont->firstLevel = noise == 0 ? 6.0f : 6.0f * noise;
            cont->lastLevel = hi;
        }
    } else {
        cont->firstLevel = levelValue(firstText, lo, hi);
        cont->lastLevel = levelValue(lastText, lo, hi);
    }
    // Done for every keyword, so after "Freeze" the ROI takes over the levels of the previous
    // drawing.
    roi->levelFirst = cont->firstLevel;
    roi->levelLast = cont->lastLevel;
}

}  // namespace

// Prepares the drawing of one ROI. Mode, 1D orientation, dashing and box flag are set anew on each
// call, while grid, axis and count settings persist. The levels come last because they build on
// most of the rest.
int getParmDrawROI(int argc, const char *const *argv, DrawState *draw, PageSetup *, ContourSettings *cont,
                   AxisSettings *axis, ManualAxis *manual, char *message) {
    if (getParmROI(argc, argv, cont, message)) return 1;
    // Not null here, since getParmROI has just looked up the same ID successfully.
    ROIRecord *roi = findROI(roiSystem().currentROI);
    if (has(argc, argv, "-verb")) draw->verboseFlag = cont->verboseFlag = 1;
    if (has(argc, argv, "-noverb")) draw->verboseFlag = cont->verboseFlag = 0;
    switchPair(argc, argv, "-axisOnly", "-noaxisOnly", &axis->axisOnlyFlag);
    switchPair(argc, argv, "-axisTilt", "-noaxisTilt", &axis->tiltFlag);
    // The word after a grid flag is optional. It is parsed into the manual record of the bottom
    // side, or of the right side for -yGrid, without touching that side's axis mode.
    if (const int loc = flagLoc(argc, argv, "-xGrid")) {
        axis->xGridFlag = 1;
        if (loc + 1 < argc && !isFlag(argv[loc + 1])) drawAxisParse(argv[loc + 1], &manual[kAxisBottom]);
    }
    if (const int loc = flagLoc(argc, argv, "-yGrid")) {
        axis->yGridFlag = 1;
        if (loc + 1 < argc && !isFlag(argv[loc + 1])) drawAxisParse(argv[loc + 1], &manual[kAxisRight]);
    }
    switchPair(argc, argv, "-zero", "-nozero", &axis->zeroFlag);
    // Mode 1 stands for -axis and 2 for -tic. The tics are read second, so a side named after both
    // flags ends up with mode 2.
    if (readAxisSides(argc, argv, "-axis", 1, axis, manual, message)) return 1;
    if (readAxisSides(argc, argv, "-tic", 2, axis, manual, message)) return 1;
    // The box flag of the drawing frames the ROI.
    draw->boxFlag = 1;

    // Codes are 0 left, 1 right, 2 bottom and 3 top, with top as the default. The flags -left and
    // -right also set the justification in getParmGenGraph.
    cont->orientation1D = 3;
    if (has(argc, argv, "-top")) cont->orientation1D = 3;
    if (has(argc, argv, "-bottom")) cont->orientation1D = 2;
    if (has(argc, argv, "-left")) cont->orientation1D = 0;
    if (has(argc, argv, "-right")) cont->orientation1D = 1;

    // The ROI's shape gives the default: an ROI with one dimension, or with a second size of 1, is
    // drawn as 1D, others as contours. The mode flags then override it, the last test winning, so
    // -stack beats the rest.
    cont->drawMode = roi->dimCount == 1 || roi->size[1] == 1 ? kDraw1D : kDrawContour;
    if (has(argc, argv, "-lcont")) cont->drawMode = kDrawLineContour;
    if (has(argc, argv, "-cont")) cont->drawMode = kDrawContour;
    if (has(argc, argv, "-pix")) cont->drawMode = kDrawPixmap;
    if (has(argc, argv, "-dot")) cont->drawMode = kDrawDots;
    if (has(argc, argv, "-scat")) cont->drawMode = kDrawScatter;
    if (has(argc, argv, "-stack")) cont->drawMode = kDrawStack;
    // Stacked drawings go without the frame; this must follow the line above that turns the box
    // on.
    if (cont->drawMode == kDrawStack) draw->boxFlag = 0;

    // The codes act like bits, 1 for positive and 2 for negative, so -dash gives 3 for both.
    // -nodash is tested last and wins.
    cont->dashMode = 0;
    if (has(argc, argv, "-dashPos")) cont->dashMode = 1;
    if (has(argc, argv, "-dashNeg")) cont->dashMode = 2;
    if (has(argc, argv, "-dash")) cont->dashMode = 3;
    if (has(argc, argv, "-nodash")) cont->dashMode = 0;

    // The level table of a drawing holds kMaxLevels levels; larger counts are
    // refused here, before anything works with them, and the settings keep
    // the counts of the last drawing.
    int plus = cont->plusCount, minus = cont->minusCount;
    intArgD(argc, argv, "-plev", &plus);
    intArgD(argc, argv, "-nlev", &minus);
    // The sum is formed in 64 bits so that two huge counts cannot overflow and slip under the
    // limit. A negative count is taken as 0, so it cannot offset a large one of the other sign.
    if (int64_t{std::max(plus, 0)} + std::max(minus, 0) > kMaxLevels)
        return fail(message, "Too many contour levels (%d positive, %d negative; at most %d in all).", plus, minus,
                    kMaxLevels);
    cont->plusCount = plus;
    cont->minusCount = minus;
    intArgD(argc, argv, "-inc", &cont->increment);
    fltArgD(argc, argv, "-mult", &cont->levelFactor);
    fltArgD(argc, argv, "-fill", &cont->fillFraction);
    fltArgD(argc, argv, "-rise", &cont->riseFraction);
    // Stays last: it reads the drawing mode, counts and factor set above.
    chooseLevels(argc, argv, roi, cont);
    return 0;
}

// Reports to stderr under two separate flags. getParmDrawROI sets both for -verb, but
// getParmGenGraph sets just the one in the drawing state, which gives the first line alone. The
// box printed is the one current at the time of the call.
int showParmDrawROI(const DrawState *draw, const ContourSettings *cont, const AxisSettings *) {
    const RoiSystem &sys = roiSystem();
    if (draw->verboseFlag)
        std::fprintf(stderr, "DrawROI %d: X: %d %d Y: %d %d Cell: %d Win: %d ROICount: %d\n", cont->roiID,
                     draw->currentBox[kX1], draw->currentBox[kX2], draw->currentBox[kY1], draw->currentBox[kY2],
                     sys.currentCell, sys.currentWinID, getROICount());
    if (cont->verboseFlag)
        std::fprintf(stderr, "Contours: Pos: %d Neg: %d FHi: %g LHi: %g Factor: %.2f\n", cont->plusCount,
                     cont->minusCount, cont->firstLevel, cont->lastLevel, cont->levelFactor);
    return 0;
}

}  // namespace vl
