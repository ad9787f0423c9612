// MAC: macros run on every vector of a stream the test writes, with the
// slice variables; size changes, refused sizes, failing macros, the modes
// that -all adds, and two instances in one process.
#include <gtest/gtest.h>

#include <filesystem>

#include "funcfixture.h"
#include "pipeline/nmrproc.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Four complex vectors of 8 points; every word distinct.
DataSet plane() {
    // Each vector is 16 words, 8 real and then 8 imaginary. Word 209, for example, is imaginary
    // point 1 of vector 2, so a misplaced word tells where it came from.
    DataSet d = makeData({8, 4}, {true, false});
    for (int v = 0; v < 4; v++) {
        std::vector<float> words;
        for (int i = 0; i < 16; i++) words.push_back(static_cast<float>(100 * v + i));
        d.vectors.push_back(words);
    }
    return d;
}

TEST(Mac, RunsOnEveryVectorWithTheSliceVariables) {
    TempDir dir;
    const DataSet d = plane();
    writeData(dir, "fid", d);
    vltest::writeText(dir.file("m.M"),
                      "{ for (k = 0; k < size; k++) { rdata[k] = rdata[k] * scale + yLoc; idata[k] = sliceCode; } }\n");
    // The same macro must give the same stream with and without -buff.
    for (const char *mode : {"", " -buff"}) {
        RUN_OK(dir, std::string("vorlund -in fid -fn MAC -macro m.M -var scale 2") + mode + " -out out -ov");
        const Output o = readOutput(dir, "out");
        ASSERT_EQ(o.data.size(), 64u) << mode;
        for (int v = 0; v < 4; v++)
            for (int i = 0; i < 8; i++) {
                // yLoc and sliceCode count vectors from 1, hence v + 1. Point 3 of vector 1 is 103
                // and becomes 2 * 103 + 2 = 208, with 2 as its imaginary part.
                EXPECT_EQ(o.data[16 * v + i], 2.0f * d.vectors[v][i] + (v + 1)) << mode << v << i;
                EXPECT_EQ(o.data[16 * v + 8 + i], v + 1) << mode << v << i;
            }
    }
}

TEST(Mac, MacroChangesTheOutputSize) {
    TempDir dir;
    const DataSet d = plane();
    writeData(dir, "fid", d);
    // At the set-up step the macro halves the output and tells the header;
    // each vector then leaves with its first half.
    vltest::writeText(dir.file("half.M"),
                      "if (sliceCode == CODE_INIT) { outSize = size / 2; r = setParm(fdata, NDSIZE, size / 2, "
                      "CUR_XDIM); }\n;\n");
    // Without -all the macro runs for the vectors alone, so its CODE_INIT branch would not be
    // reached and the size would stay 8.
    RUN_OK(dir, "vorlund -in fid -fn MAC -macro half.M -all -out out -ov");
    const Output o = readOutput(dir, "out");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), 4);
    // Four vectors of 4 real and 4 imaginary words.
    ASSERT_EQ(o.data.size(), 32u);
    for (int v = 0; v < 4; v++)
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(o.data[8 * v + i], d.vectors[v][i]);
            // The imaginary part has to close up behind the shortened real part: for v = 1 and i =
            // 2, output word 14 is input word 10 of that vector, 110.
            EXPECT_EQ(o.data[8 * v + 4 + i], d.vectors[v][8 + i]);
        }
}

TEST(Mac, SizesBeyondTheBuffersAreRefused) {
    TempDir dir;
    writeData(dir, "fid", plane());
    // Raising size or maxSize from the macro must not widen the limit, which stays at the 8 points
    // allocated. A negative size is refused with the same message.
    for (const char *change : {"outSize = 100000;", "size = 100000;", "maxSize = 100000;", "outSize = -1;"}) {
        vltest::writeText(dir.file("big.M"), std::string(change) + "\n");
        const auto r = vltest::runIn(dir, "vorlund -in fid -fn MAC -macro big.M -out out -ov");
        EXPECT_NE(r.status, 0) << change;
        EXPECT_TRUE(vltest::has(r.err, "exceed the 8 points allocated.")) << change << r.err;
    }
}

