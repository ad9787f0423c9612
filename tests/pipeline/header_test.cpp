// The output header of a stage and the stream that follows it: data-type
// adjustments, -fdata, -title and bad -select lists.
#include <gtest/gtest.h>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;
using vltest::readBytes;
using vltest::TempDir;
using vltest::writeBytes;

namespace {

// Leans on the vector layout, real points first and imaginary points after them: cutting the
// vector to s.x floats leaves exactly the real part.
std::vector<float> realPart(const Shape &s, int v) {
    auto vec = makeVector(s, v);
    vec.resize(s.x);
    return vec;
}

// Builds on realPart, so imaginaries that makeVector supplied are dropped before the vector grows
// back to 2 * s.x floats with zeros.
std::vector<float> withZeroImaginary(const Shape &s, int v) {
    auto vec = realPart(s, v);
    vec.resize(2 * s.x, 0.0f);
    return vec;
}

// One run of the stage. The header and data members are both cut from out, which is kept whole so
// that a test can compare the full output of a failed run.
struct StageRun {
    vltest::RunResult result;
    std::vector<uint8_t> out;
    std::vector<float> header;
    std::vector<uint8_t> data;
};

// Runs a single NULL stage, which leaves the vectors alone, so a difference between input and
// output comes from args. Input goes in by stdin and output comes from stdout. The status is not
// checked here, because some tests expect failure; callers must check it themselves.
StageRun runStage(const Shape &s, const std::string &args) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(s));
    // The order of these initializers matters: braces evaluate left to right, so the pipeline has
    // finished before out.fid is read.
    StageRun run{
        runIn(dir, "vorlund -fn NULL " + args + " < in.fid > out.fid"), readBytes(dir.file("out.fid")), {}, {}};
    run.header = headerOf(run.out);
    run.data = afterHeader(run.out);
    return run;
}

TEST(DataType, DeleteImaginariesOfComplexData) {
    Shape s{8, 4, 1, true};
    for (const char *flag : {"-xi", "-di"}) {
        StageRun r = runStage(s, flag);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.result.err, "");
        std::vector<uint8_t> expected;
        for (int v = 0; v < vectorCount(s); v++) append(expected, realPart(s, v));
        EXPECT_EQ(r.data, expected) << flag;
        // A quadrature flag of 1 marks real data and 0 complex data. The general flag and the X
        // axis flag must change together.
        EXPECT_EQ(r.header[QUADFLAG], 1.0f);
        EXPECT_EQ(r.header[F2QUAD], 1.0f);
    }
}

// The reverse of deleting: each vector doubles from 8 to 16 floats, and both flags drop to 0.
TEST(DataType, CreateImaginariesOfRealData) {
    Shape s{8, 4, 1, false};
    for (const char *flag : {"-ai", "-ac"}) {
        StageRun r = runStage(s, flag);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        std::vector<uint8_t> expected;
        for (int v = 0; v < vectorCount(s); v++) append(expected, withZeroImaginary(s, v));
        EXPECT_EQ(r.data, expected) << flag;
        EXPECT_EQ(r.header[QUADFLAG], 0.0f);
        EXPECT_EQ(r.header[F2QUAD], 0.0f);
    }
}

