// TP, ZTP and ATP against explicit index maps for real, complex and
// hypercomplex data; round trips; and the inputs a transpose must refuse
// because its blocks bypass the ordinary output.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Every word distinct: vector v, point i, imaginary part marked by 0.5.
float value(int v, int i, bool imag) { return 1000.0f * v + i + (imag ? 0.5f : 0.0f); }

DataSet numbered(std::vector<int> sizes, std::vector<bool> complexAxes) {
    DataSet d = makeData(sizes, complexAxes);
    long count = 1;
    for (size_t a = 1; a < sizes.size(); a++) count *= sizes[a];
    for (int v = 0; v < count; v++) {
        std::vector<float> vec;
        for (int i = 0; i < sizes[0]; i++) vec.push_back(value(v, i, false));
        if (complexAxes[0])
            for (int i = 0; i < sizes[0]; i++) vec.push_back(value(v, i, true));
        d.vectors.push_back(vec);
    }
    return d;
}

std::vector<float> flat(const DataSet &d) {
    std::vector<float> all;
    for (const auto &v : d.vectors) all.insert(all.end(), v.begin(), v.end());
    return all;
}

// Every word its position among the data words: exact and distinct up to
// 2^24 words, so that large planes show any misplaced value.
DataSet positions(std::vector<int> sizes, std::vector<bool> complexAxes) {
    DataSet d = makeData(sizes, complexAxes);
    const int words = complexAxes[0] ? 2 * sizes[0] : sizes[0];
    long count = 1;
    for (size_t a = 1; a < sizes.size(); a++) count *= sizes[a];
    float next = 0.0f;
    for (long v = 0; v < count; v++) {
        std::vector<float> vec(words);
        for (float &word : vec) word = next++;
        d.vectors.push_back(std::move(vec));
    }
    return d;
}

// The first place where two outputs differ (and their lengths): a large
// plane is not printed whole.
std::string firstDifference(const std::vector<float> &got, const std::vector<float> &want) {
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (at.first == got.end() && at.second == want.end()) return "";
    return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at " +
           std::to_string(at.first - got.begin());
}

// The plane transpose holds rows back in groups, places them in square
// tiles (the even and the odd rows of a hypercomplex plane apart, in two
// places) and writes the plane out in runs of whole output rows. The larger
// cases have edges in all of these: tiles cut by the plane's edges, several
// runs, runs of one X point (very many rows), long hypercomplex rows with an
// odd count of each parity, rows longer than a whole run, and a plane that
// takes the large-block allocation.
struct TpCase {
    const char *name;
    int x, y, z;
    bool cx, cy;
    std::string flags;
    bool hyper;  // expected placement
};

class PlaneTranspose : public ::testing::TestWithParam<TpCase> {};

