// The NMRView block writer: block shapes worked out by hand, the cache's
// write-back through an eviction, and failures that must fail the call
// without writing anything through a block that was never read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "convert/nvblock.h"
#include "testutil.h"

using namespace vl;
using namespace vltest;

namespace {

// Fills in only the axis count and sizes; no file is opened yet. The name must be one that
// Make_Dataset accepts, since its result is used at once.
std::unique_ptr<DATASET> dataset(const TempDir &dir, const std::string &name, std::vector<int> sizes) {
    auto ds = Make_Dataset(dir.path().c_str(), name.c_str());
    ds->nDim = static_cast<int>(sizes.size());
    for (size_t d = 0; d < sizes.size(); d++) ds->size[d] = sizes[d];
    return ds;
}

// A dataset made, shaped, opened and set up for writing, with `slots` cache
// slots.
std::unique_ptr<DATASET> opened(const TempDir &dir, const std::string &name, std::vector<int> sizes,
                                int slots = NV_CACHE_SLOTS) {
    auto ds = dataset(dir, name, std::move(sizes));
    ds->cacheSlots = slots;
    // The expectations record a failure without stopping, so a dataset is handed back even when
    // shaping or opening went wrong.
    EXPECT_EQ(SetBlockSize(*ds), 0);
    EXPECT_EQ(open_file(*ds), 0);
    nvSetup(*ds);
    return ds;
}

// Reads the file from offset to its end as floats in this machine's byte order, dropping a last
// partial word. The offset must not lie past the end of the file, because the size difference is
// unsigned.
std::vector<float> floatsFrom(const std::string &path, size_t offset) {
    auto bytes = readBytes(path);
    std::vector<float> v((bytes.size() - offset) / 4);
    std::memcpy(v.data(), bytes.data() + offset, v.size() * 4);
    return v;
}

}  // namespace

TEST(NvBlock, BlockShapes) {
    struct Case {
        std::vector<int> sizes;
        std::vector<int> blocks;
    };
    // Every shape but the last multiplies out to 4096 points, for example 128 x 32 or 32 x 32 x 4
    // x 1. A block may be longer than its axis: 100 points get a block of 128.
    const Case cases[] = {
        {{512, 256}, {64, 64}},
        {{1000, 100}, {128, 32}},
        {{100, 50}, {128, 32}},
        {{64, 64}, {64, 64}},
        {{256, 128, 64}, {32, 16, 8}},
        {{65, 65, 65}, {16, 16, 16}},
        {{2048, 512, 64, 16}, {32, 32, 4, 1}},
        // A one-point Y axis keeps blocks of at least one point.
        {{8192, 1}, {8192, 1}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        auto ds = dataset(dir, "x.nv", c.sizes);
        ASSERT_EQ(SetBlockSize(*ds), 0);
        for (size_t d = 0; d < c.sizes.size(); d++) EXPECT_EQ(ds->blockSize[d], c.blocks[d]) << c.sizes[0] << " " << d;
    }

    // With a second axis of two points, 524288 is still accepted and one point more is refused.
    auto big = dataset(dir, "x.nv", {524288, 2});
    EXPECT_EQ(SetBlockSize(*big), 0);
    auto tooBig = dataset(dir, "x.nv", {524289, 2});
    StreamCapture err;
    EXPECT_EQ(SetBlockSize(*tooBig), 1);
    EXPECT_EQ(err.text(), "Dimension size too large !!! \n");
}

// Blocks of 16 cut each 65-point axis into five, so the file holds 5 x 5 x 5 = 125 whole blocks,
// padding included. Point (64, 64, 64) is the first point of block (4, 4, 4), which is number 4 +
// 4 * 5 + 4 * 25 = 124.
TEST(NvBlock, CornerPointOf65CubeLandsInTheLastFileBlock) {
    TempDir dir;
    auto ds = opened(dir, "c.nv", {65, 65, 65});
    std::vector<float> row(65, 0.0f);
    row[64] = 7.5f;
    ASSERT_EQ(nvWrite(*ds, row.data(), 0, 64, 64, 0, 1), 0);
    ASSERT_EQ(nvWriteBuffers(*ds), 0);
    ASSERT_EQ(nvCloseFile(*ds), 0);
    auto data = floatsFrom(dir.file("c.nv"), 2048);
    ASSERT_EQ(data.size(), 125u * 4096u);
    for (size_t i = 0; i < data.size(); i++) ASSERT_EQ(data[i], i == 124u * 4096u ? 7.5f : 0.0f) << i;
}

TEST(NvBlock, EvictedBlockIsReadBackBeforeItsSecondWrite) {
    // 128 x 128: four blocks of 64 x 64. With one cache slot, every change of
    // block writes the old one out and reads the new one in.
    TempDir dir;
    auto ds = opened(dir, "e.nv", {128, 128}, 1);
    std::vector<float> rows(128 * 2);
    // The values are all different and none is zero, so a lost or misplaced point cannot pass for
    // the right one.
    for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<float>(i + 1);
    ASSERT_EQ(nvWrite(*ds, rows.data(), 0, 0, 0, 0, 1), 0);
    // The first row ended in block 1, so this row has to bring block 0 back. If the block were not
    // read from the file again, the first row's points in it would be lost.
    ASSERT_EQ(nvWrite(*ds, rows.data() + 128, 0, 1, 0, 0, 1), 0);
    ASSERT_EQ(nvWriteBuffers(*ds), 0);
    ASSERT_EQ(nvCloseFile(*ds), 0);
    auto data = floatsFrom(dir.file("e.nv"), 2048);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 128; x++) {
            // The block number along X selects a run of 4096 points, and the rest is the place
            // inside it. For x = 70, y = 1 this gives 4096 + 6 + 64 = 4166, which must hold
            // rows[198], that is 199.
            const size_t at = static_cast<size_t>(x / 64) * 4096 + (x % 64) + 64 * y;
            ASSERT_EQ(data[at], rows[static_cast<size_t>(y) * 128 + x]) << x << " " << y;
        }
}

