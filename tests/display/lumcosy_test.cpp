// The display on the measured COSY that the README's route makes: the ticks
// of both axes where the processing parameters put each ppm value, a row cut
// as a slice where the row's values and the level scale put it, and the
// PostScript plot, rendered by Ghostscript, against the screen. Everything
// is read back from the server's pixels and compared with values computed
// here from the README's parameters and the file's own numbers.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "readback.h"
#include "readmecosy.h"
#include "testutil.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"

namespace {

using namespace readback;
using vltest::has;

// The README's parameters of the two axes after the route (zero filled to
// 2048 and 512 real points): ppm of a point, the carrier at the middle.
struct AxisCal {
    double carrierPpm, sw, obs;
    int size;
    double ppm(double point) const { return carrierPpm + sw * (size / 2 + 1 - point) / size / obs; }
};
constexpr AxisCal xCal{4.0227, 6009.615, 599.790763, 2048};
constexpr AxisCal yCal{4.0000, 6009.615, 599.790777, 512};

// The centres of the longest runs of ink that leave a line outwards: run(i)
// is the length of the run beside position i. The major ticks of an axis.
std::vector<double> majorTicks(int from, int to, const std::function<int(int)> &run) {
    int longest = 0;
    for (int i = from; i <= to; i++) longest = std::max(longest, run(i));
    std::vector<double> centres;
    for (int i = from; i <= to; i++) {
        if (longest < 3 || run(i) < longest) continue;
        int j = i;
        while (j + 1 <= to && run(j + 1) == longest) j++;
        centres.push_back((i + j) / 2.0);
        i = j;
    }
    return centres;
}

// The multiples of the step (whole ppm) in a range and the pixels where a
// band from p1 to p2 puts them.
std::vector<double> expectedPixels(double ppmAtP1, double ppmAtP2, double p1, double p2, int step) {
    std::vector<double> pixels;
    const double lo = std::min(ppmAtP1, ppmAtP2), hi = std::max(ppmAtP1, ppmAtP2);
    for (int v = static_cast<int>(std::ceil(lo / step)) * step; v <= hi; v += step)
        pixels.push_back(p1 + (v - ppmAtP1) / (ppmAtP2 - ppmAtP1) * (p2 - p1));
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

// A grey-level page image of Ghostscript's pgmraw output.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
    int at(int x, int y) const { return grey[static_cast<size_t>(y * width + x)]; }
};
Page readPgm(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Page page;
    // Ghostscript writes a comment line after the magic number.
    const auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') std::getline(in, w);
        return w;
    };
    magic = word();
    page.width = atoi(word().c_str());
    page.height = atoi(word().c_str());
    maxValue = atoi(word().c_str());
    in.get();
    page.grey.resize(static_cast<size_t>(page.width) * page.height);
    in.read(reinterpret_cast<char *>(page.grey.data()), static_cast<std::streamsize>(page.grey.size()));
    if (magic != "P5" || maxValue != 255 || !in) page = {};
    return page;
}

// The page turned a quarter clockwise: a landscape plot as it is read.
Page landscape(const Page &portrait) {
    Page turned;
    turned.width = portrait.height;
    turned.height = portrait.width;
    turned.grey.resize(portrait.grey.size());
    for (int r = 0; r < turned.height; r++)
        for (int c = 0; c < turned.width; c++)
            turned.grey[static_cast<size_t>(r * turned.width + c)] =
                static_cast<unsigned char>(portrait.at(r, portrait.height - 1 - c));
    return turned;
}

// Which cells of a grid over a box hold any ink.
std::vector<bool> inkGrid(int columns, int rows, double x1, double x2, double y1, double y2,
                          const std::function<bool(int, int)> &inked) {
    std::vector<bool> grid(static_cast<size_t>(columns * rows), false);
    for (int y = static_cast<int>(std::ceil(y1)); y <= static_cast<int>(y2); y++)
        for (int x = static_cast<int>(std::ceil(x1)); x <= static_cast<int>(x2); x++) {
            if (!inked(x, y)) continue;
            const int i = std::min(columns - 1, static_cast<int>((x - x1) / (x2 - x1) * columns));
            const int j = std::min(rows - 1, static_cast<int>((y - y1) / (y2 - y1) * rows));
            grid[static_cast<size_t>(j * columns + i)] = true;
        }
    return grid;
}

