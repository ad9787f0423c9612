// Varian FID files written byte by byte for the converter's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace vltest {

struct VarFile {
    int wordSize = 4;  // 2 or 4
    bool isFloat = false;
    bool big = true;     // byte order of the header fields and the words
    bool header = true;  // the 32-byte file header
    int padBytes = 28;   // block header before each FID
    int fidSize = 0;     // words per FID (real and imaginary counted)
    std::vector<std::vector<double>> fids;
    int headerWordSize = 0;     // 0: wordSize
    int headerTraceBytes = -1;  // -1: fidSize x the header's word size
};

std::vector<uint8_t> buildVar(const VarFile &f);

}  // namespace vltest
