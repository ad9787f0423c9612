// Colour ids, the colour database and the RGB/HSV conversions, with the
// values worked out by hand from the colour models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/gencolor.h"
#include "graphics/rgbhsv.h"
#include "shellrun.h"
#include "testutil.h"

namespace vl {
namespace {

// Direct ids are 0x100000 plus the 24-bit RGB value, so they start far above the small built-in
// indices. White gives 0x100000 + 0xffffff = 0x10FFFFF, the value that over-long hex input is held
// to. The result -1 covers "Multi" and "NONE" as well as an unknown name, so it can't tell them
// apart.
TEST(ColourIDs, WordsGiveBuiltInDatabaseAndDirectIds) {
    struct Case {
        const char *word;
        int id;
    };
    const Case cases[] = {
        {"#ff8000", 0x100000 + 0xff8000},  // direct colour
        {"#fff", 0},                       // too short for a direct colour
        {"#1ffffff", 0x10FFFFF},           // seven digits hold to white
        {"Multi", -1},
        {"NONE", -1},
        {"Orange", 2},  // built-in names ignore case
        {"white", 13},
        {"mauve", -1},
    };
    for (const Case &c : cases) EXPECT_EQ(getColorIDFromName(c.word, defColorDBase, kBuiltinColors), c.id) << c.word;
}

TEST(ColourIDs, DirectIdsGiveTheirBytesAndBuiltInIdsNone) {
    int r, g, b;
    EXPECT_EQ(getRGBFromColorID(getColorIDFromHex("#ff8000"), &r, &g, &b), 1);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 128, 0}));
    // A built-in id returns 0 but still writes the outputs: the variables hold 255, 128, 0 from
    // the call before, so the zeros must come from this one.
    EXPECT_EQ(getRGBFromColorID(13, &r, &g, &b), 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    // Ids past white are held at white instead of spilling into a ninth bit of a channel.
    EXPECT_EQ(getRGBFromColorID(0x10FFFFF + 5, &r, &g, &b), 1);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
}

