// Whole headers: reading files written by hand in either byte order,
// repairing, writing back, filling defaults and sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "swapsettings.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl;

namespace {

// A real plane of 4 by 3 points with texts and a non-zero maximum. Both kinds of word are needed,
// because a byte swap must turn the numbers round and leave the texts as they are.
std::vector<float> labelledHeader() {
    std::vector<float> h = vltest::makeHeader({.x = 4, .y = 3, .complexX = false, .stream = false});
    vltest::putText(h, vltest::LABELX, "1H");
    vltest::putText(h, vltest::LABELY, "15N");
    vltest::putText(h, vltest::TITLE, "A title of the plane");
    vltest::putText(h, vltest::COMMENT, "comment text");
    h[vltest::MAXV] = 123.5f;
    return h;
}

// The values in file order, X running fastest. The tag is made from the 1-based row and column, so
// a value read back tells which point it came from.
std::vector<float> planeData(int nx, int ny) {
    std::vector<float> d;
    for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x) d.push_back(vltest::tag(0, y, x));
    return d;
}

}  // namespace

TEST(FdataIO, HeaderRoundTripIsByteForByte) {
    SwapSettings keep;
    vltest::TempDir dir;
    const std::vector<float> hdr = labelledHeader();
    const auto bytes = vltest::fileBytes(hdr, planeData(4, 3));
    vltest::writeBytes(dir.file("in.ft2"), bytes);
    // wrFDATA writes into a file that already exists, so the target is made beforehand, at full
    // length and filled with zeros.
    vltest::writeBytes(dir.file("out.ft2"), std::vector<uint8_t>(bytes.size(), 0));

    float read[FDATASIZE];
    ASSERT_EQ(rdFDATA(dir.file("in.ft2").c_str(), read), 0);
    ASSERT_EQ(wrFDATA(dir.file("out.ft2").c_str(), read), 0);
    const auto out = vltest::readBytes(dir.file("out.ft2"));
    ASSERT_EQ(out.size(), bytes.size());  // the header is written over the start, nothing truncated
    // 2048 bytes are the 512 header words of 4 bytes. The zero in the byte after them shows that
    // the write stopped at the end of the header.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 2048, out.begin()));
    EXPECT_EQ(out[2048], 0);
    EXPECT_EQ(wrFDATA(dir.file("missing.ft2").c_str(), read), 1);
}

TEST(FdataIO, ReversedHeaderAndDataComeOutNative) {
    SwapSettings keep;
    // Both settings are global, so they are set here instead of relying on what an earlier test
    // left behind.
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    vltest::TempDir dir;
    const std::vector<float> hdr = labelledHeader();
    const std::vector<float> data = planeData(4, 3);
    vltest::writeBytes(dir.file("rev.ft2"), vltest::fileBytes(hdr, data, true));
    vltest::writeBytes(dir.file("nat.ft2"), vltest::fileBytes(hdr, data, false));

    float read[FDATASIZE];
    int swapped = 0;
    ASSERT_EQ(rdFDATAS(dir.file("rev.ft2").c_str(), read, &swapped), 0);
    EXPECT_EQ(swapped, 1);
    EXPECT_EQ(std::memcmp(read, hdr.data(), 2048), 0);  // numbers repaired, texts untouched
    // Reading the header also records the order of this file in the global flag.
    EXPECT_EQ(getByteSwapFlag(), 1);

    std::vector<float> region(8);
    // The numbers are start and count for X, then for Y: columns 2 to 3 of rows 2 to 3. Four
    // values come back, the last of them from row 3, column 3.
    ASSERT_EQ(rdNMRi64(region.data(), dir.file("rev.ft2").c_str(), 2, 2, 2, 2), 0);
    EXPECT_EQ(region[0], vltest::tag(0, 2, 2));
    EXPECT_EQ(region[3], vltest::tag(0, 3, 3));

    // A native file after the reversed one must not come out reversed.
    ASSERT_EQ(rdNMRi64(region.data(), dir.file("nat.ft2").c_str(), 1, 4, 1, 2), 0);
    EXPECT_EQ(region[0], vltest::tag(0, 1, 1));
    EXPECT_EQ(region[7], vltest::tag(0, 2, 4));
    // The flag follows the file read last. Had it stayed at 1, the native data just read would
    // have been swapped.
    EXPECT_EQ(getByteSwapFlag(), 0);

    // With automatic swapping off the header comes back raw and untested.
    setAutoSwapFlag(0);
    // The call still returns 0 for this reversed header, so with swapping off the return value
    // says nothing about the byte order.
    ASSERT_EQ(rdFDATAS(dir.file("rev.ft2").c_str(), read, &swapped), 0);
    EXPECT_EQ(swapped, 0);
    EXPECT_NE(read[FDSIZE], 4.0f);
}

