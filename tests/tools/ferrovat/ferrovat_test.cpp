// ferrovat on spectra made here from closed-form lines with Gaussian noise
// of a known seed: the fitted positions, widths and heights against the
// values the spectra were made from, the error estimates against the spread
// of repeated fits, and the fitted table's bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tabletext.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

double gauss(double d, double w) { return std::exp(-4.0 * std::log(2.0) * d * d / (w * w)); }

struct Peak {
    int id, cluster;
    double x, xw, y, yw, height;
};

// A 2D spectrum of Gaussian peaks (the whole axis each), plus noise.
void spectrum2D(const std::string &path, int nx, int ny, const std::vector<Peak> &peaks, double noise, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, noise);
    std::vector<float> data(static_cast<size_t>(nx) * ny);
    for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x) {
            double v = noise > 0 ? dist(gen) : 0.0;
            for (const Peak &p : peaks) v += p.height * gauss(x - p.x, p.xw) * gauss(y - p.y, p.yw);
            data[(y - 1) * nx + (x - 1)] = static_cast<float>(v);
        }
    writeVl(path, makeHeader({.x = nx, .y = ny, .stream = false}), data);
}

const char *const kVars =
    "VARS INDEX CLUSTID X_AXIS XW Y_AXIS YW HEIGHT VOL EXPL RMS TROUBLE\n"
    "FORMAT %5d %4d %8.3f %6.3f %8.3f %6.3f %+e %+e %4.0f %e %d\n\n";

std::string peakTable(const std::vector<Peak> &peaks) {
    std::string text = kVars;
    for (const Peak &p : peaks) {
        char line[256];
        std::snprintf(line, sizeof line, "%d %d %.3f %.3f %.3f %.3f %.4f 0 0 0 0\n", p.id, p.cluster, p.x, p.xw, p.y,
                      p.yw, p.height);
        text += line;
    }
    return text;
}

const std::vector<Peak> kTruth = {
    {1, 1, 20.3, 3.0, 30.2, 2.5, 1000},
    {2, 1, 23.0, 2.0, 31.0, 3.0, 500},
    {3, 2, 50.0, 4.0, 10.0, 4.0, 200},
};

// Start values away from the truth, within reach of the fit.
std::vector<Peak> startValues() {
    std::vector<Peak> s = kTruth;
    s[0] = {1, 1, 20.6, 3.5, 30.0, 2.0, 800};
    s[1] = {2, 1, 22.7, 2.4, 31.3, 2.6, 600};
    s[2] = {3, 2, 49.5, 3.0, 10.4, 4.5, 150};
    return s;
}

}  // namespace

TEST(Ferrovat, RecoversPeaksWithinTheirErrorBars) {
    TempDir dir;
    const double noise = 2.0;
    spectrum2D(dir.file("s.dat"), 64, 64, kTruth, noise, 7);
    writeText(dir.file("start.tab"), peakTable(startValues()));
    RunResult r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -w 5 5 -noise 2 -iter 100 -maxf 300");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    TableText err = parseTableText(r.out);
    ASSERT_EQ(fit.rows.size(), 3u);
    ASSERT_EQ(err.rows.size(), 3u);
    EXPECT_EQ(err.vars, (std::vector<std::string>{"INDEX", "CLUSTID", "X_AXIS", "XW", "Y_AXIS", "YW", "HEIGHT", "EXPL",
                                                  "RMS", "TROUBLE"}));
    const std::map<std::string, double Peak::*> parms = {
        {"X_AXIS", &Peak::x}, {"XW", &Peak::xw}, {"Y_AXIS", &Peak::y}, {"YW", &Peak::yw}, {"HEIGHT", &Peak::height}};
    for (size_t i = 0; i < kTruth.size(); ++i) {
        for (const auto &[name, member] : parms) {
            SCOPED_TRACE(name + " of peak " + std::to_string(i + 1));
            const double e = err.at(i, name);
            EXPECT_GT(e, 0.0);
            EXPECT_NEAR(fit.at(i, name), kTruth[i].*member, 1.5 * e);
        }
        EXPECT_EQ(fit.at(i, "TROUBLE"), err.at(i, "TROUBLE"));
        EXPECT_GT(fit.at(i, "EXPL"), 99.0);
        // The fit leaves about the noise behind.
        EXPECT_NEAR(fit.at(i, "RMS"), noise, 0.2 * noise);
    }
    EXPECT_TRUE(has(r.out, "REMARK Ferrovat Error/Warning Count: 0\n")) << r.out;
}