TEST_P(PlaneTranspose, FollowsIndexMapAndRecordsSizes) {
    const TpCase &c = GetParam();
    TempDir dir;
    std::vector<int> sizes{c.x, c.y};
    std::vector<bool> cplx{c.cx, c.cy};
    if (c.z > 1) sizes.push_back(c.z), cplx.push_back(false);
    writeData(dir, "in", positions(sizes, cplx));
    RUN_OK(dir, "vorlund -in in -fn TP " + c.flags + " -out out");
    const Output o = readOutput(dir, "out");

    // The expected stream, built plane by plane from the index map.
    std::vector<float> want;
    const int q = c.cx ? 2 : 1;
    for (int p = 0; p < c.z; p++) {
        auto in = [&](int row, int i, bool imag) {
            return static_cast<float>((int64_t{p} * c.y + row) * q * c.x + (imag ? c.x : 0) + i);
        };
        for (int i = 0; i < c.x; i++) {
            if (!c.hyper) {
                for (int r = 0; r < c.y; r++) want.push_back(in(r, i, false));
                if (q == 2)
                    for (int r = 0; r < c.y; r++) want.push_back(in(r, i, true));
                continue;
            }
            for (int part = 0; part < 2; part++) {  // real, then imaginary values of X point i
                for (int r = 0; r < c.y; r += 2) want.push_back(in(r, i, part == 1));
                for (int r = 1; r < c.y; r += 2) want.push_back(in(r, i, part == 1));
            }
        }
    }
    EXPECT_EQ(firstDifference(o.data, want), "");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), c.hyper ? c.y / 2 : c.y);
    EXPECT_EQ(o.get(vl::NDSIZE, 2), c.hyper ? 2 * c.x : c.x);
    EXPECT_EQ(o.get(vl::FDTRANSPOSED), 1.0f);
    EXPECT_EQ(o.get(vl::FDDIMORDER1), 1.0f);
    EXPECT_EQ(o.get(vl::FDDIMORDER2), 2.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(o.hdr.data()), int64_t(c.hyper ? 2 * c.x : c.x) * c.z);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlaneTranspose,
                         ::testing::Values(TpCase{"Real", 5, 3, 1, false, false, "", false},
                                           TpCase{"ComplexX", 4, 3, 1, true, false, "", false},
                                           TpCase{"Hypercomplex", 4, 6, 1, true, true, "", true},
                                           TpCase{"HypercomplexSuppressed", 4, 6, 1, true, true, "-nohyper", false},
                                           TpCase{"EachPlaneOf3D", 3, 2, 4, false, false, "", false},
                                           TpCase{"ComplexPlanesOf3D", 2, 4, 3, true, false, "", false},
                                           TpCase{"TileEdgesReal", 37, 21, 1, false, false, "", false},
                                           TpCase{"TileEdgesHypercomplex", 19, 34, 1, true, true, "", true},
                                           TpCase{"TileEdgesHypercomplexPlanes", 19, 34, 3, true, true, "", true},
                                           TpCase{"SeveralRuns", 1000, 300, 1, true, false, "", false},
                                           TpCase{"RunsOfOnePoint", 3, 65540, 1, true, false, "", false},
                                           TpCase{"RunsOfOnePointHypercomplex", 3, 65540, 1, true, true, "", true},
                                           TpCase{"LargeBlock", 1030, 1024, 1, true, false, "", false},
                                           TpCase{"OddGroupsHypercomplex", 10000, 30, 1, true, true, "", true},
                                           TpCase{"RowsLargerThanARun", 262150, 3, 1, false, false, "", false},
                                           // Rows so long that only five are held back at a time
                                           // (groups of five and a shorter last one), or too long
                                           // for two that share a tile (each placed as it comes).
                                           TpCase{"LongRowsReal", 200000, 11, 1, false, false, "", false},
                                           TpCase{"LongRowsComplexX", 100000, 13, 1, true, false, "", false},
                                           TpCase{"LongRowsHypercomplex", 100000, 14, 1, true, true, "", true},
                                           TpCase{"RowsOverTheStageReal", 1048600, 3, 1, false, false, "", false},
                                           TpCase{"RowsOverTheStageHypercomplex", 300000, 6, 1, true, true, "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlaneTranspose, TwiceRestoresDataAndHeader) {
    for (bool hyper : {false, true}) {
        TempDir dir;
        const DataSet d = numbered({6, 4}, {true, hyper});
        writeData(dir, "in", d);
        RUN_OK(dir, "vorlund -in in -fn TP | vorlund -fn TP -out back");
        const Output o = readOutput(dir, "back");
        EXPECT_EQ(o.data, flat(d)) << hyper;
        for (int code : {vl::FDTRANSPOSED, vl::FDDIMORDER1, vl::FDDIMORDER2, vl::FDQUADFLAG})
            EXPECT_EQ(o.hdr[code], d.hdr[code]) << "word " << code << " hyper " << hyper;
        for (int dim : {1, 2}) {
            EXPECT_EQ(o.get(vl::NDSIZE, dim), d.get(vl::NDSIZE, dim)) << hyper;
            EXPECT_EQ(o.get(vl::NDQUADFLAG, dim), d.get(vl::NDQUADFLAG, dim)) << hyper;
        }
    }
}

TEST(PlaneTranspose, WarnsAboutMismatchedModes) {
    TempDir dir;
    writeData(dir, "hyper", numbered({4, 4}, {true, true}));
    writeData(dir, "plain", numbered({4, 4}, {true, false}));
    auto r = RUN_OK(dir, "vorlund -in hyper -fn TP -nohyper -out a");
    EXPECT_NE(r.err.find(" Ordinary Transpose of Hypercomplex Data."), std::string::npos) << r.err;
    r = RUN_OK(dir, "vorlund -in plain -fn TP -hyper -out b");
    EXPECT_NE(r.err.find(" Hypercomplex Transpose  of  Ordinary Data."), std::string::npos) << r.err;
}

// Output cube of ZTP: vectors along the old Z axis, one per (old X point,
// Y row), old X point outermost.
TEST(CubeTranspose, RealCubeFollowsIndexMap) {
    TempDir dir;
    const int X = 3, Y = 2, Z = 4;
    writeData(dir, "in", numbered({X, Y, Z}, {false, false, false}));
    RUN_OK(dir, "vorlund -in in -fn ZTP -out out");
    std::vector<float> want;
    for (int i = 0; i < X; i++)
        for (int y = 0; y < Y; y++)
            for (int z = 0; z < Z; z++) want.push_back(value(z * Y + y, i, false));
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), Z);
    EXPECT_EQ(o.get(vl::NDSIZE, 3), X);
    EXPECT_EQ(o.get(vl::FDDIMORDER1), 3.0f);
    EXPECT_EQ(o.get(vl::FDDIMORDER3), 2.0f);
}

