// plorimet on files written here: words set by location or by header flag,
// refused locations, series and headers in the other byte order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// A 2D file: complex X of 4 points, real Y of 3 rows.
std::vector<float> plainHeader() { return makeHeader({.x = 4, .y = 3, .complexX = true, .stream = false}); }

}  // namespace

TEST(Plorimet, SetsWordsByLocation) {
    TempDir dir;
    writeVl(dir.file("f.ft2"), plainHeader(), ramp(24));
    RunResult r = runIn(dir, "plorimet f.ft2 100 2048");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "f.ft2 fdata[100] Old: 4 New: 2048\n");
    VlData f = readVl(dir.file("f.ft2"));
    EXPECT_EQ(f.hdr[99], 2048.0f);
    EXPECT_EQ(f.data, ramp(24));

    r = runIn(dir, "echo 77 | plorimet f.ft2 100 ASK 5");
    EXPECT_EQ(r.err, "Enter fdata(100): f.ft2 fdata[100] Old: 2048 New: 77\n");
    EXPECT_EQ(readVl(dir.file("f.ft2")).hdr[99], 77.0f);

    // Too few words for a change: the usage, and the file as it was.
    auto before = readBytes(dir.file("f.ft2"));
    r = runIn(dir, "plorimet f.ft2 100");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("Set Values in Vorlund-Format Header (FDATA):\n"
                          " plorimet inName [fdataLoc1 val1 ...] [options] (Values on Command Line).\n",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(readBytes(dir.file("f.ft2")), before);

    r = runIn(dir, "plorimet f.ft2 -xSW 1234");
    EXPECT_EQ(r.status, 0) << r.err;
    VlData g = readVl(dir.file("f.ft2"));
    EXPECT_EQ(g.axis(AxisWord::SW, 1), 1234.0f);
}

TEST(Plorimet, BadLocationsChangeNothing) {
    for (const char *loc : {"0", "513"}) {
        TempDir dir;
        writeVl(dir.file("f.ft2"), plainHeader(), ramp(24));
        auto before = readBytes(dir.file("f.ft2"));
        RunResult r = runIn(dir, std::string("plorimet f.ft2 100 9 ") + loc + " 1");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(std::string("Plorimet Error: bad FDATA location ") + loc + ".\n"), std::string::npos);
        EXPECT_NE(r.err.find("No changes made to f.ft2\n"), std::string::npos);
        EXPECT_EQ(readBytes(dir.file("f.ft2")), before);
    }
}

TEST(Plorimet, SeriesAndByteOrder) {
    TempDir dir;
    for (int k = 1; k <= 5; k++) writeVl(dir.file("p00" + std::to_string(k) + ".ft2"), plainHeader(), ramp(24));
    RunResult r = runIn(dir, "plorimet p%03d.ft2 479 2.5");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    for (int k = 1; k <= 5; k++) EXPECT_EQ(readVl(dir.file("p00" + std::to_string(k) + ".ft2")).hdr[478], 2.5f);

    RunResult missing = runIn(dir, "plorimet q%03d.ft2 479 2.5");
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find("Plorimet Error finding file q001.ft2\n"), std::string::npos);

    // A header in the other byte order is written back in that order.
    writeBytes(dir.file("sw.ft2"), fileBytes(plainHeader(), ramp(24), true));
    r = runIn(dir, "plorimet sw.ft2 100 8");
    EXPECT_EQ(r.status, 0) << r.err;
    auto expected = plainHeader();
    expected[99] = 8;
    EXPECT_EQ(readBytes(dir.file("sw.ft2")), fileBytes(expected, ramp(24), true));
}
