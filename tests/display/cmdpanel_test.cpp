// The display's command panel and pop-ups: the calibration written back into
// data headers, checked byte by byte against headers written by hand; and
// the running display under a private X server, worked through its panel
// buttons, menus, file pop-up and settings windows with xdotool.
#include <gtest/gtest.h>
// Xlib after GoogleTest:
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/cmdpanel.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using namespace vl::lumsket;
using vltest::AxisWord;

std::string bytes(const std::string &path) { return vltest::readText(path); }

std::vector<float> plane(int x, int y) {
    std::vector<float> data;
    for (int j = 0; j < y; j++)
        for (int i = 0; i < x; i++) data.push_back(vltest::tag(0, j, i));
    return data;
}

// A 2D spectrum of 16 by 8 real points with its own calibration.
struct Spectrum {
    vltest::Shape shape;
    std::vector<float> hdr, data;
    Spectrum() {
        shape.x = 16, shape.y = 8, shape.stream = false;
        hdr = vltest::makeHeader(shape);
        for (int axis : {1, 2}) {
            vltest::setAxisWord(hdr, AxisWord::SW, axis, 5000.0f * axis);
            vltest::setAxisWord(hdr, AxisWord::OBS, axis, 500.0f / axis);
            vltest::setAxisWord(hdr, AxisWord::ORIG, axis, 100.0f * axis);
            vltest::setAxisWord(hdr, AxisWord::CAR, axis, 4.0f * axis);
            vltest::setAxisWord(hdr, AxisWord::FTFLAG, axis, 1.0f);
        }
        data = plane(16, 8);
    }
};

// The calibration that the display holds: new words for both axes.
std::vector<float> calibrated(std::vector<float> hdr) {
    const float words[2][4] = {{6000.5f, 600.25f, -123.5f, 4.75f}, {2500.0f, 60.5f, 321.0f, 118.25f}};
    for (int axis : {1, 2}) {
        const float *w = words[axis - 1];
        vltest::setAxisWord(hdr, AxisWord::SW, axis, w[0]);
        vltest::setAxisWord(hdr, AxisWord::OBS, axis, w[1]);
        vltest::setAxisWord(hdr, AxisWord::ORIG, axis, w[2]);
        vltest::setAxisWord(hdr, AxisWord::CAR, axis, w[3]);
    }
    vltest::putText(hdr, vltest::axisLoc(hdr, AxisWord::LABEL, 1), "HN");
    vltest::putText(hdr, vltest::axisLoc(hdr, AxisWord::LABEL, 2), "N15");
    return hdr;
}

TEST(Calibration, WritesOnlyTheCalibrationWordsInEitherByteOrder) {
    vltest::TempDir dir;
    Spectrum s;
    // The display's header also differs from the file elsewhere: only the
    // calibration words may reach the file.
    std::vector<float> shown = calibrated(s.hdr);
    shown[vltest::TITLE] = 77.0f;
    shown[vltest::MAXV] = 1e6f;
    const std::vector<float> expected = calibrated(s.hdr);
    for (bool reverse : {false, true}) {
        const std::string path = dir.file(reverse ? "swapped.ft2" : "plain.ft2");
        const auto file = vltest::fileBytes(s.hdr, s.data, reverse);
        vltest::writeText(path, std::string(file.begin(), file.end()));
        std::string error;
        ASSERT_EQ(writeCalibration(path, shown.data(), error), 0) << error;
        const auto want = vltest::fileBytes(expected, s.data, reverse);
        EXPECT_EQ(bytes(path), std::string(want.begin(), want.end())) << (reverse ? "swapped" : "plain");
    }
}

TEST(Calibration, RefusesFilesThatAreNotDataOfTheirSize) {
    vltest::TempDir dir;
    Spectrum s;
    const auto good = vltest::fileBytes(s.hdr, s.data);
    const std::string whole(good.begin(), good.end());
    const struct {
        const char *name;
        std::string content;
    } cases[] = {
        {"short.ft2", whole.substr(0, whole.size() - 4)},
        {"long.ft2", whole + std::string(64, 'x')},
        {"text.ft2", std::string(4096, 'a')},
        {"tiny.ft2", "not a spectrum\n"},
    };
    const std::vector<float> cal = calibrated(s.hdr);
    for (const auto &c : cases) {
        const std::string path = dir.file(c.name);
        vltest::writeText(path, c.content);
        std::string error;
        EXPECT_NE(writeCalibration(path, cal.data(), error), 0) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(bytes(path), c.content) << c.name << " was changed";
    }
    std::string error;
    EXPECT_NE(writeCalibration(dir.file("absent.ft2"), cal.data(), error), 0);
    EXPECT_EQ(error, "Error Reading Header from " + dir.file("absent.ft2"));
}

TEST(Calibration, OriginPutsThePointOnTheNewValue) {
    // Point 1 of 1024 at 10 ppm, 600 MHz, 6000 Hz wide.
    EXPECT_DOUBLE_EQ(calOrigin(1024, 1, 10.0, 6000.0, 600.0), 6000.0 - 6000.0 * 1023.0 / 1024.0);
    // Whatever the point, the header so changed shows it at the value.
    const struct {
        int size, point;
        double ppm, sw, obs;
    } cases[] = {{1024, 1, 10.0, 6000.0, 600.0}, {512, 300, 4.7, 8000.0, 800.13}, {64, 64, 118.0, 2000.0, 60.8}};
    for (const auto &c : cases) {
        Spectrum s;
        std::vector<float> hdr(s.hdr);
        vl::setParm(hdr.data(), vl::NDSIZE, 1, c.size);
        vl::setParm(hdr.data(), vl::NDSW, 1, c.sw);
        vl::setParm(hdr.data(), vl::NDOBS, 1, c.obs);
        vl::setParm(hdr.data(), vl::NDORIG, 1, calOrigin(c.size, c.point, c.ppm, c.sw, c.obs));
        EXPECT_NEAR(vl::iPnt2spec(hdr.data(), 1, c.point, "ppm"), c.ppm, 1e-3) << c.size << " " << c.point;
    }
}

