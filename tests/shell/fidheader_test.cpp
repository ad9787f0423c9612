// FID file and block headers written byte by byte, big-endian as the files
// hold them: the fields read under each swap choice, and the exact bytes
// that the setters change.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// FIDCount 8, ExpCount 1, FIDSize 1024, WordSize 4, status flags 0x4C
// (long, float, complex); the other bytes are markers that must survive.
std::vector<uint8_t> fileHeader() {
    // Four 32-bit words at offsets 0, 4, 8 and 12, most significant byte first: the bytes 0, 0, 4,
    // 0 are 0x0400 = 1024.
    std::vector<uint8_t> h = {0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0, 4};
    // Ten markers, 0xA0 to 0xA9, pad offsets 16 to 25 so that the 16-bit status word lands at
    // offset 26.
    for (uint8_t b = 0xA0; h.size() < 26; b++) h.push_back(b);
    h.push_back(0x00);
    h.push_back(0x4C);
    // The last four markers bring the header to 32 bytes. Comparing whole headers later also
    // catches a setter that writes past the status word.
    for (uint8_t b : {0xB1, 0xB2, 0xB3, 0xB4}) h.push_back(b);
    return h;
}

// Scale 1, Status 2, Index 3, Mode 4, CTCount 5, LPVal 1.5, RPVal -2.25,
// Level 1000, Tilt 0.5.
std::vector<uint8_t> blockHeader() {
    // Four 16-bit fields followed by the 32-bit CTCount, 12 bytes in all.
    std::vector<uint8_t> h = {0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 5};
    // IEEE single-precision patterns of the four floats, for example 1.5 = 0x3FC00000. Shifting by
    // 24, 16, 8 and 0 emits the high byte first whatever the order of the host, which gives a
    // header of 28 bytes.
    for (uint32_t bits : {0x3FC00000u, 0xC0100000u, 0x447A0000u, 0x3F000000u})
        for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<uint8_t>(bits >> shift));
    return h;
}

// What one script run leaves behind: its output split into lines, its error text, and the header
// buffer as it stood after the commands.
struct HeaderRun {
    std::vector<std::string> out;
    std::string err;
    std::vector<uint8_t> saved;
};

// Loads the header into the Tcl variable h, runs the commands on it, then saves the same number of
// bytes from h. The commands must therefore leave h pointing at the buffer.
HeaderRun onHeader(const std::vector<uint8_t> &bytes, const std::string &commands) {
    TempDir dir;
    vltest::writeBytes(dir.file("hdr.bin"), bytes);
    const auto r =
        runScript(dir, std::string(kBufferProcs) + "set h [load hdr.bin " + std::to_string(bytes.size()) + " byte]\n" +
                           commands + "\nsave out.bin $h " + std::to_string(bytes.size()) + " byte\n");
    // GoogleTest's fatal assertions cannot be used in a function that returns a value, so a failed
    // run still returns here. Tests that index out check its size first.
    EXPECT_RAN(r);
    return {lines(r.out), r.err, vltest::readBytes(dir.file("out.bin"))};
}

TEST(FidHeader, FileHeaderFieldsUnderEachSwapChoice) {
    // The plain call swaps, and -aswap alone reads this header as stored. Giving -swap as well, or
    // -noaswap after it, brings back the swapped reading, while -noswap after -swap turns swapping
    // off. The fourth call also shows that a flag may stand before the handle.
    const auto run = onHeader(fileHeader(), R"tcl(
puts [getVHdrInfo $h]
puts [getVHdrInfo $h -noswap]
puts [getVHdrInfo $h -aswap]
puts [getVHdrInfo -swap $h -aswap]
puts [getVHdrInfo $h -aswap -noaswap]
puts [getVHdrInfo $h -swap -noswap]
)tcl");
    const std::string swapped =
        "LengthType long WordType float QuadType complex WordSize 4 FIDSize 1024 FIDCount 8 "
        "ExpCount 1";
    // The same bytes read in little-endian order: FIDCount 8 becomes 0x08000000 = 134217728, and
    // FIDSize 1024 becomes 0x00040000 = 262144. The status word turns into 0x4C00, so its three
    // flags leave the low byte and the type fields read short, int and real.
    const std::string asStored =
        "LengthType short WordType int QuadType real WordSize 67108864 FIDSize 262144 "
        "FIDCount 134217728 ExpCount 16777216";
    EXPECT_EQ(run.out, (std::vector<std::string>{swapped, asStored, asStored, swapped, swapped, asStored}));
    EXPECT_EQ(run.saved, fileHeader()) << "reading changed the header";
}

