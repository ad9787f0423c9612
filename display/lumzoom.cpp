// The box, scan, location, peak and region modes of the canvas, the view
// changes they share with the key commands, and the location cursors with
// their readouts.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/lumaxis.h"
#include "display/lumint.h"
#include "display/notices.h"
#include "display/peaktab.h"
#include "display/slicedraw.h"
#include "display/toolkit/tkcmnd.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/cellreport.h"
#include "roi/roicmd.h"

namespace vl::lumsket {

namespace {

using Kind = tk::CanvasEventKind;

// Several methods run with or without a canvas: they update the view and slices regardless, and
// ask this before touching X, since a draw call needs both a graphics context and a window.
bool canDraw(const Interaction &in) { return in.draw.gc && in.draw.window; }

// The cast cuts towards zero, so 2.9 gives 2 and -0.5 gives 0. The value must fit an int, as the
// conversion is undefined otherwise.
int trunc(float value) { return static_cast<int>(value); }

// A point counts as outside when it is more than one character cell beyond the data rectangle.
// With dataXMin 100 and a cell 8 wide, x = 92 is still not outside and x = 91 is. This margin
// keeps a click just off the edge from triggering the actions that outside clicks have.
bool outside(const Interaction &in, int x, int y) {
    const DrawContext &c = in.draw;
    const int cx = in.v.globalCellX, cy = in.v.globalCellY;
    return x < c.dataXMin - cx || x > c.dataXMax + cx || y < c.dataYMin - cy || y > c.dataYMax + cy;
}

bool release(const tk::CanvasEvent &e, int button) { return e.kind == Kind::CanvasButton && e.up && e.code == button; }
bool press(const tk::CanvasEvent &e, int button) { return e.kind == Kind::CanvasButton && !e.up && e.code == button; }
// One held button out of the mask is enough. Motion events carry the buttons in the state bits,
// whereas press and release events carry the button number in the code, hence the separate tests.
bool held(const tk::CanvasEvent &e, unsigned mask) { return e.kind == Kind::CanvasMotion && (e.state & mask); }

// The plane's real and imaginary value at a point.
std::pair<float, float> planeValue(const Interaction &in, int x, int y) {
    const ViewState &view = in.view;
    // Points count from 1. A point off the plane reads as zero, so callers need no range check of
    // their own.
    if (x < 1 || x > view.size || y < 1 || y > view.specnum) return {0.0f, 0.0f};
    // A row holds its real values and then, when quadState is 2, as many imaginary ones. With size
    // 4 and quadState 2, point (3, 2) is at 1 * 4 * 2 + 2 = 10 and its imaginary value at 14.
    const size_t at = static_cast<size_t>(y - 1) * view.size * view.quadState + static_cast<size_t>(x - 1);
    if (at >= view.matrix.size()) return {0.0f, 0.0f};
    const float im = view.quadState == 2 && at + view.size < view.matrix.size() ? view.matrix[at + view.size] : 0.0f;
    return {view.matrix[at], im};
}

std::string axisLabel(const Interaction &in, int dim) {
    // A null label becomes an empty string here, because building a std::string from a null
    // pointer is undefined.
    const char *label = getParmStr(in.view.fdata.data(), NDLABEL, dim);
    return label ? label : "";
}

// The dimension counts from 1 and must be 1 to 4; the array index is not checked.
const std::string &unitOf(const Interaction &in, int dim) { return in.v.unitStr[static_cast<size_t>(dim - 1)]; }

// Text at the end of the info window, when the display has one; false
// when it has none.
bool appendInfoWindow(const std::string &text) {
    DisplayServices *s = displayServices();
    if (!havePopup("info")) return false;
    // frame is called for its effect on infoText, the widget path used in the command below. The
    // path is tested again afterwards, and if it is still empty the caller is told that nothing
    // was shown.
    if (s->infoText.empty()) s->popups->frame("info");
    if (s->infoText.empty()) return false;
    Tcl_Interp *interp = s->app->interp();
    // The command is built as a list of words and not as a script string, so brackets, dollar
    // signs, quotes and newlines in the text reach the widget as they are instead of being parsed
    // by Tcl.
    Tcl_Obj *words[] = {Tcl_NewStringObj(s->infoText.c_str(), -1), Tcl_NewStringObj("insert", -1),
                        Tcl_NewStringObj("end", -1), Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))};
    Tcl_Obj *command = Tcl_NewListObj(4, words);
    // A new Tcl object has no reference. Holding one over the evaluation keeps the list alive
    // until the matching decrement, which then frees it.
    Tcl_IncrRefCount(command);
    const int status = Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(command);
    return status == TCL_OK;
}

// Moves the box's nearest handle (left button) or its centre (middle) to
// the pointer.
void dragBox(Interaction &in, const tk::CanvasEvent &e) {
    DrawContext &c = in.draw;
    // The old box must be taken off while the corners still hold its position; once they change
    // there is no record of where it was drawn.
    drawZoomBox(c, 1);
    if (e.state & Button1Mask) {
        // The nearest handle is found afresh for each motion event, from the corners as the last
        // event left them. Odd codes move a corner and even ones a single edge; pixY1 is the upper
        // edge and pixY3 the lower.
        switch (boxNearest(in, e.x, e.y)) {
        case 1: c.pixX1 = e.x, c.pixY3 = e.y; break;
        case 2: c.pixX1 = e.x; break;
        case 3: c.pixX1 = e.x, c.pixY1 = e.y; break;
        case 4: c.pixY1 = e.y; break;
        case 5: c.pixX3 = e.x, c.pixY1 = e.y; break;
        case 6: c.pixX3 = e.x; break;
        case 7: c.pixX3 = e.x, c.pixY3 = e.y; break;
        default: c.pixY3 = e.y; break;
        }
    } else if (e.state & Button2Mask) {
        // Opposite edges get the same shift, so the box keeps its size. With edges at 100 and 200
        // and the pointer at 180, dx is 30 and the edges become 130 and 230.
        const int dx = e.x - (c.pixX1 + c.pixX3) / 2, dy = e.y - (c.pixY1 + c.pixY3) / 2;
        c.pixX1 += dx, c.pixX3 += dx, c.pixY1 += dy, c.pixY3 += dy;
    }
    drawZoomBox(c, 0);
}