TEST(DataType, DeleteHypercomplexImaginariesPairsTheRows) {
    // Rows come in pairs: the real and the imaginary part of each Y point.
    // The X imaginaries go; each pair's two real parts become one complex
    // vector, Y's real part then its imaginary part, so that Y stays complex.
    Shape s{4, 6, 1, true, true};
    // -di depends on the data: on the complex vectors of the first test it gives the same result
    // as -xi, here the same as -dt.
    for (const char *flag : {"-dt", "-di"}) {
        StageRun r = runStage(s, flag);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.result.err, "");  // hypercomplex data: no warning
        std::vector<uint8_t> expected;
        // All six rows appear in their old order, 4 floats each. The pairing changes no data
        // order; it shows in the header, where 6 rows become 3 vectors of 2 * 4 floats.
        for (int v = 0; v < vectorCount(s); v++) append(expected, realPart(s, v));
        EXPECT_EQ(r.data, expected) << flag;
        EXPECT_EQ(r.header[YSIZE], 3.0f);
        EXPECT_EQ(r.header[COUNT0], 3.0f);
        EXPECT_EQ(r.header[F2QUAD], 1.0f);
        EXPECT_EQ(r.header[F1QUAD], 0.0f);
        // Complex vectors, as the next stage must read them.
        EXPECT_EQ(r.header[QUADFLAG], 0.0f);
    }

    // With status bytes the second row of a pair takes its byte along; a
    // file records the vectors (pairs) it holds.
    Shape st{4, 4, 1, true, true, true};
    StageRun sr = runStage(st, "-dt");
    ASSERT_EQ(sr.result.status, 0) << sr.result.err;
    std::vector<uint8_t> withStatus;
    // One status byte per pair: '1' rows 0 and 1, '1' rows 2 and 3, then the closing '0'.
    for (int v = 0; v < vectorCount(st); v += 2) {
        withStatus.push_back('1');
        append(withStatus, realPart(st, v));
        append(withStatus, realPart(st, v + 1));
    }
    withStatus.push_back('0');
    EXPECT_EQ(sr.data, withStatus);
    EXPECT_EQ(sr.header[YSIZE], 2.0f);

    TempDir dir;
    writeBytes(dir.file("status.fid"), makeStream(st));
    auto toFile = runIn(dir, "vorlund -fn NULL -dt -out file.ft < status.fid");
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const auto file = readBytes(dir.file("file.ft"));
    EXPECT_EQ(headerOf(file)[COUNT0], 2.0f);
    // 2 vectors of 2 parts, 4 points each, 4 bytes per float: 64 bytes. The exact size also shows
    // that no status bytes reach the file.
    EXPECT_EQ(afterHeader(file).size(), 2u * 2 * 4 * 4);

    // A second stage has to read the paired output by its header alone. Were the vectors marked
    // real, it would expect 4 floats each instead of 8, and the 96 bytes would not come through.
    writeBytes(dir.file("in.fid"), makeStream(s));
    auto chained = runIn(dir, "vorlund -fn NULL -dt < in.fid | vorlund -fn NULL > out.fid");
    ASSERT_EQ(chained.status, 0) << chained.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("out.fid"))).size(), 3u * 2 * 4 * 4);
}

TEST(DataType, DeleteImaginariesOfRealYDropsTheSecondRowOfEachPair) {
    // Complex X over real Y: no Y imaginaries to keep, half the rows go.
    Shape s{4, 6, 1, true, false};
    StageRun r = runStage(s, "-dt");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    std::vector<uint8_t> expected;
    // Rows 0, 2 and 4 stay. With no second row to serve as imaginary part, the vectors are real
    // and the flag below is 1.
    for (int v = 0; v < vectorCount(s); v += 2) append(expected, realPart(s, v));
    EXPECT_EQ(r.data, expected);
    EXPECT_EQ(r.header[YSIZE], 3.0f);
    EXPECT_EQ(r.header[QUADFLAG], 1.0f);
}

// Real or merely complex input draws a warning and the run goes on; an odd row count is an error
// with status 1.
TEST(DataType, DeleteHypercomplexImaginariesWarnsOnOtherData) {
    StageRun r = runStage(Shape{4, 4, 1, false}, "-dt");
    EXPECT_EQ(r.result.status, 0);
    EXPECT_TRUE(has(r.result.err, "Vorlund Warning: -dt On Real Data. Consider -xi or -di instead.\n"));
    r = runStage(Shape{4, 4, 1, true}, "-dt");
    EXPECT_TRUE(has(r.result.err, "Vorlund Warning: -dt On Complex Data. Consider -xi or -di instead.\n"));
    // An odd number of rows has no pairs to keep the first of.
    r = runStage(Shape{4, 5, 1, true, true}, "-dt");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_TRUE(has(r.result.err, "Vorlund Error: -dt needs an even Y size, not 5.\n")) << r.result.err;
}