TEST(FdataIO, TestHdrClassifiesHeaders) {
    std::vector<float> good = vltest::makeHeader({.x = 8, .y = 2, .complexX = true, .stream = false});
    // testHdr returns 0 for a native header, 1 for a reversed one and 2 for something that is no
    // header. A location of -1 leaves the good header as it is.
    const struct {
        const char *what;
        int loc;
        float value;
        int expected;
    } cases[] = {{"native", -1, 0, 0},
                 {"order word 0 counts as native", FDFLTORDER, 0, 0},
                 {"magic set", FDMAGIC, 1, 2},
                 {"size 0", FDSIZE, 0, 2},
                 {"size negative", FDSIZE, -4, 2},
                 {"size fractional", FDSIZE, 512.5f, 2},
                 {"order word wrong", FDFLTORDER, 3.0f, 2}};
    for (const auto &c : cases) {
        std::vector<float> h = good;
        if (c.loc >= 0) h[c.loc] = c.value;
        EXPECT_EQ(testHdr(h.data()), c.expected) << c.what;
    }
    auto bytes = vltest::fileBytes(good, {}, true);
    std::vector<float> rev(FDATASIZE);
    std::memcpy(rev.data(), bytes.data(), 2048);
    // swapHdr is its own inverse and does not look at the order first, so calling it on a native
    // header would reverse that header.
    std::vector<float> twice = rev;
    swapHdr(twice.data());
    swapHdr(twice.data());
    EXPECT_EQ(std::memcmp(twice.data(), rev.data(), 2048), 0);
    // testHdr repairs its argument: the first call returns 1 and leaves the header native, equal
    // to the original down to the texts, and a second call then finds nothing to do and returns 0.
    EXPECT_EQ(testHdr(rev.data()), 1);
    EXPECT_EQ(std::memcmp(rev.data(), good.data(), 2048), 0);
    EXPECT_EQ(testHdr(rev.data()), 0);
}

TEST(FdataIO, CreateCopyAndNull) {
    float h[FDATASIZE];
    initFDATA(h);
    EXPECT_EQ(h[FD2DVIRGIN], 1);
    EXPECT_EQ(h[FDDIMORDER1], 2);
    EXPECT_EQ(h[FDDIMORDER2], 1);
    // The order word is left at 0, which testHdr accepts as native and fixfdata later replaces by
    // 2.345.
    EXPECT_EQ(h[FDFLTORDER], 0);
    // A freshly initialised header has no size but still does not count as null; the default words
    // set it apart from one that is all zero.
    EXPECT_EQ(isNullHdr(h), 0);
    float *copy = dupFDATA(h);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, h, 2048), 0);
    // The copy belongs to the caller, who frees it with unAlloc64 and its size in bytes.
    unAlloc64("dupFDATA", copy, 2048);
    PlorimetNull(h);
    EXPECT_EQ(isNullHdr(h), 1);
}

