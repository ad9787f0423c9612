// sarvinet on data files and peak tables written here: every point of the
// simulated spectra against the closed forms of the lines, computed in the
// test in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int TAU = 199;     // header word of a plane's tau value
constexpr int MCFLAG = 135;  // header word: the data were made absolute

// Has height 1 and a full width at half height of w: at d = w / 2 the exponent is -ln 2 and the
// value 0.5. Below an exponent of -32, reached about 3.4 widths from the centre, the result is
// exactly 0; what is dropped there is about 1e-14 or less. w must not be 0.
double gauss(double d, double w) {
    const double e = -4.0 * std::log(2.0) * d * d / (w * w);
    return e < -32.0 ? 0.0 : std::exp(e);
}
// Also 1 at the centre and 0.5 at d = w / 2, but with slow tails: at d = 2w it is still 1 / 17.
// The edge of a peak's region therefore cuts off a visible part of such a line.
double lorentz(double d, double w) { return 1.0 / (1.0 + 4.0 * d * d / (w * w)); }

// A file of zeros: x points by y rows, 1D when y is 1.
void zeros(const std::string &path, int x, int y, float tau = 0.0f) {
    // The tests call this again on the same path to start a run from zeros, because sarvinet adds
    // to what the data already hold. A single row has to be marked as one-dimensional by hand.
    std::vector<float> hdr = makeHeader({.x = x, .y = y, .stream = false});
    if (y == 1) hdr[DIMCOUNT] = 1;
    hdr[TAU] = tau;
    writeVl(path, hdr, std::vector<float>(static_cast<size_t>(x) * y, 0.0f));
}

// The blank line ends the header, and the rows have to bring their own newlines.
std::string table(const std::string &vars, const std::string &formats, const std::string &rows) {
    return "VARS " + vars + "\nFORMAT " + formats + "\n\n" + rows;
}

// Region bounds of a peak: position -/+ half-width, truncated, in 1..size.
void bounds(double pos, double hw, int size, int *lo, int *hi) {
    *lo = std::clamp(static_cast<int>(pos - hw), 1, size);
    *hi = std::clamp(static_cast<int>(pos + hw), 1, size);
}

// Positions and widths are in points, with positions counted from 1. The height may be negative.
struct Peak2D {
    double x, xw, y, yw, height;
};

// The sum of the peaks, each only inside its own region.
std::vector<double> expected2D(const std::vector<Peak2D> &peaks, int nx, int ny, double hwx, double hwy,
                               double (*xShape)(double, double), double (*yShape)(double, double), double scale) {
    std::vector<double> out(static_cast<size_t>(nx) * ny, 0.0);
    for (const Peak2D &p : peaks) {
        // For the peak at 1.2, 31.5 with half-widths of 2, X runs from -0.8 to 3.2 and becomes
        // 1..3, and Y runs from 29.5 to 33.5 and becomes 29..32 on 32 rows. Point (1, 1) is
        // element 0, and where regions overlap the peaks add up.
        int x1, x2, y1, y2;
        bounds(p.x, hwx, nx, &x1, &x2);
        bounds(p.y, hwy, ny, &y1, &y2);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                out[(y - 1) * nx + (x - 1)] += scale * p.height * xShape(x - p.x, p.xw) * yShape(y - p.y, p.yw);
    }
    return out;
}

// An ASSERT in a helper returns from the helper only, so the calling test is marked as failed but
// goes on. The size check comes first because the loop indexes want by the size of got.
void expectClose(const std::vector<float> &got, const std::vector<double> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], tol) << "point " << i;
}

}  // namespace

