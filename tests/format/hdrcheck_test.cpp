// The check of the header words that readers size their work from: headers
// written word by word, one word spoiled per case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "format/hdrcheck.h"
#include "vlfile.h"

using namespace vl;

namespace {

using vltest::COUNT0;
using vltest::COUNT1;
using vltest::FIRSTPLANE;
using vltest::LASTPLANE;
constexpr int F3QUAD = 51;

// A header of a 2D plane written word by word.
std::vector<float> header2D(int nx, int ny, bool complexX) {
    return vltest::makeHeader({.x = nx, .y = ny, .complexX = complexX, .stream = false});
}

// A 3D stream header: 8 complex points, 4 rows, 2 planes.
std::vector<float> stream3D() { return vltest::makeHeader({.x = 8, .y = 4, .z = 2, .complexX = true}); }

std::string problem(const std::vector<float> &h, int64_t dataBytes = -1) {
    char text[384];
    const char *why = hdrWordsProblem(h.data(), dataBytes, text, sizeof text);
    return why ? why : "";
}

struct BadWord {
    const char *name;
    int loc;
    float value;
    const char *named;  // the word the message must name
};

TEST(HeaderWords, EachSpoiledWordIsRefusedByName) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const BadWord cases[] = {
        {"dimension count NaN", vltest::DIMCOUNT, nan, "FDDIMCOUNT"},
        {"dimension count -1", vltest::DIMCOUNT, -1, "FDDIMCOUNT"},
        {"dimension count 5", vltest::DIMCOUNT, 5, "FDDIMCOUNT"},
        {"dimension count 1e10", vltest::DIMCOUNT, 1e10f, "FDDIMCOUNT"},
        {"dimension count 2.5", vltest::DIMCOUNT, 2.5f, "FDDIMCOUNT"},
        {"order outside 1..4", vltest::DIMORDER1, 7, "FDDIMORDER1"},
        {"order repeated", vltest::DIMORDER1 + 1, 2, "FDDIMORDER"},
        {"X size 2^31", vltest::XSIZE, 2147483648.0f, "FDSIZE"},
        {"X size infinite", vltest::XSIZE, inf, "FDSIZE"},
        {"X size beyond a vector", vltest::XSIZE, static_cast<float>(MAX_VECTOR_POINTS * 2), "FDSIZE"},
        {"Y size negative", vltest::YSIZE, -4, "FDSPECNUM"},
        {"Y size fractional", vltest::YSIZE, 4.5f, "FDSPECNUM"},
        {"Z size NaN", vltest::F3SIZE, nan, "FDF3SIZE"},
        {"quad flag 5", vltest::QUADFLAG, 5, "FDQUADFLAG"},
        {"real vectors, complex X", vltest::QUADFLAG, 1, "FDQUADFLAG"},
        {"last plane without a first", LASTPLANE, 2, "FDLASTPLANE"},
        {"plane range without a count", COUNT0, 0, "FDSLICECOUNT0"},
        {"plane range, count NaN", COUNT0, nan, "FDSLICECOUNT0"},
    };
    for (const BadWord &c : cases) {
        std::vector<float> h = stream3D();
        if (c.loc == COUNT0) h[FIRSTPLANE] = h[LASTPLANE] = 1;
        h[c.loc] = c.value;
        const std::string why = problem(h);
        EXPECT_NE(why.find(c.named), std::string::npos) << c.name << ": " << why;
    }
}

TEST(HeaderWords, CountsThatTheDataCannotHoldAreRefused) {
    // Real X and Y over complex vectors: twice the data the axes describe.
    std::vector<float> h = header2D(8, 4, false);
    h[vltest::QUADFLAG] = 0;
    EXPECT_NE(problem(h).find("FDQUADFLAG"), std::string::npos);

    // A plane range whose vector count is beyond the whole data set.
    h = stream3D();
    h[FIRSTPLANE] = 1;
    h[LASTPLANE] = 1;
    h[COUNT0] = 16777215;
    h[COUNT1] = 255;
    EXPECT_NE(problem(h).find("vector count"), std::string::npos);

    // Z x A planes beyond an int count (and beyond any series).
    h = stream3D();
    h[vltest::DIMCOUNT] = 4;
    h[vltest::F3SIZE] = 65536;
    h[vltest::F4SIZE] = 65537;
    EXPECT_NE(problem(h).find("planes"), std::string::npos);

    // A file shorter than its header says, by one float.
    h = header2D(8, 4, true);
    EXPECT_EQ(problem(h, 8 * 4 * 2 * 4), "");
    EXPECT_NE(problem(h, 8 * 4 * 2 * 4 - 4).find("file holds"), std::string::npos);
}

TEST(HeaderWords, TheStatesTheSystemWritesPass) {
    std::vector<float> realData = header2D(8, 4, false);
    std::vector<float> complexX = header2D(8, 4, true);
    // Real X rows under a complex Y, one row after the other (as -xi leaves
    // them) and paired into complex vectors (as -di leaves hypercomplex data).
    std::vector<float> interleaved = header2D(8, 4, false);
    interleaved[vltest::F1QUAD] = 0;
    std::vector<float> paired = interleaved;
    paired[vltest::QUADFLAG] = 0;
    // Missing words that the repair fills in: no dimension count, no Y size.
    std::vector<float> old1D(512, 0.0f);
    old1D[vltest::XSIZE] = 1024;
    old1D[vltest::QUADFLAG] = 1;
    // A 3D plane range of one plane.
    std::vector<float> range = stream3D();
    range[vltest::F3SIZE] = 4;
    range[F3QUAD] = 0;
    range[FIRSTPLANE] = range[LASTPLANE] = 2;
    range[COUNT0] = 4;
    const std::vector<float> nullHeader(512, 0.0f);

    const std::pair<const char *, const std::vector<float> *> cases[] = {
        {"real", &realData}, {"complex X", &complexX}, {"interleaved Y", &interleaved}, {"paired Y", &paired},
        {"old 1D", &old1D},  {"plane range", &range},  {"null header", &nullHeader}};
    for (const auto &[name, h] : cases) EXPECT_EQ(problem(*h), "") << name;
    EXPECT_EQ(checkHdrWords(realData.data(), "Test"), 0);
}

}  // namespace
