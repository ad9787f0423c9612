// vorlund as a pipeline stage passing data through unchanged: streams and
// files, block buffering, status-byte streams, swapped input, and the
// maximum/minimum rewrite of an output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;
using vltest::readBytes;
using vltest::TempDir;
using vltest::writeBytes;

namespace {

struct PassCase {
    const char *name;
    friend void PrintTo(const PassCase &c, std::ostream *os) { *os << c.name; }
    Shape shape;
    std::string args;  // stage flags
    bool inFile;       // -in instead of standard input
};

class PassThrough : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassThrough, DataUnchangedAndStageCounted) {
    const PassCase &c = GetParam();
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(c.shape));
    const std::string input = c.inFile ? "-in in.fid" : "< in.fid";
    auto r = runIn(dir, "vorlund " + c.args + " " + input + " > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const auto out = readBytes(dir.file("out.fid"));
    EXPECT_EQ(afterHeader(out), dataOf(c.shape));
    const auto h = headerOf(out);
    EXPECT_EQ(h[XSIZE], c.shape.x);
    EXPECT_EQ(h[YSIZE], c.shape.y);
    // A stream adds a stage to the count; a named input file starts it at 1.
    EXPECT_EQ(h[PIPECOUNT], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Streams, PassThrough,
                         ::testing::Values(PassCase{"NullReal", {8, 4, 1, false}, "-fn NULL", false},
                                           PassCase{"NoneComplex", {8, 4, 1, true}, "-fn none -what ever", false},
                                           PassCase{"DefaultFunction", {16, 3, 1, true}, "", false},
                                           PassCase{"InputFile", {8, 5, 1, true}, "-fn NULL", true},
                                           PassCase{"Blocks", {8, 20, 1, true}, "-fn NULL -buff 8", false},
                                           PassCase{"InputBlocksOnly", {4, 7, 1, false}, "-fn NULL -ibuff 3", false},
                                           PassCase{"OutputBlocksOnly", {4, 7, 1, true}, "-fn NULL -obuff 5", false},
                                           PassCase{"ThreeD", {4, 3, 5, true}, "-fn NULL -buff 4", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PassThroughChain, StagesCountAndFileGetsScale) {
    TempDir dir;
    Shape s{8, 6, 1, true};
    writeBytes(dir.file("in.fid"), makeStream(s));
    auto r = runIn(dir,
                   "vorlund -fn NULL < in.fid | vorlund -fn NULL -buff 4 | vorlund > mid.fid && "
                   "vorlund -fn NULL -in mid.fid -out sub/out.ft -verb 0");
    ASSERT_EQ(r.status, 0) << r.err;

    const auto mid = readBytes(dir.file("mid.fid"));
    EXPECT_EQ(headerOf(mid)[PIPECOUNT], 3.0f);

    // The output directory is created; the file holds the same data, and
    // its header records the range of the real parts only.
    const auto out = readBytes(dir.file("sub/out.ft"));
    ASSERT_EQ(afterHeader(out), dataOf(s));
    const auto h = headerOf(out);
    float lo = 1e30f, hi = -1e30f;
    for (int v = 0; v < vectorCount(s); v++)
        for (int j = 0; j < s.x; j++) {
            lo = std::min(lo, makeVector(s, v)[j]);
            hi = std::max(hi, makeVector(s, v)[j]);
        }
    EXPECT_EQ(h[MAXV], hi);
    EXPECT_EQ(h[DISPMAX], hi);
    EXPECT_EQ(h[MINV], lo);
    EXPECT_EQ(h[DISPMIN], lo);
    EXPECT_EQ(h[SCALEFLAG], 1.0f);
    EXPECT_EQ(h[PIPECOUNT], 0.0f);
    // A 2D file is a plain file, not a stream.
    EXPECT_EQ(h[PIPEFLAG], 0.0f);
}

TEST(PassThroughStatusBytes, StatusBytesTravelWithTheVectors) {
    TempDir dir;
    Shape s{4, 5, 1, true, false, true};
    const auto stream = makeStream(s);
    writeBytes(dir.file("in.fid"), stream);
    auto r = runIn(dir, "vorlund -fn NULL < in.fid | vorlund -fn NULL > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;

    // Everything after the header, status bytes and the closing byte
    // included, arrives as it was sent.
    const auto out = readBytes(dir.file("out.fid"));
    EXPECT_EQ(afterHeader(out), afterHeader(stream));
    EXPECT_EQ(headerOf(out)[COUNT0], -1.0f);
}

TEST(PassThroughStatusBytes, FileRecordsTheVectorsItHolds) {
    TempDir dir;
    Shape s{4, 3, 1, false, false, true};
    writeBytes(dir.file("in.fid"), makeStream(s));
    auto r = runIn(dir, "vorlund -fn NULL -obuff 2 -out out.ft < in.fid");
    ASSERT_EQ(r.status, 0) << r.err;

    // A file carries no status bytes, so its header gives the count, and
    // reading it back yields the same vectors.
    const auto out = readBytes(dir.file("out.ft"));
    EXPECT_EQ(afterHeader(out), dataOf(s));
    EXPECT_EQ(headerOf(out)[COUNT0], 3.0f);
    auto again = runIn(dir, "vorlund -fn NULL -in out.ft > again.fid");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("again.fid"))), dataOf(s));
}

// Reverses the bytes of every word; the header's text words keep their order.
std::vector<uint8_t> swapped(const std::vector<uint8_t> &bytes) {
    auto isText = [](size_t w) {
        return (w >= 16 && w <= 23) || (w >= 286 && w <= 293) || (w >= 297 && w <= 351) || (w >= 464 && w <= 471);
    };
    std::vector<uint8_t> out = bytes;
    for (size_t w = 0; w * 4 + 4 <= out.size(); w++)
        if (w >= 512 || !isText(w)) std::reverse(out.begin() + w * 4, out.begin() + w * 4 + 4);
    return out;
}

TEST(PassThroughByteOrder, SwappedInputIsWrittenInNativeOrder) {
    TempDir dir;
    Shape s{8, 3, 1, true};
    auto header = makeHeader(s);
    const char title[] = "swap";
    std::memcpy(&header[TITLE], title, sizeof title);
    std::vector<uint8_t> stream;
    append(stream, header);
    const auto data = dataOf(s);
    stream.insert(stream.end(), data.begin(), data.end());
    writeBytes(dir.file("in.fid"), swapped(stream));

    auto r = runIn(dir, "vorlund -fn NULL < in.fid > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = readBytes(dir.file("out.fid"));
    EXPECT_EQ(afterHeader(out), data);
    const auto h = headerOf(out);
    EXPECT_EQ(h[ORDER], 2.345f);
    EXPECT_EQ(h[XSIZE], 8.0f);
    EXPECT_STREQ(reinterpret_cast<const char *>(&h[TITLE]), "swap");

    // -outSwap reverses the written header, never the data.
    r = runIn(dir, "vorlund -fn NULL -outSwap < out.fid > back.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto back = readBytes(dir.file("back.fid"));
    EXPECT_EQ(afterHeader(back), data);
    const auto expected = swapped(std::vector<uint8_t>(out.begin(), out.begin() + 2048));
    auto hb = headerOf(back);
    auto he = headerOf(expected);
    EXPECT_EQ(hb[XSIZE], he[XSIZE]);
    EXPECT_EQ(hb[ORDER], he[ORDER]);
}

TEST(PassThroughInPlace, SameFileRewrittenAndGrowthRefused) {
    TempDir dir;
    Shape s{8, 4, 1, true};
    const auto stream = makeStream(s);
    writeBytes(dir.file("data.ft"), stream);

    // Naming the same file twice still asks for -ov.
    auto r = runIn(dir, "vorlund -fn NULL -in data.ft -out data.ft -xi");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorlund Error: output file data.ft exists.\n"), std::string::npos);
    r = runIn(dir, "vorlund -fn NULL -in data.ft -out data.ft -ov -xi");
    ASSERT_EQ(r.status, 0) << r.err;
    // The real parts remain, and nothing of the old, longer data is left.
    const auto out = readBytes(dir.file("data.ft"));
    std::vector<uint8_t> reals;
    for (int v = 0; v < vectorCount(s); v++) {
        auto vec = makeVector(s, v);
        vec.resize(s.x);
        append(reals, vec);
    }
    EXPECT_EQ(afterHeader(out), reals);
    EXPECT_EQ(headerOf(out)[QUADFLAG], 1.0f);

    // Growing the vectors in place would overwrite data not yet read.
    const auto before = readBytes(dir.file("data.ft"));
    r = runIn(dir, "vorlund -fn NULL -in data.ft -out data.ft -ov -ai");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorlund Error: -inPlace output would overtake the input"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir.file("data.ft")), before);

    // So would creating or re-creating the file that standard input is
    // reading, and opening one file under two names as a new output.
    for (const char *words : {"-inPlace -out data.ft < data.ft", "-ov -out data.ft < data.ft"}) {
        r = runIn(dir, std::string("vorlund -fn NULL ") + words);
        EXPECT_EQ(r.status, 1) << words;
        EXPECT_NE(r.err.find("Vorlund Error: output file data.ft is also the input.\n"), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(dir.file("data.ft")), before) << words;
    }
    r = runIn(dir, "vorlund -fn NULL -in data.ft -out ./data.ft -ov");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("data.ft"))), afterHeader(before));
}

}  // namespace