TEST(Sarvinet, AddsGaussianAndLorentzianPeaksPointByPoint) {
    TempDir dir;
    const int nx = 128, ny = 32;
    const std::vector<Peak2D> peaks = {
        {100.3, 3.0, 10.0, 2.5, 1000.0},  // X points 98..102
        {101.0, 2.0, 11.6, 4.0, -400.0},  // overlaps the first
        {1.2, 2.0, 31.5, 3.0, 50.0},      // cut at both axis ends
    };
    std::string rows;
    for (size_t i = 0; i < peaks.size(); ++i) {
        char line[200];
        // Three decimals hold these values in full, so the table states the same numbers the
        // closed forms use.
        std::snprintf(line, sizeof line, "%zu %.3f %.3f %.3f %.3f %.3f\n", i + 1, peaks[i].x, peaks[i].xw, peaks[i].y,
                      peaks[i].yw, peaks[i].height);
        rows += line;
    }
    writeText(dir.file("p.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", rows));

    struct Case {
        const char *flags;
        double hwx, hwy;
        double (*xShape)(double, double);
        double (*yShape)(double, double);
        double scale;
    };
    // The first case takes the defaults: half-widths of 2, Gaussian shapes and a scale of 1. Model
    // names are accepted in lower case too, and -w 6 alone widens X and leaves Y at 2. The second
    // run after the loop repeats the flags of the last case, so the two have to be changed
    // together.
    const Case cases[] = {
        {"", 2, 2, gauss, gauss, 1},
        {"-mod lorentz1d GAUSS1D -w 3.5 1 -hi 2", 3.5, 1, lorentz, gauss, 2},
        {"-mod GAUSS1D LORENTZ1D -w 6", 6, 2, gauss, lorentz, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        zeros(dir.file("s.dat"), nx, ny);
        RunResult r = runIn(dir, std::string("sarvinet -in p.tab -data s.dat ") + c.flags);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        VlData s = readVl(dir.file("s.dat"));
        std::vector<double> want = expected2D(peaks, nx, ny, c.hwx, c.hwy, c.xShape, c.yShape, c.scale);
        expectClose(s.data, want, 0.02);
        // The header's extremes have to be those of the finished data, so they are taken over the
        // whole expected plane, negative peak included.
        const double top = *std::max_element(want.begin(), want.end());
        const double bottom = *std::min_element(want.begin(), want.end());
        EXPECT_NEAR(s.hdr[MAXV], top, 0.02);
        EXPECT_NEAR(s.hdr[MINV], bottom, 0.02);
    }

    // A second run on the same data adds the peaks again.
    ASSERT_EQ(runIn(dir, "sarvinet -in p.tab -data s.dat -mod GAUSS1D LORENTZ1D -w 6").status, 0);
    // The loop leaves one copy of its last case's peaks in the file, so another run amounts to a
    // scale of 2. The tolerance doubles too, because the rounding of both runs can add up.
    std::vector<double> twice = expected2D(peaks, nx, ny, 6, 2, gauss, lorentz, 2);
    expectClose(readVl(dir.file("s.dat")).data, twice, 0.04);
}

TEST(Sarvinet, SelectsPeaksByIdRange) {
    TempDir dir;
    std::string rows;
    // The peaks stand 8 points apart, at 64 to 112, and the default half-width of 2 keeps their
    // regions from touching. The value at a centre is then the peak's own height of 7, or 0, with
    // no share from a neighbour.
    for (int id = 8; id <= 14; ++id) rows += std::to_string(id) + " " + std::to_string(id * 8) + " 2 7\n";
    writeText(dir.file("p.tab"), table("INDEX X_AXIS XW HEIGHT", "%d %f %f %f", rows));
    struct Case {
        const char *flags;
        int first, last;
    };
    // A range given in reverse selects the same IDs, 10 to 12, and without -last the selection
    // runs to the end of the table.
    const Case cases[] = {{"-first 12 -last 10", 10, 12}, {"-first 5", 8, 14}, {"-first 9 -last 9", 9, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        zeros(dir.file("s.dat"), 128, 1);
        RunResult r = runIn(dir, std::string("sarvinet -in p.tab -data s.dat -mod GAUSS1D ") + c.flags);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<float> s = readVl(dir.file("s.dat")).data;
        for (int id = 8; id <= 14; ++id)
            EXPECT_FLOAT_EQ(s[id * 8 - 1], id >= c.first && id <= c.last ? 7.0f : 0.0f) << id;
    }
}

TEST(Sarvinet, Multiplets) {
    TempDir dir;
    // A JX doublet of 4 points at 50: two full lines at 48 and 52.
    writeText(dir.file("jx.tab"), table("INDEX X_AXIS XW J1 HEIGHT", "%d %f %f %f %f", "1 50 2 4 10\n"));
    zeros(dir.file("a.dat"), 100, 1);
    RunResult r = runIn(dir, "sarvinet -in jx.tab -data a.dat -mod GAUSS1D -w 5 -mult jx");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<float> a = readVl(dir.file("a.dat")).data;
    for (int x = 1; x <= 100; ++x) {
        // The region follows the centre of the doublet, 50 -/+ 5, and not its components. Each
        // component keeps the full height of 10 instead of sharing it.
        const double want = x >= 45 && x <= 55 ? 10 * (gauss(x - 48.0, 2) + gauss(x - 52.0, 2)) : 0.0;
        ASSERT_NEAR(a[x - 1], want, 1e-4) << x;
    }

    // An AX pattern's four components cancel over a region that holds them.
    writeText(dir.file("ax.tab"),
              table("INDEX X_AXIS XW Y_AXIS YW J1 HEIGHT", "%d %f %f %f %f %f %f", "1 30 2 20 2 6 100\n"));
    zeros(dir.file("b.dat"), 64, 40);
    // J1 of 6 puts the components at 27 and 33 in X and at 17 and 23 in Y. The regions 21..39 and
    // 11..29 leave 6 points, three widths, beyond them on each side, where the shape has fallen to
    // about 1e-11, so the cut at the edge does not disturb the sum.
    r = runIn(dir, "sarvinet -in ax.tab -data b.dat -w 9 9 -mult AX");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<float> b = readVl(dir.file("b.dat")).data;
    double sum = 0, peak = 0;
    for (float v : b) {
        sum += v;
        peak = std::max(peak, std::fabs(double(v)));
    }
    // An untouched plane would also sum to 0, so two of the components are checked for place and
    // sign as well.
    EXPECT_NEAR(sum, 0.0, 1e-3);
    EXPECT_NEAR(b[(23 - 1) * 64 + (33 - 1)], 100.0, 1e-3);   // (+J/2, +J/2)
    EXPECT_NEAR(b[(17 - 1) * 64 + (33 - 1)], -100.0, 1e-3);  // (+J/2, -J/2)

    // JXY2 is a known name without a pattern: the run stops at the peak.
    writeText(dir.file("j2.tab"), table("INDEX X_AXIS XW Y_AXIS YW J1 J2 J3 J4 HEIGHT", "%d %f %f %f %f %f %f %f %f %f",
                                        "1 30 2 20 2 1 1 1 1 100\n"));
    r = runIn(dir, "sarvinet -in j2.tab -data b.dat -mult JXY2");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.out, "Model Error: unknown multiplet 5\n")) << r.out;
    EXPECT_TRUE(has(r.err, "Sarvinet Error creating simulation.\n")) << r.err;
}