// Repeated fits of one line with fresh noise: the spread of the fitted
// values is the error the fit reports, divided by the Student t of its
// confidence level (about 1.96 for this many points).
TEST(Ferrovat, ErrorEstimatesMatchTheSpreadOfRepeatedFits) {
    TempDir dir;
    const int runs = 40;
    const double noise = 5.0;
    const std::vector<Peak> truth = {{1, 1, 16.4, 3.0, 16.7, 3.5, 100}};
    writeText(dir.file("start.tab"), peakTable({{1, 1, 16.0, 3.3, 17.0, 3.2, 90}}));
    std::map<std::string, std::vector<double>> values, errors;
    for (int k = 0; k < runs; ++k) {
        spectrum2D(dir.file("s.dat"), 32, 32, truth, noise, 1000 + k);
        RunResult r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -w 6 6 -noise 5 -iter 60");
        ASSERT_EQ(r.status, 0) << r.out;
        TableText fit = parseTableText(readText(dir.file("fit.tab")));
        TableText err = parseTableText(r.out);
        for (const char *name : {"X_AXIS", "XW", "HEIGHT"}) {
            values[name].push_back(fit.at(0, name));
            errors[name].push_back(err.at(0, name));
        }
    }
    for (const char *name : {"X_AXIS", "XW", "HEIGHT"}) {
        SCOPED_TRACE(name);
        const std::vector<double> &v = values[name];
        double mean = 0, meanErr = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            mean += v[i] / runs;
            meanErr += errors[name][i] / runs;
        }
        double var = 0;
        for (double x : v) var += (x - mean) * (x - mean) / (runs - 1);
        const double spread = std::sqrt(var), predicted = meanErr / 1.96;
        EXPECT_GT(spread, 0.65 * predicted);
        EXPECT_LT(spread, 1.5 * predicted);
    }
    EXPECT_NEAR(values["X_AXIS"][0], 16.4, 0.2);
}

TEST(Ferrovat, FixedParametersLimitsAndTheIterationLimit) {
    TempDir dir;
    spectrum2D(dir.file("s.dat"), 64, 64, kTruth, 0.0, 1);
    writeText(dir.file("start.tab"), peakTable(startValues()));

    // Fixed widths keep their table values and get error 0; the covariance
    // report of the two-peak cluster then has 8 free parameters.
    RunResult r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -w 5 5 -fix XW -covar -noise 1");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    TableText err = parseTableText(r.out);
    const std::vector<Peak> start = startValues();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(fit.at(i, "XW"), start[i].xw);
        EXPECT_EQ(err.at(i, "XW"), 0.0);
    }
    EXPECT_TRUE(has(r.out, "DATA REGION_1_PARM_COUNT    8\n"));
    EXPECT_TRUE(has(r.out, "DATA COVAR_MATRIX_1_008"));
    EXPECT_FALSE(has(r.out, "DATA COVAR_MATRIX_1_009"));
    EXPECT_TRUE(has(r.out, "DATA REGION_2_PARM_COUNT    4\n"));
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("DATA COVAR_MATRIX_1_", 0) == 0) {
            std::istringstream words(line);
            int n = -2;
            for (std::string w; words >> w;) ++n;
            EXPECT_EQ(n, 8) << line;
        }
    EXPECT_TRUE(has(readText(dir.file("fit.tab")), "REMARK Fixed Parameters: XW\n"));

    // Bounds hold the fit: X within 0.1 of its start, Y widths in 3.2..5.
    r = runIn(dir,
              "ferrovat -in start.tab -out fit.tab -data s.dat -w 5 5 -delta X_AXIS 0.1 -limit YW 3.2 5 -iter 100");
    ASSERT_EQ(r.status, 0) << r.out;
    fit = parseTableText(readText(dir.file("fit.tab")));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LE(std::fabs(fit.at(i, "X_AXIS") - start[i].x), 0.1 + 1e-3);
        EXPECT_GE(fit.at(i, "YW"), 3.2 - 1e-3);
        EXPECT_LE(fit.at(i, "YW"), 5.0 + 1e-3);
    }
    const std::string text = readText(dir.file("fit.tab"));
    EXPECT_TRUE(has(text, "REMARK Constraint on X_AXIS: (1*X_AXIS + -0.1):(1*X_AXIS + 0.1)\n")) << text;
    EXPECT_TRUE(has(text, "REMARK Constraint on YW: (0*YW + 3.2):(0*YW + 5)\n")) << text;

    // An iteration limit of 0 writes the start values back; with the default
    // noise of 0 every error is 0.
    r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -iter 0");
    ASSERT_EQ(r.status, 0) << r.out;
    fit = parseTableText(readText(dir.file("fit.tab")));
    err = parseTableText(r.out);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(fit.at(i, "X_AXIS"), start[i].x, 1e-3);
        EXPECT_NEAR(fit.at(i, "HEIGHT"), start[i].height, 1e-2);
        for (const char *name : {"X_AXIS", "XW", "Y_AXIS", "YW", "HEIGHT"}) EXPECT_EQ(err.at(i, name), 0.0);
    }
}

