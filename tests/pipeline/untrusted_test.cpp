// vorlund on inputs that do not describe themselves truthfully: header words
// that no data can fit, inputs that end early, sizes beyond a vector, and
// the stages whose output must still be what their header says.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

DataSet ramp2D(int x, int y, bool cx, bool cy) {
    DataSet d = makeData({x, y}, {cx, cy});
    if (cy) d.hdr[vl::FD2DPHASE] = 2;
    if (!cx && cy) d.hdr[vl::FDQUADFLAG] = 0;  // complex vectors, the Y part in the imaginary half
    const int floats = (cx || cy) ? 2 * x : x;
    for (int v = 0; v < y; v++) {
        std::vector<float> vec(floats);
        for (int i = 0; i < floats; i++) vec[i] = static_cast<float>(100 * v + i + 1);
        d.vectors.push_back(vec);
    }
    return d;
}

bool isNullHeader(const std::string &out) {
    return out.size() == 2048 && out.find_first_not_of('\0') == std::string::npos;
}

// Bytes that an output's own header announces for a fixed-count stream.
size_t announcedBytes(const Output &o) {
    const auto x = static_cast<size_t>(o.get(vl::NDSIZE, 1));
    const size_t q = o.get(vl::FDQUADFLAG) == 1.0f ? 1 : 2;
    auto count = static_cast<size_t>(o.get(vl::FDDIMCOUNT) >= 2 ? o.get(vl::NDSIZE, 2) : 1);
    if (o.get(vl::FDDIMCOUNT) >= 3 && o.get(vl::FDPIPEFLAG) != 0) count *= static_cast<size_t>(o.get(vl::NDSIZE, 3));
    return 4 * x * q * count;
}

struct Spoiled {
    const char *what;
    int loc;
    float value;
    const char *word;
};

TEST(UntrustedHeader, AWordNoDataCanFitStopsTheStageWithANullHeader) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Spoiled cases[] = {
        {"dimension count NaN", vl::FDDIMCOUNT, nan, "FDDIMCOUNT"},
        {"dimension count 1e10", vl::FDDIMCOUNT, 1e10f, "FDDIMCOUNT"},
        {"X order 7", vl::FDDIMORDER1, 7, "FDDIMORDER1"},
        {"Y order 7", vl::FDDIMORDER2, 7, "FDDIMORDER2"},
        {"Y size -4", vl::FDSPECNUM, -4, "FDSPECNUM"},
        {"X size 2^30", vl::FDSIZE, 1073741824.0f, "FDSIZE"},
        {"X size 4e8", vl::FDSIZE, 4e8f, "FDSIZE"},
        {"quad flag 5 on real axes", vl::FDQUADFLAG, 5, "FDQUADFLAG"},
        {"complex vectors on real axes", vl::FDQUADFLAG, 0, "FDQUADFLAG"},
        {"last plane without a count", vl::FDLASTPLANE, 6, "FDLASTPLANE"},
    };
    for (const Spoiled &c : cases) {
        for (const char *fn : {"NULL", "TP", "FT"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + fn);
            TempDir dir;
            DataSet d = ramp2D(8, 4, false, false);
            d.hdr[c.loc] = c.value;
            writeData(dir, "in", d);
            const auto r = runIn(dir, std::string("vorlund -fn ") + fn + " < in");
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find(c.word), std::string::npos) << r.err;
            EXPECT_TRUE(isNullHeader(r.out)) << r.out.size() << " bytes";
        }
    }
}

