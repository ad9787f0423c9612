// The file tools on inputs that lie about themselves and under resource
// limits: empty and spoiled streams, plane counts no series holds, a file
// size limit and a full device, and data points a default threshold drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"
#include "words.h"

using namespace vltest;

namespace {

TEST(ToolInput, AStreamThatEndsBeforeItsHeaderFailsTrunovix) {
    TempDir dir;
    writeBytes(dir.file("none"), {});
    writeBytes(dir.file("one"), {0});
    for (const char *input : {"none", "one"}) {
        SCOPED_TRACE(input);
        const auto r = runIn(dir, std::string("trunovix -out p%03d.ft3 < ") + input);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "ends before a whole header")) << r.err;
    }
    // A null header is an upstream's report of its failure: a quiet end.
    writeBytes(dir.file("null"), std::vector<uint8_t>(2048, 0));
    EXPECT_EQ(runIn(dir, "trunovix -out p%03d.ft3 < null").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p001.ft3")));
}

// A stream cut part way through its data: every output order says how far
// the input got, in whole vectors, and fails.
TEST(ToolInput, TrunovixNamesAStreamThatEndsInItsData) {
    TempDir dir;
    std::vector<float> hdr = makeHeader({.x = 8, .y = 4, .z = 3});
    writeVl(dir.file("whole"), hdr, ramp(8 * 4 * 3));
    auto bytes = readBytes(dir.file("whole"));
    bytes.resize(2048 + 9 * 32 + 18);  // nine whole vectors and part of the tenth
    writeBytes(dir.file("cut"), bytes);
    for (const char *order : {"-x", "-y", "-z", "-nv"}) {
        SCOPED_TRACE(order);
        const auto r = runIn(dir, std::string("trunovix -out p%03d.ft3 ") + order + " < cut");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "Trunovix Error: the input ended early, after 9 whole vectors of 32 bytes.\n")) << r.err;
    }
}

TEST(ToolInput, SpoiledHeaderWordsAreRefusedBeforeAnythingIsMade) {
    const struct {
        const char *what;
        int loc;
        float value;
        const char *word;
    } cases[] = {
        {"X size 2^31", vl::FDSIZE, 2147483648.0f, "FDSIZE"},
        {"Z x A beyond an int", vl::FDF4SIZE, 65537, "FDF4SIZE"},
        {"dimension order 7", vl::FDDIMORDER1, 7, "FDDIMORDER1"},
        {"complex X under real vectors", vl::FDF2QUADFLAG, 0, "FDQUADFLAG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<float> hdr = makeHeader({.x = 4, .y = 2, .z = 3, .a = 2});
        if (c.loc == vl::FDF4SIZE) hdr[vl::FDF3SIZE] = 65536;
        hdr[c.loc] = c.value;
        writeVl(dir.file("stream"), hdr, ramp(48));
        for (const char *order : {"-x", "-z"}) {
            const auto r = runIn(dir, std::string("trunovix -out t/p%03d%03d.ft4 -nofs ") + order + " < stream");
            EXPECT_EQ(r.status, 1) << order;
            EXPECT_TRUE(has(r.err, c.word)) << r.err;
            EXPECT_FALSE(std::filesystem::exists(dir.file("t")));
        }
        // The same header as the first file of a series.
        hdr[vl::FDPIPEFLAG] = 0;
        writeVl(dir.file("p001001.ft4"), hdr, ramp(8));
        const auto r = runIn(dir, "sotrimax -in p%03d%03d.ft4 -nofs > out");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, c.word)) << r.err;
    }
}

TEST(ToolInput, SotrimaxLooksForTheLastFileBeforeListingEveryPlane) {
    TempDir dir;
    // One cube file whose header claims 4 x 250000 planes (250000 cube files).
    std::vector<float> hdr = makeHeader({.x = 4, .y = 2, .z = 4, .a = 250000, .stream = false});
    hdr[vl::FDPIPEFLAG] = 0;
    hdr[vl::FDCUBEFLAG] = 1;
    writeVl(dir.file("c001.ft4"), hdr, ramp(32));
    const auto r = runIn(dir, "sotrimax -in c%03d.ft4 -nofs > out");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "is missing")) << r.err;
}