class LumsketCosy : public CanvasTest {
protected:
    // Errors are modal notices: read and answered as they come.
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(LumsketCosy, AxesPlotAndSliceMatchTheCalibrationAndTheFile) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const vltest::RunResult made = vltest::cosyByReadme(dir, set);
    ASSERT_EQ(made.status, 0) << made.err;
    const vltest::VlData cosy = vltest::readVl(dir.file("cosy.ft2"));
    ASSERT_EQ(cosy.data.size(), 2048u * 512u);

    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 636 476 -in cosy.ft2 -norepaint",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture before = grab();
    const Box b = before.whiteBox();
    ASSERT_LT(b.x1 + 200, b.x2);
    ASSERT_LT(b.y1 + 200, b.y2);

    // ---- Axes: the major ticks (the longest) at every whole ppm, where the
    // band from the first point (left, bottom) to the last puts them.
    const auto downRun = [&](int x) {
        int n = 0;
        while (b.y2 + 1 + n < before.height && before.at(x, b.y2 + 1 + n) == yellow) n++;
        return n;
    };
    const auto rightRun = [&](int y) {
        int n = 0;
        while (b.x2 + 1 + n < before.width && before.at(b.x2 + 1 + n, y) == yellow) n++;
        return n;
    };
    // The labelled step is the axis's choice: one or two ppm at this size.
    const auto stepOf = [](const std::vector<double> &ticks, double ppmPerPixel) {
        return ticks.size() < 2 ? 1 : static_cast<int>(std::lround(std::fabs((ticks[1] - ticks[0]) * ppmPerPixel)));
    };
    const std::vector<double> hTicks = majorTicks(b.x1, b.x2, downRun);
    const int hStep = stepOf(hTicks, (xCal.ppm(1) - xCal.ppm(2048)) / (b.x2 - b.x1));
    EXPECT_TRUE(hStep == 1 || hStep == 2) << hStep;
    const std::vector<double> hWanted = expectedPixels(xCal.ppm(1), xCal.ppm(2048), b.x1, b.x2, hStep);
    ASSERT_EQ(hTicks.size(), hWanted.size()) << "horizontal majors";
    for (size_t i = 0; i < hTicks.size(); i++) EXPECT_NEAR(hTicks[i], hWanted[i], 1.5) << "horizontal tick " << i;
    const std::vector<double> vTicks = majorTicks(b.y1, b.y2, rightRun);
    const int vStep = stepOf(vTicks, (yCal.ppm(1) - yCal.ppm(512)) / (b.y2 - b.y1));
    EXPECT_TRUE(vStep == 1 || vStep == 2) << vStep;
    const std::vector<double> vWanted = expectedPixels(yCal.ppm(1), yCal.ppm(512), b.y2, b.y1, vStep);
    ASSERT_EQ(vTicks.size(), vWanted.size()) << "vertical majors";
    for (size_t i = 0; i < vTicks.size(); i++) EXPECT_NEAR(vTicks[i], vWanted[i], 1.5) << "vertical tick " << i;

    // Each major tick has its label: text below a bottom tick, beside a
    // right one, within the program's window.
    for (double t : hTicks) {
        const int tx = static_cast<int>(t), len = downRun(tx);
        bool label = false;
        for (int y = b.y2 + len + 2; y < std::min(before.height, b.y2 + len + 30); y++)
            for (int x = std::max(0, tx - 8); x <= std::min(before.width - 1, tx + 8); x++)
                label = label || before.at(x, y) == yellow;
        EXPECT_TRUE(label) << "no label under the tick at " << t;
    }
    for (double t : vTicks) {
        const int ty = static_cast<int>(t), len = rightRun(ty);
        bool label = false;
        for (int x = b.x2 + len + 2; x < std::min(before.width, b.x2 + len + 40); x++)
            for (int y = std::max(0, ty - 8); y <= std::min(before.height - 1, ty + 8); y++)
                label = label || before.at(x, y) == yellow;
        EXPECT_TRUE(label) << "no label beside the tick at " << t;
    }

