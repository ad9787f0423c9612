// sotrimax: plane series written by trunovix streamed back along X, Y, Z
// and A, whole, as a plane range, or as this host's share of a server list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

std::string q(const std::string &s) { return shellQuote(s); }

// Writes the floats 0, 1, 2, ... as a data set through halcinet and
// trunovix under `tmpl`; `sizes` are the flags of the axes.
void writeSeries(const TempDir &dir, const std::string &tmpl, const std::string &sizes, size_t words) {
    std::vector<float> values(words);
    for (size_t i = 0; i < words; i++) values[i] = static_cast<float>(i);
    writeBytes(dir.file("raw"), floatBytes(values));
    RunResult r = run("halcinet -in " + q(dir.file("raw")) + " -noswap " + sizes + " | trunovix -out " +
                      q(dir.file(tmpl)) + " -ov");
    ASSERT_EQ(r.status, 0) << r.err;
}

const std::string COMPLEX_4D =
    "-ndim 4 -xN 8 -yN 4 -zN 4 -aN 6 -xMODE Complex -yMODE Complex -zMODE Complex -aMODE Complex";
const size_t COMPLEX_4D_WORDS = 8 * 4 * 4 * 6;

// The data words of every plane of a two-field series of Z 4 and A 6.
std::vector<std::string> planeData(const TempDir &dir, const std::string &stem) {
    std::vector<std::string> planes;
    char name[64];
    for (int a = 1; a <= 6; a++)
        for (int z = 1; z <= 4; z++) {
            std::snprintf(name, sizeof name, "%s%02d%03d.ft4", stem.c_str(), a, z);
            std::vector<uint8_t> b = readBytes(dir.file(name));
            planes.emplace_back(b.begin() + 2048, b.end());
        }
    return planes;
}

}  // namespace

// Streamed out along each axis and stored again by trunovix along the same
// axis, every plane comes back byte for byte, whatever the input layout.
TEST(Sotrimax, StreamsASeriesBackByteIdenticalInEveryOrder) {
    TempDir dir;
    writeSeries(dir, "s%02d%03d.ft4", COMPLEX_4D, COMPLEX_4D_WORDS);
    writeSeries(dir, "c%03d.ft4", COMPLEX_4D, COMPLEX_4D_WORDS);
    writeSeries(dir, "one.ft4", COMPLEX_4D, COMPLEX_4D_WORDS);
    ASSERT_EQ(std::filesystem::file_size(dir.file("c001.ft4")), 2048u + 4 * 8 * 4 * 4);
    const std::vector<std::string> original = planeData(dir, "s");

    for (const char *in : {"s%02d%03d.ft4", "c%03d.ft4", "one.ft4"}) {
        for (const char *order : {"-x", "-y", "-z", "-a"}) {
            SCOPED_TRACE(std::string(in) + " " + order);
            RunResult r = run("sotrimax -in " + q(dir.file(in)) + " " + order + " | trunovix " + order + " -out " +
                              q(dir.file("b%02d%03d.ft4")) + " -ov");
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(planeData(dir, "b"), original);
        }
    }
}