TEST(Ferrovat, ModelAndDataSumVolumes) {
    TempDir dir;
    const int n = 64;
    spectrum2D(dir.file("s.dat"), n, n, kTruth, 0.0, 1);
    std::vector<float> hdr = makeHeader({.x = n, .y = n, .stream = false});
    setAxisWord(hdr, AxisWord::SW, 1, 640.0f);  // 10 Hz per point
    setAxisWord(hdr, AxisWord::SW, 2, 128.0f);  // 2 Hz per point
    writeVl(dir.file("hz.dat"), hdr, readVl(dir.file("s.dat")).data);
    writeText(dir.file("t.tab"), peakTable(kTruth));
    // The integral of a unit Gaussian of full width w over +/- k w.
    const double pi = std::acos(-1.0);
    auto integral = [pi](double w, double k) {
        return w * std::sqrt(pi / (4 * std::log(2.0))) * std::erf(2 * k * std::sqrt(std::log(2.0)));
    };
    struct Case {
        const char *flags;
        double k, scale, xUnit, yUnit;
    };
    const Case cases[] = {
        {"-data s.dat", 3, 1, 1, 1},
        {"-data s.dat -integ 1.5 -vs 4", 1.5, 4, 1, 1},
        {"-data hz.dat -vol hz", 3, 1, 10, 2},
        {"-data hz.dat -vol points", 3, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = runIn(dir, std::string("ferrovat -in t.tab -out v.tab -iter 0 ") + c.flags);
        ASSERT_EQ(r.status, 0) << r.out;
        TableText v = parseTableText(readText(dir.file("v.tab")));
        for (size_t i = 0; i < kTruth.size(); ++i) {
            const Peak &p = kTruth[i];
            const double want = p.height * integral(c.xUnit * p.xw, c.k) * integral(c.yUnit * p.yw, c.k) / c.scale;
            EXPECT_NEAR(v.at(i, "VOL"), want, 1e-4 * want) << i;
        }
    }

    // Data sums: the data from centre - 3 w to centre + 3 w + 0.5, both
    // truncated, on each axis.
    RunResult r = runIn(dir, "ferrovat -in t.tab -out v.tab -iter 0 -data s.dat -sum");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText v = parseTableText(readText(dir.file("v.tab")));
    const std::vector<float> data = readVl(dir.file("s.dat")).data;
    for (size_t i = 0; i < kTruth.size(); ++i) {
        const Peak &p = kTruth[i];
        const int x1 = std::max(1, int(p.x - 3 * p.xw)), x2 = std::min(n, int(p.x + 3 * p.xw + 0.5));
        const int y1 = std::max(1, int(p.y - 3 * p.yw)), y2 = std::min(n, int(p.y + 3 * p.yw + 0.5));
        double sum = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) sum += data[(y - 1) * n + (x - 1)];
        EXPECT_NEAR(v.at(i, "VOL"), sum, 1e-4 * std::fabs(sum)) << i;
    }
    EXPECT_TRUE(has(readText(dir.file("v.tab")), "REMARK Data-Sum Volumes at +/-3 LW Scale: 1.000000\n"));

    // A row whose width is negative gives an inverted range: no read, a
    // message and a zero volume; a position far beyond the axis sums the
    // last point only.
    std::vector<Peak> odd = {{1, 1, 20.3, -3.0, 30.2, 2.5, 1000}, {2, 2, 1e30, 3.0, 30.0, 2.0, 500}};
    writeText(dir.file("odd.tab"), peakTable(odd));
    r = runIn(dir, "ferrovat -in odd.tab -out v.tab -iter 0 -data s.dat -sum");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "FERROVAT Error reading summation region.\n")) << r.err;
    v = parseTableText(readText(dir.file("v.tab")));
    EXPECT_EQ(v.at(0, "VOL"), 0.0);
    double edge = 0;
    for (int y = 24; y <= 36; ++y) edge += data[(y - 1) * n + (n - 1)];
    EXPECT_NEAR(v.at(1, "VOL"), edge, 1e-4 * std::fabs(edge) + 1e-6);

    // -integ 0 keeps the volumes as read.
    std::string table = peakTable(kTruth);
    writeText(dir.file("seven.tab"), std::regex_replace(table, std::regex(" 0 0 0 0\n"), " 7 0 0 0\n"));
    r = runIn(dir, "ferrovat -in seven.tab -out v.tab -iter 0 -data s.dat -integ 0");
    ASSERT_EQ(r.status, 0) << r.out;
    v = parseTableText(readText(dir.file("v.tab")));
    for (size_t i = 0; i < kTruth.size(); ++i) EXPECT_EQ(v.at(i, "VOL"), 7.0);
}

