// The display's colour set-up: writable colour cells for the contour ramps
// and the background (-nostatic), in the screen's default colormap or a
// colormap of the program's own (-virt), with overlay planes when asked;
// or shared read-only colours, which cannot fail and end every fallback.
#include "display/lumcolor.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "display/toolkit/tkapp.h"
#include "graphics/graphroi.h"

namespace vl::lumsket {

namespace {

// A given name wins over the built-in one. The built-in name is copied into one static string, so
// a reference returned for colour 3 changes its text when the next call falls back for colour 4:
// use the result before asking again, or copy it.
const std::string &colourName(const DisplayVars &v, int i) {
    static std::string builtIn;
    const std::string &given = v.colorNames[static_cast<size_t>(i)];
    if (!given.empty()) return given;
    builtIn = builtInColorNames[static_cast<size_t>(i)];
    return builtIn;
}

// Shared read-only colours: every program colour, and the level tables
// taking them in turn.
void staticProgramColours(DrawContext &c) {
    const DisplayVars &v = *c.vars;
    for (int i = 0; i < COLOR_COUNT; i++) {
        XColor &colour = c.xColors[static_cast<size_t>(i)];
        XColor exact;
        // The call puts the colour the screen can really show, with its pixel, in the table entry;
        // the exact colour goes to a local and is dropped. When it fails, the pixel copied below
        // is whatever the entry held before.
        if (XAllocNamedColor(c.display, c.cmap, colourName(v, i).c_str(), &colour, &exact))
            colour.flags = DoRed | DoGreen | DoBlue;
        c.colors[static_cast<size_t>(i)] = colour.pixel;
    }
    for (int i = 0; i < SPEC_COLORS; i++) {
        // The remainder wraps the longer index round the program colours: entry COLOR_COUNT takes
        // colour 0 again, the next one colour 1. The pixels must therefore be settled by the loop
        // above first.
        c.specXColors[i] = c.xColors[static_cast<size_t>(i % COLOR_COUNT)];
        c.mapColors[i] = c.colors[static_cast<size_t>(i % COLOR_COUNT)];
    }
}

// Clearing dynamicColors is what sends the next try_colors down its first branch, which returns 0
// without asking for private cells. With no planes left, passing figures are combined by XOR (a
// non-zero useXOR) and ovColor falls back to the active colour.
void switchToStatic(DisplayVars &v) {
    v.dynamicColors = 0;
    v.tryVirtColors = 0;
    v.overlayColorCount = 0;
    v.overlayPlaneCount = 0;
    v.useXOR = 2;
    v.ovColor = v.activeColor;
}

void makeGC(DrawContext &c) {
    // try_colors can run more than once on the same context, so the previous GC is released before
    // a new one takes its place.
    if (c.gc) XFreeGC(c.display, c.gc);
    XGCValues values;
    values.foreground = c.colors[13];
    values.background = c.colors[0];
    unsigned long mask = GCForeground | GCBackground;
    if (c.font) {
        values.font = c.font->fid;
        mask |= GCFont;
    }
    c.gc = XCreateGC(c.display, c.window, mask, &values);
    // Records the colour index just put in the GC, so the two agree from the start.
    c.currentFG = 13;
}

// The window's ancestor that is a child of the root (the window itself
// when it is one).
Window topLevelWindow(Display *display, Window window) {
    // Climbs one parent at a time. A failed query returns the window reached so far, and a window
    // without a parent, which is the root itself, ends the climb too, so the loop cannot run past
    // the top of the tree.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || !parent) return window;
        window = parent;
    }
}

std::string hexColour(const XColor &colour) {
    char text[16];
    // X colour channels have 16 bits and the text wants 8, so the high byte is kept: red 0xffff
    // gives ff and 0x8000 gives 80. The result is seven characters and fits the buffer with room
    // to spare.
    snprintf(text, sizeof text, "#%02x%02x%02x", colour.red >> 8, colour.green >> 8, colour.blue >> 8);
    return text;
}

}  // namespace

// ---- Colour cells -----------------------------------------------------------------

int XXStoreColor(DrawContext &c, XColor *colour) { return XXStoreColors(c, colour, 1); }

