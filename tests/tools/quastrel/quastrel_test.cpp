// quastrel on the real Delta data sets and on Delta files written here byte
// by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jdffile.h"
#include "peakppm.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

std::string q(const std::string &s) { return shellQuote(s); }

std::string label(const VlData &f, int dim) { return textAt(f.hdr, axisLoc(f.hdr, AxisWord::LABEL, dim), 8); }

std::string write(const TempDir &dir, const std::string &name, const Jdf &f) {
    writeBytes(dir.file(name), buildJdf(f));
    return dir.file(name);
}

// The words of a Delta file's data section, read here: 64-bit floats.
std::vector<double> rawDoubles(const std::string &path, size_t offset, size_t count, bool little) {
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<double> out(count);
    for (size_t i = 0; i < count; i++) {
        uint64_t u = 0;
        for (int b = 0; b < 8; b++) u = u << 8 | bytes[offset + 8 * i + (little ? 7 - b : b)];
        std::memcpy(&out[i], &u, 8);
    }
    return out;
}

int argmaxModulus(const std::vector<float> &data, int n) {
    int top = 0;
    for (int k = 1; k < n; k++)
        if (std::hypot(data[k], data[n + k]) > std::hypot(data[top], data[n + top])) top = k;
    return top;
}

// A 1D complex time-domain axis of n points.
JdfAxis timeAxis(int n) {
    JdfAxis a;
    a.points = n;
    a.last = n - 1;
    a.type = 3;
    a.stop = 0.1;
    a.title = "1H";
    a.baseFreq = 500.0;
    return a;
}

struct RealSet {
    const char *dir, *file;
    double sw, freqHz, offsetPpm;
    const char *label;
    int peakOffsetPoints;  // where the largest modulus lies in the raw FID
};

}  // namespace

