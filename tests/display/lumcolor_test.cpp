// The display's colour schemes on the servers they meet: writable cells on
// an 8-bit PseudoColor screen (in the default colormap, in a private one,
// with an overlay plane), and the fall back to shared colours where the
// screen has no writable cells (TrueColor).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "background.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using vltest::has;

TEST(LumsketColours, DynamicCellsPrivateColormapsAndTheStaticFallback) {
    struct Case {
        std::string screen, options;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"640x480x8",
         "-nostatic",
         {"Allocating 32 dynamic colors. Overlay Planes: 0\n",
          "Succeeded with default dynamic colormap.\nUsing 32 Colors and 0 Plane(s);\n"}},
        {"640x480x8",
         "-nostatic -virt Always",
         {"Starting with virtual colormap.\n", "Succeeded with virtual dynamic colormap.\n"}},
        // An overlay plane doubles every cell; the program colours get cells
        // of their own.
        {"640x480x8",
         "-nostatic -XOR Never",
         {"Allocating 46 dynamic colors. Overlay Planes: 1\n", "Using 32 Colors and 1 Plane(s);\n"}},
        {"640x480x24",
         "-nostatic",
         {"Failed default color initialization;\n", "Starting in Static Color Mode.\n",
          "Succeeded with default static colormap.\n"}},
        {"640x480x24",
         "-nostatic -virt Always",
         {"Retrying in Static Color Mode.\n",
          "Succeeded with default static colormap.\n"
          "Using 32 Colors and 0 Plane(s);\n"}},
        {"640x480x24", "", {"Starting with default colormap.\n", "Succeeded with default static colormap.\n"}},
    };
    for (const auto &c : cases) {
        vltest::Xvfb x({"-screen", "0", c.screen});
        ASSERT_TRUE(x.running());
        Display *dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        {
            vltest::TempDir dir;
            vltest::Shape plane;
            plane.stream = false;
            vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
            tkdriver::NoticeAnswerer notices(x.display());
            vltest::Background display(dir, x.display(), "lumsket -verb -tk disp -in two.ft2 -read -draw " + c.options,
                                       "lum");
            ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
            const std::string err = display.errors();
            for (const auto &line : c.said) EXPECT_TRUE(has(err, line)) << c.screen << " " << c.options << "\n" << line;
            kill(display.pid(), SIGTERM);
            display.ended(true);
        }
        XCloseDisplay(dpy);
    }
}

// A cone whose contours cross the middle third of the data box, where the
// zoom box of "z" lies.
void writeCone(const std::string &path) {
    constexpr int NX = 64, NY = 48;
    vltest::Shape shape;
    shape.x = NX;
    shape.y = NY;
    shape.stream = false;
    std::vector<float> data;
    for (int y = 1; y <= NY; y++)
        for (int x = 1; x <= NX; x++)
            data.push_back(static_cast<float>(std::max(0.0, 100 - 6 * std::hypot(x - NX / 2.0, y - NY / 2.0))));
    vltest::writeVl(path, vltest::makeHeader(shape), data);
}

// A window's pixel values as the server holds them.
struct Pixels {
    int width = 0, height = 0;
    Colormap colormap = 0;
    std::vector<unsigned long> values;
    unsigned long at(int x, int y) const { return values[static_cast<size_t>(y * width + x)]; }
};

Pixels grabPixels(Display *dpy, Window w) {
    XSync(dpy, False);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    XImage *image =
        XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    Pixels p;
    if (!image) {
        ADD_FAILURE() << "no image of window " << w;
        return p;
    }
    p.width = a.width;
    p.height = a.height;
    p.colormap = a.colormap;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) p.values.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return p;
}

// The 8-bit red, green and blue of a pixel in the colormap.
std::array<int, 3> rgbOf(Display *dpy, Colormap colormap, unsigned long pixel) {
    XColor cell;
    cell.pixel = pixel;
    XQueryColor(dpy, colormap, &cell);
    return {cell.red >> 8, cell.green >> 8, cell.blue >> 8};
}

// A link verb's reply; its round trip also waits until the display has
// served every event sent before it.
std::string ask(const std::string &display, const std::string &script) {
    vltest::TempDir wishDir;
    tkpeer::Wish wish(wishDir, display,
                      "wm withdraw .\nafter 20000 exit\nif {[catch {send disp {" + script +
                          "}} m]} {puts \"ERROR: $m\"} else {puts $m}\nexit\n");
    wish.ended(true);
    return wish.output();
}