TEST(ToolInput, RealRowsUnderComplexYComeBackAsLongAsTheirHeaderSays) {
    TempDir dir;
    // Real X, complex Y, rows one after the other (FDQUADFLAG 1).
    const auto hdr = makeHeader({.x = 4, .y = 4, .z = 2, .complexY = true});
    const auto data = ramp(32);
    writeVl(dir.file("stream"), hdr, data);
    ASSERT_EQ(runIn(dir, "trunovix -out p%03d.ft3 < stream").status, 0);
    const auto r = runIn(dir, "sotrimax -in p%03d.ft3 > back");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData back = readVl(dir.file("back"));
    const auto *h = back.hdr.data();
    const float q = vl::getParm(h, vl::FDQUADFLAG, 0) == 1.0f ? 1 : 2;
    EXPECT_EQ(back.data.size(), size_t(vl::getParm(h, vl::NDSIZE, 1) * q * vl::getParm(h, vl::NDSIZE, 2) *
                                       vl::getParm(h, vl::NDSIZE, 3)));
    EXPECT_EQ(back.data, data);  // the same words, now as pairs of rows
    EXPECT_EQ(runIn(dir, "vorlund -in back -fn NULL > again").status, 0);
}

TEST(ToolInput, AConverterRefusesADimensionCountOutsideOneToFour) {
    TempDir dir;
    writeBytes(dir.file("raw"), std::vector<uint8_t>(2000, 1));
    for (const char *ndim : {"-1", "5", "1e38", "99999999999"}) {
        SCOPED_TRACE(ndim);
        const auto r = runIn(dir, std::string("halcinet -in raw -ndim ") + ndim +
                                      " -xN 16 -yN 4 -xT 8 -yT 4 -xMODE Complex -yMODE Real > out");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "dimension count")) << r.err;
    }
}

// A data set's directory given where its data file belongs (an easy slip
// with Varian and Bruker sets) is named as such, and nothing is written.
TEST(ToolInput, ConvertersNameADirectoryGivenAsInput) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("set.fid"));
    const struct {
        const char *program, *label;
    } cases[] = {{"gruvelin", "Gruvelin"}, {"quastrel", "Delta"}, {"pelvaris", "Pelvaris"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const auto r =
            runIn(dir, std::string(c.program) + " -in set.fid -ndim 1 -xN 16 -xT 8 -xMODE Complex -out out.fid -ov");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(
            has(r.err, std::string(c.label) + " Error: input set.fid is a directory; name the data file in it.\n"))
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.fid")));
    }
}

TEST(ToolOutput, AFileSizeLimitOrAFullDeviceEndsEachToolWithStatusOne) {
    TempDir dir;
    writeBytes(dir.file("raw"), intWords(std::vector<int32_t>(262144, 7), Order::Little));
    writeVl(dir.file("s3"), makeHeader({.x = 256, .y = 16, .z = 16}), ramp(256 * 16 * 16));
    ASSERT_EQ(runIn(dir, "trunovix -out ser/p%03d.ft3 < s3").status, 0);
    const std::string conv = " -in raw -ndim 2 -xN 1024 -xT 512 -yN 256 -yT 256 -xMODE Complex -yMODE Real";
    // bash counts the limit in KiB: two of them hold one header.
    const struct {
        const char *tool;
        std::string command;
        const char *cause;
    } cases[] = {
        {"pelvaris", "pelvaris" + conv + " -bad 0 -out p.fid -ov", "File too large"},
        {"halcinet", "halcinet" + conv + " -out h.fid -ov", "File too large"},
        {"trunovix", "trunovix -out t.dat < s3", "File too large"},
        {"sotrimax", "sotrimax -in ser/p%03d.ft3 -out so.dat", "File too large"},
        {"pelvaris", "pelvaris" + conv + " -bad 0 > /dev/full", "No space left on device"},
        {"trunovix", "trunovix -out /dev/full -nofs < s3", "No space left on device"},
        {"sotrimax", "sotrimax -in ser/p%03d.ft3 > /dev/full", "No space left on device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const bool limited = has(c.cause, "large");
        const auto r = runIn(dir, limited ? "bash -c " + shellQuote("ulimit -f 2; " + c.command) : c.command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, c.cause)) << r.err;
    }
    // A converter's incomplete output file is not left behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.fid")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("h.fid")));
}