TEST(Calibration, FilesOfASeries) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(calibrationFiles("one.ft2", 0, 2, 1, 1), Names{"one.ft2"});
    EXPECT_EQ(calibrationFiles("p%03d.ft3", 1, 3, 3, 1), (Names{"p001.ft3", "p002.ft3", "p003.ft3"}));
    // One field in 4D data counts the A planes.
    EXPECT_EQ(calibrationFiles("c%02d.ft4", 1, 4, 5, 2), (Names{"c01.ft4", "c02.ft4"}));
    EXPECT_EQ(calibrationFiles("q%02d%03d.ft4", 2, 4, 2, 2),
              (Names{"q01001.ft4", "q01002.ft4", "q02001.ft4", "q02002.ft4"}));
}

TEST(FilePopup, HeadingsAndDoubleClicks) {
    EXPECT_EQ(fileHeading(1), "1 File.  Double-Click to Read 1D/2D:");
    EXPECT_EQ(fileHeading(0), "0 Files.  Double-Click to Read 1D/2D:");
    EXPECT_EQ(templateHeading(2), "2 Templates.  Double-Click to Read 3D/4D:");
    EXPECT_EQ(dirHeading(2), "0 Directories.  Double-Click for New Lists:");
    EXPECT_EQ(dirHeading(3), "1 Directory.  Double-Click for New Lists:");

    ListClicks clicks;
    EXPECT_FALSE(clicks.select("File List", "a.ft2", 10000, 1500));
    EXPECT_TRUE(clicks.select("File List", "a.ft2", 11500, 1500));   // exactly the interval
    EXPECT_FALSE(clicks.select("File List", "a.ft2", 13001, 1500));  // too slow
    EXPECT_FALSE(clicks.select("File List", "b.ft2", 13100, 1500));  // another row
    EXPECT_FALSE(clicks.select("Template List", "b.ft2", 13200, 1500));

    EXPECT_EQ(unitName(2), "ppm");
    EXPECT_EQ(unitName(10), "Pts");  // "sec" and "user" label the axis in points
    EXPECT_EQ(unitIndex("sec"), 0);
    EXPECT_EQ(unitIndex("WL-nm"), 9);
}

// ---- Function-table entries ------------------------------------------------------------

// An entry's lines go into the macro text up to a "?" line and into the
// help after it; the next entry's line (or a menu's end) ends it and shows
// the help from its start, the table's end ends it without; "@" lines
// bring in a file of the text folder, line by line.
TEST(FunctionTable, EntryLinesGoToTheMacroAndAfterAQuestionMarkToTheHelp) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("scheme.com"), "vorlund -in a \\\n\n| vorlund -fn FT");  // no last line end
    const std::vector<std::string> table = {"#Transform", "| vorlund -fn FT -auto \\",
                                            "?",          "Fourier transform.",
                                            "#Next",  // 0 to 4
                                            "#Include",   "@scheme.com",
                                            "?",          "@scheme.com",
                                            "<",  // 5 to 9
                                            "#Missing",   "@nothing.com",
                                            "after",      ">Group",  // 10 to 13
                                            "#Blank",     "a",
                                            "",           "b"};  // 14 to 17, the end
    const std::string scheme = "vorlund -in a \\\n\n| vorlund -fn FT\n";
    const struct {
        size_t first;
        std::string macro, help;
        bool scroll;
        std::vector<std::string> unreadable;
    } cases[] = {
        {1, "| vorlund -fn FT -auto \\\n", "Fourier transform.\n", true, {}},
        {6, scheme, scheme, true, {}},
        {11, "after\n", "", true, {dir.file("nothing.com")}},
        {15, "a\n\nb\n", "", false, {}},
        {4, "", "", true, {}},  // an entry without lines
    };
    for (const auto &c : cases) {
        const FuncEntryText got = funcEntryText(table, c.first, dir.path());
        EXPECT_EQ(got.macro, c.macro) << c.first;
        EXPECT_EQ(got.help, c.help) << c.first;
        EXPECT_EQ(got.scrollHelp, c.scroll) << c.first;
        EXPECT_EQ(got.unreadable, c.unreadable) << c.first;
    }
}

// The macro header: the phases of the four axes in "% 6.2f", and a name
// that the script takes as one word whatever it holds, as csh reads it.
TEST(FunctionTable, MacroHeaderSetsThePhasesAndTheNamesForCsh) {
    const std::string name = "odd name;`touch hacked`$x.ft2";
    const std::string header = macroHeader({1.5f, -2.0f, 123.456f, 0.0f}, {0.25f, 0.0f, 0.0f, -90.0f}, name);
    EXPECT_EQ(header.substr(0, header.find("set INNAME")),
              "#!/bin/csh\n\nset XP0 =   1.50; set YP0 =  -2.00; set ZP0 =  123.46; set AP0 =   0.00\n"
              "set XP1 =   0.25; set YP1 =   0.00; set ZP1 =   0.00; set AP1 = -90.00\n\n");
    vltest::TempDir dir;
    vltest::writeText(dir.file("header.csh"), header + "printf '%s|%s|%s|%s\\n' $XP0 $AP1 $INNAME:q $OUTNAME:q\n");
    const auto run = vltest::runIn(dir, "csh -f header.csh");
    EXPECT_EQ(run.out, "1.50|-90.00|" + name + "|" + name + "\n");
    EXPECT_NE(access(dir.file("hacked").c_str(), F_OK), 0);
}

// ---- The running display -------------------------------------------------------------

