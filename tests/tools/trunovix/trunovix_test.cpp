// trunovix on streams written here; every output compared with an explicit
// index map of where each stream value must land.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Writes the stream to a file and pipes it into trunovix in `dir`.
RunResult store(const TempDir &dir, const std::vector<float> &hdr, const std::vector<float> &data,
                const std::string &args) {
    writeVl(dir.file("stream"), hdr, data);
    return run("cd " + shellQuote(dir.path().string()) + " && trunovix " + args + " < stream");
}

std::string planeName(const char *format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

TEST(Trunovix, XOrderSingleFileAndPlaneSeries) {
    // 3D real stream: 3 points, 2 vectors per plane, 4 planes; F = 6.
    const auto hdr = makeHeader({.x = 3, .y = 2, .z = 4, .stream = false});
    const auto data = ramp(24);
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-out test.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData one = readVl(dir.file("test.dat"));
    EXPECT_EQ(one.data, data);
    EXPECT_EQ(one.hdr[PIPEFLAG], 1);
    EXPECT_EQ(one.hdr[FILECOUNT], 1);

    r = store(dir, hdr, data, "-x -out ft/test%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 4; k++) {
        SCOPED_TRACE(k);
        VlData f = readVl(dir.file(planeName("ft/test%03d.ft3", k)));
        EXPECT_EQ(f.data, ramp(6, 6.0f * (k - 1)));
        EXPECT_EQ(f.hdr[PIPEFLAG], 0);
        EXPECT_EQ(f.hdr[FILECOUNT], 4);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("ft/test005.ft3")));
}

TEST(Trunovix, FourDCubesAndTwoFieldPlanes) {
    // 4D real stream: 2 points, 1 vector, Z 2, A 3: six planes of 2 floats.
    const auto hdr = makeHeader({.x = 2, .y = 1, .z = 2, .a = 3, .stream = false});
    const auto data = ramp(12);
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-out cube%03d.ft4");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int a = 1; a <= 3; a++) {
        SCOPED_TRACE(a);
        VlData f = readVl(dir.file(planeName("cube%03d.ft4", a)));
        EXPECT_EQ(f.data, ramp(4, 4.0f * (a - 1)));  // planes (z 1, z 2) of this A position
        EXPECT_EQ(f.hdr[CUBEFLAG], 1);
        EXPECT_EQ(f.hdr[FILECOUNT], 3);
    }

    r = store(dir, hdr, data, "-out p%02d%03d.ft4");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int a = 1; a <= 3; a++) {
        for (int z = 1; z <= 2; z++) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02d%03d.ft4", a, z);
            SCOPED_TRACE(name);
            EXPECT_EQ(readVl(dir.file(name)).data, ramp(2, 2.0f * ((a - 1) * 2 + (z - 1))));
        }
    }
}

TEST(Trunovix, NoCreatWritesOnlyTheStreamsPlanes) {
    // An existing one-file 3D data set of 4 planes of 6 values, all 7.
    TempDir dir;
    auto oldHdr = makeHeader({.x = 3, .y = 2, .z = 4, .stream = false});
    oldHdr[vl::FDSCALE] = 123;  // marks the old header
    writeVl(dir.file("test.dat"), oldHdr, std::vector<float>(24, 7.0f));

    auto hdr = makeHeader({.x = 3, .y = 2, .z = 4, .stream = false});
    hdr[FIRSTPLANE] = 3;
    hdr[LASTPLANE] = 4;
    vl::setFDATASliceCount64(hdr.data(), 4);  // the range's vectors, as a stream carries them
    RunResult r = store(dir, hdr, ramp(12, 100), "-out test.dat -nocreat");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData f = readVl(dir.file("test.dat"));
    EXPECT_EQ(f.hdr, oldHdr);
    std::vector<float> expected(12, 7.0f);
    auto fresh = ramp(12, 100);
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(f.data, expected);

    // Without -nocreat the same stream empties the file first.
    r = store(dir, hdr, ramp(12, 100), "-out test.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("test.dat")).size(), 2048u + 24u * 4);
    f = readVl(dir.file("test.dat"));
    EXPECT_EQ(std::vector<float>(f.data.begin(), f.data.begin() + 12), std::vector<float>(12, 0.0f));
}

TEST(Trunovix, PlaneRangeFlagsMustSpanTheStreamsRange) {
    TempDir dir;
    auto hdr = makeHeader({.x = 2, .y = 1, .z = 5, .stream = false});
    hdr[FIRSTPLANE] = 3;
    hdr[LASTPLANE] = 5;
    vl::setFDATASliceCount64(hdr.data(), 3);  // the range's vectors, as a stream carries them
    RunResult bad = store(dir, hdr, ramp(6), "-out s%03d.ft3 -first 1 -last 4");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Trunovix Error: Bad Plane Range.\n"), std::string::npos) << bad.err;

    RunResult ok = store(dir, hdr, ramp(6), "-out s%03d.ft3 -first 1 -last 3");
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("s001.ft3")));
    EXPECT_EQ(readVl(dir.file("s004.ft3")).data, (std::vector<float>{2, 3}));
}

