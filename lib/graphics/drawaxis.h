// Labelled numeric axes drawn through callbacks, so that one routine serves
// the screen and the page; and the manual axis specification.
#pragma once

#include "graphics/roivars.h"

namespace vl {

using AxisVecFn = int (*)(int kind, float x1, float y1, float x2, float y2);
using AxisTextFn = int (*)(const char *text, int big, float x, float y);

// The callbacks of one call must all serve the same target: drawROIAxis passes roiAxisVecP,
// roiAxisTxtP and getTextSizeG, with roiAxisTxtP as both text and textBold. It passes a null
// manual when its own caller gave no records.
int drawAxis(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, AxisTextFn textBold, TextSizeFn size,
             float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float ticSize,
             float widthScale, float heightScale, float worldStart, float worldEnd, int ticsFlag, int gridFlag,
             ManualAxis *manual);
// Takes one ticValue in place of the ticSize of drawAxis; the screen passes the middle of the
// range, so 0 to 10 gives 5.
int drawTic(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, AxisTextFn textBold, TextSizeFn size,
            float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float widthScale,
            float heightScale, float worldStart, float worldEnd, float ticValue, int ticsFlag, int gridFlag,
            ManualAxis *manual);
// Has no textBold or widthScale, and ticsFlag comes before the coordinates, so arguments cannot be
// copied by position from a drawAxis call.
int drawAxisTilt(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, TextSizeFn size, int ticsFlag,
                 float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                 float heightScale, float worldStart, float worldEnd, int gridFlag, ManualAxis *manual);
// Follows the argument order of drawAxisTilt, with ticValue between worldEnd and gridFlag.
int drawTicTilt(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, TextSizeFn size, int ticsFlag,
                float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                float heightScale, float worldStart, float worldEnd, float ticValue, int gridFlag, ManualAxis *manual);
int drawAxisNull(ManualAxis *manual);
int drawAxisParse(const char *text, ManualAxis *manual);

}  // namespace vl
