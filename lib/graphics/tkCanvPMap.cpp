/*
 * Implements a Tk canvas item that shows a shared off-screen pixmap, found by window id. Creating
 * or configuring an item attaches it to a pixmap node and counts it as a user; deleting it drops
 * that count, and the last user frees the node. Drawing and PostScript output look the node up
 * again by id instead of keeping a pointer to it. The anchor point, size and anchor determine the
 * bounding box, which has to be recomputed after each change because drawing, hit tests and redraw
 * requests read it.
 */
#include "graphics/tkCanvPMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/graphroi.h"
#include "graphics/roivars.h"

namespace vl {

namespace {

constexpr int kColourCount = 256;

// Tk allocates this record by the size given in tkPixmapType and passes it around as a Tk_Item
// pointer, which the functions below cast back.
struct PixmapItem {
    Tk_Item header;  // must come first: the canvas sees the item as a Tk_Item
    // The anchor point in canvas coordinates, kept as doubles so that fractional moves add up.
    double x, y;
    Tk_Anchor anchor;
    Tk_Canvas canvas;
    Window window;
    Pixmap pixmap;
    XImage *image;  // captured once for PostScript output
    int height, width, depth;
    // Borrowed from the window record; may be null, in which case drawing falls back to the
    // screen's default GC.
    GC gc;
    // Refilled by getXColors at each PostScript output; not used for drawing on screen.
    XColor colors[kColourCount];
    int colorCount;
    int windowID;
};

// Accepts any value and stores nothing.
int ignoreValue(ClientData, Tcl_Interp *, Tk_Window, const char *, char *, int) { return TCL_OK; }

// Returns a literal, so Tk has nothing to free.
const char *printOne(ClientData, Tk_Window, char *, int, Tcl_FreeProc **) { return "1"; }

// Runs inside Tk_ConfigureWidget, before the box is recomputed. During creation the item has no
// pixmap yet, so redrawPMap does nothing.
int requestRedraw(ClientData, Tcl_Interp *, Tk_Window, const char *, char *record, int) {
    redrawPMap(record);
    return TCL_OK;
}

Tk_CustomOption pixmapOption = {ignoreValue, printOne, nullptr};
Tk_CustomOption redrawOption = {requestRedraw, printOne, nullptr};
Tk_CustomOption tagsOption = {Tk_CanvasTagsParseProc, Tk_CanvasTagsPrintProc, nullptr};

// The entries marked TK_CONFIG_DONT_SET_DEFAULT get no value from Tk when absent, so CreatePixmap
// must set anchor, width and height first. Custom options with offset 0 receive the whole record
// rather than one field.
Tk_ConfigSpec configSpecs[] = {
    {TK_CONFIG_ANCHOR, "-anchor", nullptr, nullptr, "nw", offsetof(PixmapItem, anchor), TK_CONFIG_DONT_SET_DEFAULT,
     nullptr},
    {TK_CONFIG_CUSTOM, "-pixmap", nullptr, nullptr, nullptr, 0, TK_CONFIG_NULL_OK, &pixmapOption},
    {TK_CONFIG_INT, "-win", "roiWindowID", "ROIWindowID", "1", offsetof(PixmapItem, windowID), 0, nullptr},
    {TK_CONFIG_PIXELS, "-width", nullptr, nullptr, "0", offsetof(PixmapItem, width), TK_CONFIG_DONT_SET_DEFAULT,
     nullptr},
    {TK_CONFIG_PIXELS, "-height", nullptr, nullptr, "0", offsetof(PixmapItem, height), TK_CONFIG_DONT_SET_DEFAULT,
     nullptr},
    {TK_CONFIG_CUSTOM, "-redraw", nullptr, nullptr, nullptr, 0, TK_CONFIG_NULL_OK, &redrawOption},
    {TK_CONFIG_CUSTOM, "-tags", nullptr, nullptr, nullptr, 0, TK_CONFIG_NULL_OK, &tagsOption},
    {TK_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// The cast truncates toward zero, so the half is added away from it: 2.5 gives 3 and -2.5 gives
// -3.
int roundHalfAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Turns the anchor point into the box's top-left corner, then adds the size. A centred 50 by 20
// item at (100, 80) covers 75..125 by 70..90. The default case is the north-west anchor, where the
// point already is that corner.
void computeBbox(PixmapItem *item) {
    int x = roundHalfAway(item->x), y = roundHalfAway(item->y);
    // With nothing to show, the box shrinks to a point.
    if (!item->pixmap) {
        item->header.x1 = item->header.x2 = x;
        item->header.y1 = item->header.y2 = y;
        return;
    }
    const int w = item->width, h = item->height;
    switch (item->anchor) {
    case TK_ANCHOR_N: x -= w / 2; break;
    case TK_ANCHOR_NE: x -= w; break;
    case TK_ANCHOR_E: x -= w, y -= h / 2; break;
    case TK_ANCHOR_SE: x -= w, y -= h; break;
    case TK_ANCHOR_S: x -= w / 2, y -= h; break;
    case TK_ANCHOR_SW: y -= h; break;
    case TK_ANCHOR_W: y -= h / 2; break;
    case TK_ANCHOR_CENTER: x -= w / 2, y -= h / 2; break;
    default: break;
    }
    item->header.x1 = x;
    item->header.y1 = y;
    item->header.x2 = x + w;
    item->header.y2 = y + h;
}

// Attaches the item to the node of its window id. If no node can be had, pixmap stays 0, the item
// draws nothing, and the next configure call tries again.
void makePixmap(PixmapItem *item) {
    WindowState *win;
    getWinInfoPtr(&win);
    // An item made before any ROI drawing brings the window record up itself.
    if (!win->display) initWinInfo(win);
    item->gc = win->gc;
    item->depth = win->depth;
    Tk_Window tkwin = Tk_CanvasTkwin(item->canvas);
    // Tk creates windows lazily; before this call Tk_WindowId could return None.
    Tk_MakeWindowExist(tkwin);
    item->window = Tk_WindowId(tkwin);
    PixmapNode *node = findOrAddPMapInfo(item->windowID, item->window, item->width, item->height, item->depth);
    if (!node) return;
    node->canvasItem = item;
    // Paired with the decrement in releasePixmap, which runs just for items whose pixmap is set.
    node->users++;
    item->pixmap = node->pixmap;
    // The node's size wins over the requested one, since an existing node may have been made with
    // other dimensions.
    item->width = node->width;
    item->height = node->height;
}

// Gives up the item's use of the node and its captured image. Clearing both fields makes a second
// call harmless.
void releasePixmap(PixmapItem *item, Display *display) {
    if (item->pixmap) {
        PixmapNode *node = findPMapInfo(item->windowID);
        // The last user frees the node. While others remain, the node must not keep a pointer to
        // this item, whose memory Tk is about to release.
        if (node && --node->users <= 0)
            freePMapInfo(item->windowID);
        else if (node && node->canvasItem == item)
            node->canvasItem = nullptr;
    }
    item->pixmap = 0;
    if (item->image) {
        XDestroyImage(item->image);
        item->image = nullptr;
    }
    (void)display;
}

// TK_CONFIG_OBJS tells Tk that the argument array really holds Tcl_Obj pointers, which is why objv
// can be cast to strings here.
int ConfigurePixmap(Tcl_Interp *interp, Tk_Canvas canvas, Tk_Item *itemPtr, int objc, Tcl_Obj *const objv[],
                    int flags) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    if (Tk_ConfigureWidget(interp, Tk_CanvasTkwin(canvas), configSpecs, objc,
                           const_cast<const char **>(reinterpret_cast<const char *const *>(objv)),
                           reinterpret_cast<char *>(item), flags | TK_CONFIG_OBJS) != TCL_OK)
        return TCL_ERROR;
    // A pixmap is attached once; later calls keep it and refresh the box.
    if (!item->pixmap) makePixmap(item);
    computeBbox(item);
    return TCL_OK;
}

int CreatePixmap(Tcl_Interp *interp, Tk_Canvas canvas, Tk_Item *itemPtr, int objc, Tcl_Obj *const objv[]) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    if (objc < 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", Tk_PathName(Tk_CanvasTkwin(canvas)), " create ",
                         itemPtr->typePtr->name, " x y ?options?\"", nullptr);
        return TCL_ERROR;
    }
    // Tk initialises just its own header, so these fields hold garbage until set. They must be
    // ready before any failure path reaches releasePixmap, which tests pixmap and image.
    item->anchor = TK_ANCHOR_NW;
    item->canvas = canvas;
    item->image = nullptr;
    item->pixmap = 0;
    item->window = 0;
    item->gc = nullptr;
    item->width = item->height = item->depth = 0;
    item->colorCount = kColourCount;
    item->windowID = 1;
    Display *display = Tk_Display(Tk_CanvasTkwin(canvas));
    // Runs pending Tcl and X events, then syncs with the server, until no X event is left in the
    // queue.
    do {
        while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {}
        XSync(display, False);
    } while (XPending(display));
    // Event handlers may have left a result in the interpreter; it must not mix with this
    // command's own.
    Tcl_ResetResult(interp);
    if (Tk_CanvasGetCoordFromObj(interp, canvas, objv[0], &item->x) != TCL_OK ||
        Tk_CanvasGetCoordFromObj(interp, canvas, objv[1], &item->y) != TCL_OK)
        return TCL_ERROR;
    if (ConfigurePixmap(interp, canvas, itemPtr, objc - 2, objv + 2, 0) != TCL_OK) {
        // Tk frees the record of a failed creation without calling the delete procedure, so the
        // cleanup happens here.
        releasePixmap(item, display);
        return TCL_ERROR;
    }
    return TCL_OK;
}

// With no coordinates it reports the anchor point; with two it moves the item there; other counts
// are errors.
int PixmapCoords(Tcl_Interp *interp, Tk_Canvas canvas, Tk_Item *itemPtr, int objc, Tcl_Obj *const objv[]) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    if (objc == 0) {
        char x[TCL_DOUBLE_SPACE], y[TCL_DOUBLE_SPACE];
        Tcl_PrintDouble(interp, item->x, x);
        Tcl_PrintDouble(interp, item->y, y);
        Tcl_AppendResult(interp, x, " ", y, nullptr);
        return TCL_OK;
    }
    if (objc == 2) {
        if (Tk_CanvasGetCoordFromObj(interp, canvas, objv[0], &item->x) != TCL_OK ||
            Tk_CanvasGetCoordFromObj(interp, canvas, objv[1], &item->y) != TCL_OK)
            return TCL_ERROR;
        computeBbox(item);
        return TCL_OK;
    }
    char message[80];
    snprintf(message, sizeof message, "wrong # coordinates: expected 0 or 2, got %d", objc);
    // The message lives on the stack, so TCL_VOLATILE makes Tcl copy it.
    Tcl_SetResult(interp, message, TCL_VOLATILE);
    return TCL_ERROR;
}