namespace {

TEST(PassThroughHeaders, HeaderFromAndToElsewhere) {
    TempDir dir;
    Shape s{8, 3, 1, true};
    const auto stream = makeStream(s);
    writeBytes(dir.file("in.fid"), stream);

    auto r = runIn(dir, "vorlund -fn NULL -outHdr hdr.bin < in.fid > data.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("data.bin")), dataOf(s));
    EXPECT_EQ(headerOf(readBytes(dir.file("hdr.bin")))[XSIZE], 8.0f);

    // The header from a file or a command, the data from the stream.
    for (const char *source : {"hdr.bin", "'!cat hdr.bin'"}) {
        r = runIn(dir, std::string("vorlund -fn NULL -inHdr ") + source + " < data.bin > out.fid");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = readBytes(dir.file("out.fid"));
        EXPECT_EQ(afterHeader(out), dataOf(s)) << source;
        EXPECT_EQ(headerOf(out)[YSIZE], 3.0f) << source;
    }

    r = runIn(dir, "vorlund -fn NULL -outHdr NONE < in.fid > bare.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("bare.bin")), dataOf(s));

    // An output command gets the stream; there is no file to rewrite.
    r = runIn(dir, "vorlund -fn NULL -out '!cat > piped.fid' < in.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("piped.fid"))), dataOf(s));
}

TEST(PassThroughHeaders, NoReadAndNoWrite) {
    TempDir dir;
    Shape s{8, 3, 1, true};
    writeBytes(dir.file("in.fid"), makeStream(s));

    auto r = runIn(dir, "vorlund -fn NULL -noWr < in.fid > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("out.fid")).size(), 2048u);

    // Nothing is read, so the vectors written are the empty buffers.
    r = runIn(dir, "vorlund -fn NULL -noRd < in.fid > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("out.fid"))), std::vector<uint8_t>(dataOf(s).size(), 0));
}

}  // namespace
