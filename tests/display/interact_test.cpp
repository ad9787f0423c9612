// The display driven as a user drives it: keys, clicks, drags and the wheel
// on the canvas under a private X server, with xdotool; the screen read
// back, the window title, the location table and the link's get verbs
// checked against what the pixel-to-point rule and the data give.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "readback.h"
#include "readmecosy.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xvfb.h"

namespace {

using namespace readback;
using vltest::has;

// The point under a pixel offset into an extent of pixels, for the points
// first to last: first + (last + 1 - first) * offset / (extent + 1), in
// single precision, truncated.
int pointAt(int first, int last, int offset, int extent) {
    return static_cast<int>(static_cast<float>(first) + static_cast<float>(last + 1 - first) *
                                                            static_cast<float>(offset) /
                                                            static_cast<float>(extent + 1));
}

class LumsketInteract : public readback::CanvasTest {
protected:
    // The top-level window holding the canvas: its name is the title.
    std::string title() {
        Window w = canvas(), root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        while (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
            if (children) XFree(children);
            if (parent == root || !parent) break;
            w = parent;
        }
        return vltest::windowName(dpy, w);
    }

    // xdotool on the canvas; the words follow the canvas's window id where
    // a word is "%w".
    void act(const std::string &words, bool mustSucceed = true) {
        std::string command = words;
        const std::string id = std::to_string(canvas());
        for (size_t at = command.find("%w"); at != std::string::npos; at = command.find("%w"))
            command.replace(at, 2, id);
        const int status = vltest::run("DISPLAY=" + x.display() + " xdotool " + command).status;
        if (mustSucceed) {
            ASSERT_EQ(status, 0) << command;
        }
    }

    // The text of the shown field with the X name, read as a user copies
    // it: a triple click selects it, and a peer takes it from the
    // selection. With a text, the selection is typed over instead, and
    // entered with Return when `enter` is set.
    std::string field(const std::string &label, const std::string &typed = "", bool enter = true) {
        const Window f = tkdriver::findShown(dpy, DefaultRootWindow(dpy), label);
        if (!f) return "(no field " + label + ")";
        XWindowAttributes a;
        XGetWindowAttributes(dpy, f, &a);
        int rx = 0, ry = 0;
        Window child;
        // The text lies right of the label, left of the spin arrows of the
        // number fields.
        const int share = typed.empty() ? 55 : 85;
        XTranslateCoordinates(dpy, f, DefaultRootWindow(dpy), a.width * share / 100, a.height / 2, &rx, &ry, &child);
        act("mousemove --sync " + std::to_string(rx) + " " + std::to_string(ry) + " click --repeat 3 --delay 60 1");
        if (!typed.empty()) {
            act("type --delay 20 " + tkdriver::shellWord(typed));
            if (enter) act("key Return");
            return "";
        }
        vltest::TempDir wishDir;
        tkpeer::Wish wish(wishDir, x.display(),
                          "wm withdraw .\nafter 10000 exit\nif {[catch {selection get} m]} {puts \"ERROR: $m\"} "
                          "else {puts $m}\nexit\n");
        wish.ended(true);
        std::string out = wish.output();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    std::vector<std::string> words(const std::string &text) {
        std::istringstream in(text);
        std::vector<std::string> out;
        for (std::string w; in >> w;) out.push_back(w);
        return out;
    }

    // What the information window shows, as its "Store as New File" writes
    // it into a new file.
    std::string infoWindowText(const std::string &fileName) {
        // Without a window manager the window stands at the screen's top left
        // and its buttons are below the small screen: it is moved up so
        // that they show.
        Window store = 0;
        for (int i = 0; i < 100 && !(store = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Store as New File"));
             i++)
            usleep(50000);
        if (!store) return "(no info window)";
        Window top = store, root = 0, parent = store, *children = nullptr;
        unsigned n = 0;
        while (parent != DefaultRootWindow(dpy) && XQueryTree(dpy, top = parent, &root, &parent, &children, &n))
            if (children) XFree(children);
        XWindowAttributes a, topA;
        XGetWindowAttributes(dpy, store, &a);
        XGetWindowAttributes(dpy, top, &topA);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(dpy, store, DefaultRootWindow(dpy), 0, a.height, &rx, &ry, &child);
        const int below = ry + 4 - DisplayHeight(dpy, DefaultScreen(dpy));
        if (below > 0) {
            XMoveWindow(dpy, top, topA.x, topA.y - below);
            XSync(dpy, False);
            ask("getLoc");
        }
        if (!tkdriver::clickShown(dpy, x.display(), "File:", dir.file(fileName)) ||
            !tkdriver::clickShown(dpy, x.display(), "Store as New File"))
            return "(no info window)";
        for (int i = 0; i < 100 && !std::filesystem::exists(dir.file(fileName)); i++) usleep(50000);
        ask("getLoc");
        return vltest::readText(dir.file(fileName));
    }
};

// A plane of nx by ny real points, frequency domain on both axes, with a
// round bump of height `height` centred at (cx, cy).
std::vector<float> bumpPlane(int nx, int ny, float cx, float cy, float height) {
    std::vector<float> data;
    for (int y = 1; y <= ny; y++)
        for (int x = 1; x <= nx; x++)
            data.push_back(height * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 8.0f));
    return data;
}

void writeBumps(const std::string &path, int nx, int ny, const std::vector<std::array<float, 2>> &centres) {
    vltest::Shape shape;
    shape.x = nx;
    shape.y = ny;
    shape.z = static_cast<int>(centres.size());
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[220] = hdr[222] = 1.0f;  // both axes in the frequency domain
    std::vector<float> data;
    for (const auto &c : centres) {
        const std::vector<float> plane = bumpPlane(nx, ny, c[0], c[1], 1000);
        data.insert(data.end(), plane.begin(), plane.end());
    }
    vltest::writeVl(path, hdr, data);
}

TEST_F(LumsketInteract, ZoomBoxLocationAndTraceOnTheCosy) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    vltest::RunResult r = vltest::cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;
    const vltest::VlData cosy = vltest::readVl(dir.file("cosy.ft2"));
    const int nx = static_cast<int>(cosy.axis(vltest::AxisWord::SIZE, 1));
    const int ny = static_cast<int>(cosy.axis(vltest::AxisWord::SIZE, 2));
    ASSERT_EQ(static_cast<size_t>(nx) * ny, cosy.data.size());
    float top = 0;
    for (const float value : cosy.data) top = std::max(top, std::fabs(value));
    // Levels at +-top/8 and +-top: a trace of this plane never leaves the
    // data area.
    char level[64];
    snprintf(level, sizeof level, "%g", static_cast<double>(top) / 8);
    vltest::Background display(dir, x.display(),
                               timeLimited(std::string("lumsket -tk disp -size 600 440 -in cosy.ft2 -read -draw "
                                                       "-clear -plev 2 -nlev 2 -mult 8 -altText -editCmnd true -hi ") +
                                           level),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Picture before = grab();
    const auto box = before.whiteBox();
    const auto [x1, x2, y1, y2] = box;
    ASSERT_LT(x1 + 200, x2);
    const int w = x2 - x1, h = y2 - y1;

    // "z": the box on the middle third; a left drag moves its upper right
    // corner; a right click inside zooms to it.
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(y1 + h / 2));
    act("key --window %w z");
    EXPECT_EQ(ask("getZoom"), "2 1H 1 2048 1H 1 512");
    EXPECT_TRUE(has(title(), " 2D Zoom. Inside:")) << title();
    const int bx1 = x1 + w / 3, by1 = y1 + h / 3, bx3 = bx1 + w / 3, by3 = by1 + h / 3;
    const Picture boxed = grab();
    for (const auto &[px, py] : {std::pair{bx1, (by1 + by3) / 2}, {(bx1 + bx3) / 2, by3}})
        EXPECT_EQ(boxed.at(px, py), magenta) << px << " " << py;
    act("mousemove --window %w " + std::to_string(bx3) + " " + std::to_string(by1) + " mousedown 1");
    for (int step = 1; step <= 10; step++)
        act("mousemove --window %w " + std::to_string(bx3 + 5 * step) + " " + std::to_string(by1 - 4 * step));
    act("mouseup 1");
    const int cx3 = bx3 + 50, cy1 = by1 - 40;
    act("mousemove --window %w " + std::to_string((bx1 + cx3) / 2) + " " + std::to_string((cy1 + by3) / 2) +
        " click 3");
    const int zx1 = pointAt(1, nx, bx1 - x1, w), zx3 = pointAt(1, nx, cx3 - x1, w);
    const int zy1 = pointAt(1, ny, y2 - by3, h), zy3 = pointAt(1, ny, y2 - cy1, h);
    EXPECT_EQ(ask("getZoom"), "2 1H " + std::to_string(zx1) + " " + std::to_string(zx3) + " 1H " + std::to_string(zy1) +
                                  " " + std::to_string(zy3));
    const Picture zoomed = grab();
    int changed = 0;
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) changed += !(zoomed.at(x, y) == before.at(x, y));
    EXPECT_GT(changed, 200) << "the zoomed view was not drawn";

