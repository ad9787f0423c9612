// The screen back end: drawing operations into the X drawable of the current
// ROI window (and its backing pixmap), the per-window pixmaps, the contour
// colour table and the screen axes. The operation names below dispatch to
// the back end that the program installed (the shell's X11 one by default;
// the display program installs its own).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>

#include "graphics/roivars.h"

namespace vl {

// What the program supplies to the back end: the X display and window of its
// main window, the backing-store flag and the extended colour flag.
struct ScreenHost {
    int (*getTkWinInfo)(Display **display, Window *window);
    int (*getDrawROIBufferFlag)();
    int (*getExtendedColorFlag)();
    int (*setExtendedColorFlag)(int flag);
};
void setScreenHost(const ScreenHost &host);
int hostBufferFlag();         // backing store of ROI drawing on
int hostExtendedColorFlag();  // colour ids beyond the 14 built-in ones resolved
// Sets the program's extended colour flag; the previous value (0 without a host).
int hostSetExtendedColorFlag(int flag);

// The back-end operations each program supplies. The names below dispatch
// to the installed set; a program with its own back end (the display)
// installs its functions here under names of its own.
struct ScreenBackEnd {
    int (*getDrawInfo)(int dataBox[4], int drawableBox[4], float *resolution, DrawCallbacks *ops,
                       unsigned long long **overlayMasks);
    int (*initWinInfo)(WindowState *win);
    int (*initFontInfo)(WindowState *win, const char *smallName, const char *bigName);
    int (*setROIWindow)(int id);
    int (*putImage)(char *pixels, int x1, int x2, int y1, int y2);
    int (*setDrawMode)(int mode);
    int (*setPlaneMask)(unsigned long mask);
    int (*getROIGraphMode)();
    int (*setROIGraphMode)(int flag);
};
void setScreenBackEnd(const ScreenBackEnd &backEnd);
const ScreenBackEnd &x11BackEnd();  // the shell's

int getDrawInfo(int dataBox[4], int drawableBox[4], float *resolution, DrawCallbacks *ops,
                unsigned long long **overlayMasks);
int initWinInfo(WindowState *win);
int initFontInfo(WindowState *win, const char *smallName, const char *bigName);
int setROIWindow(int id);
int putImage(char *pixels, int x1, int x2, int y1, int y2);
int setDrawMode(int mode);
int setPlaneMask(unsigned long mask);
int getROIGraphMode();
int setROIGraphMode(int flag);

// The X11 drawing operations (the screen DrawCallbacks).
int contVecP(int level, float x1, float y1, float x2, float y2);
int drawVecG(int colour, float x1, float y1, float x2, float y2);
int drawRecG(int colour, float x1, float y1, float x2, float y2);
int drawBoxG(int colour, float x1, float y1, float x2, float y2);
int drawDiamG(int colour, int fill, float x1, float y1, float x2, float y2);
int drawPntG(int colour, float x, float y);
int drawPntG2(int level, float x, float y);
int drawCirG(int colour, int fill, float x1, float y1, float x2, float y2);
int drawTxtG(const char *text, int big, int colour, int shadow, int justification, int box, float x, float y,
             float rotation);
int getTextSizeG(const char *text, float *width, float *height, int big);
unsigned long mapFuncG(float value);
int mapFuncG2(float value);
int testMouseG();
int drawPntsG(XPoint *points, int count, int colour);
int drawLinesG(XSegment *segments, int count, int colour);

XFontStruct *getXQueryFont(const char *label, WindowState *win, const char *name);
int getXColors(XColor *cells, int count);
int clearScreen();
int resetFG();
int roiPixMapValid();

// One off-screen pixmap per ROI window id.
struct PixmapNode {
    Pixmap pixmap;
    Drawable drawable;
    int height;
    int width;
    int depth;
    int windowID;
    void *canvasItem;  // the Tk "pixmap" item showing it, or none
    int users;         // canvas items showing it; the last one to go frees it
    PixmapNode *next;
};
PixmapNode *findPMapInfo(int id);
int initPMapInfo(PixmapNode *node);
PixmapNode *allocPMapInfo();
int freePMapInfo(int id);
PixmapNode *findOrAddPMapInfo(int id, Drawable drawable, int width, int height, int depth);
int updateROIPMap(int id);

// The contour colour table and the value-to-level lookup.
int isPlusROICont(int level);
int setROIZGrid(const float *levels, int plusCount, int minusCount);
int getExtendedColor(int colour, unsigned long *pixel, XColor *xcolor);
int colorVec(XColor *cells, int n, int allocate, float hue1, float sat1, float val1, float hue2, float sat2,
             float val2);
int setSpecColors(int plusColor, int minusColor, int firstPlusColor, int plusCount, int minusCount, int plusRamp,
                  int minusRamp, unsigned long planeMask);
int showSpecColors(int n);

// Screen axes.
int drawROIAxis(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                float y2, float worldStart, float worldEnd);
int drawROIAxisTilt(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                    float y2, float worldStart, float worldEnd);
int roiAxisVecP(int kind, float x1, float y1, float x2, float y2);
int roiAxisTxtP(const char *text, int big, float x, float y);

// How many of a text's first characters can begin inside a window or pixmap
// `width` pixels wide when the text begins at x, each at least the font's
// narrowest advance (without a font, a cell) wide. A text of any length
// drawn so is one request the server takes, and loses nothing on screen.
int shownLength(const XFontStruct *font, int cellX, int x, int width, size_t length);

}  // namespace vl