TEST(Trunovix, YOrderTransposesEachPlane) {
    // Complex X of 3 points, complex Y of 4 points (8 vectors), 1 plane:
    // vector v holds re[i] = 100 v + i, im[i] = 100 v + 10 + i.
    const int nx = 3, ny = 8;
    auto hdr = makeHeader({.x = nx, .y = ny, .complexX = true, .complexY = true, .stream = false});
    hdr[PHASE2D] = 2;
    std::vector<float> data;
    for (int v = 0; v < ny; v++) {
        for (int i = 0; i < nx; i++) data.push_back(100.0f * v + i);
        for (int i = 0; i < nx; i++) data.push_back(100.0f * v + 10 + i);
    }
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-y -out yx.ft2");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData f = readVl(dir.file("yx.ft2"));
    EXPECT_EQ(axisWord(f.hdr, AxisWord::SIZE, 1), 4);
    EXPECT_EQ(axisWord(f.hdr, AxisWord::SIZE, 2), 6);
    EXPECT_EQ(f.hdr[TRANSPOSED], 1);
    ASSERT_EQ(f.data.size(), 48u);
    // Output row 2i + c (c 0: X real, 1: X imaginary) holds, for Y points
    // y = 0..3, the Y-real values then the Y-imaginary values of point i.
    std::vector<float> expected;
    for (int i = 0; i < nx; i++) {
        for (int c = 0; c < 2; c++) {
            for (int y = 0; y < 4; y++) expected.push_back(100.0f * (2 * y) + 10 * c + i);
            for (int y = 0; y < 4; y++) expected.push_back(100.0f * (2 * y + 1) + 10 * c + i);
        }
    }
    EXPECT_EQ(f.data, expected);
}

TEST(Trunovix, ZOrderRealVectors) {
    // R = 4 values per vector, 2 vectors per plane, 3 planes:
    // v[p][x][j] = 100 p + 10 x + j.
    auto hdr = makeHeader({.x = 4, .y = 2, .z = 3, .stream = false});
    std::vector<float> data;
    for (int p = 1; p <= 3; p++)
        for (int x = 0; x < 2; x++)
            for (int j = 0; j < 4; j++) data.push_back(100.0f * p + 10 * x + j);
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-z -out test%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int j = 0; j < 4; j++) {
        SCOPED_TRACE(j);
        VlData f = readVl(dir.file(planeName("test%03d.ft3", j + 1)));
        std::vector<float> expected;
        for (int p = 1; p <= 3; p++)
            for (int x = 0; x < 2; x++) expected.push_back(100.0f * p + 10 * x + j);
        EXPECT_EQ(f.data, expected);
        EXPECT_EQ(axisWord(f.hdr, AxisWord::SIZE, 1), 2);
        EXPECT_EQ(axisWord(f.hdr, AxisWord::SIZE, 2), 3);
        EXPECT_EQ(axisWord(f.hdr, AxisWord::SIZE, 3), 4);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("test005.ft3")));
}