// Two behaviours share this call. With dynamic colours the cells at the given pixels are rewritten
// and the pixels stay as they are. Otherwise a shared colour is allocated and its pixel is written
// back into the caller's array, so a caller must read the pixels again afterwards.
int XXStoreColors(DrawContext &c, XColor *colours, int n) {
    if (n <= 0) return 1;
    if (c.vars->dynamicColors) return XStoreColors(c.display, c.cmap, colours, n);
    for (int i = 0; i < n; i++) {
        // XAllocColor overwrites its argument with the nearest colour the screen has. Working on a
        // copy keeps the caller's wanted red, green and blue; a failed allocation leaves the old
        // pixel in place.
        XColor wanted = colours[i];
        wanted.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(c.display, c.cmap, &wanted)) colours[i].pixel = wanted.pixel;
    }
    return 1;
}

int XXAllocColorCells(DrawContext &c, Bool contiguous, unsigned long *planeMasks, unsigned planes,
                      unsigned long *pixels, unsigned n) {
    // Reports success without touching the pixel or mask arrays, since shared colours need no
    // private cells. Callers must not read those arrays as allocated cells in that mode.
    if (!c.vars->dynamicColors) return 1;
    return XAllocColorCells(c.display, c.cmap, contiguous, planeMasks, planes, pixels, n);
}

// Points the level table at the program colours' cells and writes their colours there. It does so
// just when the overlay set is in use, because otherwise the program colours are shared read-only
// entries that must not be stored into. The pixels in xColors have to be assigned beforehand.
int set_up_auxcolors(DrawContext &c) {
    const DisplayVars &v = *c.vars;
    if (!v.dynamicColors || !v.overlayColorCount) return 0;
    for (int i = 0; i < SPEC_COLORS; i++) c.mapColors[i] = c.colors[static_cast<size_t>(i % COLOR_COUNT)];
    XXStoreColors(c, c.xColors.data(), COLOR_COUNT);
    return 0;
}

// Repeats the colours at the pixels where one of the first two planes is lit, so that a single lit
// plane changes nothing on screen. With pixel 5 and masks 64 and 128 it writes cells 69 and 133,
// but not 197, where both are lit. The caller's array is copied, so its pixels stay without mask
// bits.
void storeUnderPlanes(DrawContext &c, const XColor *colours, int n) {
    const DisplayVars &v = *c.vars;
    if (!v.dynamicColors || v.overlayPlaneCount < 2 || n <= 0) return;
    for (int plane = 0; plane < 2; plane++) {
        std::vector<XColor> under(colours, colours + n);
        for (XColor &colour : under) {
            colour.pixel |= c.overlayMask[static_cast<size_t>(plane)];
            colour.flags = DoRed | DoGreen | DoBlue;
        }
        XXStoreColors(c, under.data(), n);
    }
}

int set_up_overlay(DrawContext &c) {
    DisplayVars &v = *c.vars;
    set_up_bg(c);
    if (!v.dynamicColors || !v.overlayColorCount || c.overlay1DMask == 0) return 0;
    storeUnderPlanes(c, c.xColors.data(), COLOR_COUNT);
    // Where the planes are lit, the overlay colour shows whatever lies
    // below.
    std::vector<XColor> over;
    XColor shown = c.xColors[static_cast<size_t>(v.ovColor % COLOR_COUNT)];
    for (unsigned long pixel : c.storeColors) {
        // Sets the bits of the whole overlay mask at once: pixel 5 with masks 64 and 128 becomes
        // 197. storeUnderPlanes fills the cells with one plane lit, so with two planes the two
        // steps write different cells.
        shown.pixel = pixel | c.overlay1DMask;
        shown.flags = DoRed | DoGreen | DoBlue;
        over.push_back(shown);
    }
    XXStoreColors(c, over.data(), static_cast<int>(over.size()));
    // With useXOR at 0, passing figures are drawn through the planes, so the axes, zoom and zero
    // lines take the overlay colour as well.
    if (v.useXOR == 0) {
        for (int &axis : v.axisColor) axis = v.ovColor;
        v.zoomColor = v.zeroColor = v.ovColor;
    }
    return 0;
}