void DeletePixmap(Tk_Canvas, Tk_Item *itemPtr, Display *display) {
    releasePixmap(reinterpret_cast<PixmapItem *>(itemPtr), display);
}

// Copies the part of the pixmap that meets the region being redrawn. Tk supplies the region in
// canvas coordinates and a drawable to paint on.
void DisplayPixmap(Tk_Canvas canvas, Tk_Item *itemPtr, Display *display, Drawable drawable, int x, int y, int width,
                   int height) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    PixmapNode *node = item->pixmap ? findPMapInfo(item->windowID) : nullptr;
    if (!node || !node->pixmap) return;
    const int bx1 = itemPtr->x1, by1 = itemPtr->y1, bx2 = itemPtr->x2, by2 = itemPtr->y2;
    int srcX, srcY, w, h;
    // A box of 10..110 with the region starting at 30 gives srcX 20 and w 80. With a region of
    // 0..50 it gives srcX 0 and w 40. In the first case the X server clips whatever passes the
    // drawable's edge.
    if (bx1 < x)
        srcX = x - bx1, w = bx2 - x;
    else
        srcX = 0, w = std::min(x + width, bx2) - bx1;
    if (by1 < y)
        srcY = y - by1, h = by2 - y;
    else
        srcY = 0, h = std::min(y + height, by2) - by1;
    // The box may be larger than the pixmap, for instance after a -width change, so the copy is
    // also held to the node's size.
    w = std::min(w, node->width - srcX);
    h = std::min(h, node->height - srcY);
    // XCopyArea takes unsigned sizes; a negative one would turn into a huge area.
    if (w <= 0 || h <= 0) return;
    unsigned short dx, dy;
    Tk_CanvasDrawableCoordsU(canvas, bx1 + srcX, by1 + srcY, &dx, &dy);
    GC gc = item->gc ? item->gc : DefaultGC(display, DefaultScreen(display));
    XCopyArea(display, node->pixmap, drawable, gc, srcX, srcY, w, h, static_cast<short>(dx), static_cast<short>(dy));
}

