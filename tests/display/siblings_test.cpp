// The sibling scripts that the display's generated scripts and commands run,
// run as the display runs them on small data sets the tests make, with the
// results checked against numpy or against cases worked by hand; names that
// hold blanks and shell characters reach them as names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "display/procgen.h"
#include "display/procparm.h"
#include "echoantiecho.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "numpyref.h"
#include "scriptenv.h"
#include "testutil.h"
#include "vlfile.h"
#include "words.h"
#include "xvfb.h"

using namespace vltest;

namespace {

namespace fs = std::filesystem;

// A real spectrum of the shape given whose values change sign and size
// irregularly, so that a projection that takes the wrong axis, the wrong
// sign or the wrong extreme shows.
std::vector<float> wiggly(const Shape &s) {
    std::vector<float> data(static_cast<size_t>(floatsPerVector(s)) * vectorCount(s));
    for (size_t i = 0; i < data.size(); i++) {
        const double t = static_cast<double>(i);
        data[i] = static_cast<float>(std::sin(1.7 * t + 0.013 * t * t) * (1.0 + static_cast<double>(i % 7)));
    }
    return data;
}

Shape realShape(int x, int y, int z, int a) {
    Shape s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.a = a;
    s.stream = false;
    return s;
}

void writeFloats(const std::string &path, const std::vector<float> &values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeBytes(path, bytes);
}

// numpy's projections of the data (held as a, z, y, x) onto each pair of
// axes, in the order XY, XZ, (XA,) YZ, (YA, ZA): at each point the value of
// largest magnitude over the other axes.
std::vector<double> numpyProjections(const TempDir &dir, const Shape &s, const std::vector<float> &data) {
    writeFloats(dir.file("data.f32"), data);
    return numpyResult(dir, "d = np.fromfile('data.f32', np.float32).reshape(" + std::to_string(s.a) + "," +
                                std::to_string(s.z) + "," + std::to_string(s.y) + "," + std::to_string(s.x) +
                                ")\n"
                                "pos = {'X': 3, 'Y': 2, 'Z': 1, 'A': 0}\n"
                                "names = 'XYZA'[:" +
                                std::to_string(s.a > 1 ? 4 : 3) +
                                "]\n"
                                "out = []\n"
                                "for i, p in enumerate(names):\n"
                                "    for q in names[i + 1:]:\n"
                                "        other = [pos[r] for r in names if r not in (p, q)] + "
                                "[k for k in range(4) if k not in [pos[r] for r in names]]\n"
                                "        m = np.transpose(d, other + [pos[q], pos[p]])\n"
                                "        m = m.reshape(-1, m.shape[-2], m.shape[-1])\n"
                                "        k = np.abs(m).argmax(axis=0)\n"
                                "        out.append(np.take_along_axis(m, k[None], axis=0)[0].ravel())\n"
                                "np.asarray(np.concatenate(out), float).tofile('result.f64')\n");
}

TEST(ProjectionScript, EveryPairOfAxesAgainstNumpy) {
    struct Case {
        const char *what;
        Shape shape;
        bool series;  // written as a plane-file series by trunovix
    };
    const Case cases[] = {
        {"3D file", realShape(7, 5, 4, 1), false},
        {"3D plane series", realShape(6, 4, 5, 1), true},
        {"4D file", realShape(5, 4, 3, 3), false},
        {"4D cube series", realShape(4, 3, 3, 4), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<float> data = wiggly(c.shape);
        writeVl(dir.file("spec.dat"), makeHeader(c.shape), data);
        std::string in = "spec.dat";
        if (c.series) {
            in = "my spec;x/t%03d.ft";
            ASSERT_EQ(runIn(dir, "vorlund -in spec.dat -fn NULL | trunovix -out " + shellQuote(in) + " -ov").status, 0);
        }
        const bool fourD = c.shape.a > 1;
        const std::string outDir = "proj dir; touch pwned";
        const RunResult r = runIn(dir, std::string(fourD ? "mkproj4d" : "mkproj3d") + " -in " + shellQuote(in) +
                                           " -axis -outDir " + shellQuote(outDir));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("pwned")));

        const std::vector<double> want = numpyProjections(dir, c.shape, data);
        const int sizes[4] = {c.shape.x, c.shape.y, c.shape.z, c.shape.a};
        const std::string names = fourD ? "XYZA" : "XYZ";
        size_t at = 0;
        for (size_t i = 0; i < names.size(); i++)
            for (size_t j = i + 1; j < names.size(); j++) {
                const std::string plane = std::string("proj") + names[i] + names[j] + ".dat";
                SCOPED_TRACE(plane);
                const VlData got = readVl(dir.file(outDir + "/" + plane));
                EXPECT_EQ(got.hdr[DIMCOUNT], 2.0f);
                EXPECT_EQ(got.axis(AxisWord::SIZE, 1), static_cast<float>(sizes[i]));
                EXPECT_EQ(got.axis(AxisWord::SIZE, 2), static_cast<float>(sizes[j]));
                const size_t n = static_cast<size_t>(sizes[i]) * sizes[j];
                ASSERT_EQ(got.data.size(), n);
                ASSERT_LE(at + n, want.size());
                for (size_t k = 0; k < n; k++) ASSERT_EQ(got.data[k], static_cast<float>(want[at + k])) << k;
                at += n;
            }
        EXPECT_EQ(at, want.size());
    }
}

TEST(ProjectionScript, RefusesWhatItCannotProjectAndWritesNothing) {
    TempDir dir;
    for (const std::string &args : {std::string("-in missing.ft3 -outDir p"), std::string("-outDir p"),
                                    std::string("-in x.ft3 -sum -outDir p"), std::string("-in")}) {
        SCOPED_TRACE(args);
        const RunResult r = runIn(dir, "mkproj3d " + args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(has(r.err, "mkproj")) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("p/projXY.dat")));
    }
}

}  // namespace