namespace {

// A window file: its first row is the window, FDF2APOD its length, and the
// whole row FS points.
void windowFile(const std::string &path, const std::vector<float> &window, int fs, int mc = 0) {
    std::vector<float> hdr = makeHeader({.x = fs, .y = 1, .stream = false});
    hdr[DIMCOUNT] = 1;
    // The window must not be longer than fs, or resize would cut it. F2APOD keeps its true length,
    // which cannot be told from the row once zeros are padded on.
    hdr[F2APOD] = static_cast<float>(window.size());
    hdr[MCFLAG] = static_cast<float>(mc);
    std::vector<float> row(window);
    row.resize(fs, 0.0f);
    writeVl(path, hdr, row);
}

// The transform of the windowed decay at point x, straight from its sum:
// sum over t of w(t) D(t) exp(i 2 pi (x - c) t / FS), with the line's height
// normalised by the window-weighted mean of the decay unless raw is set.
struct TimeLine {
    // Holds w(t) for the first samples of the decay and may be shorter than fs, the length of the
    // transform.
    std::vector<double> window;
    int fs;
    bool gaussian = false;
    // Both decays start at 1 and are scaled so that, without a window, the line has a full width
    // at half height of w points. The exponential gives a Lorentzian line, the other branch a
    // Gaussian one. With w = 3 and fs = 64 the exponential falls by a factor of exp(-0.147) per
    // sample.
    double decay(int t, double w) const {
        if (gaussian) {
            const double g = w * kPi / (2 * std::sqrt(std::log(2.0))) / fs;
            return std::exp(-(g * t) * (g * t));
        }
        return std::exp(-w * kPi * t / fs);
    }
    // At x = c the cosines are all 1, so the real part is the plain sum of window times decay, and
    // the imaginary part is 0 there.
    double re(double x, double c, double w) const {
        double sum = 0;
        for (size_t t = 0; t < window.size(); ++t)
            sum += window[t] * decay(t, w) * std::cos(2 * kPi * (x - c) * t / fs);
        return sum;
    }
    double im(double x, double c, double w) const {
        double sum = 0;
        for (size_t t = 0; t < window.size(); ++t)
            sum += window[t] * decay(t, w) * std::sin(2 * kPi * (x - c) * t / fs);
        return sum;
    }
    // This is the sum that re gives at the centre, times fs / (2 N) for a window of N samples.
    // Dividing by it makes the centre height * 2 N / fs whatever the width: with N = 40 and fs =
    // 64, a height of 500 peaks at 625.
    double scale(double w) const {
        double s = 0;
        for (size_t t = 0; t < window.size(); ++t) s += window[t] * decay(t, w);
        return s / (2.0 * window.size()) * fs;
    }
};

}  // namespace

