#include "display/mousemode.h"

namespace vl::lumsket {

int pixelToPoint(int first, int last, int offset, int extent) {
    const float width = static_cast<float>(last + 1 - first);
    return static_cast<int>(static_cast<float>(first) +
                            width * static_cast<float>(offset) / static_cast<float>(extent + 1));
}

void pix2Pt(const CanvasView &v, int px, int py, int *xPoint, int *yPoint) {
    const int across = px - v.dataXMin, width = v.dataXMax - v.dataXMin;
    const int up = v.dataYMax - py, height = v.dataYMax - v.dataYMin;
    const bool swapped = (v.transposed != 0) != (v.drawTransposed != 0);
    *xPoint = pixelToPoint(v.izX1, v.izX3, swapped ? up : across, swapped ? height : width);
    *yPoint = pixelToPoint(v.izY1, v.izY3, swapped ? across : up, swapped ? width : height);
}

}  // namespace vl::lumsket