class PanelRun : public vltest::XServerTest {
protected:
    // Clicks the middle of the shown window of that name; false when it
    // did not show within five seconds.
    bool click(const std::string &name, const std::string &keys = "", const std::string &text = "") {
        for (int i = 0; i < 250; i++) {
            XSync(dpy, False);
            if (Window w = tkdriver::findShown(dpy, DefaultRootWindow(dpy), name)) {
                XWindowAttributes a;
                XGetWindowAttributes(dpy, w, &a);
                int x = 0, y = 0;
                Window child;
                // Text goes into the field, right of its label.
                const int at = text.empty() ? a.width / 2 : a.width * 7 / 8;
                XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), at, a.height / 2, &x, &y, &child);
                std::string command = "DISPLAY=" + x_.display() + " xdotool mousemove --sync " + std::to_string(x) +
                                      " " + std::to_string(y) + " click 1";
                if (!text.empty()) command += " key ctrl+a ctrl+k type --delay 5 " + tkdriver::shellWord(text);
                if (system(command.c_str()) != 0) return false;
                usleep(300000);
                return keys.empty() ||
                       system(("DISPLAY=" + x_.display() + " xdotool key --delay 80 " + keys).c_str()) == 0;
            }
            usleep(20000);
        }
        return false;
    }
    // The last shown window of the name (pop-ups lie above the main
    // window), clicked at an offset below its bottom edge: an entry of the
    // menu that it posts.
    bool clickLast(const std::string &name, int below = -1) {
        for (int i = 0; i < 250; i++) {
            XSync(dpy, False);
            Window found = 0;
            for (Window top : vltest::childWindows(dpy, DefaultRootWindow(dpy)))
                if (Window w = tkdriver::findShown(dpy, top, name)) found = w;
            if (found) {
                XWindowAttributes a;
                XGetWindowAttributes(dpy, found, &a);
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(dpy, found, DefaultRootWindow(dpy), a.width / 2, a.height / 2, &x, &y, &child);
                std::string command = "DISPLAY=" + x_.display() + " xdotool mousemove --sync " + std::to_string(x) +
                                      " " + std::to_string(y) + " click 1";
                if (below >= 0)
                    command += " sleep 0.4 mousemove --sync " + std::to_string(x) + " " +
                               std::to_string(y + a.height / 2 + below) + " click 1";
                const bool ok = system(command.c_str()) == 0;
                usleep(200000);
                return ok;
            }
            usleep(20000);
        }
        return false;
    }
    // Picks the first entry of an abbreviated choice by the mouse; a click
    // right after another menu's choice may only end that menu's grab, so
    // it is tried again.
    bool chooseFirst(const std::string &label, const std::string &from, const std::string &to) {
        for (int attempt = 0; attempt < 3; attempt++) {
            if (!clickLast(label + " " + from, 12)) return false;
            if (shown(label + " " + to, 25)) return true;
        }
        return false;
    }
    bool shown(const std::string &name, int tries = 250) {
        for (int i = 0; i < tries; i++) {
            XSync(dpy, False);
            if (tkdriver::findShown(dpy, DefaultRootWindow(dpy), name)) return true;
            usleep(20000);
        }
        return false;
    }
    // A script's reply from the display.
    std::string ask(const std::string &script) {
        tkpeer::Wish wish(dir, x_.display(),
                          "wm withdraw .\nafter 10000 exit\nputs [send disp {" + script + "}]\nexit\n");
        if (!wish.ended(true)) return "no reply";
        std::string out = wish.output();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Waits until the reply to the script is the text.
    std::string waitFor(const std::string &script, const std::string &reply) {
        std::string got;
        for (int i = 0; i < 40; i++) {
            got = ask(script);
            if (got == reply) break;
            usleep(100000);
        }
        return got;
    }
    // Whether the window is the one shown at the root position, with
    // nothing over it.
    bool onTop(Window w, int x, int y) {
        XSync(dpy, False);
        const Window root = DefaultRootWindow(dpy);
        Window at = root, child = 0;
        int cx = 0, cy = 0;
        while (XTranslateCoordinates(dpy, root, at, x, y, &cx, &cy, &child) && child) at = child;
        return at == w;
    }
    // The root position of a shown window's centre, with its size.
    bool place(Window w, int &x, int &y, int &width, int &height) {
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(dpy, w, &a)) return false;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        width = a.width, height = a.height;
        return true;
    }
    // The override-redirect windows shown on the screen now (posted menus).
    std::vector<Window> posted() {
        std::vector<Window> menus;
        for (Window top : vltest::childWindows(dpy, DefaultRootWindow(dpy))) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, top, &a) && a.override_redirect && a.map_state == IsViewable)
                menus.push_back(top);
        }
        return menus;
    }
    // Chooses entry `entry` of the `count` entries of a menu button's menu
    // as a user does: one click on the button (coming in from outside it),
    // one click on the entry of the menu that it posts. False when the
    // menu did not show.
    bool choose(const std::string &button, int entry, int count, Window within = 0) {
        XSync(dpy, False);
        const Window b = tkdriver::findShown(dpy, within ? within : DefaultRootWindow(dpy), button);
        int x = 0, y = 0, w = 0, h = 0;
        if (!place(b, x, y, w, h)) return false;
        // A pop-up opened by the choice before is shown where it was made
        // and placed once the display is idle: until then it may cover the
        // button (within ten seconds on a busy machine).
        for (int i = 0; i < 500 && !onTop(b, x + w / 2, y + h / 2); i++) usleep(20000);
        const std::string d = "DISPLAY=" + x_.display() + " xdotool ";
        if (system((d + "mousemove --sync " + std::to_string(x + w / 2) + " " + std::to_string(y + h + 30) +
                    " mousemove --sync " + std::to_string(x + w / 2) + " " + std::to_string(y + h / 2) + " click 1")
                       .c_str()) != 0)
            return false;
        // The menu: shown just below the button (within ten seconds on a
        // busy machine).
        Window menu = 0;
        int mx = 0, my = 0, mw = 0, mh = 0;
        for (int i = 0; i < 500 && !menu; i++, usleep(20000)) {
            XSync(dpy, False);
            for (Window m : posted())
                if (place(m, mx, my, mw, mh) && std::abs(mx - x) < 8) menu = m;
        }
        if (!menu) {
            fprintf(stderr, "button %s at %d %d %d %d; posted:", button.c_str(), x, y, w, h);
            for (Window m : posted())
                if (place(m, mx, my, mw, mh)) fprintf(stderr, " %d %d %d %d", mx, my, mw, mh);
            fprintf(stderr, "\n");
            return false;
        }
        const int ey = my + (2 * entry + 1) * mh / (2 * count);
        return system((d + "mousemove --sync " + std::to_string(mx + mw / 3) + " " + std::to_string(ey) + " click 1")
                          .c_str()) == 0;
    }
    // The root position of a shown window found by name.
    bool where(const std::string &name, int &x, int &y, Window within = 0) {
        int w = 0, h = 0;
        XSync(dpy, False);
        return place(tkdriver::findShown(dpy, within ? within : DefaultRootWindow(dpy), name), x, y, w, h);
    }
    vltest::Xvfb &x_ = x;
    vltest::TempDir dir;
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(PanelRun, ButtonsMenusAndTheFilePopup) {
    Spectrum s;
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    vltest::writeVl(dir.file("data/a.ft2"), s.hdr, s.data);
    Spectrum t;
    t.shape.x = 32;
    t.hdr = vltest::makeHeader(t.shape);
    t.data = plane(32, 8);
    vltest::writeVl(dir.file("data/b.ft2"), t.hdr, t.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 900 600 -hi 100 -in data/a.ft2",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();

    // "+" raises the first level by the factor, "-" lowers it again.
    EXPECT_EQ(ask("setHi 1000 2000 2\ngetHi"), "1000 2000 2");
    ASSERT_TRUE(click("+"));
    EXPECT_EQ(waitFor("getHi", "2000 2000 2"), "2000 2000 2");
    ASSERT_TRUE(click("-"));
    EXPECT_EQ(waitFor("getHi", "1000 2000 2"), "1000 2000 2");

    // The file menu's second entry opens the file pop-up; a directory
    // typed there is listed, and a file typed there is read.
    ASSERT_TRUE(click("File", "Down Return"));
    ASSERT_TRUE(shown("File List")) << display.errors();
    ASSERT_TRUE(click("Directory:", "Return", "data"));
    EXPECT_TRUE(shown("2 Files.  Double-Click to Read 1D/2D:")) << display.errors();
    EXPECT_TRUE(shown("0 Directories.  Double-Click for New Lists:"));
    ASSERT_TRUE(click("File:", "Return", "b.ft2"));
    EXPECT_EQ(waitFor("getFile", "data b.ft2"), "data b.ft2") << display.errors();
    EXPECT_FALSE(display.ended());
}

// Double clicks in the file pop-up's lists, as the mouse gives them: on a
// file the data are read, also on the row selected already, and on a
// directory its lists come up.
TEST_F(PanelRun, FilePopupDoubleClicksReadAFileAndListADirectory) {
    Spectrum s;
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("data/sub").c_str(), 0755), 0);
    for (const char *name : {"data/a.ft2", "data/b.ft2", "data/sub/c.ft2"})
        vltest::writeVl(dir.file(name), s.hdr, s.data);
    vltest::Background display(dir, x.display(),
                               "lumsket -verb -read -draw -tk disp -size 620 440 -hi 100 -in data/a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(ask("cmndKey S"), "okay");
    ASSERT_TRUE(click("Directory:", "Return", "data"));
    ASSERT_TRUE(shown("2 Files.  Double-Click to Read 1D/2D:")) << display.errors();
    // Clicks on row `row` of a list, `count` of them 80 ms apart.
    auto clickRow = [&](const std::string &list, int rows, int row, int count) {
        const Window item = tkdriver::findShown(dpy, DefaultRootWindow(dpy), list);
        const std::vector<Window> parts = item ? vltest::childWindows(dpy, item) : std::vector<Window>{};
        int x0 = 0, y0 = 0, w = 0, h = 0;
        if (parts.empty() || !place(parts.front(), x0, y0, w, h)) return false;
        const int line = (h - 4) / rows, y = y0 + 2 + line * row + line / 2;
        return system(("DISPLAY=" + x_.display() + " xdotool mousemove --sync " + std::to_string(x0 + w / 3) + " " +
                       std::to_string(y0 - 30) + " mousemove --sync " + std::to_string(x0 + w / 3) + " " +
                       std::to_string(y) + " click --repeat " + std::to_string(count) + " --delay 80 1")
                          .c_str()) == 0;
    };
    // The verbose lines of the reads of data/name (as ./data/name at the start).
    auto readsOf = [&](const std::string &name) {
        size_t count = 0;
        std::istringstream lines(display.errors());
        const std::string start = "Reading tmp header from ", end = "data/" + name;
        for (std::string line; std::getline(lines, line);)
            count += line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                     line.compare(line.size() - end.size(), end.size(), end) == 0;
        return count;
    };
    auto waitReads = [&](const std::string &name, size_t count) {
        for (int i = 0; i < 100 && readsOf(name) < count; i++) usleep(50000);
        return readsOf(name);
    };
    ASSERT_EQ(waitReads("a.ft2", 1), 1u) << display.errors();

    ASSERT_TRUE(clickRow("File List", 7, 1, 2));  // b.ft2
    EXPECT_EQ(waitReads("b.ft2", 1), 1u) << display.errors();
    // One click on a.ft2, then a double click on it once selected.
    ASSERT_TRUE(clickRow("File List", 7, 0, 1));
    usleep(1700000);
    EXPECT_EQ(readsOf("a.ft2"), 1u);
    ASSERT_TRUE(clickRow("File List", 7, 0, 2));
    EXPECT_EQ(waitReads("a.ft2", 2), 2u) << display.errors();

    ASSERT_TRUE(clickRow("Dir List", 4, 2, 2));  // sub
    EXPECT_TRUE(shown("1 File.  Double-Click to Read 1D/2D:")) << display.errors();
    EXPECT_EQ(notices.seen(), "");
}