TEST(FixFdata, FillsMissingDefaults) {
    std::vector<float> h(FDATASIZE, 0.0f);
    // The size is the one word set, since without it the header would be null and fixfdata would
    // refuse it, as at the end of this test. The real size and time-domain size are then taken
    // from it.
    h[FDSIZE] = 1024;
    ASSERT_EQ(fixfdata(h.data()), 0);
    EXPECT_EQ(h[FDSPECNUM], 1);
    EXPECT_EQ(h[FDDIMCOUNT], 1);
    EXPECT_EQ(h[FDREALSIZE], 1024);
    EXPECT_EQ(h[FDF2APOD], 1024);
    EXPECT_EQ(h[FDFILECOUNT], 1);
    EXPECT_EQ(h[FDDIMORDER1], 2);
    EXPECT_EQ(h[FDDIMORDER2], 1);
    EXPECT_EQ(h[FDDIMORDER3], 3);
    EXPECT_EQ(h[FDDIMORDER4], 4);
    EXPECT_EQ(h[FDF2OBS], 1);
    EXPECT_EQ(h[FDF1OBS], 1);
    EXPECT_EQ(h[FDF2SW], 1);
    EXPECT_EQ(h[FDF1SW], 1);
    EXPECT_EQ(h[FDFLTORDER], 2.345f);
    EXPECT_EQ(h[FDFLTFORMAT], 4008636160.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(h.data() + 16), 2), std::string("X\0", 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(h.data() + 22), 2), std::string("A\0", 2));

    // With the transpose flag set, the first two order words change places, and the label of the
    // F2 set, word 16, becomes Y because that set now describes the Y axis.
    std::vector<float> t(FDATASIZE, 0.0f);
    t[FDSIZE] = 64;
    t[FDTRANSPOSED] = 1;
    fixfdata(t.data());
    EXPECT_EQ(t[FDDIMORDER1], 1);
    EXPECT_EQ(t[FDDIMORDER2], 2);
    EXPECT_EQ(reinterpret_cast<const char *>(t.data() + 16)[0], 'Y');

    // Here the dimension count is already given, so the observe frequency, the width and the label
    // stay 0 instead of getting the defaults seen above.
    std::vector<float> d(FDATASIZE, 0.0f);
    d[FDSIZE] = 64;
    d[FDDIMCOUNT] = 2;
    d[FDSPECNUM] = 32;
    fixfdata(d.data());
    EXPECT_EQ(d[FDF2OBS], 0);
    EXPECT_EQ(d[FDF2SW], 0);
    EXPECT_EQ(d[16], 0.0f);

    // The null header is refused with 1 and must still be null afterwards, with no defaults
    // written into it.
    std::vector<float> null(FDATASIZE, 0.0f);
    EXPECT_EQ(fixfdata(null.data()), 1);
    EXPECT_EQ(isNullHdr(null.data()), 1);
}

// Sizes below one point are unset and become 1; a size beyond the int
// range is a size all the same, left for the reader to refuse.
TEST(FixFdata, RepairsOnlyUnsetSizes) {
    const struct {
        float given, repaired;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {-3.0f, 1.0f}, {7.0f, 7.0f}, {3e9f, 3e9f}, {1e20f, 1e20f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<float> h(FDATASIZE, 0.0f);
        // A valid size keeps the header from being null, so fixfdata goes on to the other three
        // sizes.
        h[FDSIZE] = 64;
        h[FDSPECNUM] = h[FDF3SIZE] = h[FDF4SIZE] = c.given;
        ASSERT_EQ(fixfdata(h.data()), 0);
        EXPECT_EQ(h[FDSPECNUM], c.repaired);
        EXPECT_EQ(h[FDF3SIZE], c.repaired);
        EXPECT_EQ(h[FDF4SIZE], c.repaired);
    }
}

TEST(FdataIO, SizesOfFilesAndSeries) {
    vltest::TempDir dir;
    std::vector<float> h2 = vltest::makeHeader({.x = 16, .y = 8, .complexX = true, .stream = false});
    vltest::writeBytes(dir.file("a.ft2"), vltest::fileBytes(h2, {}));
    int x = 0, y = 0, q = 0;
    ASSERT_EQ(getNMRsize(dir.file("a.ft2").c_str(), &x, &y, &q), 0);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(q, 2);
    EXPECT_EQ(getNMRsize(dir.file("none").c_str(), &x, &y, &q), 1);

    std::vector<float> h1 = vltest::makeHeader({.x = 32, .y = 1, .complexX = false, .stream = false});
    h1[vltest::DIMCOUNT] = 1;
    vltest::writeBytes(dir.file("b.fid"), vltest::fileBytes(h1, {}));
    std::string first = dir.file("b.fid");
    // The same one-dimensional file stands in for a whole series. The names point into first,
    // which has to outlive the calls.
    char *names[7];
    for (auto &n : names) n = first.data();
    int sizes[4] = {0, 0, 0, 0}, hdrDims = 0;
    // The number of files becomes the size of the last dimension asked for: five 1D files seen as
    // 2D give sizes[1] = 5, and seven seen as 3D give sizes[2] = 7. hdrDims still reports the
    // single dimension that the header itself has.
    ASSERT_EQ(getNMRsizeND(names, 5, sizes, 2, &hdrDims, &q), 0);
    EXPECT_EQ(sizes[1], 5);
    EXPECT_EQ(hdrDims, 1);
    EXPECT_EQ(q, 1);
    ASSERT_EQ(getNMRsizeND(names, 7, sizes, 3, &hdrDims, &q), 0);
    EXPECT_EQ(sizes[2], 7);
    // The message goes with the other errors, never into a data stream on
    // standard output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // sizes has four entries, so five dimensions must be refused before anything is stored for the
    // fifth.
    EXPECT_EQ(getNMRsizeND(names, 7, sizes, 5, &hdrDims, &q), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NMR I/O Error: Max 4D exceeded.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
