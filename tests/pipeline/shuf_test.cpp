// SHUF, SIGN and BIN on streams written by the test: round trips through
// each pair of shuffle codes, the layouts and headers of the one-way codes
// (every stream holding as many floats as its header says), the sign
// operations on labelled points, and bin sums and means against numpy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

using V = std::vector<float>;

// Builds a file whose floats all differ, so a moved or lost value shows up: vector 0 runs 0, 0.5,
// 1, 3, 3.5, 4 and vector 1 starts at 100. The steps are multiples of 0.5, which floats hold
// exactly. The vectors argument counts the rows pushed, whether or not Y is complex, and values of
// different vectors stay apart only while a row has fewer than 100 floats.
DataSet ramps(int n, int vectors, bool complexX, bool complexY = false) {
    DataSet d = makeData({n, vectors}, {complexX, complexY});
    for (int v = 0; v < vectors; v++) {
        V vec;
        // A complex vector takes 2n floats, the n real parts first and then the n imaginary ones.
        for (int k = 0; k < (complexX ? 2 : 1) * n; k++) vec.push_back(float(100 * v + k) - 0.5f * (k % 3));
        d.vectors.push_back(vec);
    }
    // The NDAPOD value is one less than the size, so a test can tell whether a shuffle scales it
    // or just copies the size over it.
    d.set(vl::NDAPOD, 1, n - 1);
    return d;
}

// The floats that the header promises: vectors x points x parts.
void expectStreamMatchesHeader(const Output &o, const std::string &what) {
    // Sizes come from the output's own header, so this catches a code that changes the data layout
    // without the header, or the reverse. A quad flag of 0 means complex data and two floats per
    // point: 2 vectors of 4 complex points need 16 floats.
    const int64_t count = vl::getFDATASliceCount64(o.hdr.data());
    const int64_t parts = o.get(vl::FDQUADFLAG) == 0.0f ? 2 : 1;
    EXPECT_EQ(int64_t(o.data.size()), count * int64_t(o.get(vl::NDSIZE, 1)) * parts) << what;
}

TEST(ShuffleFunction, RoundTripsRestoreTheData) {
    vltest::TempDir dir;
    writeData(dir, "c.dat", ramps(8, 3, true));
    writeData(dir, "odd.dat", ramps(5, 2, true));
    // Whole numbers survive the integer format.
    DataSet ints = makeData({6, 2}, {false, false});
    // Each value, 1e6 included, is a whole number that a float holds exactly, so the trip through
    // integers must give back equal floats.
    ints.vectors = {{-3, 0, 7, 1e6f, -250, 12}, {1, 2, 3, 4, 5, -6}};
    writeData(dir, "r.dat", ints);
    // The odd size is there for the codes that split a vector: with 5 points the two sides are
    // unequal, so -exlr needs -inv to be undone, while with 8 points it undoes itself.
    struct Case {
        const char *file, *there, *back;
        bool sameBytes;  // only the header tells the two apart
    } cases[] = {
        {"c.dat", "-ri2c", "-c2ri", false},   {"c.dat", "-ri2rr", "-rr2ri", true},
        {"c.dat", "-exlr", "-exlr", false},   {"odd.dat", "-exlr", "-exlr -inv", false},
        {"odd.dat", "-rolr", "-rolr", false}, {"c.dat", "-swap", "-swap", false},
        {"c.dat", "-bswap", "-bswap", false}, {"r.dat", "-r2i", "-i2r", false},
    };
    for (const Case &c : cases) {
        // The && keeps the second run from starting when the first one fails. Both outputs are
        // reused by later cases, hence -ov.
        const std::string pipe = std::string("vorlund -in ") + c.file + " -fn SHUF " + c.there +
                                 " -out there.dat -ov && vorlund -in there.dat -fn SHUF " + c.back +
                                 " -out back.dat -ov";
        RUN_OK(dir, pipe);
        const Output in = readOutput(dir, c.file), there = readOutput(dir, "there.dat"),
                     back = readOutput(dir, "back.dat");
        expectStreamMatchesHeader(there, pipe);
        // Two codes that both did nothing would also restore the input. Requiring the intermediate
        // data to differ rules that out, except for -ri2rr, which leaves the floats in place.
        EXPECT_EQ(there.data == in.data, c.sameBytes) << pipe;
        EXPECT_EQ(back.data, in.data) << pipe;
        EXPECT_EQ(back.get(vl::NDSIZE, 1), in.get(vl::NDSIZE, 1)) << pipe;
        EXPECT_EQ(back.get(vl::FDQUADFLAG), in.get(vl::FDQUADFLAG)) << pipe;
    }
}

