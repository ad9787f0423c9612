// The drawing half of the ROI command set.
#include "roi/drawroi.h"

namespace vl {

namespace {

int graphMode = 0;

}  // namespace

int initDrawingState(RoiCommandContext &) { return 0; }

int startDrawingState(RoiCommandContext &) { return 0; }

int runDrawingCommand(RoiCommandContext &, const char *) { return -1; }

int getROIPixelBounds(int *x1, int *y1, int *x2, int *y2) {
    *x1 = *y1 = *x2 = *y2 = 0;
    return 0;
}

int setRoiGraphMode(int flag) {
    graphMode = flag;
    return 0;
}

}  // namespace vl