// Copies the colours of the default colormap into the same pixel numbers of the program's own one.
// mirrorCells is empty unless that own colormap is in use, and then nothing happens. The cells
// must have been allocated read/write in c.cmap, or the store would be refused.
void mirrorDefaultColours(DrawContext &c) {
    if (c.mirrorCells.empty()) return;
    const Colormap standard = DefaultColormap(c.display, DefaultScreen(c.display));
    std::vector<XColor> copies(c.mirrorCells.size());
    for (size_t i = 0; i < copies.size(); i++) {
        copies[i].pixel = c.mirrorCells[i];
        copies[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(c.display, standard, copies.data(), static_cast<int>(copies.size()));
    XStoreColors(c.display, c.cmap, copies.data(), static_cast<int>(copies.size()));
}

int set_colormap(DrawContext &c, Window window) {
    // The toolkit may have taken new colours for the window: they show the
    // same under this colormap.
    mirrorDefaultColours(c);
    XSetWindowColormap(c.display, window, c.cmap);
    // The window manager reads the colormap of the top-level window, and
    // a list of the windows below it that have colormaps of their own.
    const Window top = topLevelWindow(c.display, window);
    if (top != window) {
        XSetWindowColormap(c.display, top, c.cmap);
        // Each window once, however often it is shown.
        Window *listed = nullptr;
        int count = 0;
        std::vector<Window> windows;
        // The property may not exist yet; the list then stays empty and the window becomes its
        // first entry. The array belongs to Xlib, so it is copied before being freed.
        if (XGetWMColormapWindows(c.display, top, &listed, &count) && listed) {
            windows.assign(listed, listed + count);
            XFree(listed);
        }
        if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
            windows.push_back(window);
            XSetWMColormapWindows(c.display, top, windows.data(), static_cast<int>(windows.size()));
        }
    }
    // Sends the requests at once instead of leaving them in Xlib's buffer until something else
    // flushes it.
    XFlush(c.display);
    return 0;
}

// Gives the toolkit colours as hex text rather than pixels, so they do not depend on which
// colormap the pixels belong to. The caller picks the background by index; text and insertion
// cursor use colour 0 and the selection colour 7.
tk::TextColours textColours(const DrawContext &c, int background) {
    auto colour = [&c](int i) { return hexColour(c.xColors[static_cast<size_t>(i)]); };
    tk::TextColours t;
    t.background = colour(background);
    t.foreground = t.selectForeground = t.insert = colour(0);
    t.selectBackground = colour(7);
    return t;
}

// ---- Swatches ---------------------------------------------------------------------

int set_up_palette(DrawContext &c, tk::App &app) {
    DisplayVars &v = *c.vars;
    if (!v.useServerImages || !c.display || !c.window) return 0;
    // Made once: the images stay with the interpreter.
    if (app.getVar("::vl::paletteMade") == "1") return 0;
    // The mark is set before the first image is made, so a run that fails part way is not repeated
    // either.
    app.setVar("::vl::paletteMade", "1");
    const int cellX = std::max(v.globalCellX, 1), cellY = std::max(v.globalCellY, 1);
    // With a cell of 8 by 13 the image is 112 wide and 13 * 3 / 2 + 4 = 23 high, the division
    // rounding down. The lower bound of 1 on the cell sizes keeps both figures positive.
    const int width = 14 * cellX, height = cellY * 3 / 2 + 4;
    const unsigned long background = c.colors[0], foreground = c.colors[13];
    // A figure drawn in the colour shows as the colour combined with the
    // background (XOR) or as the overlay planes lit.
    auto transient = [&](unsigned long pixel) {
        // XOR over the background leaves pixel ^ background on the screen: 5 over background 3
        // shows as 6. With planes, the same figure shows as the pixel with the overlay bits set.
        return v.useXOR != 0 ? pixel ^ c.bgXColor.pixel : pixel | c.overlay1DMask;
    };
    XGCValues values;
    values.graphics_exposures = False;
    unsigned long mask = GCGraphicsExposures;
    if (c.font) {
        values.font = c.font->fid;
        mask |= GCFont;
    }
    GC gc = XCreateGC(c.display, c.window, mask, &values);
    // The first pass makes the plain swatches, the second the same colours as they look in passing
    // figures. The image names differ in their prefix and end in the colour index.
    for (int set = 0; set < 2; set++)
        for (int i = 0; i < COLOR_COUNT; i++) {
            const std::string &name = colourName(v, i);
            const unsigned long pixel =
                set == 0 ? c.colors[static_cast<size_t>(i)] : transient(c.colors[static_cast<size_t>(i)]);
            const Pixmap pixmap = XCreatePixmap(c.display, c.window, static_cast<unsigned>(width),
                                                static_cast<unsigned>(height), static_cast<unsigned>(c.depth));
            const std::string image = (set == 0 ? "progColorImage" : "progXORColorImage") + std::to_string(i);
            if (!pixmap) {
                fprintf(stderr, "Failed to create color palette.\n");
                v.useServerImages = 0;
                // The GC belongs to this function, so the early returns release it as well as the
                // normal end.
                XFreeGC(c.display, gc);
                return 0;
            }
            XSetForeground(c.display, gc, background);
            XFillRectangle(c.display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XSetForeground(c.display, gc, foreground);
            // An X outline covers one pixel more than the width and height given, so one is taken
            // off to keep the right and bottom edges inside the pixmap.
            XDrawRectangle(c.display, pixmap, gc, 0, 0, static_cast<unsigned>(width - 1),
                           static_cast<unsigned>(height - 1));
            XDrawString(c.display, pixmap, gc, cellX / 2, height - cellY / 2, name.c_str(),
                        shownLength(c.font, cellX, cellX / 2, width, name.size()));
            // The swatch takes the last three of the 14 cells. With 8 by 13 cells it starts at x
            // 88 and is 20 wide, which leaves four pixels on the right, and runs from y 4 for 16
            // rows within the height of 23.
            const int sx = 11 * cellX, sy = 4, sw = 3 * cellX - 4, sh = cellY + 3;
            XSetForeground(c.display, gc, pixel);
            XFillRectangle(c.display, pixmap, gc, sx, sy, static_cast<unsigned>(sw), static_cast<unsigned>(sh));
            XSetForeground(c.display, gc, foreground);
            XDrawRectangle(c.display, pixmap, gc, sx, sy, static_cast<unsigned>(sw), static_cast<unsigned>(sh));
            if (!app.pixmapImage(image, pixmap, width, height)) {
                // Without an image to use it, the pixmap is still ours to free. After a success it
                // is left alone, because the image goes on showing it.
                XFreePixmap(c.display, pixmap);
                fprintf(stderr, "Failed to create color palette.\n");
                v.useServerImages = 0;
                XFreeGC(c.display, gc);
                return 0;
            }
            if (v.verbose) {
                if (set == 0)
                    fprintf(stderr, "Created image %s.\n", name.c_str());
                else
                    fprintf(stderr, "Created image (bg)^(%s).\n", name.c_str());
            }
        }
    XFreeGC(c.display, gc);
    return 0;
}

// ---- Listings ---------------------------------------------------------------------

int dump_colors(const DrawContext &c) {
    const DisplayVars &v = *c.vars;
    // Both ramps plus the program colours, whether or not the latter have cells in storeColors.
    // The loop below finds the pixel for each number from the arrays that apply.
    const int cells = v.minusColorCount + v.plusColorCount + COLOR_COUNT;
    const int planes = v.overlayPlaneCount;
    auto line = [&c](int number, unsigned long pixel, const char *mask) {
        XColor colour;
        colour.pixel = pixel;
        XQueryColor(c.display, c.cmap, &colour);
        // Shows the pixel's bytes as they lie in memory, so the bit order in the listing follows
        // the machine's byte order.
        const std::string bits = bconvert(reinterpret_cast<const unsigned char *>(&pixel), sizeof pixel);
        fprintf(stderr, "Color %3d (%s) %s R=%6d G=%6d B=%6d\n", number, bits.c_str(), mask, colour.red, colour.green,
                colour.blue);
    };
    for (int i = 0; i < cells; i++) {
        // The cells of the scheme in use: the stored ones, or the ramps'
        // and the program colours' shared pixels.
        unsigned long pixel = 0;
        // With overlay colours, storeColors covers the whole range; with ramps alone it ends
        // before the program colours; with static colours it is empty. For ramps of 10 and 10 and
        // no stored cells, number 14 reads plusXColors[4] and number 20 reads colors[0].
        if (static_cast<size_t>(i) < c.storeColors.size())
            pixel = c.storeColors[static_cast<size_t>(i)];
        else if (i < v.minusColorCount)
            pixel = c.minusXColors[static_cast<size_t>(i)].pixel;
        else if (i < v.minusColorCount + v.plusColorCount)
            pixel = c.plusXColors[static_cast<size_t>(i - v.minusColorCount)].pixel;
        else
            pixel = c.colors[static_cast<size_t>(i - v.minusColorCount - v.plusColorCount)];
        fprintf(stderr, "\n");
        // The listing goes from both planes lit down to none, so the lines for one cell stand
        // together. Planes beyond the second are not listed.
        if (planes >= 2) {
            line(i + 1, pixel | c.overlayMask[0] | c.overlayMask[1], "Mask(1|2)");
            line(i + 1, pixel | c.overlayMask[1], "Mask(2)  ");
        }
        if (planes >= 1) line(i + 1, pixel | c.overlayMask[0], "Mask(1)  ");
        line(i + 1, pixel, "Mask(0)  ");
    }
    return 0;
}

// Prints the children and then goes down into each of them, indenting by three columns a level. A
// window that can no longer be queried gives a message and a return of 1, but the recursive call's
// result is ignored, so its siblings are still listed.
int show_win_tree(Display *display, Window window, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        fprintf(stderr, "XTree Query Failed.\n");
        return 1;
    }
    // The list is copied and Xlib's memory freed before going deeper, so none of it is held during
    // the recursion.
    const std::vector<Window> list(children, children + count);
    if (children) XFree(children);
    fprintf(stderr, "Window %lu has %d children;\n", window, static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); i++) {
        fprintf(stderr, "%*s| %3d. %lu\n", 3 * depth, "", static_cast<int>(i + 1), list[i]);
        show_win_tree(display, list[i], depth + 1);
    }
    return 0;
}