TEST(ColourIDs, OptionParsersStoreReportOrSubstitute) {
    std::vector<std::string> words = {"cmd", "-fg", "blue", "-bg", "none", "-c", "mauve", "-h", "#102030"};
    std::vector<char *> argv;
    // The argument vector points into the strings themselves, so words must stay alive and
    // unchanged for as long as argv is used.
    for (auto &w : words) argv.push_back(w.data());
    const int argc = static_cast<int>(argv.size());
    int id = 7;
    // A missing option counts as success and leaves the caller's default in place.
    EXPECT_EQ(colorArgD2(argc, argv.data(), "-missing", defColorNames, &id), 0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(colorArgD2(argc, argv.data(), "-fg", defColorNames, &id), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(colorArgD2(argc, argv.data(), "-bg", defColorNames, &id), -1);
    EXPECT_EQ(id, -1);
    // The known value shows that an unknown colour returns 1 without touching the id, whereas
    // "none" above stored -1.
    id = 4;
    EXPECT_EQ(colorArgD2(argc, argv.data(), "-c", defColorNames, &id), 1);
    EXPECT_EQ(id, 4);
    // The checked forms substitute black for what they refuse.
    id = 9;
    EXPECT_EQ(colorArgD(argc, argv.data(), "-bg", defColorNames, &id), 1);
    EXPECT_EQ(id, 0);
    // This form refuses direct colours too: "#102030" becomes 0 here, while colorArgD accepts the
    // same word just below.
    EXPECT_EQ(colorArgDNE(argc, argv.data(), "-h", defColorNames, &id), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(colorArgD(argc, argv.data(), "-h", defColorNames, &id), 0);
    EXPECT_EQ(id, 0x100000 + 0x102030);
    EXPECT_EQ(colorArgDN(argc, argv.data(), "-fg", defColorDBase, kBuiltinColors, &id), 0);
    EXPECT_EQ(id, 5);
}

// Of the six lines written, two are comments and "0 0" has too few fields, which leaves three
// entries. Index and pixel count entries, not lines, so Navy on the sixth line gets 2.
TEST(ColourDatabase, EntriesTakeTheFirstNameWordAndSkipComments) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("rgb.txt"),
                      "! header line that is no entry\n# comment 1 2 3 x\n255 250 250\t\tsnow\n"
                      "248 248 255\t\tghost white\n0 0\n  10 20 30 Navy\n");
    ColorEntry *table = nullptr;
    int count = 0;
    ASSERT_EQ(rdColors(&table, &count, dir.file("rgb.txt").c_str()), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(table[0].name, "snow");
    EXPECT_FLOAT_EQ(table[0].red, 1.0f);
    EXPECT_FLOAT_EQ(table[0].green, 250 / 255.0f);
    EXPECT_STREQ(table[1].name, "ghost");
    EXPECT_EQ(table[2].index, 2);
    EXPECT_EQ(table[2].pixel, 2u);
    EXPECT_EQ(findColor("navy", table, count), &table[2]);
    // "ghost white" was stored as "ghost", so its second word finds nothing.
    EXPECT_EQ(findColor("white", table, count), nullptr);
    // A name's id is its position in the file.
    EXPECT_EQ(getColorIDFromName("GHOST", table, count), 1);
    freeColors(table, count);

    vltest::writeText(dir.file("none.txt"), "# only\n# comments\n");
    // A file without entries succeeds and resets both outputs, replacing the pointer that
    // freeColors has just released.
    EXPECT_EQ(rdColors(&table, &count, dir.file("none.txt").c_str()), 0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rdColors(&table, &count, dir.file("missing.txt").c_str()), 1);
}

TEST(ColourModels, HSVToRGBByTheSixSectors) {
    struct Case {
        float h, s, v;
        unsigned short r, g, b;
    };
    // Hue is a fraction of a turn. For 1.25 the whole turn drops out, 0.25 * 6 = 1.5 falls halfway
    // through sector 1, and red is 1 - 0.5 = 0.5, or 32767.5 rounded to 32768. A value of 2 is
    // held to 1.
    const Case cases[] = {
        {0, 1, 1, 65535, 0, 0},
        {1.0f / 3, 1, 1, 0, 65535, 0},
        {2.0f / 3, 1, 1, 0, 0, 65535},
        {0.5f, 1, 1, 0, 65535, 65535},
        {1.25f, 1, 1, 32768, 65535, 0},
        {-1, 1, 1, 65535, 0, 0},
        {0, 0, 0.5f, 32768, 32768, 32768},
        {0.25f, 0, 2, 65535, 65535, 65535},
        // sector 4 (h = 0.75): red t = 0.5 v, green p = 0, blue v
        {0.75f, 1, 1, 32768, 0, 65535},
    };
    for (const Case &c : cases) {
        unsigned short r, g, b;
        hsv2rgb(&r, &g, &b, c.h, c.s, c.v);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.h << " " << c.s << " " << c.v;
    }
    char text[8];
    // The hex form truncates where hsv2rgb rounds: 0.5 * 255 = 127.5 becomes 127, or 0x7f. The
    // buffer needs eight characters: the hash, six digits and the terminator.
    EXPECT_EQ(hsv2rgbhex(text, 0, 0, 0.5f), 8355711);
    EXPECT_STREQ(text, "#7f7f7f");
}

TEST(ColourModels, RoundTripsThroughHSV) {
    // The multipliers scatter the channels over the 16-bit range, and i = 0 adds black, which has
    // no hue of its own. With i below 64 the largest product is about 82 million, well inside an
    // int.
    for (int i = 0; i < 64; i++) {
        const unsigned short r = static_cast<unsigned short>((i * 7919) % 65536);
        const unsigned short g = static_cast<unsigned short>((i * 104729) % 65536);
        const unsigned short b = static_cast<unsigned short>((i * 1299709) % 65536);
        float h, s, v;
        rgb2hsv(r, g, b, &h, &s, &v);
        unsigned short r2, g2, b2;
        hsv2rgb(&r2, &g2, &b2, h, s, v);
        EXPECT_NEAR(r2, r, 2);
        EXPECT_NEAR(g2, g, 2);
        EXPECT_NEAR(b2, b, 2);
    }
}

TEST(ColourModels, ShellCommandsConvertAndShowUsage) {
    vltest::TempDir dir;
    // Decimal channels are divided by 256, so 255 shows as 0.996, while the hex form of the same
    // red gives 1.000. The angle brackets make an empty result visible as "<>" in the output.
    const auto r = shelltest::runScript(dir, R"tcl(
puts [rgb2hsv 255 0 0]
puts [rgb2hsv #ff0000]
puts [rgb2hsv 0 0 0]
puts [rgb2hsv 0 255 0]
puts [rgb2hsv ff0000]
puts "<[rgb2hsv 1 2]>"
puts [hsv2rgb 0 1 1]
puts [hsv2rgb 0 1 1 -int]
puts [hsv2rgb 0.5 1 1]
puts "<[hsv2rgb -help]>"
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "0.000 1.000 0.996", "0.000 1.000 1.000",
        "0.000 0.000 0.000", "0.333 1.000 0.996",
        "0.000 0.000 0.000", "<>",
        "#ff0000",           "255 0 0",
        "#00ffff",           "<>",
    };
    EXPECT_EQ(shelltest::lines(r.out), expected);
    EXPECT_TRUE(shelltest::contains(r.err, " rgb2hsv #rgbHexCode")) << r.err;
    EXPECT_TRUE(shelltest::contains(r.err, " hsv2rgb hue saturation value [-int]")) << r.err;
}

}  // namespace
}  // namespace vl