TEST(ShuffleFunction, OneWayLayouts) {
    vltest::TempDir dir;
    writeData(dir, "c.dat", ramps(4, 2, true));
    RUN_OK(dir, "vorlund -in c.dat -fn SHUF -ri2c -out ri2c.dat -ov");
    const Output ri2c = readOutput(dir, "ri2c.dat");
    // Interleaving turns 4 complex points into 8 real ones, and the two counts that were 3 double
    // along with the size to 6.
    EXPECT_EQ(ri2c.get(vl::NDSIZE, 1), 8.0f);
    EXPECT_EQ(ri2c.get(vl::NDAPOD, 1), 6.0f);
    EXPECT_EQ(ri2c.get(vl::FDREALSIZE), 6.0f);
    RUN_OK(dir, "vorlund -in c.dat -fn SHUF -riir -out riir.dat -ov");
    const Output riir = readOutput(dir, "riir.dat");
    EXPECT_EQ(riir.get(vl::NDSIZE, 2), 4.0f);
    expectStreamMatchesHeader(riir, "riir");
    RUN_OK(dir, "vorlund -in c.dat -fn SHUF -ri2ri -out ri2ri.dat -ov");
    const Output ri2ri = readOutput(dir, "ri2ri.dat");
    // The floats stay as they were and only their description changes: the Y size goes from 2 to 4
    // as each real or imaginary half is counted as a row.
    EXPECT_EQ(ri2ri.get(vl::NDSIZE, 2), 4.0f);
    EXPECT_EQ(ri2ri.get(vl::NDQUADFLAG, 2), 1.0f);
    expectStreamMatchesHeader(ri2ri, "ri2ri");
    EXPECT_EQ(ri2ri.data, readOutput(dir, "c.dat").data);
    RUN_OK(dir, "vorlund -in c.dat -fn SHUF -rcpi -out rcpi.dat -ov");
    // The reshape to (vector, part, point) relies on real parts being stored before imaginary
    // ones. Vector 0 holds 0, 0.5, 1, 3 and then 3.5, 4, 6, 6.5, so interleaved it must read 0,
    // 3.5, 0.5, 4, 1, 6, 3, 6.5.
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('c.dat')
x = x.reshape(2, 2, 4)
r, i = x[:, 0, :], x[:, 1, :]
h, y = read('ri2c.dat')
check('interleaved', y.reshape(2, 4, 2), np.stack([r, i], axis=2), 0)
h, y = read('riir.dat')
# Per vector two real rows of twice the length: (r, i) and (-i, r).
check('decomposition', y.reshape(2, 2, 8), np.stack([np.hstack([r, i]), np.hstack([-i, r])], axis=1), 0)
h, y = read('rcpi.dat')
check('copied', y.reshape(2, 2, 4), np.stack([r, r], axis=1), 0)
)PY");
}

// Real X with complex Y: the stream carries each complex Y point as a pair
// of real rows, read as one vector; the header's Y size counts the pairs.
DataSet rowPairs(int n, int pairs) {
    DataSet d = makeData({n, pairs}, {false, true});
    // The flag is set by hand to 0 so that each vector is read with two parts, here the two rows
    // of a pair, although X itself is real.
    d.hdr[vl::FDQUADFLAG] = 0.0f;
    for (int p = 0; p < pairs; p++) {
        V vec;
        // The first n floats are row A and the next n row B. For n = 4, pair 0 holds 0.5 to 7.5
        // and pair 1 holds 10.5 to 17.5; a larger n than 5 would make the pairs overlap in value.
        for (int k = 0; k < 2 * n; k++) vec.push_back(float(10 * p + k) + 0.5f);
        d.vectors.push_back(vec);
    }
    return d;
}

