#include "core/stralloc.h"
#include "core/memory.h"

#include "tally.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using vltest::inUse;

// The four parts of a growing string over a 16-byte initial buffer.
struct Growing {
    char buffer[16];
    char *str = nullptr;
    int capacity = 0;
    Growing() { vl::strAllocInit(&str, buffer, sizeof buffer, &capacity); }
    ~Growing() { vl::strAllocFree(&str, buffer, sizeof buffer, &capacity); }
    char *cat(const char *t) { return vl::strcatAlloc(&str, t, buffer, sizeof buffer, &capacity); }
    char *pcat(const char *t) { return vl::strpcatAlloc(&str, t, buffer, sizeof buffer, &capacity); }
    char *cpy(const char *t) { return vl::strcpyAlloc(&str, t, buffer, sizeof buffer, &capacity); }
};

TEST(GrowingString, StaysInBufferUntilNeedPlusTwoReachesCapacity) {
    const long before = inUse();
    Growing g;
    g.cat("0123456789");
    EXPECT_EQ(g.str, g.buffer);
    EXPECT_EQ(g.capacity, 16);

    g.cat("abcde");  // need 15: 15 + 2 >= 16
    EXPECT_NE(g.str, g.buffer);
    EXPECT_EQ(g.capacity, 1040);
    EXPECT_STREQ(g.str, "0123456789abcde");
    EXPECT_EQ(inUse() - before, 1040);

    vl::strAllocFree(&g.str, g.buffer, sizeof g.buffer, &g.capacity);
    EXPECT_EQ(g.str, g.buffer);
    EXPECT_EQ(g.capacity, 16);
    EXPECT_EQ(inUse(), before);
}

TEST(GrowingString, LargeAppendJumpsPastTheStepAndHeapGrowthKeepsText) {
    const long before = inUse();
    {
        Growing g;
        const std::string big(2000, 'x');
        g.cat(big.c_str());
        EXPECT_EQ(g.capacity, 3026);
        EXPECT_EQ(std::string(g.str), big);

        // Growing on the heap goes through the re-allocator in 1024 steps.
        const std::string more(1500, 'y');
        g.cat(more.c_str());
        EXPECT_EQ(g.capacity, 3026 + 1024);
        EXPECT_EQ(std::string(g.str), big + more);
    }
    EXPECT_EQ(inUse(), before);
}

TEST(GrowingString, PrependAndReplace) {
    Growing g;
    g.cat("cd");
    EXPECT_STREQ(g.pcat("ab"), "abcd");

    // Prepending across the move to the heap keeps both parts.
    const std::string head(40, 'h');
    EXPECT_EQ(std::string(g.pcat(head.c_str())), head + "abcd");

    EXPECT_STREQ(g.cpy("new"), "new");
    EXPECT_STREQ(g.cat(nullptr), "new");
}

TEST(GrowingString, NullAddressesAreReported) {
    char buffer[8];
    int capacity = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::strcatAlloc(nullptr, "x", buffer, 8, &capacity), nullptr);
    EXPECT_EQ(vl::strcpyAlloc(nullptr, "x", buffer, 8, &capacity), nullptr);
    EXPECT_EQ(vl::fgetsAlloc(nullptr, &capacity, stdin, buffer, 8, buffer, 8), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("StrCatAlloc Error: Null pointer.\n"), std::string::npos);
    EXPECT_NE(err.find("StrCpyAlloc Error: Null pointer.\n"), std::string::npos);
    EXPECT_NE(err.find("FGetSAlloc Error: Null pointer.\n"), std::string::npos);
}