TEST_F(PanelRun, DisplayLimitsAndCalibrationThroughTheirWindows) {
    Spectrum s;
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    vltest::writeVl(dir.file("data/a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 900 600 -hi 100 -in data/a.ft2",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();
    ASSERT_EQ(waitFor("getZoom", "2 X 1 16 Y 1 8"), "2 X 1 16 Y 1 8");

    // "L) 2D Limits", the Draw menu's last but one entry: limits typed in
    // Hz give the view of those points. A point p of N lies at
    // origin + width * (N - p) / N Hz: X points 3 and 10 at 100 + 5000 * 13/16
    // and 100 + 5000 * 6/16, Y points 2 and 6 at 200 + 10000 * 6/8 and
    // 200 + 10000 * 2/8.
    ASSERT_TRUE(click("Draw", "Up Up Return"));
    ASSERT_TRUE(shown("H1")) << display.errors();
    ASSERT_TRUE(shown("H Units Hz"));
    const std::pair<const char *, const char *> limits[] = {
        {"H1", "4162.5"}, {"H3", "1975"}, {"V1", "7700"}, {"V3", "2700"}};
    for (const auto &[key, value] : limits) ASSERT_TRUE(click(key, "Return", value));
    ASSERT_TRUE(clickLast("Draw"));
    EXPECT_EQ(waitFor("getZoom", "2 X 3 10 Y 2 6"), "2 X 3 10 Y 2 6") << display.errors();
    // "Reset" and "Draw" show the whole plane again.
    ASSERT_TRUE(clickLast("Reset"));
    ASSERT_TRUE(clickLast("Draw"));
    EXPECT_EQ(waitFor("getZoom", "2 X 1 16 Y 1 8"), "2 X 1 16 Y 1 8") << display.errors();
    ASSERT_TRUE(clickLast("Done"));

    // "C) Calibrate Axis": point 8 of X set to 2.5 ppm and saved; the
    // question is answered "Continue". X's origin is then
    // 2.5 * 500 - 5000 * (16 - 8) / 16 Hz, and nothing but the calibration
    // words of the file changed.
    ASSERT_TRUE(click("File", "Down Down Down Down Down Return"));
    ASSERT_TRUE(shown("New ppm Value:")) << display.errors();
    ASSERT_TRUE(click("New ppm Value:", "", "2.5"));
    ASSERT_TRUE(clickLast("Save"));
    const std::string path = dir.file("data/a.ft2");
    vltest::VlData after;
    for (int i = 0; i < 100; i++) {
        after = vltest::readVl(path);
        if (after.axis(AxisWord::ORIG, 1) != 100.0f) break;
        usleep(50000);
    }
    EXPECT_EQ(after.axis(AxisWord::ORIG, 1), -1250.0f) << display.errors() << notices.seen();
    EXPECT_EQ(after.axis(AxisWord::ORIG, 2), 200.0f);
    EXPECT_EQ(after.axis(AxisWord::SW, 1), 5000.0f);
    EXPECT_EQ(after.axis(AxisWord::OBS, 1), 500.0f);
    EXPECT_EQ(after.data, s.data);
    std::vector<int> calWords;
    for (int axis = 1; axis <= 4; axis++)
        for (AxisWord word : {AxisWord::ORIG, AxisWord::OBS, AxisWord::CAR, AxisWord::SW, AxisWord::LABEL})
            for (int k = 0; k < (word == AxisWord::LABEL ? 2 : 1); k++)
                calWords.push_back(vltest::axisLoc(s.hdr, word, axis) + k);
    for (int loc = 0; loc < 512; loc++) {
        if (std::find(calWords.begin(), calWords.end(), loc) != calWords.end()) continue;
        EXPECT_EQ(after.hdr[static_cast<size_t>(loc)], s.hdr[static_cast<size_t>(loc)]) << "word " << loc;
    }
    EXPECT_NE(notices.seen().find("Replace All Calibration Data in File ./data/a.ft2"), std::string::npos)
        << notices.seen();
    // The changed files are named.
    for (int i = 0; i < 100 && display.errors().find("Calibrated ./data/a.ft2\n") == std::string::npos; i++)
        usleep(50000);
    EXPECT_NE(display.errors().find("Calibrated ./data/a.ft2\n"), std::string::npos) << display.errors();
}

// Numbers that no float holds (nor, for a phase, the sliders' ints), typed
// into the level, phase and calibration fields, are refused with an error
// notice naming the field: the levels and phases stay as they were and the
// fields show them again; a refused calibration is neither applied nor
// written, so the file keeps its bytes.
TEST_F(PanelRun, TypedNumbersThatNoFloatHoldsAreRefused) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    const std::string file = bytes(dir.file("a.ft2"));
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 900 600 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();
    ASSERT_EQ(ask("setHi 1000 2000 2\nsetPhase 10 5\ngetHi"), "1000 2000 2");
    ASSERT_EQ(ask("getPhase"), "10 5");
    const struct {
        const char *field, *text, *get, *reply, *notice;
    } typed[] = {
        {"First:", "nan", "getHi", "1000 2000 2", "Error: First: nan is no contour level."},
        {"Factor:", "inf", "getHi", "1000 2000 2", "Error: Factor: inf is no level factor."},
        {"P0:", "nan", "getPhase", "10 5", "Error: P0: nan is no phase in degrees."},
        {"P1:", "1e300", "getPhase", "10 5", "Error: P1: 1e300 is no phase in degrees."},
        {"P0:", "3e9", "getPhase", "10 5", "Error: P0: 3e9 is no phase in degrees."},
    };
    // Each next field is typed into once the notice has gone: keys typed
    // while it holds the keyboard are lost.
    for (const auto &t : typed) {
        ASSERT_TRUE(click(t.field, "Return", t.text)) << t.field;
        EXPECT_TRUE(notices.closed(t.notice)) << t.field << " " << t.text << "\n" << notices.seen() << display.errors();
        EXPECT_EQ(waitFor(t.get, t.reply), t.reply) << t.field << " " << t.text;
    }

    // "C) Calibrate Axis", then Save: each refused before the question.
    ASSERT_TRUE(click("File", "Down Down Down Down Down Return"));
    ASSERT_TRUE(shown("New ppm Value:")) << display.errors();
    const struct {
        const char *ppm, *obs, *notice;
    } calibrations[] = {
        {"nan", "500", "Error: New ppm Value: nan is no ppm value."},
        {"2.5", "inf", "Error: Observe Freq MHz: inf is no observe frequency."},
        {"1e30", "1e10", "Error: Calibrate Axis: 1e+30 ppm at point 8 is no calibration a header holds."},
    };
    for (const auto &c : calibrations) {
        ASSERT_TRUE(click("New ppm Value:", "", c.ppm));
        ASSERT_TRUE(click("Observe Freq MHz:", "", c.obs));
        ASSERT_TRUE(clickLast("Save"));
        EXPECT_TRUE(notices.closed(c.notice)) << c.ppm << " " << c.obs << "\n" << notices.seen() << display.errors();
    }
    EXPECT_EQ(ask("getHi"), "1000 2000 2");
    EXPECT_EQ(notices.seen().find("Replace All Calibration Data"), std::string::npos) << notices.seen();
    EXPECT_TRUE(bytes(dir.file("a.ft2")) == file) << "the file changed";
    const vltest::VlData after = vltest::readVl(dir.file("a.ft2"));
    EXPECT_EQ(after.axis(AxisWord::ORIG, 1), 100.0f);
    EXPECT_EQ(after.axis(AxisWord::CAR, 1), 4.0f);
    EXPECT_FALSE(display.ended()) << display.errors();
}

TEST_F(PanelRun, HardCopyAndShellCommandWindows) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 900 600 -hi 100 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();

    // "P) Hard Copy Plot": the plot file named in the window is PostScript
    // that Ghostscript renders.
    ASSERT_TRUE(click("File", "Down Down Down Down Down Down Down Return"));
    ASSERT_TRUE(shown("Plot File:")) << display.errors();
    ASSERT_TRUE(click("Plot File:", "", "view.ps"));
    ASSERT_TRUE(clickLast("Execute"));
    const std::string ps = dir.file("view.ps");
    for (int i = 0; i < 100 && vltest::readText(ps).find("showpage") == std::string::npos; i++) usleep(50000);
    ASSERT_EQ(vltest::readText(ps).rfind("%!PS", 0), 0u) << display.errors();
    const auto gs = vltest::runIn(dir, "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage view.ps 2>&1");
    EXPECT_EQ(gs.status, 0) << gs.out;
    EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
    ASSERT_TRUE(clickLast("Done"));

    // "!) Shell Command": a typed command runs, and the window goes.
    ASSERT_TRUE(click("File", "Down Down Down Down Down Down Down Down Down Down Return"));
    ASSERT_TRUE(shown("Commands")) << display.errors();
    ASSERT_TRUE(click("Command:", "", "echo ran > ran.txt"));
    ASSERT_TRUE(clickLast("Execute"));
    for (int i = 0; i < 100 && vltest::readText(dir.file("ran.txt")).empty(); i++) usleep(50000);
    EXPECT_EQ(vltest::readText(dir.file("ran.txt")), "ran\n");
    EXPECT_FALSE(shown("Commands", 25));
    EXPECT_EQ(notices.seen(), "");
}