TEST(DataType, CreateHypercomplexImaginariesWritesEachVectorTwice) {
    Shape s{4, 3, 1, true};
    StageRun r = runStage(s, "-ad");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    std::vector<uint8_t> expected;
    for (int v = 0; v < vectorCount(s); v++) {
        append(expected, makeVector(s, v));
        append(expected, makeVector(s, v));
    }
    // Rows 0, 1, 2 come out as 0, 0, 1, 1, 2, 2. Y size and vector count double to 6, and Y is
    // flagged complex because each row now has a partner.
    EXPECT_EQ(r.data, expected);
    EXPECT_EQ(r.header[YSIZE], 6.0f);
    EXPECT_EQ(r.header[COUNT0], 6.0f);
    EXPECT_EQ(r.header[F1QUAD], 0.0f);

    // With status bytes, the second copy gets its own '1'.
    Shape st{4, 2, 1, true, false, true};
    r = runStage(st, "-ad");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    std::vector<uint8_t> withStatus;
    for (int v = 0; v < vectorCount(st); v++)
        for (int copy = 0; copy < 2; copy++) {
            withStatus.push_back('1');
            append(withStatus, makeVector(st, v));
        }
    withStatus.push_back('0');
    EXPECT_EQ(r.data, withStatus);
}

TEST(HeaderWords, FdataPairsAndTitle) {
    StageRun r = runStage(Shape{}, "-fdata 100 0.5 71 -3 -title 'Test Title'");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // -fdata locations count from 1 while the array counts from 0, so location 100 is header[99].
    // The pair 71 -3 also checks that a negative value is not taken for a flag.
    EXPECT_EQ(r.header[99], 0.5f);
    EXPECT_EQ(r.header[70], -3.0f);
    // The title is stored as characters inside the float words, hence the cast; the comparison
    // needs its terminating zero to be there too.
    EXPECT_STREQ(reinterpret_cast<const char *>(&r.header[TITLE]), "Test Title");

    r = runStage(Shape{}, "-fdata 100 7 -verb 1");
    EXPECT_TRUE(has(r.result.err, "FDATA[100] 8.000000 --> 7.000000\n")) << r.result.err;
}

TEST(HeaderWords, FdataLocationOutsideTheHeaderRefused) {
    // 0 and 513 lie just outside the valid range of 1 to 512; the last case gives a location
    // without a value.
    for (const char *bad : {"-fdata 0 1", "-fdata 513 1", "-fdata 100000 1", "-fdata -5 1", "-fdata 12"}) {
        StageRun r = runStage(Shape{}, bad);
        EXPECT_EQ(r.result.status, 1) << bad;
        EXPECT_TRUE(has(r.result.err, "Vorlund Error in function initialization.\n")) << r.result.err;
        // 2048 bytes are 512 words of 4 bytes, so nothing follows the header.
        EXPECT_EQ(r.out, std::vector<uint8_t>(2048, 0)) << bad;  // a null header went downstream
    }
}

TEST(Select, BadRegionListsOnlyWarn) {
    Shape s{4, 4, 1, true};
    struct Case {
        const char *args, *warning;
    } cases[] = {
        {"-select 1 2 3", "Vorlund Warning: bad arguments for -select option.\n"},
        {"-select 1 2 1 2", "Vorlund Warning: too many arguments for -select option.\n"},
    };
    // A rejected list leaves the selection unused: the status stays 0 and the data pass through
    // whole. Comparing the full error text also proves that each list draws a single warning.
    for (const Case &c : cases) {
        StageRun r = runStage(s, c.args);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.result.err, c.warning);
        EXPECT_EQ(r.data, dataOf(s));
    }
}

}  // namespace