TEST(GrowingString, FgetsReadsWholeLinesThroughASmallScratch) {
    vltest::TempDir dir;
    const std::string longLine(3000, 'q');
    vltest::writeText(dir.file("t"), longLine + "\nsecond\nlast");
    FILE *fp = std::fopen(dir.file("t").c_str(), "r");
    ASSERT_NE(fp, nullptr);

    char buffer[16], scratch[8];
    char *line = nullptr;
    int capacity = 0;
    auto next = [&] { return vl::fgetsAlloc(&line, &capacity, fp, scratch, sizeof scratch, buffer, sizeof buffer); };

    ASSERT_NE(next(), nullptr);
    EXPECT_EQ(std::string(line), longLine + "\n");
    ASSERT_NE(next(), nullptr);
    EXPECT_STREQ(line, "second\n");
    char *last = next();
    EXPECT_STREQ(last, "last");
    EXPECT_EQ(last, line);
    EXPECT_EQ(next(), nullptr);
    std::fclose(fp);
    vl::strAllocFree(&line, buffer, sizeof buffer, &capacity);

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::fgetsAlloc(&line, &capacity, stdin, scratch, 2, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FGetSAlloc Error: Buffer too small.\n");
}

// Lines around the reader's piece (1022 characters of its 1024-byte scratch)
// and its 1024-byte initial buffer, and one of several megabytes, the last
// without a line end: each comes back whole, every character in its place
// (the text repeats every 93 characters, so a piece put anywhere but at the
// end of the line so far shows), with its line end.
TEST(LineReader, ReadsLinesOfEveryLengthWhole) {
    auto text = [](size_t n) {
        std::string t(n, ' ');
        for (size_t i = 0; i < n; i++) t[i] = static_cast<char>('!' + i % 93);
        return t;
    };
    const size_t lengths[] = {0, 1, 1020, 1021, 1022, 1023, 1024, 2042, 2043, 2044, 2045, 3066, 6u << 20, 5, 1022};
    std::string file;
    for (size_t n : lengths) file += text(n) + "\n";
    file.pop_back();
    vltest::TempDir dir;
    vltest::writeText(dir.file("t"), file);

    const long before = inUse();
    {
        FILE *fp = std::fopen(dir.file("t").c_str(), "r");
        ASSERT_NE(fp, nullptr);
        vl::LineReader reader;
        const size_t last = std::size(lengths) - 1;
        for (size_t k = 0; k <= last; k++) {
            SCOPED_TRACE(lengths[k]);
            const char *line = reader.next(fp);
            ASSERT_NE(line, nullptr);
            const std::string got(line);
            ASSERT_EQ(got.size(), lengths[k] + (k < last));
            EXPECT_TRUE(got == text(lengths[k]) + (k < last ? "\n" : ""));
        }
        EXPECT_EQ(reader.next(fp), nullptr);
        EXPECT_FALSE(reader.failed());
        std::fclose(fp);
    }
    EXPECT_EQ(inUse(), before);

    int count = 0, error = 0;
    vl::TextLineList list = vl::rdText(dir.file("t").c_str(), &count, &error);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(count, static_cast<int>(std::size(lengths)));
    for (int k = 0; k < count; k++) EXPECT_TRUE(list[k] == text(lengths[k])) << lengths[k];
    vl::freeText(list);
}

// A NUL byte inside a line: the line's text ends there, the rest of it up
// to the newline is passed over, and the next line is a line of its own, for
// the line reader, the whole-file readers and the line counter alike. The
// NULs sit before and beyond the reader's first piece of 1022 characters and
// on both sides of its end, and the rest they hide spans several pieces.
TEST(LineReader, NulByteEndsTheTextOfItsLineAndNoMore) {
    using namespace std::string_literals;
    const std::string a1021(1021, 'a'), b1500(1500, 'b'), c3000(3000, 'c');
    const struct Case {
        const char *name;
        std::string file;
        std::vector<std::string> lines;  // as read, line ends removed
        int newlines;
    } cases[] = {
        {"mid-line", "2 b\0junk 0.7\n3 c 0.9\n"s, {"2 b", "3 c 0.9"}, 2},
        {"before its newline", "x\0\ny\n"s, {"x", "y"}, 2},
        {"lines of nothing but NUL", "\0\n\0\0\nlast"s, {"", "", "last"}, 2},
        {"in the last line, no newline", "one\ntwo\0three"s, {"one", "two"}, 1},
        {"closing the first piece", a1021 + "\0\nnext\n"s, {a1021, "next"}, 2},
        {"opening the second piece", a1021 + "a\0\nnext\n"s, {a1021 + "a", "next"}, 2},
        {"hiding pieces", "head\0"s + c3000 + "\nnext\n", {"head", "next"}, 2},
        {"in a later piece", b1500 + "\0"s + c3000 + "\nnext", {b1500, "next"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vltest::TempDir dir;
        vltest::writeText(dir.file("t"), c.file);

        FILE *fp = std::fopen(dir.file("t").c_str(), "r");
        ASSERT_NE(fp, nullptr);
        {
            vl::LineReader reader;
            for (size_t k = 0; k < c.lines.size(); k++) {
                const char *line = reader.next(fp);
                ASSERT_NE(line, nullptr) << k;
                const bool ended = static_cast<int>(k) < c.newlines;
                EXPECT_EQ(std::string(line), c.lines[k] + (ended ? "\n" : "")) << k;
            }
            EXPECT_EQ(reader.next(fp), nullptr);
        }
        std::fclose(fp);

        int count = -1, error = -1;
        vl::TextLineList list = vl::rdText(dir.file("t").c_str(), &count, &error);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(count, static_cast<int>(c.lines.size()));
        for (int k = 0; k < count; k++) EXPECT_EQ(std::string(list[k]), c.lines[static_cast<size_t>(k)]) << k;
        vl::freeText(list);

        EXPECT_EQ(vl::cntText(dir.file("t").c_str(), &count), 0);
        EXPECT_EQ(count, c.newlines);
    }
}

// How the line readers take a file whose reading fails after `linesBefore`
// lines, as bits of what went wrong (0: nothing): the line reader gives
// those lines and then no more, and says that it failed; the whole-file
// readers give nothing, with the error -1.
int failedReadFaults(const std::string &path, size_t linesBefore) {
    int faults = 0;
    FILE *fp = std::fopen(path.c_str(), "r");
    if (!fp) return 1;
    {
        vl::LineReader reader;
        size_t lines = 0;
        while (reader.next(fp)) lines++;
        if (lines != linesBefore) faults |= 2;
        if (!reader.failed()) faults |= 4;
        if (reader.next(fp) != nullptr) faults |= 8;
    }
    std::rewind(fp);
    int count = -1, bytes = -1, error = 0;
    if (vl::TextLineList list = vl::rdText2(fp, &count, nullptr, 0, &error)) {
        vl::freeText(list);
        faults |= 16;
    }
    if (error != -1) faults |= 16;
    std::fclose(fp);
    error = 0;
    if (vl::TextLineList list = vl::rdText(path.c_str(), &count, &error)) {
        vl::freeText(list);
        faults |= 32;
    }
    if (error != -1 || count != 0) faults |= 32;
    error = 0;
    if (char *text = vl::rdTextC(path.c_str(), &count, &bytes, &error)) {
        vl::unAlloc64("rdText", text, bytes);
        faults |= 64;
    }
    if (error != -1 || count != 0) faults |= 64;
    return faults;
}

// A read that fails is no end of the file. A read error (a folder opened as
// a file): no lines at all, and the line counter fails as well.
TEST(LineReader, AReadErrorIsNoEndOfTheFile) {
    vltest::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const long before = inUse();
    EXPECT_EQ(failedReadFaults(dir.file("folder"), 0), 0);
    EXPECT_EQ(inUse(), before);
    int count = -1;
    EXPECT_EQ(vl::cntText(dir.file("folder").c_str(), &count), 1);
}

// A line that memory cannot hold (in a child whose address space is capped
// a little above its use) fails the read after the lines before it, with
// the growing string's message, where it once ended the lines as the end
// of the file does. (The tally keeps a refused request, so it is not
// compared here.)
TEST(LineReader, ALineThatMemoryCannotHoldFailsTheRead) {
    vltest::TempDir dir;
    vltest::writeLongText(dir.file("long"), "first\n", 'x', 64 << 20, "\nlast\n");
    std::string err;
    const int faults = vltest::inCappedChild([&] { return failedReadFaults(dir.file("long"), 1); }, 16 << 20, err);
    if (faults < 0) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(faults, 0);
    EXPECT_NE(err.find("StrCatAlloc Error: realloc failed.\n"), std::string::npos) << err;
}

TEST(TempBuffer, ExpandsOnDemandAndReturnsToTheStaticArea) {
    const long before = inUse();
    char *small = vl::ctempAlloc(100);
    ASSERT_NE(small, nullptr);
    EXPECT_STREQ(small, "");

    testing::internal::CaptureStderr();
    char *big = vl::ctempAlloc(5000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Expanding to 5000\n");
    ASSERT_NE(big, nullptr);
    std::memset(big, 'z', 5000);
    big[5000] = '\0';
    EXPECT_EQ(inUse() - before, 5001);
    EXPECT_EQ(vl::ctempAlloc(10), big);  // no shrinking between calls

    vl::ctempFree();
    EXPECT_EQ(inUse(), before);
    EXPECT_EQ(vl::ctempAlloc(10), small);
}

TEST(TextFile, RdTextKeepsLastLineWithoutNewlineAndBalancesTheTally) {
    vltest::TempDir dir;
    const std::string longLine(1500, 'L');
    vltest::writeText(dir.file("t"), "one\n" + longLine + "\nthree");
    const long before = inUse();
    int count = -1, error = -1;
    vl::TextLineList list = vl::rdText(dir.file("t").c_str(), &count, &error);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(list[0], "one");
    EXPECT_EQ(std::string(list[1]), longLine);
    EXPECT_STREQ(list[2], "three");
    EXPECT_EQ(list[3], nullptr);
    vl::freeText(list);
    EXPECT_EQ(inUse(), before);

    EXPECT_EQ(vl::rdText(dir.file("missing").c_str(), &count, &error), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, -1);
}

TEST(TextFile, RdText2StopsAtTheStopLineInAnyCaseAndLeavesTheRest) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("t"), "alpha\nbeta\nend\nafter\n");
    FILE *fp = std::fopen(dir.file("t").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int count = 0, error = 0;
    testing::internal::CaptureStderr();
    vl::TextLineList list = vl::rdText2(fp, &count, "END", 1, &error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "alpha\nbeta\nend\n");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(list[2], "end");
    EXPECT_EQ(list[3], nullptr);
    char rest[16];
    ASSERT_NE(std::fgets(rest, sizeof rest, fp), nullptr);
    EXPECT_STREQ(rest, "after\n");
    vl::freeText(list);

    // At the end of the stream there is no list at all.
    EXPECT_EQ(vl::rdText2(fp, &count, nullptr, 0, &error), nullptr);
    EXPECT_EQ(count, 0);
    std::fclose(fp);
}

TEST(TextFile, RdText2GrowsPastManyLinesWithABalancedTally) {
    vltest::TempDir dir;
    std::string text;
    for (int i = 0; i < 600; i++) text += "line " + std::to_string(i) + "\n";
    vltest::writeText(dir.file("t"), text);
    const long before = inUse();
    FILE *fp = std::fopen(dir.file("t").c_str(), "r");
    int count = 0, error = 0;
    vl::TextLineList list = vl::rdText2(fp, &count, nullptr, 0, &error);
    std::fclose(fp);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 600);
    EXPECT_STREQ(list[599], "line 599");
    EXPECT_EQ(list[600], nullptr);
    vl::freeText(list);
    EXPECT_EQ(inUse(), before);
}

TEST(TextFile, RdTextCPacksLinesWithTheirEndsAndNuls) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("t"), "a\nbb\nc");
    int count = 0, bytes = 0, error = 0;
    char *text = vl::rdTextC(dir.file("t").c_str(), &count, &bytes, &error);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(count, 3);
    const char expected[] = "a\n\0bb\n\0c\0";  // plus the closing NUL of the literal
    ASSERT_EQ(bytes, static_cast<int>(sizeof expected));
    EXPECT_EQ(std::memcmp(text, expected, sizeof expected), 0);
    vl::unAlloc64("rdText", text, bytes);
}

TEST(TextFile, CntTextCountsNewlines) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("t"), std::string(3000, 'x') + "\nb\nno newline");
    int count = -1;
    EXPECT_EQ(vl::cntText(dir.file("t").c_str(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vl::cntText(dir.file("missing").c_str(), &count), 1);
}

TEST(TextFile, BuildListGivesWritableBuffers) {
    vl::TextLineList list = vl::buildList(3);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(list[i], nullptr);
        std::memset(list[i], 'a', 1023);
        vl::unAlloc64("rdText", list[i], 1024);
    }
    EXPECT_EQ(list[3], nullptr);
    vl::unAlloc64("rdText", list, 4 * sizeof(char *));
}

}  // namespace
