// Varian FID files: a 32-byte file header, then the FIDs, each a record of a
// pad (the block header) and the FID's words. Reading one plane's worth of
// FIDs in the acquisition order of 2D, 3D and 4D experiments, and turning
// the raw words into the float vectors of a Vorlund plane.
#pragma once

#include <cstdint>

namespace vl {

constexpr int VARIAN_HDR_BYTES = 32;

// The file-header fields the suite interprets.
struct VarianHeader {
    unsigned char raw[VARIAN_HDR_BYTES] = {};  // as read
    int32_t fidCount = 0;                      // blocks
    int32_t expCount = 0;                      // traces per block
    int32_t fidSize = 0;                       // words per trace
    int32_t wordSize = 0;                      // bytes per word
    int32_t traceBytes = 0;                    // bytes per trace
    uint16_t status = 0;

    bool isLong() const { return status & 0x4; }
    bool isFloat() const { return status & 0x8; }
    bool isComplex() const { return status & 0x40; }
};

// Decodes the 32 header bytes; with `swap` the four integers and the status
// word are reversed from the file's byte order.
void readVarianHeader(const unsigned char *raw, bool swap, VarianHeader &h);

// The geometry of one conversion, from the converter's flags.
struct VarianLayout {
    int64_t hdrWords = 8;  // file-header size in 4-byte words
    int64_t padWords = 7;  // pad before every FID in 4-byte words
    int wordSize = 4;      // bytes per word in the file: 2 or 4
    int dimCount = 1;
    int64_t xPoints = 1;                      // complex or real points per FID
    int xQuad = 1;                            // 2 for complex X
    int64_t ySize = 1, zSize = 1, aSize = 1;  // FIDs per axis, both components counted
    int yQuad = 1, zQuad = 1, aQuad = 1;
    int aqOrd = 0;
    bool swap = true;  // reverse the bytes of every word
    bool i2r = true;   // integer words (else floats)
    bool sign = true;  // sign adjustment of the quadrature components

    int64_t words() const { return xQuad * xPoints; }
    int64_t recordBytes() const { return 4 * padWords + wordSize * words(); }
    // Records of one group (one Z increment, A increment and A component).
    int64_t groupRecords() const { return ySize * zQuad * (dimCount == 4 ? 1 : aQuad); }
    // Bytes a group takes once every word is four bytes wide.
    int64_t groupBytes() const { return groupRecords() * (4 * padWords + 4 * words()); }
};

// The byte-order flags' lines of the Varian tools' help texts.
void printVarianSwapHelp();

// Opens a named input for reading; standard input (0) for an empty name.
// 0, or 1 after the I/O layer's message.
int varOpen(const char *name, int *fd);

// Fills `group` (groupBytes() bytes) with the FIDs of one (Z increment, A
// increment, A component), counted from 1: 2D and 3D data from the current
// position, 4D data by positioned reads; 2-byte words are widened to 4-byte
// integers in the machine's byte order. 0, or the failing call's status
// after a message.
int varRead(const VarianLayout &layout, int fd, bool stream, int zIdx, int aIdx, int aq, unsigned char *group);

// Converts the group's FIDs of Z component zq into the ySize vectors of one
// plane (X real points, then X imaginary points for complex X), with the
// sign of each part set by the components. The real values update the
// running extremes. var2fid1 takes the Z components adjacent in the group,
// var2fid2 the Y components; var2fid chooses as the acquisition order asks.
int var2fid1(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
             float *maxValue);
int var2fid2(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
             float *maxValue);
int var2fid(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
            float *maxValue);

// The same a few vectors at a time, for 2D and 3D data: the record of its
// group (one Z increment) that vector v of Z component zq comes from.
int64_t varRecordOf(const VarianLayout &layout, int zq, int64_t v);

// Reads the records of vectors first .. first + count - 1 of Z component zq
// into `records` (count records once widened), in the vectors' order: from
// the current position when Z is real (the records follow one another in
// the file), else by position from the group that starts at byte
// groupStart, which needs a file. 0, or the failing call's status after a
// message.
int varReadVectors(const VarianLayout &layout, int fd, bool stream, int64_t groupStart, int zq, int64_t first,
                   int64_t count, unsigned char *records);

// Converts those records into `count` vectors as var2fid does.
void var2fidVectors(const VarianLayout &layout, const unsigned char *records, float *vectors, int zq, int aq,
                    int64_t first, int64_t count, float *minValue, float *maxValue);

}  // namespace vl