// After a failure only whole files stay: the plane or cube being written,
// and with the Z and A orders (which fill every file a row at a time) every
// file of the run, are removed; planes finished before the failure stay.
TEST(ToolOutput, TrunovixAndSotrimaxLeaveOnlyWholeFilesAfterAFailure) {
    TempDir dir;
    const int x = 256, y = 16, z = 4;
    writeVl(dir.file("s3"), makeHeader({.x = x, .y = y, .z = z}), ramp(x * y * z));
    ASSERT_EQ(runIn(dir, "trunovix -out ser/p%03d.ft3 < s3").status, 0);
    // An XY plane file holds 18 KiB, an XZ one 2 KiB of header and 1 KiB of
    // data: a limit of 2 KiB stops the first of either.
    const auto limited = [&](const std::string &command) {
        return runIn(dir, "bash -c " + shellQuote("ulimit -f 2; " + command));
    };
    const auto files = [&](const std::string &sub) {
        std::vector<std::string> names;
        if (std::filesystem::exists(dir.file(sub)))
            for (const auto &e : std::filesystem::directory_iterator(dir.file(sub)))
                names.push_back(e.path().filename().string());
        return names;
    };
    for (const char *order : {"-x", "-y", "-z"}) {
        SCOPED_TRACE(order);
        std::filesystem::remove_all(dir.file("t"));
        const auto r = limited(std::string("trunovix ") + order + " -out t/p%03d.ft3 < s3");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, "File too large")) << r.err;
        EXPECT_EQ(files("t"), std::vector<std::string>{});
    }
    EXPECT_EQ(limited("trunovix -out one.dat < s3").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("one.dat")));

    // A stream that ends in its third plane: the first two planes are whole
    // and stay, nothing of the third is there.
    std::vector<uint8_t> cut = readBytes(dir.file("s3"));
    cut.resize(2048 + 4 * size_t(x) * y * 5 / 2);
    writeBytes(dir.file("cut"), cut);
    const auto r = runIn(dir, "trunovix -out c/p%03d.ft3 < cut");
    EXPECT_NE(r.status, 0);
    std::vector<std::string> left = files("c");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"p001.ft3", "p002.ft3"}));
    for (const std::string &name : left)
        EXPECT_EQ(std::filesystem::file_size(dir.file("c/" + name)), 2048u + 4 * x * y) << name;
    // The Z order fills every file a row at a time: none is whole.
    EXPECT_NE(runIn(dir, "trunovix -z -out cz/p%03d.ft3 < cut").status, 0);
    EXPECT_EQ(files("cz"), std::vector<std::string>{});

    // sotrimax's output file, cut by the limit or by a missing plane.
    EXPECT_EQ(limited("sotrimax -in ser/p%03d.ft3 -out so.dat").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("so.dat")));
    std::filesystem::copy(dir.file("ser"), dir.file("gap"));
    std::filesystem::resize_file(dir.file("gap/p003.ft3"), 4096);
    EXPECT_NE(runIn(dir, "sotrimax -in gap/p%03d.ft3 -nofs -out so.dat").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("so.dat")));
    // A device named as the output stays.
    EXPECT_NE(runIn(dir, "sotrimax -in gap/p%03d.ft3 -nofs -out /dev/null").status, 0);
    EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

TEST(ToolOutput, PelvarisSaysWhenTheDefaultThresholdZeroesPoints) {
    TempDir dir;
    // A 32-bit FID whose tallest point is above 8e6, as modern data are.
    writeBytes(dir.file("ser"), intWords({9000000, -100, 50000, 20, 7, 9000001, -3, 4}, Order::Little));
    const std::string base = "pelvaris -in ser -ndim 1 -xN 8 -xT 4 -xMODE Complex";
    RunResult r = runIn(dir, base + " > o");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "2 points beyond +/- 8e+06 set to zero")) << r.err;
    EXPECT_TRUE(has(r.err, "-bad 0")) << r.err;
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{0, 50000, 7, -3, -100, 20, 0, 4}));

    r = runIn(dir, base + " -bad 0 > o");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "set to zero")) << r.err;
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{9000000, 50000, 7, -3, -100, 20, 9000001, 4}));
}

}  // namespace