    // ---- The plot file: Ghostscript's page shows the contours of the
    // screen in the plot box (8.5 by 11 inch paper turned, the box 0.25 to
    // 9.5 by 1 to 8.25 inches) and the ticks at the same shares of the box.
    // "P" opens the hard-copy window; its Execute writes the plot file.
    ASSERT_EQ(replies(x.display(), {"cmndKey P"}), "okay\n");
    // A button of the shown pop-ups clicked by its label.
    const auto clickShown = [&](const std::string &label) {
        const bool clicked = tkdriver::clickShown(dpy, x.display(), label);
        usleep(200000);
        return clicked;
    };
    ASSERT_TRUE(clickShown("Execute")) << display.errors();
    for (int i = 0; i < 200 && vltest::readText(dir.file("lumsket.ps")).find("showpage") == std::string::npos; i++)
        usleep(50000);
    // The window goes again, so that it hides nothing of the canvas.
    ASSERT_TRUE(clickShown("Done")) << display.errors();
    const vltest::RunResult gs = vltest::runIn(dir,
                                               "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -sPAPERSIZE=letter "
                                               "-dFIXEDMEDIA -r72 -sOutputFile=plot.pgm lumsket.ps");
    ASSERT_EQ(gs.status, 0) << gs.err;
    const Page page = landscape(readPgm(dir.file("plot.pgm")));
    ASSERT_EQ(page.width, 792);
    ASSERT_EQ(page.height, 612);
    const double px1 = 0.25 * 72, px2 = 9.5 * 72, py1 = 612 - 8.25 * 72, py2 = 612 - 1.0 * 72;
    constexpr int columns = 37, rows = 29;  // about a quarter inch on the page
    const std::vector<bool> onScreen = inkGrid(columns, rows, b.x1 + 2, b.x2 - 2, b.y1 + 2, b.y2 - 2,
                                               [&](int x, int y) { return !(before.at(x, y) == black); });
    const std::vector<bool> onPage =
        inkGrid(columns, rows, px1 + 2, px2 - 2, py1 + 2, py2 - 2, [&](int x, int y) { return page.at(x, y) < 128; });
    int agree = 0, inkedScreen = 0, inkedPage = 0;
    for (size_t i = 0; i < onScreen.size(); i++) {
        agree += onScreen[i] == onPage[i];
        inkedScreen += onScreen[i];
        inkedPage += onPage[i];
    }
    EXPECT_GE(inkedScreen, 15);
    EXPECT_GE(inkedPage, 15);
    EXPECT_GE(agree, static_cast<int>(0.97 * columns * rows)) << inkedScreen << " " << inkedPage;
    const auto pageRun = [&](int x) {
        int n = 0;
        const int y0 = static_cast<int>(py2) + 2;
        while (y0 + n < page.height && page.at(x, y0 + n) < 128) n++;
        return n;
    };
    const std::vector<double> pageTicks = majorTicks(static_cast<int>(px1), static_cast<int>(px2), pageRun);
    // The page's majors sit at the calibrated places of its own box, and each
    // screen major has a page major at the same share of the box.
    const int pageStep = stepOf(pageTicks, (xCal.ppm(1) - xCal.ppm(2048)) / (px2 - px1));
    const std::vector<double> pageWanted = expectedPixels(xCal.ppm(1), xCal.ppm(2048), px1, px2, pageStep);
    ASSERT_EQ(pageTicks.size(), pageWanted.size()) << "page majors";
    for (size_t i = 0; i < pageTicks.size(); i++) EXPECT_NEAR(pageTicks[i], pageWanted[i], 1.5) << "page tick " << i;
    for (double t : hTicks) {
        const double share = (t - b.x1) / (b.x2 - b.x1);
        EXPECT_TRUE(std::any_of(pageTicks.begin(), pageTicks.end(),
                                [&](double u) { return std::fabs((u - px1) / (px2 - px1) - share) < 0.005; }))
            << "screen tick at " << t;
    }