TEST(Mac, FailingMacrosFailTheStage) {
    TempDir dir;
    writeData(dir, "fid", plane());
    // Two kinds of failure, a division by zero while running and a syntax error, each in both
    // modes. Only -buff compiles first, so only there does the syntax error get a report of its
    // own.
    const struct {
        const char *text, *flags, *report;
    } cases[] = {
        {"x = 1;\ny = x / 0;\n", "", "MACRO Error executing commands."},
        {"x = 1;\ny = x / 0;\n", " -buff", "MACRO Error executing buffered commands."},
        {"x = (;\n", "", "MACRO Error executing commands."},
        {"x = (;\n", " -buff", "MACRO Error compiling buffered commands."},
    };
    for (const auto &c : cases) {
        vltest::writeText(dir.file("bad.M"), c.text);
        const auto r = vltest::runIn(dir, std::string("vorlund -in fid -fn MAC -macro bad.M -out out -ov") + c.flags);
        EXPECT_NE(r.status, 0) << c.text << c.flags;
        EXPECT_TRUE(vltest::has(r.err, "M Error: ")) << r.err;
        EXPECT_TRUE(vltest::has(r.err, c.report)) << r.err;
    }
    const auto missingFile = vltest::runIn(dir, "vorlund -in fid -fn MAC -macro none.M -out out -ov");
    EXPECT_NE(missingFile.status, 0);
    EXPECT_TRUE(vltest::has(missingFile.err, "M File error opening none.M")) << missingFile.err;
    // An output left by an earlier run would spoil the check below that none is created; removing
    // a file that does not exist is no error.
    std::filesystem::remove(dir.file("out"));
    // On Linux a directory can be opened for reading with fopen and only the read fails, so this
    // case is separate from the missing file.
    std::filesystem::create_directory(dir.file("dir.M"));
    for (const char *flags : {"", " -buff"}) {
        const auto directory =
            vltest::runIn(dir, std::string("vorlund -in fid -fn MAC -macro dir.M -out out -ov") + flags);
        EXPECT_NE(directory.status, 0) << flags;
        EXPECT_TRUE(vltest::has(directory.err, "dir.M")) << directory.err;
        // The macro has to be found unreadable before the output is opened, or an empty result
        // would be left behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << flags;
    }
    const auto noMacro = vltest::runIn(dir, "vorlund -in fid -fn MAC -out out -ov");
    EXPECT_EQ(noMacro.status, 1);
    EXPECT_TRUE(vltest::has(noMacro.err, "MACRO Error: no macro file argument.")) << noMacro.err;
}

TEST(Mac, AllShowsEveryStep) {
    TempDir dir;
    writeData(dir, "fid", plane());
    // Macro output goes to standard error, beside the stream.
    vltest::writeText(dir.file("steps.M"), "print sliceCode;\n");
    auto r = RUN_OK(dir, "vorlund -in fid -fn MAC -macro steps.M -all -out out -ov");
    // Two steps come before the first vector and one after the last, each with a negative code;
    // the vectors themselves count from 1 to 4.
    EXPECT_TRUE(vltest::has(r.err, "-2 -3 1 2 3 4 -4 ")) << r.err;
    r = RUN_OK(dir, "vorlund -in fid -fn MAC -macro steps.M -out out -ov");
    EXPECT_TRUE(vltest::has(r.err, "1 2 3 4 ")) << r.err;
    // The vector numbers are printed without a sign, so a -2 could only come from a step that -all
    // adds.
    EXPECT_FALSE(vltest::has(r.err, "-2")) << r.err;
}

// Two instances of MAC in one process keep their own variables.
TEST(Mac, InstancesHaveTheirOwnInterpreters) {
    TempDir dir;
    const std::string macro = dir.file("add.M");
    vltest::writeText(macro, "total += k;\nrdata[0] = total;\n");
    // Each instance gets a header of its own, as initProcess is handed a pointer to it. The copy
    // below needs a source of at most 512 values.
    float headerA[512], headerB[512];
    for (float *h : {headerA, headerB}) {
        const DataSet d = makeData({4, 1}, {false, false});
        std::copy(d.hdr.begin(), d.hdr.end(), h);
    }
    // Sets up one MAC instance on the given header; k reaches the macro as text through -var and
    // is the amount it adds per run.
    const auto start = [&](vl::ProcessInfo &p, float *h, const char *k) {
        std::vector<std::string> words = {"test", "-fn", "MAC", "-macro", macro, "-var", "k", k};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        return vl::initProcess(&p, static_cast<int>(argv.size()), argv.data(), h, nullptr, "Test");
    };
    vl::ProcessInfo a, b;
    ASSERT_EQ(start(a, headerA, "1"), 0);
    ASSERT_EQ(start(b, headerB, "10"), 0);
    // The runs alternate, so a total or a k shared between the instances would be mixed up at
    // once.
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(vl::execProcess(&a), 0);
        ASSERT_EQ(vl::execProcess(&b), 0);
    }
    // The total has to last from one run to the next within an instance: 1 + 1 + 1 = 3 here and 10
    // + 10 + 10 = 30 for the other. Small whole numbers are exact in float, so plain equality will
    // do.
    EXPECT_EQ(a.dataInfo.rdata[0], 3.0f);
    EXPECT_EQ(b.dataInfo.rdata[0], 30.0f);
    vl::freeProcess(&a);
    vl::freeProcess(&b);
}

}  // namespace
