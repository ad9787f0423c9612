// Words as another machine or a spectrometer wrote them: integers and
// floats of a chosen size and byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vltest {

// The bytes of one word of `size` bytes holding the low bytes of `bits`,
// most significant byte first when `bigEndian`.
std::vector<uint8_t> wordBytes(uint64_t bits, int size, bool bigEndian);

// Four-byte words in a chosen byte order.
enum class Order { Big, Little };
std::vector<uint8_t> intWords(const std::vector<int32_t> &values, Order order);
std::vector<uint8_t> floatWords(const std::vector<float> &values, Order order);

// Floats as this machine's bytes, and back from `offset` on.
std::vector<uint8_t> floatBytes(const std::vector<float> &values);
std::vector<float> bytesToFloats(const std::vector<uint8_t> &bytes, size_t offset = 0);

}  // namespace vltest