TEST(Trunovix, ZOrderComplexVectorsSplitRealAndImaginaryPlanes) {
    // Complex X of 4 points (R = 8), 1 vector per plane, 2 planes.
    auto hdr = makeHeader({.x = 4, .y = 1, .z = 2, .complexX = true, .stream = false});
    std::vector<float> data;
    for (int p = 1; p <= 2; p++)
        for (int j = 0; j < 8; j++) data.push_back(100.0f * p + j);
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-z -out c%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    // Plane 2k + 1 holds the real value k, plane 2k + 2 the imaginary one.
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(readVl(dir.file(planeName("c%03d.ft3", 2 * k + 1))).data,
                  (std::vector<float>{100.0f + k, 200.0f + k}));
        EXPECT_EQ(readVl(dir.file(planeName("c%03d.ft3", 2 * k + 2))).data,
                  (std::vector<float>{104.0f + k, 204.0f + k}));
    }
}

TEST(Trunovix, ZOrderShufflesRowPairsAcrossPortions) {
    // Real X with R = 2, Y complex (4 vectors per plane), 10 planes:
    // v[p][x][j] = 100 p + 10 x + j. A complex Y turns the shuffle on, and
    // -maxPlanes 3 reads portions of 4, 4 and 2 planes.
    const int planes = 10, vectors = 4, r = 2;
    auto hdr = makeHeader({.x = r, .y = vectors, .z = planes, .complexY = true, .stream = false});
    std::vector<float> data;
    for (int p = 1; p <= planes; p++)
        for (int x = 0; x < vectors; x++)
            for (int j = 0; j < r; j++) data.push_back(100.0f * p + 10 * x + j);
    TempDir dir;
    RunResult run = store(dir, hdr, data, "-z -maxPlanes 3 -verb -out s%03d.ft3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("XZ Buffer Size: 4 Planes\n"), std::string::npos) << run.err;
    for (const char *portion :
         {"XZ Planes:   1   4 of 10\r", "XZ Planes:   5   8 of 10\r", "XZ Planes:   9  10 of 10\r"})
        EXPECT_NE(run.err.find(portion), std::string::npos) << portion << run.err;

    for (int j = 0; j < r; j++) {
        SCOPED_TRACE(j);
        VlData f = readVl(dir.file(planeName("s%03d.ft3", j + 1)));
        EXPECT_EQ(f.hdr[QUADFLAG], 0);
        // Rows p and p + 1 of a pair hold the pair's values at even
        // positions, then those at odd positions.
        std::vector<float> expected;
        for (int p = 1; p <= planes; p += 2) {
            std::vector<float> pair;
            for (int q = p; q <= p + 1; q++)
                for (int x = 0; x < vectors; x++) pair.push_back(100.0f * q + 10 * x + j);
            for (size_t i = 0; i < pair.size(); i += 2) expected.push_back(pair[i]);
            for (size_t i = 1; i < pair.size(); i += 2) expected.push_back(pair[i]);
        }
        EXPECT_EQ(f.data, expected);
    }

    // -noshuf keeps the rows as they come.
    run = store(dir, hdr, data, "-z -noshuf -out n%03d.ft3");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<float> plain;
    for (int p = 1; p <= planes; p++)
        for (int x = 0; x < vectors; x++) plain.push_back(100.0f * p + 10 * x);
    EXPECT_EQ(readVl(dir.file("n001.ft3")).data, plain);
}

TEST(Trunovix, ZOrderPartialRangeAndTruncation) {
    // Existing planes of 8 rows of 1 value, with 4 extra bytes at the end.
    TempDir dir;
    auto full = makeHeader({.x = 2, .y = 1, .z = 8, .stream = false});
    for (int j = 1; j <= 2; j++) {
        std::vector<uint8_t> bytes = floatBytes(std::vector<float>(512, -5.0f));
        auto rows = floatBytes(std::vector<float>(9, -1.0f));
        bytes.insert(bytes.end(), rows.begin(), rows.end());
        writeBytes(dir.file(planeName("z%03d.ft3", j)), bytes);
    }
    auto hdr = full;
    hdr[FIRSTPLANE] = 5;
    hdr[LASTPLANE] = 8;
    vl::setFDATASliceCount64(hdr.data(), 4);  // the range's vectors, as a stream carries them
    std::vector<float> data;
    for (int p = 5; p <= 8; p++) {
        data.push_back(10.0f * p);
        data.push_back(10.0f * p + 1);
    }

    RunResult r = store(dir, hdr, data, "-z -out z%03d.ft3 -notrunc");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int j = 0; j < 2; j++) {
        auto all = bytesToFloats(readBytes(dir.file(planeName("z%03d.ft3", j + 1))));
        ASSERT_EQ(all.size(), 512u + 9u);
        EXPECT_EQ(all[0], -5.0f);  // no header written by a later range
        for (int row = 0; row < 8; row++) EXPECT_EQ(all[512 + row], row < 4 ? -1.0f : 10.0f * (row + 1) + j);
        EXPECT_EQ(all[520], -1.0f);
    }

    r = store(dir, hdr, data, "-z -out z%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("z001.ft3")).size(), 2048u + 8u * 4);
}

TEST(Trunovix, AOrderFourD) {
    // 4D: R = 2, 1 vector per plane, Z 2, A 2; output Z = A size 2, A = R.
    auto hdr = makeHeader({.x = 2, .y = 1, .z = 2, .a = 2, .stream = false});
    std::vector<float> data;
    for (int b = 1; b <= 2; b++)
        for (int p = 1; p <= 2; p++)
            for (int j = 0; j < 2; j++) data.push_back(100.0f * b + 10 * p + j);
    TempDir dir;
    RunResult r = store(dir, hdr, data, "-a -out a%02d%03d.ft4");
    ASSERT_EQ(r.status, 0) << r.err;
    // File (A number j + 1, Z number b) holds value j of the vectors of A block b.
    for (int j = 0; j < 2; j++) {
        for (int b = 1; b <= 2; b++) {
            char name[32];
            std::snprintf(name, sizeof name, "a%02d%03d.ft4", j + 1, b);
            SCOPED_TRACE(name);
            EXPECT_EQ(readVl(dir.file(name)).data, (std::vector<float>{100.0f * b + 10 + j, 100.0f * b + 20 + j}));
        }
    }
}

TEST(Trunovix, ArgumentErrorsAndQuietEnds) {
    TempDir dir;
    RunResult noOut = run("trunovix < /dev/null");
    EXPECT_EQ(noOut.status, 1);
    EXPECT_NE(noOut.err.find("Trunovix Error extracting arguments.\n"), std::string::npos);
    EXPECT_NE(noOut.err.find("Trunovix Status: 1\n"), std::string::npos);

    RunResult help = run("trunovix -help");
    EXPECT_EQ(help.status, 1);
    EXPECT_NE(help.err.find(" test%03d.ft3         3D Z Format test001.ft3 ...    (2D Series).\n"), std::string::npos);

    // A null header from a failed process upstream ends quietly.
    RunResult null = store(dir, std::vector<float>(512, 0.0f), {}, "-out n.dat");
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("n.dat")));

    // A stream of unknown length carries a status byte before each vector.
    auto counted = makeHeader({.x = 2, .y = 1, .stream = false});
    vl::setFDATASliceCount64(counted.data(), -1);
    RunResult statusBytes = store(dir, counted, ramp(2), "-out sb.dat");
    EXPECT_EQ(statusBytes.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("sb.dat")));

    // -nv wins over another order given with it.
    RunResult nv = store(dir, makeHeader({.x = 2, .y = 2, .stream = false}), ramp(4), "-a -nv -out v.nv");
    EXPECT_EQ(nv.status, 0) << nv.err;
    const auto nvBytes = readBytes(dir.file("v.nv"));
    ASSERT_GE(nvBytes.size(), 4u);
    int32_t magic = 0;
    std::memcpy(&magic, nvBytes.data(), 4);
    EXPECT_EQ(magic, 0x3418abcd);

    // A stream that ends early fails the stage.
    RunResult shortStream = store(dir, makeHeader({.x = 2, .y = 1, .z = 3, .stream = false}), ramp(4), "-out s.dat");
    EXPECT_NE(shortStream.status, 0);
    EXPECT_NE(shortStream.err.find("Trunovix Error building stream.\n"), std::string::npos) << shortStream.err;
}

