/*
 * Builds headers and data as vectors of floats, turns them into the bytes of a file or stream, and
 * takes such bytes apart again. A header takes 512 words, 2048 bytes, and the data follow it
 * directly. Axis words are found through axisLoc, which reads the dimension order words out of the
 * header itself, so these must be filled in first, as makeHeader does. dataOf and makeStream both
 * draw on makeVector, so the data of a stream and the expected data agree for the same shape.
 */
#include "vlfile.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "testutil.h"

namespace vltest {

namespace {

// Locations of each axis word in the F2, F1, F3 and F4 parameter sets.
struct AxisRow {
    AxisWord word;
    int loc[4];
};

// SIZE has no row here, since axisLoc answers it from SIZE_LOCS before it searches this table.
constexpr AxisRow AXIS_ROWS[] = {
    {AxisWord::APOD, {95, 428, 50, 53}},      {AxisWord::SW, {100, 229, 11, 29}},
    {AxisWord::OBS, {119, 218, 10, 28}},      {AxisWord::ORIG, {101, 249, 12, 30}},
    {AxisWord::CAR, {66, 67, 68, 69}},        {AxisWord::CENTER, {79, 80, 81, 82}},
    {AxisWord::QUAD, {56, 55, 51, 54}},       {AxisWord::FTFLAG, {220, 222, 13, 31}},
    {AxisWord::UNITS, {152, 234, 58, 59}},    {AxisWord::LABEL, {16, 18, 20, 22}},
    {AxisWord::TDSIZE, {386, 387, 388, 389}}, {AxisWord::FTSIZE, {96, 98, 200, 201}},
    {AxisWord::ZF, {108, 437, 438, 439}},     {AxisWord::P0, {109, 245, 60, 62}},
    {AxisWord::P1, {110, 246, 61, 63}},
};

// Sizes lie by the axis's place: X, Y, Z, A.
constexpr int SIZE_LOCS[4] = {XSIZE, YSIZE, F3SIZE, F4SIZE};

// The reversal swaps the outer and the inner pair, so bytes 1 2 3 4 go out as 4 3 2 1.
void appendWord(std::vector<uint8_t> &out, float w, bool reverse) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    if (reverse) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// With the order words 2 1 3 4, QUAD of axis 1 reads set 2, takes column 0 and gives 56; QUAD of
// axis 2 reads set 1 and gives 55.
int axisLoc(const std::vector<float> &hdr, AxisWord word, int axis) {
    if (axis < 1 || axis > 4) throw std::invalid_argument("axis must be 1 to 4");
    if (word == AxisWord::SIZE) return SIZE_LOCS[axis - 1];
    // The order word holds the number of the axis's set: 2 for F2, 1 for F1.
    const int set = static_cast<int>(hdr.at(DIMORDER1 + axis - 1));
    // Sets 3 and 4 fall on columns 2 and 3. An order word of 0 gives column -1 and is refused
    // below, so a header of zeros has locations for SIZE alone.
    const int column = set == 2 ? 0 : set == 1 ? 1 : set - 1;
    if (column < 0 || column > 3) throw std::invalid_argument("bad dimension order word");
    for (const AxisRow &row : AXIS_ROWS)
        if (row.word == word) return row.loc[column];
    throw std::invalid_argument("axis word without locations");
}

float axisWord(const std::vector<float> &hdr, AxisWord word, int axis) { return hdr.at(axisLoc(hdr, word, axis)); }

void setAxisWord(std::vector<float> &hdr, AxisWord word, int axis, float value) {
    hdr.at(axisLoc(hdr, word, axis)) = value;
}

// Cubes count before planes: a = 2 with z = 1 is still four dimensions. A single vector counts as
// two.
int dimCount(const Shape &s) { return s.a > 1 ? 4 : s.z > 1 ? 3 : 2; }

int vectorCount(const Shape &s) { return s.y * s.z * s.a; }

int floatsPerVector(const Shape &s) { return s.complexX ? 2 * s.x : s.x; }

std::vector<float> makeHeader(const Shape &s) {
    std::vector<float> h(512, 0.0f);
    h[FMT] = FORMAT_CONSTANT;
    h[ORDER] = ORDER_CONSTANT;
    h[DIMCOUNT] = static_cast<float>(dimCount(s));
    const float order[4] = {2, 1, 3, 4};
    // This has to come before the loop over the axes: its calls to axisLoc would throw on order
    // words that are still zero.
    for (int k = 0; k < 4; k++) h[DIMORDER1 + k] = order[k];
    h[VIRGIN2D] = 1;

    const int sizes[4] = {s.x, s.y, s.z, s.a};
    const bool complex[4] = {s.complexX, s.complexY, false, false};
    const char *labels[4] = {"X", "Y", "Z", "A"};
    for (int axis = 1; axis <= 4; axis++) {
        const auto size = static_cast<float>(sizes[axis - 1]);
        setAxisWord(h, AxisWord::SIZE, axis, size);
        setAxisWord(h, AxisWord::APOD, axis, size);
        // The flag runs against intuition: 0 marks complex data and 1 real data, as in QUADFLAG
        // below.
        setAxisWord(h, AxisWord::QUAD, axis, complex[axis - 1] ? 0.0f : 1.0f);
        putText(h, axisLoc(h, AxisWord::LABEL, axis), labels[axis - 1]);
    }
    h[REALSIZE] = static_cast<float>(s.x);
    h[QUADFLAG] = s.complexX ? 0.0f : 1.0f;
    h[PHASE2D] = s.complexY ? 2.0f : 0.0f;
    h[FILECOUNT] = 1;
    if (s.stream) {
        h[PIPEFLAG] = 1;
        // Status bytes stand for a length not known beforehand, so the count is -1 rather than y *
        // z * a.
        h[COUNT0] = s.statusBytes ? -1.0f : static_cast<float>(vectorCount(s));
    } else {
        h[PIPEFLAG] = dimCount(s) >= 3 ? 1.0f : 0.0f;
    }
    return h;
}

std::vector<float> makeVector(const Shape &s, int v) {
    std::vector<float> data;
    // Vector 2 starts with 201 and its imaginary part with -1201. Values of neighbouring vectors
    // stay apart while x is at most 100, since point 100 of vector 0 would be 101, the first value
    // of vector 1.
    for (int j = 0; j < s.x; j++) data.push_back(100.0f * v + j + 1);
    if (s.complexX)
        for (int j = 0; j < s.x; j++) data.push_back(-(100.0f * v + j + 1) - 1000.0f);
    return data;
}

void append(std::vector<uint8_t> &bytes, const std::vector<float> &words) {
    const std::vector<uint8_t> b = floatBytes(words);
    bytes.insert(bytes.end(), b.begin(), b.end());
}

std::vector<uint8_t> dataOf(const Shape &s) {
    std::vector<uint8_t> bytes;
    for (int v = 0; v < vectorCount(s); v++) append(bytes, makeVector(s, v));
    return bytes;
}

std::vector<uint8_t> makeStream(const Shape &s) {
    std::vector<uint8_t> bytes;
    append(bytes, makeHeader(s));
    for (int v = 0; v < vectorCount(s); v++) {
        // One byte before each vector puts the floats off four-byte boundaries, so such a stream
        // cannot be read back as one run of words.
        if (s.statusBytes) bytes.push_back('1');
        append(bytes, makeVector(s, v));
    }
    if (s.statusBytes) bytes.push_back('0');
    return bytes;
}

std::vector<float> ramp(size_t n, float offset) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = offset + static_cast<float>(i);
    return v;
}

void putText(std::vector<float> &hdr, int loc, const std::string &text) {
    // No terminator is copied; the zeros already in the header end the text. The caller must see
    // that the text fits its words, four characters to each.
    std::memcpy(reinterpret_cast<char *>(hdr.data() + loc), text.data(), text.size());
}

std::string textAt(const std::vector<float> &hdr, int loc, int chars) {
    const char *text = reinterpret_cast<const char *>(hdr.data() + loc);
    return std::string(text, strnlen(text, chars));
}

bool isTextWord(int loc) {
    return (loc >= 16 && loc <= 23) || (loc >= 286 && loc <= 293) || (loc >= 297 && loc <= 351) ||
           (loc >= 464 && loc <= 471);
}

std::vector<uint8_t> fileBytes(const std::vector<float> &hdr, const std::vector<float> &data, bool reverse) {
    std::vector<uint8_t> out;
    // Data words are all reversed on request, but text words never are. A header shorter than 512
    // words makes at() throw.
    for (int loc = 0; loc < 512; ++loc) appendWord(out, hdr.at(loc), reverse && !isTextWord(loc));
    for (float v : data) appendWord(out, v, reverse);
    return out;
}

void writeVl(const std::string &path, const std::vector<float> &hdr, const std::vector<float> &data) {
    writeBytes(path, fileBytes(hdr, data));
}

VlData splitVl(const std::vector<uint8_t> &bytes) {
    // A header alone passes and gives empty data.
    if (bytes.size() < 2048) throw std::runtime_error("not a Vorlund file or stream");
    std::vector<float> all = bytesToFloats(bytes);
    return {std::vector<float>(all.begin(), all.begin() + 512), std::vector<float>(all.begin() + 512, all.end())};
}

VlData splitVl(const std::string &bytes) { return splitVl(bytesOf(bytes)); }

VlData readVl(const std::string &path) { return splitVl(readBytes(path)); }

std::vector<float> headerOf(const std::vector<uint8_t> &bytes) {
    std::vector<float> h(512, 0.0f);
    // Short input is not copied in part: 2047 bytes still give 512 zeros.
    if (bytes.size() >= 2048) std::memcpy(h.data(), bytes.data(), 2048);
    return h;
}

std::vector<uint8_t> afterHeader(const std::vector<uint8_t> &bytes) {
    return bytes.size() > 2048 ? std::vector<uint8_t>(bytes.begin() + 2048, bytes.end()) : std::vector<uint8_t>{};
}

bool isNullHeader(const std::string &out) {
    // The size must match exactly, so a zero header followed by data does not count.
    return out.size() == 2048 && out.find_first_not_of('\0') == std::string::npos;
}

}  // namespace vltest