    // "l" and a right click: the readout in the title and a line of the
    // location table with the point, its ppm and the height from the file.
    // With the alternative editor the table goes into the information file
    // that the editor shows.
    act("key --window %w l");
    const int lx = x1 + w / 4, ly = y1 + 2 * h / 3;
    act("mousemove --window %w " + std::to_string(lx) + " " + std::to_string(ly) + " click 3");
    const int px = pointAt(zx1, zx3, lx - x1, w), py = pointAt(zy1, zy3, y2 - ly, h);
    EXPECT_EQ(ask("getLoc"), std::to_string(px) + " " + std::to_string(py) + " 1 1");
    auto ppm = [&](int axis, int p) {
        const float size = cosy.axis(vltest::AxisWord::SIZE, axis), sw = cosy.axis(vltest::AxisWord::SW, axis);
        return (cosy.axis(vltest::AxisWord::ORIG, axis) + sw * (size - static_cast<float>(p)) / size) /
               cosy.axis(vltest::AxisWord::OBS, axis);
    };
    const std::string shown = title();
    char expected[128];
    snprintf(expected, sizeof expected, " Horiz(1H): %4dPTS %8.3fppm   Vert(1H): %4dPTS %8.3fppm", px, ppm(1, px), py,
             ppm(2, py));
    EXPECT_TRUE(has(shown, expected)) << shown << "\n" << expected;
    const std::string table = vltest::readText(dir.file("nmr_info.txt"));
    EXPECT_TRUE(has(table,
                    "REMARK Manual Locations ./cosy.ft2 X=1H Y=1H Not Transposed.\n"
                    "VARS INDEX X_AXIS Y_AXIS X_ppm Y_ppm XW YW HEIGHT VOL\n"))
        << table;
    const std::vector<std::string> row = words(table.substr(table.rfind("\n", table.size() - 2)));
    ASSERT_EQ(row.size(), 9u) << table;
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(std::stoi(row[1]), px);
    EXPECT_EQ(std::stoi(row[2]), py);
    EXPECT_NEAR(std::stod(row[3]), ppm(1, px), 0.0015);
    EXPECT_NEAR(std::stod(row[4]), ppm(2, py), 0.0015);
    const float height = cosy.data[static_cast<size_t>(py - 1) * nx + (px - 1)];
    EXPECT_NEAR(std::stod(row[7]), height, std::fabs(height) * 1e-5 + 1e-3);

    // The limits pop-up's Reset, then its Done: the whole plane. The fields
    // write the ends in Hz with three decimals, which read back lie a
    // fraction of a point beyond them.
    EXPECT_EQ(ask("cmndKey L"), "okay");
    ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Reset"));
    ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Done"));
    EXPECT_EQ(ask("getZoom"), "2 1H 1 2048 1H 1 512");
    act("mousemove --window %w " + std::to_string(lx) + " " + std::to_string(ly));

    // "f", "x", "h" and a click on a row with a high point: the trace peaks
    // at that point's column, as high as the levels' scale puts it.
    act("key --window %w f");
    act("key --window %w x");
    ask("getLoc");  // its reply comes once the keys are served
    EXPECT_EQ(grab().count(box, black, true), 0) << "the erased screen still shows the plane";
    act("key --window %w h");
    // Of the rows that a pixel row shows, the one with the highest point.
    int rowPixel = -1, topY = 0;
    size_t topAt = 0;
    for (int yy = y2; yy >= y1; yy--) {
        const int row = pointAt(1, ny, y2 - yy, h);
        for (int i = 0; i < nx; i++) {
            const size_t at = static_cast<size_t>(row - 1) * nx + i;
            if (rowPixel < 0 || cosy.data[at] > cosy.data[topAt]) rowPixel = yy, topY = row, topAt = at;
        }
    }
    const int topX = static_cast<int>(topAt % nx) + 1;
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(rowPixel) + " click 1");
    const std::vector<std::string> loc = words(ask("getLoc"));
    ASSERT_EQ(loc.size(), 4u);
    EXPECT_EQ(std::stoi(loc[1]), topY);
    EXPECT_TRUE(has(title(), " Horizontal 1D. ")) << title();
    // The trace's axis band sits in the label colour 4 character heights
    // above the box's bottom; on a short canvas that is above the peak, so
    // the axis is taken off before the trace's highest pixel is sought.
    const int withAxis = grab().count(box, yellow);
    act("key --window %w slash");
    const Picture traced = grab();
    EXPECT_LT(traced.count(box, yellow) + 100, withAxis) << "\"/\" left the trace's axis on the screen";
    int highX = -1, highY = y2;
    for (int yy = y1 + 1; yy < y2 && highX < 0; yy++)
        for (int xx = x1 + 1; xx < x2; xx++)
            if (traced.at(xx, yy) == yellow) {
                highX = xx, highY = yy;
                break;
            }
    const int expectX = static_cast<int>(x1 + static_cast<float>(topX - 1) * w / (nx - 1) + 0.5f);
    const int base = static_cast<int>(y2 - h * 0.15f);
    const int expectY = static_cast<int>(base - cosy.data[topAt] * (static_cast<float>(h) / (2 * top)) + 0.5f);
    EXPECT_NEAR(highX, expectX, 1);
    EXPECT_NEAR(highY, expectY, 2);

    // The key's release finds the window gone.
    act("key --window %w Q", false);
    EXPECT_TRUE(display.ended(true));
    EXPECT_EQ(display.status(), 0);
}

// The pixels right of and below the data box, where the axes are.
std::vector<readback::Rgb> margins(const Picture &p, const readback::Box &box) {
    std::vector<readback::Rgb> out;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (y > box.y2 + 1 || x > box.x2 + 1) out.push_back(p.at(x, y));
    return out;
}

long drawnPixels(const std::vector<readback::Rgb> &pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](const readback::Rgb &c) { return !(c == black); });
}