TEST(Ferrovat, TroubleAndFailures) {
    TempDir dir;
    const int n = 64;
    // The second cluster sits on a region of zeros: its fit is in trouble.
    std::vector<Peak> peaks = kTruth;
    spectrum2D(dir.file("s.dat"), n, n, {kTruth[0], kTruth[1]}, 0.0, 1);
    writeText(dir.file("t.tab"), peakTable(peaks));
    RunResult r = runIn(dir, "ferrovat -in t.tab -out f.tab -data s.dat -iter 5");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText f = parseTableText(readText(dir.file("f.tab")));
    EXPECT_EQ(f.at(2, "TROUBLE"), 1.0);
    EXPECT_EQ(f.at(2, "EXPL"), 0.0);
    EXPECT_TRUE(has(r.out, "REMARK Ferrovat Error/Warning Count: ")) << r.out;
    EXPECT_FALSE(has(r.out, "REMARK Ferrovat Error/Warning Count: 0\n")) << r.out;

    // Gaps in the cluster numbers are skipped; rows of cluster 0 keep their
    // values.
    peaks[2].cluster = 0;
    peaks[0].cluster = peaks[1].cluster = 3;
    writeText(dir.file("gap.tab"), peakTable(peaks));
    r = runIn(dir, "ferrovat -in gap.tab -out f.tab -data s.dat");
    ASSERT_EQ(r.status, 0) << r.out;
    f = parseTableText(readText(dir.file("f.tab")));
    EXPECT_EQ(f.at(2, "X_AXIS"), 50.0);
    EXPECT_EQ(f.at(2, "HEIGHT"), 200.0);

    writeText(dir.file("nocl.tab"),
              "VARS INDEX X_AXIS XW Y_AXIS YW HEIGHT\nFORMAT %d %f %f %f %f %f\n\n"
              "1 20 2 30 2 100\n");
    struct Case {
        const char *args;
        const char *out;
    };
    const Case cases[] = {
        {"", "Non-Linear N-Dimensional Spectral Modeling:\n"},
        {"-in t.tab -data s.dat", "Ferrovat Error extracting arguments.\n"},
        {"-in t.tab -out f.tab -data s.dat -w 1 2 3", "Ferrovat Error: -w Exceeded NDIM.\n"},
        {"-in t.tab -out f.tab -data s.dat -w -5 5", "Ferrovat Error: bad -w value -5.\n"},
        {"-in t.tab -out f.tab -data s.dat -w 5 nan", "Ferrovat Error: bad -w value nan.\n"},
        {"-in t.tab -out f.tab -data s.dat -w 1e12", "Ferrovat Error: bad -w value 1e12.\n"},
        {"-in t.tab -out f.tab -data s.dat -fix XW XW", "Vorlund Error: redundant fix XW.\n"},
        {"-in t.tab -out f.tab -data s.dat -fix XW xw", "Vorlund Error: redundant fix xw.\n"},
        {"-in t.tab -out f.tab -data s.dat -fix ZW", "Vorlund Error: missing parm ZW.\n"},
        {"-in t.tab -out f.tab -data s.dat -delta x_axis 1", "Sarvinet Error finding delta x_axis.\n"},
        {"-in t.tab -out f.tab -data s.dat -limit XW 1", "Sarvinet Error: -limit needs groups of 3 words.\n"},
        {"-in nocl.tab -out f.tab -data s.dat", "Ferrovat Error: missing CLUSTID/INDEX variable.\n"},
        {"-in t.tab -out f.tab -data s.dat -mod GAUSS1D MACRO1D", "Ferrovat Error: bad arguments for -macro.\n"},
        {"-in t.tab -out f.tab -data s.dat -mult JXY2", "Sarvinet Error finding variable J1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r2 = runIn(dir, std::string("ferrovat ") + c.args);
        EXPECT_NE(r2.status, 0);
        EXPECT_TRUE(has(r2.out, c.out)) << r2.out;
    }
    // Column names ignore case: -fix xw fixes XW.
    r = runIn(dir, "ferrovat -in t.tab -out f.tab -data s.dat -fix xw");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(parseTableText(readText(dir.file("f.tab"))).at(0, "XW"), 3.0);
}

// The update script gets the table and data names as words of its own, so
// that no name is read by a command shell; its status is the program's.
TEST(Ferrovat, RunsTheTableUpdateScriptWithPlainWords) {
    TempDir dir;
    spectrum2D(dir.file("s.dat"), 32, 32, {{1, 1, 10, 2, 10, 2, 100}}, 0.0, 1);
    const std::string odd = "a b;touch hacked.dat";
    spectrum2D(dir.file(odd), 32, 32, {{1, 1, 10, 2, 10, 2, 100}}, 0.0, 1);
    writeText(dir.file("t.tab"), peakTable({{1, 1, 10, 2, 10, 2, 100}}));
    writeText(dir.file("ferrovat-ppm"), "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > args.txt\nexit 3\n");
    ASSERT_EQ(runIn(dir, "chmod +x ferrovat-ppm").status, 0);
    RunResult r = runIn(dir, "PATH=.:$PATH ferrovat -in t.tab -out f.tab -data " + shellQuote(odd) + " -ppm");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(has(r.out, "REMARK Updating Hz/ppm values ...\n"));
    EXPECT_EQ(readText(dir.file("args.txt")), "[-in]\n[f.tab]\n[-out]\n[f.tab]\n[-data]\n[" + odd + "]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked.dat")));

    std::filesystem::remove(dir.file("args.txt"));
    r = runIn(dir, "PATH=.:$PATH ferrovat -in t.tab -out f.tab -data s.dat -ppm -noppm");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("args.txt")));
}

