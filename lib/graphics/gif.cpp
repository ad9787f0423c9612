/*
 * Writes images as GIF87a or raw RGB files, and lists the coordinates of the lit pixels of a
 * captured X image. Every GIF path ends in writeGif, which takes one index byte per pixel and a
 * callback for the colours, writes the header items through ItemWriter and hands the pixels to
 * compress and its LzwCoder. Captured images first pass through ImagePalette, float planes through
 * planesToRGB, and RGB bytes through quantise, to arrive at that form. Most functions return 0 on
 * success and a non-zero status after a message on stderr.
 */
#include "graphics/gif.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/dataio.h"
#include "core/memory.h"
#include "graphics/targa.h"

namespace vl {

namespace {

// GIF codes have at most 12 bits, so the code table is full at 4096 entries.
constexpr int kMaxBits = 12;
constexpr int kMaxMaxCode = 1 << kMaxBits;
// Must stay above 4095, the largest first probe that run can compute; as a prime it also lets the
// second probe step reach every slot.
constexpr int kHashSize = 5003;
// A GIF sub-block carries its length in one byte, so this may not exceed 255.
constexpr int kBlockBytes = 254;
// The number of distinct pixel values that can be found again; ImagePalette keeps one slot more
// for the overflow.
constexpr int kPaletteSize = 255;

// The LZW coder of one GIF image: codes packed least significant bit first
// into sub-blocks of at most 254 bytes.
class LzwCoder {
public:
    // For 8-bit pixels initBits is 9: the clear code is 256, the end code 257, and new strings
    // start at 258. A hash slot of -1 is empty, which no real key can equal.
    LzwCoder(int initBits, FILE *out) : initBits_(initBits), out_(out) {
        nBits_ = initBits;
        maxCode_ = (1 << nBits_) - 1;
        clearCode_ = 1 << (initBits - 1);
        endCode_ = clearCode_ + 1;
        freeEnt_ = clearCode_ + 2;
        std::fill(std::begin(hashTab_), std::end(hashTab_), -1);
    }

    // Needs at least one pixel, since it reads pixels[0] at once, and pixel values below
    // clearCode_, since higher ones would be taken for control codes. ent is the code of the
    // longest string matched so far.
    void run(const unsigned char *pixels, long count) {
        output(clearCode_);
        long ent = pixels[0];
        for (long k = 1; k < count; k++) {
            const int c = pixels[k];
            // The key joins the next pixel and the prefix code, which fits in the low 12 bits, so
            // different pairs have different keys.
            const long fcode = (static_cast<long>(c) << kMaxBits) + ent;
            // With c up to 255 and ent up to 4095 the result stays below 4096 and so inside the
            // table.
            int i = (c << 4) ^ static_cast<int>(ent);
            if (hashTab_[i] == fcode) {
                ent = codeTab_[i];
                continue;
            }
            bool found = false;
            if (hashTab_[i] >= 0) {
                // The second probe steps back by a distance that depends on the first slot,
                // wrapping at the table start. Slot 0 gets a step of 1 because a step of kHashSize
                // would come back to itself for ever.
                const int disp = i == 0 ? 1 : kHashSize - i;
                do {
                    if ((i -= disp) < 0) i += kHashSize;
                    if (hashTab_[i] == fcode) {
                        ent = codeTab_[i];
                        found = true;
                        break;
                    }
                } while (hashTab_[i] >= 0);
            }
            if (found) continue;
            // The code goes out before the new string is entered. output() compares freeEnt_ with
            // maxCode_, so advancing freeEnt_ first would widen the codes one step too early for a
            // decoder, whose table lags by one entry.
            output(static_cast<int>(ent));
            ent = c;
            if (freeEnt_ < kMaxMaxCode) {
                // The slot i is the empty one at which the probe ended, so the entry lies on the
                // path a later search will take.
                codeTab_[i] = freeEnt_++;
                hashTab_[i] = fcode;
            } else {
                // With all 4096 codes used the dictionary starts again. The flag is set before the
                // clear code is sent so that output() still writes that code at the old width and
                // only then returns to the initial one.
                std::fill(std::begin(hashTab_), std::end(hashTab_), -1);
                freeEnt_ = clearCode_ + 2;
                clearFlag_ = true;
                output(clearCode_);
            }
        }
        // The last matched string is still pending when the pixels run out.
        output(static_cast<int>(ent));
        output(endCode_);
    }

private:
    void output(int code) {
        // Fewer than 8 bits are waiting here, so with a 12-bit code at most 19 bits are in use. A
        // 9-bit code 256 on an empty accumulator sends the byte 0 and leaves one bit set.
        accum_ |= static_cast<unsigned long>(code) << bits_;
        bits_ += nBits_;
        while (bits_ >= 8) {
            byteOut(static_cast<unsigned char>(accum_ & 0xFF));
            accum_ >>= 8;
            bits_ -= 8;
        }
        if (freeEnt_ > maxCode_ || clearFlag_) {
            if (clearFlag_) {
                nBits_ = initBits_;
                maxCode_ = (1 << nBits_) - 1;
                clearFlag_ = false;
            } else {
                nBits_++;
                // At 12 bits the limit becomes 4096, which freeEnt_ cannot exceed, so the width
                // never grows to 13.
                maxCode_ = nBits_ == kMaxBits ? kMaxMaxCode : (1 << nBits_) - 1;
            }
        }
        if (code == endCode_) {
            // Sends the last partial byte, padded with zero bits. bits_ may end below zero, so a
            // coder serves for one image only.
            while (bits_ > 0) {
                byteOut(static_cast<unsigned char>(accum_ & 0xFF));
                accum_ >>= 8;
                bits_ -= 8;
            }
            flushBlock();
            fflush(out_);
        }
    }

