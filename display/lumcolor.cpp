// The display's colour set-up: writable colour cells for the contour ramps
// and the background (-nostatic), in the screen's default colormap or a
// colormap of the program's own (-virt), with overlay planes when asked;
// or shared read-only colours, which cannot fail and end every fallback.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

#include "display/lumdraw.h"

namespace vl::lumsket {

namespace {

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
        if (XAllocNamedColor(c.display, c.cmap, colourName(v, i).c_str(), &colour, &exact))
            colour.flags = DoRed | DoGreen | DoBlue;
        c.colors[static_cast<size_t>(i)] = colour.pixel;
    }
    for (int i = 0; i < SPEC_COLORS; i++) {
        c.specXColors[i] = c.xColors[static_cast<size_t>(i % COLOR_COUNT)];
        c.mapColors[i] = c.colors[static_cast<size_t>(i % COLOR_COUNT)];
    }
}

void switchToStatic(DisplayVars &v) {
    v.dynamicColors = 0;
    v.tryVirtColors = 0;
    v.overlayColorCount = 0;
    v.overlayPlaneCount = 0;
    v.useXOR = 2;
    v.ovColor = v.activeColor;
}

void makeGC(DrawContext &c) {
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
    c.currentFG = 13;
}

// Gives the window the display's colormap and lists it for the window
// manager.
void set_colormap(DrawContext &c, Window window) {
    Window top = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(c.display, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || !parent) break;
        top = parent;
    }
    Atom list = XInternAtom(c.display, "WM_COLORMAP_WINDOWS", False);
    XChangeProperty(c.display, top, list, XA_WINDOW, 32, PropModeAppend, reinterpret_cast<unsigned char *>(&window), 1);
    XSetWindowColormap(c.display, window, c.cmap);
}

}  // namespace

int try_colors(DrawContext &c) {
    DisplayVars &v = *c.vars;
    if (!v.dynamicColors) {
        staticProgramColours(c);
        set_up_bg(c);
        set_up_color2d(c);
        makeGC(c);
        return 0;
    }
    const int overlay = v.overlayColorCount > 0 ? 1 : 0;
    const int cells = v.minusColorCount + v.plusColorCount + 1 + (overlay ? COLOR_COUNT - 1 : 0);
    // A colormap of the program's own starts with the default colormap's
    // first cells, so that other windows keep their colours over it.
    if (c.virtColorFlag && v.virtColorOffset > 0) {
        const Colormap standard = DefaultColormap(c.display, DefaultScreen(c.display));
        const int n = std::min(v.virtColorOffset, 256);
        std::vector<XColor> copies(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            copies[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
            copies[static_cast<size_t>(i)].flags = DoRed | DoGreen | DoBlue;
        }
        XQueryColors(c.display, standard, copies.data(), n);
        std::vector<unsigned long> pixels(static_cast<size_t>(n));
        if (!XAllocColorCells(c.display, c.cmap, True, nullptr, 0, pixels.data(), static_cast<unsigned>(n))) {
            fprintf(stderr, "Failed to allocate offset colors.\n");
            return 1;
        }
        for (int i = 0; i < n; i++) copies[static_cast<size_t>(i)].pixel = pixels[static_cast<size_t>(i)];
        XStoreColors(c.display, c.cmap, copies.data(), n);
    }
    if (v.verbose)
        fprintf(stderr, "Allocating %d %s colors. Overlay Planes: %d\n", cells, "dynamic", v.overlayPlaneCount);
    c.storeColors.assign(static_cast<size_t>(cells), 0);
    const int planes = std::clamp(v.overlayPlaneCount, 0, 32);
    if (!XAllocColorCells(c.display, c.cmap, False, c.overlayMask.data(), static_cast<unsigned>(planes),
                          c.storeColors.data(), static_cast<unsigned>(cells)))
        return 1;
    c.overlay1DMask = 0;
    for (int i = 0; i < planes; i++) {
        c.overlay1DMask |= c.overlayMask[static_cast<size_t>(i)];
        if (v.verbose) fprintf(stderr, "Overlay %d: %lu\n", i + 1, c.overlayMask[static_cast<size_t>(i)]);
    }
    if (v.verbose) fprintf(stderr, "1D Overlay Mask: %lu\n", c.overlay1DMask);

    // Cells: the negative ramp, the positive ramp, the background (which
    // program colour 0 shares with overlay colours), the program colours.
    size_t at = 0;
    for (int i = 0; i < v.minusColorCount; i++) c.minusXColors[static_cast<size_t>(i)].pixel = c.storeColors[at++];
    for (int i = 0; i < v.plusColorCount; i++) c.plusXColors[static_cast<size_t>(i)].pixel = c.storeColors[at++];
    const size_t background = at;
    if (overlay) {
        for (int i = 0; i < COLOR_COUNT; i++) {
            XColor &colour = c.xColors[static_cast<size_t>(i)];
            if (!XParseColor(c.display, c.cmap, colourName(v, i).c_str(), &colour))
                XParseColor(c.display, c.cmap, "white", &colour);
            colour.flags = DoRed | DoGreen | DoBlue;
            colour.pixel = c.storeColors[background + static_cast<size_t>(i)];
            c.colors[static_cast<size_t>(i)] = colour.pixel;
            XStoreColor(c.display, c.cmap, &colour);
        }
        for (int i = 0; i < SPEC_COLORS; i++) c.mapColors[i] = c.colors[static_cast<size_t>(i % COLOR_COUNT)];
        c.bgXColor = c.xColors[static_cast<size_t>(v.eraseColor % COLOR_COUNT)];
        c.bgXColor.pixel = c.storeColors[background];
        XStoreColor(c.display, c.cmap, &c.bgXColor);
    } else {
        // The program colours as shared colours of the same colormap.
        if (v.verbose) fprintf(stderr, "Creating Generic CMS.\n");
        staticProgramColours(c);
        set_up_bg(c);
    }
    set_up_color2d(c);
    // The overlay planes show the overlay colour over every cell.
    if (planes > 0 && overlay) {
        std::vector<XColor> over;
        XColor shown = c.xColors[static_cast<size_t>(v.ovColor % COLOR_COUNT)];
        for (unsigned long pixel : c.storeColors) {
            shown.pixel = pixel | c.overlay1DMask;
            shown.flags = DoRed | DoGreen | DoBlue;
            over.push_back(shown);
        }
        XStoreColors(c.display, c.cmap, over.data(), static_cast<int>(over.size()));
        if (v.useXOR == 0) {
            for (int &axis : v.axisColor) axis = v.ovColor;
            v.zoomColor = v.zeroColor = v.ovColor;
        }
    }
    makeGC(c);
    return 0;
}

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
        const int savedPlus = v.plusColorCount, savedMinus = v.minusColorCount;
        bool ok = false;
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
            c.cmap = standard;
            switchToStatic(v);
            try_colors(c);
        }
    }
    if (c.virtColorFlag) set_colormap(c, c.window);
    if (v.verbose) {
        fprintf(stderr, "Succeeded with %s %s colormap.\n", c.virtColorFlag ? "virtual" : "default",
                v.dynamicColors ? "dynamic" : "static");
        fprintf(stderr, "Using %d Colors and %d Plane(s);\n", v.plusColorCount + v.minusColorCount,
                v.overlayPlaneCount);
    }
    return 0;
}

}  // namespace vl::lumsket