// A pseudo-3D series: one plane file per delay, the tau of each plane in
// its header; the decay rate of every peak is a fit parameter of the whole
// Z axis.
TEST(Ferrovat, FitsDecayRatesAcrossAPlaneSeries) {
    TempDir dir;
    const int nx = 32, ny = 32;
    const std::vector<double> taus = {0.0, 0.1, 0.2, 0.3, 0.5, 0.8};
    struct Decay {
        double x, xw, y, yw, rate, height;
    };
    const std::vector<Decay> peaks = {{10.2, 2.5, 12.0, 3.0, -2.0, 500}, {22.0, 3.0, 20.5, 2.5, -4.5, 300}};
    std::string list;
    for (size_t s = 0; s < taus.size(); ++s) {
        std::vector<float> data;
        for (int y = 1; y <= ny; ++y)
            for (int x = 1; x <= nx; ++x) {
                double v = 0;
                for (const Decay &p : peaks)
                    v += p.height * gauss(x - p.x, p.xw) * gauss(y - p.y, p.yw) * std::exp(p.rate * taus[s]);
                data.push_back(float(v));
            }
        std::vector<float> hdr = makeHeader({.x = nx, .y = ny, .stream = false});
        hdr[199] = float(taus[s]);  // the plane's tau
        const std::string name = "p" + std::to_string(s) + ".ft2";
        writeVl(dir.file(name), hdr, data);
        list += name + "\n";
    }
    writeText(dir.file("planes.list"), list);
    writeText(dir.file("start.tab"),
              "VARS INDEX CLUSTID X_AXIS XW Y_AXIS YW Z_A HEIGHT\n"
              "FORMAT %d %d %f %f %f %f %f %f\n\n"
              "1 1 10.0 2.8 12.2 2.6 -1.0 450\n"
              "2 2 22.3 2.6 20.3 2.8 -3.0 350\n");
    RunResult r = runIn(dir,
                        "ferrovat -in start.tab -out fit.tab -list planes.list -mod GAUSS1D GAUSS1D EXP1A1D "
                        "-w 5 5 -iter 100 -maxf 400");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    for (size_t i = 0; i < peaks.size(); ++i) {
        EXPECT_NEAR(fit.at(i, "Z_A"), peaks[i].rate, 1e-3) << i;
        EXPECT_NEAR(fit.at(i, "X_AXIS"), peaks[i].x, 1e-3) << i;
        EXPECT_NEAR(fit.at(i, "HEIGHT"), peaks[i].height, 1e-2 * peaks[i].height) << i;
    }
    EXPECT_TRUE(has(readText(dir.file("fit.tab")), "REMARK Z PROFILE (+/-0) EXP1A1D\n"));
}