    void byteOut(unsigned char c) {
        block_[blockCount_++] = c;
        if (blockCount_ >= kBlockBytes) flushBlock();
    }

    void flushBlock() {
        // An empty block must not be written: a length of 0 marks the end of the image data, and
        // writeGif writes that mark itself.
        if (blockCount_ <= 0) return;
        fputc(blockCount_, out_);
        fwrite(block_, 1, blockCount_, out_);
        blockCount_ = 0;
    }

    int initBits_;
    FILE *out_;
    int nBits_, maxCode_, clearCode_, endCode_, freeEnt_;
    bool clearFlag_ = false;
    unsigned long accum_ = 0;
    int bits_ = 0;
    long hashTab_[kHashSize];
    int codeTab_[kHashSize] = {};
    unsigned char block_[256];
    int blockCount_ = 0;
};

// Writes the items of a GIF file one at a time, counting them so that a
// failed write names its item.
struct ItemWriter {
    int fd;
    int item = 0;
    int status = 0;
    bool put(const void *bytes, size_t size) {
        // After the first failure nothing more is written or counted, so calls can be chained and
        // item still names the one that failed.
        if (status) return false;
        item++;
        if ((status = dataWriteC(fd, bytes, static_cast<int64_t>(size))) != 0) {
            fprintf(stderr, "Flt2GIF Error at item %d\n", item);
            return false;
        }
        return true;
    }
    bool byte(int v) {
        const unsigned char b = static_cast<unsigned char>(v);
        return put(&b, 1);
    }
    bool u16(int v) {
        // GIF stores 16-bit numbers low byte first: 300 is written as 0x2C, 0x01.
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        return put(b, 2);
    }
};

struct PaletteColor {
    unsigned short red, green, blue;
};

// A GIF87a file of index bytes with a colour table of `count` colours.
int writeGif(const char *path, const unsigned char *indices, int width, int height, int count,
             PaletteColor (*colour)(int, const void *), const void *source) {
    const long pixels = static_cast<long>(width) * height;
    if (pixels < 1) {
        fprintf(stderr, "GIF Error: image has no pixels.\n");
        return 1;
    }
    // The colour callback is asked for entry 0 even when count is 0, so source must hold at least
    // one colour. A count above 256 does not fit the size field of the header.
    count = std::max(count, 1);
    int b = 1;
    while ((1 << b) < count) b++;
    // The table size is a power of two: 5 colours give b = 3 and 8 entries, the last three
    // repeating colour 4.
    const int tableSize = 1 << b;
    // GIF requires a minimum code size of 2 even for a two-colour image.
    const int minCode = std::max(b, 2);
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, "GIF Error opening output file %s\n", path);
        return status;
    }
    ItemWriter w{fd};
    // The packed byte marks a global colour table, 8 bits per primary, and a table size of b - 1:
    // 255 colours give b = 8 and the byte 0xF7.
    bool ok = w.put("GIF87a", 6) && w.u16(width) && w.u16(height) && w.byte((b - 1) | 0xF0) && w.byte(0) && w.byte(0);
    for (int i = 0; ok && i < tableSize; i++) {
        const PaletteColor c = colour(std::min(i, count - 1), source);
        // X colour components have 16 bits; the file takes the high byte.
        const unsigned char rgb[3] = {static_cast<unsigned char>(c.red >> 8), static_cast<unsigned char>(c.green >> 8),
                                      static_cast<unsigned char>(c.blue >> 8)};
        ok = w.put(rgb, 3);
    }
    ok = ok && w.put(",", 1) && w.u16(0) && w.u16(0) && w.u16(width) && w.u16(height) && w.byte(0) && w.byte(minCode);
    if (ok) {
        // The coder needs a stdio stream while the other items go straight to fd. Closing the
        // stream flushes it and closes only the duplicate; both share one file position, so the
        // trailer lands right after the image data.
        const int copy = dup(fd);
        FILE *stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
        if (!stream) {
            if (copy >= 0) close(copy);
            fprintf(stderr, "Flt2GIF Error at item %d\n", ++w.item);
            w.status = 1;
        } else {
            compress(minCode + 1, stream, indices, pixels);
            fclose(stream);
            // The zero length ends the sub-blocks and the semicolon ends the file.
            ok = w.byte(0) && w.put(";", 1);
        }
    }
    closeImageOutput(fd);
    return w.status;
}