// ---- Set-up -----------------------------------------------------------------------

int try_colors(DrawContext &c) {
    DisplayVars &v = *c.vars;
    if (v.verbose) fprintf(stderr, "Creating Text CMS.\n");
    if (!v.dynamicColors) {
        // Drops what a failed or earlier dynamic attempt left, so that mirrorDefaultColours and
        // dump_colors do not act on cells that are not in use.
        c.storeColors.clear();
        c.mirrorCells.clear();
        c.overlay1DMask = 0;
        staticProgramColours(c);
        set_up_color2d(c);
        set_up_bg(c);
        makeGC(c);
        return 0;
    }
    const bool overlay = v.overlayColorCount > 0;
    const int ramps = v.minusColorCount + v.plusColorCount;
    const int cells = ramps + (overlay ? COLOR_COUNT : 0);
    // A colormap of the program's own shows the default colormap's colours
    // at the same pixels everywhere but in the display's own cells, which
    // take the top of the map: the toolkit's windows, whose colours come
    // from the default colormap, look the same under either.
    const int planes = std::clamp(v.overlayPlaneCount, 0, 32);
    std::vector<unsigned long> mirror;
    if (c.virtColorFlag) {
        XWindowAttributes a;
        XGetWindowAttributes(c.display, c.window, &a);
        // Each plane doubles the entries a cell takes up. 40 cells with 2 planes need 160, which
        // in a map of 256 leaves 96 to mirror the default colormap.
        const long needed = static_cast<long>(cells) << planes;
        const long count = static_cast<long>(a.visual->map_entries) - needed;
        mirror.assign(static_cast<size_t>(std::max(count, 0L)), 0);
        // Too few mirrored cells counts as a failure, so that the caller tries again with smaller
        // counts. The mirror cells are claimed before the display's own, which leaves exactly the
        // needed entries free for those.
        if (count < v.virtColorOffset ||
            (count > 0 && !XXAllocColorCells(c, False, nullptr, 0, mirror.data(), static_cast<unsigned>(count)))) {
            fprintf(stderr, "Failed to allocate offset colors.\n");
            return 1;
        }
    }
    c.overlay1DMask = 0;
    // An earlier attempt may have had more planes. Its masks are cleared so that no old bit gets
    // into the pixels built from them later.
    c.overlayMask.fill(0);
    c.storeColors.assign(static_cast<size_t>(cells), 0);
    if (cells > 0) {
        if (v.verbose)
            fprintf(stderr, "Allocating %d %s colors. Overlay Planes: %d\n", cells, "dynamic", v.overlayPlaneCount);
        // The planes need not be adjacent bits, so later code must combine the returned masks and
        // not compute them by shifting. storeColors receives the base pixels, with no plane lit.
        if (!XXAllocColorCells(c, False, c.overlayMask.data(), static_cast<unsigned>(planes), c.storeColors.data(),
                               static_cast<unsigned>(cells))) {
            // A later attempt starts again from a colormap without these.
            if (!mirror.empty()) XFreeColors(c.display, c.cmap, mirror.data(), static_cast<int>(mirror.size()), 0);
            c.storeColors.clear();
            return 1;
        }
        for (int i = 0; i < planes; i++) {
            // Masks 64 and 128 add up to 192 here, the value that lights the whole overlay.
            c.overlay1DMask |= c.overlayMask[static_cast<size_t>(i)];
            if (v.verbose) fprintf(stderr, "Overlay %d: %lu\n", i + 1, c.overlayMask[static_cast<size_t>(i)]);
        }
        if (v.verbose) fprintf(stderr, "1D Overlay Mask: %lu\n", c.overlay1DMask);
    }

    // Cells: the negative ramp, the positive ramp, then (overlay colours)
    // the program colours, the first of which is the background.
    size_t at = 0;
    // The index runs on through both ramps, so after ramps of 10 and 10 it stands at 20, the cell
    // of program colour 0. The order must match the one dump_colors assumes.
    for (int i = 0; i < v.minusColorCount; i++) c.minusXColors[static_cast<size_t>(i)].pixel = c.storeColors[at++];
    for (int i = 0; i < v.plusColorCount; i++) c.plusXColors[static_cast<size_t>(i)].pixel = c.storeColors[at++];
    if (overlay) {
        for (int i = 0; i < COLOR_COUNT; i++) {
            XColor &colour = c.xColors[static_cast<size_t>(i)];
            // Parsing gives red, green and blue without allocating anything; the cell comes from
            // storeColors below. An unknown name becomes white instead of failing the attempt.
            if (!XParseColor(c.display, c.cmap, colourName(v, i).c_str(), &colour))
                XParseColor(c.display, c.cmap, "white", &colour);
            colour.flags = DoRed | DoGreen | DoBlue;
            colour.pixel = c.storeColors[at + static_cast<size_t>(i)];
            c.colors[static_cast<size_t>(i)] = colour.pixel;
        }
        c.bgXColor.pixel = c.storeColors[at];
    } else {
        // The program colours as shared colours of the same colormap.
        if (v.verbose) fprintf(stderr, "Creating Generic CMS.\n");
        staticProgramColours(c);
    }
    // Handed over once the allocations have succeeded. In the default colormap the list is empty,
    // which makes the next call do nothing.
    c.mirrorCells = std::move(mirror);
    mirrorDefaultColours(c);
    // These steps need the pixels assigned above. The overlay comes after the program colours and
    // ramps are set, and the GC last, since it takes its foreground and background from the
    // finished colour table.
    set_up_auxcolors(c);
    set_up_color2d(c);
    set_up_overlay(c);
    makeGC(c);
    return 0;
}

