// The PostScript writer: the document (header, prolog, pen-state cache,
// level colours) and the page drawing operations. Page coordinates are page
// units from the left and downward from the top of the page.
#pragma once

#include <X11/Xlib.h>

#include "graphics/roivars.h"

namespace vl {

// The arguments have the types of shared records that roivars.cpp owns, so a caller can get them
// from the accessors there, such as getDrawInfoPtr and getPlotInfoPtr.
int psSetInfo(DrawState *draw, PageSetup *page, ContourSettings *cont, AxisSettings *axis, ColorSettings *color,
              PeakSettings *peak);
int psPlotOpen(int argc, char **argv, int append);
int psPlotWrite(int argc, char **argv, int first);
int psComment(const char *text);
int psInsert(const char *text);
int psGetPlotID();
int psPlotClose(int onlyFlag);
int psPlotSend();
int psSetFG(int id);
int psSetSpecFG(int level);
int psResetColors();
int psSetSpecColors();
int getPSColors(XColor *cells, int count);
int psSetLinewidth(float width);
int psSetLinetype(int type);
int psNewPath();
int psClosePath();
int psStroke();

// initPageInfo puts this function and eight others declared here into the ops table of the
// PageSetup, so their parameter lists must keep matching the table's entries.
int psPlotVec(int colour, float x1, float y1, float x2, float y2);
// Takes the same parameter types as psPlotVec and psPlotRec, but the first number is a level and
// not a colour. The compiler cannot notice if the two are exchanged.
int psContVec(int level, float x1, float y1, float x2, float y2);
int psPlotPnt(int colour, float x, float y);
// Differs from psPlotPnt in taking a level where that one takes a colour; both have their own
// place in the ops table.
int psPlotPnt2(int level, float x, float y);
int psPlotRec(int colour, float x1, float y1, float x2, float y2);
int psPlotDiamond(int colour, int fill, float x1, float y1, float x2, float y2);
int psPlotCir(int colour, int fill, float x1, float y1, float x2, float y2);
int psPlotText(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
               float rotation);
int psPlotTextB(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
                float rotation);
// The extra bold argument gives this a different signature from psPlotText, so it cannot stand in
// for it in the ops table.
int psPlotText2(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
                float rotation, int bold);
const char *psText(const char *text);
// Returns the size through width and height, with the big flag last, the same argument order in
// which initDrawInfo calls the screen's textSize operation.
int psGetTextSize(const char *text, float *width, float *height, int big);
int psPlotAxisVec(int grid, float x1, float y1, float x2, float y2);
int psPlotAxisTxt(const char *text, int big, float x, float y);
int psPlotAxisTxtB(const char *text, int big, float x, float y);
int plotROIAxis(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                float y2, float worldStart, float worldEnd);
int psIMoveTo(int x, int y);
int psILineTo(int x, int y, int colour);
int psPlotImage(const float *values, int nx, int ny, int x1, int y1, int x2, int y2, MapLevelFn levelOf);

}  // namespace vl