// After a 1D zoom, "e" and "F" (or "f") the 1D view's bottom axis is that
// of the whole spectrum again, as drawn at the start, and so is the zoom
// that a script reads.
TEST_F(LumsketInteract, FullOneDViewHasTheAxisOfTheWholeSpectrum) {
    // 256 real points from 18 to -5 ppm at 600 MHz, one peak.
    vltest::Shape shape;
    shape.x = 256, shape.y = 1, shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[vltest::DIMCOUNT] = 1;
    vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, 1, 1);
    vltest::setAxisWord(hdr, vltest::AxisWord::SW, 1, 23 * 600.0f);
    vltest::setAxisWord(hdr, vltest::AxisWord::OBS, 1, 600.0f);
    vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, 1, -5 * 600.0f);
    vltest::setAxisWord(hdr, vltest::AxisWord::CAR, 1, 6.5f);
    std::vector<float> data(256);
    for (int i = 0; i < 256; i++) data[static_cast<size_t>(i)] = 1000.0f / (1.0f + (i - 100) * (i - 100) / 9.0f);
    vltest::writeVl(dir.file("one.ft1"), hdr, data);
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in one.ft1 -read -draw"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const std::string wholeZoom = ask("getZoom");
    ASSERT_EQ(wholeZoom, "1 X 1 256");
    const auto box = grab().whiteBox();
    const auto whole = margins(grab(), box);
    ASSERT_GT(drawnPixels(whole), 100);
    for (const char *full : {"F", "f"}) {
        SCOPED_TRACE(full);
        act("mousemove --window %w " + std::to_string((box.x1 + box.x2) / 2) + " " +
            std::to_string((box.y1 + box.y2) / 2));
        act("key --window %w period");
        ask("getLoc");
        act("click 3");  // the zoom box's region
        EXPECT_NE(ask("getZoom"), wholeZoom) << "the 1D zoom did not change the zoom";
        EXPECT_NE(margins(grab(), box), whole) << "the 1D zoom did not change the axis";
        act("key --window %w e");
        act(std::string("key --window %w ") + full);
        EXPECT_EQ(ask("getZoom"), wholeZoom);
        EXPECT_EQ(margins(grab(), box), whole);
    }
}

// "O) Draw All Planes" leaves a 3D set's last plane with the axes that
// "u) Update Display" draws.
TEST_F(LumsketInteract, AllPlanesDrawnKeepTheAxes) {
    writeBumps(dir.file("bumps.ft3"), 64, 48, {{{40, 20}}, {{20, 30}}});
    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -size 600 440 -in bumps.ft3 -read -draw -hi 100"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    EXPECT_EQ(ask("cmndKey O"), "okay");
    const auto all = margins(grab(), box);
    EXPECT_EQ(ask("cmndKey u"), "okay");
    const auto updated = margins(grab(), box);
    ASSERT_GT(drawnPixels(updated), 100);
    EXPECT_EQ(all, updated);
}

// A zoom changed without a draw ("f) 2D Full" without automatic clearing,
// a script's setZoom, the limits pop-up's Horiz and Vert fields entered
// with Return, its Reset, its Done, a read that no draw follows: "R) Read
// Only" or the file pop-up's Read, which set the whole plane again under
// "-frzZoom never") does not draw the plane again, and the picture of the
// old region does not stay either: the screen shows the new region's axes,
// those that a draw of it gives, over an empty box, also once it is
// repainted, so that what is drawn over it later (the peak labels) is
// placed for the region its axes name. A read that fails takes the data
// and their region: neither the plane nor its axes stay.
TEST_F(LumsketInteract, ZoomChangedWithoutADrawLeavesNoPictureOfAnotherRegion) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(
        dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read -draw -frzZoom never -hi 100"),
        "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_EQ(ask("getZoom"), "2 X 1 64 Y 1 48");
    const auto box = grab().whiteBox();
    ASSERT_LT(box.x1 + 100, box.x2);
    // The axes that a draw of the region (first and last X, first and last
    // Y point) puts beside the box.
    auto drawnAxes = [&](const std::array<int, 4> &region) {
        EXPECT_EQ(ask("setZoom " + std::to_string(region[0]) + " " + std::to_string(region[1]) + " " +
                      std::to_string(region[2]) + " " + std::to_string(region[3])),
                  "okay");
        EXPECT_EQ(ask("cmndKey u"), "okay");
        const Picture drawn = grab();
        EXPECT_GT(drawn.count(box, black, true), 50) << "no contours drawn";
        return margins(drawn, box);
    };
    auto zoom = [](const std::array<int, 4> &r) {
        return "2 X " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " Y " + std::to_string(r[2]) + " " +
               std::to_string(r[3]);
    };
    // The limits pop-up's fields, typed in points, each entered with Return
    // or not.
    auto typeLimits = [&](const std::array<int, 4> &r, bool enter) {
        EXPECT_EQ(ask("cmndKey L"), "okay");
        const char *keys[] = {"H1", "H3", "V1", "V3"};
        for (size_t i = 0; i < 4; i++) {
            ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), keys[i], std::to_string(r[i]) + "pts"));
            if (enter) act("key Return");
        }
    };
    // A button of the pop-up; the pointer then rests outside the canvas
    // again.
    auto click = [&](const char *button) {
        ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), button));
        act("mousemove --sync 639 479");
    };

    const std::array<int, 4> whole = {1, 64, 1, 48}, middle = {20, 50, 10, 30}, aside = {30, 55, 12, 40};
    const struct Route {
        const char *name;
        std::array<int, 4> from, to;
        std::function<void()> change;
        bool popup;  // the pop-up covers the canvas until its Done, which repaints it
    } routes[] = {
        {"f", middle, whole,
         [&] {
             // The key goes to the canvas under the pointer.
             act("mousemove --window %w " + std::to_string((box.x1 + box.x2) / 2) + " " +
                 std::to_string((box.y1 + box.y2) / 2) + " key --window %w f mousemove 639 479");
         },
         false},
        {"setZoom", whole, middle, [&] { EXPECT_EQ(ask("setZoom 20 50 10 30"), "okay"); }, false},
        {"fields with Return", whole, aside,
         [&] {
             typeLimits(aside, true);
             EXPECT_EQ(ask("getZoom"), "2 X 30 55 Y 12 40") << "Return did not take the fields";
             click("Done");
         },
         true},
        {"Reset", middle, whole,
         [&] {
             EXPECT_EQ(ask("cmndKey L"), "okay");
             click("Reset");
             EXPECT_EQ(ask("getZoom"), "2 X 1 64 Y 1 48") << "Reset did not take the whole plane";
             click("Done");
         },
         true},
        {"Done", whole, aside,
         [&] {
             typeLimits(aside, false);
             click("Done");
         },
         true},
        {"R) Read Only", middle, whole, [&] { EXPECT_EQ(ask("cmndKey R"), "okay"); }, false},
        {"the file pop-up's Read", aside, whole,
         [&] {
             EXPECT_EQ(ask("cmndKey S"), "okay");
             click("Read");
             EXPECT_EQ(ask("getZoom"), "2 X 1 64 Y 1 48") << "Read did not read the plane";
             click("Done");
         },
         true},
    };
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        const auto expected = drawnAxes(route.to);
        ASSERT_NE(drawnAxes(route.from), expected) << "the regions have the same axes";
        route.change();
        EXPECT_EQ(ask("getZoom"), zoom(route.to));
        // The screen shows the new region's axes over an empty box once the
        // display has painted what it shows (a repaint is served after the
        // scripts waiting).
        auto showsTheNewRegion = [&](const char *when) {
            Picture shown = grab();
            for (int i = 0; i < 50 && (margins(shown, box) != expected || shown.count(box, black, true) != 0); i++) {
                ask("getCont");
                shown = grab();
            }
            EXPECT_EQ(margins(shown, box), expected) << when << ": the axes are not those of the new region";
            EXPECT_EQ(shown.count(box, black, true), 0) << when << ": a picture of the old region is on the screen";
        };
        showsTheNewRegion(route.popup ? "after the pop-up went" : "right after the change");
        readback::coverAndUncover(dpy, canvas(), x.display());
        showsTheNewRegion("after a repaint");
    }

    // A script moves to a plane that the file does not hold: below the
    // box of the read's error, at the top of the data area, the screen is
    // as empty as "x) Erase Screen" leaves it.
    writeBumps(dir.file("planes.ft2"), 64, 48, {{{40, 20}}, {{30, 30}}});
    std::filesystem::resize_file(dir.file("planes.ft2"), 4 * (512 + 64 * 48));
    EXPECT_EQ(ask("setFile . planes.ft2"), "okay");
    EXPECT_EQ(ask("cmndKey r"), "okay");
    EXPECT_EQ(ask("cmndKey x"), "okay");
    const auto erased = margins(grab(), box);
    drawnAxes(middle);
    EXPECT_EQ(ask("setLoc 32 24 2"), "okay");
    EXPECT_EQ(ask("getZoom"), "3 X 0 0 Y 0 0 Z 2") << "the read of plane 2 did not fail";
    const Box below = {box.x1, box.x2, box.y1 + 60, box.y2};
    for (const bool repainted : {false, true}) {
        if (repainted) readback::coverAndUncover(dpy, canvas(), x.display());
        const char *when = repainted ? "after a repaint" : "after the read";
        Picture shown = grab();
        for (int i = 0; i < 50 && (margins(shown, box) != erased || shown.count(below, black, true) != 0); i++) {
            ask("getCont");
            shown = grab();
        }
        EXPECT_TRUE(margins(shown, box) == erased) << when << ": axes of the data that went";
        EXPECT_EQ(shown.count(below, black, true), 0) << when << ": a picture of the data that went";
    }
    EXPECT_FALSE(display.ended()) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A text drawn on the screen or the page, where it starts.