TEST(UntrustedHeader, AnInputThatEndsBeforeItsHeaderIsAReadError) {
    TempDir dir;
    const auto whole = streamBytes(ramp2D(16, 4, false, false));
    for (size_t n : {0, 1, 100, 2047}) {
        vltest::writeBytes(dir.file("in"), std::vector<uint8_t>(whole.begin(), whole.begin() + n));
        for (const char *how : {"vorlund -fn NULL < in", "vorlund -in in -fn NULL"}) {
            SCOPED_TRACE(std::to_string(n) + " bytes, " + how);
            const auto r = runIn(dir, how);
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find("ends before a whole header"), std::string::npos) << r.err;
        }
    }
    // A real null header is an upstream's report: passed on without a word.
    vltest::writeBytes(dir.file("in"), std::vector<uint8_t>(2048, 0));
    const auto r = runIn(dir, "vorlund -fn NULL < in");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(isNullHeader(r.out));
}

// The largest vector a header may claim: the stage takes its buffers
// without touching them and fails at the first read, under a 1 GB address
// space, with its tables (transform, phase, window) the only memory used.
TEST(UntrustedHeader, TheLargestVectorCostsLittleBeforeItsData) {
    TempDir dir;
    DataSet d = makeData({1 << 24, 4}, {true, false});
    d.vectors.push_back(std::vector<float>(64, 1.0f));  // a few points, not a vector
    writeData(dir, "in", d);
    // Alone, so that the largest process this test has waited for is it:
    // its buffers (2 x 128 MB) were never touched.
    const auto alone = runIn(dir, "vorlund -fn NULL < in");
    EXPECT_EQ(alone.status, 1) << alone.err;
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KiB resident";
    for (const char *fn : {"NULL", "FT", "PS -p0 30 -di", "APOD -qName SP -q1 0.5"}) {
        SCOPED_TRACE(fn);
        const auto r = runIn(dir, std::string("bash -c 'ulimit -v 1000000; timeout 60 vorlund -fn ") + fn + " < in'");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Read Error"), std::string::npos) << r.err;
    }
}

