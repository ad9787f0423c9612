// Vorlund streams built word by word for the pipeline tests, independent of
// the library's own header code: header words at their fixed locations,
// vectors of distinct values, and the same read back from output bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

namespace pipetest {

// Whether a program's output holds a text.
inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Header word locations used by the tests.
enum Loc {
    FMT = 1,
    ORDER = 2,
    DIMCOUNT = 9,
    F3SIZE = 15,
    LABELX = 16,
    LABELY = 18,
    LABELZ = 20,
    DIMORDER1 = 24,
    F4SIZE = 32,
    F1QUAD = 55,
    F2QUAD = 56,
    PIPEFLAG = 57,
    PIPECOUNT = 75,
    F2APOD = 95,
    REALSIZE = 97,
    XSIZE = 99,
    QUADFLAG = 106,
    YSIZE = 219,
    MAXV = 247,
    MINV = 248,
    SCALEFLAG = 250,
    DISPMAX = 251,
    DISPMIN = 252,
    PHASE2D = 256,
    TITLE = 297,
    FILECOUNT = 442,
    COUNT0 = 443,
    COUNT1 = 446,
};

struct Shape {
    int x = 8;  // points per vector
    int y = 4;  // vectors per plane
    int z = 1;  // planes
    bool complexX = false;
    bool complexY = false;
    bool statusBytes = false;  // vector count -1, a status byte before each vector
};

inline std::vector<float> makeHeader(const Shape &s) {
    std::vector<float> h(512, 0.0f);
    h[FMT] = 4008636160.0f;
    h[ORDER] = 2.345f;
    h[DIMCOUNT] = s.z > 1 ? 3.0f : 2.0f;
    h[DIMORDER1] = 2;
    h[DIMORDER1 + 1] = 1;
    h[DIMORDER1 + 2] = 3;
    h[DIMORDER1 + 3] = 4;
    h[XSIZE] = static_cast<float>(s.x);
    h[REALSIZE] = h[F2APOD] = static_cast<float>(s.x);
    h[YSIZE] = static_cast<float>(s.y);
    h[F3SIZE] = static_cast<float>(s.z);
    h[F4SIZE] = 1;
    h[F2QUAD] = s.complexX ? 0.0f : 1.0f;
    h[F1QUAD] = s.complexY ? 0.0f : 1.0f;
    h[QUADFLAG] = (s.complexX || s.complexY) ? 0.0f : 1.0f;
    h[PHASE2D] = s.complexY ? 2.0f : 0.0f;
    std::memcpy(&h[LABELX], "X", 2);
    std::memcpy(&h[LABELY], "Y", 2);
    std::memcpy(&h[LABELZ], "Z", 2);
    h[PIPEFLAG] = 1;
    h[FILECOUNT] = 1;
    h[COUNT0] = s.statusBytes ? -1.0f : static_cast<float>(s.y * s.z);
    return h;
}

inline int vectorCount(const Shape &s) { return s.y * s.z; }

// Vector v (0-based): real part 100 v + j + 1, imaginary part its negative
// minus 1000, so that every word of the stream is distinct.
inline std::vector<float> makeVector(const Shape &s, int v) {
    std::vector<float> data;
    for (int j = 0; j < s.x; j++) data.push_back(100.0f * v + j + 1);
    if (s.complexX)
        for (int j = 0; j < s.x; j++) data.push_back(-(100.0f * v + j + 1) - 1000.0f);
    return data;
}

inline void append(std::vector<uint8_t> &bytes, const std::vector<float> &words) {
    const auto b = vltest::floatBytes(words);
    bytes.insert(bytes.end(), b.begin(), b.end());
}

// The whole stream; with status bytes, '1' before each vector and '0' last.
inline std::vector<uint8_t> makeStream(const Shape &s) {
    std::vector<uint8_t> bytes;
    append(bytes, makeHeader(s));
    for (int v = 0; v < vectorCount(s); v++) {
        if (s.statusBytes) bytes.push_back('1');
        append(bytes, makeVector(s, v));
    }
    if (s.statusBytes) bytes.push_back('0');
    return bytes;
}

inline std::vector<uint8_t> dataOf(const Shape &s) {
    std::vector<uint8_t> bytes;
    for (int v = 0; v < vectorCount(s); v++) append(bytes, makeVector(s, v));
    return bytes;
}

inline std::vector<float> headerOf(const std::vector<uint8_t> &bytes) {
    std::vector<float> h(512, 0.0f);
    if (bytes.size() >= 2048) std::memcpy(h.data(), bytes.data(), 2048);
    return h;
}

inline std::vector<uint8_t> afterHeader(const std::vector<uint8_t> &bytes) {
    return bytes.size() > 2048 ? std::vector<uint8_t>(bytes.begin() + 2048, bytes.end()) : std::vector<uint8_t>{};
}

inline bool isNullHeader(const std::string &out) {
    return out.size() == 2048 && out.find_first_not_of('\0') == std::string::npos;
}

inline std::vector<uint8_t> bytesOf(const std::string &text) { return {text.begin(), text.end()}; }

// A shell command that writes the file in pieces of the given size, with a
// pause after each, so that a stage reading it finds vectors (and words)
// cut across its reads.
inline std::string inPieces(const std::string &file, int bytes) {
    const std::string b = std::to_string(bytes);
    return "{ n=$(stat -c %s " + file + "); i=0; while [ $((i * " + b + ")) -lt $n ]; do dd if=" + file + " bs=" + b +
           " skip=$i count=1 2>/dev/null; sleep 0.002; i=$((i + 1)); done; }";
}

// Runs a shell command in the test's directory with vorlund on PATH.
inline vltest::RunResult runIn(const vltest::TempDir &dir, const std::string &command) {
    return vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && " + command);
}

}  // namespace pipetest
