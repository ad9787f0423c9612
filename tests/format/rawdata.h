// Data files made byte by byte for the format tests, independently of the
// layer's own writers: a 512-word header as plain floats, then the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rawdata {

// Header words by location, as the file format documents them.
enum : int {
    MAGIC = 0,
    FLTFORMAT = 1,
    FLTORDER = 2,
    DIMCOUNT = 9,
    F3SIZE = 15,
    F2LABEL = 16,
    F1LABEL = 18,
    DIMORDER1 = 24,
    F4SIZE = 32,
    F1QUAD = 55,
    F2QUAD = 56,
    PIPEFLAG = 57,
    SIZE = 99,
    QUADFLAG = 106,
    SPECNUM = 219,
    TRANSPOSED = 221,
    MAX = 247,
    MIN = 248,
    TITLE = 297,
    COMMENT = 312,
    FILECOUNT = 442,
    CUBEFLAG = 447,
};

// A native header of an nx-by-ny real or complex 2D plane.
inline std::vector<float> header2D(int nx, int ny, bool complexData) {
    std::vector<float> h(512, 0.0f);
    h[FLTFORMAT] = 4008636160.0f;
    h[FLTORDER] = 2.345f;
    h[DIMCOUNT] = 2;
    h[SIZE] = static_cast<float>(nx);
    h[SPECNUM] = static_cast<float>(ny);
    h[QUADFLAG] = complexData ? 0.0f : 1.0f;
    h[F2QUAD] = complexData ? 0.0f : 1.0f;
    h[F1QUAD] = 1.0f;
    h[DIMORDER1] = 2;
    h[DIMORDER1 + 1] = 1;
    h[DIMORDER1 + 2] = 3;
    h[DIMORDER1 + 3] = 4;
    h[F3SIZE] = 1;
    h[F4SIZE] = 1;
    h[FILECOUNT] = 1;
    return h;
}

inline void putText(std::vector<float> &h, int loc, const std::string &text) {
    std::memcpy(reinterpret_cast<char *>(h.data() + loc), text.data(), text.size());
}

// The text words, which a byte-reversed header keeps in file order.
inline bool isTextWord(int loc) {
    return (loc >= 16 && loc <= 23) || (loc >= 286 && loc <= 293) || (loc >= 297 && loc <= 351) ||
           (loc >= 464 && loc <= 471);
}

inline void appendWord(std::vector<uint8_t> &out, float w, bool reverse) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    if (reverse) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    out.insert(out.end(), b, b + 4);
}

// The bytes of a file: header then data, written in native order or as a
// machine of the other byte order would have written them.
inline std::vector<uint8_t> fileBytes(const std::vector<float> &hdr, const std::vector<float> &data,
                                      bool reverse = false) {
    std::vector<uint8_t> out;
    for (int loc = 0; loc < 512; ++loc) appendWord(out, hdr[loc], reverse && !isTextWord(loc));
    for (float v : data) appendWord(out, v, reverse);
    return out;
}

// Data values that tell every position apart: 1000 * plane + 100 * row + column.
inline float tag(int plane, int row, int col) { return 1000.0f * plane + 100.0f * row + static_cast<float>(col); }

}  // namespace rawdata