TEST(ShuffleFunction, RealXWritesWhatTheHeaderSays) {
    vltest::TempDir dir;
    // A complex decomposition doubles Y: each pair of rows A, B goes out as
    // the real rows (A, B) and (-B, A) of twice the length.
    writeData(dir, "pairs.dat", rowPairs(4, 2));
    RUN_OK(dir, "vorlund -in pairs.dat -fn SHUF -riir -out riir.dat -ov");
    const Output riir = readOutput(dir, "riir.dat");
    EXPECT_EQ(riir.get(vl::NDSIZE, 1), 8.0f);
    EXPECT_EQ(riir.get(vl::NDSIZE, 2), 4.0f);
    EXPECT_EQ(riir.get(vl::NDQUADFLAG, 2), 1.0f);
    // Four rows of 8 real floats make 32, twice the 16 floats that went in.
    expectStreamMatchesHeader(riir, "riir on row pairs");
    // A header that calls the data real hands each row over alone: it goes
    // out as (r, 0) and (0, r), as many vectors as the doubled count says.
    writeData(dir, "ry.dat", ramps(4, 2, false, true));
    RUN_OK(dir, "vorlund -in ry.dat -fn SHUF -riir -out riir1.dat -ov");
    expectStreamMatchesHeader(readOutput(dir, "riir1.dat"), "riir on single rows");
    // Appended real and imaginary halves become one complex vector.
    writeData(dir, "r.dat", ramps(6, 2, false));
    RUN_OK(dir, "vorlund -in r.dat -fn SHUF -rr2ri -out rr2ri.dat -ov");
    const Output rr2ri = readOutput(dir, "rr2ri.dat");
    EXPECT_EQ(rr2ri.get(vl::NDSIZE, 1), 3.0f);
    EXPECT_EQ(rr2ri.get(vl::FDQUADFLAG), 0.0f);
    expectStreamMatchesHeader(rr2ri, "rr2ri");
    // A second function reads the result, which shows that the new header works downstream. Vector
    // 0 is 0, 0.5, 1, 3, 3.5, 4, so its powers must be 0 + 9 = 9, 0.25 + 12.25 = 12.5 and 1 + 16 =
    // 17.
    RUN_OK(dir, "vorlund -in rr2ri.dat -fn MC -pow -out pow.dat -ov");
    // Row pairs: each row becomes a complex vector of its own, Y counts rows.
    RUN_OK(dir, "vorlund -in pairs.dat -fn SHUF -rr2ri -out rr2ri2.dat -ov");
    const Output rr2ri2 = readOutput(dir, "rr2ri2.dat");
    EXPECT_EQ(rr2ri2.get(vl::NDSIZE, 1), 2.0f);
    EXPECT_EQ(rr2ri2.get(vl::NDSIZE, 2), 4.0f);
    expectStreamMatchesHeader(rr2ri2, "rr2ri on row pairs");
    EXPECT_EQ(rr2ri2.data, readOutput(dir, "pairs.dat").data);
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('pairs.dat')
x = x.reshape(2, 2, 4)
a, b = x[:, 0, :], x[:, 1, :]
h, y = read('riir.dat')
check('row pair decomposition', y.reshape(2, 2, 8), np.stack([np.hstack([a, b]), np.hstack([-b, a])], axis=1), 0)
h, x = read('ry.dat')
x = x.reshape(2, 4)
z = np.zeros_like(x)
h, y = read('riir1.dat')
check('single row decomposition', y.reshape(2, 2, 8), np.stack([np.hstack([x, z]), np.hstack([z, x])], axis=1), 0)
h, x = read('r.dat')
x = x.reshape(2, 6)
h, y = read('pow.dat')
# Read downstream as complex data: the real part is the first half.
check('halves as parts', y.reshape(2, 3), x[:, :3] ** 2 + x[:, 3:] ** 2, 1e-3)
)PY");
    writeData(dir, "c.dat", ramps(6, 1, true));
    writeData(dir, "odd.dat", ramps(5, 1, false));
    // Two inputs must be refused: one whose X is already complex, and one with 5 real points,
    // which cannot be cut into equal halves. Finding the text at position 0 also means that
    // nothing was printed before it.
    for (const char *file : {"c.dat", "odd.dat"}) {
        const auto r = runIn(dir, std::string("vorlund -in ") + file + " -fn SHUF -rr2ri -out bad.dat -ov");
        EXPECT_NE(r.status, 0) << file;
        EXPECT_EQ(r.err.rfind("SHUF Error: -rr2ri needs", 0), 0u) << r.err;
    }
}