// The vectors of each order written out, for real data f(x, y, z) = x +
// 4y + 12z, against their index formula; the Z-order gather gives the same
// vectors whatever the memory budget.
TEST(Sotrimax, VectorsFollowTheOrderOfEachAxis) {
    TempDir dir;
    const int X = 4, Y = 3, Z = 5;
    writeSeries(dir, "r%03d.ft3", "-ndim 3 -xN 4 -yN 3 -zN 5 -xMODE Real -yMODE Real -zMODE Real", X * Y * Z);
    auto f = [](int x, int y, int z) { return static_cast<float>(x + 4 * y + 12 * z); };

    std::vector<float> xs, ys, zs;
    for (int z = 0; z < Z; z++)
        for (int y = 0; y < Y; y++)
            for (int x = 0; x < X; x++) xs.push_back(f(x, y, z));
    for (int z = 0; z < Z; z++)
        for (int x = 0; x < X; x++)
            for (int y = 0; y < Y; y++) ys.push_back(f(x, y, z));
    for (int y = 0; y < Y; y++)
        for (int x = 0; x < X; x++)
            for (int z = 0; z < Z; z++) zs.push_back(f(x, y, z));

    const struct {
        const char *flags;
        const std::vector<float> &expected;
        int sizes[3];
        float pipe;
    } cases[] = {
        {"-x", xs, {X, Y, Z}, 1},
        {"-y", ys, {Y, X, Z}, 2},
        {"-z", zs, {Z, X, Y}, 3},
        {"-z -maxPlanes 1 -mem 1", zs, {Z, X, Y}, 3},
        {"-z -maxPlanes -1", zs, {Z, X, Y}, 3},
        {"-y -z -x", zs, {Z, X, Y}, 3},  // -z wins over -y and -x
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run("sotrimax -in " + q(dir.file("r%03d.ft3")) + " " + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = splitVl(r.out);
        EXPECT_EQ(out.data, c.expected);
        for (int d = 0; d < 3; d++) EXPECT_EQ(out.axis(AxisWord::SIZE, d + 1), c.sizes[d]) << "dimension " << d + 1;
        EXPECT_EQ(out.hdr[PIPEFLAG], c.pipe);
        EXPECT_EQ(out.hdr[FILECOUNT], 1);
    }

    // Z vectors in shares of ZX planes: of Y's three rows over two equal
    // hosts the first takes rows 1 and 2, the second row 3.
    writeText(dir.file("two"), thisHost() + " 1\n" + thisHost() + " 1\n");
    for (int cpu = 0; cpu < 2; cpu++) {
        SCOPED_TRACE(cpu);
        RunResult r = run("sotrimax -in " + q(dir.file("r%03d.ft3")) + " -z -par " + q(dir.file("two")) + " -cpu " +
                          std::to_string(cpu));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = splitVl(r.out);
        const int first = cpu == 0 ? 1 : 3, last = cpu == 0 ? 2 : 3;
        std::vector<float> expected(zs.begin() + (first - 1) * X * Z, zs.begin() + last * X * Z);
        EXPECT_EQ(out.data, expected);
        EXPECT_EQ(out.hdr[FIRSTPLANE], first);
        EXPECT_EQ(out.hdr[LASTPLANE], last);
        EXPECT_EQ(out.hdr[COUNT0], (last - first + 1) * X);
    }
}

// Real X with complex Y, stored with the real and the imaginary row of each
// Y point side by side (FDQUADFLAG 0, Y counting complex points): one ZX
// plane of the Z order is two input rows, and the header records the range
// in input rows.
TEST(Sotrimax, ZOrderRangeOfRealXComplexYCoversRowPairs) {
    TempDir dir;
    const int X = 2, Y = 3, Z = 4, planeWords = 2 * X * Y;
    char name[32];
    for (int z = 0; z < Z; z++) {
        std::snprintf(name, sizeof name, "p%03d.ft3", z + 1);
        std::vector<float> hdr = makeHeader({.x = X, .y = Y, .z = Z, .complexY = true, .stream = false});
        hdr[QUADFLAG] = 0;
        hdr[PIPEFLAG] = 0;
        hdr[FILECOUNT] = Z;
        std::vector<float> file = hdr;
        for (int j = 0; j < planeWords; j++) file.push_back(static_cast<float>(100 * z + j));
        writeBytes(dir.file(name), floatBytes(file));
    }
    // Z vector of row pair r (from 1), word p of the pair: 100 z + 2X(r-1) + p.
    auto zVectors = [&](int first, int last) {
        std::vector<float> v;
        for (int r = first; r <= last; r++)
            for (int p = 0; p < 2 * X; p++)
                for (int z = 0; z < Z; z++) v.push_back(static_cast<float>(100 * z + 2 * X * (r - 1) + p));
        return v;
    };

    const struct {
        const char *flags;
        int first, last;
        float firstHdr, lastHdr, slices;
    } cases[] = {
        {"", 1, Y, 0, 0, 0},
        {"-first 2 -last 3", 2, 3, 3, 6, 2 * 2 * X},
        {"-first 2 -last 2", 2, 2, 3, 4, 2 * X},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run("sotrimax -in " + q(dir.file("p%03d.ft3")) + " -z " + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = splitVl(r.out);
        EXPECT_EQ(out.data, zVectors(c.first, c.last));
        const int sizes[3] = {Z, X, 2 * Y};
        for (int d = 0; d < 3; d++) EXPECT_EQ(out.axis(AxisWord::SIZE, d + 1), sizes[d]) << "dimension " << d + 1;
        EXPECT_EQ(out.hdr[QUADFLAG], 1);
        EXPECT_EQ(out.hdr[FIRSTPLANE], c.firstHdr);
        EXPECT_EQ(out.hdr[LASTPLANE], c.lastHdr);
        EXPECT_EQ(out.hdr[COUNT0], c.slices);
    }
}

TEST(Sotrimax, WritesThePlaneRangeAndRecordsIt) {
    TempDir dir;
    // 64 planes of one row of two real points; plane p holds 2p - 2, 2p - 1.
    writeSeries(dir, "t%03d.ft3", "-ndim 3 -xN 2 -yN 1 -zN 64 -xMODE Real -yMODE Real -zMODE Real", 128);
    writeText(dir.file("two"), thisHost() + " 1\n" + thisHost() + " 1\n");
    writeText(dir.file("elsewhere"), "no-such-host-here 1\n");
    const std::string in = "sotrimax -in " + q(dir.file("t%03d.ft3"));

    const struct {
        std::string flags;
        int first, last;
        float firstHdr, lastHdr, slices;
    } cases[] = {
        {"", 1, 64, 0, 0, 0},
        {"-first 10 -last 5", 5, 10, 5, 10, 6},
        {"-last 500", 1, 64, 0, 0, 0},
        {"-first 60 -y", 60, 64, 60, 64, 10},  // two Y vectors per plane
        {"-par " + q(dir.file("two")) + " -cpu 1", 33, 64, 33, 64, 32},
        {"-par " + q(dir.file("two")) + " -first 40", 1, 32, 1, 32, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run(in + " " + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = splitVl(r.out);
        std::vector<float> expected;
        for (int p = c.first; p <= c.last; p++) {
            expected.push_back(static_cast<float>(2 * p - 2));
            expected.push_back(static_cast<float>(2 * p - 1));
        }
        if (c.flags.find("-y") != std::string::npos)
            EXPECT_EQ(out.data.size(), expected.size());
        else
            EXPECT_EQ(out.data, expected);
        EXPECT_EQ(out.hdr[FIRSTPLANE], c.firstHdr);
        EXPECT_EQ(out.hdr[LASTPLANE], c.lastHdr);
        EXPECT_EQ(out.hdr[COUNT0] + 4294967296.0f * out.hdr[COUNT1], c.slices);
    }

    RunResult verbose = run(in + " -verb -first 3 -last 4");
    EXPECT_NE(verbose.err.find("Sotrimax Partition: Plane 3 to 4 of 64\n"), std::string::npos) << verbose.err;

    RunResult lost = run(in + " -par " + q(dir.file("elsewhere")));
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("Sotrimax Error finding server entry.\nSotrimax Error Extracting Limits.\n"
                            "Sotrimax Error setting file parameters.\n"),
              std::string::npos)
        << lost.err;
    EXPECT_EQ(lost.out.size(), 2048u);
}

TEST(Sotrimax, HeaderOnlyAndHeaderAdjustments) {
    TempDir dir;
    writeSeries(dir, "t%03d.ft3", "-ndim 3 -xN 4 -yN 2 -zN 3 -xMODE Real -yMODE Real -zMODE Real", 24);
    const std::string in = "sotrimax -in " + q(dir.file("t%03d.ft3"));

    RunResult noWr = run(in + " -noWr -verb");
    ASSERT_EQ(noWr.status, 0) << noWr.err;
    EXPECT_EQ(noWr.out.size(), 2048u);
    EXPECT_NE(noWr.err.find("Sotrimax: No-Write Mode.\n"), std::string::npos);

    RunResult fdata = run(in + " -fdata 100 5 222 -2.5 -out " + q(dir.file("o.dat")));
    ASSERT_EQ(fdata.status, 0) << fdata.err;
    EXPECT_EQ(fdata.out, "");
    VlData out = readVl(dir.file("o.dat"));
    EXPECT_EQ(out.hdr[99], 5.0f);
    EXPECT_EQ(out.hdr[221], -2.5f);
    EXPECT_EQ(out.data.size(), 24u);
}

TEST(Sotrimax, FailuresSendANullHeaderDownstream) {
    TempDir dir;
    writeSeries(dir, "t%03d.ft3", "-ndim 3 -xN 4 -yN 2 -zN 3 -xMODE Real -yMODE Real -zMODE Real", 24);
    // Plane 3 claims another X size (its file size agrees with its header).
    writeSeries(dir, "w%03d.ft3", "-ndim 3 -xN 8 -yN 1 -zN 3 -xMODE Real -yMODE Real -zMODE Real", 24);
    std::filesystem::copy_file(dir.file("w003.ft3"), dir.file("t003.ft3"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.file("t001.ft3"), dir.file("s001.ft3"));
    std::vector<uint8_t> cut = readBytes(dir.file("t001.ft3"));
    cut.resize(cut.size() - 4);
    writeBytes(dir.file("s002.ft3"), cut);
    std::filesystem::copy_file(dir.file("t001.ft3"), dir.file("s003.ft3"));

    const std::string t = q(dir.file("t%03d.ft3")), s = q(dir.file("s%03d.ft3"));
    const struct {
        const char *name;
        std::string command;
        std::string message;
        bool nullHeader;
    } cases[] = {
        {"missing input", "sotrimax -in " + q(dir.file("none%03d.ft3")),
         "Sotrimax Error getting file list;\nCheck for valid input name or template.\nCheck that input data exists.\n"
         "Sotrimax Aborting with null header.\n",
         true},
        {"no -in", "sotrimax -x", "Sotrimax Error extracting arguments.\n", true},
        {"bad sizes off the first plane", "sotrimax -in " + t + " -hdr -first 2",
         "Sotrimax Error: bad sizes " + dir.file("t001.ft3") + "\nSotrimax Error setting file parameters.\n", true},
        {"short plane", "sotrimax -in " + s + " -hdr",
         "Sotrimax Error: header/size mismatch for file " + dir.file("s002.ft3") + " (file too small)\n", true},
        {"short plane unchecked", "sotrimax -in " + s + " -nofs",
         "Sotrimax ETEST error 4.\nSotrimax Error building stream.\n", false},
        {"output cannot be created", "sotrimax -in " + t + " -out " + q(dir.file("no/such/dir/o")),
         "Sotrimax ETEST error 12.\nSotrimax Error setting file parameters.\n", false},
        {"missing input to a file", "sotrimax -in " + q(dir.file("none%03d.ft3")) + " -out " + q(dir.file("o")),
         "Check that input data exists.\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run(c.command);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Sotrimax Status: " + std::to_string(r.status == 255 ? -1 : r.status) + "\n"),
                  std::string::npos)
            << r.err;
        if (c.nullHeader) {
            ASSERT_EQ(r.out.size(), 2048u);
            EXPECT_EQ(splitVl(r.out).hdr[DIMCOUNT], 0);
        } else if (c.command.find("-out") != std::string::npos) {
            EXPECT_EQ(r.out, "");
        }
    }

    // Without -hdr only the first plane of the range is checked.
    RunResult firstOnly = run("sotrimax -in " + t + " -last 2");
    EXPECT_EQ(firstOnly.status, 0) << firstOnly.err;

    // A plane larger than its header says only warns.
    std::vector<uint8_t> big = readBytes(dir.file("t001.ft3"));
    big.resize(big.size() + 4);
    writeBytes(dir.file("g001.ft3"), big);
    RunResult large = run("sotrimax -in " + q(dir.file("g%03d.ft3")) + " -last 1");
    EXPECT_EQ(large.status, 0) << large.err;
    EXPECT_NE(large.err.find("Sotrimax Warning: header/size mismatch for file " + dir.file("g001.ft3") +
                             " (file too large)\n"),
              std::string::npos)
        << large.err;
    EXPECT_EQ(splitVl(large.out).data.size(), 8u);

    RunResult help = run("sotrimax -help");
    EXPECT_EQ(help.status, 1);
    EXPECT_NE(help.err.find(" test%02d%03d.ft4     4D AZ Format test01001.ft4 ... (2D Series).\n"), std::string::npos);
    EXPECT_EQ(help.out.size(), 2048u);
}