// Distance to the box, 0 inside it. For a box of 10..60 by 10..40, the point (63, 44) gives dx 3,
// dy 4 and the result 5.
double PixmapToPoint(Tk_Canvas, Tk_Item *itemPtr, double *point) {
    const double dx = point[0] < itemPtr->x1 ? itemPtr->x1 - point[0] : std::max(point[0] - itemPtr->x2, 0.0);
    const double dy = point[1] < itemPtr->y1 ? itemPtr->y1 - point[1] : std::max(point[1] - itemPtr->y2, 0.0);
    return std::hypot(dx, dy);
}

// Returns -1 for outside, 1 for fully enclosed and 0 for partial overlap. Sharing just an edge
// counts as outside for a box with area.
int PixmapToArea(Tk_Canvas, Tk_Item *itemPtr, double *rect) {
    if (rect[2] <= itemPtr->x1 || rect[0] >= itemPtr->x2 || rect[3] <= itemPtr->y1 || rect[1] >= itemPtr->y2) return -1;
    if (rect[0] <= itemPtr->x1 && rect[1] <= itemPtr->y1 && rect[2] >= itemPtr->x2 && rect[3] >= itemPtr->y2) return 1;
    return 0;
}

// Moves the anchor point but leaves the size alone, because the pixmap is copied unscaled. With
// origin 10 and scale 2, x = 30 becomes 10 + 2 * 20 = 50.
void ScalePixmap(Tk_Canvas, Tk_Item *itemPtr, double originX, double originY, double scaleX, double scaleY) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    item->x = originX + scaleX * (item->x - originX);
    item->y = originY + scaleY * (item->y - originY);
    computeBbox(item);
}

