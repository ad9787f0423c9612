// THREAD stages run as real pipelines: the output of the child pipelines
// against the same pipeline run as a plain stage, byte for byte; the child
// count and its limits; the refusals; the script that is left behind (none).
#include <gtest/gtest.h>

#include <filesystem>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Files the children's script could have left in the directory.
std::vector<std::string> scriptsLeft(const TempDir &dir) {
    // Looks at the top level of the directory only and goes by the .com extension, so a script
    // left under another extension would not be noticed. The callers test only for an empty list,
    // which makes the unspecified order of directory entries harmless.
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".com") left.push_back(entry.path().filename().string());
    return left;
}

// One processing job written in two ways. In childWords a further "vorlund" word begins the next
// stage, while plain joins the same stages with shell pipes, as WindowThenFT shows.
struct SameAsStage {
    const char *name;
    // GoogleTest finds this by argument-dependent lookup and prints a failing case by its name
    // instead of dumping the bytes of the struct.
    friend void PrintTo(const SameAsStage &c, std::ostream *os) { *os << c.name; }
    std::vector<int> sizes;
    // Value for -threadCount. It has to divide the Y size, sizes[1], because uneven sharing is
    // refused: 24 rows among 8 children gives 3 each.
    int count;
    std::string childWords;  // after -thread
    std::string plain;       // the same processing as ordinary stages
};

class ThreadOutput : public ::testing::TestWithParam<SameAsStage> {};

