// The display's mouse modes and the point under a canvas pixel.
#pragma once

#include <functional>
#include <string>

namespace vl::lumsket {

// The mouse modes; 10 is not used.
enum MouseModeCode : int {
    MOUSE_DIR_LIST = -2,
    MOUSE_DRAWING = -1,
    MOUSE_NONE = 0,
    MOUSE_1D_H = 1,
    MOUSE_1D_V = 2,
    MOUSE_1D_Z = 3,
    MOUSE_1D_A = 4,
    MOUSE_1D_BOTH = 5,
    MOUSE_2D_LOC = 6,
    MOUSE_1D_ZOOM = 7,
    MOUSE_2D_ZOOM = 8,
    MOUSE_1D_SCAN = 9,
    MOUSE_PEAK_EDIT = 11,
    MOUSE_ROI = 12,
    MOUSE_TEXT = -3,
};

// The zoom region in points and the data area in pixels.
struct CanvasView {
    int izX1 = 1, izX3 = 1, izY1 = 1, izY3 = 1;
    int dataXMin = 0, dataXMax = 0, dataYMin = 0, dataYMax = 0;
    int transposed = 0, drawTransposed = 0;
};

// One axis of the rule: first + (last + 1 - first) * offset / (extent + 1),
// in single precision, truncated toward zero.
int pixelToPoint(int first, int last, int offset, int extent);

// The X and Y points under the pixel (px, py); y counts up from the bottom
// of the data area, and the two axes are exchanged when exactly one of the
// transpose switches is set.
void pix2Pt(const CanvasView &view, int px, int py, int *xPoint, int *yPoint);

// The mode and what leaving one must undo on the canvas.
struct MouseState {
    int mouseMode = MOUSE_NONE, prevMouseMode = MOUSE_NONE;
    int dragFlag = 0;
    int sliceCount = 0;
    int pkDimCount = 0;
    std::function<void()> eraseLocCursors, eraseZoomBox, drawSlices, deleteSecondSlice;
    std::function<void(int undraw)> pkDraw;
    std::function<void()> showMouse;
};

// Leaves the current mode and enters the given one, or the mode that the
// one being left returns to. 0.
int mouseOff2(MouseState &state, int mode);

// The help line of a mode; mode 0 names the program and its version.
std::string mouseHelpLine(int mode, const std::string &progName, const std::string &version,
                          const std::string &revision);

}  // namespace vl::lumsket