TEST(ShuffleFunction, HypercomplexRowsPairUp) {
    vltest::TempDir dir;
    // Appending turns complex X real; with complex Y its rows are then read
    // in pairs, so Y and the count halve, and un-appending doubles them back.
    writeData(dir, "xy.dat", ramps(4, 4, true, true));
    RUN_OK(dir,
           "vorlund -in xy.dat -fn SHUF -ri2rr -out rr.dat -ov && "
           "vorlund -in rr.dat -fn SHUF -rr2ri -out ri.dat -ov");
    const Output rr = readOutput(dir, "rr.dat"), ri = readOutput(dir, "ri.dat"), in = readOutput(dir, "xy.dat");
    EXPECT_EQ(rr.get(vl::NDSIZE, 1), 8.0f);
    EXPECT_EQ(rr.get(vl::NDSIZE, 2), 2.0f);
    EXPECT_EQ(rr.get(vl::FDQUADFLAG), 0.0f);
    // The total stays at 32 floats throughout: 4 vectors of 4 complex points going in, 2 of 8
    // two-part points here, and 4 of 4 again after the second run.
    expectStreamMatchesHeader(rr, "ri2rr");
    EXPECT_EQ(ri.get(vl::NDSIZE, 1), 4.0f);
    EXPECT_EQ(ri.get(vl::NDSIZE, 2), 4.0f);
    // The slice count is checked apart from the Y size, since both have to be doubled back for a
    // reader to see all the rows.
    EXPECT_EQ(vl::getFDATASliceCount64(ri.hdr.data()), 4);
    expectStreamMatchesHeader(ri, "rr2ri");
    EXPECT_EQ(rr.data, in.data);
    EXPECT_EQ(ri.data, in.data);
}

TEST(ShuffleFunction, SortsAndRepairs) {
    vltest::TempDir dir;
    DataSet d = makeData({5, 1}, {true, false});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The first five floats are real parts and the last five imaginary, with a NaN in one half and
    // an infinity in the other, so the repair is tested on both.
    d.vectors = {{3, -4, 1, nan, -2, inf, 0, -1, 2, 5}};
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn SHUF -fixnan -out fix.dat -ov");
    EXPECT_EQ(readOutput(dir, "fix.dat").data, (V{3, -4, 1, 0, -2, 0, 0, -1, 2, 5}));
    // The sorts read the repaired file because a NaN has no place in an ordering. Each half is
    // sorted by itself, so real and imaginary parts no longer belong to the same point afterwards.
    RUN_OK(dir, "vorlund -in fix.dat -fn SHUF -sort -out sort.dat -ov");
    EXPECT_EQ(readOutput(dir, "sort.dat").data, (V{-4, -2, 0, 1, 3, -1, 0, 0, 2, 5}));
    RUN_OK(dir, "vorlund -in fix.dat -fn SHUF -asort -out asort.dat -ov");
    // Ordering is by magnitude but the signs are kept: 3, -4, 1, 0, -2 becomes 0, 1, -2, 3, -4.
    EXPECT_EQ(readOutput(dir, "asort.dat").data, (V{0, 1, -2, 3, -4, 0, 0, -1, 2, 5}));
}

