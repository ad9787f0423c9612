/*
 * Holds the process-wide settings records for drawing and plotting, hands out pointers to them and
 * fills them with defaults. The initialisers work on the record passed in, but their first-call
 * flags belong to the process, not to the record. Order matters: initColorInfo reads the drawing
 * target and the page's colour mode, so initGraphInfo and initPageInfo should have run before it.
 * Initialisers that can fail return a nonzero status. Hooks set with setRoiHooks let other code
 * supply the root cell and extra options.
 */
#include "graphics/roivars.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/textdir.h"
#include "graphics/drawaxis.h"
#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/paper.h"
#include "graphics/plotroi.h"

namespace vl {

namespace {

// The process-wide drawing state: one record of each kind, zeroed at start,
// shared by every ROI command of the process (see roivars.h).
DrawState drawInfo;
PageSetup plotInfo;
ContourSettings contInfo;
ColorSettings colorInfo;
AxisSettings axisInfo;
// Four records, matching the four entries of mode and units in AxisSettings; initAxisInfo walks
// them with one index.
ManualAxis manualAxes[4];
WindowState winInfo;
ImageSettings imageInfo;
WriteSettings writeInfo;
PeakSettings peakInfo;

// First-call flags of the initialisers; one shared by initDrawInfo and
// initGraphInfo for the drawing target.
bool graphInitDone = false;
bool writeInitDone = false;
bool colorInitDone = false;
bool peakInitDone = false;

// Both hooks are null until setRoiHooks is called, so each use has to test its pointer first.
RoiHooks roiHooks = {nullptr, nullptr};

// All bits are set, so the value still selects all planes after the cast to unsigned long, even
// where that type is narrower.
constexpr unsigned long long kAllPlanes = ~0ULL;

}  // namespace

// The comma expression stores the address and then returns 0. This and the accessors below point
// at static records: callers share one copy, the pointers stay valid while the process runs, and
// they must not be freed.
int getWriteInfoPtr(WriteSettings **ptr) { return *ptr = &writeInfo, 0; }
int getDrawInfoPtr(DrawState **ptr) { return *ptr = &drawInfo, 0; }
int getPlotInfoPtr(PageSetup **ptr) { return *ptr = &plotInfo, 0; }
int getContInfoPtr(ContourSettings **ptr) { return *ptr = &contInfo, 0; }
int getAxisInfoPtr(AxisSettings **ptr) { return *ptr = &axisInfo, 0; }
int getColorInfoPtr(ColorSettings **ptr) { return *ptr = &colorInfo, 0; }
int getImageInfoPtr(ImageSettings **ptr) { return *ptr = &imageInfo, 0; }
int getPeakInfoPtr(PeakSettings **ptr) { return *ptr = &peakInfo, 0; }
int getWinInfoPtr(WindowState **ptr) { return *ptr = &winInfo, 0; }
// Gives the first of the four manual axis records, so the caller may index the pointer from 0 to
// 3.
int getDrawAxisInfoPtr(ManualAxis **ptr) { return *ptr = manualAxes, 0; }

// The back end and the PostScript writer reach the records through the
// accessors themselves; registering makes sure each of them has been asked.
int registerROIVars() {
    WriteSettings *w;
    DrawState *d;
    PageSetup *p;
    ContourSettings *c;
    AxisSettings *a;
    ColorSettings *col;
    ImageSettings *i;
    PeakSettings *pk;
    WindowState *win;
    ManualAxis *m;
    getWriteInfoPtr(&w), getDrawInfoPtr(&d), getPlotInfoPtr(&p), getContInfoPtr(&c), getAxisInfoPtr(&a);
    getColorInfoPtr(&col), getImageInfoPtr(&i), getPeakInfoPtr(&pk), getWinInfoPtr(&win), getDrawAxisInfoPtr(&m);
    return 0;
}

void setRoiHooks(const RoiHooks &hooks) { roiHooks = hooks; }

// A missing hook and a hook that returns null both end as an empty string, so callers need no null
// test.
const char *roiExtraOptions() {
    const char *text = roiHooks.getExtraOptions ? roiHooks.getExtraOptions() : nullptr;
    return text ? text : "";
}

// Reads currentBox for the stack limits, so the box must be filled in before the call.
int initGraphInfo(DrawState *draw) {
    // The target is set on the first call alone; a later reset leaves a switch to page drawing in
    // place.
    if (!graphInitDone) draw->target = kDrawScreen;
    graphInitDone = true;
    draw->updateFlag = 1;
    draw->stackLimits[0] = draw->currentBox[kY1];
    draw->stackLimits[1] = draw->currentBox[kY2];
    draw->verboseFlag = 0;
    draw->fontSize = 0;
    draw->thickness = 1;
    draw->lineWidth1D = draw->lineWidth2D = draw->gridLineWidth = draw->ticLineWidth = draw->shapeLineWidth = 0;
    draw->boxFlag = 0;
    draw->clipFlag = 1;
    draw->foldFlag = 1;
    draw->maskModeFlag = 0;
    draw->rotation = 0;
    draw->justification = 0;
    draw->xOffset = draw->yOffset = 0;
    draw->xOffSpec = draw->yOffSpec = 0;
    draw->roiX = draw->roiY = nullptr;
    draw->cellX = draw->cellY = nullptr;
    return 0;
}

// Returns 1 when the root cell hook reports failure, else 0. The message may be null; otherwise it
// needs room for 34 bytes, the error text with its null.
int initDrawInfo(DrawState *draw, char *message) {
    getDrawInfo(draw->dataBox, draw->drawableBox, &draw->resolution, &draw->ops, &draw->overlayMasks);
    // Must come before initGraphInfo, which takes the stack limits from this box, and before the
    // hook, which is given the same box.
    memcpy(draw->currentBox, draw->dataBox, sizeof draw->currentBox);
    // Without a textSize operation the character sizes keep the values they had.
    if (draw->ops.textSize) {
        draw->ops.textSize("X", &draw->smallCharWidth, &draw->smallCharHeight, 0);
        draw->ops.textSize("X", &draw->bigCharWidth, &draw->bigCharHeight, 1);
    }
    initGraphInfo(draw);
    if (roiHooks.addRootCell && roiHooks.addRootCell(draw->currentBox) != 0) {
        if (message) strcpy(message, "Error Finding/Adding Root Cell 0.");
        return 1;
    }
    return 0;
}

int initWinPixmap(WindowState *win) {
    // With host buffering off this counts as success, and backingPixmap is left as it was.
    if (!hostBufferFlag()) return 0;
    PixmapNode *node = findPMapInfo(0);
    // The stored pixmap is reused only if width, height and depth all match the window. After a
    // resize the test fails and an entry of the new size is requested below.
    if (node && node->pixmap && node->width == win->width && node->height == win->height && node->depth == win->depth) {
        win->backingPixmap = node->pixmap;
        return 0;
    }
    node = findOrAddPMapInfo(0, win->mainWindow, win->width, win->height, win->depth);
    if (!node) {
        fprintf(stderr, "Error Creating Pixmap, Sizes: %d %d\n", win->width, win->height);
        return 1;
    }
    win->backingPixmap = node->pixmap;
    return 0;
}

int initWriteInfo(WriteSettings *write) {
    // Offset and step are zeroed on the first call and survive later ones, while the name and
    // flags below are reset each time.
    if (!writeInitDone) write->offset = write->step = 0;
    writeInitDone = true;
    write->outName[0] = '\0';
    write->overwriteFlag = write->initFlag = write->appendFlag = 0;
    write->complexFlag = write->ttyFlag = write->verboseFlag = 0;
    return 0;
}

// Sets the character sizes alone. Line widths and dashes come from initPlotInfo and the paper,
// margins and output from initPageInfo, so preparing a page record takes all three.
int initPlotCharSize(PageSetup *page) {
    page->smallCharWidth = 0.10f;
    page->smallCharHeight = 0.14f;
    page->bigCharWidth = 0.14f;
    page->bigCharHeight = 0.20f;
    return 0;
}

int initPlotInfo(PageSetup *page) {
    page->thinLineWidth = 0.1f;
    page->thickLineWidth = 1.0f;
    page->lineWidth1D = 1.0f;
    page->gridLineWidth = 0.1f;
    page->ticLineWidth = 0.1f;
    page->shapeLineWidth = 1.0f;
    page->dash1 = 0.0234375f;
    page->dash2 = 0.03125f;
    page->plusContourWidth = 0.1f;
    page->minusContourWidth = 1.0f;
    return 0;
}

int initPageInfo(PageSetup *page) {
    const PaperType *paper = getPaperByName("A");
    // Leaves before any field is changed, so a failed call keeps the record as it was.
    if (!paper) {
        fprintf(stderr, "ROI PlotInfo internal error.\n");
        return 1;
    }
    page->orientation = 1;
    page->tray = 0;
    page->colorMode = kPaperGray;
    page->paperCode = paper->code;
    page->paperWidth = paper->widthIn;
    page->paperHeight = paper->heightIn;
    // Width and height are exchanged because the default page lies on its side: paper 8.5 wide and
    // 11 high gives a page 11 wide and 8.5 high. Code that changes the orientation has to set
    // these again.
    page->pageWidth = paper->heightIn;
    page->pageHeight = paper->widthIn;
    page->unitsPerInch = 720.0f;
    page->pageX1 = 0.125f;
    // The far margins depend on the page size just set, so they must follow it. A page width of 11
    // gives 10.875.
    page->pageX3 = page->pageWidth - 0.125f;
    page->pageY1 = 0.125f;
    page->pageY3 = page->pageHeight - 0.125f;
    // The entries are matched to the table by position, and several share one signature, so a
    // changed order could still compile and call the wrong operation.
    page->ops = {psContVec,  psPlotVec, psPlotRec,  psPlotDiamond, psPlotPnt,
                 psPlotPnt2, psPlotCir, psPlotText, psGetTextSize};
    snprintf(page->fontName, sizeof page->fontName, "Helvetica");
    snprintf(page->plotName, sizeof page->plotName, "roi.ps");
    snprintf(page->plotCommand, sizeof page->plotCommand, "echo");
    // Output starts on standard output, although plotName already holds a file name; setting the
    // name opens nothing here.
    page->out = stdout;
    return 0;
}

// There is no first-call flag, so calling this again discards the contour settings made since,
// including the four ROI ids.
int initContInfo(ContourSettings *cont) {
    cont->roiID = cont->roiID2 = cont->roiID3 = cont->roiID4 = 0;
    cont->drawMode = kDrawContour;
    cont->xAspect = cont->yAspect = 0;
    cont->xAspectGraphUnit = cont->xAspectSpecUnit = -1;
    cont->yAspectGraphUnit = cont->yAspectSpecUnit = -1;
    cont->plusCount = 10;
    cont->minusCount = 10;
    cont->orientation1D = 3;
    cont->dashMode = 0;
    cont->increment = 1;
    cont->fillFraction = 0.8f;
    cont->riseFraction = 0.5f;
    cont->firstLevel = cont->lastLevel = 0;
    for (float &limit : cont->scatterLimits) limit = 0;
    cont->levelFactor = 1.3f;
    cont->verboseFlag = 0;
    return 0;
}

// The manual pointer must lead to at least four records, such as the array from
// getDrawAxisInfoPtr.
int initAxisInfo(AxisSettings *axis, ManualAxis *manual) {
    for (int i = 0; i < 4; i++) {
        axis->mode[i] = 0;
        axis->units[i] = -1;
        drawAxisNull(&manual[i]);
    }
    axis->xGridFlag = axis->yGridFlag = axis->zeroFlag = axis->axisOnlyFlag = axis->tiltFlag = 0;
    return 0;
}

// Assigning a fresh object resets the whole record, so a member added to ImageSettings later is
// covered without a change here.
int initImageInfo(ImageSettings *image) {
    *image = ImageSettings{};
    return 0;
}

int initColorInfo(ColorSettings *color, DrawState *draw, PageSetup *page) {
    int status = 0;
    // The colour table is read once per process, and the returned status is that of this reading.
    // Later calls skip it, keep the table and return 0. The defaults below are set whatever the
    // status.
    if (!colorInitDone) {
        color->colorDB = nullptr;
        color->colorDBCount = 0;
        // The suite's text directory: NMRTXT, else the one beside the programs.
        const std::string dir = nmrTextDir();
        char path[2048];
        snprintf(path, sizeof path, "%s/%s", dir.c_str(), "rgb.txt");
        status = rdColors(&color->colorDB, &color->colorDBCount, path);
        colorInitDone = true;
    }
    // On a page, the colour mode decides scheme and contour colours: gray gives scheme 1 and
    // colour 0, colour gives scheme 4 and -1. Since initPageInfo chooses gray, a change to colour
    // has to be made before this call.
    if (draw->target == kDrawPage) {
        const bool colour = page->colorMode == kPaperColor;
        color->scheme = colour ? 4 : 1;
        color->plusColor = color->minusColor = colour ? -1 : 0;
        color->axisColor = color->gridColor = color->zeroColor = 0;
        color->axisShadow = -1;
        color->background = -1;
        color->foreground = 0;
    } else {
        color->scheme = 4;
        color->plusColor = color->minusColor = -1;
        color->background = -1;
        color->foreground = 3;
        color->axisColor = 3;
        color->axisShadow = 0;
        color->gridColor = color->zeroColor = 10;
    }
    color->plusFill = color->minusFill = -1;
    color->planeMask = kAllPlanes;
    color->overlayPlane = 0;
    color->xDrawMode = 3;
    // The mode and mask are also passed to the drawing layer, for page targets too, so that it
    // agrees with the values just recorded.
    setDrawMode(3);
    setPlaneMask(static_cast<unsigned long>(color->planeMask));
    color->plusRampCount = 10;
    color->minusRampCount = 10;
    color->rampLength = 20;
    const float minusRamp[6] = {0.0f, 1.0f, 0.8f, 0.2f, 1.0f, 1.0f};
    const float plusRamp[6] = {0.5f, 1.0f, 0.8f, 0.7f, 1.0f, 1.0f};
    // The sizes are those of the local arrays, so both ramps in the record must hold at least six
    // floats.
    memcpy(color->minusRamp, minusRamp, sizeof minusRamp);
    memcpy(color->plusRamp, plusRamp, sizeof plusRamp);
    return status;
}

// Detection settings are reset on each call, but the peak counts are cleared only when clearFlag
// is set. The list pointer is nulled on the first call alone, so a list loaded later survives a
// reset of the settings.
int initPkInfo(PeakSettings *peak, int clearFlag) {
    if (!peakInitDone) peak->peakList = nullptr;
    peakInitDone = true;
    if (clearFlag) peak->peakCount = peak->peakDimCount = 0;
    peak->detectFlag = 1;
    peak->rejectFlag = peak->parentFlag = peak->clusterFlag = 0;
    peak->maskFlag = peak->sincFlag = peak->gaussFlag = 0;
    for (int i = 0; i < 4; i++) {
        peak->extremumHalfWidth[i] = 1;
        peak->estimateHalfWidth[i] = 1;
        peak->lineAdjust[i] = 0;
        peak->tolerance[i] = 2.0f;
        peak->lineWidth[i] = 1.0f;
        peak->heightAdjust[i] = 1.2f;
    }
    peak->plusThreshold = 0.0f;
    peak->minusThreshold = -1e17f;
    peak->noiseProbability = 0.001f;
    peak->noiseScale = 1.0f;
    peak->ppmPrec = peak->hzPrec = peak->ptsPrec = 3;
    peak->verboseLevel = 0;
    return 0;
}

}  // namespace vl