// A time-domain line made by the simulator from a window file is fitted
// back with the same window.
TEST(Ferrovat, FitsTimeDomainLines) {
    TempDir dir;
    const int fs = 128, ws = 50;
    std::vector<float> hdr = makeHeader({.x = fs, .y = 1, .stream = false});
    hdr[DIMCOUNT] = 1;
    hdr[F2APOD] = ws;
    std::vector<float> window(fs, 0.0f);
    for (int t = 0; t < ws; ++t) window[t] = float(std::cos(std::acos(-1.0) / 2 * t / ws));
    writeVl(dir.file("w.fid"), hdr, window);
    writeText(dir.file("w.list"), "w.fid\n");
    hdr[F2APOD] = fs;
    writeVl(dir.file("s.dat"), hdr, std::vector<float>(fs, 0.0f));
    writeText(dir.file("p.tab"), "VARS INDEX CLUSTID X_AXIS XW HEIGHT\nFORMAT %d %d %f %f %f\n\n1 1 60.4 4.0 200\n");
    ASSERT_EQ(runIn(dir, "sarvinet -in p.tab -data s.dat -mod TIME1D -apod w.list -w 60").status, 0);
    writeText(dir.file("start.tab"),
              "VARS INDEX CLUSTID X_AXIS XW HEIGHT\nFORMAT %d %d %f %f %f\n\n1 1 60.9 5.0 150\n");
    RunResult r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -mod TIME1D -apod w.list -w 12 -iter 60");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    EXPECT_NEAR(fit.at(0, "X_AXIS"), 60.4, 1e-3);
    EXPECT_NEAR(fit.at(0, "XW"), 4.0, 1e-2);
    EXPECT_NEAR(fit.at(0, "HEIGHT"), 200, 1.0);
    EXPECT_TRUE(has(readText(dir.file("fit.tab")), "REMARK X Filter w.fid TS: 50 WS: 50 FS: 128 MC: 0\n"));
}

// The goodness of fit: with the true noise level the chi-square probability
// is ordinary, with a quarter of it the residual is far too large for it.
TEST(Ferrovat, NormalityAndChiSquareColumns) {
    TempDir dir;
    const std::vector<Peak> truth = {{1, 1, 16.4, 3.0, 16.7, 3.5, 100}};
    spectrum2D(dir.file("s.dat"), 32, 32, truth, 2.0, 99);
    writeText(dir.file("start.tab"),
              "VARS INDEX CLUSTID X_AXIS XW Y_AXIS YW HEIGHT PCHI2 PNORM\n"
              "FORMAT %d %d %f %f %f %f %f %f %f\n\n1 1 16 3.3 17 3.2 90 0 0\n");
    RunResult r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -w 8 8 -noise 2 -norm -iter 60");
    ASSERT_EQ(r.status, 0) << r.out;
    TableText err = parseTableText(r.out);
    EXPECT_EQ(err.vars, (std::vector<std::string>{"INDEX", "CLUSTID", "X_AXIS", "XW", "Y_AXIS", "YW", "HEIGHT", "EXPL",
                                                  "RMS", "PCHI2", "PNORM", "TROUBLE"}));
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    EXPECT_GT(fit.at(0, "PCHI2"), 0.01);
    EXPECT_LT(fit.at(0, "PCHI2"), 0.99);
    EXPECT_GT(fit.at(0, "PNORM"), 0.001);
    EXPECT_LE(fit.at(0, "PNORM"), 1.0);
    EXPECT_EQ(err.at(0, "PCHI2"), std::round(fit.at(0, "PCHI2") * 1000) / 1000);

    r = runIn(dir, "ferrovat -in start.tab -out fit.tab -data s.dat -w 8 8 -noise 0.5 -iter 60");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_LT(parseTableText(readText(dir.file("fit.tab"))).at(0, "PCHI2"), 1e-6);
}