TEST(CubeTranspose, ComplexXBecomesInterleavedPlanes) {
    TempDir dir;
    const int X = 2, Y = 3, Z = 2;
    writeData(dir, "in", numbered({X, Y, Z}, {true, false, false}));
    RUN_OK(dir, "vorlund -in in -fn ZTP -out out");
    std::vector<float> want;
    for (int i = 0; i < X; i++)
        for (bool imag : {false, true})
            for (int y = 0; y < Y; y++)
                for (int z = 0; z < Z; z++) want.push_back(value(z * Y + y, i, imag));
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 3), 2 * X);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 1.0f);
}

TEST(CubeTranspose, ComplexZPairsPlanesIntoComplexVectors) {
    TempDir dir;
    const int X = 3, Y = 2, Z = 4;
    writeData(dir, "in", numbered({X, Y, Z}, {false, false, true}));
    RUN_OK(dir, "vorlund -in in -fn ZTP -out out");
    std::vector<float> want;
    for (int i = 0; i < X; i++)
        for (int y = 0; y < Y; y++) {
            for (int z = 0; z < Z; z += 2) want.push_back(value(z * Y + y, i, false));  // real: even planes
            for (int z = 1; z < Z; z += 2) want.push_back(value(z * Y + y, i, false));  // imaginary: odd planes
        }
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), Z / 2);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

// All three axes complex: each X point gives two output planes (its real
// and imaginary values), and plane pairs give complex vectors along Z.
TEST(CubeTranspose, HypercomplexCube) {
    TempDir dir;
    const int X = 2, Y = 4, Z = 6;
    writeData(dir, "in", numbered({X, Y, Z}, {true, true, true}));
    RUN_OK(dir, "vorlund -in in -fn ZTP -out out");
    std::vector<float> want;
    for (int i = 0; i < X; i++)
        for (bool imagX : {false, true})
            for (int y = 0; y < Y; y++) {
                for (int z = 0; z < Z; z += 2) want.push_back(value(z * Y + y, i, imagX));
                for (int z = 1; z < Z; z += 2) want.push_back(value(z * Y + y, i, imagX));
            }
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), Z / 2);
    EXPECT_EQ(o.get(vl::NDSIZE, 2), Y);
    EXPECT_EQ(o.get(vl::NDSIZE, 3), 2 * X);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

// Cubes longer than one staged group of Z planes (with a part group at the
// end) and X longer than one tile: every value still lands where the index
// map of the small cubes above puts it.
TEST(CubeTranspose, LargeCubesFollowTheIndexMap) {
    struct Case {
        int x, y, z;
        bool cx, cy, cz;
    };
    for (const Case &c : {Case{37, 3, 40, false, false, false}, Case{37, 3, 38, true, false, false},
                          Case{19, 2, 36, false, false, true}, Case{17, 4, 34, true, true, true}}) {
        TempDir dir;
        writeData(dir, "in", numbered({c.x, c.y, c.z}, {c.cx, c.cy, c.cz}));
        RUN_OK(dir, "vorlund -in in -fn ZTP -out out");
        std::vector<float> want;
        for (int i = 0; i < c.x; i++)
            for (bool imagX : {false, true}) {
                if (imagX && !c.cx) continue;
                for (int y = 0; y < c.y; y++) {
                    for (int z = 0; z < c.z; z += c.cz ? 2 : 1) want.push_back(value(z * c.y + y, i, imagX));
                    if (c.cz)
                        for (int z = 1; z < c.z; z += 2) want.push_back(value(z * c.y + y, i, imagX));
                }
            }
        EXPECT_EQ(readOutput(dir, "out").data, want) << c.x << " x " << c.y << " x " << c.z;
    }
}