TEST(UntrustedHeader, SizesBeyondAVectorAreRefusedBeforeAnythingIsMade) {
    TempDir dir;
    writeData(dir, "in", ramp2D(16, 3, true, false));
    writeData(dir, "one", ramp2D(1, 4, true, false));
    const struct {
        const char *command;
        const char *message;
    } cases[] = {
        {"vorlund -fn ZF -zf 27 -auto < in", "ZF Error"},
        {"vorlund -fn ZF -zf 40 < in", "ZF Error"},
        {"vorlund -fn ZF -size 300000000 < in", "ZF Error"},
        {"vorlund -fn WFT -zf 26 -auto < in", "ZF Error"},
        {"vorlund -fn FT -real < one", "FT Error"},
        {"vorlund -fn FT -bruk < one", "FT Error"},
        // Any function's header update is checked as the next stage will
        // read it: half of one complex point is no point.
        {"vorlund -fn SHUF -c2ri < one", "SHUF makes an output header that no data can fit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = runIn(dir, c.command);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(isNullHeader(r.out));
    }
}

TEST(UntrustedHeader, TransposesRefuseDataTheirLayoutCannotHold) {
    TempDir dir;
    // 4D: complex A of one point leaves no output points.
    DataSet a = makeData({2, 2, 2, 1}, {false, false, false, true});
    for (int v = 0; v < 4; v++) a.vectors.push_back({1, 2});
    writeData(dir, "a1", a);
    // One plane file of a 3D series is not a cube.
    DataSet plane = makeData({4, 2, 3}, {false, false, false});
    plane.hdr[vl::FDPIPEFLAG] = 0;
    for (int v = 0; v < 2; v++) plane.vectors.push_back({1, 2, 3, 4});
    writeData(dir, "plane", plane);
    for (const char *command : {"vorlund -fn ATP < a1", "vorlund -in plane -fn ZTP"}) {
        SCOPED_TRACE(command);
        const auto r = runIn(dir, std::string("timeout 20 ") + command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(isNullHeader(r.out));
    }
}

TEST(DataTypeAdjustment, TheStreamIsAsLongAsItsHeaderSays) {
    const struct {
        const char *what;
        bool cx, cy;
        const char *stage;
    } cases[] = {
        {"WFT -di", true, false, "WFT -di"},
        {"WFT -xi", true, false, "WFT -xi"},
        {"WFT -dt", true, false, "WFT -dt"},
        {"WFT -di, hypercomplex", true, true, "WFT -di"},
        {"-dt on real data drops rows", false, false, "NULL -dt"},
        {"-dt on hypercomplex data pairs rows", true, true, "NULL -dt"},
        {"-xi then -dt pairs the rows", true, true, "NULL -xi | vorlund -fn NULL -dt"},
        {"-ad doubles rows", true, false, "NULL -ad"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeData(dir, "in", ramp2D(8, 4, c.cx, c.cy));
        RUN_OK(dir, std::string("vorlund -in in -fn ") + c.stage + " > out");
        const Output o = readOutput(dir, "out");
        EXPECT_EQ(o.data.size() * 4, announcedBytes(o));
        // The next stage reads exactly that.
        RUN_OK(dir, "vorlund -in out -fn NULL > again");
    }
}

// WFT runs its members with the output untouched and writes once, under
// the header that the data-type flag made: the same words as the plain
// stage followed by a stage with that flag.
TEST(DataTypeAdjustment, WindowedTransformWritesWhatATransformThenTheFlagWrite) {
    for (const bool cy : {false, true}) {
        for (const char *flag : {"-di", "-xi", "-dt", "-ad", "-ai", "-ac"}) {
            SCOPED_TRACE(std::string(flag) + (cy ? ", hypercomplex" : ", real Y"));
            TempDir dir;
            writeData(dir, "in", ramp2D(8, 4, true, cy));
            RUN_OK(dir, std::string("vorlund -in in -fn WFT ") + flag + " > one");
            RUN_OK(dir, std::string("vorlund -in in -fn WFT | vorlund -fn NULL ") + flag + " > two");
            Output one = readOutput(dir, "one"), two = readOutput(dir, "two");
            EXPECT_EQ(one.data, two.data);
            // The stage counts differ; every other word is the same.
            one.hdr[vl::FDPIPECOUNT] = two.hdr[vl::FDPIPECOUNT] = 0;
            for (int i = 0; i < 512; i++) {
                if (std::isnan(one.hdr[i]) && std::isnan(two.hdr[i])) continue;
                EXPECT_EQ(one.hdr[i], two.hdr[i]) << i;
            }
            EXPECT_EQ(one.data.size() * 4, announcedBytes(one));
        }
    }
}

TEST(FailedRun, LeavesNoIncompleteOutputFile) {
    TempDir dir;
    auto bytes = streamBytes(ramp2D(64, 16, true, false));
    bytes.resize(bytes.size() / 2);
    vltest::writeBytes(dir.file("cut"), bytes);
    const auto r = runIn(dir, "vorlund -fn NULL -out out.ft2 < cut");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.ft2")));

    // An output that exists without -ov is refused, and stays.
    vltest::writeText(dir.file("keep.ft2"), "mine");
    EXPECT_NE(runIn(dir, "vorlund -fn NULL -out keep.ft2 < cut").status, 0);
    EXPECT_EQ(vltest::readText(dir.file("keep.ft2")), "mine");
}

TEST(FailedRun, AFullDeviceOrAFileSizeLimitIsNamedAndEndsWithStatusOne) {
    TempDir dir;
    writeData(dir, "in", ramp2D(1024, 64, true, false));
    // bash counts the limit in KiB: two of them hold the header and no more.
    const struct {
        const char *command;
        const char *cause;
    } cases[] = {
        {"vorlund -in in -fn NULL -out /dev/full -ov -nofs", "No space left on device"},
        {"bash -c 'ulimit -f 2; vorlund -in in -fn NULL -out o1'", "File too large"},
        {"bash -c 'ulimit -f 2; vorlund -in in -fn TP -out o2'", "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = runIn(dir, c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
    }
    // A device named as the output is never removed after the failure.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
