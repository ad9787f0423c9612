// The drawing half of the ROI command set: the display-state records that
// the dispatcher makes on its first call, and the drawing, plotting, cell
// and image commands.
#pragma once

#include "roi/roicmdctx.h"

namespace vl {

// First call of the dispatcher: before the lists start (the records and the
// hooks that the cell list needs), and after them (the settings).
int initDrawingState(RoiCommandContext &ctx);
int startDrawingState(RoiCommandContext &ctx);

// Runs the drawing command of that word; -1 when the word names none.
int runDrawingCommand(RoiCommandContext &ctx, const char *word);

// The pixel bounds that the last ROI drawing covered.
int getROIPixelBounds(int *x1, int *y1, int *x2, int *y2);

// Whether drawing on the screen is available (the shell's Tk mode).
int setRoiGraphMode(int flag);

}  // namespace vl