TEST(CubeTranspose, TwiceRestoresRealCube) {
    TempDir dir;
    const DataSet d = numbered({4, 3, 5}, {false, false, false});
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn ZTP | vorlund -fn ZTP -out back");
    const Output o = readOutput(dir, "back");
    EXPECT_EQ(o.data, flat(d));
    for (int dim : {1, 2, 3}) EXPECT_EQ(o.get(vl::NDSIZE, dim), d.get(vl::NDSIZE, dim));
    EXPECT_EQ(o.get(vl::FDDIMORDER1), 2.0f);
}

// ATP: vectors along the old A axis, ordered by old X point, then Z, then Y.
TEST(FourDTranspose, FollowsIndexMapForRealAndComplexX) {
    for (bool cx : {false, true}) {
        TempDir dir;
        const int X = 2, Y = 2, Z = 3, A = 2;
        writeData(dir, "in", numbered({X, Y, Z, A}, {cx, false, false, false}));
        RUN_OK(dir, "vorlund -in in -fn ATP -out out");
        std::vector<float> want;
        for (int i = 0; i < X; i++)
            for (bool imag : cx ? std::vector<bool>{false, true} : std::vector<bool>{false})
                for (int z = 0; z < Z; z++)
                    for (int y = 0; y < Y; y++)
                        for (int a = 0; a < A; a++) want.push_back(value((a * Z + z) * Y + y, i, imag));
        const Output o = readOutput(dir, "out");
        EXPECT_EQ(o.data, want) << cx;
        EXPECT_EQ(o.get(vl::NDSIZE, 1), A);
        EXPECT_EQ(o.get(vl::NDSIZE, 4), cx ? 2 * X : X);
        EXPECT_EQ(o.get(vl::FDDIMORDER4), 2.0f);
    }
}

TEST(FourDTranspose, HypercomplexAPairsIncrementsIntoComplexVectors) {
    TempDir dir;
    const int X = 2, Y = 2, Z = 2, A = 4;
    writeData(dir, "in", numbered({X, Y, Z, A}, {true, true, false, true}));
    RUN_OK(dir, "vorlund -in in -fn ATP -out out");
    std::vector<float> want;
    for (int i = 0; i < X; i++)
        for (bool imagX : {false, true})
            for (int z = 0; z < Z; z++)
                for (int y = 0; y < Y; y++) {
                    for (int a = 0; a < A; a += 2) want.push_back(value((a * Z + z) * Y + y, i, imagX));
                    for (int a = 1; a < A; a += 2) want.push_back(value((a * Z + z) * Y + y, i, imagX));
                }
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), A / 2);
    EXPECT_EQ(o.get(vl::NDSIZE, 4), 2 * X);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

// Each transpose applied twice gives back the data and every header word
// that two plain stages give, for each quadrature layout it can order; the
// display range is left out, since a transpose writes it only with -minMax.
TEST(Transposes, TwiceRestoreDataAndWholeHeader) {
    struct Case {
        const char *fn;
        std::vector<int> sizes;
        std::vector<bool> complexAxes;
        const char *flags;
    };
    const Case cases[] = {
        {"TP", {6, 4}, {true, true}, ""},
        {"TP", {6, 4}, {true, false}, ""},
        {"TP", {6, 4}, {false, true}, ""},
        {"TP", {6, 4}, {true, true}, "-exch"},
        {"ZTP", {4, 4, 6}, {true, true, true}, ""},
        {"ZTP", {4, 4, 6}, {true, false, false}, ""},
        {"ZTP", {4, 4, 6}, {false, false, true}, ""},
        {"ZTP", {4, 4, 6}, {true, true, false}, ""},
        {"ZTP", {4, 4, 6}, {true, true, true}, "-exch"},
        {"ATP", {4, 2, 2, 6}, {true, true, false, true}, ""},
        {"ATP", {4, 2, 2, 6}, {false, false, false, true}, ""},
        {"ATP", {4, 2, 2, 6}, {true, false, false, false}, ""},
        {"ATP", {4, 2, 2, 6}, {true, true, false, false}, ""},
        {"ATP", {4, 2, 2, 6}, {true, true, false, true}, "-exch"},
    };
    const std::set<int> displayRange{vl::FDMAX, vl::FDMIN, vl::FDSCALEFLAG, vl::FDDISPMAX, vl::FDDISPMIN};
    for (const Case &c : cases) {
        const std::string what = std::string(c.fn) + " " + c.flags + " on " + std::to_string(c.sizes.size()) + "D " +
                                 ::testing::PrintToString(c.complexAxes);
        TempDir dir;
        DataSet d = numbered(c.sizes, c.complexAxes);
        for (int dim = 1; dim <= static_cast<int>(c.sizes.size()); dim++) {
            d.set(vl::NDP0, dim, 10.0 * dim);
            d.set(vl::NDCAR, dim, 4.5 + dim);
            d.set(vl::NDFTFLAG, dim, dim % 2);
        }
        writeData(dir, "in", d);
        const std::string stage = std::string("vorlund -fn ") + c.fn + " " + c.flags;
        RUN_OK(dir, "vorlund -in in -fn NULL | vorlund -fn NULL -out ref");
        RUN_OK(dir, stage + " -in in | " + stage + " -out back");
        const Output back = readOutput(dir, "back"), ref = readOutput(dir, "ref");
        EXPECT_EQ(back.data, ref.data) << what;
        for (int word = 0; word < 512; word++) {
            if (displayRange.count(word)) continue;
            EXPECT_EQ(back.hdr[word], ref.hdr[word]) << what << ", word " << word;
        }
    }
}