struct PlacedText {
    int x, y;
    std::string text;
    bool big;
};

// The texts that -gverb echoes from the screen's drawing.
std::vector<PlacedText> screenTexts(const std::string &echo) {
    std::vector<PlacedText> out;
    std::istringstream lines(echo);
    for (std::string line; std::getline(lines, line);) {
        int x = 0, y = 0;
        const size_t text = line.find(" -text ");
        if (line.rfind("drawText ", 0) != 0 || text == std::string::npos ||
            sscanf(line.c_str(), "drawText -x %d -y %d", &x, &y) != 2)
            continue;
        out.push_back({x, y, line.substr(text + 7), line.find(" -big ") != std::string::npos});
    }
    return out;
}

// The texts of a PostScript page: "x y M" and then "FontN setfont (text) show".
std::vector<PlacedText> pageTexts(const std::string &ps) {
    std::vector<PlacedText> out;
    std::istringstream lines(ps);
    int x = 0, y = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " M") == 0) sscanf(line.c_str(), "%d %d", &x, &y);
        const size_t open = line.find(" setfont ("), close = line.rfind(") show");
        if (open == std::string::npos || close == std::string::npos) continue;
        out.push_back({x, y, line.substr(open + 10, close - open - 10), line.rfind("Font2", 0) == 0});
    }
    return out;
}

// The tick numbers of an axis: the small texts whose place (y for the
// bottom axis, x for the right one) lies within 2 of the extreme one.
std::vector<double> tickNumbers(const std::vector<PlacedText> &texts, bool bottom, bool downward) {
    std::vector<const PlacedText *> numbers;
    for (const auto &t : texts)
        if (!t.big && !t.text.empty() && t.text.find_first_not_of("0123456789.-+") == std::string::npos)
            numbers.push_back(&t);
    int extreme = 0;
    bool first = true;
    for (const PlacedText *t : numbers) {
        const int at = bottom ? (downward ? t->y : -t->y) : t->x;
        if (first || at > extreme) extreme = at, first = false;
    }
    std::vector<double> out;
    for (const PlacedText *t : numbers) {
        const int at = bottom ? (downward ? t->y : -t->y) : t->x;
        if (at >= extreme - 2) out.push_back(atof(t->text.c_str()));
    }
    return out;
}