// A contour step that would reach a level no float holds, from the
// panel's + and - buttons or the wheel over the margins, is refused as a
// typed level is, with a notice naming the level it would reach, and the
// levels stay; a step within a float still goes.
TEST_F(PanelRun, ContourStepsBeyondAFloatAreRefused) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 900 600 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();
    ASSERT_EQ(ask("setCont 10 10"), "okay");
    // The wheel turns over the canvas's left margin, beside the data area.
    const Window canvas = vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas");
    ASSERT_NE(canvas, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, canvas, &a);
    auto wheel = [&](int button) {
        return system(("DISPLAY=" + x_.display() + " xdotool mousemove --sync --window " + std::to_string(canvas) +
                       " 3 " + std::to_string(a.height / 2) + " click " + std::to_string(button))
                          .c_str()) == 0;
    };
    const struct {
        const char *levels, *step;
        std::string notice;  // none for a step taken
        const char *after;
    } cases[] = {
        {"3e38 0 1.3", "+", "Error: First: 3.9e+38 is no contour level.", "3e+38 0 1.3"},
        {"3e38 0 1.3", "wheel up", "Error: First: 3.9e+38 is no contour level.", "3e+38 0 1.3"},
        // Linear: a twentieth of the range from -3.3e38 to 3.3e38 down.
        {"-3.3e38 3.3e38 1", "-", "Error: First: -3.63e+38 is no contour level.", "-3.3e+38 3.3e+38 1"},
        {"1e30 0 1e-9", "wheel down", "Error: First: 1e+39 is no contour level.", "1e+30 0 1e-09"},
        {"100 0 1.3", "+", "", "130 0 1.3"},
        {"100 0 1.3", "wheel down", "", "76.9231 0 1.3"},
    };
    // How many times each notice has come so far.
    std::map<std::string, int> noticed;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.levels) + ", " + c.step);
        ASSERT_EQ(waitFor(std::string("setHi ") + c.levels, "okay"), "okay");
        const std::string step = c.step;
        if (step == "wheel up" || step == "wheel down")
            ASSERT_TRUE(wheel(step == "wheel up" ? 4 : 5));
        else
            ASSERT_TRUE(clickLast(step));
        // The link is served while a notice is up, but a notice holds the
        // pointer until it has gone: the next click or wheel turn waits for
        // that.
        if (!c.notice.empty()) {
            EXPECT_TRUE(notices.closed(c.notice, ++noticed[c.notice])) << notices.seen() << display.errors();
        }
        EXPECT_EQ(waitFor("getHi", c.after), c.after) << display.errors();
    }
    EXPECT_EQ(notices.seen().find("inf"), std::string::npos) << notices.seen();
    EXPECT_FALSE(display.ended()) << display.errors();
}

