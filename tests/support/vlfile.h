// Vorlund data files and streams made by hand for the tests, independent of
// the suite's format library so that they can check it: the 512 header
// words at the locations the file format documents, data of a chosen shape,
// streams with status bytes, and the same read back from bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

// Header word locations (counted from 0).
enum Loc : int {
    MAGIC = 0,
    FMT = 1,    // the format constant
    ORDER = 2,  // the byte-order constant
    DIMCOUNT = 9,
    F3SIZE = 15,
    LABELX = 16,
    LABELY = 18,
    LABELZ = 20,
    LABELA = 22,
    DIMORDER1 = 24,
    F4SIZE = 32,
    DMXVAL = 40,
    DMXFLAG = 41,
    F1QUAD = 55,
    F2QUAD = 56,
    PIPEFLAG = 57,
    PIPECOUNT = 75,
    FIRSTPLANE = 77,
    LASTPLANE = 78,
    F2APOD = 95,
    REALSIZE = 97,
    XSIZE = 99,
    QUADFLAG = 106,
    YSIZE = 219,
    TRANSPOSED = 221,
    MAXV = 247,
    MINV = 248,
    SCALEFLAG = 250,
    DISPMAX = 251,
    DISPMIN = 252,
    PHASE2D = 256,
    TITLE = 297,
    COMMENT = 312,
    VIRGIN2D = 399,
    FILECOUNT = 442,
    COUNT0 = 443,  // vector count, low part
    COUNT1 = 446,  // vector count, high part
    CUBEFLAG = 447,
};

constexpr float FORMAT_CONSTANT = 4008636160.0f;
constexpr float ORDER_CONSTANT = 2.345f;

// Words kept per axis. An axis's words lie in the parameter set that its
// dimension-order word names (F2, F1, F3 or F4); its size lies by the
// axis's place alone (X, Y, Z, A).
enum class AxisWord { SIZE, APOD, SW, OBS, ORIG, CAR, CENTER, QUAD, FTFLAG, UNITS, LABEL, TDSIZE, FTSIZE, ZF, P0, P1 };

// The location of a word of axis 1 (X) to 4 (A) in `hdr`.
int axisLoc(const std::vector<float> &hdr, AxisWord word, int axis);
float axisWord(const std::vector<float> &hdr, AxisWord word, int axis);
void setAxisWord(std::vector<float> &hdr, AxisWord word, int axis, float value);

// Sizes and quadrature of a data set. X vectors are `x` points (real, or
// real then imaginary); a plane is `y` vectors; `z` planes of `a` cubes.
struct Shape {
    int x = 8;
    int y = 4;
    int z = 1;
    bool complexX = false;
    bool complexY = false;
    bool statusBytes = false;  // a stream of unknown length: status bytes
    int a = 1;
    bool stream = true;  // a stream announces its vector count and sets the pipe flag
};

int dimCount(const Shape &s);  // 4 with cubes, 3 with planes, else 2
int vectorCount(const Shape &s);
int floatsPerVector(const Shape &s);

// The header: the format and order constants, dimension order 2 1 3 4,
// sizes, quadrature and apodization sizes of every axis, labels X, Y, Z and
// A, one file. A stream sets the pipe flag and its vector count (-1 with
// status bytes); a file sets the pipe flag from three dimensions on.
std::vector<float> makeHeader(const Shape &s);

// Vector v (from 0): real part 100 v + j + 1, imaginary part its negative
// minus 1000, so that every word of a data set is distinct.
std::vector<float> makeVector(const Shape &s, int v);
// The data of all vectors, as bytes.
std::vector<uint8_t> dataOf(const Shape &s);
// Header and data; with status bytes '1' before each vector and '0' last.
std::vector<uint8_t> makeStream(const Shape &s);

void append(std::vector<uint8_t> &bytes, const std::vector<float> &words);

// Values that tell every position apart: 1000 plane + 100 row + column.
inline float tag(int plane, int row, int col) { return 1000.0f * plane + 100.0f * row + static_cast<float>(col); }

// offset, offset + 1, ... offset + n - 1.
std::vector<float> ramp(size_t n, float offset = 0);

// Text in the words from `loc` on, and the text of at most `chars`
// characters there (up to its terminator).
void putText(std::vector<float> &hdr, int loc, const std::string &text);
std::string textAt(const std::vector<float> &hdr, int loc, int chars);

// The text words (labels, names, title, comment), which a header written
// in the other byte order keeps in file order.
bool isTextWord(int loc);

// The bytes of a file: header then data, in this machine's byte order or
// as a machine of the other byte order would have written them.
std::vector<uint8_t> fileBytes(const std::vector<float> &hdr, const std::vector<float> &data, bool reverse = false);
void writeVl(const std::string &path, const std::vector<float> &hdr, const std::vector<float> &data);

// A file or stream read back: its header words and the data after them.
struct VlData {
    std::vector<float> hdr;
    std::vector<float> data;
    float axis(AxisWord word, int axis) const { return axisWord(hdr, word, axis); }
};

VlData splitVl(const std::vector<uint8_t> &bytes);  // throws on fewer than 2048 bytes
VlData splitVl(const std::string &bytes);
VlData readVl(const std::string &path);

// The header of bytes (zeros when short) and the bytes after it.
std::vector<float> headerOf(const std::vector<uint8_t> &bytes);
std::vector<uint8_t> afterHeader(const std::vector<uint8_t> &bytes);
bool isNullHeader(const std::string &out);
inline std::vector<uint8_t> bytesOf(const std::string &text) { return {text.begin(), text.end()}; }

}  // namespace vltest