// The mode to go back to from a temporary mode's exit click.
int exitTarget(const Interaction &in) {
    // Leaving one zoom mode must not lead straight into a zoom mode again, so those two end in no
    // mode; another previous mode is taken up again.
    return in.prevMouseMode == MOUSE_1D_ZOOM || in.prevMouseMode == MOUSE_2D_ZOOM ? MOUSE_NONE : in.prevMouseMode;
}

// The view drawn again after a zoom change, with the slices following it.
void redrawZoomed(Interaction &in) {
    if (in.hooks.redraw)
        in.hooks.redraw();
    else if (canDraw(in))
        draw_disp(in.draw);
    // The slices take their ranges from the zoom region, so they follow once it is set. The focus
    // box and zoom box come last, to lie over the new picture.
    set1DZoom(in);
    if (!canDraw(in)) return;
    showFocusBox(in.draw, 2);
    drawZoomBox(in.draw, 0);
}

// The first record is the active one. The result is null when there is no slice or the first has
// no points, and otherwise points into the list, so it is not to be kept across a change of that
// list.
SliceRecord *activeSlice(Interaction &in) {
    if (in.slices.count < 1 || in.slices.list[0].count < 1) return nullptr;
    return &in.slices.list[0];
}

// The slice points under the box's two edges, as the 1D zoom reads them.
std::pair<int, int> boxPoints(const Interaction &in, const SliceRecord &s) {
    const DrawContext &c = in.draw;
    // The box edge's share of the data width is applied to the visible range. With points 1 to 101
    // over pixels 0 to 200, an edge at 50 gives 1 + 50 * 100 / 200 = 26. The results are not
    // limited to the slice; the 1D zoom clamps them itself.
    const float span = static_cast<float>(s.last - s.first);
    if (!s.vertical) {
        const float w = static_cast<float>(std::max(c.dataXMax - c.dataXMin, 1));
        return {trunc(static_cast<float>(s.first) + static_cast<float>(c.pixX1 - c.dataXMin) * span / w),
                trunc(static_cast<float>(s.first) + static_cast<float>(c.pixX3 - c.dataXMin) * span / w)};
    }
    // A vertical slice runs upwards from dataYMax, so the lower edge pixY3 gives the first point
    // and the upper edge pixY1 the second. The extent is kept at 1 or more to avoid dividing by
    // zero.
    const float h = static_cast<float>(std::max(c.dataYMax - c.dataYMin, 1));
    return {trunc(static_cast<float>(s.first) + static_cast<float>(c.dataYMax - c.pixY3) * span / h),
            trunc(static_cast<float>(s.first) + static_cast<float>(c.dataYMax - c.pixY1) * span / h)};
}

float fullScale(const Interaction &in, const SliceRecord &s) {
    const DrawContext &c = in.draw;
    // The scale is in pixels per data unit, chosen so that the range of values spans the data
    // area: values from -1 to 3 over 400 pixels give 100. A flat slice has no range to divide by
    // and gets 1.
    if (s.maxVal == s.minVal) return 1.0f;
    const int extent = s.vertical ? c.dataXMax - c.dataXMin : c.dataYMax - c.dataYMin;
    return static_cast<float>(extent) / (s.maxVal - s.minVal);
}

// After a 1D view change: screen points, the 1D data's axis, the drawing.
void refreshSlice(Interaction &in, SliceRecord &s) {
    DrawContext &c = in.draw;
    clearDuplicateSlice(in.slices.list.data(), in.slices.count);
    sliceScreenPoints(c, s);
    const bool oneD = in.view.dimCount == 1 || in.view.specnum == 1;
    // For 1D data the axis is drawn from izX1 and izX3, so they are set before draw2DAxis, and
    // also when there is no window, to keep the view in step with the slice.
    if (oneD) {
        in.view.izX1 = s.first;
        in.view.izX3 = s.last;
    }
    if (!canDraw(in)) return;
    if (oneD) {
        clear2DAxis(c);
        draw2DAxis(c, 1, 1, 0);
    }
    showFocusBox(c, 2);
    drawSliceList(c, 0);
    drawZoomBox(c, 0);
}

}  // namespace

// ---- The box ----------------------------------------------------------------------

int boxNearest(const Interaction &in, int x, int y) {
    const DrawContext &c = in.draw;
    const int cx = (c.pixX1 + c.pixX3) / 2, cy = (c.pixY1 + c.pixY3) / 2;
    // Squared distances order the handles just as true ones would, and stay in whole numbers.
    auto d2 = [x, y](int hx, int hy) { return (hx - x) * (hx - x) + (hy - y) * (hy - y); };
    struct Handle {
        int code, dist;
    };
    const Handle left{2, d2(c.pixX1, cy)}, top{4, d2(cx, c.pixY1)}, right{6, d2(c.pixX3, cy)},
        bottom{8, d2(cx, c.pixY3)};
    Handle e1, e2, corner;
    // The pointer's quadrant about the centre leaves three candidates: the two adjoining edge
    // midpoints and the corner between them. A pointer exactly on a centre line counts as right of
    // it or below it.
    if (x < cx && y < cy)
        e1 = left, e2 = top, corner = {3, d2(c.pixX1, c.pixY1)};
    else if (x < cx)
        e1 = bottom, e2 = left, corner = {1, d2(c.pixX1, c.pixY3)};
    else if (y < cy)
        e1 = top, e2 = right, corner = {5, d2(c.pixX3, c.pixY1)};
    else
        e1 = right, e2 = bottom, corner = {7, d2(c.pixX3, c.pixY3)};
    // The comparisons are strict, so a tie goes to the corner, as in a box collapsed to one point.
    // For a box from 100 to 200 both ways and a pointer at (110, 140), the left edge is at 200,
    // the top at 3200 and the corner at 1700, which gives code 2.
    if (e1.dist < e2.dist && e1.dist < corner.dist) return e1.code;
    if (e2.dist < corner.dist) return e2.code;
    return corner.code;
}