// Pixels of the screen in the colour (8 bits a channel).
int countColour(Display *dpy, unsigned r, unsigned g, unsigned b) {
    XSync(dpy, False);
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, root, &a);
    XImage *image =
        XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            count += ((p >> 16) & 255) == r && ((p >> 8) & 255) == g && (p & 255) == b;
        }
    XDestroyImage(image);
    return count;
}

TEST_F(PanelRun, GridLinesFromThe2DDrawingWindow) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 600 440 -hi 100 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();
    usleep(500000);
    // The grid is drawn in "dimGray", 105 105 105.
    const int before = countColour(dpy, 105, 105, 105);
    ASSERT_TRUE(click("Draw", "Up Return"));
    ASSERT_TRUE(shown("Grid Lines")) << display.errors();
    Window grid = 0;
    for (int i = 0; i < 100 && !grid; i++) grid = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Grid Lines");
    Window on = tkdriver::findShown(dpy, grid, "On");
    ASSERT_NE(on, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, on, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, on, DefaultRootWindow(dpy), 8, a.height / 2, &x, &y, &child);
    ASSERT_EQ(system(("DISPLAY=" + x_.display() + " xdotool mousemove --sync " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1")
                         .c_str()),
              0);
    usleep(300000);
    ASSERT_TRUE(clickLast("Done"));
    EXPECT_FALSE(shown("Grid Lines", 25));
    int after = 0;
    for (int i = 0; i < 40 && after <= before + 200; i++, usleep(50000)) after = countColour(dpy, 105, 105, 105);
    EXPECT_GT(after, before + 200) << before << " " << after << display.errors();
}

