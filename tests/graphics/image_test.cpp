// The image writers, their files read back by a decoder of their own formats
// written here in Python (Targa and TIFF fields, GIF's LZW), independent of
// the writers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "graphics/gif.h"
#include "graphics/targa.h"
#include "graphics/tiff.h"
#include "shellrun.h"
#include "testutil.h"

namespace vl {
namespace {

// Readers of the three formats, and the expected values the tests print.
const char *const kReaders = R"py(
import struct, sys

def tga(name):
    d = open(name, 'rb').read()
    w, h = struct.unpack('<HH', d[12:16])
    bpp = d[16]
    assert d[:3] == bytes([0, 0, 2]) and d[3:12] == bytes(9) and d[17] == 0, d[:18]
    n = bpp // 8
    assert len(d) == 18 + w * h * n, len(d)
    return w, h, bpp, [tuple(d[18 + i * n:18 + (i + 1) * n]) for i in range(w * h)]

def tiff(name):
    d = open(name, 'rb').read()
    assert d[:4] == b'II*\x00'
    ifd = struct.unpack('<I', d[4:8])[0]
    count = struct.unpack('<H', d[ifd:ifd + 2])[0]
    tags = {}
    for i in range(count):
        tag, typ, cnt, val = struct.unpack('<HHII', d[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        if typ == 3 and cnt == 1:
            val &= 0xFFFF
        tags[tag] = (typ, cnt, val)
    assert struct.unpack('<I', d[ifd + 2 + 12 * count:ifd + 6 + 12 * count])[0] == 0
    off, size = tags[273][2], tags[279][2] if 279 in tags else None
    return tags, d

def gif(name):
    d = open(name, 'rb').read()
    assert d[:6] == b'GIF87a'
    w, h, flags, bg, aspect = struct.unpack('<HHBBB', d[6:13])
    size = 2 << (flags & 7)
    table = [tuple(d[13 + 3 * i:16 + 3 * i]) for i in range(size)]
    p = 13 + 3 * size
    assert d[p] == 0x2C
    left, top, iw, ih, iflags, m = struct.unpack('<HHHHBB', d[p + 1:p + 11])
    p += 11
    data = b''
    while d[p]:
        data += d[p + 1:p + 1 + d[p]]
        p += 1 + d[p]
    assert d[p + 1:] == b';', d[p + 1:]
    codes, pixels = lzw(data, m)
    return dict(w=w, h=h, flags=flags, table=table, m=m, codes=codes, pixels=pixels, iw=iw, ih=ih)

def lzw(data, m):
    bits = int.from_bytes(data, 'little')
    pos, clear, end = 0, 1 << m, (1 << m) + 1
    width, codes, out = m + 1, [], []
    table, prev = None, None
    while True:
        code = (bits >> pos) & ((1 << width) - 1)
        pos += width
        codes.append(code)
        if code == clear:
            table = [[i] for i in range(clear)] + [None, None]
            width, prev = m + 1, None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        else:
            entry = table[code] if code < len(table) else table[prev] + table[prev][:1]
            if len(table) < 4096:
                table.append(table[prev] + entry[:1])
        out += entry
        prev = code
        if len(table) == (1 << width) and width < 12:
            width += 1
    return codes, out
)py";

// Runs the readers followed by the test's own program and returns what it printed. The programs
// open files by bare name, so they rely on running inside dir. A failed assert in a reader ends
// Python with a nonzero status, and its traceback becomes the failure message. EXPECT is needed
// here because gtest's ASSERT macros can't be used in a function that returns a value.
std::string check(const vltest::TempDir &dir, const std::string &program) {
    const auto r = shelltest::runPython(dir, std::string(kReaders) + program);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Builds a colour cell from 16-bit channels, with the remaining XColor fields zero. The writers
// for 8-bit formats keep the high byte of each channel, so 0x1200 comes out as 0x12 = 18.
XColor cell(int r, int g, int b) {
    XColor c{};
    c.red = static_cast<unsigned short>(r), c.green = static_cast<unsigned short>(g),
    c.blue = static_cast<unsigned short>(b);
    return c;
}

TEST(Targa, PlanesMapThroughTheirRangesBottomRowFirst) {
    vltest::TempDir dir;
    // Red over 0..10 onto 0..200; green held at both ends; blue with an empty
    // input range maps everything to its minimum.
    const std::vector<float> red = {0, 5, 10, -3, 20, 2.5f};
    const std::vector<float> green = {-1, 0, 1, 2, 3, 4};
    const std::vector<float> blue = {7, 7, 7, 1, 2, 3};
    // Each plane is followed by its input range and then its output range, with width and height
    // last. Red 2.5 becomes 2.5 / 10 * 200 = 50, while -3 and 20 are held to 0 and 200. Green 1
    // becomes 10 + 1 / 2 * 20 = 20.
    ASSERT_EQ(fRGB2tga24(dir.file("a.tga").c_str(), red.data(), 0, 10, 0, 200, green.data(), 0, 2, 10, 30, blue.data(),
                         4, 4, 9, 99, 3, 2),
              0);
    const std::vector<float> alpha = {0, 1, 0, 1, 0, 1};
    ASSERT_EQ(fRGB2tga32(dir.file("b.tga").c_str(), red.data(), 0, 10, 0, 200, green.data(), 0, 2, 10, 30, blue.data(),
                         4, 4, 9, 99, alpha.data(), 0, 1, 0, 255, 3, 2),
              0);
    // Targa stores a pixel as blue, green, red and then alpha, so the first number of each tuple
    // is the constant blue 9. The rows keep the order of the planes.
    EXPECT_EQ(check(dir, R"py(
print(tga('a.tga'))
print(tga('b.tga')[3])
)py"),
              "(3, 2, 24, [(9, 10, 0), (9, 10, 100), (9, 20, 200), (9, 30, 0), (9, 30, 200), (9, 30, 50)])\n"
              "[(9, 10, 0, 0), (9, 10, 100, 255), (9, 20, 200, 0), (9, 30, 0, 255), (9, 30, 200, 0), (9, 30, 50, 255)]"
              "\n");
    // 18 header bytes plus 3 * 2 pixels of 3 bytes, with nothing after them.
    EXPECT_EQ(vltest::readBytes(dir.file("a.tga")).size(), 36u);
}

TEST(Targa, PixelValuesSelectCellsAndBlackIsTransparent) {
    vltest::TempDir dir;
    // 32896 is 0x8080, 257 is 0x0101 and 514 is 0x0202, so the high bytes are 128, 1 and 2.
    const XColor table[3] = {cell(0, 0, 0), cell(65535, 32896, 257), cell(0, 0, 514)};
    // A value beyond the table takes its last cell.
    const unsigned char pixels[] = {0, 1, 2, 200};
    ASSERT_EQ(cPix2tga32(dir.file("p.tga").c_str(), pixels, table, 3, 2, 2), 0);
    ASSERT_EQ(cPix2tga24(dir.file("q.tga").c_str(), pixels, table, 3, 2, 2), 0);
    // In the 32-bit file the fourth byte is 255 for the black cell and 0 for the others. The
    // 24-bit file has the same colours without that byte.
    EXPECT_EQ(check(dir, "print(tga('p.tga')[3]); print(tga('q.tga')[3])\n"),
              "[(0, 0, 0, 255), (1, 128, 255, 0), (2, 0, 0, 0), (2, 0, 0, 0)]\n"
              "[(0, 0, 0), (1, 128, 255), (2, 0, 0), (2, 0, 0)]\n");
}

TEST(Tiff, RGBPlanesWriteTheirLastRowFirst) {
    vltest::TempDir dir;
    // Red 2 maps to 2 / 3 * 255 = 170 and blue 5 to -10 + 5 / 10 * 20 = 0. Blue 300 is held to 10
    // at the top of its output range, while -5 and 0 both map to -10 and end at 0.
    const std::vector<float> red = {0, 1, 2, 3}, green = {10, 20, 30, 40}, blue = {-5, 0, 5, 300};
    // Blue maps onto -10..10 and is held to 0 below.
    ASSERT_EQ(fRGB2tiff(dir.file("a.tif").c_str(), red.data(), 0, 3, 0, 255, green.data(), 0, 100, 0, 100, blue.data(),
                        0, 10, -10, 10, 2, 2),
              0);
    ASSERT_EQ(fRGB2tiff16(dir.file("b.tif").c_str(), red.data(), 0, 3, 0, 65535, green.data(), 0, 100, 0, 100,
                          blue.data(), 0, 10, -10, 10, 2, 2),
              0);
    // Each tag prints as type, count and value. The offsets follow from the layout: 8 header
    // bytes, a 2-byte count, nine 12-byte entries and a 4-byte end marker make 122, where the
    // three bit depths stand. Six bytes for them and two of padding put the pixels at 130.
    EXPECT_EQ(check(dir, R"py(
tags, d = tiff('a.tif')
print(sorted(tags.items()))
print(d[122:130] == bytes([8, 0, 8, 0, 8, 0, 0, 0]), len(d), list(d[130:142]))
tags, d = tiff('b.tif')
print(tags[258], tags[279], list(struct.unpack('<12H', d[130:154])))
)py"),
              "[(256, (4, 1, 2)), (257, (4, 1, 2)), (258, (3, 3, 122)), (259, (3, 1, 1)), (262, (3, 1, 2)), "
              "(273, (4, 1, 130)), (277, (3, 1, 3)), (278, (4, 1, 2)), (279, (4, 1, 12))]\n"
              // the second plane row first
              "True 142 [170, 30, 0, 255, 40, 10, 0, 10, 0, 85, 20, 0]\n"
              "(3, 3, 122) (4, 1, 24) [43690, 30, 0, 65535, 40, 10, 0, 10, 0, 21845, 20, 0]\n");
}

TEST(Tiff, PaletteFileCarriesTheFullColourMap) {
    vltest::TempDir dir;
    const XColor table[2] = {cell(1, 2, 3), cell(65535, 256, 4)};
    const unsigned char pixels[] = {1, 0, 1, 1, 0, 0};
    // Unlike the RGB planes, palette pixels are written in the order given, so the file ends with
    // the input bytes unchanged.
    ASSERT_EQ(cPix2tiff(dir.file("p.tif").c_str(), pixels, table, 2, 3, 2), 0);
    // A TIFF colour map holds 256 reds, then 256 greens, then 256 blues, at 16 bits each: 768 * 2
    // = 1536 bytes from 122 put the pixels at 1658. Entries beyond the two cells repeat the last
    // one, which is why cmap[255] is 65535 and cmap[767] is 4.
    EXPECT_EQ(check(dir, R"py(
tags, d = tiff('p.tif')
print(tags[258], tags[262], tags[273], tags[278], tags[279], tags[320])
cmap = struct.unpack('<768H', d[122:1658])
print(cmap[0], cmap[1], cmap[255], cmap[256], cmap[257], cmap[512], cmap[767], list(d[1658:]))
)py"),
              "(3, 1, 8) (3, 1, 3) (4, 1, 1658) (4, 1, 2) (4, 1, 6) (3, 768, 122)\n"
              "1 65535 65535 2 256 3 4 [1, 0, 1, 1, 0, 0]\n");
}

TEST(Gif, ColourTableSizeCodeSizeAndOnePixel) {
    vltest::TempDir dir;
    const XColor table[3] = {cell(0x1200, 0x3400, 0x5600), cell(0xff00, 0, 0), cell(0, 0xff00, 0x0100)};
    const unsigned char one[] = {2};
    ASSERT_EQ(cPix2gif(dir.file("one.gif").c_str(), one, table, 3, 1, 1), 0);
    ASSERT_EQ(cPix2gif(dir.file("two.gif").c_str(), one, table, 2, 1, 1), 0);
    // A GIF table's length is a power of two, so three cells are filled up to four by repeating
    // the last. The low three flag bits give that length: 1 means 2 << 1 = 4. The codes are clear
    // (4), the pixel (2) and end (5). With two colours the table shrinks to two entries, but the
    // code size stays at 2, the least that GIF allows.
    EXPECT_EQ(check(dir, R"py(
g = gif('one.gif')
print(hex(g['flags']), g['table'], g['m'], g['codes'], g['pixels'])
g = gif('two.gif')
print(hex(g['flags']), len(g['table']), g['m'])
)py"),
              "0xf1 [(18, 52, 86), (255, 0, 0), (0, 255, 1), (0, 255, 1)] 2 [4, 2, 5] [2]\n"
              "0xf0 2 2\n");
}

TEST(Gif, LargeImagesDecodeToTheirPixelsAcrossTableResets) {
    vltest::TempDir dir;
    // 256 colours in a pattern that fills the 4096-entry table several times.
    const int width = 301, height = 97;
    std::vector<unsigned char> pixels(width * height);
    // The fixed seed makes the pixels the same on each run, and unsigned arithmetic lets the
    // product wrap without undefined behaviour. Such irregular data compresses badly, which fills
    // the code table quickly.
    unsigned int state = 12345;
    for (auto &p : pixels) {
        state = state * 1103515245u + 12345u;
        p = static_cast<unsigned char>((state >> 16) & 0xFF);
    }
    std::vector<XColor> table(256);
    // Multiplying by 257 repeats a byte in both halves of the 16-bit channel, so its high byte is
    // the number itself. Entry 7 is therefore 7, 255 - 7 = 248 and 7 * 7 = 49.
    for (int i = 0; i < 256; i++) table[i] = cell(i * 257, (255 - i) * 257, (i * 7 % 256) * 257);
    ASSERT_EQ(cPix2gif(dir.file("big.gif").c_str(), pixels.data(), table.data(), 256, width, height), 0);
    vltest::writeBytes(dir.file("pixels.raw"), std::vector<uint8_t>(pixels.begin(), pixels.end()));
    // With a code size of 8 the clear code is 256. The stream opens with one, so a count above 1
    // proves that the table was reset on the way. The pixels travel through a raw file, which
    // spares the program text 29197 numbers.
    EXPECT_EQ(check(dir, R"py(
g = gif('big.gif')
print(hex(g['flags']), g['m'], g['iw'], g['ih'], g['codes'].count(256) > 1,
      g['pixels'] == list(open('pixels.raw', 'rb').read()), g['table'][7])
)py"),
              "0xf7 8 301 97 True True (7, 248, 49)\n");
}

TEST(Gif, TrueColourPlanesBecomeAGif) {
    vltest::TempDir dir;
    const std::vector<float> red = {0, 1, 0, 1}, green = {0, 0, 1, 1}, blue = {1, 0, 0, 1};
    ASSERT_EQ(fRGB2gif(dir.file("c.gif").c_str(), red.data(), green.data(), blue.data(), 2, 2), 0);
    // The first plane row is the bottom row of the picture.
    EXPECT_EQ(check(dir, R"py(
g = gif('c.gif')
print([g['table'][p] for p in g['pixels']])
)py"),
              "[(0, 255, 0), (255, 255, 255), (0, 0, 255), (255, 0, 0)]\n");
}

TEST(RawRGB, CellsAndPlanes) {
    vltest::TempDir dir;
    const XColor table[2] = {cell(0x1100, 0x2200, 0x3300), cell(0xaa00, 0xbb00, 0xcc00)};
    const unsigned char pixels[] = {0, 1, 7};
    // Raw files have no header: three pixels give nine bytes, in red, green, blue order. The value
    // 7 lies beyond the two cells and takes the last.
    ASSERT_EQ(cPix2rgb24(dir.file("c.rgb").c_str(), pixels, table, 2, 3, 1), 0);
    EXPECT_EQ(vltest::readBytes(dir.file("c.rgb")),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xaa, 0xbb, 0xcc, 0xaa, 0xbb, 0xcc}));
    const std::vector<float> red = {0, 1}, green = {1, 0}, blue = {0.5f, 2};
    // Blue 0.5 maps to 50, and 2 is held to the output maximum of 100. The planes are interleaved
    // pixel by pixel.
    ASSERT_EQ(fRGB2rgb24(dir.file("p.rgb").c_str(), red.data(), 0, 1, 0, 255, green.data(), 0, 1, 0, 255, blue.data(),
                         0, 1, 0, 100, 2, 1),
              0);
    EXPECT_EQ(vltest::readBytes(dir.file("p.rgb")), (std::vector<uint8_t>{0, 255, 50, 255, 0, 100}));
}

TEST(ImageWriters, UnwritableOutputIsReported) {
    vltest::TempDir dir;
    const XColor table[1] = {cell(0, 0, 0)};
    const unsigned char pixels[] = {0};
    // The parent directories don't exist, so the file can't be created.
    const std::string bad = dir.file("no/such/file");
    EXPECT_NE(cPix2gif(bad.c_str(), pixels, table, 1, 1, 1), 0);
    EXPECT_NE(cPix2tiff(bad.c_str(), pixels, table, 1, 1, 1), 0);
    EXPECT_NE(cPix2tga24(bad.c_str(), pixels, table, 1, 1, 1), 0);
    // The path is writable here, so the failure comes from the zero width and height.
    EXPECT_NE(cPix2gif(dir.file("empty.gif").c_str(), pixels, table, 1, 0, 0), 0);
}

}  // namespace
}  // namespace vl
