// Words in the Bruker layouts and Vorlund files for the converter and
// series-reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

// The bytes of one word of `size` bytes holding `bits` (the low bytes of
// it), most significant byte first when `bigEndian`.
std::vector<uint8_t> wordBytes(uint64_t bits, int size, bool bigEndian);

// A file or stream split into its 512 header words and its data.
struct VlData {
    std::vector<float> hdr;
    std::vector<float> data;
    float parm(int code, int dim = 0) const;
};

VlData readVlData(const std::string &path);

// This machine's name as the server-list search sees it.
std::string thisHost();
VlData splitVl(const std::string &bytes);

}  // namespace vltest