// Both sets: 32768 complex 64-bit little-endian points, filter stages
// "2 54 73" and factors "8 2" in their parameters, so a delay of
// 0.5 * (53 / 8 + 72 / 1) / 2 = 19.65625 points.
TEST(Quastrel, ConvertsTheRealDataSetsWithTheirParameters) {
    const RealSet sets[] = {
        {"testdata/jeol/fluorine-19f", "fluorine.jdf", 120192.30769230769, 470363508.3723063, -100.0, "Fluorine", 25},
        {"testdata/jeol/rutin-1h", "Rutin_3080ug200uL_DMSOd6_qHNMR_400MHz_Jeol.jdf", 10016.02564102564, 399782198.37825,
         9.0, "Proton", -1},
    };
    for (const RealSet &s : sets) {
        SCOPED_TRACE(s.file);
        VL_REQUIRE_SHARED(set, s.dir);
        const std::string jdf = (set / s.file).string();
        const int n = 32768;
        TempDir dir;
        RunResult r = run("quastrel -in " + q(jdf) + " -out " + q(dir.file("a.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData fid = readVl(dir.file("a.fid"));
        EXPECT_EQ(fid.hdr[DIMCOUNT], 1);
        EXPECT_EQ(fid.hdr[QUADFLAG], 0);
        EXPECT_EQ(fid.axis(AxisWord::SIZE, 1), n);
        EXPECT_EQ(fid.axis(AxisWord::APOD, 1), n);
        EXPECT_EQ(fid.axis(AxisWord::FTFLAG, 1), 0);
        EXPECT_NEAR(fid.axis(AxisWord::SW, 1), s.sw, 0.01);
        EXPECT_NEAR(fid.axis(AxisWord::OBS, 1), s.freqHz * 1e-6, 1e-4);
        EXPECT_NEAR(fid.axis(AxisWord::CAR, 1), s.offsetPpm, 1e-3);
        EXPECT_EQ(label(fid, 1), s.label);
        EXPECT_NEAR(fid.hdr[DMXVAL], 19.65625, 1e-5);

        // The vectors: the real words, then the imaginary words negated.
        std::vector<double> raw = rawDoubles(jdf, 16384, 2 * n, true);
        ASSERT_EQ(fid.data.size(), static_cast<size_t>(2 * n));
        for (int i = 0; i < n; i += 997) {
            EXPECT_EQ(fid.data[i], static_cast<float>(raw[i])) << i;
            EXPECT_EQ(fid.data[n + i], static_cast<float>(-raw[n + i])) << i;
        }
        if (s.peakOffsetPoints >= 0) {
            EXPECT_EQ(argmaxModulus(fid.data, n), s.peakOffsetPoints);
            EXPECT_FLOAT_EQ(fid.data[0], 7.620145409751202e-06f);
        }

        // Corrected during conversion, the echo top opens the FID and the
        // points the delay used up are gone.
        r = run("quastrel -df < " + q(jdf) + " > " + q(dir.file("df.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData df = readVl(dir.file("df.fid"));
        EXPECT_EQ(df.axis(AxisWord::SIZE, 1), n - 19 - 2);
        EXPECT_EQ(df.hdr[DMXVAL], 0);
        EXPECT_LE(argmaxModulus(df.data, n - 21), 1);

        // The tallest line of the spectrum, here and by numpy from the raw words.
        r = run("quastrel -in " + q(jdf) + " | vorlund -fn ZF -auto | vorlund -fn FT > " + q(dir.file("a.ft")));
        ASSERT_EQ(r.status, 0) << r.err;
        Peak peak = tallestLine(dir.file("a.ft"));
        double expected = numpyTallestLine(jdf, "16384 32768 '<f8' halves " + std::to_string(s.offsetPpm) + " " +
                                                    std::to_string(s.sw) + " " + std::to_string(s.freqHz * 1e-6));
        ASSERT_FALSE(std::isnan(expected));
        EXPECT_NEAR(peak.ppm, expected, 1.5 * peak.pointPpm);
    }
}

TEST(Quastrel, WritesTheTclTextOfARealDataSet) {
    VL_REQUIRE_SHARED(set, "testdata/jeol/fluorine-19f");
    RunResult r = run("quastrel -in " + q((set / "fluorine.jdf").string()) + " -info -showTCL");
    ASSERT_EQ(r.status, 0) << r.err;
    // 22.1 C is 295.1 K; the X axis is time domain and will be zero filled
    // to 65536 points, with its centre at point 32769 on the carrier.
    EXPECT_EQ(r.out,
              "\n#\n# Begin TCL\n\n"
              "set dimCount    1\n"
              "set aq2D        Magnitude\n"
              "set temperature 295.100\n\n"
              "set Nx     65536\n"
              "set Tx     32768\n"
              "set SWx    120192.305\n"
              "set ORIGx  -107130.664\n"
              "set OBSx   470.363\n"
              "set CARx   -100.000\n"
              "set LABx   Fluorine\n"
              "set MODEx  Complex\n"
              "set FTx    Time\n"
              "\nset dfSize 32747\n"
              "set dfVal  19.656250\n"
              "set trVal  8.000000e-01\n\n"
              "# END TCL\n#\n\n");
}

namespace {

// A stored word tagged with its channel and 1-based stored coordinates.
double channelTag(int channel, int x, int y, int z = 0) {
    return 100000.0 * (channel + 1) + 1000.0 * z + 100.0 * y + x;
}

// 2D, complex on both axes, 32-bit big-endian floats in 4 x 4 submatrices
// (the small 2D format): 8 x 8 stored points, of which X 2..7 and Y 1..5
// were acquired. Channel c: X imaginary when bit 0 is set, Y when bit 1.
Jdf complex2D() {
    Jdf f;
    f.format = 12;
    JdfAxis x = timeAxis(8), y = timeAxis(8);
    x.first = 1, x.last = 6, y.first = 0, y.last = 4;
    y.title = "13C";
    f.axes = {x, y};
    f.words.assign(4 * 64, 0.0);
    for (int c = 0; c < 4; c++)
        for (int py = 1; py <= 8; py++)
            for (int px = 1; px <= 8; px++)
                f.words[c * 64 + smxIndex({px, py}, {8, 8}, {4, 4})] = channelTag(c, px, py);
    return f;
}

}  // namespace

TEST(Quastrel, ReordersSubmatricesAndInterleavesA2DFile) {
    TempDir dir;
    const std::string in = write(dir, "c2d.jdf", complex2D());
    // With the Reversed flags clear every imaginary part changes sign: each
    // Y-real vector holds channel 0 then -channel 1, each Y-imaginary vector
    // -channel 2 then +channel 3.
    std::vector<float> expected;
    for (int py = 1; py <= 5; py++) {
        for (int yImag = 0; yImag < 2; yImag++) {
            const float ySign = yImag ? -1.0f : 1.0f;
            for (int xImag = 0; xImag < 2; xImag++)
                for (int px = 2; px <= 7; px++)
                    expected.push_back(ySign * (xImag ? -1.0f : 1.0f) *
                                       static_cast<float>(channelTag(2 * yImag + xImag, px, py)));
        }
    }
    RunResult r = run("quastrel -in " + q(in) + " > " + q(dir.file("o.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData out = readVl(dir.file("o.fid"));
    EXPECT_EQ(out.data, expected);
    EXPECT_EQ(out.axis(AxisWord::SIZE, 1), 6);
    EXPECT_EQ(out.axis(AxisWord::SIZE, 2), 10);
    EXPECT_EQ(out.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(out.hdr[PHASE2D], 2);
    EXPECT_EQ(out.hdr[FILECOUNT], 1);

    // Only the all-real channel, as real vectors.
    r = run("quastrel -realOnly -in " + q(in) + " > " + q(dir.file("r.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData real = readVl(dir.file("r.fid"));
    std::vector<float> channel0;
    for (int py = 1; py <= 5; py++)
        for (int px = 2; px <= 7; px++) channel0.push_back(static_cast<float>(channelTag(0, px, py)));
    EXPECT_EQ(real.data, channel0);
    EXPECT_EQ(real.hdr[QUADFLAG], 1);
    EXPECT_EQ(real.axis(AxisWord::SIZE, 2), 5);

    // A Reversed flag on X keeps X's imaginary parts as they are.
    Jdf reversed = complex2D();
    reversed.reversed = 0x80;
    r = run("quastrel -in " + q(write(dir, "rev.jdf", reversed)) + " > " + q(dir.file("rev.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("rev.fid")).data[6], static_cast<float>(channelTag(1, 2, 1)));
}

TEST(Quastrel, RefusesSubmatrixEdgesThatDoNotFit) {
    TempDir dir;
    const std::string in = write(dir, "c2d.jdf", complex2D());
    const struct {
        const char *flags;
        const char *message;
    } cases[] = {
        {"-smx 4", "Delta Error Extracting -smx Arguments.\n"},
        {"-smx 4 4 4", "Delta Error Extracting -smx Arguments.\n"},
        {"-smx 3 4", "Delta Error: submatrix edges do not fit the stored data (code 5).\n"},
        {"-smx 0 4", "Delta Error: submatrix edges do not fit the stored data (code 2).\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run("quastrel -in " + q(in) + " " + c.flags + " -out " + q(dir.file("o.fid")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.fid")));
    }
    // Edges that divide the stored sizes are taken as given.
    RunResult r = run("quastrel -in " + q(in) + " -smx 8 8 > " + q(dir.file("o.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readVl(dir.file("o.fid")).data[4], static_cast<float>(channelTag(0, 6, 1)));
}

// 3D: X real (4 points), Y complex (3 of 8 stored), Z complex (2 of 4
// stored, from the second), 2 x 4 x 2 submatrices given with -smx.
TEST(Quastrel, ReordersA3DFileIntoPlanes) {
    Jdf f;
    f.format = 3;
    JdfAxis x = timeAxis(4), y = timeAxis(8), z = timeAxis(4);
    x.type = 1;
    y.last = 2;
    z.first = 1, z.last = 2;
    x.title = "1H", y.title = "15N", z.title = "13C";
    f.axes = {x, y, z};
    f.words.assign(4 * 128, 0.0);
    for (int c = 0; c < 4; c++)
        for (int pz = 1; pz <= 4; pz++)
            for (int py = 1; py <= 8; py++)
                for (int px = 1; px <= 4; px++)
                    f.words[c * 128 + smxIndex({px, py, pz}, {4, 8, 4}, {2, 4, 2})] = channelTag(c, px, py, pz);
    TempDir dir;
    const std::string in = write(dir, "c3d.jdf", f);

    // Plane p: Z point 2 + p / 2, Z imaginary (channels 2, 3, negated) when
    // p is odd; its vectors alternate Y real and Y imaginary (negated).
    auto plane = [](int p) {
        std::vector<float> v;
        const int pz = 2 + p / 2, zImag = p % 2;
        for (int py = 1; py <= 3; py++)
            for (int yImag = 0; yImag < 2; yImag++)
                for (int px = 1; px <= 4; px++)
                    v.push_back((zImag ? -1.0f : 1.0f) * (yImag ? -1.0f : 1.0f) *
                                static_cast<float>(channelTag(2 * zImag + yImag, px, py, pz)));
        return v;
    };

    RunResult r = run("quastrel -in " + q(in) + " -smx 2 4 2 -out " + q(dir.file("fid/test%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    for (int p = 0; p < 4; p++) {
        SCOPED_TRACE(p);
        char name[32];
        std::snprintf(name, sizeof name, "fid/test%03d.fid", p + 1);
        VlData out = readVl(dir.file(name));
        EXPECT_EQ(out.data, plane(p));
        EXPECT_EQ(out.hdr[FILECOUNT], 4);
        EXPECT_EQ(out.hdr[PIPEFLAG], 0);
        EXPECT_EQ(label(out, 1), "HN");
    }

    RunResult again = run("quastrel -in " + q(in) + " -smx 2 4 2 -out " + q(dir.file("fid/test%03d.fid")));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Delta Error: output file " + dir.file("fid/test001.fid") + " exists.\n"),
              std::string::npos)
        << again.err;

    r = run("quastrel -in " + q(in) + " -smx 2 4 2 -out " + q(dir.file("all.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData all = readVl(dir.file("all.fid"));
    EXPECT_EQ(all.hdr[FILECOUNT], 1);
    EXPECT_EQ(all.hdr[PIPEFLAG], 1);
    std::vector<float> planes;
    for (int p = 0; p < 4; p++) {
        std::vector<float> v = plane(p);
        planes.insert(planes.end(), v.begin(), v.end());
    }
    EXPECT_EQ(all.data, planes);
}

namespace {

// 1D, 64 complex 64-bit big-endian points: a decaying signal that starts
// `delay` points in; filter stages "1 11" with factor 2 make a delay of
// 0.5 * 10 / 2 = 2.5 points.
Jdf delayed1D(int delay) {
    Jdf f;
    f.dataType = 0;
    f.axes = {timeAxis(64)};
    f.parms = {{"ORDERS", 0, 0, "1 11"}, {"FACTORS", 0, 0, "2"}, {"X_SWEEP", 2, 5000.0, "", 13, 1}};
    f.words.assign(128, 0.0);
    for (int t = delay; t < 64; t++) {
        f.words[t] = 1000.0 * std::exp(-0.1 * (t - delay)) * std::cos(0.3 * (t - delay));
        f.words[64 + t] = 1000.0 * std::exp(-0.1 * (t - delay)) * std::sin(0.3 * (t - delay));
    }
    return f;
}

}  // namespace

TEST(Quastrel, TakesTheFilterDelayFromTheFileOrTheCommandLine) {
    TempDir dir;
    const std::string in = write(dir, "d.jdf", delayed1D(5));
    const struct {
        const char *flags;
        int size;   // X points written
        float dmx;  // delay left for processing
        int top;    // where the signal starts
    } cases[] = {
        {"", 64, 2.5f, 5},
        {"-dfVal 0", 64, 0.0f, 5},
        {"-dfVal 5", 64, 5.0f, 5},
        {"-df", 64 - 2 - 2, 0.0f, 2},
        // The given delay is the one the correction is set up with.
        {"-df -dfVal 5", 64 - 5 - 2, 0.0f, 0},
        {"-df -dfVal 0", 64, 0.0f, 5},
        {"-df -realOnly", 64, 0.0f, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run("quastrel -in " + q(in) + " " + c.flags + " > " + q(dir.file("o.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("o.fid"));
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), c.size);
        EXPECT_FLOAT_EQ(out.hdr[DMXVAL], c.dmx);
        if (c.top >= 0) {
            ASSERT_EQ(out.data.size(), static_cast<size_t>(2 * c.size));
            EXPECT_NEAR(argmaxModulus(out.data, c.size), c.top, 1);
        }
    }

    // An X axis in Hz is a spectrum: nothing to correct, the delay is noted.
    Jdf spectrum = delayed1D(5);
    spectrum.axes[0].unitType = 13;
    spectrum.axes[0].unitPower = 1;
    spectrum.axes[0].start = 2500, spectrum.axes[0].stop = -2500;
    RunResult r = run("quastrel -df -in " + q(write(dir, "s.jdf", spectrum)) + " > " + q(dir.file("s.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData s = readVl(dir.file("s.fid"));
    EXPECT_FLOAT_EQ(s.hdr[DMXVAL], 2.5f);
    EXPECT_EQ(s.axis(AxisWord::SIZE, 1), 64);
    EXPECT_EQ(s.axis(AxisWord::FTFLAG, 1), 1);
    EXPECT_FLOAT_EQ(s.axis(AxisWord::SW, 1), 5000.0f);
}

TEST(Quastrel, ShowsItemsParametersAndRulers) {
    Jdf f = delayed1D(0);
    // September 15th 2024, 12:00:00.
    const uint8_t stamp[4] = {0x45, 0x2F, 0x80, 0x00};
    std::memcpy(f.created, stamp, 4);
    // 7 kHz, the unit byte pair F1 0D: kilo, power 1, Hz.
    f.parms.push_back({"X_SWEEP", 2, 7.0, "", 13, 1, -1});
    f.parms.push_back({"TEMP_GET", 2, 25.0, "", 4, 1});
    f.parms.push_back({"X_OFFSET", 2, 4.7, ""});
    f.lists = {{4000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {5000, {-1.5, 2.5}}};
    f.dataStart = 5120;
    TempDir dir;
    const std::string in = write(dir, "d.jdf", f);
    RunResult r = run("quastrel -in " + q(in) + " -info -all -showTCL");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *text : {
             "CreationTime 1:           Sep/15/2024 12:0 0\n",
             "DataType 1:               0 (64-bit Float)\n",
             "DataFormat 1:             1 (1D)\n",
             "Name 1:                   \"X_SWEEP\"\n",
             "ValueType 1:              2 (Float)\n",
             "Value 1:                  7.00000000000e+00\n",
             "Units 5:                  13 0 0 0 0 (Hz^1 None^0 None^0 None^0 None^0)\n",
             "DataScale 5:              -1 0 0 0 0 (Kilo None None None None)\n",
             "Value 1:                  1 11\n",
             "Ruler1 10:\n     1  1.000000e+00     2  2.000000e+00",
             "    10  1.000000e+01Ruler2 2:\n     1 -1.500000e+00     2  2.500000e+00",
             "DF Adjustment:            2.5000\n",
         })
        EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    // The last sweep record wins: 7 kHz.
    EXPECT_NE(r.out.find("set SWx    7000.000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("set temperature 298.000\n"), std::string::npos) << r.out;

    // A history that runs into the parameters: warned about, read on.
    f.historyLength = 100;
    r = run("quastrel -in " + q(write(dir, "h.jdf", f)) + " -info");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Delta Warning: Misaligned Parameter Buffer:\n Current Byte: 1460 Expected: 1360\n"),
              std::string::npos)
        << r.err;
}

TEST(Quastrel, LabelsAxesByTheirTitles) {
    const struct {
        const char *x, *y;
        const char *labX, *labY;
    } cases[] = {{"1H", "15N", "HN", "15N"}, {"1H", "1H", "1Hx", "1Hy"}, {"H 1", "13C", "H_1", "13C"}};
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labX);
        Jdf f = complex2D();
        f.axes[0].title = c.x;
        f.axes[1].title = c.y;
        RunResult r = run("quastrel -info -showTCL -in " + q(write(dir, "l.jdf", f)));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("set LABx   ") + c.labX + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("set LABy   ") + c.labY + "\n"), std::string::npos) << r.out;
    }
}

// The file's own header flags reach the Tcl text as data, never as commands.
TEST(Quastrel, TclTextKeepsTheFilesWordsAsData) {
    TempDir dir;
    Jdf f = delayed1D(0);
    // A text value holds at most 16 characters.
    f.parms.push_back({"Vorlund_Info", 0, 0, "-xCAR 4.5 [x] $y"});
    RunResult r = run("quastrel -info -showTCL -in " + q(write(dir, "t.jdf", f)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("set Vorlund_Info \"-xCAR\\ 4.5\\ \\[x\\]\\ \\$y\"\n"), std::string::npos) << r.out;

    // tclsh reads the text back as the same words.
    writeText(dir.file("t.tcl"), r.out + "puts -nonewline $Vorlund_Info\n");
    RunResult tcl = run("tclsh " + q(dir.file("t.tcl")));
    ASSERT_EQ(tcl.status, 0) << tcl.err;
    EXPECT_EQ(tcl.out, "-xCAR 4.5 [x] $y");

    // The flags themselves go into the header, before the command line's.
    r = run("quastrel -in " + q(dir.file("t.jdf")) + " > " + q(dir.file("t.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FLOAT_EQ(readVl(dir.file("t.fid")).axis(AxisWord::CAR, 1), 4.5f);
    r = run("quastrel -in " + q(dir.file("t.jdf")) + " -xCAR 3 > " + q(dir.file("t.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FLOAT_EQ(readVl(dir.file("t.fid")).axis(AxisWord::CAR, 1), 3.0f);
}

TEST(Quastrel, RefusesImpossibleFilesBeforeAllocating) {
    TempDir dir;
    auto with = [](auto change) {
        Jdf f = complex2D();
        change(f);
        return f;
    };
    const struct {
        const char *name;
        Jdf file;
        const char *flags;
        const char *message;
    } cases[] = {
        {"no points", with([](Jdf &f) { f.axes[0].points = 0; }), "", "Delta Error: bad size on axis 1: 0 points"},
        {"data past the points", with([](Jdf &f) { f.axes[1].last = 8; }), "", "Delta Error: bad size on axis 2"},
        // Sizes whose count in words (twice the points) no int holds; without
        // the data, nothing else stands in their way.
        {"2^30 points", with([](Jdf &f) { f.axes[1].points = 1 << 30, f.axes[1].last = (1 << 30) - 1; }), "-noIn",
         "Delta Error: bad size on axis 2: 1073741824 points, data from 0 to 1073741823.\n"},
        {"X of 1361059873 points", with([](Jdf &f) { f.axes[0].points = 1361059873, f.axes[0].last = 1361059872; }),
         "-noIn", "Delta Error: bad size on axis 1: 1361059873 points, data from 1 to 1361059872.\n"},
        {"five axes", with([](Jdf &f) { f.axes.resize(5, timeAxis(1)); }), "", "Delta Error: 5 dimensions"},
        {"short data section", with([](Jdf &f) { f.dataLengthDelta = -4; }), "",
         "Delta Error: data section of 1020 bytes cannot hold 4 channel(s) of 64 words.\n"},
        {"data past the end of the file", with([](Jdf &f) { f.dataLengthDelta = 1 << 30; }), "",
         "bad.jdf holds 2400 bytes; data size 12 x 10 needs 1073744224.\n"},
        {"two-byte words", with([](Jdf &f) { f.dataType = 2, f.dataLengthDelta = -512; }), "",
         "Delta Error: data words of 2 bytes; 4-byte and 8-byte floats are read.\n"},
        {"output words", complex2D(), "-outws 2", "Delta Error: output word size 2"},
        {"input words", complex2D(), "-inws 3", "Delta Error: input word size 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r =
            run("quastrel -in " + q(write(dir, "bad.jdf", c.file)) + " " + c.flags + " -out " + q(dir.file("o.fid")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.fid")));
    }

    RunResult r = run("quastrel -in " + q(dir.file("missing.jdf")));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Delta Error Opening Delta Input: " + dir.file("missing.jdf") + "\n"), std::string::npos);
    std::vector<uint8_t> head = buildJdf(complex2D());
    head.resize(1000);
    writeBytes(dir.file("short.jdf"), head);
    r = run("quastrel < " + q(dir.file("short.jdf")));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Delta Error Reading Delta Header Buffer.\n"), std::string::npos) << r.err;

    // Help is no failure.
    r = run("quastrel -help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("quastrel: JEOL Delta to Vorlund Automated Conversion Version  "), std::string::npos);
    EXPECT_NE(r.err.find(" -nohdr            Ignore General Header Arguments:\n"), std::string::npos);
}

TEST(Quastrel, WithoutInputDataWritesZeros) {
    TempDir dir;
    RunResult r = run("quastrel -noIn -in " + q(write(dir, "c.jdf", complex2D())) + " > " + q(dir.file("o.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData out = readVl(dir.file("o.fid"));
    EXPECT_EQ(out.data, std::vector<float>(6 * 2 * 10, 0.0f));
}

TEST(Quastrel, AFailedWriteIsAFailedConversion) {
    TempDir dir;
    Jdf f;
    f.axes = {timeAxis(1 << 16)};
    f.words.assign(2 << 16, 1.0);
    const std::string in = write(dir, "big.jdf", f);
    RunResult r =
        run("{ quastrel -in " + q(in) + "; echo $? > " + q(dir.file("status")) + "; } | head -c 2048 > /dev/null");
    EXPECT_EQ(readText(dir.file("status")), "1\n");
    EXPECT_NE(r.err.find("Delta Writing Output.\n"), std::string::npos) << r.err;
}

namespace {

// The Y macro in dir/txt and stand-ins for vorlund and trunovix in dir/fake
// that record their arguments (name.args) and their input (name.stream);
// gives the environment words that make a run use them.
std::string fakeReshufflers(const TempDir &dir) {
    std::filesystem::create_directories(dir.file("txt"));
    std::filesystem::create_directories(dir.file("fake"));
    writeText(dir.file("txt/delta_ranceY.M"), "reshuffle\n");
    for (const char *program : {"vorlund", "trunovix"}) {
        const std::string name(program);
        writeText(dir.file("fake/" + name), "#!/bin/sh\necho \"$@\" > " + q(dir.file(name + ".args")) + "\ncat > " +
                                                q(dir.file(name + ".stream")) + "\n");
        std::filesystem::permissions(dir.file(std::string("fake/") + program), std::filesystem::perms::owner_all);
    }
    return "PATH=" + q(dir.file("fake")) + ":$PATH NMRTXT=" + q(dir.file("txt")) + " ";
}

}  // namespace

// A Rance-Kay Y axis sends the stream through its macro under vorlund; a
// stand-in vorlund records what it was given.
TEST(Quastrel, SendsRanceKayDataThroughTheReshufflingMacro) {
    TempDir dir;
    const std::string env = fakeReshufflers(dir);
    const std::string in = write(dir, "c.jdf", complex2D());

    RunResult r = run(env + "quastrel -in " + q(in) + " -yMODE Rance-Kay -ov -out " + q(dir.file("a b.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("vorlund.args")), "-fn MAC -macro " + dir.file("txt/delta_ranceY.M") +
                                                      " -noRd -noWr -out " + dir.file("a b.fid") + " -ov\n");
    VlData stream = readVl(dir.file("vorlund.stream"));
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(stream.data.size(), 120u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a b.fid")));

    r = run(env + "quastrel -in " + q(in) + " -yMODE Rance-Kay -out " + q(dir.file("p%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("vorlund.args")),
              "-fn MAC -macro " + dir.file("txt/delta_ranceY.M") + " -noRd -noWr\n");
    EXPECT_EQ(readText(dir.file("trunovix.args")), "-out " + dir.file("p%03d.fid") + "\n");

    r = run("NMRTXT=" + q(dir.file("fake")) + " quastrel -in " + q(in) + " -yMODE Rance-Kay -out " +
            q(dir.file("c.fid")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("reshuffling macro " + dir.file("fake") + "/delta_ranceY.M not found.\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.fid")));
}

// With -verb the progress names the macro, the data read and reordered, the
// plane and then the reshuffling command as it starts, as one line a user
// can run by hand; without -verb nothing is said.
TEST(Quastrel, NamesTheReshufflingCommandWhenVerbose) {
    TempDir dir;
    const std::string env = fakeReshufflers(dir);
    const std::string in = write(dir, "c.jdf", complex2D());
    const std::string macro = dir.file("txt/delta_ranceY.M");
    const std::string vorlund = "vorlund -fn MAC -macro " + macro + " -noRd -noWr";
    const struct {
        std::string flags;
        std::string command;
    } cases[] = {
        {" -ov -out " + q(dir.file("a.fid")), vorlund + " -out " + dir.file("a.fid") + " -ov"},
        {" -out " + q(dir.file("p%03d.fid")), vorlund + " | trunovix -out " + dir.file("p%03d.fid")},
        {"", vorlund},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const std::string args = " -in " + q(in) + " -yMODE Rance-Kay" + c.flags + " > /dev/null";
        RunResult r = run(env + "quastrel -verb" + args);
        ASSERT_EQ(r.status, 0) << r.err;
        // 4 channels of 8 x 8 four-byte words.
        EXPECT_EQ(r.err, "Output Macro: " + macro +
                             "\n"
                             "Reading Data: 1024 bytes.\n"
                             "Converting Submatrix 1 of 4\rConverting Submatrix 2 of 4\r"
                             "Converting Submatrix 3 of 4\rConverting Submatrix 4 of 4\r\n"
                             "Plane 1 of 1\r"
                             "Delta Pipeline Command: " +
                             c.command + "\n\n");
        r = run(env + "quastrel" + args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // Without a special mode there is no command to name.
    RunResult r = run("quastrel -verb -in " + q(in) + " > /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Pipeline Command"), std::string::npos) << r.err;
}