TEST(Trunovix, InPlaceOutputMustMatchTheSourceOrder) {
    TempDir dir;
    auto hdr = makeHeader({.x = 2, .y = 1, .z = 2, .stream = false});
    hdr[PIPEFLAG] = 3;
    RunResult bad = store(dir, hdr, ramp(4), "-inPlace -x -out ip%03d.ft3");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Trunovix Error: Bad In-Place Output.\nSource \"-z\" must have destination \"-z\".\n"
                           "Trunovix Error setting file parameters.\n"),
              std::string::npos)
        << bad.err;

    hdr[PIPEFLAG] = 1;
    RunResult ok = store(dir, hdr, ramp(4), "-inPlace -y -x -out ip%03d.ft3");
    ASSERT_EQ(ok.status, 0) << ok.err;
    // -y wins over -x: each plane of 1 vector of 2 points becomes 2 vectors of 1.
    VlData f = readVl(dir.file("ip002.ft3"));
    EXPECT_EQ(f.data, (std::vector<float>{2, 3}));
    EXPECT_EQ(f.axis(AxisWord::SIZE, 1), 1);
    EXPECT_EQ(f.axis(AxisWord::SIZE, 2), 2);
}

TEST(Trunovix, OldImplementationWritesTheSamePlanes) {
    const auto hdr = makeHeader({.x = 3, .y = 2, .z = 4, .stream = false});
    TempDir dir;
    RunResult r = store(dir, hdr, ramp(24), "-oldFmt -out o%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 4; k++) EXPECT_EQ(readVl(dir.file(planeName("o%03d.ft3", k))).data, ramp(6, 6.0f * (k - 1)));

    auto zhdr = makeHeader({.x = 4, .y = 2, .z = 3, .stream = false});
    r = store(dir, zhdr, ramp(24), "-oldFmt -z -out oz%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int j = 0; j < 4; j++) {
        std::vector<float> expected;
        for (int v = 0; v < 6; v++) expected.push_back(4.0f * v + j);
        EXPECT_EQ(readVl(dir.file(planeName("oz%03d.ft3", j + 1))).data, expected);
    }

    // The YX stage of both implementations on a complex 3D stream.
    auto yhdr = makeHeader({.x = 3, .y = 4, .z = 2, .complexX = true, .complexY = true, .stream = false});
    r = store(dir, yhdr, ramp(48), "-y -out ny%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    r = store(dir, yhdr, ramp(48), "-y -oldFmt -out oy%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 2; k++)
        EXPECT_EQ(readBytes(dir.file(planeName("oy%03d.ft3", k))), readBytes(dir.file(planeName("ny%03d.ft3", k))));

    RunResult single = store(dir, hdr, ramp(24), "-oldFmt -out one.dat");
    EXPECT_NE(single.status, 0);
}

TEST(Trunovix, StoresTheStreamOfAConverter) {
    // halcinet's 3D stream (4 points, 2 vectors, 3 planes) piped straight
    // into the Z order: file j + 1 holds value j of every vector.
    TempDir dir;
    std::vector<float> words;
    for (int p = 1; p <= 3; p++)
        for (int x = 0; x < 2; x++)
            for (int j = 0; j < 4; j++) words.push_back(100.0f * p + 10 * x + j);
    writeBytes(dir.file("raw"), floatWords(words, Order::Big));
    RunResult r = run("cd " + shellQuote(dir.path().string()) +
                      " && halcinet -in raw -ndim 3 -xN 4 -yN 2 -zN 3 -xMODE Real -yMODE Real -zMODE Real"
                      " | trunovix -z -out z%03d.ft3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (int j = 0; j < 4; j++) {
        std::vector<float> expected;
        for (int p = 1; p <= 3; p++)
            for (int x = 0; x < 2; x++) expected.push_back(100.0f * p + 10 * x + j);
        EXPECT_EQ(readVl(dir.file(planeName("z%03d.ft3", j + 1))).data, expected);
    }
}