int setZoomReg(Interaction &in, int x1, int x3, int y1, int y3) {
    setZoomReg(in.v, in.view, x1, x3, y1, y3);
    // The region changes even without a canvas; set_up_cont works on the draw context and waits
    // until there is one.
    if (canDraw(in)) set_up_cont(in.draw);
    return 0;
}

// Modes 7, 8 and 9 run an action directly and need no event, while mode 0 picks the action from
// the event. The variable update holds the number passed to updateStatusText: 6 for a drag, 7 for
// a zoom, 8 for statistics, 9 for the full plane. At 0 nothing happened and nothing is sent.
void mouse_proc_zoom2d(Interaction &in, int mode, const tk::CanvasEvent *event, int broadcast) {
    ViewState &view = in.view;
    DrawContext &c = in.draw;
    if (!view.dataExists || !canDraw(in)) return;
    int update = 0;
    auto zoomToBox = [&] {
        drawZoomBox(c, 1);
        // The canvas view is taken before setZoomReg, because the box's pixels refer to the region
        // still on the screen. The lower left corner gives the first points and the upper right
        // the last.
        const CanvasView cv = canvasView(in);
        int x1 = 0, y1 = 0, x3 = 0, y3 = 0;
        pix2Pt(cv, c.pixX1, c.pixY3, &x1, &y1);
        pix2Pt(cv, c.pixX3, c.pixY1, &x3, &y3);
        setZoomReg(in, x1, x3, y1, y3);
        redrawZoomed(in);
        update = 7;
    };
    auto fullPlane = [&] {
        setZoomReg(in, 1, view.size, 1, view.specnum);
        drawZoomBox(c, 1);
        redrawZoomed(in);
        update = 9;
    };
    auto statistics = [&] {
        const CanvasView cv = canvasView(in);
        int x1 = 0, y1 = 0, x3 = 0, y3 = 0;
        pix2Pt(cv, c.pixX1, c.pixY3, &x1, &y1);
        pix2Pt(cv, c.pixX3, c.pixY1, &x3, &y3);
        if (haveServices())
            showStat2D(x1, x3, y1, y3);
        else
            showNotice("Statistics: the statistics window is not available yet.");
        update = 8;
    };
    if (mode == 7) zoomToBox();
    if (mode == 8) statistics();
    if (mode == 9) fullPlane();
    if (mode == 0 && event) {
        const tk::CanvasEvent &e = *event;
        const bool inside = insideData(in, e.x, e.y), out = outside(in, e.x, e.y);
        // Buttons act outside the data on release. The return also skips the status broadcast, as
        // leaving the mode changes no region.
        if (release(e, 1) && out) {
            mouseOff(in, exitTarget(in));
            return;
        }
        if (release(e, 2) && out) statistics();
        if (release(e, 3) && inside) zoomToBox();
        if (release(e, 3) && out) fullPlane();
        if (inside && held(e, Button1Mask | Button2Mask)) {
            dragBox(in, e);
            update = 6;
        }
    }
    if (broadcast && update) updateStatusText(in.v, in.link, update);
}

void mouse_proc_zoom1d(Interaction &in, const tk::CanvasEvent &e) {
    DrawContext &c = in.draw;
    SliceRecord *active = activeSlice(in);
    if (!in.view.dataExists || !active) return;
    const bool draw = canDraw(in);
    SliceRecord &s = *active;
    const bool inside = insideData(in, e.x, e.y), out = outside(in, e.x, e.y);
    if (release(e, 1) && out) {
        mouseOff(in, exitTarget(in));
        if (draw) drawSliceList(c, 0);
        return;
    }
    if (release(e, 2) && out) {
        // The two points are put in rising order for the statistics, since the box edges are not
        // sorted here.
        const auto [p1, p3] = boxPoints(in, s);
        if (haveServices())
            showStat1D(std::min(p1, p3), std::max(p1, p3));
        else
            showNotice("Statistics: the statistics window is not available yet.");
        return;
    }
    // A right press also comes through here: it finds no new range and simply draws the slice
    // again. The change itself is made on the release, inside for a zoom and outside for the full
    // range.
    if (e.kind == Kind::CanvasButton && e.code == 3) {
        if (draw) {
            // Box and slices are erased before the range and scale change, while the stored screen
            // points still match what was drawn.
            drawZoomBox(c, 1);
            drawSliceList(c, 1);
        }
        if (e.up && inside) {
            const auto [p1, p3] = boxPoints(in, s);
            s.first = p1;
            s.last = p3;
            if (!s.vertical) {
                // This is the pixel row of the baseline, yOffset being its height as a fraction of
                // the data area. With rows 0 to 400 and yOffset 0.25 it is 300. A box from row 200
                // to 349 is 150 high, so the new offset is (350 - 300) / 150 = 0.333 and the scale
                // grows by 401 / 150. What the box enclosed then fills the area.
                const int b =
                    trunc(static_cast<float>(c.dataYMax) - static_cast<float>(c.dataYMax - c.dataYMin) * s.yOffset);
                const float height = static_cast<float>(c.pixY3 + 1 - c.pixY1);
                s.yOffset = static_cast<float>(c.pixY3 + 1 - b) / height;
                s.scale *= static_cast<float>(c.dataYMax + 1 - c.dataYMin) / height;
            } else {
                // For a vertical slice the intensity runs across the canvas, so the baseline is
                // measured leftwards from dataXMax and the box's width takes the place of its
                // height.
                const int b =
                    trunc(static_cast<float>(c.dataXMax) - static_cast<float>(c.dataXMax - c.dataXMin) * s.yOffset);
                const float width = static_cast<float>(c.pixX3 + 1 - c.pixX1);
                s.yOffset = static_cast<float>(c.pixX3 - b) / width;
                s.scale *= static_cast<float>(c.dataXMax + 1 - c.dataXMin) / width;
            }
        } else if (e.up && out) {
            // The whole range comes back with a scale to fit it; the baseline offset stays as the
            // last zoom left it.
            s.first = 1;
            s.last = s.count;
            s.scale = fullScale(in, s);
        }
        // Box edges can map to points beyond the slice. activeSlice has ensured a count of 1 or
        // more, which keeps the clamp bounds in order, and the swap then restores first <= last.
        s.first = std::clamp(s.first, 1, s.count);
        s.last = std::clamp(s.last, 1, s.count);
        if (s.last < s.first) std::swap(s.first, s.last);
        refreshSlice(in, s);
        return;
    }
    if (draw && inside && held(e, Button1Mask | Button2Mask)) dragBox(in, e);
}