TEST(Sarvinet, TimeDomainLinesMatchTheWindowedDecaysTransform) {
    TempDir dir;
    const int fs = 64, ws = 40;
    std::vector<float> window(ws);
    std::vector<double> wd(ws);
    for (int t = 0; t < ws; ++t) {
        // The bell falls from 1 at t = 0 to about 0.04 at the last sample. The double values feed
        // the closed form, and the float copy goes into the file.
        wd[t] = std::sin(kPi / 2 + kPi / 2 * t / ws);  // a cosine bell
        window[t] = static_cast<float>(wd[t]);
    }
    windowFile(dir.file("w.fid"), window, fs);
    // The same window, flagged as absolute data. This header word, and no command-line flag, is
    // what asks for the modulus in the last case.
    windowFile(dir.file("m.fid"), window, fs, 1);
    writeText(dir.file("w.list"), "w.fid\n");
    writeText(dir.file("m.list"), "m.fid\n");
    // These repeat the row of p.tab and have to change with it; n.tab holds the same line with the
    // height negated.
    const double c = 30.4, w = 3.0, height = 500;
    writeText(dir.file("p.tab"), table("INDEX X_AXIS XW HEIGHT", "%d %f %f %f", "1 30.4 3 500\n"));
    writeText(dir.file("n.tab"), table("INDEX X_AXIS XW HEIGHT", "%d %f %f %f", "1 30.4 3 -500\n"));

    struct Case {
        const char *flags;
        bool gaussian, raw, modulus;
        double amplitude;
    };
    // With -nots the height is used as it is, without the division by TimeLine::scale. The last
    // case pairs a negative height with the modulus, so the sign has to vanish along with the
    // phase.
    const Case cases[] = {
        {"-in p.tab -mod TIME1D -apod w.list", false, false, false, height},
        {"-in p.tab -mod TIME1D -apod w.list -nots", false, true, false, height},
        {"-in p.tab -mod GTIME1D -apod w.list", true, false, false, height},
        {"-in n.tab -mod TIME1D -apod m.list -nots", false, true, true, -height},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        zeros(dir.file("s.dat"), fs, 1);
        RunResult r = runIn(dir, std::string("sarvinet -data s.dat -w 20 ") + k.flags);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<float> s = readVl(dir.file("s.dat")).data;
        TimeLine line{wd, fs, k.gaussian};
        const double a = k.raw ? k.amplitude : k.amplitude / line.scale(w);
        for (int x = 1; x <= fs; ++x) {
            // -w 20 around 30.4 gives 10.4 to 50.4, truncated to points 10..50; outside them the
            // data have to stay 0.
            double want = 0;
            if (x >= 10 && x <= 50)
                want = k.modulus ? std::fabs(a) * std::hypot(line.re(x, c, w), line.im(x, c, w)) : a * line.re(x, c, w);
            // The sum has ws terms of size at most 1, so |a| * ws bounds the line, and the
            // tolerance is 1e-4 of that bound.
            ASSERT_NEAR(s[x - 1], want, 1e-4 * std::fabs(a) * ws) << x;
        }
        // The tolerance above would let a slightly negative point pass, so the sign is checked on
        // its own.
        if (k.modulus) {
            for (int x = 10; x <= 50; ++x) EXPECT_GE(s[x - 1], 0.0f);
        }
    }

    // A zero-order phase column turns the line: 90 degrees leaves minus the
    // imaginary part of the transform in the real part.
    writeText(dir.file("ph.tab"), table("INDEX X_P0 X_AXIS XW HEIGHT", "%d %f %f %f %f", "1 90 30.4 3 500\n"));
    zeros(dir.file("s.dat"), fs, 1);
    ASSERT_EQ(runIn(dir, "sarvinet -in ph.tab -data s.dat -mod TIME1D -apod w.list -w 20 -nots").status, 0);
    {
        // Turning by 90 degrees multiplies re + i im by i, whose real part is -im. The height is
        // not divided because the run uses -nots.
        std::vector<float> s = readVl(dir.file("s.dat")).data;
        TimeLine line{wd, fs, false};
        for (int x = 10; x <= 50; ++x) ASSERT_NEAR(s[x - 1], -height * line.im(x, c, w), 0.2) << x;
    }

    // A line on a whole point peaks there.
    writeText(dir.file("q.tab"), table("INDEX X_AXIS XW HEIGHT", "%d %f %f %f", "1 33 2 1\n"));
    zeros(dir.file("s.dat"), fs, 1);
    ASSERT_EQ(runIn(dir, "sarvinet -in q.tab -data s.dat -mod TIME1D -apod w.list -w 10").status, 0);
    std::vector<float> s = readVl(dir.file("s.dat")).data;
    // Point 33, counted from 1, is element 32.
    EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 32);
}

