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
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "background.h"
#include "readback.h"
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
std::string ask(const std::string &display, const std::string &script) { return readback::replies(display, {script}); }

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

// With a colormap of the display's own, the frame and a pop-up made later
// (the file pop-up, black on cyan) take it, and the toolkit's colours,
// which come from the default colormap, show the same under it: the
// window manager installs it for all of them at once.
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
        EXPECT_EQ(colormapOf(tkdriver::topLevelOf(dpy, canvas)), own);
        // The file pop-up, opened with its key; its Update button once shown.
        auto showLimits = [&] {
            xdotool(x.display(), "key --window " + std::to_string(canvas) + " S");
            ask(x.display(), "getZoom");
            Window shown = 0;
            for (int i = 0; i < 100 && !shown; i++, usleep(50000)) shown = tkdriver::findShown(dpy, root, "Update");
            return shown;
        };
        Window update = showLimits();
        ASSERT_NE(update, 0u);
        const Window popup = tkdriver::topLevelOf(dpy, update);
        ASSERT_NE(popup, tkdriver::topLevelOf(dpy, canvas));
        EXPECT_EQ(colormapOf(popup), own);
        // Its button row and the frame's panel, read through either colormap.
        const Colormap standard = DefaultColormap(dpy, DefaultScreen(dpy));
        Window rootOut = 0, row = 0, *children = nullptr;
        unsigned n = 0;
        ASSERT_TRUE(XQueryTree(dpy, update, &rootOut, &row, &children, &n));
        if (children) XFree(children);
        const Window file = tkdriver::findShown(dpy, root, "File");
        ASSERT_NE(file, 0u);
        for (const Window w : {row, file}) {
            const Pixels p = grabPixels(dpy, w);
            size_t cyan = 0, differing = 0;
            std::map<unsigned long, bool> seen;
            for (unsigned long pixel : p.values) {
                const auto colour = rgbOf(dpy, own, pixel);
                cyan += colour == std::array<int, 3>{0, 255, 255};
                if (seen.emplace(pixel, true).second) differing += colour != rgbOf(dpy, standard, pixel);
            }
            EXPECT_EQ(differing, 0u) << w;
            if (w == row) {
                EXPECT_GT(cyan, p.values.size() / 4) << cyan << " of " << p.values.size();
            }
        }
        // Shown a second time, the pop-up is still named once in the list
        // that its top-level window gives the window manager.
        ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Done"));
        for (int i = 0; i < 100 && tkdriver::findShown(dpy, root, "Update"); i++) usleep(50000);
        update = showLimits();
        ASSERT_NE(update, 0u);
        Window *listed = nullptr;
        int count = 0;
        if (XGetWMColormapWindows(dpy, popup, &listed, &count) && listed) {
            for (int i = 0; i < count; i++)
                EXPECT_EQ(std::count(listed, listed + count, listed[i]), 1) << count << " windows listed";
            XFree(listed);
        }
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
    XCloseDisplay(dpy);
}

