// The drawing half of the ROI command set: the display-state records that
// the dispatcher makes on its first call, the drawing, plotting, cell and
// image commands, and the drawing of an ROI into its cell.
#pragma once

#include "graphics/roivars.h"
#include "roi/roi.h"
#include "roi/roicmdctx.h"

namespace vl {

// The eleven display-state records, as the accessors of the graphics
// library hand them out.
struct DrawRecords {
    DrawState *draw = nullptr;
    PageSetup *page = nullptr;
    ContourSettings *cont = nullptr;
    AxisSettings *axis = nullptr;
    ColorSettings *color = nullptr;
    ImageSettings *image = nullptr;
    PeakSettings *peak = nullptr;
    WindowState *win = nullptr;
    ManualAxis *manual = nullptr;  // four: left, right, bottom, top
    WriteSettings *write = nullptr;
};
const DrawRecords &drawRecords();

// First call of the dispatcher: before the lists start (the records and the
// hooks that the cell list needs), and after them (the settings).
int initDrawingState(RoiCommandContext &ctx);
int startDrawingState(RoiCommandContext &ctx);

// Runs the drawing command of that word; -1 when the word names none.
int runDrawingCommand(RoiCommandContext &ctx, const char *word);

// Whether drawing on the screen is available (the shell's Tk mode).
int setRoiGraphMode(int flag);

// Draws the ROI into the current box of the drawing state; 0, or non-zero
// with a message.
int drawROI(ROIRecord *roi, const DrawRecords &r, char *message);
int roiAxis(const ROIRecord *roi, const DrawRecords &r);
int roiPlotParams(const ROIRecord *roi, PageSetup *page);
int listContVec(int level, float x1, float y1, float x2, float y2);
int saveCurrentPixmap(int argc, const char *const *argv, DrawState *draw, WindowState *win);

// The pixel bounds that the last ROI drawing saved as an image covered.
int getROIPixelBounds(int *x1, int *y1, int *x2, int *y2);

}  // namespace vl