TEST_P(ThreadOutput, ByteIdenticalToPlainStages) {
    const SameAsStage &c = GetParam();
    TempDir dir;
    writeData(dir, "fid", varyingFid(c.sizes));
    RUN_OK(dir, "cat fid | " + c.plain + " > want");
    RUN_OK(dir,
           "vorlund -fn THREAD -threadCount " + std::to_string(c.count) + " -thread " + c.childWords + " < fid > got");
    const auto want = vltest::readBytes(dir.file("want"));
    // Two outputs with nothing behind the 2048-byte header (512 words of four bytes) could also be
    // equal, so the reference must hold data before the comparison means anything.
    ASSERT_GT(want.size(), 2048u);
    // The header bytes are compared too, unlike in the child count test below, which starts after
    // them.
    EXPECT_EQ(vltest::readBytes(dir.file("got")), want);
    EXPECT_TRUE(scriptsLeft(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pipelines, ThreadOutput,
    ::testing::Values(SameAsStage{"FT", {64, 24}, 4, "vorlund -fn FT", "vorlund -fn FT"},
                      SameAsStage{"SineBell",
                                  {64, 24},
                                  3,
                                  "vorlund -fn SP -off 0.35 -end 0.98 -pow 2 -c 0.5",
                                  "vorlund -fn SP -off 0.35 -end 0.98 -pow 2 -c 0.5"},
                      SameAsStage{"WindowThenFT",
                                  {32, 24},
                                  8,
                                  "vorlund -fn EM -lb 4 vorlund -fn FT",
                                  "vorlund -fn EM -lb 4 | vorlund -fn FT"},
                      SameAsStage{"ZeroFillGrowsX", {32, 16}, 2, "vorlund -fn ZF -zf 1", "vorlund -fn ZF -zf 1"},
                      SameAsStage{"ThreeDimensions", {16, 8, 3}, 4, "vorlund -fn FT -inv", "vorlund -fn FT -inv"}));

// The -verb report names each child started.
int childrenStarted(const std::string &err) {
    int count = 0;
    // Counts occurrences of the marker, not lines. Searching on from at + 1 cannot count one
    // twice, since the marker does not overlap itself.
    for (size_t at = err.find("Thread: "); at != std::string::npos; at = err.find("Thread: ", at + 1)) count++;
    return count;
}

TEST(ThreadCount, ClampedToThirtyTwoAndToTheRows) {
    // Asking for 40 on 64 rows stops at the limit of 32, two rows each; asking for 8 on 4 rows
    // stops at one row each. A negative or absent count starts no children.
    const struct {
        std::vector<int> sizes;
        const char *asked;
        int started;
    } cases[] = {{{16, 64}, "40", 32}, {{16, 4}, "8", 4}, {{16, 4}, "-3", 0}, {{16, 4}, nullptr, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked ? c.asked : "no count");
        TempDir dir;
        writeData(dir, "fid", varyingFid(c.sizes));
        RUN_OK(dir, "vorlund -fn FT < fid > want");
        // A null asked leaves the option out altogether, and must not reach the string
        // concatenation.
        const std::string count = c.asked ? std::string(" -threadCount ") + c.asked : "";
        const auto r = RUN_OK(dir, "vorlund -fn THREAD -verb 1" + count + " -thread vorlund -fn FT < fid > got");
        EXPECT_EQ(childrenStarted(r.err), c.started);
        // Without children the stage passes its input through.
        const std::string want = c.started ? "want" : "fid";
        const auto wanted = vltest::readBytes(dir.file(want));
        const auto got = vltest::readBytes(dir.file("got"));
        // The three-iterator std::equal below takes its length from got alone, so a shorter wanted
        // would be read past its end.
        ASSERT_EQ(got.size(), wanted.size());
        EXPECT_TRUE(std::equal(got.begin() + 2048, got.end(), wanted.begin() + 2048));
        EXPECT_TRUE(scriptsLeft(dir).empty());
    }
}

TEST(ThreadRefusals, MessageNullHeaderAndNoScriptLeft) {
    // Rows are shared by Y size: 30 among 4 would be 7 each with 2 left over. In "rows changed"
    // each of two children gets 4 of the 8 rows, and the child's header edit turns that 4 into 3.
    const struct {
        const char *name;
        std::vector<int> sizes;
        std::string flags;  // before -thread
        std::string child;  // after -thread
        std::vector<std::string> messages;
        bool statusBytes = false;
    } cases[] = {
        {"whole planes",
         {16, 8},
         "-threadCount 2",
         "vorlund -fn TP",
         {"Vorlund Error: TP needs whole planes; it cannot run in a THREAD pipeline.\n",
          "Vorlund THREAD Error Reading Header.\n"}},
        {"rows lost",
         {16, 30},
         "-threadCount 4",
         "vorlund -fn FT",
         {"Vorlund THREAD Error: Y-Size 30 cannot be shared among 4 threads without losing rows.\n"}},
        {"unknown length",
         {16, 8},
         "-threadCount 2",
         "vorlund -fn FT",
         {"Vorlund THREAD Error: a stream of unknown length cannot be shared among threads.\n"},
         true},
        {"region",
         {16, 8},
         "-threadCount 2 -select 1 4",
         "vorlund -fn FT",
         {"Vorlund THREAD Error: -select cannot be used with threads; every vector must go through them.\n"}},
        {"rows changed",
         {16, 8},
         "-threadCount 2",
         "vorlund -fn NULL -fdata 220 3",
         {"Vorlund THREAD Error: Change in Y-Size is not allowed.\n", " Initial Y-Size: 4 Final Y-Size: 3\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.statusBytes)
            writeStatusStream(dir, "fid", varyingFid(c.sizes));
        else
            writeData(dir, "fid", varyingFid(c.sizes));
        // Standard output is not redirected here, so r.out holds exactly what a following stage
        // would have read.
        const auto r = runIn(dir, "vorlund -fn THREAD " + c.flags + " -thread " + c.child + " < fid");
        EXPECT_NE(r.status, 0);
        for (const std::string &m : c.messages) EXPECT_TRUE(r.err.find(m) != std::string::npos) << m << r.err;
        EXPECT_TRUE(r.err.find("Vorlund Error in function initialization.\n") != std::string::npos);
        // Exactly one header of zeros and no data after it.
        EXPECT_EQ(r.out, std::string(2048, '\0'));
        EXPECT_TRUE(scriptsLeft(dir).empty());
    }
}

TEST(ThreadScript, NamedScriptNeverReplacesAFile) {
    TempDir dir;
    writeData(dir, "fid", varyingFid({16, 8}));
    // The known text shows up any overwriting or truncation when it is read back after the
    // refusal.
    vltest::writeText(dir.file("mine.com"), "keep\n");
    const auto r = runIn(dir, "vorlund -fn THREAD -threadCount 2 -threadScript mine.com -thread vorlund -fn FT < fid");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.find("Vorlund THREAD Error Creating Thread Script: ./mine.com\n") != std::string::npos) << r.err;
    EXPECT_EQ(vltest::readText(dir.file("mine.com")), "keep\n");

    // A fresh name is used and removed again.
    RUN_OK(dir, "vorlund -fn THREAD -threadCount 2 -threadScript new.com -thread vorlund -fn FT < fid > out");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.com")));
}

// The child words reach the children as they stand, whatever the script's
// shell would make of them.
TEST(ThreadScript, ChildWordsAreNotShellSyntax) {
    TempDir dir;
    writeData(dir, "fid", varyingFid({16, 8}));
    // The blank, semicolon, quote and dollar sign all mean something to a shell.
    const std::string title = "a;touch pwned!x'$HOME";
    // shellQuote protects the title from the outer shell only. THREAD receives it as one plain
    // word, and the test is whether it survives the second shell, the one running the children's
    // script.
    RUN_OK(dir, "vorlund -fn THREAD -threadCount 2 -thread vorlund -fn NULL -title " + vltest::shellQuote(title) +
                    " < fid > out");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    const Output o = readOutput(dir, "out");
    // The title is text stored in the header's float words and is read up to its first zero byte.
    // Equality also shows that $HOME was not expanded.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&o.hdr[vl::FDTITLE])), title);
}

}  // namespace