namespace {

// The vectors of a resampled FID: those of sampled increments as they were,
// the others zero; and the mask: ones and zeros by the same rule.
TEST(ResamplingScript, KeepsTheScheduledIncrementsOnly) {
    struct Case {
        const char *what;
        Shape shape;
        int rowsPerIncrement;  // 2 for a complex (States) Y axis
        std::string schedule;
        std::vector<std::vector<int>> kept;  // (Y, Z) increments
    };
    Shape states2d = realShape(4, 8, 1, 1);
    states2d.complexX = states2d.complexY = true;
    Shape states3d = realShape(3, 6, 4, 1);
    states3d.complexY = true;
    const Case cases[] = {
        {"2D States", states2d, 2, "# increments\n0\n\n2\n", {{0, 0}, {2, 0}}},
        {"2D real Y", realShape(5, 6, 1, 1), 1, "5\n1\n3\n", {{5, 0}, {1, 0}, {3, 0}}},
        {"3D", states3d, 2, "1 0\n 2  3 \n0 2\n", {{1, 0}, {2, 3}, {0, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<float> data = wiggly(c.shape);
        const std::string fid = "my fid; touch pwned", sched = "s=1 $x.txt", out = "nus fid|1", mask = "mask `x`";
        writeVl(dir.file(fid), makeHeader(c.shape), data);
        writeText(dir.file(sched), c.schedule);
        const RunResult r = runIn(dir, "nusresample -in " + shellQuote(fid) + " -sample " + shellQuote(sched) +
                                           " -out " + shellQuote(out) + " -mask " + shellQuote(mask));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir.file("pwned")));

        const VlData got = readVl(dir.file(out)), gotMask = readVl(dir.file(mask));
        ASSERT_EQ(got.data.size(), data.size());
        ASSERT_EQ(gotMask.data.size(), data.size());
        for (const VlData *d : {&got, &gotMask})
            for (int axis = 1; axis <= 3; axis++) {
                EXPECT_EQ(d->axis(AxisWord::SIZE, axis), axisWord(makeHeader(c.shape), AxisWord::SIZE, axis));
                EXPECT_EQ(d->axis(AxisWord::QUAD, axis), axisWord(makeHeader(c.shape), AxisWord::QUAD, axis));
            }
        const size_t perVector = static_cast<size_t>(floatsPerVector(c.shape));
        for (size_t i = 0; i < data.size(); i++) {
            const int v = static_cast<int>(i / perVector);
            const std::vector<int> at = {(v % c.shape.y) / c.rowsPerIncrement, v / c.shape.y};
            const bool keep = std::find(c.kept.begin(), c.kept.end(), at) != c.kept.end();
            ASSERT_EQ(got.data[i], keep ? data[i] : 0.0f) << i;
            ASSERT_EQ(gotMask.data[i], keep ? 1.0f : 0.0f) << i;
        }
    }
}

TEST(ResamplingScript, RefusesAScheduleThatDoesNotFitTheFid) {
    const struct {
        const char *schedule;
        const char *message;
    } cases[] = {
        {"0\n4\n", "line 2 of s.txt: index 4 is not one of 0 to 3"},
        {"1 2\n", "line 1 of s.txt has 2 indices, not 1"},
        {"x\n", "line 1 of s.txt: index x is not one of 0 to 3"},
        {"-1\n", "line 1 of s.txt: index -1 is not one of 0 to 3"},
        {"# none\n\n", "the schedule s.txt lists no increment"},
    };
    Shape s = realShape(4, 8, 1, 1);
    s.complexY = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schedule);
        TempDir dir;
        writeVl(dir.file("fid"), makeHeader(s), wiggly(s));
        writeText(dir.file("s.txt"), c.schedule);
        const RunResult r = runIn(dir, "nusresample -in fid -sample s.txt -out nus -mask mask");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, std::string("nusresample: ") + c.message)) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("nus")));
        EXPECT_FALSE(fs::exists(dir.file("mask")));
    }
}

// Every reconstruction method the display can ask for, in every dimension:
// none is in the suite, so each says so and writes nothing.
TEST(ReconstructionScripts, SayThatTheMethodIsMissingAndWriteNothing) {
    for (const char *method : {"ist", "drevik", "hmsist", "nesta", "maxent", "mem", "ml"})
        for (int dims = 1; dims <= 4; dims++) {
            const std::string name = std::string("nus") + method + std::to_string(dims) + "d";
            SCOPED_TRACE(name);
            TempDir dir;
            const RunResult r = runIn(dir, name + " -in fid -mask mask -sample s.txt -out result -nusZF");
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(has(r.err, name + ": ")) << r.err;
            EXPECT_TRUE(has(r.err, "nothing was written")) << r.err;
            EXPECT_FALSE(fs::exists(dir.file("result")));
        }
}

}  // namespace

namespace {

// The 1D processing script as the display runs it: a one-vector stream
// with status bytes in, the processed stream out. A decaying tone of 3
// cycles in 16 points comes back as a complex spectrum of 32 points whose
// tallest point is where numpy's transform puts it (the suite draws the
// frequency axis from high to low, so the index is mirrored).
TEST(OneDProcessingScript, TransformsATimeDomainSliceAndPassesASpectrumBack) {
    constexpr int n = 16;
    Shape s;
    s.x = n;
    s.y = 1;
    s.complexX = true;
    s.statusBytes = true;
    std::vector<float> hdr = makeHeader(s);
    std::vector<double> re(n), im(n);
    std::vector<float> tone;
    for (int k = 0; k < n; k++) {
        const double a = std::exp(-k / 10.0), phi = 2 * M_PI * 3 * k / n;
        re[k] = a * std::cos(phi);
        im[k] = a * std::sin(phi);
    }
    for (double v : re) tone.push_back(static_cast<float>(v));
    for (double v : im) tone.push_back(static_cast<float>(v));

    TempDir dir;
    for (const char *domain : {"Time", "Freq"}) {
        SCOPED_TRACE(domain);
        if (std::string(domain) == "Freq") setAxisWord(hdr, AxisWord::FTFLAG, 1, 1.0f);
        std::vector<uint8_t> in = fileBytes(hdr, {});
        in.push_back('1');
        append(in, tone);
        in.push_back('0');
        writeBytes(dir.file("slice.in"), in);
        const std::string script = binDir() + "/../share/vorlund/text/proc1d.com";
        const RunResult r =
            runIn(dir, "csh -f " + shellQuote(script) + " X Complex " + domain + " < slice.in > slice.out");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> out = readBytes(dir.file("slice.out"));
        ASSERT_GT(out.size(), 2050u);
        const VlData back = splitVl(std::vector<uint8_t>(out.begin(), out.begin() + 2048));
        ASSERT_FALSE(isNullHeader(std::string(out.begin(), out.begin() + 2048)));
        const int m = static_cast<int>(back.axis(AxisWord::SIZE, 1));
        EXPECT_EQ(back.axis(AxisWord::QUAD, 1), 0.0f);  // imaginaries kept for phasing
        ASSERT_EQ(out.size(), 2048u + 1 + 8u * m + 1);
        EXPECT_EQ(out[2048], '1');
        EXPECT_EQ(out.back(), '0');
        std::vector<float> v(2 * static_cast<size_t>(m));
        std::memcpy(v.data(), out.data() + 2049, v.size() * sizeof(float));
        if (std::string(domain) == "Freq") {
            EXPECT_EQ(v, tone);  // a spectrum comes back as it went
            continue;
        }
        EXPECT_EQ(m, 2 * n);
        EXPECT_EQ(back.axis(AxisWord::FTFLAG, 1), 1.0f);
        int best = 0;
        for (int k = 1; k < m; k++)
            if (std::hypot(v[k], v[m + k]) > std::hypot(v[best], v[m + best])) best = k;
        writeDoubles(dir.file("re.f64"), re);
        writeDoubles(dir.file("im.f64"), im);
        const std::vector<double> want =
            numpyResult(dir,
                        "x = np.fromfile('re.f64') + 1j * np.fromfile('im.f64')\n"
                        "k = np.abs(np.fft.fftshift(np.fft.fft(x, " +
                            std::to_string(m) + "))).argmax()\nnp.asarray([k], float).tofile('result.f64')\n");
        ASSERT_EQ(want.size(), 1u);
        EXPECT_EQ(best, (m - static_cast<int>(want[0])) % m);
    }
}

// The statistics program reads the numbers up to the end-of-transmission
// byte and reports them; the figures against numpy.
TEST(StatisticsProgram, ReportsTheValuesBeforeTheEndByteAgainstNumpy) {
    TempDir dir;
    const std::vector<double> values = {3.25, -1.5, 20, 0.125, -7, 4};
    std::string input;
    for (double v : values) input += std::to_string(v) + "\n";
    input += "\n\x04\n99999\n";  // nothing after the end byte counts
    writeText(dir.file("values.txt"), input);
    const RunResult r = runIn(dir, "stat1d - 0 < values.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    writeDoubles(dir.file("v.f64"), values);
    const std::vector<double> want =
        numpyResult(dir,
                    "v = np.fromfile('v.f64')\n"
                    "np.asarray([len(v), v.min(), v.argmin() + 1, v.max(), v.argmax() + 1, v.sum(), "
                    "np.abs(v).sum(), v.mean(), v.std(ddof=1), np.sqrt((v * v).mean())], float)"
                    ".tofile('result.f64')\n");
    ASSERT_EQ(want.size(), 10u);
    char text[2048];
    snprintf(text, sizeof text,
             "Points: %.0f\nMinimum: %.6f at value %.0f\nMaximum: %.6f at value %.0f\nSum: %.6f\n"
             "Sum of Absolute Values: %.6f\nMean: %.6f\nStandard Deviation: %.6f\nRMS: %.6f\n",
             want[0], want[1], want[2], want[3], want[4], want[5], want[6], want[7], want[8], want[9]);
    EXPECT_EQ(r.out, text);

    for (const char *bad : {"1\n2x\n", "1e\n"}) {
        writeText(dir.file("bad.txt"), bad);
        const RunResult b = runIn(dir, "stat1d - 0 < bad.txt");
        EXPECT_EQ(b.status, 1) << bad;
        EXPECT_TRUE(has(b.err, "is not a number")) << b.err;
    }
    const RunResult none = runIn(dir, "printf '\\004\\n' | stat1d - 0");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "Points: 0\n");
}

// The editor script hands the file to the user's editor as one argument.
TEST(EditorScript, OpensTheFileNamedAsOneWordAndRefusesOtherOptions) {
    TempDir dir;
    writeText(dir.file("ed"), "#!/bin/sh\nfor w in \"$@\"; do printf '%s\\n' \"$w\"; done > edited.args\n");
    ASSERT_EQ(runIn(dir, "chmod +x ed").status, 0);
    const std::string name = "nmr info; touch pwned $(id).txt";
    for (const char *kind : {"-info", "-helptext", "-proc"}) {
        SCOPED_TRACE(kind);
        const RunResult r =
            runIn(dir, "NMR_EDITOR=\"$PWD/ed --wait\" textedit " + std::string(kind) + " -file " + shellQuote(name));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readText(dir.file("edited.args")), "--wait\n" + name + "\n");
        EXPECT_FALSE(fs::exists(dir.file("pwned")));
    }
    // Without a windowed editor: the user's terminal editor in an xterm
    // (a stand-in here) titled with the kind of text.
    TempDir bin;
    writeText(bin.file("xterm"), "#!/bin/sh\nprintf '%s\\n' \"$2\" > xterm.title\nshift 3\nexec \"$@\"\n");
    ASSERT_EQ(run("chmod +x " + shellQuote(bin.file("xterm"))).status, 0);
    fs::remove(dir.file("edited.args"));
    const RunResult inTerm = runIn(dir, "unset NMR_EDITOR; export PATH=" + shellQuote(bin.path().string()) +
                                            ":$PATH VISUAL=\"$PWD/ed -n\"; textedit -proc -file " + shellQuote(name));
    ASSERT_EQ(inTerm.status, 0) << inTerm.err;
    EXPECT_EQ(readText(dir.file("edited.args")), "-n\n" + name + "\n");
    EXPECT_EQ(readText(dir.file("xterm.title")), "Processing Macro: " + name + "\n");
    EXPECT_FALSE(fs::exists(dir.file("pwned")));

    for (const char *args : {"-file x", "-info", "-info -file x -other"}) {
        const RunResult r = runIn(dir, std::string("NMR_EDITOR=true textedit ") + args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(has(r.err, "textedit: ")) << r.err;
    }
}

}  // namespace

namespace {

// Classification of an image (X by Y pixels, a spectrum along Z at each) by
// two class spectra, as the display starts the two scripts. The pixels are
// made as a c1 + b c2 with known amounts, so that the K-matrix amounts are
// known exactly and the nearest class by hand.
TEST(ClassificationScripts, AmountsAndNearestClassOfEachPixel) {
    constexpr int nx = 4, ny = 3, nz = 6;
    const std::vector<float> c1 = {1, 3, 0, -2, 1, 0.5f}, c2 = {0, 1, 2, 1, -1, 4};
    std::vector<float> a(nx * ny), b(nx * ny), cube(static_cast<size_t>(nx) * ny * nz);
    for (int p = 0; p < nx * ny; p++) {
        a[p] = static_cast<float>(p % 5) * 0.5f;
        b[p] = static_cast<float>((p * 7) % 4) * 0.75f - 0.5f;
        for (int z = 0; z < nz; z++) cube[static_cast<size_t>(z) * nx * ny + p] = a[p] * c1[z] + b[p] * c2[z];
    }
    TempDir dir;
    const std::string data = "my image;touch pwned.ft3";
    writeVl(dir.file(data), makeHeader(realShape(nx, ny, nz, 1)), cube);
    for (int k : {1, 2}) {
        std::vector<float> hdr = makeHeader(realShape(nz, 1, 1, 1));
        hdr[DIMCOUNT] = 1;
        char name[32];
        snprintf(name, sizeof name, "class%03d.dat", k);
        writeVl(dir.file(name), hdr, k == 1 ? c1 : c2);
    }
    const std::string text = binDir() + "/../share/vorlund/text/";

    RunResult r =
        runIn(dir, "csh " + shellQuote(text + "classkmat.com") + " " + shellQuote(data) + " class 2 kmat/ir%03d.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        const VlData amount = readVl(dir.file(k == 1 ? "kmat/ir001.dat" : "kmat/ir002.dat"));
        EXPECT_EQ(amount.axis(AxisWord::SIZE, 1), static_cast<float>(nx));
        EXPECT_EQ(amount.axis(AxisWord::SIZE, 2), static_cast<float>(ny));
        ASSERT_EQ(amount.data.size(), a.size());
        for (size_t p = 0; p < a.size(); p++) EXPECT_NEAR(amount.data[p], (k == 1 ? a : b)[p], 1e-4) << p;
    }

    r = runIn(dir, "csh " + shellQuote(text + "classdist.com") + " " + shellQuote(data) + " class%03d.dat 2");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData classes = readVl(dir.file("dist/class.dat"));
    ASSERT_EQ(classes.data.size(), a.size());
    for (int k : {1, 2}) {
        const VlData closeness = readVl(dir.file(k == 1 ? "dist/ir001.dat" : "dist/ir002.dat"));
        ASSERT_EQ(closeness.data.size(), a.size());
        const std::vector<float> &c = k == 1 ? c1 : c2;
        for (size_t p = 0; p < a.size(); p++) {
            double d = 0;
            for (int z = 0; z < nz; z++) d += std::pow(cube[z * nx * ny + p] - c[z], 2);
            EXPECT_NEAR(closeness.data[p], -d, 1e-3 * (1 + d)) << p;
        }
    }
    for (size_t p = 0; p < a.size(); p++) {
        double d1 = 0, d2 = 0;
        for (int z = 0; z < nz; z++) {
            d1 += std::pow(cube[z * nx * ny + p] - c1[z], 2);
            d2 += std::pow(cube[z * nx * ny + p] - c2[z], 2);
        }
        EXPECT_EQ(classes.data[p], d2 < d1 ? 2.0f : 1.0f) << p;
    }
    EXPECT_FALSE(fs::exists(dir.file("pwned")));

    // A class spectrum that does not fit the Z axis stops the script.
    std::vector<float> shortHdr = makeHeader(realShape(nz - 1, 1, 1, 1));
    shortHdr[DIMCOUNT] = 1;
    writeVl(dir.file("class002.dat"), shortHdr, std::vector<float>(nz - 1, 1.0f));
    fs::remove(dir.file("dist/class.dat"));
    r = runIn(dir, "classify1d dist " + shellQuote(data) + " class%03d.dat 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "the class spectrum class002.dat has 5 points, the Z axis of " + data + " 6")) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("dist/class.dat")));
}

}  // namespace

namespace {

// Strips of a 3D spectrum with two peaks of known place and height, as the
// display's "Strips" button runs the script: one strip for each peak above
// the contour height, tallest first, each drawn as a contour plot.
TEST(StripScript, OneStripForEachPeakAboveTheContourHeight) {
    constexpr int nx = 24, ny = 16, nz = 12;
    struct Peak {
        int x, y, z;
        double height;
    };
    const Peak peaks[] = {{17, 11, 8, 60}, {5, 4, 3, 100}};  // 0-based places
    std::vector<float> cube(static_cast<size_t>(nx) * ny * nz);
    for (int z = 0; z < nz; z++)
        for (int y = 0; y < ny; y++)
            for (int x = 0; x < nx; x++) {
                double v = 0;
                for (const Peak &p : peaks)
                    v += p.height *
                         std::exp(-((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) + (z - p.z) * (z - p.z)) / 2.0);
                cube[(static_cast<size_t>(z) * ny + y) * nx + x] = static_cast<float>(v);
            }
    TempDir dir;
    const std::string spectrum = "ft/te st;touch pwned.ft3", page = "my strips $x.ps";
    fs::create_directories(dir.file("ft"));
    writeVl(dir.file(spectrum), makeHeader(realShape(nx, ny, nz, 1)), cube);

    const struct {
        const char *options;
        const char *listing;
        int plots;
    } cases[] = {
        {"-ns 128", "Strip 1: X_AXIS 6 Y_AXIS 5 HEIGHT 100\nStrip 2: X_AXIS 18 Y_AXIS 12 HEIGHT 60\n", 2},
        {"-ns 1 -sw 2", "Strip 1: X_AXIS 6 Y_AXIS 5 HEIGHT 100\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove(dir.file(page));
        const RunResult r =
            runIn(dir, std::string("stripplot ") + c.options + " -out " + shellQuote(page) + " -thisIn " +
                           shellQuote(spectrum) + " -projDir ftProj  -currentHi 20.000000");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.listing) + "Strips drawn on " + page + "\n");
        const std::string ps = readText(dir.file(page));
        int plots = 0;
        for (size_t at = ps.find("Begin contour plot."); at != std::string::npos;
             at = ps.find("Begin contour plot.", at + 1))
            plots++;
        EXPECT_EQ(plots, c.plots);
    }
    EXPECT_FALSE(fs::exists(dir.file("pwned")));