// One application of a transpose and what each header flag does to the
// header: the dimension order swaps unless -noord; -exch swaps the two axes'
// parameters, so that with the order swapped they stay with their positions
// and without it they follow the data; TP's -nohdr keeps the transposed
// state. Each axis gets its own parameter values, so that a swap shows.
TEST(Transposes, HeaderFlagsAfterOneApplication) {
    struct Case {
        const char *fn;
        std::vector<int> sizes;
        int other;  // the axis that trades places with X
        const char *flags;
        bool ord, exch, hdr;
    };
    const Case cases[] = {
        {"TP", {6, 4}, 2, "", true, false, true},
        {"TP", {6, 4}, 2, "-exch", true, true, true},
        {"TP", {6, 4}, 2, "-noord", false, false, true},
        {"TP", {6, 4}, 2, "-noord -exch", false, true, true},
        {"TP", {6, 4}, 2, "-nohdr", true, false, false},
        {"ZTP", {4, 3, 6}, 3, "", true, false, true},
        {"ZTP", {4, 3, 6}, 3, "-exch", true, true, true},
        {"ZTP", {4, 3, 6}, 3, "-noord", false, false, true},
        {"ZTP", {4, 3, 6}, 3, "-noord -exch", false, true, true},
        {"ATP", {4, 2, 2, 6}, 4, "", true, false, true},
        {"ATP", {4, 2, 2, 6}, 4, "-exch", true, true, true},
        {"ATP", {4, 2, 2, 6}, 4, "-noord", false, false, true},
        {"ATP", {4, 2, 2, 6}, 4, "-noord -exch", false, true, true},
    };
    const int parms[] = {vl::NDP0, vl::NDP1, vl::NDCAR, vl::NDSW, vl::NDOBS};
    for (const Case &c : cases) {
        const std::string what = std::string(c.fn) + " " + c.flags;
        TempDir dir;
        DataSet d = numbered(c.sizes, std::vector<bool>(c.sizes.size(), false));
        for (int dim = 1; dim <= static_cast<int>(c.sizes.size()); dim++) {
            d.set(vl::NDP0, dim, 10.0 * dim);
            d.set(vl::NDP1, dim, -3.0 * dim);
            d.set(vl::NDCAR, dim, 4.5 + dim);
        }
        writeData(dir, "in", d);
        RUN_OK(dir, std::string("vorlund -in in -fn ") + c.fn + " " + c.flags + " -out out");
        const Output o = readOutput(dir, "out");
        ASSERT_EQ(o.data.size(), flat(d).size()) << what;

        const int orderX = vl::FDDIMORDER1, orderOther = vl::FDDIMORDER1 + c.other - 1;
        EXPECT_EQ(o.hdr[orderX], d.hdr[c.ord ? orderOther : orderX]) << what;
        EXPECT_EQ(o.hdr[orderOther], d.hdr[c.ord ? orderX : orderOther]) << what;
        // The axis whose parameters X reads after the stage.
        const int fromX = c.ord != c.exch ? c.other : 1, fromOther = fromX == 1 ? c.other : 1;
        for (int parm : parms) {
            EXPECT_EQ(o.get(parm, 1), d.get(parm, fromX)) << what << ", parameter " << parm << " of X";
            EXPECT_EQ(o.get(parm, c.other), d.get(parm, fromOther))
                << what << ", parameter " << parm << " of axis " << c.other;
        }
        if (std::string(c.fn) == "TP") {
            EXPECT_EQ(o.get(vl::FDTRANSPOSED), c.hdr ? 1.0f : 0.0f) << what;
        }
    }
}

