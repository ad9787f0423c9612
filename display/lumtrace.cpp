// The 1D traces that follow the pointer over the plane (a row, a column,
// or the vector through the Z or A planes at a point), dragging them
// outside and inside the data area, moving the location by number, and
// stepping the planes.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "display/lumaxis.h"
#include "display/lumint.h"
#include "display/notices.h"
#include "display/slicedraw.h"

namespace vl::lumsket {

namespace {

bool canDraw(const Interaction &in) { return in.draw.gc && in.draw.window; }

// Goes round the ends instead of using a modulo: with size 64, both 0 and -5 give 64, and 65 or 90
// gives 1.
int wrap(int value, int size) { return value <= 0 ? size : value > size ? 1 : value; }

int trunc(float value) { return static_cast<int>(value); }

// More than one character cell beyond the data area on some side.
bool outside(const Interaction &in, int x, int y) {
    const DrawContext &c = in.draw;
    const int cx = in.v.globalCellX, cy = in.v.globalCellY;
    // The tests are strict, so a point exactly one cell away is not yet outside. Up to there a
    // drag that slips off the data area changes no scale, offset or pivot.
    return x < c.dataXMin - cx || x > c.dataXMax + cx || y < c.dataYMin - cy || y > c.dataYMax + cy;
}

bool bottomMargin(const Interaction &in, int x, int y) {
    const DrawContext &c = in.draw;
    // Screen y grows downward. With dataYMax 400 and a cell height of 15 this margin starts at
    // 415, while outside() turns true only at 416.
    return x >= c.dataXMin && x <= c.dataXMax && y >= c.dataYMax + in.v.globalCellY;
}

bool rightMargin(const Interaction &in, int x, int y) {
    const DrawContext &c = in.draw;
    return x >= c.dataXMax + in.v.globalCellX && y >= c.dataYMin && y <= c.dataYMax;
}

void applyPhase(Interaction &in, int axis) {
    // Axes count from 1, the phase lists from 0.
    const size_t i = static_cast<size_t>(axis - 1);
    psSliceList(in.draw, axis, in.draw.p0List[i], in.draw.p1List[i]);
}

// The row (1), column (2), Z (3) and A (4) trace handlers in one.
void traceHandler(Interaction &in, int axis, int command, int slot, int redraw, const tk::CanvasEvent *e,
                  int broadcast) {
    ViewState &view = in.view;
    DrawContext &c = in.draw;
    if (!view.dataExists) return;
    const bool draw = canDraw(in);
    slot = std::clamp(slot, 0, MAX_SLICES - 1);

    using Kind = tk::CanvasEventKind;
    // A command comes with a null e. Testing command first keeps e from being read, and the state
    // and pixel below follow the same rule.
    const bool button = !command && e->kind == Kind::CanvasButton;
    const bool motion = !command && e->kind == Kind::CanvasMotion;
    if (!button && !motion && !command) return;
    const unsigned state = command ? 0 : e->state;
    const bool leftPress = button && e->code == 1 && !e->up;
    // The release of the left button counts here as well, so the traces are redrawn, but leftPress
    // stays false and no data are extracted again.
    const bool leftEvent = command || (button && e->code == 1);
    const bool leftHeld = command || (motion && (state & Button1Mask));
    const bool middleHeld = motion && (state & Button2Mask);
    const bool rightHeld = motion && (state & Button3Mask);
    const bool drag = motion && (state & (Button1Mask | Button2Mask | Button3Mask));
    // A command takes the pixel that placeMarks() stored in pixX1 and pixY1, so the location has
    // to be placed before such a call.
    const int px = command ? c.pixX1 : e->x, py = command ? c.pixY1 : e->y;
    in.currentPixX = px;
    in.currentPixY = py;

    const bool swapped = effectivelyTransposed(in);
    // A row runs up the screen only when the plane is shown transposed, a column only when it is
    // not. Z and A traces are never vertical.
    const bool vertical = in.v.drawVertical && ((axis == 1 && swapped) || (axis == 2 && !swapped));
    const int cursorPixel = axis == 1 ? (swapped ? px : py) : axis == 2 ? (swapped ? py : px) : -1;
    // This is a reference, so the scale that a drag leaves in the slice is written back below and
    // the next trace in this direction starts from it.
    float &scaleGlobal = vertical ? c.hi2pixX : c.hi2pixY;
    const bool bothMode = c.mouseMode == MOUSE_1D_BOTH;

    if (leftEvent || drag) {
        if (draw && (axis == 1 || redraw)) drawSliceList(c, 1);
        SliceTable &t = in.slices;
        const bool inside = command || insideData(in, px, py);
        if (inside && (leftHeld || leftPress)) {
            int x = view.currentXLoc, y = view.currentYLoc;
            // Only a pointer event is converted from pixels. A command keeps the current location
            // exactly, without rounding it through the screen.
            if (!command) pix2Pt(canvasView(in), px, py, &x, &y);
            // The inner max keeps the upper bound from falling below 1, which std::clamp does not
            // allow.
            x = std::clamp(x, 1, std::max(view.size, 1));
            y = std::clamp(y, 1, std::max(view.specnum, 1));
            if (!command) {
                c.pixX1 = px;
                c.pixY1 = py;
            }
            SliceRecord &s = t.list[static_cast<size_t>(slot)];
            freeSlice(s);
            // An offset of exactly 0 counts as not set for rows and columns.
            if (axis <= 2 && in.yAxisOffset == 0) in.yAxisOffset = 0.15f;
            std::vector<float> re, im;
            int n = 0, first = 1, last = 1, quad = view.axisQuad[static_cast<size_t>(axis - 1)];
            if (axis == 1) {
                n = view.size;
                // Rows are stored whole, real part first and then the imaginary part. With size
                // 512, quadState 2 and y 3 the row starts at 2 * 512 * 2 = 2048, and its imaginary
                // part at 2560.
                const size_t row = static_cast<size_t>(y - 1) * view.size * view.quadState;
                re.assign(view.matrix.begin() + row, view.matrix.begin() + row + n);
                if (view.quadState == 2)
                    im.assign(view.matrix.begin() + row + n, view.matrix.begin() + row + 2 * n);
                else
                    im.assign(static_cast<size_t>(n), 0.0f);
                first = view.izX1, last = view.izX3, quad = view.quadState;
            } else if (axis == 2) {
                getColumn(view, x, re, im);
                n = view.specnum;
                // The resize cuts or pads with zeros, so allocSlice gets n values in both parts.
                re.resize(static_cast<size_t>(n));
                im.resize(static_cast<size_t>(n));
                first = view.izY1, last = view.izY3;
            } else {
                setCursor(in, 2);
                (axis == 3 ? getZVec : getAVec)(in.v, view, x, y, re, im);
                setCursor(in, 1);
                const int planes = axis == 3 ? view.zSize : view.aSize;
                // The plane count includes the parts of complex data: 64 planes with quad 2 give
                // 32 points. The outer max keeps at least one.
                n = std::max(planes / std::max(quad, 1), 1);
                re.resize(static_cast<size_t>(n));
                im.resize(static_cast<size_t>(n));
                first = 1, last = n;
            }
            static const char *const labels[] = {"X", "Y", "Z", "A"};
            // A non-zero result is a failure, and the return then comes before the current
            // location and the slice count change.
            if (allocSlice(s, re.data(), im.data(), n, axis, first, in.yAxisOffset, view.minVal, view.maxVal,
                           scaleGlobal, last, 0, in.htFlag[static_cast<size_t>(axis - 1)], vertical ? 1 : 0, quad,
                           cursorPixel, labels[axis - 1])) {
                showError("Error Allocating Slice.");
                return;
            }
            applyPhase(in, axis);
            s.color = in.v.activeColor;
            // A row is fixed by y alone and a column by x alone, so each leaves the other
            // coordinate as it was. Z and A traces set both.
            if (axis != 2) view.currentYLoc = y;
            if (axis != 1) view.currentXLoc = x;
            s.location = {x, y, in.v.zPlane, in.v.aPlane};
            // The count reaches up to the highest slot filled, which is why the test below also
            // asks whether this slot holds points.
            t.count = std::max(t.count, slot + 1);
        }
        SliceRecord &s = t.list[static_cast<size_t>(slot)];
        const bool have = t.count > slot && s.count > 0;
        const bool out = outside(in, px, py);
        if (out && (leftHeld || leftPress) && have && s.axis == view.currentDim) {
            // A row takes the pivot in every mode, a column only when the two are not shown
            // together, so they do not both claim it.
            const bool pivotHere = axis == 1 ? true : axis == 2 ? !bothMode : bottomMargin(in, px, py);
            const size_t loc = static_cast<size_t>(std::clamp(c.axisLoc, 0, 3));
            if (pivotHere && !s.vertical && bottomMargin(in, px, py))
                c.pivotList[loc] = trunc(static_cast<float>(s.first) + static_cast<float>(px - c.dataXMin) *
                                                                           static_cast<float>(s.last - s.first) /
                                                                           static_cast<float>(c.dataXMax - c.dataXMin));
            else if (pivotHere && s.vertical && rightMargin(in, px, py))
                c.pivotList[loc] = trunc(static_cast<float>(s.first) + static_cast<float>(c.dataYMax - py) *
                                                                           static_cast<float>(s.last - s.first) /
                                                                           static_cast<float>(c.dataYMax - c.dataYMin));
        }
        if (middleHeld && have) {
            if (out) {
                // pixY1 still holds the previous pointer position, and a smaller py means the
                // pointer went up. Growth stops at 1e17, far below where a float would overflow.
                if (py < c.pixY1 && std::fabs(s.scale) < 1e17f) s.scale *= 1.1f;
                if (py > c.pixY1) s.scale /= 1.1f;
            } else if (insideData(in, px, py)) {
                // Moving right lowers both ends of the range, so the trace follows the pointer,
                // one point for each event however far it moved.
                const int step = px > c.pixX1 ? -1 : px < c.pixX1 ? 1 : 0;
                s.first += step;
                s.last += step;
                applyPhase(in, axis);
            }
        }
        if (rightHeld && have) {
            if (out) {
                // The right button keeps its own previous position in pixX3 and pixY3, apart from
                // the one the other buttons share.
                const bool up = py<c.pixY3, down = py> c.pixY3;
                const bool left = px<c.pixX3, right = px> c.pixX3;
                float change = 0;
                if (!s.vertical) {
                    if (axis > 2 || !bothMode || rightMargin(in, px, py)) change = up ? 0.01f : down ? -0.01f : 0;
                } else if (bottomMargin(in, px, py)) {
                    change = left ? 0.01f : right ? -0.01f : 0;
                } else if (!bothMode) {
                    const float sign = axis == 1 ? -1.0f : 1.0f;
                    change = up ? sign * 0.01f : down ? -sign * 0.01f : 0;
                }
                s.yOffset += change;
            } else if (insideData(in, px, py)) {
                // Moving right pulls both ends inward, so 100 to 200 becomes 101 to 199. Moving
                // left widens the range.
                const int step = px > c.pixX3 ? 1 : px < c.pixX3 ? -1 : 0;
                s.first += step;
                s.last -= step;
                applyPhase(in, axis);
            }
        }
        if (have) {
            // A drag changes the offset by 0.01, so one addition is enough to go round: -0.005
            // becomes 0.995.
            if (s.yOffset < 0) s.yOffset += 1;
            s.first = std::clamp(s.first, 1, s.count);
            s.last = std::clamp(s.last, 1, s.count);
            // Narrowing can make the ends cross: 100 and 101 become 101 and 100. The swap puts
            // them back, so the zoom stops at that width.
            if (s.last < s.first) std::swap(s.first, s.last);
            clearDuplicateSlice(t.list.data(), t.count);
            // The screen points depend on the range, scale and offset, so this waits until all
            // three are final.
            sliceScreenPoints(c, s);
            // With a single row the trace is the whole display, so the view limits follow its
            // range. The axis is cleared while the limits still are those it was drawn with.
            if (axis == 1 && (view.dimCount == 1 || view.specnum == 1)) {
                if (draw) clear2DAxis(c);
                view.izX1 = s.first;
                view.izX3 = s.last;
                if (draw) draw2DAxis(c, 1, 1, 0);
            }
            scaleGlobal = s.scale;
            in.yAxisOffset = s.yOffset;
        }
        if (draw && redraw) drawSliceList(c, 0);
        if (!command) {
            // The position is stored last because the direction tests above need the previous one.
            if (rightHeld) {
                c.pixX3 = px;
                c.pixY3 = py;
            } else {
                c.pixX1 = px;
                c.pixY1 = py;
            }
        }
    } else if (button && !e->up && e->code == 2) {
        // A middle press changes no trace. It sets the position with which the first drag event is
        // compared.
        c.pixX1 = px;
        c.pixY1 = py;
    } else if (button && !e->up && e->code == 3) {
        c.pixX3 = px;
        c.pixY3 = py;
    }
    if (broadcast) updateStatusText(in.v, in.link, axis == 1 ? 2 : axis == 2 ? 1 : 5);
}

}  // namespace

void mouse_proc_1dx(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *e, int broadcast) {
    traceHandler(in, 1, command, slot, redraw, e, broadcast);
}
void mouse_proc_1dy(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *e, int broadcast) {
    traceHandler(in, 2, command, slot, redraw, e, broadcast);
}
void mouse_proc_1dz(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *e, int broadcast) {
    traceHandler(in, 3, command, slot, redraw, e, broadcast);
}
void mouse_proc_1da(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *e, int broadcast) {
    traceHandler(in, 4, command, slot, redraw, e, broadcast);
}

void placeMarks(Interaction &in) {
    const ViewState &view = in.view;
    DrawContext &c = in.draw;
    const float width = static_cast<float>(c.dataXMax + 1 - c.dataXMin);
    const float height = static_cast<float>(c.dataYMax + 1 - c.dataYMin);
    int across = view.currentXLoc - view.izX1, up = view.currentYLoc - view.izY1;
    float acrossSpan = static_cast<float>(view.izX3 + 1 - view.izX1),
          upSpan = static_cast<float>(view.izY3 + 1 - view.izY1);
    if (effectivelyTransposed(in)) {
        std::swap(across, up);
        std::swap(acrossSpan, upSpan);
    }
    // With limits 101 to 200, location 151 and a data area from 60 to 559, this gives 60 + 50 *
    // 500 / 100 = 310. The max avoids a division by zero.
    c.pixX1 = c.dataXMin + trunc(static_cast<float>(across) * width / std::max(acrossSpan, 1.0f));
    c.pixY1 = c.dataYMax - trunc(static_cast<float>(up) * height / std::max(upSpan, 1.0f));
}

namespace {

// Moves the current location along one axis (1 X, 2 Y) and redoes what the
// mode shows there.
int setLoc(Interaction &in, int axis, int point, int broadcast, int fetch) {
    ViewState &view = in.view;
    const int mode = in.draw.mouseMode;
    const bool swapped = effectivelyTransposed(in);
    // placeMarks() has to come last, since it works from the wrapped location and the command
    // traces start from its pixel.
    auto setBoth = [&] {
        if (axis == 1) view.currentXLoc = wrap(point, view.size);
        if (axis == 2) view.currentYLoc = wrap(point, view.specnum);
        view.currentXLoc = wrap(view.currentXLoc, view.size);
        view.currentYLoc = wrap(view.currentYLoc, view.specnum);
        placeMarks(in);
    };
    // The trace that depends on this axis: the column trace for X, the row
    // trace for Y, on the screen axis that shows it.
    const int dependentMode = (axis == 1) != swapped ? MOUSE_1D_V : MOUSE_1D_H;
    if (mode == MOUSE_1D_H || mode == MOUSE_1D_V) {
        // The trace on show does not depend on this axis, so the location stays unchanged too.
        if (mode != dependentMode) return 0;
        setBoth();
        if (axis == 1)
            mouse_proc_1dy(in, 1, 0, 1, nullptr, broadcast);
        else
            mouse_proc_1dx(in, 1, 0, 1, nullptr, broadcast);
    } else if (mode == MOUSE_1D_Z || mode == MOUSE_1D_A) {
        if (canDraw(in)) drawSliceList(in.draw, 1);
        setBoth();
        // Without fetch the location and its pixel move, but no vector is extracted.
        if (fetch) (mode == MOUSE_1D_Z ? mouse_proc_1dz : mouse_proc_1da)(in, 1, 0, 1, nullptr, broadcast);
    } else if (mode == MOUSE_1D_BOTH) {
        if (in.yAxisOffset == 0) in.yAxisOffset = 0.15f;
        const int colour = in.v.activeColor;
        // The trace handler writes yAxisOffset back and colours a slice with activeColor. Both are
        // saved here because the column trace gets values of its own.
        const float offset = in.yAxisOffset;
        setBoth();
        // The row fills slot 0 without the final redraw. The column call fills slot 1 and then
        // draws both together.
        mouse_proc_1dx(in, 1, 0, 0, nullptr, 0);
        in.v.activeColor = in.v.axisColor[1];
        if (!in.v.drawVertical) in.yAxisOffset += in.draw.yOffsetInc;
        mouse_proc_1dy(in, 1, 1, 1, nullptr, broadcast);
        in.v.activeColor = colour;
        in.yAxisOffset = offset;
    } else if (mode == MOUSE_2D_LOC) {
        setBoth();
        mouse_proc_loc(in, 2, nullptr, broadcast);
    } else if (broadcast) {
        updateStatusText(in.v, in.link, axis == 1 ? 1 : 2);
    }
    return 0;
}

int readPlane(Interaction &in) {
    // A result of 0 also covers automatic reading being off. Only a failed read gives 1, and then
    // nothing is redrawn.
    if (!in.v.autoRead) return 0;
    const bool draw = in.v.autoDraw && in.hooks.redraw;
    if (readView(in, draw)) return 1;
    if (draw) in.hooks.redraw();
    return 0;
}

// Z runs fastest and numbers start at 1: with zSize 64, Z 5 and A 3 give 2 * 64 + 5 = 133.
void recomputePlane(Interaction &in) { in.view.currentPlane = (in.v.aPlane - 1) * in.view.zSize + in.v.zPlane; }

}  // namespace

int setXLoc(Interaction &in, int point, int broadcast, int fetch) { return setLoc(in, 1, point, broadcast, fetch); }
int setYLoc(Interaction &in, int point, int broadcast, int fetch) { return setLoc(in, 2, point, broadcast, fetch); }

int setZPlane(Interaction &in, int plane, int read) {
    if (!in.view.dataExists) return 0;
    if (in.v.verbose) fprintf(stderr, "Updating Z Plane: %d\n", plane);
    // Below three dimensions there is no Z range to go round in, so the number is taken as given.
    in.v.zPlane = in.view.dimCount >= 3 ? wrap(plane, in.view.zSize) : plane;
    recomputePlane(in);
    return read ? readPlane(in) : 0;
}

int setAPlane(Interaction &in, int plane, int read) {
    if (!in.view.dataExists) return 0;
    if (in.v.verbose) fprintf(stderr, "Updating A Plane: %d\n", plane);
    in.v.aPlane = wrap(plane, in.view.aSize);
    recomputePlane(in);
    return read ? readPlane(in) : 0;
}

int setZAPlane(Interaction &in, int zPlane, int aPlane) {
    if (!in.view.dataExists) return 0;
    if (in.v.verbose) fprintf(stderr, "Updating Planes A: %d Z: %d\n", aPlane, zPlane);
    // Both planes are set before the single read, so no plane in between is read as it would be
    // with two separate calls.
    in.v.zPlane = wrap(zPlane, in.view.zSize);
    in.v.aPlane = wrap(aPlane, in.view.aSize);
    recomputePlane(in);
    return readPlane(in);
}

int drawAllPlanes(Interaction &in) {
    DisplayVars &v = in.v;
    const int autoClear = v.autoClear, autoDraw = v.autoDraw, freezeZoom = v.freezeZoom, freezeLevels = v.freezeLevels;
    // The screen is cleared once below and the planes are then drawn over each other. The value 2
    // is what freezeMode() gives for "always", so zoom and levels stay the same from plane to
    // plane.
    v.autoClear = v.autoDraw = 0;
    v.freezeZoom = v.freezeLevels = 2;
    if (in.hooks.clearScreen) in.hooks.clearScreen();
    const auto start = std::chrono::steady_clock::now();
    auto readAndDraw = [&in] {
        const int status = readView(in, true);
        if (!status && canDraw(in)) draw_disp(in.draw);
        return status;
    };
    const int dims = in.view.dimCount;
    if (dims == 3) {
        for (int z = 1; z <= in.view.zSize; z++) {
            v.zPlane = z;
            recomputePlane(in);
            // A failed read ends the walk through Z.
            if (readAndDraw()) break;
        }
    } else if (dims == 4) {
        for (int a = 1; a <= in.view.aSize; a++)
            for (int z = 1; z <= in.view.zSize; z++) {
                v.aPlane = a;
                v.zPlane = z;
                recomputePlane(in);
                readAndDraw();
            }
    } else {
        readAndDraw();
    }
    // The screen was cleared with its axes; the planes' drawing has none.
    if (in.view.dataExists && canDraw(in)) {
        const bool oneD = in.view.dimCount == 1 || in.view.specnum == 1;
        draw2DAxis(in.draw, 1, oneD ? 1 : 0, 0);
    }
    // No return lies between the saving and this point, so the user's settings come back after a
    // failed read as well.
    v.autoClear = autoClear;
    v.autoDraw = autoDraw;
    v.freezeZoom = freezeZoom;
    v.freezeLevels = freezeLevels;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[64];
    snprintf(text, sizeof text, "Drawing Time: %.1f sec", seconds);
    showNotice(text);
    return 0;
}

}  // namespace vl::lumsket