// Menu choices one after another, each by one click on a menu button and
// one on the entry, across the command panel's menus and a pop-up's
// abbreviated choice: each takes effect at once.
TEST_F(PanelRun, MenuChoicesInARowEachTakeTheFirstClick) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 620 440 -hi 100 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();
    const int draw = 12, oneD = 13;  // entries of the menus
    const struct {
        const char *button;
        int entry, count;
        const char *shows;
    } choices[] = {
        {"Draw", 11, draw, "Grid Lines"},                      // "t) 2D Settings"
        {"Freeze Zoom Sometimes", 0, 3, "Freeze Zoom Never"},  // "Never"
        {"Freeze Levels Sometimes", 2, 3, "Freeze Levels Always"},
        {"Freeze Zoom Never", 2, 3, "Freeze Zoom Always"},
        {"Draw", 10, draw, "H Units Hz"},                       // "L) 2D Limits"
        {"1D", 12, oneD, "     1D Drawing Modes:"},             // "s) 1D Settings"
        {"Draw", 8, draw, "  Negative Level Color Endpoint:"},  // "k) 2D Colors"
    };
    for (const auto &c : choices) {
        ASSERT_TRUE(choose(c.button, c.entry, c.count)) << c.button << " entry " << c.entry << display.errors();
        // Within ten seconds on a busy machine, as the menu itself.
        EXPECT_TRUE(shown(c.shows, 500)) << c.button << " entry " << c.entry << " did not take" << display.errors();
    }
    EXPECT_EQ(notices.seen(), "");
}

// A function-table entry clicked in the macro window puts its lines into
// the macro and its help into the emptied help window; "Macro Header"
// puts in the csh header. The information window's "Clear" empties it.
TEST_F(PanelRun, MacroEntriesWithTheirHelpAndTheInformationWindowsClear) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::writeText(dir.file("func.tab"),
                      "#Transform\n| vorlund -fn FT -auto \\\n?\nFourier transform.\n"
                      "#Zero Fill\n| vorlund -fn ZF -auto \\\n?\nZero fill to a power of two.\n<\n");
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 620 440 -hi 100 -text . -in a.ft2",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();

    ASSERT_TRUE(choose("File", 6, 12));  // "m) Macro Edit"
    ASSERT_TRUE(shown("Macro Header")) << display.errors();
    ASSERT_TRUE(clickLast("Clear"));
    for (const char *button : {"Macro Header", "Transform", "Zero Fill"}) ASSERT_TRUE(clickLast(button));
    ASSERT_TRUE(clickLast("Save"));
    const std::string macro = dir.file("nmrproc.com");
    for (int i = 0; i < 100 && vltest::readText(macro).find("ZF") == std::string::npos; i++) usleep(50000);
    const std::string text = vltest::readText(macro);
    EXPECT_EQ(text.substr(0, text.find("set INNAME")),
              "#!/bin/csh\n\nset XP0 =   0.00; set YP0 =   0.00; set ZP0 =   0.00; set AP0 =   0.00\n"
              "set XP1 =   0.00; set YP1 =   0.00; set ZP1 =   0.00; set AP1 =   0.00\n\n")
        << text;
    EXPECT_TRUE(vltest::has(text, "set INNAME  = ./a.ft2\nset OUTNAME = ./a.ft2\n\n")) << text;
    EXPECT_TRUE(vltest::has(text, "\n\n| vorlund -fn FT -auto \\\n| vorlund -fn ZF -auto \\\n")) << text;
    EXPECT_FALSE(vltest::has(text, "Fourier")) << text;

    // The help of the last entry only, stored from the help window.
    ASSERT_TRUE(clickLast("Help"));
    ASSERT_TRUE(shown("Store as New File")) << display.errors();
    ASSERT_TRUE(click("File:", "", "help.txt"));
    ASSERT_TRUE(clickLast("Store as New File"));
    for (int i = 0; i < 100 && vltest::readText(dir.file("help.txt")).empty(); i++) usleep(50000);
    EXPECT_EQ(vltest::readText(dir.file("help.txt")), "Zero fill to a power of two.\n");
    ASSERT_TRUE(clickLast("Done"));  // the help window
    EXPECT_FALSE(shown("Store as New File", 25));
    ASSERT_TRUE(clickLast("Done"));  // the macro window
    EXPECT_FALSE(shown("Macro Header", 25));

    // The information window: typed text, "Clear", more text, stored.
    ASSERT_TRUE(choose("File", 8, 12));  // "I) Info Window"
    ASSERT_TRUE(shown("Store as New File")) << display.errors();
    ASSERT_TRUE(click("text", "", "before"));
    ASSERT_TRUE(clickLast("Clear"));
    ASSERT_TRUE(click("text", "", "after"));
    ASSERT_TRUE(click("File:", "", "info.txt"));
    ASSERT_TRUE(clickLast("Store as New File"));
    for (int i = 0; i < 100 && vltest::readText(dir.file("info.txt")).empty(); i++) usleep(50000);
    EXPECT_EQ(vltest::readText(dir.file("info.txt")), "after");
    EXPECT_EQ(notices.seen(), "");
}