// ---- The 1D scan -------------------------------------------------------------------

int showScan1D(Interaction &in, int slot, int *point1, int *point2) {
    DrawContext &c = in.draw;
    // The box is clamped and sorted in the draw context itself, and this happens before the slot
    // is checked, so the caller's box is tidied even when there is no slice to report on.
    c.pixX1 = std::clamp(c.pixX1, c.dataXMin, c.dataXMax);
    c.pixX3 = std::clamp(c.pixX3, c.dataXMin, c.dataXMax);
    c.pixY1 = std::clamp(c.pixY1, c.dataYMin, c.dataYMax);
    c.pixY3 = std::clamp(c.pixY3, c.dataYMin, c.dataYMax);
    if (c.pixX1 > c.pixX3) std::swap(c.pixX1, c.pixX3);
    if (c.pixY1 > c.pixY3) std::swap(c.pixY1, c.pixY3);
    if (in.slices.count <= slot || in.slices.list[static_cast<size_t>(slot)].count < 1) return 0;
    const SliceRecord &s = in.slices.list[static_cast<size_t>(slot)];
    // Counting both end points gives the points equal shares of the pixels. With points 1 to 100
    // over 200 pixel columns, offset 100 gives 1 + 100 * 100 / 200 = 51, and the last offset, 199,
    // gives 100.5, cut to 100.
    const float span = static_cast<float>(s.last - s.first + 1);
    auto at = [&](int offset, int extent) {
        const int p =
            trunc(static_cast<float>(s.first) + span * static_cast<float>(offset) / static_cast<float>(extent + 1));
        return std::clamp(p, s.first, s.last);
    };
    int p1 = 0, p2 = 0;
    if (!s.vertical) {
        p1 = at(c.pixX1 - c.dataXMin, c.dataXMax - c.dataXMin);
        p2 = at(c.pixX3 - c.dataXMin, c.dataXMax - c.dataXMin);
    } else {
        p1 = at(c.dataYMax - c.pixY3, c.dataYMax - c.dataYMin);
        p2 = at(c.dataYMax - c.pixY1, c.dataYMax - c.dataYMin);
    }
    if (point1) *point1 = p1;
    if (point2) *point2 = p2;
    // A slice with its own header is measured against fdataX as dimension 1 when that header is
    // present; other slices use the plane's header and their own axis.
    const float *hdr = s.ownHeader && c.fdataX ? c.fdataX : in.view.fdata.data();
    const std::string &unit = unitOf(in, std::clamp(s.axis, 1, 4));
    const int dim = s.ownHeader ? 1 : s.axis;
    auto position = [&](int p) { return iPnt2spec(hdr, dim, p, unit.c_str()); };
    auto re = [&](int p) { return s.rdata[static_cast<size_t>(p - 1)]; };
    // Points count from 1 and the vectors from 0. A slice without imaginary data, or with too
    // little of it, reports 0.
    auto im = [&](int p) {
        return s.quadState != 1 && static_cast<size_t>(p - 1) < s.idata.size() ? s.idata[static_cast<size_t>(p - 1)]
                                                                               : 0.0f;
    };
    char text[512];
    // The three groups are the first edge, the second edge, and second minus first, in points,
    // position, real and imaginary value.
    snprintf(
        text, sizeof text,
        " [%-4dPTS % 8.3f%s % 10.4e % 10.4e] [%-4dPTS % 8.3f%s % 10.4e % 10.4e] [%-4dPTS % 8.3f%s % 10.4e % 10.4e]", p1,
        position(p1), unit.c_str(), re(p1), im(p1), p2, position(p2), unit.c_str(), re(p2), im(p2), p2 - p1,
        position(p2) - position(p1), unit.c_str(), re(p2) - re(p1), im(p2) - im(p1));
    setTitle(in, text);
    return 0;
}

// A nonzero command just refreshes the title and may come without an event; with command 0 the
// event is used unchecked and must be there.
void mouse_scan_1d(Interaction &in, int command, int slot, const tk::CanvasEvent *event) {
    DrawContext &c = in.draw;
    if (!in.view.dataExists || in.slices.count <= slot) return;
    const bool draw = canDraw(in);
    const SliceRecord &s = in.slices.list[static_cast<size_t>(slot)];
    int p1 = 0, p2 = 0;
    if (command) {
        showScan1D(in, slot, &p1, &p2);
        return;
    }
    const tk::CanvasEvent &e = *event;
    if (insideData(in, e.x, e.y) && held(e, Button1Mask | Button2Mask | Button3Mask)) {
        if (draw) drawZoomBox(c, 1);
        // The references let one piece of code move either pair of edges. For a vertical slice the
        // first edge is the lower one, matching the order in which showScan1D reports the points.
        int &first = s.vertical ? c.pixY3 : c.pixX1;
        int &second = s.vertical ? c.pixY1 : c.pixX3;
        const int at = s.vertical ? e.y : e.x;
        if (e.state & Button1Mask) {
            first = at;
        } else if (e.state & Button3Mask) {
            second = at;
        } else {
            // With the middle button both edges move together, the midpoint going to the pointer
            // and the width staying the same.
            const int shift = at - (first + second) / 2;
            first += shift;
            second += shift;
        }
        if (draw) drawZoomBox(c, 0);
        showScan1D(in, slot, &p1, &p2);
        return;
    }
    if (e.kind != Kind::CanvasButton || e.code == 2) return;
    showScan1D(in, slot, &p1, &p2);
    if (!outside(in, e.x, e.y) || in.view.dimCount < 3) return;
    // The left button takes the plane under the first edge and the right button the one under the
    // second. The mode before the scan tells whether that point is a Z or an A plane.
    const int plane = e.code == 1 ? p1 : p2;
    if (in.prevMouseMode == MOUSE_1D_Z) {
        setZPlane(in, plane, 1);
        mouseOff(in, MOUSE_1D_Z);
    } else if (in.prevMouseMode == MOUSE_1D_A) {
        setAPlane(in, plane, 1);
        mouseOff(in, MOUSE_1D_A);
    }
}

