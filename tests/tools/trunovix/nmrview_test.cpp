// trunovix -nv on streams written here: the NMRView file's header words and
// every point at the block and index that the block layout gives it,
// worked out here from the block sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Copies the four bytes in the host's byte order, with no alignment needed. The caller must keep
// offset + 4 within the file, which is why the tests assert the file size or compare early words
// first.
int32_t intAt(const std::vector<uint8_t> &bytes, size_t offset) {
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

float floatAt(const std::vector<uint8_t> &bytes, size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

RunResult storeNv(const TempDir &dir, const std::vector<float> &hdr, const std::vector<float> &data,
                  const std::string &args) {
    // The command runs inside dir, so a relative -out name lands there and goes away with the
    // test's other files. args reaches the shell unquoted and splits into separate flags.
    writeVl(dir.file("stream"), hdr, data);
    return run("cd " + shellQuote(dir.path().string()) + " && trunovix " + args + " < stream");
}

// The value of point (x, y, z) in a file of blocks bx by by by bz, with nx,
// ny points and the file block counts fx, fy.
float pointAt(const std::vector<uint8_t> &file, const int size[3], const int block[3], int x, int y, int z) {
    int files[3];
    // Rounds up, so a partly filled block at the edge of an axis still counts as a whole one: 32
    // points in blocks of 16 give 2.
    for (int d = 0; d < 3; d++) files[d] = (size[d] + block[d] - 1) / block[d];
    // X varies fastest, both among the blocks and inside one. With size 512 x 256 and blocks of 64
    // x 64, point (70, 65, 0) is in block 1 + 1 * 8 = 9 at index 6 + 1 * 64 = 70, so its byte
    // offset is 2048 + 4 * (9 * 4096 + 70) = 149784.
    const int64_t fileBlock = x / block[0] + (y / block[1]) * files[0] + (z / block[2]) * files[0] * files[1];
    const int64_t inBlock = x % block[0] + (y % block[1]) * block[0] + (z % block[2]) * block[0] * block[1];
    const int64_t points = static_cast<int64_t>(block[0]) * block[1] * block[2];
    return floatAt(file, static_cast<size_t>(2048 + 4 * (fileBlock * points + inBlock)));
}

}  // namespace

TEST(TrunovixNMRView, Real2DStreamLandsInItsBlocks) {
    const Shape s{.x = 512, .y = 256, .stream = false};
    auto hdr = makeHeader(s);
    hdr[PIPEFLAG] = 2;
    setAxisWord(hdr, AxisWord::OBS, 1, 600.13f);
    setAxisWord(hdr, AxisWord::SW, 1, 8000.0f);
    setAxisWord(hdr, AxisWord::CAR, 1, 4.77f);
    // The centres 257 and 129 are expected in the file as 256 and 128, one lower than in the
    // stream header.
    setAxisWord(hdr, AxisWord::CENTER, 1, 257.0f);
    setAxisWord(hdr, AxisWord::OBS, 2, 60.8f);
    setAxisWord(hdr, AxisWord::SW, 2, 2000.0f);
    setAxisWord(hdr, AxisWord::CAR, 2, 118.5f);
    setAxisWord(hdr, AxisWord::CENTER, 2, 129.0f);
    putText(hdr, LABELX, "HN");
    putText(hdr, LABELY, "N15");
    std::vector<float> data;
    for (int v = 0; v < 256; v++) {
        auto vec = makeVector(s, v);
        data.insert(data.end(), vec.begin(), vec.end());
    }
    TempDir dir;
    RunResult r = storeNv(dir, hdr, data, "-nv -out test.nv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "512 256 1 1 1 1 test.nv\n")) << r.err;

    const auto file = readBytes(dir.file("test.nv"));
    // 8 x 4 blocks of 64 x 64 points, four bytes each, follow the 2048 header bytes.
    ASSERT_EQ(file.size(), 2048u + 32u * 4096u * 4u);
    EXPECT_EQ(static_cast<uint32_t>(intAt(file, 0)), 0x3418abcdu);
    // These six words follow the magic number. 2048 is the header's length in bytes, 4096 the
    // points in a block, and the last, at byte 24, the dimension count.
    const std::vector<int32_t> fileWords = {0, 0, 2048, 0, 4096, 2};
    for (size_t i = 0; i < fileWords.size(); i++) EXPECT_EQ(intAt(file, 4 + 4 * i), fileWords[i]) << i;
    for (size_t off = 28; off < 1024; off += 4) ASSERT_EQ(intAt(file, off), 0) << off;

    // Size, block size, grid blocks, block offset, mask, point offset.
    const std::vector<std::vector<int32_t>> records = {{512, 64, 8, 1, 63, 1}, {256, 64, 4, 8, 63, 6}};
    const float sf[2] = {600.13f, 60.8f}, sw[2] = {8000.0f, 2000.0f}, refPt[2] = {256.0f, 128.0f},
                ref[2] = {4.77f, 118.5f};
    const char *labels[2] = {"HN", "N15"};
    for (int d = 0; d < 2; d++) {
        // Each axis has a 128-byte record, the first at byte 1024. The block offset expected for Y
        // is 8 because one step in Y passes the 8 blocks of a row along X.
        const size_t rec = 1024 + 128 * d;
        for (size_t i = 0; i < 6; i++) EXPECT_EQ(intAt(file, rec + 4 * i), records[d][i]) << d << " " << i;
        EXPECT_FLOAT_EQ(floatAt(file, rec + 24), sf[d]);
        EXPECT_FLOAT_EQ(floatAt(file, rec + 28), sw[d]);
        EXPECT_FLOAT_EQ(floatAt(file, rec + 32), refPt[d]);
        EXPECT_FLOAT_EQ(floatAt(file, rec + 36), ref[d]);
        EXPECT_EQ(intAt(file, rec + 40), 3);
        EXPECT_STREQ(reinterpret_cast<const char *>(file.data() + rec + 52), labels[d]);
    }
    // Only the two axes in use have records; the rest of the header must stay zero.
    for (size_t off = 1024 + 256; off < 2048; off += 4) ASSERT_EQ(intAt(file, off), 0) << off;

    // A third axis of size 1 and block 1 makes the Z terms of pointAt vanish.
    const int size[3] = {512, 256, 1}, block[3] = {64, 64, 1};
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 512; x++)
            ASSERT_EQ(pointAt(file, size, block, x, y, 0), data[static_cast<size_t>(y) * 512 + x]) << x << " " << y;
}

TEST(TrunovixNMRView, Real3DStreamPlanesInStreamOrderAndSourceZeroIsOnePlane) {
    // 64 x 32 x 4: blocks of 64 x 16 x 4 (4096 points), 2 file blocks.
    const Shape s{.x = 64, .y = 32, .z = 4, .stream = false};
    auto hdr = makeHeader(s);
    hdr[PIPEFLAG] = 1;
    std::vector<float> data;
    // tag gives a value from plane, row and column, so a point stored in the wrong place shows up
    // as a mismatch.
    for (int p = 0; p < 4; p++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++) data.push_back(tag(p, y, x));
    TempDir dir;
    RunResult r = storeNv(dir, hdr, data, "-nv -out cube.nv");
    ASSERT_EQ(r.status, 0) << r.err;
    auto file = readBytes(dir.file("cube.nv"));
    // Only Y is split, its 32 rows making two blocks of 16. Point (3, 20, 2) is therefore in block
    // 1 at index 3 + 4 * 64 + 2 * 64 * 16 = 2307.
    ASSERT_EQ(file.size(), 2048u + 2u * 4096u * 4u);
    EXPECT_EQ(intAt(file, 24), 3);
    const int block[3] = {64, 16, 4};
    for (int d = 0; d < 3; d++) EXPECT_EQ(intAt(file, 1024 + 128 * d + 4), block[d]) << d;
    const int size[3] = {64, 32, 4};
    for (int z = 0; z < 4; z++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++) ASSERT_EQ(pointAt(file, size, block, x, y, z), tag(z, y, x));

    // Without a source order only the first plane is stored, as 2D data.
    hdr[PIPEFLAG] = 0;
    // The stream still carries all four planes; only the header word differs from the first run.
    r = storeNv(dir, hdr, data, "-nv -out plane.nv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "Bad Source Dimension")) << r.err;
    file = readBytes(dir.file("plane.nv"));
    EXPECT_EQ(intAt(file, 24), 2);
    // As 2D data the plane fits one block of 64 x 32, where the cube had 16 rows to a block, so
    // the expected positions need their own block sizes.
    const int planeBlock[3] = {64, 32, 1}, planeSize[3] = {64, 32, 1};
    EXPECT_EQ(intAt(file, 1024 + 4), 64);
    EXPECT_EQ(intAt(file, 1024 + 128 + 4), 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(pointAt(file, planeSize, planeBlock, x, y, 0), tag(0, y, x));
}

TEST(TrunovixNMRView, RefusalsLeaveNoFile) {
    struct Case {
        const char *name;
        Shape shape;
        const char *flags;
        const char *message;
        int dims = 0;  // a dimension count to write into the header, or 0
    };
    // Each case breaks one rule and names the message expected for it. 524289 is 2^19 + 1, and a
    // row of 1100000 floats takes 4400000 bytes.
    const Case cases[] = {
        {"complex X",
         {.x = 8, .y = 4, .complexX = true, .stream = false},
         "",
         "X2NMRView Error: X-Axis and Y-Axis Should be Real-Only.\n"},
        {"complex Y",
         {.x = 8, .y = 4, .complexY = true, .stream = false},
         "",
         "X2NMRView Error: X-Axis and Y-Axis Should be Real-Only.\n"},
        {"rows longer than the buffer",
         {.x = 1100000, .y = 1, .stream = false},
         "-mem 4",
         "X2NMRView Error: memory too small.\n"},
        {"X axis beyond the format", {.x = 524289, .y = 2, .stream = false}, "", "Dimension size too large !!! \n"},
        {"five dimensions",
         {.x = 8, .y = 4, .stream = false},
         "",
         "Trunovix Error: header word FDDIMCOUNT (location 9) is 5; a dimension count is 1 to 4.\n",
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto hdr = makeHeader(c.shape);
        hdr[PIPEFLAG] = 2;
        // Written after the header is built, so the count disagrees with the shape while the axis
        // sizes stay valid.
        if (c.dims) hdr[DIMCOUNT] = static_cast<float>(c.dims);
        // No data follows the header, so the refusal has to come from the header and flags alone.
        // This also lets the huge sizes be tested without building their values. Matching the
        // message shows that the run failed for the intended reason and not because the stream was
        // empty.
        RunResult r = storeNv(dir, hdr, {}, std::string("-nv -out out.nv ") + c.flags);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.nv")));
    }
}

TEST(TrunovixNMRView, StreamEndingEarlyFailsAndLeavesNoPartFile) {
    const Shape s{.x = 64, .y = 64, .stream = false};
    auto hdr = makeHeader(s);
    hdr[PIPEFLAG] = 2;
    TempDir dir;
    // The header promises 64 rows of 64 points but only 40 rows follow, so the run gets past the
    // header and fails while reading data. The output name must not exist afterwards, even though
    // some rows did arrive.
    RunResult r = storeNv(dir, hdr, ramp(64 * 40), "-nv -out short.nv");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "Trunovix ETEST error 1.\n")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.nv")));
}