// Adapts an XColor table to the callback of writeGif, which has already limited i to the table.
PaletteColor cellColour(int i, const void *table) {
    const XColor &cell = static_cast<const XColor *>(table)[i];
    return {cell.red, cell.green, cell.blue};
}

PaletteColor paletteColour(int i, const void *palette) { return static_cast<const PaletteColor *>(palette)[i]; }

// The palette of a captured image: up to 255 distinct pixel values with the
// colours the display's default colormap gives them.
struct ImagePalette {
    unsigned long value[kPaletteSize + 1];
    PaletteColor colour[kPaletteSize + 1];
    int size = 0;

    // Entries take the order in which the values are first met, row by row. Each new value costs a
    // round trip to the server, which is why known values are skipped first.
    void build(Display *display, XImage *image, int width, int height) {
        const Colormap map = DefaultColormap(display, DefaultScreen(display));
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const unsigned long v = XGetPixel(image, x, y);
                if (find(v) >= 0) continue;
                XColor cell{};
                cell.pixel = v;
                XQueryColor(display, map, &cell);
                // Once 255 values are known, further ones land in slot 255 and size stays put.
                // find() does not look there, so indexPixels gives such pixels index 254.
                const int slot = std::min(size, kPaletteSize);
                value[slot] = v;
                colour[slot] = {cell.red, cell.green, cell.blue};
                if (size < kPaletteSize) size++;
            }
    }
    int find(unsigned long v) const {
        for (int i = 0; i < size; i++)
            if (value[i] == v) return i;
        return -1;
    }
    bool black(int i) const { return colour[i].red == 0 && colour[i].green == 0 && colour[i].blue == 0; }
};

// Walks the image, giving each pixel's palette index (the previous pixel's
// when the value repeats, else the first match, else the last entry).
template <typename Visit>
void indexPixels(const ImagePalette &palette, XImage *image, int width, int height, Visit visit) {
    bool havePrevious = false;
    unsigned long previous = 0;
    int previousIndex = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned long v = XGetPixel(image, x, y);
            // Runs of equal pixels are common, and remembering the last value saves a linear
            // search for each of them; the memory carries over from one row to the next.
            if (!havePrevious || v != previous) {
                const int found = palette.find(v);
                // No pixel is visited in an empty image, so size is at least 1 here.
                previousIndex = found >= 0 ? found : palette.size - 1;
                previous = v;
                havePrevious = true;
            }
            visit(x, y, previousIndex);
        }
}

// openMessage is used as a format and must hold one %s for the path, while writeMessage is printed
// as it is. With no bytes the file is still opened and closed, and the result is 0.
int writeRaw(const char *path, const unsigned char *rgb, int64_t bytes, const char *openMessage,
             const char *writeMessage) {
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, openMessage, path);
        return status;
    }
    int status = 0;
    if (bytes > 0 && (status = dataWriteC(fd, rgb, bytes)) != 0) fprintf(stderr, "%s", writeMessage);
    closeImageOutput(fd);
    return status;
}

// Reduces interleaved RGB bytes to the 256 colours of 3 bits red, 3 bits
// green and 2 bits blue, so that true-colour planes can be written as GIF.
void quantise(const unsigned char *rgb, long pixels, unsigned char *indices, PaletteColor *palette) {
    for (int i = 0; i < 256; i++) {
        // The index itself holds the colour as rrrgggbb, so this palette is the same for every
        // image.
        const int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
        palette[i] = {static_cast<unsigned short>(r * 65535 / 7), static_cast<unsigned short>(g * 65535 / 7),
                      static_cast<unsigned short>(b * 65535 / 3)};
    }
    for (long k = 0; k < pixels; k++) {
        // Adding 127 rounds to the nearest level: 128 gives (896 + 127) / 255 = 4. The pixel (255,
        // 128, 0) becomes levels 7, 4 and 0, hence index 224 + 16 = 240.
        const int r = (rgb[3 * k] * 7 + 127) / 255, g = (rgb[3 * k + 1] * 7 + 127) / 255;
        const int b = (rgb[3 * k + 2] * 3 + 127) / 255;
        indices[k] = static_cast<unsigned char>((r << 5) | (g << 2) | b);
    }
}

}  // namespace