// Started from a folder of its own without -text, the display finds its
// text files where the build and an install put them: "p" runs the 1D
// script on a time-domain slice, and the macro window offers the table's
// entries with their help.
TEST_F(PanelRun, TextFilesFoundBesideTheProgramsFromAnyFolder) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(),
                               "env -u NMRTXT lumsket -read -draw -tk disp -size 620 440 -hi 100 -in a.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Plus:")) << display.errors();

    // A 1D complex FID of 16 points handed over the link, then processed.
    vltest::Shape fid;
    fid.x = 16, fid.y = 1, fid.complexX = true, fid.stream = false;
    std::vector<float> hdr = vltest::makeHeader(fid);
    hdr[vltest::DIMCOUNT] = 1;
    std::vector<float> words(32);
    for (int k = 0; k < 16; k++) {
        words[k] = static_cast<float>(std::exp(-k / 8.0) * std::cos(k * 0.7));
        words[16 + k] = static_cast<float>(std::exp(-k / 8.0) * std::sin(k * 0.7));
    }
    auto hex = [](const std::vector<float> &v) {
        std::string text;
        const auto *b = reinterpret_cast<const unsigned char *>(v.data());
        char digits[3];
        for (size_t i = 0; i < v.size() * sizeof(float); i++) {
            snprintf(digits, sizeof digits, "%02X", b[i]);
            text += digits;
        }
        return text;
    };
    EXPECT_EQ(ask("recvSlice 0 " + hex(hdr) + " " + hex(words) + "\ncmndKey p"), "okay") << display.errors();

    ASSERT_TRUE(choose("File", 6, 12));  // "m) Macro Edit"
    ASSERT_TRUE(shown("Read Data")) << display.errors();
    ASSERT_TRUE(clickLast("Read Data"));
    ASSERT_TRUE(clickLast("Help"));
    ASSERT_TRUE(shown("Store as New File")) << display.errors();
    ASSERT_TRUE(click("File:", "", "help.txt"));
    ASSERT_TRUE(clickLast("Store as New File"));
    for (int i = 0; i < 100 && vltest::readText(dir.file("help.txt")).empty(); i++) usleep(50000);
    EXPECT_TRUE(vltest::has(vltest::readText(dir.file("help.txt")), "Read Data: starts the processing pipeline"))
        << vltest::readText(dir.file("help.txt"));
    EXPECT_EQ(notices.seen(), "");
    EXPECT_FALSE(vltest::has(display.errors(), "Error reading")) << display.errors();
}

// -panel: the command panel in a frame of its own at the screen's top
// left, as wide as the screen less 4 pixels; its menus and buttons work
// there, and the main window holds the canvas alone.
TEST_F(PanelRun, PanelInAFrameOfItsOwn) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -panel -size 600 300 -hi 100 -in a.ft2",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_TRUE(shown("Lumsket Command Panel")) << display.errors();
    Window frame = 0;
    for (Window top : vltest::childWindows(dpy, DefaultRootWindow(dpy)))
        if (vltest::windowName(dpy, top) == "Lumsket Command Panel") frame = top;
    ASSERT_NE(frame, 0u);
    int fx = -1, fy = -1, fw = 0, fh = 0;
    ASSERT_TRUE(place(frame, fx, fy, fw, fh));
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    EXPECT_EQ(fw, DisplayWidth(dpy, DefaultScreen(dpy)) - 4);
    for (const char *item : {"File", "Plus:", "First:", "P0 Coarse", "Phasing:"})
        EXPECT_NE(tkdriver::findShown(dpy, frame, item), 0u) << item;
    Window canvasTop = 0;
    for (Window top : vltest::childWindows(dpy, DefaultRootWindow(dpy)))
        if (tkdriver::findShown(dpy, top, "canvas")) canvasTop = top;
    ASSERT_NE(canvasTop, 0u);
    EXPECT_NE(canvasTop, frame);
    EXPECT_EQ(tkdriver::findShown(dpy, canvasTop, "Plus:"), 0u);

    EXPECT_EQ(ask("setHi 1000 2000 2\ngetHi"), "1000 2000 2");
    ASSERT_TRUE(click("+"));
    EXPECT_EQ(waitFor("getHi", "2000 2000 2"), "2000 2000 2");
    ASSERT_TRUE(choose("Draw", 11, 12, frame));  // "t) 2D Settings"
    EXPECT_TRUE(shown("Grid Lines")) << display.errors();
    EXPECT_FALSE(display.ended());
}

// -scroll: the panel scrolls sideways in the main window; its message and
// level fields stay in their rows however narrow the window, where the
// plain panel moves the message below the menus and the levels to the next
// row. A wide enough window keeps both in their rows.
TEST_F(PanelRun, ScrolledPanelKeepsItsRowsAndScrolls) {
    Spectrum s;
    vltest::writeVl(dir.file("a.ft2"), s.hdr, s.data);
    const struct {
        const char *options;
        bool messageBesideMenus, levelsBesideLocation;
    } forms[] = {
        {"-scroll -size 420 360", true, true}, {"-size 420 360", false, false}, {"-size 1000 360", true, true}};
    for (const auto &form : forms) {
        vltest::Background display(dir, x.display(),
                                   std::string("lumsket -read -draw -tk disp ") + form.options + " -hi 100 -in a.ft2",
                                   "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        ASSERT_TRUE(shown("Plus:")) << display.errors();
        // The places are read once the layout has settled: the same twice
        // in a row, 150 ms apart.
        int xx = 0, xy = 0, px = 0, py = 0, fx = 0, fy = 0, fw = 0, fh = 0;
        std::array<int, 5> last{-1, -1, -1, -1, -1};
        for (int i = 0; i < 40; i++) {
            ASSERT_TRUE(where("X:", xx, xy));
            ASSERT_TRUE(where("Plus:", px, py));
            ASSERT_TRUE(place(tkdriver::findShown(dpy, DefaultRootWindow(dpy), "File"), fx, fy, fw, fh));
            const std::array<int, 5> now{xy, px, py, fy, fh};
            if (now == last) break;
            last = now;
            usleep(150000);
        }
        // The location fields: on the row below the menus, or one further
        // down when the message took a row of its own.
        EXPECT_EQ(xy - fy < 3 * fh / 2, form.messageBesideMenus)
            << form.options << " File: at " << fy << " (" << fh << " high), X: at " << xy;
        EXPECT_EQ(py == xy, form.levelsBesideLocation) << form.options << " X: at " << xy << ", Plus: at " << py;
        if (std::string(form.options).starts_with("-scroll")) {
            // The scroll bar's right arrow moves the panel's items left.
            int bx = 0, by = 0, bw = 0, bh = 0;
            ASSERT_TRUE(place(tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Panel Scroll Bar"), bx, by, bw, bh));
            const std::string d = "DISPLAY=" + x.display() + " xdotool mousemove --sync " +
                                  std::to_string(bx + bw - bh / 2) + " " + std::to_string(by + bh / 2);
            ASSERT_EQ(system((d + " click --repeat 8 --delay 60 1").c_str()), 0);
            int after = 0, ay = 0;
            for (int i = 0; i < 50 && (where("Plus:", after, ay), after >= px); i++) usleep(40000);
            EXPECT_LT(after, px) << display.errors();
        }
        ASSERT_EQ(kill(display.pid(), SIGTERM), 0);
        display.ended(true);
        for (int i = 0; i < 250 && tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Plus:"); i++) usleep(20000);
    }
}

}  // namespace
