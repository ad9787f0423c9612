// The display's command panel and pop-ups: the calibration written back into
// data headers, checked byte by byte against headers written by hand; and
// the running display under a private X server, worked through its panel
// buttons, menus, file pop-up and settings windows with xdotool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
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
                XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), a.width / 2, a.height / 2, &x, &y, &child);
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
    bool shown(const std::string &name) {
        for (int i = 0; i < 250; i++) {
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
    vltest::Background display(dir, x.display(), "lumsket -tk disp -size 900 600 -hi 100 -in data/a.ft2", "lum");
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

}  // namespace