// Rounding happens in the box, not in the stored point: three moves of 0.4 from 10 reach 11.2,
// with the box at 11.
void TranslatePixmap(Tk_Canvas, Tk_Item *itemPtr, double deltaX, double deltaY) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    item->x += deltaX;
    item->y += deltaY;
    computeBbox(item);
}

int PixmapToPostscript(Tcl_Interp *interp, Tk_Canvas canvas, Tk_Item *itemPtr, int prepass) {
    auto *item = reinterpret_cast<PixmapItem *>(itemPtr);
    PixmapNode *node = item->pixmap ? findPMapInfo(item->windowID) : nullptr;
    // The prepass exists for collecting fonts, and this item uses none.
    if (!node || !node->pixmap || prepass) return TCL_OK;
    if (item->colorCount < 1) return TCL_ERROR;
    getXColors(item->colors, kColourCount);
    const int w = item->width, h = item->height;
    const double psY = Tk_CanvasPsY(canvas, item->y);
    double llx = item->x, lly = psY;  // lower-left corner by the anchor
    // PostScript's y axis points up, so a north anchor lies h above the lower-left corner, while a
    // south anchor is already level with it.
    switch (item->anchor) {
    case TK_ANCHOR_N: llx -= w / 2, lly -= h; break;
    case TK_ANCHOR_NE: llx -= w, lly -= h; break;
    case TK_ANCHOR_E: llx -= w, lly -= h / 2; break;
    case TK_ANCHOR_SE: llx -= w; break;
    case TK_ANCHOR_S: llx -= w / 2; break;
    case TK_ANCHOR_SW: break;
    case TK_ANCHOR_W: lly -= h / 2; break;
    case TK_ANCHOR_CENTER: llx -= w / 2, lly -= h / 2; break;
    default: lly -= h; break;
    }
    // The item owns the image until releasePixmap destroys it.
    if (!item->image) {
        Display *display = Tk_Display(Tk_CanvasTkwin(canvas));
        item->image = XGetImage(display, node->pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
        if (!item->image) return TCL_ERROR;
    }
    std::string ps = "\n/origstate save def\n20 dict begin\n";
    // Interpreters without colorimage get a substitute that turns RGB into gray with weights 20,
    // 32 and 12 out of 64. White stays 255 (255 * 64 / 64), and pure red gives 5100 idiv 64 = 79.
    ps +=
        "/colorimage where\n   { pop }\n   {\n    /colortogray {\n      /rgbdata exch store\n"
        "      rgbdata length 3 idiv\n      /npixls exch store\n      /rgbindx 0 store\n"
        "      /grays npixls string store\n      0 1 npixls 1 sub {\n        grays exch\n"
        "        rgbdata rgbindx       get 20 mul % Red\n        rgbdata rgbindx 1 add get 32 mul % Green\n"
        "        rgbdata rgbindx 2 add get 12 mul % Blue\n        add add 64 idiv\n        put\n"
        "        /rgbindx rgbindx 3 add store\n      } for\n      grays\n    } bind def\n\n"
        "    /mergeprocs { % def\n      dup length\n      3 -1 roll\n      dup\n      length\n      dup\n"
        "      5 1 roll\n      3 -1 roll\n      add\n      array cvx\n      dup\n      3 -1 roll\n"
        "      0 exch\n      putinterval\n      dup\n      4 2 roll\n      putinterval\n    } bind def\n\n"
        "    /colorimage { % def\n      pop pop     % remove 'false 3' operands\n"
        "      {colortogray} mergeprocs\n      image\n    } bind def\n  } ifelse\n\n";
    char text[128];
    snprintf(text, sizeof text, "%f %f translate\n", llx, lly);
    ps += text;
    ps += "1.000000 1.000000 scale\n";
    // One row of RGB bytes per read: a width of 200 needs 600.
    snprintf(text, sizeof text, "/pix %d string def\n\n", 3 * w);
    ps += text;
    snprintf(text, sizeof text, "%3d %3d 8         %% Image size.\n", w, h);
    ps += text;
    ps += "[1 0 0 1 0 0]     % No additional transform.\n{currentfile pix readhexstring pop}\nfalse 3 colorimage\n\n";
    // Pixel values beyond the 256 of the list (any true-colour display) are
    // asked of the canvas's colormap rather than taken as entry 0.
    Tk_Window tkwin = Tk_CanvasTkwin(canvas);
    XColor other{};
    int last = 0;
    // The identity image matrix puts the first data row at the bottom, so rows go out from last to
    // first.
    for (int row = h - 1; row >= 0; row--) {
        for (int col = 0; col < w; col++) {
            const unsigned long pixel = XGetPixel(item->image, col, row);
            const XColor *found = nullptr;
            // Neighbouring pixels often share a colour, so the last match is tried before the full
            // search.
            if (item->colors[last].pixel == pixel) found = &item->colors[last];
            for (int i = 0; !found && i < kColourCount; i++)
                if (item->colors[i].pixel == pixel) found = &item->colors[last = i];
            if (!found) {
                // Keeps the last queried colour to save a server round trip per pixel. Zero flags
                // mean nothing was queried yet; without that test, pixel 0 would match the blank
                // entry.
                if (other.pixel != pixel || !other.flags) {
                    other.pixel = pixel;
                    XQueryColor(Tk_Display(tkwin), Tk_Colormap(tkwin), &other);
                    other.flags = DoRed | DoGreen | DoBlue;
                }
                found = &other;
            }
            const XColor &c = *found;
            // X components have 16 bits and the output 8, so the high byte is kept: 65535 gives
            // ff. A line break after 12 pixels limits lines to 72 digits, and readhexstring skips
            // it.
            snprintf(text, sizeof text, "%02x%02x%02x", c.red >> 8, c.green >> 8, c.blue >> 8);
            ps += text;
            if ((col + 1) % 12 == 0) ps += "\n";
        }
        ps += "\n";
    }
    ps += "end\norigstate restore\n";
    Tcl_AppendResult(interp, ps.c_str(), nullptr);
    return TCL_OK;
}

// Tk links this record into its type list, so it must be writable and live as long as the process
// uses the type. TK_CONFIG_OBJS sits in the always-redraw field, where it makes Tk pass arguments
// as Tcl_Obj pointers instead of strings.
Tk_ItemType tkPixmapType = {
    "pixmap",        sizeof(PixmapItem),
    CreatePixmap,    configSpecs,
    ConfigurePixmap, PixmapCoords,
    DeletePixmap,    DisplayPixmap,
    TK_CONFIG_OBJS,  PixmapToPoint,
    PixmapToArea,    PixmapToPostscript,
    ScalePixmap,     TranslatePixmap,
    nullptr,         nullptr,
    nullptr,         nullptr,
    nullptr,         nullptr,
    nullptr,         0,
    nullptr,         nullptr,
};

}  // namespace