// With -svri the colour menus of "1D Drawing" show swatches: each colour
// as drawn, or, for the colours of transient figures, as such a figure
// shows it (here XORed with the erase colour, white).
TEST(LumsketColours, ColourMenusShowSwatchesOfTheColoursAsTheyAreDrawn) {
    vltest::Xvfb x({"-screen", "0", "1024x768x24"});
    ASSERT_TRUE(x.running());
    Display *dpy = XOpenDisplay(x.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        vltest::TempDir dir;
        writeCone(dir.file("cone.ft2"));
        tkdriver::NoticeAnswerer notices(x.display());
        vltest::Background display(
            dir, x.display(),
            "timeout -s KILL 60 lumsket -read -draw -tk disp -in cone.ft2 -draw -svri -colorE white -verb", "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        ASSERT_EQ(ask(x.display(), "cmndKey s"), "okay\n");
        EXPECT_TRUE(vltest::has(display.errors(), "Created image orange.\n")) << display.errors();
        EXPECT_TRUE(vltest::has(display.errors(), "Created image (bg)^(orange).\n"));
        const Window root = DefaultRootWindow(dpy);
        // The menu posted by a click on the choice: the window that shows.
        auto count = [](const Pixels &p, unsigned long pixel) {
            return static_cast<size_t>(std::count(p.values.begin(), p.values.end(), pixel));
        };
        // The menu as drawn, once it shows the pixel (or after a while),
        // and taken down again.
        auto posted = [&](const std::string &choice, unsigned long shows) -> Pixels {
            Window button = 0;
            for (int i = 0; i < 100 && !button; i++, usleep(50000)) button = tkdriver::findShown(dpy, root, choice);
            if (!button) {
                ADD_FAILURE() << "no " << choice;
                return {};
            }
            auto viewable = [&](Window w) {
                XWindowAttributes wa;
                return XGetWindowAttributes(dpy, w, &wa) && wa.map_state == IsViewable;
            };
            std::vector<Window> before;
            for (Window w : vltest::childWindows(dpy, root))
                if (viewable(w)) before.push_back(w);
            XWindowAttributes a;
            XGetWindowAttributes(dpy, button, &a);
            int bx = 0, by = 0;
            Window child;
            XTranslateCoordinates(dpy, button, root, a.width / 2, a.height / 2, &bx, &by, &child);
            // A click that comes while the last menu is still going is
            // lost: clicked again after a while.
            Window menu = 0;
            for (int attempt = 0; attempt < 3 && !menu; attempt++) {
                xdotool(x.display(), "mousemove --sync " + std::to_string(bx) + " " + std::to_string(by + 30) +
                                         " mousemove --sync " + std::to_string(bx) + " " + std::to_string(by) +
                                         " click 1");
                for (int i = 0; i < 40 && !menu; i++, usleep(50000))
                    for (Window w : vltest::childWindows(dpy, root))
                        if (std::find(before.begin(), before.end(), w) == before.end() && viewable(w)) menu = w;
            }
            if (!menu) {
                ADD_FAILURE() << "no menu for " << choice;
                return {};
            }
            Pixels p;
            for (int i = 0; i < 100; i++, usleep(50000))
                if (p = grabPixels(dpy, menu); count(p, shows) > 20) break;
            xdotool(x.display(), "key Escape");
            for (int i = 0; i < 100 && viewable(menu); i++) usleep(50000);
            return p;
        };
        // Orange, violet, dim gray, and the same XORed with white.
        const unsigned long plain[] = {0xffa500, 0xee82ee, 0x696969};
        const Pixels grid = posted("Grid Line Color dimGray", plain[0]);
        const Pixels cursor = posted("Cursor Bar Color magenta", plain[0] ^ 0xffffff);
        ASSERT_FALSE(grid.values.empty());
        ASSERT_FALSE(cursor.values.empty());
        for (unsigned long pixel : plain) {
            SCOPED_TRACE(pixel);
            const size_t swatch = 20;  // pixels of a swatch at the least
            EXPECT_GT(count(grid, pixel), swatch);
            EXPECT_EQ(count(grid, pixel ^ 0xffffff), 0u);
            EXPECT_GT(count(cursor, pixel ^ 0xffffff), swatch);
            EXPECT_EQ(count(cursor, pixel), 0u);
        }
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
    XCloseDisplay(dpy);
}

// The text of the information, help and macro windows takes the program
// colours: black (colour 0) on colour 3, here renamed to gold, for the
// information and macro text, on colour 4 (renamed to pale green) for the
// help text, and selected text on colour 7 (cyan, renamed to pink); no
// named yellow, green or cyan is left in the text.
TEST(LumsketColours, TextWindowsTakeTheirColoursFromTheProgramColours) {
    vltest::Xvfb x({"-screen", "0", "1024x768x24"});
    ASSERT_TRUE(x.running());
    Display *dpy = XOpenDisplay(x.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        vltest::TempDir dir;
        writeCone(dir.file("cone.ft2"));
        tkdriver::NoticeAnswerer notices(x.display());
        vltest::Background display(dir, x.display(),
                                   "timeout -s KILL 60 lumsket -read -draw -tk disp -in cone.ft2 -draw "
                                   "-colors black red orange gold palegreen blue violet pink magenta lightGray "
                                   "dimGray gray30 gray20 white",
                                   "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        const Window root = DefaultRootWindow(dpy);
        // The shown window of that name inside the top-level whose title
        // begins with the text.
        auto inWindowTitled = [&](const std::string &title, const std::string &name) -> Window {
            for (Window top : vltest::childWindows(dpy, root)) {
                char *got = nullptr;
                if (!XFetchName(dpy, top, &got) || !got) continue;
                const bool match = std::string(got).find(title) != std::string::npos;
                XFree(got);
                if (match)
                    if (Window w = tkdriver::findShown(dpy, top, name)) return w;
            }
            return 0;
        };
        struct Case {
            const char *key, *title, *widget;
            unsigned long background;
        };
        const Case cases[] = {
            {"I", "Information", "text", 0xffd700},
            {"?", "Help Text", "Help Text", 0x98fb98},
            {"m", "Processing Macro", "Macro Text", 0xffd700},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.title);
            ASSERT_EQ(ask(x.display(), std::string("cmndKey ") + c.key), "okay\n");
            Window text = 0;
            for (int i = 0; i < 100 && !text; i++, usleep(50000)) text = inWindowTitled(c.title, c.widget);
            ASSERT_NE(text, 0u);
            XRaiseWindow(dpy, tkdriver::topLevelOf(dpy, text));
            XSync(dpy, False);
            int tx = 0, ty = 0;
            Window child;
            XTranslateCoordinates(dpy, text, root, 20, 20, &tx, &ty, &child);
            // Text typed in and all of it selected.
            xdotool(x.display(), "mousemove --sync " + std::to_string(tx) + " " + std::to_string(ty) +
                                     " click 1 type --delay 2 WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
            xdotool(x.display(), "key ctrl+slash");
            ask(x.display(), "getZoom");
            const Pixels p = grabPixels(dpy, text);
            std::map<unsigned long, size_t> counts;
            for (unsigned long pixel : p.values) counts[pixel]++;
            EXPECT_GT(counts[c.background], p.values.size() / 2);  // all round the text
            EXPECT_GT(counts[0xffc0cb], 100u);                     // pink behind the selected letters
            EXPECT_GT(counts[0x000000], 50u);                      // the letters
            EXPECT_EQ(counts[0x00ffff], 0u);
            EXPECT_EQ(counts[0x00ff00], 0u);
            EXPECT_EQ(counts[0xffff00], 0u);
        }
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
    XCloseDisplay(dpy);
}

// With -dbg the display lists its cells, each under its overlay plane
// first, and the windows of its frame: the pixels as the server has them.
TEST(LumsketColours, DebugListingsShowTheCellsAndWindowsAsTheServerHasThem) {
    vltest::Xvfb x({"-screen", "0", "640x480x8"});
    ASSERT_TRUE(x.running());
    Display *dpy = XOpenDisplay(x.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        vltest::TempDir dir;
        writeCone(dir.file("cone.ft2"));
        tkdriver::NoticeAnswerer notices(x.display());
        vltest::Background display(
            dir, x.display(),
            "timeout -s KILL 60 lumsket -read -draw -tk disp -in cone.ft2 -draw -dbg 1 -verb -nostatic "
            "-XOR Never -pcc 5 -ncc 3",
            "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        const std::string err = display.errors();
        const Window canvas = vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas");
        ASSERT_NE(canvas, 0u);
        XWindowAttributes a;
        XGetWindowAttributes(dpy, canvas, &a);
        const size_t at = err.find("1D Overlay Mask: ");
        ASSERT_NE(at, std::string::npos) << err;
        const unsigned long plane = std::stoul(err.substr(at + 17));

        // "Color %3d (bits) Mask(n)   R=.. G=.. B=..": the bits are the
        // pixel's eight bytes in memory order, each highest bit first.
        std::istringstream lines(err);
        std::vector<std::pair<unsigned long, std::string>> listed;  // pixel and the mask word
        int groups = 0, lastNumber = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Color ", 0) != 0 || line.find(" Mask(") == std::string::npos) continue;
            const int number = std::stoi(line.substr(6, 3));
            const size_t open = line.find('('), close = line.find(')');
            const std::string bits = line.substr(open + 1, close - open - 1);
            ASSERT_EQ(bits.size(), 8 * 9 - 1) << line;
            unsigned char bytes[8];
            for (size_t b = 0; b < 8; b++)
                bytes[b] = static_cast<unsigned char>(std::stoul(bits.substr(9 * b, 8), nullptr, 2));
            unsigned long pixel = 0;
            std::memcpy(&pixel, bytes, sizeof pixel);
            int r = 0, g = 0, bl = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + line.find("R="), "R=%d G=%d B=%d", &r, &g, &bl), 3) << line;
            XColor cell;
            cell.pixel = pixel;
            XQueryColor(dpy, a.colormap, &cell);
            EXPECT_EQ(r, cell.red) << line;
            EXPECT_EQ(g, cell.green) << line;
            EXPECT_EQ(bl, cell.blue) << line;
            const std::string mask = line.substr(line.find(" Mask(") + 1, 7);
            if (number != lastNumber) groups++, lastNumber = number;
            listed.emplace_back(pixel, mask);
        }
        // Both ramps and the 14 program colours, each under the plane (in
        // the overlay colour, yellow) and then as it is.
        EXPECT_EQ(groups, 5 + 3 + 14) << err;
        ASSERT_EQ(listed.size(), 2u * (5 + 3 + 14));
        for (size_t i = 0; i + 1 < listed.size(); i += 2) {
            EXPECT_EQ(listed[i].second, "Mask(1)");
            EXPECT_EQ(listed[i + 1].second, "Mask(0)");
            EXPECT_EQ(listed[i].first, listed[i + 1].first | plane);
            EXPECT_EQ(rgbOf(dpy, a.colormap, listed[i].first), (std::array<int, 3>{255, 255, 0}));
        }

        // The frame's window tree: its top-level window and its children.
        const Window top = tkdriver::topLevelOf(dpy, canvas);
        const std::vector<Window> children = vltest::childWindows(dpy, top);
        EXPECT_TRUE(vltest::has(
            err, "Window " + std::to_string(top) + " has " + std::to_string(children.size()) + " children;\n"))
            << err;
        ASSERT_FALSE(children.empty());
        EXPECT_TRUE(vltest::has(err, "|   1. " + std::to_string(children[0]) + "\n")) << err;
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
    XCloseDisplay(dpy);
}

}  // namespace