    // ---- The vertical axis's title beyond its tick labels, in the big
    // font (18 points: a capital 13 dots high at 72 dots an inch), its
    // characters stacked and read from the top: "1", "H", a blank, "p",
    // "p", "m". The ink columns right of the box fall into groups: the
    // tick labels, then the title.
    const auto columnInked = [&](int x) {
        for (int y = static_cast<int>(py1); y <= static_cast<int>(py2); y++)
            if (page.at(x, y) < 128) return true;
        return false;
    };
    int titleLeft = -1, titleRight = -1;
    for (int x = static_cast<int>(px2) + 3, blank = 99; x < page.width; x++) {
        if (!columnInked(x)) {
            blank++;
            continue;
        }
        if (blank >= 4) titleLeft = x;
        titleRight = x;
        blank = 0;
    }
    ASSERT_GT(titleLeft, static_cast<int>(px2) + 20);
    struct Band {
        int top, bottom, left, right;
    };
    std::vector<Band> glyphs;
    for (int y = static_cast<int>(py1); y <= static_cast<int>(py2); y++) {
        int left = page.width, right = -1;
        for (int x = titleLeft; x <= titleRight; x++)
            if (page.at(x, y) < 128) left = std::min(left, x), right = std::max(right, x);
        if (right < 0) continue;
        if (glyphs.empty() || glyphs.back().bottom < y - 1)
            glyphs.push_back({y, y, left, right});
        else
            glyphs.back() = {glyphs.back().top, y, std::min(glyphs.back().left, left),
                             std::max(glyphs.back().right, right)};
    }
    ASSERT_EQ(glyphs.size(), 5u) << "the title's characters";
    size_t widest = 0;
    for (size_t i = 1; i + 1 < glyphs.size(); i++)
        if (glyphs[i + 1].top - glyphs[i].bottom > glyphs[widest + 1].top - glyphs[widest].bottom) widest = i;
    EXPECT_EQ(widest, 1u) << "the blank lies between the second and third characters";
    EXPECT_LT(glyphs[0].right - glyphs[0].left, glyphs[4].right - glyphs[4].left) << "a 1 on top, an m below";
    EXPECT_GE(glyphs[1].bottom - glyphs[1].top + 1, 12) << "the H of the big font";
    EXPECT_LE(glyphs[1].bottom - glyphs[1].top + 1, 14) << "the H of the big font";

