// The link's texts written by hand: registry values, command and result
// records, name candidates, and the cutting of received scripts.
#include <gtest/gtest.h>

#include <string>

#include "display/toolkit/tkcmnd.h"
#include "display/toolkit/tkipc.h"

namespace {

using namespace std::string_literals;
using namespace vl;
using namespace vl::tkipc;

TEST(TkRegistryText, EntriesEndAtAnEmptyEntryOrTheData) {
    const std::string value =
        "1a00004 lumsket\0"
        "1c00002 my interp\0"
        "ff\0\0"
        "2 hidden\0"s;
    auto entries = parseRegistry(value);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].window, 0x1a00004ul);
    EXPECT_EQ(entries[0].name, "lumsket");
    EXPECT_EQ(entries[1].name, "my interp");  // everything after the first blank
    EXPECT_EQ(entries[1].offset, 16u);
    EXPECT_EQ(entries[2].window, 0xfful);
    EXPECT_EQ(entries[2].name, "");  // no blank, no name
    EXPECT_EQ(joinRegistry(entries),
              "1a00004 lumsket\0"
              "1c00002 my interp\0"
              "ff\0"s);

    // A last entry without its NUL stops at the end of the data.
    auto cut = parseRegistry(
        "3 a\0"
        "4 b"s);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].name, "b");
    EXPECT_TRUE(parseRegistry("\0"
                              "5 x\0"s)
                    .empty());
    EXPECT_EQ(registryEntryText(0x2e00001, "brannel"), "2e00001 brannel\0"s);
}

TEST(TkRegistryText, CandidateNames) {
    struct Case {
        const char *request;
        int n;
        const char *name;
    };
    const Case cases[] = {
        {"lumsket%03d", 1, "lumsket001"},
        {"lumsket%03d", 12, "lumsket012"},
        {"disp%d", 32, "disp32"},
        {"brannel", 1, "brannel"},
        {"brannel", 2, "brannel #2"},
        {"", 1, ""},
        {"", 3, " #3"},
        {"a%db%d", 1, "a%db%d"},
        {"a%db%d", 2, "a%db%d #2"},
        // A single '%' that starts no integer conversion is never a format:
        // names come from command lines and other clients.
        {"x%s", 1, "x%s"},
        {"x%n", 2, "x%n #2"},
        {"x%", 1, "x%"},
        {"100%%", 2, "100%% #2"},
    };
    for (const auto &c : cases) EXPECT_EQ(candidateName(c.request, c.n), c.name) << c.request << " " << c.n;

    // Names past 63 characters are refused rather than cut into another
    // instance's name.
    EXPECT_EQ(candidateName(std::string(63, 'n'), 1), std::string(63, 'n'));
    EXPECT_EQ(candidateName(std::string(62, 'n'), 2), "");
    EXPECT_EQ(candidateName(std::string(60, 'n') + "%d", 5), std::string(60, 'n') + "5");
    EXPECT_EQ(candidateName(std::string(62, 'n') + "%d", 10), "");
}

TEST(TkRecordText, CommandAndResultBytes) {
    EXPECT_EQ(commandRecord(0x3a0001, 1, "brannel", "puts hi"), "\0c\0-r 3a0001 1\0-n brannel\0-s puts hi\0\0"s);
    EXPECT_EQ(resultRecord("okay", 12), "\0r\0-r okay\0-s 12\0"s);
    EXPECT_EQ(olderResultRecord(0x1f, std::string("done"), 0), "R 1f 0 done\0"s);
    EXPECT_EQ(olderResultRecord(0x1f, std::nullopt, 1), "R 1f 0 1\0"s);
}

TEST(TkRecordText, CommValues) {
    // Two command records, one result record between them, options in any
    // order and unknown options skipped.
    const std::string two =
        "\0c\0-r 2a 7\0-n me\0-s first\0\0"
        "\0r\0-r x\0-s 3\0"
        "\0c\0-s second line\nmore\0-x y\0-r 2b 8\0\0"s;
    auto content = parseComm(two);
    ASSERT_EQ(content.commands.size(), 2u);
    EXPECT_EQ(content.commands[0].script, "first");
    EXPECT_EQ(content.commands[0].window, 0x2aul);
    EXPECT_EQ(content.commands[0].serial, 7);
    EXPECT_EQ(content.commands[1].script, "second line\nmore");
    EXPECT_EQ(content.commands[1].window, 0x2bul);
    EXPECT_EQ(content.commands[1].serial, 8);

    // Without "-s" nothing is run; without "-r" there is no one to answer.
    auto bare = parseComm("\0c\0-r 2a 9\0\0\0c\0-s lone"s);
    ASSERT_EQ(bare.commands.size(), 2u);
    EXPECT_FALSE(bare.commands[0].hasScript);
    EXPECT_TRUE(bare.commands[1].hasScript);
    EXPECT_EQ(bare.commands[1].script, "lone");  // no NUL at the end of the data
    EXPECT_EQ(bare.commands[1].window, 0ul);

    auto older = parseComm("C1e 1f junk|set a 1\0"s);
    ASSERT_EQ(older.commands.size(), 1u);
    EXPECT_TRUE(older.commands[0].older);
    EXPECT_EQ(older.commands[0].window, 0x1eul);
    EXPECT_EQ(older.commands[0].serial, 0x1f);
    EXPECT_EQ(older.commands[0].script, "set a 1");
    EXPECT_FALSE(parseComm("C1e 1f no bar\0"s).commands[0].hasScript);

    EXPECT_EQ(parseComm("R 1f 0 fine\0"s).olderResult, "R 1f 0 fine");
    EXPECT_TRUE(parseComm("x junk"s).commands.empty());
    EXPECT_TRUE(parseComm("\0"s).commands.empty());
    EXPECT_TRUE(parseComm("").commands.empty());
}