// A plane shown with its axes exchanged, as -yx asks or as a transposed
// file is (both at once exchange nothing): a script's zoom region and the
// one it reads back are in the screen's order, the screen's bottom axis and
// the plot's carry the dimension and the region shown across (its title
// ends in the letter of the data's current axis), and the right axes the
// other. Time-domain axes are numbered by point.
TEST(TransposedView, ZoomAxesAndPlotFollowTheScreensOrder) {
    vltest::TempDir files;
    vltest::Shape shape;
    shape.x = 64, shape.y = 48, shape.stream = false;
    std::vector<float> data(64 * 48);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<float>((i * 37) % 101) - 50.0f;
    vltest::writeVl(files.file("plain.fid"), vltest::makeHeader(shape), data);
    ASSERT_EQ(vltest::runIn(files, "vorlund -in plain.fid -fn TP -out tp.fid -ov").status, 0);
    const struct {
        const char *file, *options;
        bool across;   // the stored Y dimension (label "Y") runs across the screen
        bool swapped;  // the screen shows the data's current X and Y exchanged
    } cases[] = {{"plain.fid", "", false, false},
                 {"plain.fid", "-yx", true, true},
                 {"tp.fid", "", false, true},
                 {"tp.fid", "-yx", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        vltest::Xvfb x;
        ASSERT_TRUE(x.running());
        Display *dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        vltest::TempDir dir;
        std::filesystem::copy_file(files.file(c.file), dir.file("in.fid"));
        vltest::Background display(
            dir, x.display(),
            timeLimited(std::string("lumsket -gverb -read -draw -tk disp -size 600 440 ") + c.options + " -in in.fid"),
            "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        auto ask = [&](const std::string &script) {
            std::string out = readback::replies(x.display(), {script});
            while (!out.empty() && out.back() == '\n') out.pop_back();
            return out;
        };
        const std::string across = c.across ? "Y" : "X", down = c.across ? "X" : "Y";
        EXPECT_EQ(ask("setZoom 10 20 30 45"), "okay");
        const size_t before = display.errors().size();
        EXPECT_EQ(ask("cmndKey u"), "okay");
        EXPECT_EQ(ask("getZoom"), "2 " + across + " 10 20 " + down + " 30 45");

        const std::vector<PlacedText> screen = screenTexts(display.errors().substr(before));
        bool titled = false;
        for (const auto &t : screen) titled = titled || (t.big && t.text == across + " Pts " + (c.swapped ? "Y" : "X"));
        EXPECT_TRUE(titled) << display.errors().substr(before);
        const auto bottom = tickNumbers(screen, true, true), right = tickNumbers(screen, false, true);
        ASSERT_FALSE(bottom.empty() || right.empty()) << display.errors().substr(before);
        for (double n : bottom) EXPECT_TRUE(n >= 10 && n <= 20) << "bottom " << n;
        for (double n : right) EXPECT_TRUE(n >= 30 && n <= 45) << "right " << n;

        EXPECT_EQ(ask("cmndKey P"), "okay");
        ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Execute")) << display.errors();
        std::string ps;
        for (int i = 0;
             i < 100 && (ps = vltest::readText(dir.file("lumsket.ps"))).find("showpage") == std::string::npos; i++)
            usleep(50000);
        const std::vector<PlacedText> page = pageTexts(ps);
        std::string titles;
        for (const auto &t : page)
            if (t.big) titles += t.text;
        EXPECT_EQ(titles, across + " Pts" + down + " Pts");
        const auto pageBottom = tickNumbers(page, true, false), pageRight = tickNumbers(page, false, false);
        ASSERT_FALSE(pageBottom.empty() || pageRight.empty()) << ps;
        for (double n : pageBottom) EXPECT_TRUE(n >= 10 && n <= 20) << "page bottom " << n;
        for (double n : pageRight) EXPECT_TRUE(n >= 30 && n <= 45) << "page right " << n;
        XCloseDisplay(dpy);
    }
}

// The link's zoom of 4D data names all four axes, the Z and A planes
// shown; a script's phase goes to the axis current then, and the phase of
// each axis comes back when it is current again.
TEST_F(LumsketInteract, ZoomOf4DDataAndPhaseOfTheCurrentAxis) {
    vltest::Shape shape;
    shape.x = 16, shape.y = 8, shape.z = 3, shape.a = 2, shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    std::vector<float> data(16 * 8 * 3 * 2);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<float>((i * 29) % 53) - 26.0f;
    vltest::writeVl(dir.file("four.ft4"), hdr, data);
    vltest::Background display(
        dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in four.ft4 -iz 2 -ia 2 -read -draw"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(ask("getZoom"), "4 X 1 16 Y 1 8 Z 2 A 2");
    EXPECT_EQ(ask("setZoom 3 9 2 5 3 1"), "okay");
    EXPECT_EQ(ask("getZoom"), "4 X 3 9 Y 2 5 Z 3 A 1");

    const struct {
        const char *script, *phase;
    } steps[] = {
        {"cmndKey v", "0 0"},    {"setPhase 12.5 -30", "12.5 -30"}, {"cmndKey h", "0 0"},
        {"setPhase 4 5", "4 5"}, {"cmndKey v", "12.5 -30"},         {"cmndKey h", "4 5"},
    };
    for (const auto &step : steps) {
        EXPECT_EQ(ask(step.script), "okay") << step.script;
        EXPECT_EQ(ask("getPhase"), step.phase) << "after " << step.script;
    }
}

// A quick click while a long contour drawing runs (pressed and released
// between two looks at the pointer) stops the drawing, and the click does
// nothing more: the row mode that was on before takes no trace from it.
TEST_F(LumsketInteract, QuickClickInterruptsALongContourDrawing) {
    // A plane of noise with many close levels: contours everywhere, slow
    // to trace.
    const int nx = 256, ny = 256;
    vltest::Shape shape;
    shape.x = nx;
    shape.y = ny;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[220] = hdr[222] = 1.0f;
    std::vector<float> noise(static_cast<size_t>(nx) * ny);
    uint32_t seed = 12345;
    for (float &value : noise) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<float>(seed >> 8) / 16777216.0f * 2000 - 1000;
    }
    vltest::writeVl(dir.file("noise.ft2"), hdr, noise);
    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -size 600 440 -in noise.ft2 -read -clear -hi 50 "
                                           "-plev 16 -nlev 16 -mult 1.1"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    ASSERT_LT(box.x1 + 200, box.x2);
    const int midX = (box.x1 + box.x2) / 2, midY = (box.y1 + box.y2) / 2;
    act("mousemove --window %w " + std::to_string(midX) + " " + std::to_string(midY));
    act("key --window %w h");
    const std::string before = ask("getLoc");

    // The whole drawing, for its pixel count.
    act("key --window %w d");
    ASSERT_EQ(ask("getLoc"), before);
    const int whole = grab().count(box, black, true);
    ASSERT_GT(whole, 1000);

    // Again, clicked a little after the start, on another row.
    act("key --window %w x");
    act("key --window %w d");
    usleep(300000);
    act("mousemove --window %w " + std::to_string(midX) + " " + std::to_string(box.y1 + 20) + " click 1");
    EXPECT_EQ(ask("getLoc"), before) << "the interrupting click cut a trace";
    const int interrupted = grab().count(box, black, true);
    EXPECT_LT(interrupted, whole / 2) << "the drawing went on after the click";
    // The next click reaches the row mode again.
    act("mousemove --window %w " + std::to_string(midX) + " " + std::to_string(box.y1 + 20) + " click 1");
    EXPECT_NE(ask("getLoc"), before);
}

TEST_F(LumsketInteract, KeysChangeTheScreenAsTheirCommandsSay) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(
        dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read -draw -clear -hi 100"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    ASSERT_LT(box.x1 + 100, box.x2);
    act("mousemove --window %w " + std::to_string((box.x1 + box.x2) / 2) + " " + std::to_string((box.y1 + box.y2) / 2));

    struct Case {
        std::string key;
        int drawn;     // pixels of the plane in the data area: 1 some, 0 none, -1 not checked
        int boxShown;  // magenta box pixels: 1 some, 0 none, -1 not checked
        // In the title; after "err:" on standard error; after "notice:" in
        // a modal error notice, which is answered with "Continue".
        std::string seen;
    };
    const Case cases[] = {
        {"x", 0, 0, ""},
        {"d", 1, 0, ""},
        {"z", 1, 1, "2D Zoom. Inside:"},
        {"e", 1, 0, "Mouse Wheel Enabled."},
        {"c", 0, 0, ""},
        {"u", 1, 0, ""},
        {"l", 1, 0, "Location and Intensity."},
        {"e", 1, 0, "Use 'Q' to quit the program."},
        {"Z", 1, 0, "Use 'Q' to quit the program."},  // no Z axis in 2D data
        {"j", -1, -1, "err:This command is not installed."},
        {"plus", -1, -1, "notice:Unknown Command Character: +"},
        {"period", -1, -1, ""},  // 1D zoom without a slice: nothing
        {"h", 1, 0, "Horizontal 1D."},
        {"period", 1, 1, "1D Zoom."},
        {"e", 1, 0, "Horizontal 1D."},
    };
    tkdriver::NoticeAnswerer answerer(x.display());
    for (const auto &c : cases) {
        const std::string noticesBefore = answerer.seen();
        act("key --window %w " + c.key);
        if (c.seen.rfind("notice:", 0) == 0) {
            // Until the notice has been answered and has gone.
            for (int i = 0; i < 200 && answerer.seen() == noticesBefore; i++) usleep(25000);
            for (int i = 0; i < 200 && tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Continue"); i++) usleep(25000);
        }
        ask("getLoc");
        const Picture p = grab();
        if (c.drawn >= 0) {
            const int plane = p.count(box, black, true) - p.count(box, magenta) - p.count(box, yellow);
            EXPECT_EQ(plane > 0, c.drawn == 1) << c.key;
        }
        if (c.boxShown >= 0) {
            EXPECT_EQ(p.count(box, magenta) > 0, c.boxShown == 1) << c.key;
        }
        const std::string noticesNow = answerer.seen().substr(noticesBefore.size());
        if (c.seen.rfind("notice:", 0) == 0) {
            EXPECT_EQ(noticesNow, c.seen.substr(7) + "\n") << c.key;
        } else {
            EXPECT_EQ(noticesNow, "") << c.key;
        }
        if (c.seen.rfind("err:", 0) == 0) {
            EXPECT_TRUE(has(display.errors(), c.seen.substr(4))) << c.key << "\n" << display.errors();
        } else if (!c.seen.empty() && c.seen.rfind("notice:", 0) != 0) {
            EXPECT_TRUE(has(title(), c.seen)) << c.key << ": " << title();
        }
    }

    // "B" goes back to the data read before, and again to the other one.
    writeBumps(dir.file("other.ft2"), 32, 16, {{{10, 10}}});
    EXPECT_EQ(ask("setFile . other.ft2"), "okay");
    for (const auto &[keyName, shown, size] :
         {std::tuple{"r", "other.ft2", "32 16"}, {"B", "bump.ft2", "64 48"}, {"B", "other.ft2", "32 16"}}) {
        act(std::string("key --window %w ") + keyName);
        EXPECT_EQ(ask("getFile"), std::string(". ") + shown) << keyName;
        EXPECT_TRUE(has(ask("getZoom"), std::string("X 1 ") + words(size)[0])) << keyName;
    }

    // Location cursors through the contours, erased by "e"; after a
    // redraw "#" leaves the picture as it is.
    act("key --window %w u");
    ask("getLoc");
    const Picture drawn = grab();
    int onX = -1, onY = -1;
    for (int y = box.y1 + 1; y < box.y2 && onX < 0; y++)
        for (int x = box.x1 + 1; x < box.x2; x++)
            if (!(drawn.at(x, y) == black)) {
                onX = x, onY = y;
                break;
            }
    ASSERT_GE(onX, 0);
    act("key --window %w l");
    act("mousemove --window %w " + std::to_string(onX) + " " + std::to_string(onY) + " click 1");
    ask("getLoc");
    EXPECT_GT(grab().count(box, magenta), 100);
    act("key --window %w e");
    act("key --window %w u");
    ask("getLoc");
    const Picture again = grab();
    act("key --window %w numbersign");
    ask("getLoc");
    EXPECT_TRUE(grab().pixels == again.pixels);
    EXPECT_EQ(again.count(box, magenta), 0);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// "q" lists the header and a middle click outside the zoom box lists the
// statistics of the box, each in the information window after its heading.
TEST_F(LumsketInteract, HeaderAndStatisticsGoToTheInformationWindow) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read -draw -hi 100"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    const auto [x1, x2, y1, y2] = box;
    ASSERT_LT(x1 + 100, x2);
    const int w = x2 - x1, h = y2 - y1;
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(y1 + h / 2));

    // The header listing: the information window comes up over the canvas
    // with it; "Done" puts it away.
    const vltest::RunResult header = vltest::runIn(dir, "wexmoran ./bump.ft2");
    ASSERT_EQ(header.status, 0) << header.err;
    act("key --window %w q");
    const std::string listed = infoWindowText("info1.txt");
    ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Done"));
    for (int i = 0; i < 100 && tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Done"); i++) usleep(50000);
    // Back into the canvas, which takes the keys again.
    act("mousemove 639 479");
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(y1 + h / 2));

    // The box on the middle third, and a middle click below the data area.
    act("key --window %w z");
    const int bx1 = x1 + w / 3, by1 = y1 + h / 3, bx3 = bx1 + w / 3, by3 = by1 + h / 3;
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(y2 + 40) + " click 2");
    const int zx1 = pointAt(1, 64, bx1 - x1, w), zx3 = pointAt(1, 64, bx3 - x1, w);
    const int zy1 = pointAt(1, 48, y2 - by3, h), zy3 = pointAt(1, 48, y2 - by1, h);
    const vltest::RunResult stats = vltest::runIn(
        dir, "readROI -in ./bump.ft2 -ndim 2 -silent -stat -out None -x X_AXIS " + std::to_string(zx1) + " " +
                 std::to_string(zx3) + " -y Y_AXIS " + std::to_string(zy1) + " " + std::to_string(zy3));
    ASSERT_EQ(stats.status, 0) << stats.err;
    const std::string text = infoWindowText("info2.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.file("None")));

    // The window holds each output after its heading, without empty lines.
    auto nonEmpty = [](const std::string &output) {
        std::string kept;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) kept += line + "\n";
        return kept;
    };
    const std::string heading = "CWD: " + std::filesystem::canonical(dir.path()).string() + " Input: ./bump.ft2\n";
    EXPECT_EQ(listed, heading + nonEmpty(header.out));
    const size_t headerAt = text.find(heading + nonEmpty(header.out));
    const size_t statsAt = text.find(heading + nonEmpty(stats.out));
    EXPECT_NE(headerAt, std::string::npos) << text << "\n----\n" << header.out;
    EXPECT_NE(statsAt, std::string::npos) << text << "\n----\n" << stats.out;
    EXPECT_LT(headerAt, statsAt);
    EXPECT_FALSE(has(display.errors(), "not available")) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

TEST_F(LumsketInteract, WheelStepsPlanesInsideAndContoursOutside) {
    writeBumps(dir.file("cube.ft3"), 32, 32, {{{8, 8}}, {{24, 8}}, {{16, 24}}});
    vltest::Background display(
        dir, x.display(),
        timeLimited("lumsket -tk disp -size 600 440 -in cube.ft3 -read -draw -clear -hi 100 -mult 1.3"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    ASSERT_LT(box.x1 + 100, box.x2);
    const int cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    // The bump of each plane: the quadrant of the data area where it lies.
    auto bumpAt = [&](const Picture &p) {
        int best = -1, most = 0;
        const std::array<Box, 3> areas = {{{box.x1, cx, cy, box.y2},  // x 8, y 8: lower left
                                           {cx, box.x2, cy, box.y2},  // x 24, y 8: lower right
                                           {box.x1, box.x2, box.y1, cy}}};
        for (int i = 0; i < 3; i++)
            if (const int n = p.count(areas[static_cast<size_t>(i)], black, true); n > most) most = n, best = i + 1;
        return best;
    };
    EXPECT_EQ(bumpAt(grab()), 1);
    struct Step {
        int button;
        bool inside;
        std::string loc, hi;
        int plane;
    };
    const Step steps[] = {
        {4, true, "16 16 2 1", "100 0 1.3", 2},  {4, true, "16 16 3 1", "100 0 1.3", 3},
        {4, true, "16 16 1 1", "100 0 1.3", 1},  {5, true, "16 16 3 1", "100 0 1.3", 3},
        {4, false, "16 16 3 1", "130 0 1.3", 3}, {5, false, "16 16 3 1", "100 0 1.3", 3},
    };
    for (const auto &s : steps) {
        const int px = s.inside ? cx : box.x1 / 2, py = s.inside ? cy : cy;
        act("mousemove --window %w " + std::to_string(px) + " " + std::to_string(py) + " click " +
            std::to_string(s.button));
        EXPECT_EQ(ask("getLoc"), s.loc);
        EXPECT_EQ(ask("getHi"), s.hi);
        EXPECT_EQ(bumpAt(grab()), s.plane);
    }

    // "Z" and a click on the first plane's bump: the trace through the
    // planes at that point, read from the file, in a Z trace mode.
    act("key --window %w Z");
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    int px = box.x1, py = box.y2;
    while (pointAt(1, 32, px - box.x1, w) < 8) px++;
    while (pointAt(1, 32, box.y2 - py, h) < 8) py--;
    act("mousemove --window %w " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    EXPECT_EQ(ask("getLoc"), "8 8 3 1");
    EXPECT_TRUE(has(title(), " Z-Axis 1D. ")) << title();
    EXPECT_GT(grab().count(box, yellow), 20);
    EXPECT_FALSE(has(display.errors(), "Error")) << display.errors();

    // "O" draws every plane over the others and stays on the last.
    act("key --window %w e");
    act("key --window %w O");
    EXPECT_EQ(ask("getLoc"), "8 8 3 1");
    const Picture all = grab();
    const std::array<Box, 3> areas = {
        {{box.x1, cx, cy, box.y2}, {cx, box.x2, cy, box.y2}, {box.x1, box.x2, box.y1, cy}}};
    for (const auto &area : areas) EXPECT_GT(all.count(area, black, true), 10);
    EXPECT_TRUE(has(display.errors(), "Drawing Time: ")) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// The command panel's X and Y fields follow the location as it moves: a
// click and a drag in the location mode, and a script's "setLoc"; its level
// fields follow a script's "setCont" and "setHi", and an edit of one field
// afterwards keeps the others; its phase fields are those that "setPhase"
// and "getPhase" set and read. Each field is read as a user copies it: a
// triple click selects its text, which a peer then takes from the
// selection.
TEST_F(LumsketInteract, PanelFieldsFollowTheLocationAndLevels) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read -draw -hi 100"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto box = grab().whiteBox();
    const auto [x1, x2, y1, y2] = box;
    ASSERT_LT(x1 + 100, x2);
    const int w = x2 - x1, h = y2 - y1;
    const auto fields = [&] { return field("X:") + " " + field("Y:"); };
    ASSERT_EQ(fields(), "32 24") << "the middle of new data";

    // A click in the location mode, then a drag to another place.
    act("mousemove --window %w " + std::to_string(x1 + w / 2) + " " + std::to_string(y1 + h / 2) + " key l");
    const int cx = x1 + w / 4, cy = y1 + 2 * h / 3;
    act("mousemove --window %w " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    const std::string clicked =
        std::to_string(pointAt(1, 64, cx - x1, w)) + " " + std::to_string(pointAt(1, 48, y2 - cy, h));
    EXPECT_EQ(ask("getLoc"), clicked + " 1 1");
    EXPECT_EQ(fields(), clicked);
    const int dx = x1 + 3 * w / 4, dy = y1 + h / 5;
    act("mousemove --window %w " + std::to_string(cx) + " " + std::to_string(cy) +
        " mousedown 1 mousemove --window %w " + std::to_string((cx + dx) / 2) + " " + std::to_string((cy + dy) / 2) +
        " mousemove --window %w " + std::to_string(dx) + " " + std::to_string(dy) + " mouseup 1");
    const std::string dragged =
        std::to_string(pointAt(1, 64, dx - x1, w)) + " " + std::to_string(pointAt(1, 48, y2 - dy, h));
    EXPECT_EQ(ask("getLoc"), dragged + " 1 1");
    EXPECT_EQ(fields(), dragged);

    // A script's location.
    EXPECT_EQ(ask("setLoc 10 20"), "okay");
    EXPECT_EQ(fields(), "10 20");

    // A script's levels, then a factor typed into its field.
    EXPECT_EQ(ask("setCont 5 3"), "okay");
    EXPECT_EQ(ask("setHi 2500 * 1.5"), "okay");
    EXPECT_EQ(field("Plus:") + " " + field("Minus:") + " " + field("First:"), "5 3 2500");
    field("Factor:", "1.4");
    EXPECT_EQ(ask("getCont"), "5 3");
    EXPECT_EQ(words(ask("getHi"))[0], "2500");
    EXPECT_EQ(words(ask("getHi"))[2], "1.4");

    // A script's phase is the panel's, and the panel's the script's.
    EXPECT_EQ(ask("setPhase 12.5 -3.25"), "okay");
    EXPECT_EQ(field("P0:") + " " + field("P1:"), "12.5 -3.25");
    field("P0:", "30");
    EXPECT_EQ(ask("getPhase"), "30 -3.25");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// The file pop-up's fields are the names of the link: "setFile" writes
// them, and "getFile" takes what the user typed there first.
TEST_F(LumsketInteract, FilePopupFieldsAreTheNamesOfTheLink) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(ask("cmndKey S"), "okay");
    ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), "Expressions:")) << display.errors();
    EXPECT_EQ(field("File:"), "bump.ft2");
    EXPECT_EQ(ask("setFile /tmp other.ft2"), "okay");
    EXPECT_EQ(field("File:") + " " + field("Directory:"), "other.ft2 /tmp");
    field("File:", "typed.ft2", false);
    EXPECT_EQ(ask("getFile"), "/tmp typed.ft2");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// The pointer goes from the canvas to a field of a pop-up, clicks and types
// at once, while the display is held (as on a busy machine, where it gets
// to the events late): the keys reach the field. The canvas took the
// keyboard as the pointer entered it; were the server's focus kept there,
// the keys typed before the display saw the pointer go would be lost.
TEST_F(LumsketInteract, KeysTypedIntoAPopUpRightAfterLeavingTheCanvasReachIt) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    // The display itself, not a time limit's child: it is what is held.
    vltest::Background display(dir, x.display(), "lumsket -tk disp -size 600 440 -in bump.ft2 -read", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(ask("cmndKey S"), "okay");
    const Window file = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "File:");
    ASSERT_NE(file, 0u);
    const std::vector<Window> parts = vltest::childWindows(dpy, file);
    ASSERT_FALSE(parts.empty());
    XWindowAttributes a;
    XGetWindowAttributes(dpy, parts.back(), &a);
    int fx = 0, fy = 0;
    Window child;
    XTranslateCoordinates(dpy, parts.back(), DefaultRootWindow(dpy), a.width / 2, a.height / 2, &fx, &fy, &child);

    // Into the canvas beside the pop-up, and seen there by the display.
    const auto box = grab().whiteBox();
    XWindowAttributes popup;
    XGetWindowAttributes(dpy, tkdriver::topLevelOf(dpy, file), &popup);
    int cx = 0, cy = 0;
    XTranslateCoordinates(dpy, canvas(), DefaultRootWindow(dpy), box.x2 - 5, box.y2 - 5, &cx, &cy, &child);
    ASSERT_TRUE(cx > popup.x + popup.width || cy > popup.y + popup.height) << "the pop-up hides the canvas";
    act("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
    ask("getLoc");

    struct Held {
        pid_t pid;
        ~Held() { kill(pid, SIGCONT); }
    } held{display.pid()};
    ASSERT_EQ(kill(held.pid, SIGSTOP), 0);
    act("mousemove --sync " + std::to_string(fx) + " " + std::to_string(fy) +
        " click 1 key End ctrl+a ctrl+k type typed.ft2");
    kill(held.pid, SIGCONT);
    EXPECT_EQ(ask("getFile"), ". typed.ft2");

    // Where something holds the server's focus (a window manager gives it
    // to a window), the canvas claims it as the pointer enters.
    act("mousemove --sync 639 479");
    ask("getLoc");
    XSetInputFocus(dpy, DefaultRootWindow(dpy), RevertToNone, CurrentTime);
    XSync(dpy, False);
    act("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
    ask("getLoc");
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    EXPECT_EQ(focus, tkdriver::topLevelOf(dpy, canvas()));
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// The limits pop-up follows the zoom region however it changes, by a
// script's "setZoom" or by the "f" key: its title names the region.
TEST_F(LumsketInteract, LimitsPopupFollowsTheZoom) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const auto limitsTitle = [&] {
        ask("getLoc");
        for (Window top : vltest::childWindows(dpy, DefaultRootWindow(dpy)))
            if (const std::string name = vltest::windowName(dpy, top); name.rfind("Display Limits", 0) == 0)
                return name;
        return std::string("(no limits pop-up)");
    };
    EXPECT_EQ(ask("cmndKey L"), "okay");
    EXPECT_EQ(ask("setZoom 10 40 5 30"), "okay");
    EXPECT_EQ(limitsTitle(), "Display Limits H(10->40) V(5->30)");
    EXPECT_EQ(ask("cmndKey f"), "okay");
    EXPECT_EQ(limitsTitle(), "Display Limits H(1->64) V(1->48)");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A new size of the window: the data box follows the canvas, the slices
// go, and with automatic reading and drawing the plane is drawn again in
// the new box.
TEST_F(LumsketInteract, ResizeDrawsThePlaneAgainWithoutTheSlices) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -size 600 440 -in bump.ft2 -read -draw -hi 100"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Box before = grab().whiteBox();
    ASSERT_LT(before.x1 + 100, before.x2);
    // A row cut as a slice, drawn in the data box.
    act("mousemove --window %w " + std::to_string((before.x1 + before.x2) / 2) + " " +
        std::to_string((before.y1 + before.y2) / 2) + " key h");
    act("mousemove --window %w " + std::to_string(before.x1 + 40) + " " +
        std::to_string(before.y1 + (before.y2 - before.y1) / 3) + " click 1");
    act("mousemove 639 479");
    ask("getLoc");
    ASSERT_GT(grab().count(before, yellow), 20) << "no slice drawn";

    // The top-level window, made smaller (there is no window manager).
    Window top = canvas(), root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    while (XQueryTree(dpy, top, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        if (parent == root || !parent) break;
        top = parent;
    }
    XResizeWindow(dpy, top, 520, 400);
    XSync(dpy, False);
    Box after{};
    for (int i = 0; i < 100; i++) {
        ask("getLoc");
        after = grab().whiteBox();
        if (after.x2 < before.x2 - 40) break;
        usleep(50000);
    }
    EXPECT_LT(after.x2, before.x2 - 40) << "the data box did not follow the canvas";
    const Picture p = grab();
    EXPECT_EQ(p.count(after, yellow), 0) << "the slice is still drawn";
    EXPECT_GT(p.count(after, black, true) - p.count(after, yellow), 20) << "the plane was not drawn again";
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

TEST_F(LumsketInteract, RegionModeSendsTheButtonReleasesToTheControllingScript) {
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    // The controlling script holds the name the display is told, so the
    // display takes the next one; the script puts it into the region mode
    // and prints every event it gets.
    vltest::TempDir wishDir;
    tkpeer::Wish control(wishDir, x.display(), R"tcl(
wm withdraw .
tk appname ctl
after 30000 exit
proc nmrEvent {args} {puts "EVENT $args"; flush stdout}
proc findDisplay {} {
    if {[catch {send "ctl #2" mouse}]} {
        after 100 findDisplay
        return
    }
    puts READY
    flush stdout
}
findDisplay
)tcl");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "ctl"));
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk ctl -size 600 440 -in bump.ft2 -read -draw"),
                               "lum");
    for (int i = 0; i < 200 && !has(control.output(), "READY"); i++) usleep(50000);
    ASSERT_TRUE(has(control.output(), "READY")) << control.output() << control.errors() << display.errors();
    EXPECT_TRUE(has(title(), "ROI System.")) << title();

    act("mousemove --window %w 200 150 mousedown 3");
    usleep(500000);
    EXPECT_FALSE(has(control.output(), "EVENT")) << control.output();
    act("mouseup 3");
    for (int i = 0; i < 100 && !has(control.output(), "EVENT"); i++) usleep(50000);
    act("click 1");
    for (int i = 0; i < 100 && !has(control.output(), "MOUSE_SEL"); i++) usleep(50000);
    // One event for each release, with the pointer's pixel first.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(control.output());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }();
    ASSERT_EQ(lines.size(), 3u) << control.output();
    EXPECT_EQ(lines[1].rfind("EVENT MOUSE_MNU {200 150} ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("EVENT MOUSE_SEL {200 150} ", 0), 0u) << lines[2];
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace

namespace {

// Two correlated displays of one plane side by side on a larger screen: a
// zoom box drawn on one is drawn on the other, and zooming to it zooms
// both to the same points; the other's location follows a drag.
TEST(LumsketPeers, ZoomBoxAndDragFollowOnTheOtherDisplay) {
    vltest::Xvfb x({"-screen", "0", "1280x1024x24"});
    ASSERT_TRUE(x.running());
    Display *dpy = XOpenDisplay(x.display().c_str());
    ASSERT_NE(dpy, nullptr);
    vltest::TempDir dir;
    writeBumps(dir.file("bump.ft2"), 64, 48, {{{40, 20}}});
    const std::string options = " -broadcast -size 600 440 -in bump.ft2 -read -draw -hi 100";
    vltest::Background one(dir, x.display(), timeLimited("lumsket -tk 'lum%d' -position 0 0" + options), "one");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "lum1")) << one.errors();
    vltest::Background two(dir, x.display(), timeLimited("lumsket -tk 'lum%d' -position 640 0" + options), "two");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "lum2")) << two.errors();
    const auto reply = [&](const char *to, const std::string &script) {
        std::string out = replies(x.display(), {script}, to);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    // The first display's canvas: the one left of the middle of the screen.
    Window canvas = 0;
    std::vector<std::pair<Window, std::string>> named;
    vltest::namedDescendants(dpy, DefaultRootWindow(dpy), named);
    int left = 0, top = 0;
    for (const auto &[w, name] : named) {
        int rx = 0, ry = 0;
        Window child;
        if (name == "canvas" && XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child) &&
            rx < 640)
            canvas = w, left = rx, top = ry;
    }
    ASSERT_NE(canvas, 0u);
    const Box box = grab(dpy, canvas).whiteBox();
    ASSERT_LT(box.x1 + 100, box.x2);
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    const auto xdo = [&](const std::string &words) {
        return vltest::run("DISPLAY=" + x.display() + " xdotool " + words).status;
    };
    const auto at = [&](int px, int py) { return std::to_string(left + px) + " " + std::to_string(top + py); };

    // The location: a drag on the first display, held and then let go.
    ASSERT_EQ(xdo("mousemove " + at(box.x1 + w / 2, box.y1 + h / 2) + " key l"), 0);
    ASSERT_EQ(xdo("mousemove " + at(box.x1 + w / 5, box.y1 + h / 2) + " mousedown 1 mousemove " +
                  at(box.x1 + w / 3, box.y1 + h / 3) + " mousemove " + at(box.x1 + w / 2, box.y1 + h / 4)),
              0);
    const std::string held = reply("lum1", "getLoc");
    EXPECT_EQ(reply("lum2", "getLoc"), held);
    ASSERT_EQ(xdo("mouseup 1"), 0);
    EXPECT_EQ(reply("lum2", "getLoc"), reply("lum1", "getLoc"));

    // The zoom box: its corner dragged, then a right click inside zooms.
    ASSERT_EQ(xdo("mousemove " + at(box.x1 + w / 2, box.y1 + h / 2) + " key z"), 0);
    ASSERT_EQ(xdo("mousemove " + at(box.x1 + 2 * w / 3, box.y1 + h / 3) + " mousedown 1 mousemove " +
                  at(box.x1 + 3 * w / 4, box.y1 + h / 5) + " mousemove " + at(box.x1 + 4 * w / 5, box.y1 + h / 6) +
                  " mouseup 1"),
              0);
    ASSERT_EQ(xdo("mousemove " + at(box.x1 + w / 2, box.y1 + h / 2) + " click 3"), 0);
    const std::string zoom = reply("lum1", "getZoom");
    EXPECT_NE(zoom, "2 X 1 64 Y 1 48");
    EXPECT_EQ(reply("lum2", "getZoom"), zoom);
    kill(one.pid(), SIGTERM);
    kill(two.pid(), SIGTERM);
    one.ended(true);
    two.ended(true);
    XCloseDisplay(dpy);
}

}  // namespace