TEST(Sarvinet, TauProfilesOverASeriesOf1DFiles) {
    TempDir dir;
    const int nx = 40, planes = 5;
    // These agree with i / planes only in the first and last file, 0 and 0.8. The three between,
    // 0.1, 0.2 and 0.4 against 0.2, 0.4 and 0.6, tell the two sources of tau apart.
    const float taus[planes] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f};
    std::string list;
    for (int i = 0; i < planes; ++i) list += "f" + std::to_string(i) + ".dat\n";
    writeText(dir.file("s.list"), list);
    writeText(dir.file("p.tab"), table("INDEX X_AXIS XW Y_A HEIGHT", "%d %f %f %f %f", "1 20.5 3 -2.5 100\n"));
    struct Case {
        const char *flags;
        bool fromHeader;
    };
    for (const Case &c : {Case{"", true}, Case{"-notau", false}}) {
        SCOPED_TRACE(c.flags);
        for (int i = 0; i < planes; ++i) zeros(dir.file("f" + std::to_string(i) + ".dat"), nx, 1, taus[i]);
        RunResult r = runIn(dir, std::string("sarvinet -in p.tab -list s.list -mod GAUSS1D EXP1A1D ") + c.flags);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (int i = 0; i < planes; ++i) {
            std::vector<float> row = readVl(dir.file("f" + std::to_string(i) + ".dat")).data;
            const double tau = c.fromHeader ? taus[i] : double(i) / planes;
            for (int x = 1; x <= nx; ++x) {
                // Y_A enters the exponent with its own sign: -2.5 at a tau of 0.4 gives exp(-1),
                // about 0.37 of the height. The profile has no region along the series, so each
                // file gets the peak, at points 18..22 of X.
                const double want = x >= 18 && x <= 22 ? 100 * gauss(x - 20.5, 3) * std::exp(-2.5 * tau) : 0.0;
                ASSERT_NEAR(row[x - 1], want, 1e-3) << "file " << i << " point " << x;
            }
        }
    }
}

// A free scale per point: the first point of the axis has the height, each
// later one the height times its own column.
TEST(Sarvinet, ScaleProfileAlongAFileSeries) {
    TempDir dir;
    std::string list;
    for (int i = 0; i < 4; ++i) {
        zeros(dir.file("f" + std::to_string(i)), 16, 1);
        list += "f" + std::to_string(i) + "\n";
    }
    writeText(dir.file("s.list"), list);
    writeText(dir.file("p.tab"),
              table("INDEX X_AXIS XW Y_A1 Y_A2 Y_A3 HEIGHT", "%d %f %f %f %f %f %f", "1 8 2 0.5 -2 0.25 40\n"));
    RunResult r = runIn(dir, "sarvinet -in p.tab -list s.list -mod GAUSS1D SCALE1D");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Four files take three columns, Y_A1 to Y_A3, and the leading 1 has none. A factor may be
    // negative or larger than 1 in size.
    const double scale[4] = {1, 0.5, -2, 0.25};
    for (int i = 0; i < 4; ++i) {
        std::vector<float> row = readVl(dir.file("f" + std::to_string(i))).data;
        for (int x = 1; x <= 16; ++x)
            EXPECT_NEAR(row[x - 1], x >= 6 && x <= 10 ? 40 * scale[i] * gauss(x - 8.0, 2) : 0.0, 1e-4) << i;
    }
}