// ---- Location -----------------------------------------------------------------------

int showLoc(Interaction &in, int x, int y) {
    // On a transposed display the horizontal axis shows dimension 2, so label, point and unit are
    // exchanged together. The value lookup below still takes x and y in the order of the data.
    const bool swapped = effectivelyTransposed(in);
    const int hDim = swapped ? 2 : 1, vDim = swapped ? 1 : 2;
    const int hPoint = swapped ? y : x, vPoint = swapped ? x : y;
    const float *hdr = in.view.fdata.data();
    char part[512];
    std::string text = in.v.progName + "   ";
    snprintf(part, sizeof part, " Horiz(%s): %4dPTS %8.3f%s", axisLabel(in, hDim).c_str(), hPoint,
             iPnt2spec(hdr, hDim, hPoint, unitOf(in, hDim).c_str()), unitOf(in, hDim).c_str());
    text += part;
    // One-dimensional data have no second axis. The vertical reading is the intensity that
    // updateHVal last stored in currentHi.
    if (in.view.dimCount == 1 || in.view.specnum == 1)
        snprintf(part, sizeof part, "   Vert: % 10.4e", in.currentHi);
    else
        snprintf(part, sizeof part, "   Vert(%s): %4dPTS %8.3f%s", axisLabel(in, vDim).c_str(), vPoint,
                 iPnt2spec(hdr, vDim, vPoint, unitOf(in, vDim).c_str()), unitOf(in, vDim).c_str());
    text += part;
    const auto [re, im] = planeValue(in, x, y);
    snprintf(part, sizeof part, "   Real: % 10.4e Imag: % 10.4e", re, im);
    text += part;
    setTitle(in, text);
    return 0;
}

int saveLoc(Interaction &in, int px, int py, int x, int y) {
    const ViewState &view = in.view;
    // The limit of 4 matches the axis letters, the unit list and the points array below, which are
    // indexed by this count.
    const int dims = std::clamp(view.dimCount, 1, 4);
    const char letters[] = "XYZA";
    const float *hdr = view.fdata.data();
    auto unit = [&](int d) { return in.v.unitsList[static_cast<size_t>(d)]; };
    std::string text;
    char part[1024];
    // Locations are numbered per data set. A change of input name starts again from 1, which also
    // writes a new table header.
    if (view.prevInName != in.locDataName) {
        in.locDataName = view.prevInName;
        in.locCount = 0;
    }
    if (in.locCount == 0) {
        text += "REMARK Manual Locations " + view.inName;
        for (int d = 0; d < dims; d++) text += std::string(" ") + letters[d] + "=" + axisLabel(in, d + 1);
        text += view.transposed ? " Transposed.\n" : " Not Transposed.\n";
        // The rows below must keep this column order: index, points, positions, widths, height,
        // volume. For two dimensions in ppm it reads INDEX X_AXIS Y_AXIS X_ppm Y_ppm XW YW HEIGHT
        // VOL.
        text += "VARS INDEX";
        for (int d = 0; d < dims; d++) text += std::string(" ") + letters[d] + "_AXIS";
        for (int d = 0; d < dims; d++) text += std::string(" ") + letters[d] + "_" + unit(d);
        for (int d = 0; d < dims; d++) text += std::string(" ") + letters[d] + "W";
        text += " HEIGHT VOL\n";
        text += "FORMAT %4d";
        for (int d = 0; d < dims; d++) text += " %7.2f";
        for (int d = 0; d < dims; d++) text += " %8.3f";
        for (int d = 0; d < dims; d++) text += " %6.3f";
        text += " %+8e %+8e\n\n";
    }
    in.locCount++;
    snprintf(part, sizeof part, " %4d", in.locCount);
    text += part;
    // The pointer gives just the first two coordinates; the third and fourth are the planes
    // currently shown.
    const int points[4] = {x, y, in.v.zPlane, in.v.aPlane};
    for (int d = 0; d < dims; d++) {
        snprintf(part, sizeof part, " %8.3f", static_cast<double>(points[d]));
        text += part;
    }
    for (int d = 0; d < dims; d++) {
        snprintf(part, sizeof part, " %8.3f", iPnt2spec(hdr, d + 1, points[d], unit(d).c_str()));
        text += part;
    }
    // No width or volume is measured: the widths are a constant 2.000 and the volume is 0, there
    // to fill the columns that the header declares.
    for (int d = 0; d < dims; d++) text += "  2.000";
    snprintf(part, sizeof part, " % 8e %8e\n", planeValue(in, x, y).first, 0.0);
    text += part;
    // The two routes report success differently: the hook returns 0 and appendInfoWindow returns
    // true.
    const bool shown = in.hooks.appendInfo ? in.hooks.appendInfo(text) == 0 : appendInfoWindow(text);
    // Without an info window the table goes to the information file.
    if (!shown) {
        if (FILE *file = fopen(in.v.infoTextName.c_str(), "a")) {
            fputs(text.c_str(), file);
            fclose(file);
        } else {
            showError("Error opening info text file " + in.v.infoTextName);
        }
    }
    if (canDraw(in)) {
        DrawContext &c = in.draw;
        const std::string number = std::to_string(in.locCount);
        // The number is drawn first in the erase colour and then one pixel further right and down
        // in the label colour, so that it stands out against the contours beneath.
        setForeground(c, in.v.eraseColor);
        XDrawString(c.display, c.window, c.gc, px, py, number.c_str(), static_cast<int>(number.size()));
        setForeground(c, in.v.labelColor);
        XDrawString(c.display, c.window, c.gc, px + 1, py + 1, number.c_str(), static_cast<int>(number.size()));
        XFlush(c.display);
    }
    return 0;
}

