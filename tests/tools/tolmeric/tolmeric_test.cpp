// tolmeric on series of spectra written here, whose peaks decay with known
// rates: the measures and ratios against the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tabletext.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// w is the full width at half height: at d = w / 2 the exponent is -ln 2 and the result 0.5. w
// must not be zero.
double gauss(double d, double w) { return std::exp(-4.0 * std::log(2.0) * d * d / (w * w)); }

// Positions count points from 1 and may be fractional, one width serves all axes, and a height may
// be negative.
struct Peak {
    double x, y, z, w, height, rate;
};

// Plane s of a series: each peak's height times exp(-rate tau_s).
double value(const std::vector<Peak> &peaks, double tau, int x, int y, int z) {
    // Contributions add up, so overlapping peaks mix. An unused axis drops out when the coordinate
    // equals the peak's own, as with z = 0 in 2D or y = 1 in 1D, because its factor is then 1.
    double v = 0;
    for (const Peak &p : peaks)
        v += p.height * std::exp(-p.rate * tau) * gauss(x - p.x, p.w) * gauss(y - p.y, p.w) * gauss(z - p.z, p.w);
    return v;
}

// One 2D spectrum per delay (or one 1D spectrum with ny 1); the list names
// them in order.
void series2D(const TempDir &dir, const std::vector<Peak> &peaks, const std::vector<double> &taus, int nx, int ny) {
    std::string list;
    for (size_t s = 0; s < taus.size(); ++s) {
        std::vector<float> data;
        for (int y = 1; y <= ny; ++y)
            for (int x = 1; x <= nx; ++x) data.push_back(float(value(peaks, taus[s], x, y, 0)));
        // The loops above run x fastest, the order in which the samples of a plane are stored.
        std::vector<float> hdr = makeHeader({.x = nx, .y = ny, .stream = false});
        // A single row alone does not make the spectrum one-dimensional; the header's dimension
        // count has to say so.
        if (ny == 1) hdr[DIMCOUNT] = 1;
        const std::string name = "s" + std::to_string(s) + ".dat";
        writeVl(dir.file(name), hdr, data);
        // The list order ties spectra to delays: output column number s is later compared with
        // taus[s].
        list += name + "\n";
    }
    writeText(dir.file("series.list"), list);
}

// ndim must be 1, 2 or 3, since it indexes vars as ndim - 1. VOL starts at 0, so a nonzero value
// found there later was put there by the tool.
std::string table(const std::vector<Peak> &peaks, int ndim) {
    static const char *const vars[3] = {"VARS INDEX X_AXIS VOL HEIGHT\nFORMAT %5d %8.3f %e %e\n\n",
                                        "VARS INDEX X_AXIS Y_AXIS VOL HEIGHT\nFORMAT %5d %8.3f %8.3f %e %e\n\n",
                                        "VARS INDEX X_AXIS Y_AXIS Z_AXIS VOL HEIGHT\n"
                                        "FORMAT %5d %8.3f %8.3f %8.3f %e %e\n\n"};
    std::string text = vars[ndim - 1];
    int id = 1;
    for (const Peak &p : peaks) {
        char line[200];
        // Exactly one of the three conditions holds, so id rises once per peak even though each
        // line has its own increment.
        if (ndim == 1) std::snprintf(line, sizeof line, "%d %.3f 0 %g\n", id++, p.x, p.height);
        if (ndim == 2) std::snprintf(line, sizeof line, "%d %.3f %.3f 0 %g\n", id++, p.x, p.y, p.height);
        if (ndim == 3) std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f 0 %g\n", id++, p.x, p.y, p.z, p.height);
        text += line;
    }
    return text;
}

// The first delay is 0, so the first spectrum holds undecayed heights, and dividing by it gives
// exp(-rate * tau) directly.
const std::vector<double> kTaus = {0.0, 0.05, 0.1, 0.2, 0.4};
// The peaks lie many widths apart, so their overlap is far below the tolerances. The rates differ
// so that swapped rows would show, and the negative height tests that signs survive.
const std::vector<Peak> kPeaks = {
    {20.2, 15.0, 0, 3.0, 1000, 2.0},
    {40.0, 30.4, 0, 2.5, 400, 5.0},
    {10.6, 40.0, 0, 4.0, -300, 1.0},
};

}  // namespace