// Refuses an empty image before the coder can read a first pixel. The coder lives on the heap
// because its hash tables take tens of kilobytes. out is flushed but left open for the caller.
int compress(int initBits, FILE *out, const unsigned char *pixels, long count) {
    if (count < 1) return 1;
    auto coder = std::make_unique<LzwCoder>(initBits, out);
    coder->run(pixels, count);
    return 0;
}

// The pixels go into the coder unchecked, so each must be below the padded table size, count
// rounded up to a power of two and at least 4.
int cPix2gif(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height) {
    return writeGif(path, pixels, width, height, count, cellColour, table);
}

int xImage2gif(const char *path, Display *display, XImage *image, int width, int height, int *firstX, int *firstY,
               int *lastX, int *lastY) {
    *firstX = *firstY = *lastX = *lastY = -1;
    auto palette = std::make_unique<ImagePalette>();
    palette->build(display, image, width, height);
    const int64_t pixels = static_cast<int64_t>(width) * height;
    // Palette indices end at 254, so one byte per pixel is enough.
    TalliedBuffer<unsigned char> indices("gif", pixels);
    if (!indices) {
        fprintf(stderr, "GIF Error allocating cIndex workspace.\n");
        return 1;
    }
    indexPixels(*palette, image, width, height, [&](int x, int y, int index) {
        indices[static_cast<int64_t>(y) * width + x] = static_cast<unsigned char>(index);
        // Black counts as background: it is stored in the image but does not widen the box.
        if (palette->black(index)) return;
        if (*firstX < 0 || x < *firstX) *firstX = x;
        if (x > *lastX) *lastX = x;
        if (*firstY < 0 || y < *firstY) *firstY = y;
        if (y > *lastY) *lastY = y;
    });
    return writeGif(path, indices.get(), width, height, palette->size, paletteColour, palette->colour);
}

int xImage2coords(const char *path, Display *display, XImage *image, int width, int height, int tag) {
    auto palette = std::make_unique<ImagePalette>();
    palette->build(display, image, width, height);
    // Opened for appending, so that calls with different tags can collect their points in one
    // list.
    FILE *out = fopen(path, "a");
    if (!out) {
        fprintf(stderr, "image2coord. Error opening output file %s\n", path);
        return 1;
    }
    // The second argument is the row. Black pixels are left out. A negative tag selects the long
    // record, with the vertical coordinate growing upwards, the colour in 8 bits and the palette
    // index from 1; other tags give column, row and tag.
    indexPixels(*palette, image, width, height, [&](int x, int r, int index) {
        if (palette->black(index)) return;
        const PaletteColor &c = palette->colour[index];
        if (tag < 0)
            fprintf(out, " %5d %5d %2d %3d %3d %3d %2d %2d", x, height + 1 - r, tag, c.red >> 8, c.green >> 8,
                    c.blue >> 8, index + 1, tag);
        else
            fprintf(out, " %5d %5d %3d", x, r, tag);
    });
    fclose(out);
    return 0;
}

// Opens the output before it allocates, so the allocation failure has to close it again.
int cPix2rgb24(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height) {
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, "RGB Error opening output file %s\n", path);
        return status;
    }
    const int64_t bytes = static_cast<int64_t>(width) * height * 3;
    TalliedBuffer<unsigned char> rgb("gif", bytes);
    if (!rgb) {
        fprintf(stderr, "RGB Error allocating memory for output file %s (%d bytes)\n", path, static_cast<int>(bytes));
        closeImageOutput(fd);
        return 1;
    }
    for (int64_t i = 0; i < static_cast<int64_t>(width) * height; i++) {
        // Pixels beyond the table take its last colour. A count of 0 still reads entry 0, so the
        // table may not be empty.
        const XColor &cell = table[std::min(static_cast<int>(pixels[i]), std::max(count - 1, 0))];
        rgb[3 * i] = static_cast<unsigned char>(cell.red >> 8);
        rgb[3 * i + 1] = static_cast<unsigned char>(cell.green >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(cell.blue >> 8);
    }
    fprintf(stderr, "RGB24 Write %s %d bytes (%d x %d x 3)\n", path, static_cast<int>(bytes), width, height);
    int status = 0;
    if (bytes > 0 && (status = dataWriteC(fd, rgb.get(), bytes)) != 0) fprintf(stderr, "RGB Error writing RGB data.\n");
    closeImageOutput(fd);
    return status;
}