void mouse_proc_loc(Interaction &in, int call, const tk::CanvasEvent *event, int broadcast) {
    ViewState &view = in.view;
    DrawContext &c = in.draw;
    // Call 1 does nothing, call 0 handles an event, and call 2 shows the stored location again
    // without one, placing the cursors at the box corner pixX1, pixY1.
    if (!view.dataExists || call == 1) return;
    int px = c.pixX1, py = c.pixY1, x = view.currentXLoc, y = view.currentYLoc;
    bool act = call == 2, save = false;
    if (call == 0 && event) {
        const tk::CanvasEvent &e = *event;
        px = e.x, py = e.y;
        pix2Pt(canvasView(in), px, py, &x, &y);
        const bool inside = insideData(in, px, py);
        act = inside && (press(e, 1) || press(e, 2) || held(e, Button1Mask));
        save = inside && press(e, 3);
    }
    if (act || save) {
        // The old cursors are erased while hCursorLoc and vCursorLoc still hold their position.
        // The new position is stored after that, and the cursors are drawn last, over a number
        // that saveLoc may have added.
        drawLocCursors(in, 1);
        showLoc(in, x, y);
        view.currentXLoc = x;
        view.currentYLoc = y;
        if (save) saveLoc(in, px, py, x, y);
        in.hCursorLoc = py;
        in.vCursorLoc = px;
        drawLocCursors(in, 0);
    }
    if (broadcast) updateStatusText(in.v, in.link, 5);
}

// ---- Peaks and regions ---------------------------------------------------------------

void mouse_proc_pk(Interaction &in, const tk::CanvasEvent &e) {
    DrawContext &c = in.draw;
    if (!in.view.dataExists || !canDraw(in)) return;
    const bool inside = insideData(in, e.x, e.y), out = outside(in, e.x, e.y);
    if (release(e, 1) && out) {
        mouseOff(in, MOUSE_NONE);
        return;
    }
    if (release(e, 2) && out) {
        mouseOff(in, MOUSE_2D_ZOOM);
        const int w = c.dataXMax - c.dataXMin, h = c.dataYMax - c.dataYMin;
        // The zoom mode starts with a box over the middle third of the data. With edges at 100 and
        // 400 the width is 300 and the box runs from 200 to 300.
        c.pixX1 = c.dataXMin + w / 3, c.pixX3 = c.dataXMin + 2 * w / 3;
        c.pixY1 = c.dataYMin + h / 3, c.pixY3 = c.dataYMin + 2 * h / 3;
        drawZoomBox(c, 0);
        return;
    }
    if (!inside || !in.peaks) return;
    // Peak actions are taken on the press, so the release that follows does not repeat them.
    if (press(e, 1)) in.peaks->pkInsert(e.x, e.y, 1);
    if (press(e, 2)) in.peaks->pkModify(e.x, e.y);
    if (press(e, 3)) in.peaks->pkDelete(e.x, e.y, 1);
}

void mouse_proc_roi(Interaction &in, const tk::CanvasEvent &e) {
    if (e.kind != Kind::CanvasButton) return;
    if (e.code == 3 && !e.up) {
        if (const RoiMenu *menu = menuAt(in.link, e.x, e.y)) {
            // Without pop-up menus on the canvas the menu's first item is
            // chosen.
            if (!menu->items.empty())
                sendROIEvent(in.v, in.link, getROIEventID("MENU_ITEM"),
                             (std::to_string(menu->id) + " " + menu->items[0]).c_str());
        }
        // A right press ends here whether or not it met a menu; away from a menu the report is
        // sent on the release.
        return;
    }
    if (!e.up || e.code < 1 || e.code > 3) return;
    // The release after a menu choice would otherwise send a coordinate report on top of the menu
    // event.
    if (e.code == 3 && menuAt(in.link, e.x, e.y)) return;
    char report[4096] = "";
    initROI(1);
    buildCoordMsg(e.x, e.y, report);
    sendROIEvent(in.v, in.link, e.code == 1 ? -3 : e.code == 2 ? -2 : -1, report);
}

// ---- View changes ---------------------------------------------------------------------

void zoomNotDrawn(Interaction &in, const ZoomRegion &before) {
    const bool oneD = in.view.dimCount == 1 || in.view.specnum == 1;
    // A 1D view's axis follows its first slice, not the zoom region. The
    // first point of a region is 1 or more once data are read.
    if (oneD || !canDraw(in) || before[0] < 1 || zoomRegion(in.view) == before) return;
    // The plane on the screen is that of the old region, while whatever is
    // drawn over it from now on (the axes of a repaint, peak labels) is
    // placed for the new one: it goes with its axes.
    if (in.hooks.clearScreen)
        in.hooks.clearScreen();
    else
        clear_screen(in.draw, 0);
    eraseSliceList(in.draw);
    // A failed read: the data and their region went, as a draw now shows.
    if (!in.view.dataExists) return;
    draw2DAxis(in.draw, 1, 0, 0);
    drawOverlays(in.draw, 0);
    if (in.hooks.pkDraw) in.hooks.pkDraw(0);
    repaintOverlays(in);
}

int readView(Interaction &in, bool drawFollows) {
    // The region is copied before the read, which may replace it, so that zoomNotDrawn can tell
    // whether the axes on the screen are out of date.
    const ZoomRegion before = zoomRegion(in.view);
    const int status = in.hooks.readData ? in.hooks.readData() : set_up_data(in.v, in.view);
    // A successful read followed by a draw needs nothing here. After a failure that draw cannot be
    // relied on, so the screen is brought in line at once.
    if (status || !drawFollows) zoomNotDrawn(in, before);
    return status;
}

int set2DFull(Interaction &in, int broadcast) {
    if (!in.view.dataExists) return 0;
    const ZoomRegion before = zoomRegion(in.view);
    setZoomReg(in, 1, in.view.size, 1, in.view.specnum);
    const bool oneD = in.view.dimCount == 1 || in.view.specnum == 1;
    // With both automatic switches on, the plane is drawn anew. Otherwise the contours are not
    // recomputed, and zoomNotDrawn replaces the outdated picture with the axes of the new region.
    if (in.v.autoClear && in.v.autoDraw && in.hooks.redraw)
        in.hooks.redraw();
    else
        zoomNotDrawn(in, before);
    set1DZoom(in);
    // A 1D view's own axis follows its first slice, which now shows it whole.
    if (oneD && canDraw(in)) {
        clear2DAxis(in.draw);
        draw2DAxis(in.draw, 1, 1, 0);
    }
    if (broadcast) {
        updateBroadcastList(in.v, in.link);
        updateStatusText(in.v, in.link, 9);
    }
    return 0;
}

