// NORM and COADD on streams written by the test, against numpy: each
// statistic and mode on both parts of complex vectors with their own
// regions, and weighted sums of adjacent points, vectors and planes with
// the header's sizes and vector count.
#include <gtest/gtest.h>

#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Complex vectors of n points with distinct, mixed-sign values.
DataSet mixed(std::vector<int> sizes, std::vector<bool> complexAxes) {
    DataSet d = makeData(sizes, complexAxes);
    const int n = sizes[0], parts = complexAxes[0] ? 2 : 1;
    int count = 1;
    // Only the first axis's complex flag matters here: it doubles the floats in a vector, while
    // the count is the plain product of the other sizes, 14 for {4, 2, 7}.
    for (size_t k = 1; k < sizes.size(); k++) count *= sizes[k];
    for (int v = 0; v < count; v++) {
        std::vector<float> vec;
        // 11 and 23 share no factor, so the remainder repeats only after 23 steps and the 12
        // points of one part all differ. For v = 1, k = 1 the value is 18 - 9 + 0.25 = 9.25.
        for (int k = 0; k < parts * n; k++) vec.push_back(float((k * 11 + v * 7) % 23 - 9) + 0.25f * v);
        d.vectors.push_back(vec);
    }
    return d;
}

TEST(NormFunction, StatisticsAndModes) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", mixed({12, 3}, {true, false}));
    struct Case {
        const char *flags, *want;  // want: numpy statement on one part p (vectors x points)
    };
    // The flags count points from 1 and include the last one, while numpy slices count from 0 and
    // stop before the end, so -sx1 3 -sxn 6 becomes 2:6. -sx1/-sxn bound the points that are
    // measured and -x1/-xn the points that are changed; either may be given without the other. The
    // median of 12 points is expected to be the sixth smallest (index 5), not the mean of the
    // middle two. -amin and -amax yield the signed value at the extreme magnitude, while -minAbs
    // and -maxAbs yield the magnitude itself.
    const Case cases[] = {
        {"", "p /= p.var(axis=1, ddof=1, keepdims=True)"},
        {"-max", "p /= p.max(axis=1, keepdims=True)"},
        {"-max -c 2", "p /= 2 * p.max(axis=1, keepdims=True)"},
        {"-sx1 3 -sxn 6 -sub -avg", "p -= p[:, 2:6].mean(axis=1, keepdims=True)"},
        {"-sum -mult -x1 2 -xn 4", "p[:, 1:4] *= p.sum(axis=1, keepdims=True)"},
        {"-median -replace -xn 3", "p[:, :3] = np.sort(p, axis=1)[:, 5:6]"},
        {"-stdDev -sx1 7", "p /= p[:, 6:].std(axis=1, ddof=1, keepdims=True)"},
        {"-rms -add", "p += np.sqrt((p * p).mean(axis=1, keepdims=True))"},
        {"-min -set", "p[:] = p.min(axis=1, keepdims=True)"},
        {"-minAbs -sub", "p -= np.abs(p).min(axis=1, keepdims=True)"},
        {"-maxAbs", "p /= np.abs(p).max(axis=1, keepdims=True)"},
        {"-amin -replace", "p[:] = p[np.arange(len(p)), np.argmin(np.abs(p), axis=1)][:, None]"},
        {"-amax -sub -sxn 4", "p -= p[np.arange(len(p)), np.argmax(np.abs(p[:, :4]), axis=1)][:, None]"},
        {"-range -div", "p /= np.ptp(p, axis=1, keepdims=True)"},
        {"-nonorm", ""},
    };
    // One script collects every case and runs once after the loop. The shape is vectors, parts,
    // points: all reals of a vector come before its imaginaries.
    std::string script = R"PY(
h, x = read('in.dat')
x = x.reshape(3, 2, 12)
)PY";
    int k = 0;
    for (const Case &c : cases) {
        // Each case needs its own output name, because the files are read only after all the runs
        // are done.
        const std::string out = "norm" + std::to_string(k++) + ".dat";
        RUN_OK(dir, std::string("vorlund -in in.dat -fn NORM ") + c.flags + " -out " + out + " -ov");
        // The expected statement edits p in place, so p must be a copy; otherwise one case would
        // change the input of the next.
        script += "hy, y = read('" + out +
                  "')\ny = y.reshape(3, 2, 12)\nfor part in (0, 1):\n    p = x[:, part, :].copy()\n    " + c.want +
                  "\n    check('" + c.flags + " part %d' % part, y[:, part, :], p, 1e-4)\n";
    }
    EXPECT_NUMPY_OK(dir, "check.py", script);
}