namespace {

// Interleaved RGB bytes from three planes, in plane order or with the first
// plane row last.
bool planesToRGB(TalliedBuffer<unsigned char> &rgb, const float *planes[3], const float (*ranges)[4], int width,
                 int height, bool reversed) {
    // The caller owns the buffer and gets false only when it cannot be allocated.
    if (!rgb.allocate("gif", static_cast<int64_t>(width) * height * 3)) return false;
    for (int row = 0; row < height; row++) {
        // Reversed, plane row 0 goes to the bottom: of 100 rows, row 0 is written as row 99.
        const int outRow = reversed ? height - 1 - row : row;
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                const long v = mapChannel(planes[c][static_cast<int64_t>(row) * width + x], ranges[c][0], ranges[c][1],
                                          ranges[c][2], ranges[c][3]);
                // mapChannel returns a long, which is limited here because a plain cast to a byte
                // would wrap 256 round to 0.
                rgb[(static_cast<int64_t>(outRow) * width + x) * 3 + c] =
                    static_cast<unsigned char>(std::clamp(v, 0L, 255L));
            }
    }
    return true;
}

}  // namespace

// Keeps plane row 0 first, whereas fRGB2gif2 turns the picture over.
int fRGB2rgb24(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, int width, int height) {
    const float *planes[3] = {red, green, blue};
    const float ranges[3][4] = {{rLow, rHigh, rMin, rMax}, {gLow, gHigh, gMin, gMax}, {bLow, bHigh, bMin, bMax}};
    TalliedBuffer<unsigned char> rgb;
    if (!planesToRGB(rgb, planes, ranges, width, height, false)) {
        fprintf(stderr, "GIF Error allocating cRGB workspace.\n");
        return 1;
    }
    return writeRaw(path, rgb.get(), static_cast<int64_t>(width) * height * 3, "GIF Error opening RGB output file %s\n",
                    "GIF Error writing RGB data.\n");
}

// Always writes the full 256-colour palette of quantise, however few colours the image uses.
int cRGB2gif(const char *path, const unsigned char *rgb, int width, int height) {
    const long pixels = static_cast<long>(width) * height;
    TalliedBuffer<unsigned char> indices("gif", pixels);
    if (!indices) {
        fprintf(stderr, "GIF Error allocating cRGB workspace.\n");
        return 1;
    }
    PaletteColor palette[256];
    quantise(rgb, pixels, indices.get(), palette);
    return writeGif(path, indices.get(), width, height, 256, paletteColour, palette);
}

int fRGB2gif2(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
              float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
              float bMax, int width, int height) {
    const float *planes[3] = {red, green, blue};
    const float ranges[3][4] = {{rLow, rHigh, rMin, rMax}, {gLow, gHigh, gMin, gMax}, {bLow, bHigh, bMin, bMax}};
    TalliedBuffer<unsigned char> rgb;
    // The rows are reversed here, before cRGB2gif, which keeps the order it is given.
    if (!planesToRGB(rgb, planes, ranges, width, height, true)) {
        fprintf(stderr, "GIF Error allocating cRGB workspace.\n");
        return 1;
    }
    if (int status = cRGB2gif(path, rgb.get(), width, height)) {
        fprintf(stderr, "GIF Error saving data.\n");
        return status;
    }
    return 0;
}

int fRGB2gif(const char *path, const float *red, const float *green, const float *blue, int width, int height) {
    const int64_t n = static_cast<int64_t>(width) * height;
    // Finds the smallest and largest value of one plane, or 0 and 0 for an empty one. The planes
    // are measured separately, so each channel gets its own range and the balance between the
    // colours can shift.
    auto range = [n](const float *plane, float *lo, float *hi) {
        *lo = *hi = n > 0 ? plane[0] : 0;
        for (int64_t i = 1; i < n; i++) *lo = std::min(*lo, plane[i]), *hi = std::max(*hi, plane[i]);
    };
    float rl, rh, gl, gh, bl, bh;
    range(red, &rl, &rh), range(green, &gl, &gh), range(blue, &bl, &bh);
    return fRGB2gif2(path, red, rl, rh, 0, 255, green, gl, gh, 0, 255, blue, bl, bh, 0, 255, width, height);
}

}  // namespace vl
