// Slice records: filling, saving as 1D files read back by hand, copying and
// deleting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/slice.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vl::lumsket;

// A 2D header: X complex (F2 block) and Y real (F1 block), 16 by 8.
std::vector<float> plane2D() {
    vltest::Shape shape;
    shape.x = 16;
    shape.y = 8;
    shape.complexX = true;
    shape.stream = false;
    return vltest::makeHeader(shape);
}

TEST(SliceRecords, SavedSlicesAreOneDimensionalFiles) {
    vltest::TempDir dir;
    const std::vector<float> hdr = plane2D();
    const std::vector<float> re = {1, 2, 3, 4}, im = {-1, -2, -3, -4};

    // A Y slice of real data: only the real values follow the header, and
    // the Y block (F1) becomes the file's X axis.
    SliceRecord y;
    ASSERT_EQ(allocSlice(y, re.data(), im.data(), 4, 2, 1, 0, 0, 4, 1, 4, 0, 0, 1, 1, -1, "Y"), 0);
    EXPECT_EQ(y.idata, (std::vector<float>{0, 0, 0, 0}));  // real: nothing copied
    ASSERT_EQ(saveSlice(y, hdr.data(), dir.file("y.ft1").c_str()), 0);
    auto saved = vltest::readVl(dir.file("y.ft1"));
    EXPECT_EQ(saved.data, re);
    EXPECT_EQ(saved.hdr[vltest::DIMORDER1], 1.0f);
    EXPECT_EQ(saved.hdr[vltest::DIMORDER1 + 1], 2.0f);  // the old first entry
    EXPECT_EQ(saved.hdr[vltest::XSIZE], 4.0f);
    EXPECT_EQ(saved.hdr[vltest::DIMCOUNT], 1.0f);
    EXPECT_EQ(saved.hdr[vltest::QUADFLAG], 1.0f);
    EXPECT_EQ(saved.hdr[vltest::COUNT0], 1.0f);

    // An X slice of complex data: real values, then imaginary.
    SliceRecord x;
    ASSERT_EQ(allocSlice(x, re.data(), im.data(), 4, 1, 1, 0, 0, 4, 1, 4, 0, 0, 0, 2, 10, "X"), 0);
    ASSERT_EQ(saveSlice(x, hdr.data(), dir.file("x.ft1").c_str()), 0);
    saved = vltest::readVl(dir.file("x.ft1"));
    EXPECT_EQ(saved.data, (std::vector<float>{1, 2, 3, 4, -1, -2, -3, -4}));
    EXPECT_EQ(saved.hdr[vltest::DIMORDER1], 2.0f);
    EXPECT_EQ(saved.hdr[vltest::QUADFLAG], 0.0f);  // complex

    testing::internal::CaptureStderr();
    EXPECT_NE(saveSlice(x, hdr.data(), dir.file("no/such/dir/x.ft1").c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SaveSlice Error opening"), std::string::npos);
}

TEST(SliceRecords, CopiesAndDeletes) {
    const std::vector<float> re = {5, 6, 7}, im = {8, 9, 10};
    std::vector<float> hdr = plane2D();
    SliceRecord table[4];
    allocSlice(table[0], re.data(), im.data(), 3, 1, 1, 0, 0, 1, 1, 3, 0, 0, 0, 2, -1, "A");
    table[0].drawnCount = 100;  // more than the points held: only those are copied
    table[0].points[1] = {3, 4};
    table[0].color = 5;
    copySlice(table[1], table[0], hdr.data());
    EXPECT_EQ(table[1].duplicate, 1);
    EXPECT_EQ(table[1].color, 5);
    EXPECT_EQ(table[1].rdata0, re);
    EXPECT_EQ(table[1].points[1].y, 4);
    allocSlice(table[2], im.data(), re.data(), 3, 2, 1, 0, 0, 1, 1, 3, 0, 0, 0, 2, -1, "C");

    // The copy's header is its own.
    hdr[vltest::XSIZE] = 0;
    freeSlice(table[0]);
    ASSERT_TRUE(table[1].hdr);
    EXPECT_EQ((*table[1].hdr)[vltest::XSIZE], 16.0f);

    clearDuplicateSlice(table, 0);
    EXPECT_EQ(table[1].duplicate, 1);
    clearDuplicateSlice(table, 3);
    EXPECT_EQ(table[1].duplicate, 0);

    EXPECT_EQ(deleteSlice(table, 3, 3), 1);
    ASSERT_EQ(deleteSlice(table, 3, 0), 0);
    EXPECT_EQ(table[0].label, "A");  // the former record 1, the copy
    EXPECT_EQ(table[1].label, "C");
    EXPECT_EQ(table[2].count, 0);
    EXPECT_TRUE(table[2].rdata.empty());
    EXPECT_EQ(table[2].cutPixel, -1);
}

}  // namespace