TEST(NvBlock, FailedReadWritesNothingThroughTheBlock) {
    TempDir dir;
    auto ds = opened(dir, "r.nv", {128, 128});
    // Cuts the file back to its first 2048 bytes, so that no block is left to read.
    std::filesystem::resize_file(dir.file("r.nv"), 2048);
    std::vector<float> row(128, 1.0f);
    StreamCapture err;
    EXPECT_EQ(nvWrite(*ds, row.data(), 0, 0, 0, 0, 1), 1);
    // The flush succeeds because the failed read left nothing to write back; the unchanged file
    // size below confirms it.
    EXPECT_EQ(nvWriteBuffers(*ds), 0);
    EXPECT_EQ(nvCloseFile(*ds), 0);
    EXPECT_TRUE(has(err.text(), "Error reading data from block 0\n"));
    EXPECT_EQ(std::filesystem::file_size(dir.file("r.nv")), 2048u);
}

TEST(NvBlock, FailedWriteBackFailsEvictionAndFlush) {
    TempDir dir;
    auto ds = opened(dir, "w.nv", {128, 128}, 1);
    // The file can still be read but no longer written.
    std::fclose(ds->file);
    ds->file = std::fopen(dir.file("w.nv").c_str(), "rb");
    ASSERT_NE(ds->file, nullptr);
    std::vector<float> row(128, 3.0f);
    StreamCapture err;
    // The row spans two blocks and there is one slot, so moving on to the second block forces the
    // first out, and that write fails on the read-only stream.
    EXPECT_EQ(nvWrite(*ds, row.data(), 0, 0, 0, 0, 1), 1);
    // The block that could not be written is still waiting in the cache, so the flush tries it
    // again and fails as well.
    EXPECT_EQ(nvWriteBuffers(*ds), 1);
    EXPECT_TRUE(has(err.text(), "Error writing data to block 0\n"));
}

TEST(NvBlock, NamesBeyondTheirFieldsAreRefused) {
    TempDir dir;
    EXPECT_EQ(Make_Dataset(".", std::string(128, 'n').c_str()), nullptr);
    EXPECT_NE(Make_Dataset(".", std::string(127, 'n').c_str()), nullptr);
    // Both parts have the longest accepted length, 127 characters, so the failure comes only at
    // open_file, which also sets the status to -1.
    auto ds = Make_Dataset(std::string(127, 'd').c_str(), std::string(127, 'n').c_str());
    ds->nDim = 1;
    ds->size[0] = 4;
    ASSERT_EQ(SetBlockSize(*ds), 0);
    StreamCapture err;
    EXPECT_EQ(open_file(*ds), 1);
    EXPECT_EQ(ds->status, -1);
    err.text();
}