TEST(CoaddFunction, AdjacentPoints) {
    vltest::TempDir dir;
    DataSet d = mixed({12, 2}, {true, false});
    // 11 is no multiple of three, so the triples run shows the rounding: 11 / 3 is recorded as 3,
    // while the 12 points themselves give 4.
    d.set(vl::NDAPOD, 1, 11);
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn COADD -out pairs.dat -ov");
    // The number of coefficients sets the group size. The first real point of the first vector is
    // -9 - 2 + 2 * 13 = 15.
    RUN_OK(dir, "vorlund -in in.dat -fn COADD -cList 1 -1 2 -time -out triples.dat -ov");
    // Twelve points hold two groups of five; the last two points are dropped.
    RUN_OK(dir, "vorlund -in in.dat -fn COADD -cList 1 1 1 1 1 -out fives.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('in.dat')
x = x.reshape(2, 2, 12)
h, y = read('pairs.dat')
check('pairs', y.reshape(2, 2, 6), x[:, :, 0::2] + x[:, :, 1::2], 1e-5)
h, y = read('triples.dat')
check('triples', y.reshape(2, 2, 4), x[:, :, 0::3] - x[:, :, 1::3] + 2 * x[:, :, 2::3], 1e-5)
h, y = read('fives.dat')
check('fives', y.reshape(2, 2, 2), x[:, :, 0:10].reshape(2, 2, 2, 5).sum(axis=3), 1e-5)
)PY");
    EXPECT_EQ(readOutput(dir, "pairs.dat").get(vl::NDSIZE, 1), 6.0f);
    const Output t = readOutput(dir, "triples.dat");
    EXPECT_EQ(t.get(vl::NDSIZE, 1), 4.0f);
    EXPECT_EQ(t.get(vl::NDAPOD, 1), 3.0f);
    EXPECT_EQ(t.get(vl::NDTDSIZE, 1), 3.0f);
}

TEST(CoaddFunction, AdjacentVectorsAndPlanes) {
    vltest::TempDir dir;
    writeData(dir, "in2d.dat", mixed({6, 5}, {true, false}));
    RUN_OK(dir, "vorlund -in in2d.dat -fn COADD -axis Y -cList 1 -1 -out ydiff.dat -ov");
    const Output y = readOutput(dir, "ydiff.dat");
    EXPECT_EQ(y.get(vl::NDSIZE, 2), 2.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(y.hdr.data()), 2);
    writeData(dir, "in3d.dat", mixed({4, 2, 7}, {false, false, false}));
    // Seven planes make two groups of three and the seventh is dropped. Two rows in each of the
    // two planes left give the vector count of 4.
    RUN_OK(dir, "vorlund -in in3d.dat -fn COADD -axis z -cList 1 2 3 -out zsum.dat -ov");
    const Output z = readOutput(dir, "zsum.dat");
    EXPECT_EQ(z.get(vl::NDSIZE, 3), 2.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(z.hdr.data()), 4);
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('in2d.dat')
x = x.reshape(5, 2, 6)
h, y = read('ydiff.dat')
# The fifth vector starts a pair that never completes.
check('vector pairs', y.reshape(2, 2, 6), x[0:4:2] - x[1:4:2], 1e-5)
h, x = read('in3d.dat')
x = x.reshape(7, 2, 4)
h, y = read('zsum.dat')
want = np.array([x[3 * g] + 2 * x[3 * g + 1] + 3 * x[3 * g + 2] for g in range(2)])
check('plane triples', y.reshape(2, 2, 4), want, 1e-5)
)PY");
}

TEST(CoaddFunction, Refusals) {
    vltest::TempDir dir;
    DataSet d = mixed({4, 2, 3}, {false, false, false});
    // The header claims planes 2 to 3 of three, so the vector count and the data are cut to 2
    // planes * 2 rows = 4 to agree with it.
    d.set(vl::FDFIRSTPLANE, 0, 2);
    d.set(vl::FDLASTPLANE, 0, 3);
    vl::setFDATASliceCount64(d.hdr.data(), 4);
    d.vectors.resize(4);
    writeData(dir, "sub.dat", d);
    writeData(dir, "in.dat", mixed({4, 2}, {false, false}));
    struct Case {
        const char *file, *flags, *message;
    } cases[] = {
        {"sub.dat", "-axis Z", "COADD Error: Data is a Subset.\nZ-COADD requires all planes.\n"},
        {"in.dat", "-axis W", "COADD Error: Bad Axis.\n"},
        {"in.dat", "-cList", "COADD Error: Null Coefficient List.\n"},
        {"in.dat", "-cList 1 x", "COADD Error: bad coefficient x.\n"},
        {"in.dat", "-axis Y -cList 1 1 1", "COADD Error: Y size 2 is less than the coefficient count 3.\n"},
    };
    for (const Case &c : cases) {
        const auto r = runIn(dir, std::string("vorlund -fn COADD ") + c.flags + " -out o.dat -ov < " + c.file);
        EXPECT_NE(r.status, 0) << c.flags;
        // rfind with position 0 can match only at the start, so the message must come first,
        // though more text may follow it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.flags << "\n" << r.err;
    }
}

}  // namespace
}  // namespace functest