// The ratios of every measure are the decays exp(-R tau); the measure of
// the first spectrum goes into VOL.
TEST(Tolmeric, RatiosFollowTheExponentialDecayOfAPseudo3DSeries) {
    TempDir dir;
    series2D(dir, kPeaks, kTaus, 64, 48);
    writeText(dir.file("p.tab"), table(kPeaks, 2));
    struct Case {
        const char *flags;
        int dx, dy;
        bool max;
    };
    // Without flags the region is the single nearest point. -dx 1 -dy 2 sums 3 by 5 points.
    const Case cases[] = {{"", 0, 0, false},
                          {"-dx 1 -dy 2", 1, 2, false},
                          {"-max -dx 2 -dy 2", 2, 2, true},
                          {"-poly -dx 1 -dy 1", 1, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = runIn(dir, std::string("tolmeric -in p.tab -out o.tab -list series.list ") + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        TableText t = parseTableText(readText(dir.file("o.tab")));
        ASSERT_EQ(t.rows.size(), kPeaks.size());
        for (size_t i = 0; i < kPeaks.size(); ++i) {
            const Peak &p = kPeaks[i];
            // The box stays in place and all its values shrink by the same factor, so sum, maximum
            // and fitted height give the same ratio. For rate 2 and delay 0.05 that is exp(-0.1),
            // about 0.905.
            for (size_t s = 0; s < kTaus.size(); ++s)
                EXPECT_NEAR(t.at(i, "Z_A" + std::to_string(s)), std::exp(-p.rate * kTaus[s]), 1e-4) << i << " " << s;
            // The fitted height is not recomputed here, so -poly is checked by its ratios alone.
            if (std::string(c.flags).find("-poly") != std::string::npos) continue;
            // Adding 0.5 and truncating rounds to the nearest point: 20.2 becomes 20, 10.6 becomes
            // 11. This holds for positive positions.
            const int xi = int(p.x + 0.5), yi = int(p.y + 0.5);
            double want = 0;
            for (int y = yi - c.dy; y <= yi + c.dy; ++y)
                for (int x = xi - c.dx; x <= xi + c.dx; ++x) {
                    const double v = value(kPeaks, 0, x, y, 0);
                    // The largest value is chosen by size but keeps its sign, so the third peak
                    // yields a negative VOL.
                    if (c.max)
                        want = std::fabs(v) > std::fabs(want) ? v : want;
                    else
                        want += v;
                }
            EXPECT_NEAR(t.at(i, "VOL"), want, 1e-4 * std::fabs(want)) << i;
        }
    }
}

// Fourier interpolation of a 1D box: the analysis point at the peak's own
// position on the finer grid holds about the peak's height.
TEST(Tolmeric, InterpolatedMaximumOf1DSpectra) {
    TempDir dir;
    // y is 1 to match the only row of a 1D spectrum, which makes the Y factor 1.
    const std::vector<Peak> peaks = {{30.3, 1, 0, 4.0, 100, 3.0}, {60.0, 1, 0, 5.0, 50, 1.0}};
    series2D(dir, peaks, kTaus, 96, 1);
    writeText(dir.file("p.tab"), table(peaks, 1));
    // -dx 6 takes 2 * 6 + 1 = 13 points, and 65 is five times that. -adx 0 then leaves one
    // interpolated point to measure, and -adVar sends the result to HEIGHT instead of VOL.
    RunResult r =
        runIn(dir, "tolmeric -ndim 1 -in p.tab -out o.tab -list series.list -dx 6 -xzf 65 -adx 0 -max -adVar HEIGHT");
    ASSERT_EQ(r.status, 0) << r.err;
    TableText t = parseTableText(readText(dir.file("o.tab")));
    for (size_t i = 0; i < peaks.size(); ++i) {
        // The finer grid need not hit the peak's centre exactly. At width 4 a miss of 0.1 point
        // costs about 0.2 percent, well within the 2 percent allowed.
        EXPECT_NEAR(t.at(i, "HEIGHT"), peaks[i].height, 0.02 * peaks[i].height);
        for (size_t s = 0; s < kTaus.size(); ++s)
            EXPECT_NEAR(t.at(i, "Y_A" + std::to_string(s)), std::exp(-peaks[i].rate * kTaus[s]), 1e-3);
        // VOL keeps the 0 from the input table, as the measure was directed to another column.
        EXPECT_EQ(t.at(i, "VOL"), 0.0);
    }
    const std::string text = readText(dir.file("o.tab"));
    EXPECT_TRUE(has(text,
                    "REMARK Tolmeric Input: p.tab Output: o.tab\n"
                    "REMARK Mode: Maximum Dimensions: 1\n"
                    "REMARK Input Region:    X +/- 6 X-ZF: 65\n"
                    "REMARK Analysis Region: X +/- 0\n"))
        << text;
}

// A 3D series held as plane files: the box reaches below plane 1 into the
// last plane, whose values count negated when the Z axis folds inverted;
// the planes inside the spectrum keep their sign.
TEST(Tolmeric, PlaneFileSeriesWithFoldedZ) {
    TempDir dir;
    const int nx = 24, ny = 16, nz = 6;
    // The first peak's box covers planes 0 to 2 and so wraps to plane 6, close to the second peak
    // at 5.7. Without that neighbour the wrapped plane would hold almost nothing and its sign
    // could not be tested.
    const std::vector<Peak> peaks = {{12.0, 8.0, 1.2, 2.5, 100, 2.0}, {12.0, 8.0, 5.7, 2.0, 80, 0.5}};
    std::string list;
    for (size_t s = 0; s < kTaus.size(); ++s) {
        for (int z = 1; z <= nz; ++z) {
            std::vector<float> data;
            for (int y = 1; y <= ny; ++y)
                for (int x = 1; x <= nx; ++x) data.push_back(float(value(peaks, kTaus[s], x, y, z)));
            // The header declares all six planes, while each file holds the 24 * 16 = 384 values
            // of just one.
            std::vector<float> hdr = makeHeader({.x = nx, .y = ny, .z = nz, .stream = false});
            hdr[PIPEFLAG] = 0;
            // The first-order phase of 180 on Z is the setting under which wrapped planes change
            // sign.
            setAxisWord(hdr, AxisWord::P1, 3, 180.0f);
            char name[64];
            std::snprintf(name, sizeof name, "t%zu_%03d.ft2", s, z);
            writeVl(dir.file(name), hdr, data);
        }
        // The list line keeps the %03d as a pattern for the plane number, so one line stands for
        // the six files t0_001.ft2 to t0_006.ft2.
        list += "t" + std::to_string(s) + "_%03d.ft2\n";
    }
    writeText(dir.file("series.list"), list);
    writeText(dir.file("p.tab"), table(peaks, 3));
    // Only -dz is given, so the box is a column of three planes at the rounded X and Y.
    RunResult r = runIn(dir, "tolmeric -ndim 3 -in p.tab -out o.tab -list series.list -dz 1");
    ASSERT_EQ(r.status, 0) << r.err;
    TableText t = parseTableText(readText(dir.file("o.tab")));
    // Both peaks share X and Y; the first one's box takes the second one's
    // large values from the last plane, negated.
    for (size_t i = 0; i < peaks.size(); ++i) {
        const Peak &p = peaks[i];
        const int zi = int(p.z + 0.5);
        std::vector<double> want(kTaus.size(), 0.0);
        for (size_t s = 0; s < kTaus.size(); ++s)
            for (int z = zi - 1; z <= zi + 1; ++z) {
                // With six planes, the box 0, 1, 2 of the first peak reads planes 6, 1, 2, and the
                // box 5, 6, 7 of the second reads 5, 6, 1.
                const int plane = z < 1 ? z + nz : z > nz ? z - nz : z;
                const double v = value(peaks, kTaus[s], int(p.x + 0.5), int(p.y + 0.5), plane);
                // The plane differs from z only when it was wrapped, so this comparison picks the
                // values to negate.
                want[s] += plane != z ? -v : v;
            }
        EXPECT_NEAR(t.at(i, "VOL"), want[0], 1e-4 * std::fabs(want[0])) << i;
        // The box mixes two peaks with different rates, so the ratio is no pure exponential and
        // must come from the sums. The column prefix follows the data's last axis: Y for 1D, Z for
        // 2D, A for 3D.
        for (size_t s = 0; s < kTaus.size(); ++s)
            EXPECT_NEAR(t.at(i, "A_A" + std::to_string(s)), want[s] / want[0], 1e-4);
    }
    // A check that does not rely on the wrapping above: planes 1 and 2 give about 98 + 75 = 173,
    // and the negated plane 6 takes off about 75, leaving 98. Ignoring plane 6 would give 173 and
    // adding it 249; both fail.
    EXPECT_LT(t.at(0, "VOL"), value(peaks, 0, 12, 8, 1) + value(peaks, 0, 12, 8, 2) - 30);
}

TEST(Tolmeric, RegionRulesAndRemarks) {
    TempDir dir;
    // x 10.5 rounds to 11, x 10.49 to 10; a reference of 0 leaves the later
    // measures undivided.
    std::vector<float> a(32, 0.0f), b(32, 0.0f);
    // Each sample of a equals its own point number, so a measure shows which points were read, and
    // b is three times a, so the ratio is 3.
    for (int i = 0; i < 32; ++i) {
        a[i] = float(i + 1);
        b[i] = float(3 * (i + 1));
    }
    // Index 4 is point 5, where the third table row sits: its reference is 0 and its second
    // measure 6.
    a[4] = 0.0f;
    b[4] = 6.0f;
    std::vector<float> hdr = makeHeader({.x = 32, .y = 1, .stream = false});
    hdr[DIMCOUNT] = 1;
    writeVl(dir.file("a.dat"), hdr, a);
    writeVl(dir.file("b.dat"), hdr, b);
    writeText(dir.file("ab.list"), "a.dat\nb.dat\n");
    writeText(dir.file("p.tab"), "VARS INDEX X_AXIS VOL\nFORMAT %d %f %f\n\n1 10.5 0\n2 10.49 0\n3 5 0\n");
    RunResult r = runIn(dir, "tolmeric -ndim 1 -in p.tab -out o.tab -list ab.list");
    ASSERT_EQ(r.status, 0) << r.err;
    TableText t = parseTableText(readText(dir.file("o.tab")));
    EXPECT_EQ(t.at(0, "VOL"), 11.0);
    EXPECT_EQ(t.at(1, "VOL"), 10.0);
    EXPECT_EQ(t.at(2, "VOL"), 0.0);
    EXPECT_EQ(t.at(0, "Y_A0"), 1.0);
    EXPECT_EQ(t.at(0, "Y_A1"), 3.0);
    EXPECT_EQ(t.at(2, "Y_A1"), 6.0);

    // -dx 3 with -adx 1 measures xi-1..xi+1; -xzf 5 is raised to 7 and
    // -adx 9 lowered to 3; -dy is dropped for 1D data.
    r = runIn(dir, "tolmeric -ndim 1 -in p.tab -out o.tab -list ab.list -dx 3 -adx 1 -dy 3 -abs");
    ASSERT_EQ(r.status, 0) << r.err;
    // Points 10 to 12 sum to 33, while the whole input box, 8 to 14, would give 77. The samples
    // are positive, so -abs leaves the sum as it is.
    EXPECT_EQ(parseTableText(readText(dir.file("o.tab"))).at(0, "VOL"), 10.0 + 11 + 12);
    std::string text = readText(dir.file("o.tab"));
    EXPECT_TRUE(has(text, "REMARK Mode: Summation Dimensions: 1 Absolute Value Mode ON.\n")) << text;
    EXPECT_FALSE(has(text, "REMARK Input Region:    Y")) << text;
    r = runIn(dir, "tolmeric -ndim 1 -in p.tab -out o.tab -list ab.list -dx 3 -xzf 5 -adx 9 -max -poly -sum");
    ASSERT_EQ(r.status, 0) << r.err;
    text = readText(dir.file("o.tab"));
    // -poly wins over -max and -sum although -sum comes last. The raised size 7 is the 2 * 3 + 1
    // points of the input box.
    EXPECT_TRUE(has(text,
                    "REMARK Mode: Polynomial Dimensions: 1\n"
                    "REMARK Input Region:    X +/- 3 X-ZF: 7\n"
                    "REMARK Analysis Region: X +/- 3\n\n"))
        << text;

    // -data alone writes the table back with the remarks and no series.
    r = runIn(dir, "tolmeric -ndim 1 -in p.tab -out d.tab -data a.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    TableText d = parseTableText(readText(dir.file("d.tab")));
    // No ratio columns are added, because those belong to a -list series.
    EXPECT_EQ(d.vars, (std::vector<std::string>{"INDEX", "X_AXIS", "VOL"}));
    // a.dat holds 11 at this position, so the remaining 0 shows that nothing was measured.
    EXPECT_EQ(d.at(0, "VOL"), 0.0);
}

TEST(Tolmeric, Failures) {
    TempDir dir;
    std::vector<float> hdr = makeHeader({.x = 16, .y = 8, .stream = false});
    writeVl(dir.file("a.dat"), hdr, std::vector<float>(128, 1.0f));
    writeText(dir.file("one.list"), "a.dat\n");
    writeText(dir.file("empty.list"), "");
    writeText(dir.file("missing.list"), "nothere.dat\n");
    // The index is 7 in a one-row table, so a message naming "Pk 7" must use the INDEX value and
    // not the row number.
    writeText(dir.file("p.tab"), "VARS INDEX X_AXIS Y_AXIS VOL\nFORMAT %d %f %f %f\n\n7 4 3 0\n");
    writeText(dir.file("noy.tab"), "VARS INDEX X_AXIS VOL\nFORMAT %d %f %f\n\n1 4 0\n");
    // The first row is good and the second has a Y far beyond the range of int, so the failure
    // comes only after a valid peak.
    writeText(dir.file("far.tab"), "VARS INDEX X_AXIS Y_AXIS VOL\nFORMAT %d %f %f %f\n\n7 4 3 0\n8 4 1e30 0\n");
    // Z_A0 is the name the tool would give its first added column for 2D data, so the two would
    // clash.
    writeText(dir.file("has.tab"), "VARS INDEX X_AXIS Y_AXIS VOL Z_A0\nFORMAT %d %f %f %f %f\n\n1 4 3 0 0\n");
    struct Case {
        const char *args;
        const char *err;
    };
    // The size limits follow from 2 * n + 1 points: -2 would give -3, and for 1073741824 the
    // result exceeds the largest 32-bit int, 2147483647.
    const Case cases[] = {
        {"", " -in inTab -out outTab -list seriesList\n"},
        {"-in p.tab -out o.tab -list one.list -ndim 4", "Tolmeric Error: Bad Dimension Count.\n"},
        {"-out o.tab -list one.list", "Tolmeric Error: missing -in Input Argument.\n"},
        {"-in p.tab -list one.list", "Tolmeric Error: missing -out Ouput Argument.\n"},
        {"-in p.tab -out o.tab", "Tolmeric Error: missing spectral input argument.\n"},
        {"-in p.tab -out o.tab -list nothere.list", "Tolmeric Error reading list nothere.list\n"},
        {"-in p.tab -out o.tab -list empty.list", "Tolmeric Error: empty file empty.list\n"},
        {"-in nothere.tab -out o.tab -list one.list", "Tolmeric Error reading table nothere.tab\n"},
        {"-in noy.tab -out o.tab -list one.list", "Tolmeric Error extracting input table variable Y_AXIS.\n"},
        {"-in p.tab -out o.tab -list one.list -adVar AREA", "Tolmeric Error extracting input table variable AREA.\n"},
        {"-in has.tab -out o.tab -list one.list", "Tolmeric Error: input table already has variable Z_A0.\n"},
        {"-in p.tab -out o.tab -list missing.list -dx 1", "Tolmeric Error Pk 7, X(4+/-1) Y(3+/-0).\n"},
        // Region sizes that would read a box backwards or overflow its size.
        {"-in p.tab -out o.tab -list one.list -dx -2", "Tolmeric Error: bad region size -dx -2.\n"},
        {"-in p.tab -out o.tab -list one.list -dy 1073741824", "Tolmeric Error: bad region size -dy 1073741824.\n"},
        {"-in p.tab -out o.tab -list one.list -ady -1", "Tolmeric Error: bad region size -ady -1.\n"},
        {"-in far.tab -out o.tab -list one.list", "Tolmeric Error Pk 8, bad position 1e+30.\n"},
        {"-in p.tab -out o.tab -list one.list -xzf 2147483647", "Tolmeric Error: bad region size -xzf 2147483647.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = runIn(dir, std::string("tolmeric ") + c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
        // Some cases fail late, such as the listed spectrum that cannot be found after the table
        // was read, and even then no output table may exist. The directory is shared, so one left
        // behind would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.tab")));
    }
}