int set1DZoom(Interaction &in) {
    const bool draw = canDraw(in);
    // The slices are erased first, from the screen points of their old range; sliceScreenPoints
    // below overwrites these.
    if (draw) drawSliceList(in.draw, 1);
    for (int i = 0; i < in.slices.count; i++) {
        SliceRecord &s = in.slices.list[static_cast<size_t>(i)];
        // Slices along the first two axes follow the zoom region. Those along another axis keep
        // their range and are merely clamped.
        if (s.axis == 1) s.first = in.view.izX1, s.last = in.view.izX3;
        if (s.axis == 2) s.first = in.view.izY1, s.last = in.view.izY3;
        // An empty slice has count 0, and std::clamp needs its upper bound not to be below its
        // lower one, so the bound is held at 1.
        s.first = std::clamp(s.first, 1, std::max(s.count, 1));
        s.last = std::clamp(s.last, 1, std::max(s.count, 1));
    }
    clearDuplicateSlice(in.slices.list.data(), in.slices.count);
    for (int i = 0; i < in.slices.count; i++) {
        SliceRecord &s = in.slices.list[static_cast<size_t>(i)];
        if (draw) sliceScreenPoints(in.draw, s);
        s.onScreen = 0;
    }
    if (draw) drawSliceList(in.draw, 0);
    return 0;
}

int set1DFull(Interaction &in) {
    const bool draw = canDraw(in);
    if (draw) drawSliceList(in.draw, 1);
    for (int i = 0; i < in.slices.count; i++) {
        SliceRecord &s = in.slices.list[static_cast<size_t>(i)];
        if ((s.axis == in.view.currentDim && s.first != 1) || s.first != s.count) {
            s.first = 1;
            s.last = s.count;
            s.scale = fullScale(in, s);
        }
        if (draw) sliceScreenPoints(in.draw, s);
    }
    // A 1D view's own axis follows its first slice, as after a 1D zoom.
    const bool oneD = in.view.dimCount == 1 || in.view.specnum == 1;
    if (oneD && in.slices.count > 0) {
        in.view.izX1 = in.slices.list[0].first;
        in.view.izX3 = in.slices.list[0].last;
    }
    if (draw) {
        if (oneD) {
            clear2DAxis(in.draw);
            draw2DAxis(in.draw, 1, 1, 0);
        }
        drawSliceList(in.draw, 0);
    }
    return 0;
}

int newAxis(Interaction &in, int axis) {
    DrawContext &c = in.draw;
    ViewState &view = in.view;
    // axisLoc counts from 0 and the axis argument from 1. The phases are stored before the
    // argument is checked, so they are kept even when the new axis is refused.
    const size_t leaving = static_cast<size_t>(std::clamp(c.axisLoc, 0, 3));
    // The phases in the fields stay with the axis left, unless they are
    // none that the sliders hold.
    for (int i = 0; i < 2; i++) {
        float typed = 0;
        if (sscanf(getPhaseText(in.link, i).c_str(), "%f", &typed) == 1 && usableValue(typed, PHASE_LIMIT))
            (i ? c.p1List : c.p0List)[leaving] = typed;
    }
    if (axis < 1 || axis > 4) {
        showError("Error: Bad Dimension Count.");
        return 1;
    }
    c.axisLoc = axis - 1;
    view.currentDim = axis;
    c.currentQuad = view.axisQuad[static_cast<size_t>(axis - 1)];
    // A location outside the zoom region moves to the opposite end. With a region of 101 to 200,
    // point 50 becomes 200 and point 250 becomes 101.
    if (view.currentXLoc < view.izX1) view.currentXLoc = view.izX3;
    if (view.currentXLoc > view.izX3) view.currentXLoc = view.izX1;
    if (view.currentYLoc < view.izY1) view.currentYLoc = view.izY3;
    if (view.currentYLoc > view.izY3) view.currentYLoc = view.izY1;
    placeMarks(in);
    char text[64];
    // The controls show the phase of the new axis.
    snprintf(text, sizeof text, "%g", static_cast<double>(c.p0List[static_cast<size_t>(c.axisLoc)]));
    putPhaseText(in.link, 0, text);
    snprintf(text, sizeof text, "%g", static_cast<double>(c.p1List[static_cast<size_t>(c.axisLoc)]));
    putPhaseText(in.link, 1, text);
    if (view.dataExists) c.phaseFlag = getParmI(view.fdata.data(), NDFTFLAG, axis) ? 1 : 0;
    return 0;
}

// ---- Location cursors ------------------------------------------------------------------

int updateHVLimits(Interaction &in) {
    const ViewState &view = in.view;
    const DrawContext &c = in.draw;
    // These defaults remain when there are no data, or no slice for a 1D view, so the readouts
    // still have a range to interpolate over.
    in.hUnits = in.vUnits = "Pts";
    in.hOrigin = in.vOrigin = 0;
    in.hEndpoint = in.vEndpoint = 1;
    if (!view.dataExists) return 0;
    const bool oneD = view.dimCount == 1 || view.specnum == 1;
    if (oneD) {
        if (in.slices.count < 1) return 0;
        const SliceRecord &s = in.slices.list[0];
        const float scale = s.scale == 0 ? 1.0f : s.scale;
        // In a 1D view the horizontal cursor reads intensity, the distance from the zero row
        // divided by the scale. With zero at row 300, rows 0 to 400 and scale 100, the bottom
        // reads -1 and the top 3.
        in.hOrigin = static_cast<float>(s.zeroPixel - c.dataYMax) / scale;
        in.hEndpoint = static_cast<float>(s.zeroPixel - c.dataYMin) / scale;
        in.hUnits = "Hi";
        return 0;
    }
    const float *hdr = view.fdata.data();
    auto axis = [&](int dim, int first, int last, std::string &units, float &origin, float &end) {
        // A dimension whose header flag is not set is read in points, whatever unit is chosen for
        // it.
        units = getParmI(hdr, NDFTFLAG, dim) ? in.v.unitStr[static_cast<size_t>(dim - 1)] : "Pts";
        origin = iPnt2spec(hdr, dim, first, units.c_str());
        end = iPnt2spec(hdr, dim, last, units.c_str());
    };
    // The horizontal cursor line marks a position on the vertical axis, so its limits come from
    // dimension 2, or from dimension 1 when the display is transposed.
    if (!effectivelyTransposed(in)) {
        axis(2, view.izY1, view.izY3, in.hUnits, in.hOrigin, in.hEndpoint);
        axis(1, view.izX1, view.izX3, in.vUnits, in.vOrigin, in.vEndpoint);
    } else {
        axis(1, view.izX1, view.izX3, in.hUnits, in.hOrigin, in.hEndpoint);
        axis(2, view.izY1, view.izY3, in.vUnits, in.vOrigin, in.vEndpoint);
    }
    return 0;
}