TEST(TkScriptText, CommandsOfAScript) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitScript("getCont\ngetHi"), (V{"getCont", "getHi"}));
    EXPECT_EQ(splitScript("getCont\ngetHi\n"), (V{"getCont", "getHi"}));
    EXPECT_EQ(splitScript("one"), (V{"one"}));
    EXPECT_EQ(splitScript("\nx"), (V{"", "x"}));

    // Line feeds inside a binary block start no command; the count is of
    // the bytes after the bar, and the byte after them is passed over too.
    const std::string block = "recvSlice 1 _BEGIN_BINARY_DATA_ 5|a\nb\nc \nnext";
    EXPECT_EQ(splitScript(block), (V{"recvSlice 1 _BEGIN_BINARY_DATA_ 5|a\nb\nc ", "next"}));

    // A count past the end, or no bar: the scan stops at the script's end.
    EXPECT_EQ(splitScript("x _BEGIN_BINARY_DATA_ 999|ab\ncd"), (V{"x _BEGIN_BINARY_DATA_ 999|ab\ncd"}));
    EXPECT_EQ(splitScript("x _BEGIN_BINARY_DATA_ 3 no bar\ny"), (V{"x _BEGIN_BINARY_DATA_ 3 no bar\ny"}));
    EXPECT_EQ(get_next_command("a\n"), std::string_view::npos);
}

TEST(TkEvents, NamesAndCodes) {
    EXPECT_STREQ(getROIEventName(-666), "BAD_EVENT");
    EXPECT_STREQ(getROIEventName(-6), "NMR_BAD_EVENT");
    EXPECT_STREQ(getROIEventName(-10), "FILE");
    EXPECT_EQ(getROIEventID("menu_item"), -4);
    EXPECT_EQ(getROIEventID("Mouse_Sel"), -3);
    EXPECT_EQ(getROIEventID("NOPE"), BAD_EVENT);
}

TEST(TkLog, LineForm) {
    char *text = nullptr;
    size_t size = 0;
    FILE *log = open_memstream(&text, &size);
    const char *words[] = {"setLoc", "two words", "3"};
    send_to_log(3, words, log, "< ");
    send_to_log2("> MENU_ITEM 2 x", log);
    send_to_log(3, words, nullptr, "< ");
    fclose(log);
    EXPECT_EQ(std::string(text, size), "< setLoc 'two words' 3\n> MENU_ITEM 2 x\n");
    free(text);
}

TEST(TkPoints, RescalingBetweenAxes) {
    struct Case {
        int p, s, i, t, j, expected;
    };
    const Case cases[] = {
        {1, 512, 0, 1024, 0, 1},     {512, 512, 0, 1024, 0, 1024},  // ends map to ends
        {1, 1, 0, 100, 0, 1},        {2, 1, 0, 100, 0, 100},        // a size below 2 counts as 2
        {256, 511, 0, 1021, 0, 511},                                // 1 + 1020*255/510
        {1, 64, 0, 128, 1, 1},       {64, 64, 0, 128, 1, 127},      // plain to interleaved: odd rows
        {33, 65, 0, 128, 1, 63},                                    // c = 1 + 63*32/64 = 32
        {1, 128, 1, 64, 0, 1},       {127, 128, 1, 64, 0, 64},      // interleaved to plain
        {128, 128, 1, 64, 0, 64},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pnt2pnt(c.p, c.s, c.i, c.t, c.j), c.expected) << c.p << " " << c.s << " " << c.t;
    for (int p = 1; p <= 64; p++) EXPECT_EQ(pnt2pnt(p, 64, 0, 256, 1) % 2, 1) << p;
}

}  // namespace
