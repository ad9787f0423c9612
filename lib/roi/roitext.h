// Text, lines, shapes and scatter plots drawn into the ROI windows and onto
// the PostScript page, and the conversion between spectral units and pixels.
#pragma once

#include "graphics/roivars.h"
#include "roi/drawroi.h"

namespace vl {

// Shape kinds.
enum ShapeKind : int {
    NO_SHAPE = 0,
    POINT_SHAPE = 1,
    LINE_SHAPE = 2,
    ARROW_SHAPE = 3,
    BOX_SHAPE = 4,
    CROSS_SHAPE = 5,
    REC_SHAPE = 6,
    XMARK_SHAPE = 7,
    DIAMOND_SHAPE = 8,
    CIRCLE_SHAPE = 9,
    TEXT_SHAPE = 10
};
extern const char *const graphicNames[11];
// The plural that a shape command's help headline uses.
const char *shapeHelpName(int kind);

int drawROIText(int kind, int argc, const char *const *argv, DrawState *draw, ColorSettings *color, PageSetup *page,
                char *message);
int drawROILine(int kind, int argc, const char *const *argv, WindowState *win, DrawState *draw, ColorSettings *color,
                PageSetup *page, char *message);
int drawROIScatter(int argc, const char *const *argv, const DrawRecords &r, char *message, char *result);
int spec2pixROI(int argc, const char *const *argv, DrawState *draw, PageSetup *page, char *result);

}  // namespace vl