TEST(FidHeader, SettingFileFieldsWritesBigEndianBytes) {
    // Each setter is followed by a read, so the edits build up in one buffer. Bogus and Scale,
    // which is a block header field, are passed over without an error, and ExpCount ends its list
    // with no value after it.
    const auto run = onHeader(fileHeader(), R"tcl(
puts "<[setVHdrInfo $h {FIDSize 2048 QuadType real Bogus 5 ExpCount}]>"
puts [getVHdrInfo $h]
setVHdrInfo $h {WordType INT LengthType short Scale 9}
puts [getVHdrInfo $h]
setVHdrInfo $h {FIDCount 7 FIDCount 9 WordSize x}
puts [getVHdrInfo $h]
)tcl");
    ASSERT_EQ(run.out.size(), 4u) << run.err;
    EXPECT_EQ(run.out[0], "<>");
    EXPECT_EQ(run.out[1], "LengthType long WordType float QuadType real WordSize 4 FIDSize 2048 FIDCount 8 ExpCount 0");
    // The keyword value INT was accepted in capitals and reads back in lower case.
    EXPECT_EQ(run.out[2], "LengthType short WordType int QuadType real WordSize 4 FIDSize 2048 FIDCount 8 ExpCount 0");
    EXPECT_EQ(run.out[3], "LengthType short WordType int QuadType real WordSize 0 FIDSize 2048 FIDCount 7 ExpCount 0");
    // Starting from the original header means the marker bytes are compared too, not just the
    // edited fields.
    std::vector<uint8_t> want = fileHeader();
    want[3] = 7;      // FIDCount: the first occurrence counts
    want[7] = 0;      // ExpCount without a value reads 0
    // 2048 is 0x0800, so just the third byte of the word changes, from 4 to 8.
    want[10] = 8;     // FIDSize 2048
    want[15] = 0;     // WordSize x reads 0
    want[27] = 0x00;  // every flag bit cleared in turn
    EXPECT_EQ(run.saved, want);
}

TEST(FidHeader, SettingWithoutSwapKeepsHostOrder) {
    // Without a swap the value 1 is stored as a little-endian host holds it, 01 00 00 00. Byte 0
    // becomes 1 and byte 3 loses its old 8; the other bytes stay as they were.
    const auto run = onHeader(fileHeader(), "setVHdrInfo $h {FIDCount 1} -noswap\nputs [getVHdrInfo $h -noswap]");
    std::vector<uint8_t> want = fileHeader();
    want[0] = 1;
    want[3] = 0;
    EXPECT_EQ(run.saved, want);
}

TEST(FidHeader, BlockHeaderFieldsAndSetters) {
    // Index is set to the value it already has, Mode to one too large for 16 bits, and LengthType
    // belongs to the file header, so the bytes of Mode are the sole change expected.
    const auto run = onHeader(blockHeader(), R"tcl(
puts [getVBlockHdrInfo $h]
setVBlockHdrInfo $h {Index 3 Mode 70000 LengthType long}
puts [getVBlockHdrInfo $h]
)tcl");
    ASSERT_EQ(run.out.size(), 2u) << run.err;
    EXPECT_EQ(run.out[0],
              "Scale 1 Status 2 Index 3 Mode 4 CTCount 5 LPVal 1.500000 RPVal -2.250000 Level "
              "1.000000e+03 Tilt 5.000000e-01");
    // 70000 - 65536 = 4464, which is below 32768 and so reads back as a positive 16-bit number.
    EXPECT_EQ(run.out[1],
              "Scale 1 Status 2 Index 3 Mode 4464 CTCount 5 LPVal 1.500000 RPVal -2.250000 Level "
              "1.000000e+03 Tilt 5.000000e-01");
    std::vector<uint8_t> want = blockHeader();
    want[6] = 0x11;  // 70000 keeps its low 16 bits, 0x1170
    want[7] = 0x70;
    EXPECT_EQ(run.saved, want);
}

TEST(FidHeader, BadHandlesAndUsage) {
    TempDir dir;
    // Unreadable handles raise a Tcl error, but the null handle flt004_0 returns an empty result.
    // That call has no catch around it, so an error there would end the script. A call with -help,
    // or with a flag and no handle, prints the usage text to standard error and returns an empty
    // result.
    const auto r = runScript(dir, R"tcl(
puts "[catch {getVHdrInfo xyz}] <[getVHdrInfo flt004_0]> [catch {setVBlockHdrInfo bad {Scale 1}}]"
puts "<[getVBlockHdrInfo -help]> <[setVHdrInfo -noswap]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1 <> 1", "<> <>"}));
    EXPECT_TRUE(contains(r.err, " getVHdrInfo Error extracting header pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, " setVBlockHdrInfo Error extracting header pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "getVBlockHdrInfo vHdrPtr [-swap|-noswap|-aswap|-noaswap (Default)]\n"
                         "Example Return Info:\n Scale      (Two-byte Integer Value)\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err,
                         "setVHdrInfo vHdrPtr keywordValuePairs [-swap|-noswap|-aswap|-noaswap (Default)]\n"
                         "Possible Keywords for Values to Set:\n"
                         " LengthType long    (Value Keyword: short long)\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, " ExpCount   1       (Four-byte Integer Value)\n")) << r.err;
}

}  // namespace