// The range covers every written value, imaginary ones included, in
// whichever run of the output they land: the largest and the smallest value
// are placed away from the first word, which starts the range.
TEST(Transposes, MinMaxCoversEveryWrittenValue) {
    struct Case {
        int x, y;
        int maxRow, maxPoint;  // a real value
        int minRow, minPoint;  // an imaginary value
    };
    // 1000 x 300 goes out in runs of 436 X points: the extremes land in the
    // first halves of the first and the second run.
    for (const Case &c : {Case{4, 2, 0, 2, 1, 1}, Case{1000, 300, 10, 5, 0, 450}}) {
        TempDir dir;
        DataSet d = positions({c.x, c.y}, {true, false});
        d.vectors[c.maxRow][c.maxPoint] = 1e7f;
        d.vectors[c.minRow][c.x + c.minPoint] = -5.0f;
        writeData(dir, "in", d);
        RUN_OK(dir, "vorlund -in in -fn TP -minMax -out with");
        RUN_OK(dir, "vorlund -in in -fn TP -out without");
        const Output with = readOutput(dir, "with");
        EXPECT_EQ(with.get(vl::FDMAX), 1e7f) << c.x;
        EXPECT_EQ(with.get(vl::FDMIN), -5.0f) << c.x;
        EXPECT_EQ(readOutput(dir, "without").get(vl::FDSCALEFLAG), 0.0f);
    }
}

// A transpose writes its blocks past the driver's output, so anything the
// driver writes between them (status bytes, passed-through vectors) would
// mix into the block order.
TEST(Transposes, RefuseInputsTheyCannotOrder) {
    struct Case {
        const char *name;
        std::string command;
        const char *message;
    };
    TempDir dir;
    DataSet counted = numbered({4, 4}, {false, false});
    writeData(dir, "in", counted);
    writeStatusStream(dir, "status", counted);
    const DataSet cube = numbered({4, 2, 2}, {false, false, false});
    writeData(dir, "cube", cube);
    writeStatusStream(dir, "cubeStatus", cube);

    for (const Case &c :
         {Case{"status bytes", "vorlund -fn TP < status > o1", "unknown length"},
          Case{"select", "vorlund -in in -fn TP -select 1 2 -out o2", "-select"},
          Case{"ztp status", "vorlund -fn ZTP < cubeStatus > o3", "unknown length"},
          Case{"delete imaginaries", "vorlund -in in -fn TP -di -out o4", "data type adjustment"},
          Case{"no Z axis", "vorlund -in in -fn ZTP -out o6", "ZTP Error: 2D data have no dimension 3"},
          Case{"no A axis", "vorlund -in cube -fn ATP -out o7", "ATP Error: 3D data have no dimension 4"},
          Case{"add imaginaries", "vorlund -in in -fn ATP -ai -out o5", "data type adjustment"}}) {
        auto r = runIn(dir, c.command);
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

// Working in place, the driver cuts the file to what it wrote itself, which
// would leave only the header of a transposed file: the file stays as it was.
TEST(Transposes, RefuseToWorkInPlace) {
    TempDir dir;
    const DataSet d = numbered({4, 2, 2, 2}, {true, false, false, false});
    writeData(dir, "f", d);
    for (const char *fn : {"TP", "ZTP", "ATP"}) {
        auto r = runIn(dir, std::string("vorlund -in f -fn ") + fn + " -out f -inPlace");
        EXPECT_NE(r.status, 0) << fn;
        EXPECT_NE(r.err.find("cannot work in place"), std::string::npos) << fn << ": " << r.err;
        EXPECT_EQ(readOutput(dir, "f").data, flat(d)) << fn;
    }
}

// A real X over complex Y rows with a real Z (imaginaries deleted from a
// hypercomplex cube) has no layout in ZTP's output order: it is refused
// rather than written as a cube that its header does not describe.
TEST(CubeTranspose, RefusesQuadratureFlagsThatDoNotFitTheData) {
    TempDir dir;
    writeData(dir, "in", numbered({4, 4, 2}, {false, true, false}));
    auto r = runIn(dir, "vorlund -in in -fn ZTP -out out");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("ZTP Error: the quadrature flags of X, Y and Z do not fit the data."), std::string::npos)
        << r.err;
}

}  // namespace
