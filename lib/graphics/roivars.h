// The display-state records shared by the drawing, plotting, image and ROI
// code: where drawing goes, the PostScript page, contour, colour and axis
// settings, the X window, the saved screen image, the write settings and the
// peak-detection settings. Each record exists once per process (one static
// object in roivars.cpp, reached through one accessor) because the shell and
// the display program draw on one screen and one page at a time, and every
// ROI command must see the settings the one before it left.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>

namespace vl {

struct ROIRecord;   // one region of interest (lib/roi)
struct CellRecord;  // one graphics cell (lib/roi)
struct ColorEntry;  // one colour of the colour database (graphics/gencolor.h)

// Where drawing goes.
enum DrawTarget : int { kDrawScreen = 1, kDrawPage = 2 };

// The page colour modes of PostScript output.
enum PaperColorMode : int { kPaperBW = 0, kPaperGray = 1, kPaperColor = 2 };

// The drawing operations. Coordinates are pixel coordinates of the current
// destination (screen pixels, or page units on the page); colours are
// ColorIDs; "level" is a contour level index.
using ContVecFn = int (*)(int level, float x1, float y1, float x2, float y2);
using PlotVecFn = int (*)(int colour, float x1, float y1, float x2, float y2);
using PlotShapeFn = int (*)(int colour, int fill, float x1, float y1, float x2, float y2);
using PlotPntFn = int (*)(int colour, float x, float y);
using PlotTextFn = int (*)(const char *text, int big, int colour, int background, int justification, int box, float x,
                           float y, float rotation);
using TextSizeFn = int (*)(const char *text, float *width, float *height, int big);
using MapPixelFn = unsigned long (*)(float value);  // value to contour pixel value
using MapLevelFn = int (*)(float value);            // value to contour level index
using TestMouseFn = int (*)();

// The thirteen screen operations of a back end, in slot order.
struct DrawCallbacks {
    ContVecFn contVec;
    PlotVecFn plotVec;
    PlotVecFn plotRec;
    PlotVecFn plotBox;
    PlotShapeFn plotDiamond;
    PlotPntFn plotPnt;
    PlotPntFn plotPnt2;  // colour argument is a level index
    PlotShapeFn plotCir;
    PlotTextFn plotText;
    TextSizeFn textSize;
    MapPixelFn mapFunc;
    MapLevelFn mapFunc2;
    TestMouseFn testMouse;
};

// The nine page operations (no box, mappings or mouse test).
struct PageCallbacks {
    ContVecFn contVec;
    PlotVecFn plotVec;
    PlotVecFn plotRec;
    PlotShapeFn plotDiamond;
    PlotPntFn plotPnt;
    PlotPntFn plotPnt2;
    PlotShapeFn plotCir;
    PlotTextFn plotText;
    TextSizeFn textSize;
};

// Pixel boxes are {first x, last x, first y, last y}; screen y grows downward.
enum BoxIndex : int { kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3 };

struct DrawState {
    int currentBox[4];
    int dataBox[4];
    int drawableBox[4];
    int stackLimits[2];
    float xOffset, yOffset;
    int xOffSpec, yOffSpec;
    float smallCharWidth, smallCharHeight;
    float bigCharWidth, bigCharHeight;
    float resolution;  // screen pixels per inch; 0 on the shell's screen
    float rotation;
    int justification;  // 0 or 1 left, 2 right, 4 centred
    int fontSize;       // 0 small, 1 big
    int thickness;      // 0 thin, 1 thick
    int lineWidth1D, lineWidth2D, gridLineWidth, ticLineWidth, shapeLineWidth;
    int boxFlag;
    int clipFlag;
    int foldFlag;
    int maskModeFlag;
    int target;  // DrawTarget
    int updateFlag;
    DrawCallbacks ops;
    ROIRecord *roiX;
    ROIRecord *roiY;
    CellRecord *cellX;
    CellRecord *cellY;
    unsigned long long *overlayMasks;  // two plane masks, or none
    int verboseFlag;
};

struct PageSetup {
    float pageX1, pageX3, pageY1, pageY3;
    float paperWidth, paperHeight;
    float pageWidth, pageHeight;
    int paperCode;
    int orientation;  // 0 portrait, 1 landscape
    int tray;
    int colorMode;  // PaperColorMode
    float smallCharWidth, smallCharHeight;
    float bigCharWidth, bigCharHeight;
    float thinLineWidth;
    float thickLineWidth;
    float lineWidth1D;
    float gridLineWidth;
    float ticLineWidth;
    float shapeLineWidth;
    float dash1, dash2;
    float plusContourWidth, minusContourWidth;
    float unitsPerInch;
    PageCallbacks ops;
    char plotName[1024];
    char plotCommand[1024];
    char fontName[1024];
    FILE *out;  // the open plot stream; none when no plot is open
};

// The draw modes of ContourSettings.
enum DrawMode : int {
    kDraw1D = 1,
    kDrawContour = 2,
    kDrawPixmap = 3,
    kDrawDots = 4,
    kDrawScatter = 5,
    kDrawLineContour = 6,
    kDrawStack = 7
};

struct ContourSettings {
    int roiID, roiID2, roiID3, roiID4;
    int drawMode;
    float xAspect, yAspect;
    int xAspectGraphUnit, xAspectSpecUnit;
    int yAspectGraphUnit, yAspectSpecUnit;
    int plusCount;
    int minusCount;
    int orientation1D;  // 0 left, 1 right, 2 bottom, 3 top
    int dashMode;       // 0 none, 1 positive, 2 negative, 3 all
    int increment;
    float fillFraction;
    float riseFraction;
    float firstLevel;
    float lastLevel;
    float scatterLimits[4];  // horizontal min, max, vertical min, max
    float levelFactor;
    int verboseFlag;
};

struct ColorSettings {
    int background;
    int foreground;
    int plusFill;
    int minusFill;
    int plusColor;
    int minusColor;
    int axisColor;
    int axisShadow;
    int gridColor;
    int zeroColor;
    int scheme;
    int rampLength;
    int plusRampCount;
    int minusRampCount;
    float minusRamp[6];  // first h, s, v, last h, s, v
    float plusRamp[6];
    unsigned long long planeMask;
    int overlayPlane;
    int xDrawMode;
    ColorEntry *colorDB;
    int colorDBCount;
};

struct AxisSettings {
    int mode[4];   // left, right, bottom, top: 0 none, 1 axis, 2 centre tic
    int units[4];  // spectral unit codes, -1 none
    int xGridFlag;
    int yGridFlag;
    int zeroFlag;
    int axisOnlyFlag;
    int tiltFlag;
};

// Axis sides, in the order of the ManualAxis array.
enum AxisSide : int { kAxisLeft = 0, kAxisRight = 1, kAxisBottom = 2, kAxisTop = 3 };

struct ManualAxis {
    float origin;
    float end;
    float step;
    int ticCount;
    int units;
    char format[33];
    char label[35];
    int originSet, stepSet, ticSet, unitsSet, formatSet, labelSet;
    int horizLabelFlag;
    int boldFlag;
};

struct WindowState {
    Display *display;
    Window mainWindow;
    Drawable drawable;
    int screen;
    Pixmap backingPixmap;
    Pixmap windowPixmap;
    XFontStruct *smallFont;
    XFontStruct *bigFont;
    GC gc;
    Colormap colormap;
    XColor *specColors;  // 256 contour colour cells
    XColor *baseColors;  // 256 cells: the 14 built-in colours repeated
    XColor background;
    unsigned long *specPixels;
    unsigned long *basePixels;
    int height;
    int width;
    int depth;
    int bytesPerPixel;
    int bitsPerPixel;
    long maxRequest;
    int charWidth;
    int charHeight;
    int xDrawMode;
    unsigned long planeMask;
    int mirrorFlag;
    int verboseFlag;
    int windowID;
};

struct ImageSettings {
    XImage *image;
    int x1, x2, y1, y2;
    int width, height;
    Display *display;
    Drawable drawable;
    GC gc;
};

struct WriteSettings {
    char outName[1024];
    int overwriteFlag;
    int initFlag;
    int appendFlag;
    int complexFlag;
    int ttyFlag;
    float offset;
    float step;
    int verboseFlag;
};

struct PeakSettings {
    void *peakList;  // owned by the peak picker
    int peakCount;
    int peakDimCount;
    int detectFlag;
    int rejectFlag;
    int parentFlag;
    int clusterFlag;
    int maskFlag;
    int sincFlag;
    int gaussFlag;
    int extremumHalfWidth[4];
    int estimateHalfWidth[4];
    int lineAdjust[4];
    float tolerance[4];
    float lineWidth[4];
    float heightAdjust[4];
    float plusThreshold;
    float minusThreshold;
    float noiseProbability;
    float noiseScale;
    int ppmPrec, hzPrec, ptsPrec;
    int verboseLevel;
};

// Accessors: store the record's address and return 0. getROIInfoPtr, the
// static ROIRecord, lives with that type in lib/roi.
int getWriteInfoPtr(WriteSettings **ptr);
int getDrawInfoPtr(DrawState **ptr);
int getPlotInfoPtr(PageSetup **ptr);
int getContInfoPtr(ContourSettings **ptr);
int getAxisInfoPtr(AxisSettings **ptr);
int getColorInfoPtr(ColorSettings **ptr);
int getImageInfoPtr(ImageSettings **ptr);
int getPeakInfoPtr(PeakSettings **ptr);
int getWinInfoPtr(WindowState **ptr);
int getDrawAxisInfoPtr(ManualAxis **ptr);  // four records: left, right, bottom, top

// Hands the records to the screen back end; called once by the ROI dispatcher.
int registerROIVars();

// Initialisers (0, or 1 where the comment says so).
int initDrawInfo(DrawState *draw, char *message);  // 1: no root cell
int initGraphInfo(DrawState *draw);
int initWinPixmap(WindowState *win);  // 1: no backing pixmap
int initWriteInfo(WriteSettings *write);
int initPageInfo(PageSetup *page);  // 1: no default paper
int initPlotCharSize(PageSetup *page);
int initPlotInfo(PageSetup *page);
int initContInfo(ContourSettings *cont);
int initAxisInfo(AxisSettings *axis, ManualAxis *manual);
int initImageInfo(ImageSettings *image);
int initColorInfo(ColorSettings *color, DrawState *draw, PageSetup *page);  // first call: colour database status
int initPkInfo(PeakSettings *peak, int clearFlag);

// What the drawing state needs of the ROI library, installed by it at
// start-up: the root cell 0 over the given box (0 when made, else non-zero),
// and the extra-options text of the current ROI command. Without them no
// root cell is made and the extra options are empty.
struct RoiHooks {
    int (*addRootCell)(const int box[4]);
    const char *(*getExtraOptions)();
};
void setRoiHooks(const RoiHooks &hooks);
// The extra-options text through the hook, empty without one.
const char *roiExtraOptions();

}  // namespace vl