TEST(Sarvinet, Failures) {
    TempDir dir;
    zeros(dir.file("s.dat"), 32, 8);
    // SCALE1D takes one column for each row after the first, so 600 rows ask for 599, over the
    // limit of 524 peak parameters.
    zeros(dir.file("long.dat"), 2, 600);
    writeText(dir.file("p.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", "7 5 2 3 2 10\n"));
    writeText(dir.file("q.tab"), table("INDEX X_AXIS XW Y_AXIS HEIGHT", "%d %f %f %f %f", "1 5 2 3 10\n"));
    writeText(dir.file("empty.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", ""));
    struct Case {
        const char *args;
        const char *out;
        const char *err;
    };
    // The detail is looked for on stdout and the stage that failed on stderr, both as parts of the
    // output. s.list is never written, but naming it beside -data is already refused while the
    // arguments are read.
    const Case cases[] = {
        {"", "N-Dimensional Spectral Simulation:\n", "Sarvinet Error extracting arguments.\n"},
        {"-in p.tab", "", "Sarvinet Error extracting arguments.\n"},
        {"-in p.tab -data s.dat -list s.list", "", "Sarvinet Error extracting arguments.\n"},
        {"-in p.tab -data s.dat -w 1 2 3", "Sarvinet Error: -w Exceeded NDIM.\n",
         "Sarvinet Error extracting arguments.\n"},
        {"-in p.tab -data s.dat -w -5", "Sarvinet Error: bad -w value -5.\n", "Sarvinet Error extracting arguments.\n"},
        {"-in p.tab -data s.dat -mod A B C D E", "Ferrovat Error: -mod Exceeded MAXDIM.\n",
         "Sarvinet Error extracting arguments.\n"},
        {"-in q.tab -data s.dat", "Sarvinet Error finding variable YW\n",
         "Sarvinet Error extracting peak parameters.\n"},
        {"-in p.tab -data s.dat -mod GAUSS1D MACRO1D", "", "Sarvinet Error creating simulation.\n"},
        {"-in p.tab -data s.dat -mod GAUSS1D TIME1D -apod none", "FILTER Error reading list",
         "Sarvinet Error extracting apodize parameters.\n"},
        {"-in p.tab -data nothere.dat", "", "Sarvinet Error reading header in nothere.dat\n"},
        {"-in nothere.tab -data s.dat", "", "Sarvinet Error reading data table nothere.tab\n"},
        {"-in p.tab -data long.dat -mod GAUSS1D SCALE1D", "Sarvinet Error: more than 524 peak parameters.\n",
         "Sarvinet Error extracting peak parameters.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = runIn(dir, std::string("sarvinet ") + c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(has(r.out, c.out)) << r.out;
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
    }

    // Level 2 prints the region before the peak goes in; a flag after
    // -verb leaves the level at 1.
    RunResult v = runIn(dir, "sarvinet -in p.tab -data s.dat -verb 2 -w 1 0");
    ASSERT_EQ(v.status, 0) << v.err;
    // Half-widths of 1 and 0 around the peak at 5, 3 leave points 4..6 of row 3, hence three
    // printed values. They are zero only if none of the refused runs above has changed s.dat.
    EXPECT_EQ(v.out, "\nPeak 1 of 1, ID 7\r\n#       0.00       0.00       0.00\n\n\nUpdating display scale . . .\n")
        << v.out;
    v = runIn(dir, "sarvinet -in p.tab -data s.dat -verb -w 1 0");
    EXPECT_EQ(v.out, "\nPeak 1 of 1, ID 7\r\nUpdating display scale . . .\n") << v.out;

    // A window longer than its file's row, and a list that names fewer
    // window files than there are time-domain axes, are refused.
    std::vector<float> whdr = makeHeader({.x = 16, .y = 1, .stream = false});
    whdr[DIMCOUNT] = 1;
    whdr[F2APOD] = 20;
    writeVl(dir.file("long.fid"), whdr, std::vector<float>(16, 1.0f));
    writeText(dir.file("long.list"), "long.fid\n");
    writeText(dir.file("tt.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", "1 5 2 3 2 1\n"));
    for (const char *args : {"-mod TIME1D -apod long.list", "-mod TIME1D TIME1D -apod w1.list"}) {
        SCOPED_TRACE(args);
        // long.fid is already on disk with a length of 20 for its 16 points. Setting 16 here makes
        // ok.fid well formed, so the second case can fail only because one window file is listed
        // for two time-domain axes.
        whdr[F2APOD] = 16;
        writeVl(dir.file("ok.fid"), whdr, std::vector<float>(16, 1.0f));
        writeText(dir.file("w1.list"), "ok.fid\n");
        RunResult w = runIn(dir, std::string("sarvinet -in tt.tab -data s.dat ") + args);
        EXPECT_NE(w.status, 0);
        EXPECT_TRUE(has(w.out, "FILTER Error")) << w.out;
        EXPECT_TRUE(has(w.err, "Sarvinet Error extracting apodize parameters.\n")) << w.err;
    }

    // A table without rows adds nothing and still brings the scale values up
    // to date.
    std::vector<float> hdr = makeHeader({.x = 4, .y = 2, .stream = false});
    writeVl(dir.file("t.dat"), hdr, {1, 9, -3, 2, 0, 0, 0, 0});
    RunResult r = runIn(dir, "sarvinet -in empty.tab -data t.dat");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    VlData t = readVl(dir.file("t.dat"));
    EXPECT_EQ(t.data, (std::vector<float>{1, 9, -3, 2, 0, 0, 0, 0}));
    // With no peak to add, the extremes have to come from a scan of the stored values, 9 and -3.
    EXPECT_EQ(t.hdr[MAXV], 9.0f);
    EXPECT_EQ(t.hdr[MINV], -3.0f);
}

// The peaks go into the data in place, so a table value that is not a number
// (or an INDEX beyond the int range, or an over-long name) must stop the run
// before the file is touched: its bytes stay exactly as they were.
TEST(Sarvinet, RefusesTableValuesThatWouldSpoilTheData) {
    TempDir dir;
    std::vector<float> hdr = makeHeader({.x = 32, .y = 8, .stream = false});
    writeVl(dir.file("s.dat"), hdr, std::vector<float>(32 * 8, 1.0f));
    // Taken once for all the cases: a refused run must leave the file alone, so it is not
    // rewritten in between, and a run that changed it would make the later cases fail too.
    const std::vector<uint8_t> before = readBytes(dir.file("s.dat"));
    const std::string longName(1100, 'n');
    struct Case {
        const char *row;  // INDEX X_AXIS XW Y_AXIS YW HEIGHT
        const char *err;
    };
    // In the fourth case the first row is good and the second is not, so the whole table has to be
    // checked before the first peak is added. 3000000000 is above the int limit of 2147483647, and
    // the message shows it in short form.
    const Case cases[] = {
        {"1 nan 2 3 2 100\n", "X_AXIS value nan is not a finite number"},
        {"1 5 2 3 2 nan\n", "HEIGHT value nan is not a finite number"},
        {"1 5 inf 3 2 100\n", "XW value inf is not a finite number"},
        {"1 5 2 3 2 100\n2 5 2 -inf 2 100\n", "row 2: Y_AXIS value -inf"},
        {"3000000000 5 2 3 2 100\n", "INDEX value 3e+09 is out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        writeText(dir.file("t.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", c.row));
        const RunResult r = runIn(dir, "sarvinet -in t.tab -data s.dat");
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
        EXPECT_EQ(readBytes(dir.file("s.dat")), before);
    }
    // This row is valid, so only the name of 1100 characters can cause the refusal.
    writeText(dir.file("t.tab"), table("INDEX X_AXIS XW Y_AXIS YW HEIGHT", "%d %f %f %f %f %f", "1 5 2 3 2 100\n"));
    const RunResult r = runIn(dir, "sarvinet -in t.tab -data s.dat -apod " + longName);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "longer than 1023 characters")) << r.err;
    EXPECT_EQ(readBytes(dir.file("s.dat")), before);
}