// The simulator and the fitter together: sarvinet adds Lorentzian x Gaussian
// peaks (two overlapping pairs and one alone) onto seeded noise, and ferrovat
// fitting the same model from displaced start values gives the simulated
// parameters back within the errors it reports.
TEST(Ferrovat, RecoversWhatSarvinetSimulated) {
    TempDir dir;
    const int nx = 64, ny = 48;
    const double noise = 3.0;
    std::mt19937 gen(4242);
    std::normal_distribution<double> dist(0.0, noise);
    std::vector<float> data(static_cast<size_t>(nx) * ny);
    for (float &v : data) v = static_cast<float>(dist(gen));
    writeVl(dir.file("s.dat"), makeHeader({.x = nx, .y = ny, .stream = false}), data);

    const std::vector<Peak> truth = {
        {1, 1, 20.3, 2.6, 30.2, 3.0, 1000}, {2, 1, 23.4, 2.2, 31.1, 2.5, 600}, {3, 2, 45.2, 3.0, 12.6, 3.5, 400},
        {4, 2, 47.0, 2.4, 15.1, 3.0, 300},  {5, 3, 10.5, 2.0, 40.2, 2.8, 250},
    };
    writeText(dir.file("truth.tab"), peakTable(truth));
    RunResult r = runIn(dir, "sarvinet -in truth.tab -data s.dat -mod LORENTZ1D GAUSS1D -w 63 47");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The simulated data are the noise plus the closed forms.
    const VlData sim = readVl(dir.file("s.dat"));
    for (int y = 1; y <= ny; y += 5)
        for (int x = 1; x <= nx; x += 3) {
            double want = data[static_cast<size_t>((y - 1) * nx + (x - 1))];
            for (const Peak &p : truth)
                want += p.height / (1.0 + 4.0 * (x - p.x) * (x - p.x) / (p.xw * p.xw)) * gauss(y - p.y, p.yw);
            ASSERT_NEAR(sim.data[static_cast<size_t>((y - 1) * nx + (x - 1))], want, 1e-3 * std::fabs(want) + 1e-3)
                << x << " " << y;
        }

    std::vector<Peak> start = truth;
    for (Peak &p : start) {
        p.x += 0.4;
        p.y -= 0.3;
        p.xw *= 1.2;
        p.yw *= 0.85;
        p.height *= 0.8;
    }
    writeText(dir.file("start.tab"), peakTable(start));
    r = runIn(dir,
              "ferrovat -in start.tab -out fit.tab -data s.dat -mod LORENTZ1D GAUSS1D -w 6 6 -noise 3 -iter 100 "
              "-maxf 400");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    TableText fit = parseTableText(readText(dir.file("fit.tab")));
    TableText err = parseTableText(r.out);
    ASSERT_EQ(fit.rows.size(), truth.size());
    const std::map<std::string, double Peak::*> parms = {
        {"X_AXIS", &Peak::x}, {"XW", &Peak::xw}, {"Y_AXIS", &Peak::y}, {"YW", &Peak::yw}, {"HEIGHT", &Peak::height}};
    for (size_t i = 0; i < truth.size(); ++i) {
        for (const auto &[name, member] : parms) {
            SCOPED_TRACE(name + " of peak " + std::to_string(i + 1));
            const double e = err.at(i, name);
            EXPECT_GT(e, 0.0);
            EXPECT_LT(e, 0.05 * std::fabs(truth[i].*member));
            EXPECT_NEAR(fit.at(i, name), truth[i].*member, 2.0 * e);
        }
        EXPECT_EQ(fit.at(i, "TROUBLE"), 0);
        // Model volume over +/- 3 widths: the Lorentzian gives w atan(6), the
        // Gaussian w sqrt(pi / (4 ln 2)) erf(3 sqrt(4 ln 2)).
        const double k = 4.0 * std::log(2.0);
        const double vol = fit.at(i, "HEIGHT") * fit.at(i, "XW") * std::atan(6.0) * fit.at(i, "YW") *
                           std::sqrt(M_PI / k) * std::erf(3.0 * std::sqrt(k));
        EXPECT_NEAR(fit.at(i, "VOL"), vol, 1e-3 * vol);  // widths are written to 3 decimals
    }
}

