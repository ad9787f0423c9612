/*
 * Turns canvas pixels into data points, and moves the display from one mouse mode to another with
 * a help line for each. Pixels are converted one axis at a time, after choosing which pixel
 * direction feeds which data axis. A mode change goes through the hooks held in MouseState:
 * clean-up for the mode being left runs while mouseMode still holds the old code, then both mode
 * fields are updated, and showMouse runs last so that it sees the final mode.
 */
#include "display/mousemode.h"

namespace vl::lumsket {

int pixelToPoint(int first, int last, int offset, int extent) {
    // Both end points count, so the range 1 to 10 is 10 wide. With extent 99, offset 50 gives 1 +
    // 10 * 50 / 100 = 6, and offset 99 gives 10.9, cut to 10, so the far edge stays on the last
    // point.
    const float width = static_cast<float>(last + 1 - first);
    return static_cast<int>(static_cast<float>(first) +
                            width * static_cast<float>(offset) / static_cast<float>(extent + 1));
}

void pix2Pt(const CanvasView &v, int px, int py, int *xPoint, int *yPoint) {
    const int across = px - v.dataXMin, width = v.dataXMax - v.dataXMin;
    const int up = v.dataYMax - py, height = v.dataYMax - v.dataYMin;
    // Two set switches cancel out. An offset must move together with its own extent, or the point
    // would be scaled by the wrong side of the data area.
    const bool swapped = (v.transposed != 0) != (v.drawTransposed != 0);
    *xPoint = pixelToPoint(v.izX1, v.izX3, swapped ? up : across, swapped ? height : width);
    *yPoint = pixelToPoint(v.izY1, v.izY3, swapped ? across : up, swapped ? width : height);
}

namespace {

// Relies on codes 1 to 5 being consecutive.
bool traceMode(int mode) { return mode >= MOUSE_1D_H && mode <= MOUSE_1D_BOTH; }

// Calling an empty std::function throws, so a hook that was not set is skipped.
void call(const std::function<void()> &hook) {
    if (hook) hook();
}

}  // namespace

int mouseOff2(MouseState &s, int mode) {
    const int old = s.mouseMode;
    // Tests the requested mode, before the switch can replace it. Leaving 2D zoom for mode 0 after
    // peak editing calls pkDraw(1) here and, as the mode becomes 11 again, pkDraw(0) below.
    if (mode == MOUSE_NONE && s.pkDimCount == 1 && s.pkDraw) s.pkDraw(1);
    switch (old) {
    case MOUSE_1D_BOTH:
        if ((mode == MOUSE_1D_ZOOM || mode == MOUSE_1D_SCAN || (mode == MOUSE_PEAK_EDIT && s.pkDimCount == 1)) &&
            s.sliceCount > 1) {
            call(s.deleteSecondSlice);
            s.sliceCount--;
        }
        break;
    case MOUSE_2D_LOC:
        call(s.eraseLocCursors);
        // A cursor opened from a trace mode falls back to it: 1, then 6, then a request for 0 ends
        // in 1.
        if (mode == MOUSE_NONE && traceMode(s.prevMouseMode)) mode = s.prevMouseMode;
        break;
    case MOUSE_1D_SCAN:
    case MOUSE_1D_ZOOM:
        call(s.eraseZoomBox);
        call(s.drawSlices);
        break;
    case MOUSE_2D_ZOOM:
        call(s.eraseZoomBox);
        if (mode == MOUSE_NONE && (s.prevMouseMode == MOUSE_2D_LOC || s.prevMouseMode == MOUSE_PEAK_EDIT))
            mode = s.prevMouseMode;
        break;
    case MOUSE_TEXT:
        if (mode == MOUSE_NONE) mode = s.prevMouseMode;
        break;
    default: break;
    }
    // The switch reads the earlier prevMouseMode, so it may be overwritten only now.
    s.prevMouseMode = old;
    s.mouseMode = mode;
    // Looks at the final mode, so a drag flag survives a fall back to another mode.
    if (mode == MOUSE_NONE) s.dragFlag = 0;
    if (mode == MOUSE_PEAK_EDIT && s.pkDraw) s.pkDraw(0);
    call(s.showMouse);
    return 0;
}

std::string mouseHelpLine(int mode, const std::string &progName, const std::string &version,
                          const std::string &revision) {
    const std::string exitHint = "   Use 'e' to exit.";
    const std::string traceButtons = "   Inside: [Select] [Pan] [Zoom]   Outside: [Phase Pivot] [Scale] [Offset]";
    switch (mode) {
    case MOUSE_NONE:
        return " " + progName + " Version " + version + " Rev " + revision + " " + std::to_string(8 * sizeof(void *)) +
               "-bit    Mouse Wheel Enabled.   Use the Right Mouse Button for Pull-Down Menus.   Use 'Q' to quit "
               "the program.";
    case MOUSE_1D_H: return " Horizontal 1D. " + traceButtons + exitHint;
    case MOUSE_1D_V: return " Vertical 1D. " + traceButtons + exitHint;
    case MOUSE_1D_Z: return " Z-Axis 1D. " + traceButtons + exitHint;
    case MOUSE_1D_A: return " A-Axis 1D. " + traceButtons + exitHint;
    case MOUSE_1D_BOTH: return " Horizontal and Vertical 1D. " + traceButtons + exitHint;
    case MOUSE_2D_LOC: return " Location and Intensity.   [Select] [Select] [Save as Info]" + exitHint;
    case MOUSE_1D_ZOOM:
        return " 1D Zoom.   Inside: [Corner/Edge] [Center] [Click to Zoom] Outside: [Exit] [Click for Statistics] "
               "[Click for Full 1D]" +
               exitHint;
    case MOUSE_2D_ZOOM:
        return " 2D Zoom. Inside: [Corner/Edge] [Center] [Click to Zoom] Outside: [Exit] [Click for Statistics] "
               "[Click for Full 2D]  Use 'e' to exit.";
    case MOUSE_1D_SCAN:
        return " 1D Location and Intensity.  Inside:  [Move Point 1] [Move Both] [Move Point 2] Outside:    [Select "
               "Plane 1] [None] [Select Plane 2]" +
               exitHint;
    case MOUSE_PEAK_EDIT:
        return " Peak Editing.   Inside:  [Insert Peak] [Modify Peak] [Delete Peak]   Outside: [Exit] [2D Zoom] "
               "[Change Edit Mode]" +
               exitHint;
    case MOUSE_ROI: return " ROI System. Click the Right Mouse Button in the Graphics Area to View Menus.";
    case MOUSE_DRAWING: return " Click the Left Mouse Button in the Graphics Area to Interrupt Display Drawing.";
    case MOUSE_DIR_LIST: return " Click the Middle Mouse Button to Interrupt Directory List.";
    case MOUSE_TEXT: return " Text Entry: Type <enter> key when done.    Backspace: ^H    Erase Line: ^U ";
    // Codes without a text, such as the unused 10, give an empty line.
    default: return "";
    }
}

}  // namespace vl::lumsket
