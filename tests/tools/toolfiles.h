// Raw words and Vorlund files for the tools' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

// Four-byte words in a chosen byte order.
enum class Order { Big, Little };
std::vector<uint8_t> intWords(const std::vector<int32_t> &values, Order order);
std::vector<uint8_t> floatWords(const std::vector<float> &values, Order order);

// A data file or stream: the 512 header words and the data after them.
struct VlFile {
    std::vector<float> hdr;
    std::vector<float> data;
};

// Reads a file written by the tools (native byte order).
VlFile readVl(const std::string &path);

// A fresh header: dimension count, sizes (X in points of its quad type) and
// whether each axis is complex; FDQUADFLAG follows the X axis.
std::vector<float> makeHeader(int dims, std::vector<int> sizes, std::vector<bool> complex);

void writeVl(const std::string &path, const std::vector<float> &hdr, const std::vector<float> &data);

// 0, 1, 2, ... n - 1 plus an offset, as floats.
std::vector<float> ramp(size_t n, float offset = 0);

}  // namespace vltest