void xdotool(const std::string &display, const std::string &words) {
    ASSERT_EQ(vltest::run("DISPLAY=" + display + " xdotool " + words).status, 0) << words;
}

// The zoom box of "z" and the trace of a click in "h" mode, drawn and taken
// off again: on overlay planes a figure lights planes of the cells below it
// (they show the overlay colour) and clearing them leaves every pixel as it
// was; without planes the figure is XORed in and XORed out.
TEST(LumsketColours, TransientFiguresComeOffLeavingThePictureAsItWas) {
    struct Case {
        std::string screen, options;
        bool planes;  // drawn on overlay planes, else XORed
    };
    const Case cases[] = {
        {"640x480x8", "-nostatic -XOR Never", true},
        {"640x480x8", "-nostatic -XOR Never -planes 2 -virt Always", true},
        {"640x480x8", "-nostatic -XOR Sometimes", false},
        {"640x480x8", "-nostatic -XOR Always", false},
        {"640x480x24", "-nostatic -XOR Never", false},
    };
    const std::array<int, 3> yellow = {255, 255, 0};  // the active 1D colour, which the planes show
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen + " " + c.options);
        vltest::Xvfb x({"-screen", "0", c.screen});
        ASSERT_TRUE(x.running());
        Display *dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        {
            vltest::TempDir dir;
            writeCone(dir.file("cone.ft2"));
            tkdriver::NoticeAnswerer notices(x.display());
            vltest::Background display(dir, x.display(),
                                       "timeout -s KILL 60 lumsket -read -draw -tk disp -size 600 440 -in cone.ft2 "
                                       "-draw -plev 6 -nlev 0 -hi 10 -verb " +
                                           c.options,
                                       "lum");
            ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
            const Window w = vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas");
            ASSERT_NE(w, 0u);
            const std::string id = std::to_string(w);
            // The pointer in first: the focus frame is drawn before the picture is taken.
            xdotool(x.display(), "mousemove --window " + id + " 300 220");
            ask(x.display(), "getZoom");
            const Pixels before = grabPixels(dpy, w);

            // Where figures are compared: first the whole canvas.
            std::array<int, 4> area = {0, before.width - 1, 0, before.height - 1};
            auto inside = [&](size_t i) {
                const int px = static_cast<int>(i) % before.width, py = static_cast<int>(i) / before.width;
                return px >= area[0] && px <= area[1] && py >= area[2] && py <= area[3];
            };
            auto check = [&](const std::string &figure, const std::string &draw, const std::string &undraw, bool box) {
                SCOPED_TRACE(figure);
                xdotool(x.display(), draw);
                ask(x.display(), "getZoom");
                const Pixels drawn = grabPixels(dpy, w);
                size_t changed = 0, unlit = 0;
                std::map<unsigned long, size_t> differences;
                int x1 = before.width, x2 = -1, y1 = before.height, y2 = -1;
                for (size_t i = 0; i < before.values.size(); i++) {
                    const unsigned long was = before.values[i], now = drawn.values[i];
                    if (was == now || !inside(i)) continue;
                    changed++;
                    differences[was ^ now]++;
                    const int px = static_cast<int>(i) % before.width, py = static_cast<int>(i) / before.width;
                    x1 = std::min(x1, px), x2 = std::max(x2, px), y1 = std::min(y1, py), y2 = std::max(y2, py);
                    // Planes only lit, never cleared; lit, they show the overlay colour.
                    if (c.planes) unlit += (now & was) != was || rgbOf(dpy, drawn.colormap, now) != yellow;
                }
                EXPECT_EQ(unlit, 0u);
                EXPECT_GT(changed, 100u);
                if (box) {
                    // Only the box's outline, in one colour: one planes'
                    // mask, or one XOR value.
                    EXPECT_GT(x2 - x1, 100);
                    EXPECT_EQ(changed, static_cast<size_t>(2 * (x2 - x1 + 1) + 2 * (y2 - y1 + 1) - 4));
                    EXPECT_EQ(differences.size(), 1u);
                }
                xdotool(x.display(), undraw);
                ask(x.display(), "getZoom");
                const Pixels after = grabPixels(dpy, w);
                size_t different = 0;
                for (size_t i = 0; i < before.values.size(); i++)
                    different += inside(i) && before.values[i] != after.values[i];
                EXPECT_EQ(different, 0u);
                return std::array<int, 4>{x1, x2, y1, y2};
            };
            // The zoom box on the middle third: at least its four sides.
            // The zoom box on the middle third of the data box; the status
            // line above the box, which changes with the mode, is no
            // transient figure.
            const auto [bx1, bx2, by1, by2] =
                check("zoom box", "key --window " + id + " z", "key --window " + id + " e", true);
            area = {bx1 - (bx2 - bx1) + 2, bx2 + (bx2 - bx1) - 2, by1 - (by2 - by1) + 2, by2 + (by2 - by1) - 2};
            check("trace", "key --window " + id + " h mousemove --window " + id + " 300 200 click 1",
                  "key --window " + id + " 1", false);
            kill(display.pid(), SIGTERM);
            display.ended(true);
        }
        XCloseDisplay(dpy);
    }
}