    // ---- A slice of the row through the largest value: each point where
    // draw1DS puts it, with the scale of the levels (ten each way from the
    // largest magnitude over 1.3 to the tenth, factor 1.3) over the box, the
    // baseline 0.15 of the box above its bottom.
    const auto largest = std::max_element(cosy.data.begin(), cosy.data.end(),
                                          [](float a, float c) { return std::fabs(a) < std::fabs(c); });
    const int at = static_cast<int>(largest - cosy.data.begin());
    const int row = at / 2048 + 1, column = at % 2048 + 1;
    ASSERT_EQ(replies(x.display(), {"setLoc " + std::to_string(column) + " " + std::to_string(row), "cmndKey h"}),
              "okay\nokay\n");
    const Picture after = grab();
    const float top = std::fabs(*largest) / std::pow(1.3f, 10.0f) * std::pow(1.3f, 9.0f);
    const float scale = static_cast<float>(b.y2 - b.y1) / (2 * top);
    const int base = static_cast<int>(static_cast<float>(b.y2) - static_cast<float>(b.y2 - b.y1) * 0.15f);
    // The share of a row's off-baseline points whose pixel the slice changed.
    const auto changedShare = [&](int r, int *count) {
        int off = 0, changed = 0;
        for (int i = 0; i < 2048; i++) {
            const float v = cosy.data[static_cast<size_t>(r - 1) * 2048 + i];
            const int px = static_cast<int>(b.x1 + static_cast<float>(i) * (b.x2 - b.x1) / 2047.0f + 0.5f);
            const int py = std::clamp(static_cast<int>(base - v * scale + 0.5f), b.y1, b.y2);
            if (std::abs(py - base) < 3) continue;
            off++;
            changed += !(after.at(px, py) == before.at(px, py));
        }
        *count = off;
        return off ? static_cast<double>(changed) / off : 0.0;
    };
    int off = 0;
    EXPECT_GE(changedShare(row, &off), 0.9);
    // Enough points off the baseline to tell (the command panel leaves the
    // 640x480 screen's canvas about 330 pixels high).
    EXPECT_GE(off, 15);
    // Another strong row, away from this one, is not what was drawn.
    int other = row > 256 ? 60 : 450, otherOff = 0;
    double strongest = 0;
    for (int r = 1; r <= 512; r++) {
        if (std::abs(r - row) < 40) continue;
        for (int i = 0; i < 2048; i++) {
            const double v = std::fabs(cosy.data[static_cast<size_t>(r - 1) * 2048 + i]);
            if (v > strongest) strongest = v, other = r;
        }
    }
    EXPECT_LT(changedShare(other, &otherOff), 0.5) << "row " << other;

    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// The axes in hertz across and in points up: the majors at the multiples of
// a round step where the calibration puts those values.
TEST_F(LumsketCosy, AxesInHertzAndPoints) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const vltest::RunResult made = vltest::cosyByReadme(dir, set);
    ASSERT_EQ(made.status, 0) << made.err;
    vltest::Background display(
        dir, x.display(), "lumsket -read -draw -tk disp -size 636 476 -in cosy.ft2 -norepaint -xUnits Hz -yUnits Pts",
        "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture p = grab();
    const Box b = p.whiteBox();
    ASSERT_LT(b.x1 + 200, b.x2);
    const auto downRun = [&](int x) {
        int n = 0;
        while (b.y2 + 1 + n < p.height && p.at(x, b.y2 + 1 + n) == yellow) n++;
        return n;
    };
    const auto rightRun = [&](int y) {
        int n = 0;
        while (b.x2 + 1 + n < p.width && p.at(b.x2 + 1 + n, y) == yellow) n++;
        return n;
    };
    // Ticks against the values at the band's two ends: the step is the
    // value between the first two, a round number; every multiple of it in
    // the range has its tick where the band puts it.
    const auto check = [](const std::vector<double> &ticks, double atP1, double atP2, double p1, double p2,
                          const char *what) {
        ASSERT_GE(ticks.size(), 3u) << what;
        const auto valueAt = [&](double pixel) { return atP1 + (pixel - p1) / (p2 - p1) * (atP2 - atP1); };
        const double raw = std::fabs(valueAt(ticks[1]) - valueAt(ticks[0]));
        const double decade = std::pow(10.0, std::floor(std::log10(raw)));
        double step = 0;
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (std::fabs(raw - m * decade) < 0.05 * m * decade) step = m * decade;
        ASSERT_GT(step, 0) << what << ": no round step near " << raw;
        std::vector<double> wanted;
        const double lo = std::min(atP1, atP2), hi = std::max(atP1, atP2);
        for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + 1e-9; v += step)
            wanted.push_back(p1 + (v - atP1) / (atP2 - atP1) * (p2 - p1));
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(ticks.size(), wanted.size()) << what << " step " << step;
        for (size_t i = 0; i < ticks.size(); i++) EXPECT_NEAR(ticks[i], wanted[i], 1.5) << what << " tick " << i;
    };
    check(majorTicks(b.x1, b.x2, downRun), xCal.ppm(1) * xCal.obs, xCal.ppm(2048) * xCal.obs, b.x1, b.x2, "Hz");
    check(majorTicks(b.y1, b.y2, rightRun), 1, 512, b.y2, b.y1, "Pts");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace
