// The sibling scripts that the display's generated scripts and commands run,
// run as the display runs them on small data sets the tests make, with the
// results checked against numpy or against cases worked by hand; names that
// hold blanks and shell characters reach them as names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "numpyref.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

namespace fs = std::filesystem;

// A real spectrum of the shape given whose values change sign and size
// irregularly, so that a projection that takes the wrong axis, the wrong
// sign or the wrong extreme shows.
std::vector<float> wiggly(const Shape &s) {
    std::vector<float> data(static_cast<size_t>(s.x) * s.y * s.z * s.a);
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
                                "names = 'XYZA'[:" + std::to_string(s.a > 1 ? 4 : 3) +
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
