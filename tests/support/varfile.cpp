/*
 * Builds a file image by appending: an optional 32-byte header, then each fid preceded by its
 * padding. Everything is written in the byte order f.big selects, and header overrides leave the
 * data unchanged.
 */
#include "varfile.h"

#include <cstring>

namespace vltest {

namespace {

void put(std::vector<uint8_t> &b, uint64_t v, int bytes, bool big) {
    for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * (big ? bytes - 1 - i : i))));
}

}  // namespace

std::vector<uint8_t> buildVar(const VarFile &f) {
    std::vector<uint8_t> b;
    if (f.header) {
        put(b, f.fids.size(), 4, f.big);
        put(b, 1, 4, f.big);
        put(b, f.fidSize, 4, f.big);
        const int wordSize = f.headerWordSize ? f.headerWordSize : f.wordSize;
        put(b, wordSize, 4, f.big);
        // A negative headerTraceBytes means the length is computed, using the word size stated in
        // the header.
        put(b, static_cast<uint32_t>(f.headerTraceBytes >= 0 ? f.headerTraceBytes : f.fidSize * wordSize), 4, f.big);
        // The five fields end at byte 20; filler up to 26 puts the status word at its fixed
        // offset.
        b.resize(26, 0xAB);
        // Four-byte floats give 0x4D, two-byte integers 0x41.
        const uint16_t status = 0x1 | (f.wordSize == 4 ? 0x4 : 0) | (f.isFloat ? 0x8 : 0) | 0x40;
        put(b, status, 2, f.big);
        b.resize(32, 0xAB);
    }
    for (const auto &fid : f.fids) {
        b.insert(b.end(), f.padBytes, 0xEE);
        for (double v : fid) {
            if (f.isFloat) {
                float x = static_cast<float>(v);
                uint32_t u;
                std::memcpy(&u, &x, 4);
                put(b, u, 4, f.big);
            } else {
                put(b, static_cast<uint64_t>(static_cast<int64_t>(v)), f.wordSize, f.big);
            }
        }
    }
    return b;
}

}  // namespace vltest