    const RunResult high = runIn(dir, "stripplot -thisIn " + shellQuote(spectrum) + " -currentHi 150 -nus");
    EXPECT_EQ(high.status, 1);
    EXPECT_TRUE(has(high.err, "stripplot: no peak of the X-Y projection of " + spectrum + " reaches 150")) << high.err;
    for (const char *hiText : {"x", "1;touch pwned", "0", "-5"}) {
        const RunResult r =
            runIn(dir, "stripplot -thisIn " + shellQuote(spectrum) + " -currentHi " + shellQuote(hiText));
        EXPECT_EQ(r.status, 1) << hiText;
        EXPECT_TRUE(has(r.err, "stripplot: ")) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
}

}  // namespace

namespace {

// The display's own round: a 3D FID, "Update Script" and "Execute Script"
// from the processing panel, then "Show XY". The FT script writes the
// result as a plane series, the projection script projects it, and the
// projection the display loads is numpy's projection of the planes it
// wrote.
TEST(ProjectionScript, TheDisplaysFTScriptProjectsItsResult) {
    using namespace vl::lumsket;
    TempDir dir;
    Shape fidShape = realShape(8, 6, 4, 1);
    fidShape.complexX = true;
    writeVl(dir.file("fid.fid"), makeHeader(fidShape), wiggly(fidShape));
    InDir in(dir.path());
    PathFirst path({binDir()});

    DisplayVars vars;
    ViewState view;
    ProcPanel panel;
    vars.fidName = "fid.fid";
    vars.extraPanelFlag = 1;
    vars.execName = "csh -f";
    setExtraPanelDefaults(panel);
    ScriptHooks hooks;
    hooks.okay = [](const std::string &) { return 1; };
    ProcScripts scripts(vars, view, panel, hooks);
    std::array<float, 512> hdr{};
    ASSERT_EQ(vl::rdFDATA("fid.fid", hdr.data()), 0);
    scripts.fid = {hdr.data(), 3, fidShape.y, fidShape.z, 1};
    scripts.items.outVal = "";
    scripts.updateAutoProcOutNames();
    ASSERT_EQ(scripts.ftOutName, "ft/test%03d.ft3");

    StreamCapture err;
    ASSERT_EQ(scripts.extra_butt_parse("Update Script", 0), 0);
    ASSERT_EQ(scripts.extra_butt_parse("Execute Script", 0), 0);
    ASSERT_FALSE(has(err.text(), "Error")) << err.text();
    ASSERT_EQ(vars.fileName, "test%03d.ft3");

    // The planes of the result, in order, and their shape.
    std::vector<float> planes;
    const VlData first = readVl("ft/test001.ft3");
    const int nx = static_cast<int>(first.axis(AxisWord::SIZE, 1)),
              ny = static_cast<int>(first.axis(AxisWord::SIZE, 2));
    const int nz = static_cast<int>(first.axis(AxisWord::SIZE, 3));
    ASSERT_GT(nz, 1);
    for (int z = 1; z <= nz; z++) {
        char name[64];
        snprintf(name, sizeof name, "ft/test%03d.ft3", z);
        const VlData plane = readVl(name);
        ASSERT_EQ(plane.data.size(), static_cast<size_t>(nx) * ny) << name;
        planes.insert(planes.end(), plane.data.begin(), plane.data.end());
    }
    const std::vector<double> want = numpyProjections(dir, realShape(nx, ny, nz, 1), planes);

    ASSERT_EQ(scripts.extra_butt_parse("Show XY", 0), 0);
    EXPECT_EQ(vars.dirName, "ftproj");
    EXPECT_EQ(vars.fileName, "projXY.dat");
    const VlData xy = readVl("ftproj/projXY.dat");
    ASSERT_EQ(xy.data.size(), static_cast<size_t>(nx) * ny);
    for (size_t k = 0; k < xy.data.size(); k++) ASSERT_EQ(xy.data[k], static_cast<float>(want[k])) << k;
    ASSERT_EQ(view.dataExists, 1);
    ASSERT_EQ(view.size, nx);
    ASSERT_EQ(view.specnum, ny);
    EXPECT_TRUE(std::equal(xy.data.begin(), xy.data.end(), view.matrix.begin()));
}

}  // namespace

namespace {

// Waits up to ten seconds for a condition, checking every 50 ms.
template <typename Test>
bool within10s(Test test) {
    for (int i = 0; i < 200; i++) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test();
}

// The conversion window driven by keys as a user would: the options typed
// into their field, Return to convert, then "Done".
TEST(ConversionWindow, ConvertsWithTheTypedOptionsAndCloses) {
    Xvfb x;
    ASSERT_TRUE(x.running());
    TempDir dir;
    std::vector<float> words;
    for (int k = 1; k <= 8; k++) words.push_back(static_cast<float>(k) * 1.5f);
    writeFloats(dir.file("raw words.bin"), words);
    const std::string out = "out;touch pwned.fid", d = "export DISPLAY=" + x.display() + "; ";
    ASSERT_EQ(runIn(dir, d + "vlconvert -raw -in 'raw words.bin' -out " + shellQuote(out) +
                             " > gui.log 2>&1 & echo $! > gui.pid")
                  .status,
              0);
    const RunResult found = run(d + "timeout 10 xdotool search --sync --name 'Vorlund Conversion'");
    ASSERT_EQ(found.status, 0) << readText(dir.file("gui.log"));
    const std::string window = found.out.substr(0, found.out.find('\n'));
    ASSERT_EQ(run(d + "xdotool windowfocus --sync " + window).status, 0);
    // From the input field: Tab to the output, Tab to the options.
    const RunResult typed = run(d +
                                "xdotool key Tab Tab && xdotool type --delay 5 -- '-ndim 1 -xN 8 -xT 8 -xMODE "
                                "Real -noswap' && xdotool key Return");
    ASSERT_EQ(typed.status, 0) << typed.err;
    ASSERT_TRUE(within10s([&] { return fs::exists(dir.file(out)) && fs::file_size(dir.file(out)) == 2048 + 32; }));
    const VlData got = readVl(dir.file(out));
    EXPECT_EQ(got.data, words);
    EXPECT_EQ(got.axis(AxisWord::SIZE, 1), 8.0f);

    // Words that the converter's command would take as a redirection or a
    // pipe are refused; nothing runs and the result stays as it was.
    const RunResult redirect = run(d + "xdotool type --delay 5 -- ' >pwned | touch pwned2' && xdotool key Return");
    ASSERT_EQ(redirect.status, 0) << redirect.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(readVl(dir.file(out)).data, words);
    EXPECT_FALSE(fs::exists(dir.file("pwned2")));

    // Tab to "Convert", Tab to "Done", and press it.
    ASSERT_EQ(run(d + "xdotool key Tab Tab space").status, 0);
    const std::string pid = readText(dir.file("gui.pid"));
    EXPECT_TRUE(within10s([&] { return run("kill -0 " + pid).status != 0; })) << readText(dir.file("gui.log"));
    run("kill " + pid);
    EXPECT_FALSE(fs::exists(dir.file("pwned")));

    const RunResult noDisplay = run("unset DISPLAY; vlconvert -bruker");
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_TRUE(has(noDisplay.err, "vlconvert: the conversion window needs an X display")) << noDisplay.err;
}

}  // namespace

namespace {

// The terminal launcher runs the display's script under csh in a terminal
// window (a stand-in xterm here) or, without one, in place, and ends with
// the script's status either way.
TEST(TerminalLauncher, RunsTheScriptAndEndsWithItsStatus) {
    TempDir dir, bin;
    writeText(bin.file("xterm"), "#!/bin/sh\nprintf '%s\\n' \"$2\" > \"$PWD/xterm.title\"\nshift 3\nexec \"$@\"\n");
    ASSERT_EQ(run("chmod +x " + shellQuote(bin.file("xterm"))).status, 0);
    const std::string script = "nmr ft;touch pwned.com";
    for (int code : {0, 3}) {
        writeText(dir.file(script), "echo ran > ran.txt\nexit " + std::to_string(code) + "\n");
        for (const std::string &setting : {std::string("unset DISPLAY; "),
                                           "export DISPLAY=:0 PATH=" + shellQuote(bin.path().string()) + ":$PATH; "}) {
            SCOPED_TRACE(setting + std::to_string(code));
            fs::remove(dir.file("ran.txt"));
            const RunResult r = runIn(dir, setting + "vlterm csh -f " + shellQuote(script));
            EXPECT_EQ(r.status, code) << r.err;
            EXPECT_EQ(readText(dir.file("ran.txt")), "ran\n");
        }
    }
    EXPECT_EQ(readText(dir.file("xterm.title")), "csh -f " + script + "\n");
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
}

}  // namespace

namespace {

// A pseudo-3D FT script leaves Z alone: each plane of its result is the 2D
// script's result of the same FID plane. Exchanged axes and NUS-style
// extrapolation, which the suite lacks, are refused by name.
TEST(FTScriptWriter, PseudoThreeDPlanesAreTwoDSpectraAndMissingMethodsAreRefused) {
    TempDir dir;
    Shape s = realShape(8, 6, 3, 1);
    s.complexX = s.complexY = true;
    const std::vector<float> fid = wiggly(s);
    writeVl(dir.file("fid3.fid"), makeHeader(s), fid);
    const size_t perPlane = fid.size() / 3;
    Shape plane = s;
    plane.z = 1;
    for (int z = 0; z < 3; z++)
        writeVl(dir.file("p" + std::to_string(z + 1) + ".fid"), makeHeader(plane),
                std::vector<float>(fid.begin() + static_cast<long>(z * perPlane),
                                   fid.begin() + static_cast<long>((z + 1) * perPlane)));
    RunResult r = runIn(dir,
                        "mkft3d -in fid3.fid -out 'ps/t%03d.ft2' -pseudo3D -inv -yELB 2 -append -list -noexec"
                        " > ps.com && csh -f ps.com");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int z = 1; z <= 3; z++) {
        SCOPED_TRACE(z);
        const std::string p = "p" + std::to_string(z);
        r = runIn(dir, "mkft2d -in " + p + ".fid -out " + p + ".ft2 -yELB 2 -append -list -noexec > " + p +
                           ".com && csh -f " + p + ".com");
        ASSERT_EQ(r.status, 0) << r.err;
        char name[32];
        snprintf(name, sizeof name, "ps/t%03d.ft2", z);
        const VlData got = readVl(dir.file(name)), want = readVl(dir.file(p + ".ft2"));
        ASSERT_FALSE(want.data.empty());
        EXPECT_EQ(got.data, want.data);
    }