TEST(SignFunction, LabelledPoints) {
    vltest::TempDir dir;
    DataSet c = makeData({5, 1}, {true, false});
    c.vectors = {{1, -2, 3, -4, 5, 6, 0, -8, 9, 10}};
    writeData(dir, "c.dat", c);
    DataSet r = makeData({8, 1}, {false, false});
    // With all ones as input, the output is the sign pattern itself.
    r.vectors = {V(8, 1.0f)};
    writeData(dir, "r.dat", r);
    // Five points split unevenly: -left negates the first two in both parts and -right the other
    // three. On complex data -alt negates the second and fourth points, but on real data it works
    // in pairs, giving 1, 1, -1, -1. With real data -i has nothing to change. A -0.0f compares
    // equal to 0.
    struct Case {
        const char *file, *flags;
        V want;
    } cases[] = {
        {"c.dat", "", {1, -2, 3, -4, 5, 6, 0, -8, 9, 10}},
        {"c.dat", "-ri", {-1, 2, -3, 4, -5, -6, -0.0f, 8, -9, -10}},
        {"c.dat", "-r", {-1, 2, -3, 4, -5, 6, 0, -8, 9, 10}},
        {"c.dat", "-i", {1, -2, 3, -4, 5, -6, -0.0f, 8, -9, -10}},
        {"c.dat", "-left", {-1, 2, 3, -4, 5, -6, -0.0f, -8, 9, 10}},
        {"c.dat", "-right", {1, -2, -3, 4, -5, 6, 0, 8, -9, -10}},
        {"c.dat", "-alt", {1, 2, 3, 4, 5, 6, -0.0f, -8, -9, 10}},
        {"c.dat", "-abs", {1, 2, 3, 4, 5, 6, 0, 8, 9, 10}},
        {"c.dat", "-sign", {1, -1, 1, -1, 1, 1, 0, -1, 1, 1}},
        {"r.dat", "-alt", {1, 1, -1, -1, 1, 1, -1, -1}},
        {"r.dat", "-i", V(8, 1.0f)},
    };
    for (const Case &k : cases) {
        RUN_OK(dir, std::string("vorlund -in ") + k.file + " -fn SIGN " + k.flags + " -out out.dat -ov");
        EXPECT_EQ(readOutput(dir, "out.dat").data, k.want) << k.file << " " << k.flags;
    }
}

TEST(BinFunction, SumsAndMeans) {
    vltest::TempDir dir;
    DataSet five = makeData({5, 1}, {false, false});
    five.vectors = {{1, 2, 3, 4, 5}};
    writeData(dir, "five.dat", five);
    // The last bin is short and sums what is left: 1 + 2, 3 + 4, then 5 alone.
    RUN_OK(dir, "vorlund -in five.dat -fn BIN -sum -bw 2 -out sum.dat -ov");
    EXPECT_EQ(readOutput(dir, "sum.dat").data, (V{3, 7, 5}));
    RUN_OK(dir, "vorlund -in five.dat -fn BIN -out same.dat -ov");
    EXPECT_EQ(readOutput(dir, "same.dat").data, (V{1, 2, 3, 4, 5}));

    DataSet d = makeData({10, 3}, {true, false});
    for (int v = 0; v < 3; v++) {
        V vec;
        // The remainders scatter values between -6 and 6, so bins hold mixed signs and unsorted
        // points. Vector 0 starts -6, 1, -5, 2, whose mean is -2.
        for (int k = 0; k < 20; k++) vec.push_back(float((k * 7 + v * 3) % 13) - 6.0f);
        d.vectors.push_back(vec);
    }
    d.set(vl::NDAPOD, 1, 9);
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn BIN -bw 4 -out avg.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn BIN -bw 3 -max -out max.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn BIN -bw 300Hz -median -time -out median.dat -ov");
    const Output avg = readOutput(dir, "avg.dat");
    EXPECT_EQ(avg.get(vl::NDSIZE, 1), 3.0f);
    // Ten points in bins of 4 leave three bins, yet this value stays at 9; in the median run,
    // which adds -time, it is scaled to the new size.
    EXPECT_EQ(avg.get(vl::NDAPOD, 1), 9.0f);
    const Output median = readOutput(dir, "median.dat");
    EXPECT_EQ(median.get(vl::NDSIZE, 1), 4.0f);  // 300 Hz of a 1000 Hz, 10-point axis: 3 points
    EXPECT_EQ(median.get(vl::NDAPOD, 1), 2.0f);  // min(4 / 2, 9 x 4 / 10)
    // Slicing each part separately keeps bins from running from real into imaginary points, and
    // the last slice just comes out short: width 4 gives 4, 4 and 2 points, width 3 gives 3, 3, 3
    // and 1. The median index is 1 for three points and 0 for a single one.
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('in.dat')
x = x.reshape(3, 2, 10)
def bins(w, f):
    return np.array([[[f(p[s:s + w]) for s in range(0, 10, w)] for p in v] for v in x])
h, y = read('avg.dat')
check('means', y.reshape(3, 2, 3), bins(4, np.mean), 1e-5)
h, y = read('max.dat')
check('maxima', y.reshape(3, 2, 4), bins(3, np.max), 0)
h, y = read('median.dat')
check('medians', y.reshape(3, 2, 4), bins(3, lambda b: np.sort(b)[(len(b) + 1) // 2 - 1]), 0)
)PY");
}

}  // namespace
}  // namespace functest