// Chooses the colormap and lowers the demands until try_colors succeeds. tryVirtColors 0 stays
// with the default colormap, 1 tries it first and then one of the program's own, and other values
// go straight to the latter. Whichever way is taken, the last resort is static colours, so the
// result is 0.
int set_up_colors(DrawContext &c) {
    DisplayVars &v = *c.vars;
    const Colormap standard = DefaultColormap(c.display, DefaultScreen(c.display));
    c.cmap = standard;
    c.virtColorFlag = 0;
    bool done = false;
    if (v.tryVirtColors == 0) {
        if (v.verbose) fprintf(stderr, "Starting with default colormap.\n");
        if (try_colors(c) != 0) {
            fprintf(stderr,
                    "Failed default color initialization;\n 1. Consider using option '-virt Sometimes'.\n"
                    " 2. Consider using option '-static'.\nStarting in Static Color Mode.\n");
            switchToStatic(v);
            // The result needs no check: after switchToStatic, try_colors takes the branch that
            // returns 0.
            try_colors(c);
        }
        done = true;
    } else if (v.tryVirtColors == 1) {
        if (v.verbose) fprintf(stderr, "First try with default colormap.\n");
        if (try_colors(c) == 0) {
            done = true;
        } else {
            fprintf(stderr, "Failed default color initialization;\n trying virtual colormap ...\n");
            if (v.verbose) fprintf(stderr, "Retrying with virtual colormap.\n");
        }
    } else if (v.verbose) {
        fprintf(stderr, "Starting with virtual colormap.\n");
    }
    if (!done) {
        XWindowAttributes a;
        XGetWindowAttributes(c.display, c.window, &a);
        c.cmap = XCreateColormap(c.display, c.window, a.visual, AllocNone);
        c.virtColorFlag = 1;
        // The retries below shrink the ramps. Static mode needs no private cells, so it can have
        // the full counts back.
        const int savedPlus = v.plusColorCount, savedMinus = v.minusColorCount;
        bool ok = false;
        // Planes are given up first, as each one halves the need, and then one colour from each
        // ramp per round. From 20 and 20 colours with 2 planes the attempts go to 1 plane, no
        // plane, then 19 and 19. Ramps that are both empty end the loop, or skip it altogether.
        while (!ok && (v.plusColorCount > 0 || v.minusColorCount > 0)) {
            if (try_colors(c) == 0) {
                ok = true;
                break;
            }
            fprintf(stderr, " %s Notice: Failed to Allocate %d Colors and %d Plane(s);\n", v.progName.c_str(),
                    v.plusColorCount + v.minusColorCount, v.overlayPlaneCount);
            fprintf(stderr, "Retrying color allocation ...\n");
            if (v.overlayPlaneCount > 0) {
                v.overlayPlaneCount--;
            } else {
                if (v.plusColorCount > 0) v.plusColorCount--;
                if (v.minusColorCount > 0) v.minusColorCount--;
            }
            // Without planes the program colours need no private cells either, so they become
            // shared ones, and passing figures change to XOR.
            if (v.overlayPlaneCount == 0) {
                v.overlayColorCount = 0;
                v.useXOR = 2;
            }
        }
        if (!ok) {
            fprintf(stderr, "Retrying in Static Color Mode.\n");
            v.plusColorCount = savedPlus;
            v.minusColorCount = savedMinus;
            c.virtColorFlag = 0;
            // The window has not been given this colormap yet, since set_colormap runs after the
            // choice is final. Freeing it also gives back any cells allocated in it.
            XFreeColormap(c.display, c.cmap);
            c.cmap = standard;
            switchToStatic(v);
            try_colors(c);
        }
    }
    // The default colormap needs no such step; one of the program's own must be attached to the
    // window and announced to the window manager before its colours can show.
    if (c.virtColorFlag) set_colormap(c, c.window);
    if (v.debugFlag) {
        dump_colors(c);
        // The frame's windows: from the top-level window that holds the canvas.
        show_win_tree(c.display, topLevelWindow(c.display, c.window), 0);
    }
    if (v.verbose) {
        fprintf(stderr, "Succeeded with %s %s colormap.\n", c.virtColorFlag ? "virtual" : "default",
                v.dynamicColors ? "dynamic" : "static");
        fprintf(stderr, "Using %d Colors and %d Plane(s);\n", v.plusColorCount + v.minusColorCount,
                v.overlayPlaneCount);
    }
    return 0;
}

}  // namespace vl::lumsket