int registerPixmapItem() {
    Tk_CreateItemType(&tkPixmapType);
    return 0;
}

// The pointer must be null or a PixmapItem. Tk defers the painting to idle time, so several
// requests can merge into one redraw.
int redrawPMap(void *itemPtr) {
    auto *item = static_cast<PixmapItem *>(itemPtr);
    if (!item || !item->pixmap) return 0;
    // The item's own box, so that items placed away from the canvas origin
    // are redrawn too.
    Tk_CanvasEventuallyRedraw(item->canvas, item->header.x1, item->header.y1, item->header.x2 + 1, item->header.y2 + 1);
    return 0;
}

// Converts canvas to drawable coordinates with a range of 0..65535, where Tk's own call stops at
// 32767. With an origin offset of -100, x = 40000 gives 39900.
int Tk_CanvasDrawableCoordsU(Tk_Canvas canvas, double x, double y, unsigned short *drawableX,
                             unsigned short *drawableY) {
    // The canvas gives the drawable origin through its own (signed 16-bit)
    // conversion of the point (0, 0).
    short ox, oy;
    Tk_CanvasDrawableCoords(canvas, 0.0, 0.0, &ox, &oy);
    // Adding 0.5 makes the later truncation round to nearest; the sum stays in double until it has
    // been clamped.
    const double tx = x + 0.5 + ox, ty = y + 0.5 + oy;
    *drawableX = static_cast<unsigned short>(tx > 65535 ? 65535 : (tx < 0 ? 0 : tx));
    *drawableY = static_cast<unsigned short>(ty > 65535 ? 65535 : (ty < 0 ? 0 : ty));
    return 0;
}

}  // namespace vl