int updateHVal(Interaction &in, int pixelY) {
    const DrawContext &c = in.draw;
    in.hStr = "None";
    in.currentHi = in.hVal = in.hVal1 = in.hValN = 0;
    const int span = c.dataYMax - c.dataYMin == 0 ? 1 : c.dataYMax - c.dataYMin;
    auto at = [&](int y) {
        // The value is interpolated upwards from the bottom row. With limits -1 and 3 over rows 0
        // to 400, row 200 gives -1 + 200 * 4 / 400 = 1.
        return in.hOrigin + static_cast<float>(c.dataYMax - y) * (in.hEndpoint - in.hOrigin) / static_cast<float>(span);
    };
    // A negative pixel means that there is no cursor: the text stays "None" and the value 0. The
    // values at the box's edges, below, are worked out in either case.
    if (pixelY >= 0) {
        in.hVal = at(pixelY);
        char text[128];
        if (in.view.dimCount == 1 || in.view.specnum == 1) {
            snprintf(text, sizeof text, "% .5e", in.hVal);
            in.currentHi = in.hVal;
        } else {
            snprintf(text, sizeof text, "%.4f%s", in.hVal, in.hUnits.c_str());
        }
        in.hStr = text;
    }
    in.hVal1 = at(c.pixY3);
    in.hValN = at(c.pixY1);
    return 0;
}

int updateVVal(Interaction &in, int pixelX) {
    const DrawContext &c = in.draw;
    in.vStr = "None";
    in.vVal = in.vVal1 = in.vValN = 0;
    const int span = c.dataXMax - c.dataXMin == 0 ? 1 : c.dataXMax - c.dataXMin;
    auto at = [&](int x) {
        return in.vOrigin + static_cast<float>(x - c.dataXMin) * (in.vEndpoint - in.vOrigin) / static_cast<float>(span);
    };
    if (pixelX >= 0) {
        in.vVal = at(pixelX);
        char text[128];
        snprintf(text, sizeof text, "%.4f%s", in.vVal, in.vUnits.c_str());
        in.vStr = text;
    }
    in.vVal1 = at(c.pixX1);
    in.vValN = at(c.pixX3);
    return 0;
}

int drawLocCursors(Interaction &in, int erase) {
    DrawContext &c = in.draw;
    if (!in.view.dataExists || !canDraw(in)) return 0;
    // The readouts are worked out again even for an erase, because the text is removed by drawing
    // the same string over it. Cursors should therefore be erased before their position, the units
    // or the region change.
    updateHVLimits(in);
    updateHVal(in, in.hCursorLoc);
    updateVVal(in, in.vCursorLoc);
    const int mode = in.v.labDrawMode;
    // The early exits go through here as well, so the flag matches the request, the overlay
    // drawing state is put back and the output is flushed.
    auto finish = [&] {
        c.cursorOnScreen = erase ? 0 : 1;
        setOverlay(c, 0, 0, 0);
        XFlush(c.display);
        return 0;
    };
    // Cursors that are not on the screen are not erased: plain erasing
    // would paint lines of the erase colour through the picture, and an
    // exclusive-or would draw them.
    if (erase && !c.cursorOnScreen) return finish();
    int lineColour = in.v.zoomColor, textColour = in.v.pkLabColor2;
    if (mode == 0) {
        if (erase) lineColour = textColour = in.v.eraseColor;
    } else if (mode == 1) {
        // In this mode a second drawing would cancel the first, so cursors already on the screen
        // are left as they are.
        if (c.cursorOnScreen == (erase ? 0 : 1)) return finish();
        setOverlay(c, erase, 1, 1);
    } else {
        lineColour = textColour = in.v.ovColor;
        setOverlay(c, erase, 1, 0);
    }
    setForeground(c, lineColour);
    if (in.v.drawLineWidth) setLineWidth(c, in.v.drawLineWidth);
    // The lines stop one pixel short of the data rectangle, so drawing and erasing them leaves its
    // border alone.
    if (in.hCursorLoc >= 0)
        XDrawLine(c.display, c.window, c.gc, c.dataXMin + 1, in.hCursorLoc, c.dataXMax - 1, in.hCursorLoc);
    if (in.vCursorLoc >= 0)
        XDrawLine(c.display, c.window, c.gc, in.vCursorLoc, c.dataYMin + 1, in.vCursorLoc, c.dataYMax - 1);
    if (in.v.drawLineWidth) setLineWidth(c, 0);
    setForeground(c, textColour);
    const int cx = in.v.globalCellX, cy = in.v.globalCellY;
    if (in.hCursorLoc >= 0)
        XDrawString(c.display, c.window, c.gc, c.dataXMin + cx / 2, in.hCursorLoc - cy / 4, in.hStr.c_str(),
                    static_cast<int>(in.hStr.size()));
    if (in.vCursorLoc >= 0)
        XDrawString(c.display, c.window, c.gc, in.vCursorLoc + cx / 2, c.dataYMax - cy / 4, in.vStr.c_str(),
                    static_cast<int>(in.vStr.size()));
    return finish();
}

int repaintOverlays(Interaction &in) {
    if (in.draw.mouseMode != MOUSE_2D_LOC) return 0;
    // The repaint has already removed the cursors. If the flag stayed set, drawLocCursors in mode
    // 1 would take them as shown and draw nothing.
    in.draw.cursorOnScreen = 0;
    return drawLocCursors(in, 0);
}

}  // namespace vl::lumsket