    const struct {
        const char *args, *message;
    } refused[] = {
        {"-yz -xEXTX1 0%", "mkft3d: results with exchanged axes (-yz) are not supported"},
        {"-ya", "mkft3d: results with exchanged axes (-ya) are not supported"},
        {"-xP0 0 -nusZF -ist -retain", "mkft3d: NUS-style extrapolation (-nusZF) is not in this suite"},
    };
    for (const auto &c : refused) {
        r = runIn(dir, std::string("mkft3d -in fid3.fid -out x.ft3 ") + c.args + " -append -list -noexec");
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
    }
}

}  // namespace

namespace {

// The panel's "Reverse (-neg)" and "Rotate Halves (-alt)" on Y, processed
// through the generated FT script: one peak of a States FID lands at
// n/2 - f n of the n = 16 zero-filled Y points, mirrored by -neg, moved by
// half the width by -alt. Anti-echo-first data, reshuffled as echo first,
// come out mirrored and "Reverse" puts the peak back.
TEST(FTScriptWriter, ReverseAndRotateHalvesFromThePanelMoveTheIndirectPeak) {
    using namespace vl::lumsket;
    constexpr int points = 16, pairs = 8, n = 2 * pairs;
    constexpr double f1 = 0.125, f2 = 0.1875;
    const int base = static_cast<int>(std::lround(n / 2 - f1 * n)), mirror = n - base;
    const struct {
        const char *what;
        bool antiEchoFirst;
        int ft;  // the Y axis's FT bits: 1 -neg, 2 -alt
        int row;
    } cases[] = {
        {"States", false, 0, base},
        {"States, Reverse", false, 1, mirror},
        {"States, Rotate Halves", false, 2, (base + n / 2) % n},
        {"States, both", false, 3, (mirror + n / 2) % n},
        {"anti-echo first", true, 0, mirror},
        {"anti-echo first, Reverse", true, 1, base},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        InDir in(dir.path());
        PathFirst path({binDir()});
        std::vector<float> words = onePeakData(points, pairs, f1, f2, c.antiEchoFirst);
        if (c.antiEchoFirst) {
            // Each increment's two vectors swapped: the anti-echo first.
            const size_t vector = 2 * points;
            for (size_t k = 0; k < words.size(); k += 2 * vector)
                std::swap_ranges(words.begin() + static_cast<long>(k), words.begin() + static_cast<long>(k + vector),
                                 words.begin() + static_cast<long>(k + vector));
        }
        writeBytes("in.bin", floatWords(words, Order::Big));
        const RunResult converted =
            run(std::string("env -u NMRTXT halcinet -in in.bin -ndim 2 -xN 32 -yN 16 -xT 16 -yT 8 -xMODE Complex") +
                " -yMODE " + (c.antiEchoFirst ? "Rance-Kay" : "States") + " -out fid.fid -ov");
        ASSERT_EQ(converted.status, 0) << converted.err;

        DisplayVars vars;
        ViewState view;
        ProcPanel panel;
        vars.fidName = "fid.fid";
        vars.extraPanelFlag = 1;
        vars.execName = "csh -f";
        setExtraPanelDefaults(panel);
        panel.axis[1].ft = c.ft;
        ScriptHooks hooks;
        hooks.okay = [](const std::string &) { return 1; };
        ProcScripts scripts(vars, view, panel, hooks);
        std::array<float, 512> hdr{};
        ASSERT_EQ(vl::rdFDATA("fid.fid", hdr.data()), 0);
        scripts.fid = {hdr.data(), 2, 2 * pairs, 1, 1};
        scripts.items.outVal = "";
        scripts.updateAutoProcOutNames();
        StreamCapture err;
        ASSERT_EQ(scripts.extra_butt_parse("Update Script", 0), 0);
        ASSERT_EQ(scripts.extra_butt_parse("Execute Script", 0), 0);
        ASSERT_FALSE(has(err.text(), "Error")) << err.text();

        const VlData got = readVl("test.ft2");
        ASSERT_EQ(got.data.size(), static_cast<size_t>(n * 2 * points));
        const auto peak = std::max_element(got.data.begin(), got.data.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        const long at = peak - got.data.begin();
        EXPECT_EQ(at / (2 * points), c.row);
        EXPECT_EQ(at % (2 * points), std::lround(points - f2 * 2 * points));
        EXPECT_TRUE(std::equal(got.data.begin(), got.data.end(), view.matrix.begin()));
    }

    // A real Y axis (TPPI) with a chosen flag still gets the real
    // transform: its 8 points, zero filled to 16, give 8 points.
    TempDir dir;
    writeBytes(dir.file("in.bin"), floatWords(std::vector<float>(2 * points * pairs, 1.0f), Order::Big));
    const RunResult r = runIn(dir,
                              "env -u NMRTXT halcinet -in in.bin -ndim 2 -xN 32 -yN 8 -xT 16 -yT 8 -xMODE Complex"
                              " -yMODE Real -out fid.fid -ov && mkft2d -in fid.fid -out real.ft2 -yFTARG alt"
                              " -append -list -noexec > real.com && csh -f real.com");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("real.ft2")).axis(AxisWord::SIZE, 2), 8.0f);
}

}  // namespace