// The top-level window (a child of the root) that holds the window.
Window topLevelOf(Display *dpy, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root || !parent) return w;
        w = parent;
    }
}

// With a colormap of the display's own, the frame's panel and a pop-up
// made later (the file pop-up, black on cyan) show their colours through
// that colormap: the window manager installs it for all of them at once.
TEST(LumsketColours, PanelsAndPopupsShareThePrivateColormap) {
    vltest::Xvfb x({"-screen", "0", "1024x768x8"});
    ASSERT_TRUE(x.running());
    Display *dpy = XOpenDisplay(x.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        vltest::TempDir dir;
        writeCone(dir.file("cone.ft2"));
        tkdriver::NoticeAnswerer notices(x.display());
        vltest::Background display(
            dir, x.display(),
            "timeout -s KILL 60 lumsket -read -draw -tk disp -in cone.ft2 -draw -verb -nostatic -virt Always", "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        ASSERT_TRUE(vltest::has(display.errors(), "Succeeded with virtual dynamic colormap.")) << display.errors();
        const Window root = DefaultRootWindow(dpy);
        const Window canvas = vltest::findNamed(dpy, root, "canvas");
        ASSERT_NE(canvas, 0u);
        XWindowAttributes a;
        XGetWindowAttributes(dpy, canvas, &a);
        const Colormap own = a.colormap;
        ASSERT_NE(own, DefaultColormap(dpy, DefaultScreen(dpy)));

        auto colormapOf = [&](Window w) {
            XWindowAttributes wa;
            XGetWindowAttributes(dpy, w, &wa);
            return wa.colormap;
        };
        EXPECT_EQ(colormapOf(topLevelOf(dpy, canvas)), own);
        xdotool(x.display(), "key --window " + std::to_string(canvas) + " S");
        ask(x.display(), "getZoom");
        Window update = 0;
        for (int i = 0; i < 100 && !update; i++, usleep(50000)) update = tkdriver::findShown(dpy, root, "Update");
        ASSERT_NE(update, 0u);
        const Window popup = topLevelOf(dpy, update);
        ASSERT_NE(popup, topLevelOf(dpy, canvas));
        EXPECT_EQ(colormapOf(popup), own);
        EXPECT_EQ(colormapOf(update), own);
        // The cyan of its button row, read through the colormap it shows with.
        Window rootOut = 0, row = 0, *children = nullptr;
        unsigned n = 0;
        ASSERT_TRUE(XQueryTree(dpy, update, &rootOut, &row, &children, &n));
        if (children) XFree(children);
        const Pixels p = grabPixels(dpy, row);
        size_t cyan = 0;
        std::map<unsigned long, std::array<int, 3>> known;
        for (unsigned long pixel : p.values) {
            auto found = known.find(pixel);
            if (found == known.end()) found = known.emplace(pixel, rgbOf(dpy, own, pixel)).first;
            cyan += found->second == std::array<int, 3>{0, 255, 255};
        }
        EXPECT_GT(cyan, p.values.size() / 4) << cyan << " of " << p.values.size();
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
    XCloseDisplay(dpy);
}

}  // namespace