// The suite's own update step: after the fit, X_PPM, Y_PPM, X_HZ and XW_HZ
// hold the fitted points in the spectrum's units (point p of n lies at
// orig + sw (n - p) / n Hz), also when ferrovat is started by its path with
// the suite's folder off PATH. A table value of a cluster or peak number that
// does not fit an integer is refused before any fit.
TEST(Ferrovat, PpmUpdatesTheHzAndPpmColumnsFromTheFittedPoints) {
    TempDir dir;
    const int nx = 64, ny = 48;
    const float sw[2] = {6400, 2400}, obs[2] = {100, 50}, orig[2] = {-300, 150};
    std::vector<float> h = makeHeader({.x = nx, .y = ny, .stream = false});
    for (int axis = 1; axis <= 2; ++axis) {
        setAxisWord(h, AxisWord::FTFLAG, axis, 1);
        setAxisWord(h, AxisWord::SW, axis, sw[axis - 1]);
        setAxisWord(h, AxisWord::OBS, axis, obs[axis - 1]);
        setAxisWord(h, AxisWord::ORIG, axis, orig[axis - 1]);
    }
    std::vector<float> data(static_cast<size_t>(nx) * ny);
    for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x)
            data[(y - 1) * nx + (x - 1)] = static_cast<float>(1000 * gauss(x - 20.3, 3.0) * gauss(y - 30.2, 2.5));
    writeVl(dir.file("s.dat"), h, data);
    writeText(dir.file("t.tab"),
              "VARS INDEX CLUSTID X_AXIS XW Y_AXIS YW HEIGHT X_PPM Y_PPM X_HZ XW_HZ\n"
              "FORMAT %5d %4d %8.3f %6.3f %8.3f %6.3f %+e %8.4f %8.4f %9.3f %7.3f\n\n"
              "1 1 20.6 3.4 30.0 2.2 800 0 0 0 0\n");
    RunResult r =
        runIn(dir, "PATH=/usr/bin:/bin " + shellQuote(program("ferrovat")) + " -in t.tab -out f.tab -data s.dat -ppm");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const TableText t = parseTableText(readText(dir.file("f.tab")));
    const double x = t.at(0, "X_AXIS"), y = t.at(0, "Y_AXIS"), xw = t.at(0, "XW");
    EXPECT_NEAR(x, 20.3, 0.01);
    EXPECT_NEAR(t.at(0, "X_HZ"), orig[0] + sw[0] * (nx - x) / nx, 2e-3);
    EXPECT_NEAR(t.at(0, "X_PPM"), (orig[0] + sw[0] * (nx - x) / nx) / obs[0], 2e-4);
    EXPECT_NEAR(t.at(0, "Y_PPM"), (orig[1] + sw[1] * (ny - y) / ny) / obs[1], 2e-4);
    EXPECT_NEAR(t.at(0, "XW_HZ"), xw * sw[0] / nx, 2e-3);

    for (const char *id : {"3000000000 1", "1 -3000000000"}) {
        writeText(dir.file("bad.tab"), std::string("VARS INDEX CLUSTID X_AXIS XW Y_AXIS YW HEIGHT\n"
                                                   "FORMAT %5d %4d %8.3f %6.3f %8.3f %6.3f %+e\n\n") +
                                           id + " 20.6 3.4 30.0 2.2 800\n");
        r = runIn(dir, "ferrovat -in bad.tab -out g.tab -data s.dat");
        EXPECT_NE(r.status, 0) << id;
        EXPECT_TRUE(has(r.out, "is out of range")) << id << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("g.tab"))) << id;
    }
}