namespace {

// The display in resampling mode on a 2D States FID: its FT script makes the
// NUS FID and the mask with the resampling script and transforms the NUS
// FID; its NUS script asks for an IST reconstruction, which the suite does
// not have, and the display reports the failed run.
TEST(ResamplingScript, TheDisplaysScriptsResampleTransformAndReportTheMissingMethod) {
    using namespace vl::lumsket;
    TempDir dir;
    Shape fidShape = realShape(8, 8, 1, 1);
    fidShape.complexX = fidShape.complexY = true;
    const std::vector<float> fid = wiggly(fidShape);
    writeVl(dir.file("fid.fid"), makeHeader(fidShape), fid);
    writeText(dir.file("sched_2.txt"), "0\n3\n");
    InDir in(dir.path());
    PathFirst path({binDir()});

    DisplayVars vars;
    ViewState view;
    ProcPanel panel;
    vars.fidName = "fid.fid";
    vars.nusFIDName = "nus.fid";
    vars.maskName = "mask.fid";
    vars.schedName = "sched_2.txt";
    vars.extraPanelFlag = vars.nusFlag = vars.resampleFlag = 1;
    vars.execName = "csh -f";
    panel.nusFlag = 1;
    setExtraPanelDefaults(panel);
    ScriptHooks hooks;
    hooks.okay = [](const std::string &) { return 1; };
    ProcScripts scripts(vars, view, panel, hooks);
    std::array<float, 512> hdr{};
    ASSERT_EQ(vl::rdFDATA("fid.fid", hdr.data()), 0);
    scripts.fid = {hdr.data(), 2, fidShape.y, 1, 1};
    scripts.items.outVal = "";
    scripts.updateAutoProcOutNames();
    ASSERT_EQ(scripts.nusOutName, "ist_2.txt.ft2");

    StreamCapture err;
    ASSERT_EQ(scripts.extra_butt_parse("Update Script", 0), 0);
    ASSERT_EQ(scripts.extra_butt_parse("Execute FT", 0), 0);
    ASSERT_FALSE(has(err.text(), "Error")) << err.text();

    // Rows 1, 2 (increment 0) and 7, 8 (increment 3) are kept.
    const VlData nus = readVl("nus.fid"), mask = readVl("mask.fid");
    const size_t row = static_cast<size_t>(floatsPerVector(fidShape));
    ASSERT_EQ(nus.data.size(), fid.size());
    for (size_t i = 0; i < fid.size(); i++) {
        const size_t r = i / row;
        const bool keep = r < 2 || r >= 6;
        ASSERT_EQ(nus.data[i], keep ? fid[i] : 0.0f) << i;
        ASSERT_EQ(mask.data[i], keep ? 1.0f : 0.0f) << i;
    }
    // The FT result of the NUS FID is what the display shows.
    EXPECT_EQ(vars.fileName, "test.ft2");
    ASSERT_EQ(view.dataExists, 1);
    const RunResult byHand = run("cd " + shellQuote(dir.path().string()) +
                                 " && mkft2d -in nus.fid -out hand.ft2 -append -list -noexec > hand.com"
                                 " && csh -f hand.com");
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    const VlData want = readVl("hand.ft2");
    EXPECT_TRUE(std::equal(want.data.begin(), want.data.end(), view.matrix.begin()));

    StreamCapture nusErr;
    ASSERT_EQ(scripts.extra_butt_parse("Execute NUS", 0), 0);
    const std::string messages = nusErr.text();
    EXPECT_TRUE(has(messages, "nusist2d: the suite has no IST reconstruction")) << messages;
    EXPECT_TRUE(has(messages, "Error Executing NUS Script nmr_nus.com")) << messages;
    EXPECT_FALSE(fs::exists("ist_2.txt.ft2"));
}

}  // namespace
