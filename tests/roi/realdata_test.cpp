// A spectroscopist's session on a measured spectrum: the Varian DQF-COSY
// of the shared data sets is processed with the suite's programs, then one
// brannel script contours it onto a PostScript page and picks its peaks.
// The picks are checked against the spectrum's own local extrema, found
// here point by point, and their ppm against the header's axis calibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "readmecosy.h"
#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;

struct Pick {
    double x, y, xPpm, yPpm, height;
};

std::vector<Pick> readPicks(const std::string &table) {
    std::vector<Pick> picks;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 18 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
        picks.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[5]), std::stod(w[6]), std::stod(w[17])});
    }
    return picks;
}

TEST(RealSpectrum, CosyContoursAndPeaksWhereTheSpectrumHasThem) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    TempDir dir;
    RunResult r = cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;

    const auto session = shelltest::runScript(dir, R"tcl(
readROI -in cosy.ft2 -x X_AXIS -y Y_AXIS -roi 1
plotOpen -plotName cosy.ps -color
drawROI -roi 1 -hi 1e6 -mult 1.4 -plev 10 -nlev 10 -page -x 100 1030 -y 100 850
plotClose
pkFindROI -roi 1 -plus 2e6 -minus -2e6 -out cosy.tab
exit 0
)tcl");
    ASSERT_EQ(session.status, 0) << session.err;

    const VlData s = readVl(dir.file("cosy.ft2"));
    const int nx = static_cast<int>(s.axis(AxisWord::SIZE, 1)), ny = static_cast<int>(s.axis(AxisWord::SIZE, 2));
    ASSERT_EQ(s.data.size(), static_cast<size_t>(nx) * ny);
    auto at = [&](int x, int y) { return s.data[static_cast<size_t>(y - 1) * nx + x - 1]; };

    // The strict 3 by 3 extrema beyond the thresholds, away from the edges.
    struct Extremum {
        int x, y;
        float value;
    };
    std::vector<Extremum> extrema;
    for (int y = 2; y < ny; ++y)
        for (int x = 2; x < nx; ++x) {
            const float v = at(x, y);
            if (std::fabs(v) < 2e6f) continue;
            bool top = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && (v > 0 ? at(x + dx, y + dy) > v : at(x + dx, y + dy) < v)) top = false;
            if (top) extrema.push_back({x, y, v});
        }
    ASSERT_GT(extrema.size(), 20u);

    const std::vector<Pick> picks = readPicks(readText(dir.file("cosy.tab")));
    ASSERT_EQ(picks.size(), extrema.size());
    // Each extremum has its own pick: within a point, of the same sign.
    // Interpolation moves a pick inside its peak, never to a neighbour.
    std::vector<bool> used(picks.size(), false);
    for (const Extremum &e : extrema) {
        SCOPED_TRACE(testing::Message() << "extremum at " << e.x << " " << e.y);
        int match = -1;
        for (size_t i = 0; i < picks.size(); ++i)
            if (!used[i] && std::fabs(picks[i].x - e.x) <= 1.0 && std::fabs(picks[i].y - e.y) <= 1.0) {
                match = static_cast<int>(i);
                break;
            }
        ASSERT_GE(match, 0);
        used[match] = true;
        const Pick &p = picks[match];
        EXPECT_EQ(p.height > 0, e.value > 0);
        EXPECT_GE(std::fabs(p.height), 0.8 * std::fabs(e.value));
        // ppm from the axis calibration: the last point lies at ORIG Hz.
        const auto ppm = [&](int axis, double point) {
            const double size = s.axis(AxisWord::SIZE, axis), sw = s.axis(AxisWord::SW, axis);
            return (s.axis(AxisWord::ORIG, axis) + sw * (size - point) / size) / s.axis(AxisWord::OBS, axis);
        };
        EXPECT_NEAR(p.xPpm, ppm(1, p.x), 2e-3);
        EXPECT_NEAR(p.yPpm, ppm(2, p.y), 2e-3);
    }
    // The COSY diagonal: many picks with the same shift on both axes.
    int diagonal = 0;
    for (const Pick &p : picks) diagonal += std::fabs(p.xPpm - p.yPpm) < 0.05;
    EXPECT_GE(diagonal, 5);

    // The page: contour segments in positive and negative level colours,
    // where the spectrum has them. The data area runs from x 100 to 1030
    // and y 100 to 850 (page y = 6120 - y): grid column c (0-based) lies at
    // x = 100 + 930 c / (nx - 1), row r at y = 850 - 750 r / (ny - 1).
    const std::string ps = readText(dir.file("cosy.ps"));
    EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0", 0), 0u);
    EXPECT_NE(ps.find("showpage"), std::string::npos);
    struct Segment {
        int colour;
        double x1, y1, x2, y2;
    };
    std::vector<Segment> segments;
    {
        std::istringstream lines(ps);
        bool inside = false;
        int colour = -1;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Begin contour plot.") != std::string::npos) inside = true;
            if (line.find("End contour plot.") != std::string::npos) inside = false;
            if (!inside) continue;
            int c;
            double x1, y1, x2, y2;
            char v;
            if (std::sscanf(line.c_str(), "C%d", &c) == 1) colour = c;
            if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %c", &x1, &y1, &x2, &y2, &v) == 5 && v == 'V')
                segments.push_back({colour, x1, 6120 - y1, x2, 6120 - y2});
        }
    }
    ASSERT_GT(segments.size(), 1000u);
    // Ten negative levels first (colours C0 to C9, the most negative
    // first), then ten positive ones (C10 to C19): 1e6 times powers of 1.4.
    const auto level = [](int colour) {
        return colour < 10 ? -1e6 * std::pow(1.4, 9 - colour) : 1e6 * std::pow(1.4, colour - 10);
    };
    const auto column = [&](double x) { return (x - 100) * (nx - 1) / 930; };
    const auto row = [&](double y) { return (850 - y) * (ny - 1) / 750; };
    // Each end of a segment lies in the data area, where the grid points
    // around it (with a point to spare for the rounding to whole page
    // units) take values on both sides of its colour's level.
    int stray = 0, positive = 0, negative = 0;
    std::string firstStray;
    for (const Segment &g : segments) {
        ASSERT_GE(g.colour, 0);
        ASSERT_LT(g.colour, 20);
        (g.colour >= 10 ? positive : negative)++;
        const double z = level(g.colour);
        for (auto [px, py] : {std::pair{g.x1, g.y1}, std::pair{g.x2, g.y2}}) {
            bool crossed = false;
            if (px >= 100 && px <= 1030 && py >= 100 && py <= 850) {
                const double c = column(px), r = row(py);
                const int c0 = std::max(static_cast<int>(std::floor(c)) - 2, 0);
                const int c1 = std::min(static_cast<int>(std::ceil(c)) + 2, nx - 1);
                const int r0 = std::max(static_cast<int>(std::floor(r)) - 1, 0);
                const int r1 = std::min(static_cast<int>(std::ceil(r)) + 1, ny - 1);
                float lo = at(c0 + 1, r0 + 1), hi = lo;
                for (int y = r0; y <= r1; ++y)
                    for (int x = c0; x <= c1; ++x) {
                        lo = std::min(lo, at(x + 1, y + 1));
                        hi = std::max(hi, at(x + 1, y + 1));
                    }
                crossed = lo <= z && z <= hi;
            }
            if (!crossed && stray++ == 0)
                firstStray = "C" + std::to_string(g.colour) + " at " + std::to_string(px) + " " + std::to_string(py);
        }
    }
    EXPECT_EQ(stray, 0) << "first: " << firstStray;
    EXPECT_GT(positive, 100);
    EXPECT_GT(negative, 100);
    // The page units blur where a segment lies by a column or two, so the
    // check above would pass a level drawn a step too high or too low; the
    // number of segments of each level tells. The tracer splits every grid
    // cell into four triangles (two corners and the centre, the mean of the
    // four corners) and draws one segment in each triangle that has corners
    // on both sides of the level, or whose edge the level runs along: counted
    // here for each level, negative and positive alike.
    std::vector<int> drawn(20, 0);
    for (const Segment &g : segments) drawn[g.colour]++;
    for (int colour = 0; colour < 20; ++colour) {
        const double z = level(colour);
        int crossed = 0;
        for (int y = 1; y < ny; ++y)
            for (int x = 1; x < nx; ++x) {
                const double corner[4] = {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)};
                const double centre = (corner[0] + corner[1] + corner[2] + corner[3]) / 4;
                for (int m = 0; m < 4; ++m) {
                    int below = 0, on = 0, above = 0;
                    for (double v : {corner[m], centre, corner[(m + 1) % 4]}) ++(v < z ? below : v > z ? above : on);
                    crossed += (below > 0 && above > 0) || on >= 2;
                }
            }
        EXPECT_EQ(drawn[colour], crossed) << "C" << colour << ", level " << z;
    }
    // Every extremum found above is ringed by contours of its own sign.
    for (const Extremum &e : extrema) {
        const double x = 100 + 930.0 * (e.x - 1) / (nx - 1), y = 850 - 750.0 * (e.y - 1) / (ny - 1);
        double nearest = 1e9;
        for (const Segment &g : segments)
            if ((g.colour >= 10) == (e.value > 0))
                nearest = std::min({nearest, std::hypot(g.x1 - x, g.y1 - y), std::hypot(g.x2 - x, g.y2 - y)});
        EXPECT_LE(nearest, 2.0) << "extremum at " << e.x << " " << e.y;
    }
}

}  // namespace
