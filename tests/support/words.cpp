/*
 * Converts between numbers and bytes in two ways. intWords and floatWords build each word by
 * shifts in wordBytes, so the order asked for comes out on a machine of either byte order, while
 * floatBytes and bytesToFloats copy memory as it stands.
 */
#include "words.h"

#include <cstring>

namespace vltest {

std::vector<uint8_t> wordBytes(uint64_t bits, int size, bool bigEndian) {
    std::vector<uint8_t> bytes(size);
    // Byte i counts from the least significant: 0x1234 in 2 bytes becomes 12 34 big-endian and 34
    // 12 little-endian.
    for (int i = 0; i < size; i++) bytes[bigEndian ? size - 1 - i : i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

namespace {

template <typename T>
std::vector<uint8_t> fourByteWords(const std::vector<T> &values, Order order) {
    std::vector<uint8_t> out;
    for (T v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        const std::vector<uint8_t> word = wordBytes(bits, 4, order == Order::Big);
        out.insert(out.end(), word.begin(), word.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> intWords(const std::vector<int32_t> &values, Order order) { return fourByteWords(values, order); }

std::vector<uint8_t> floatWords(const std::vector<float> &values, Order order) { return fourByteWords(values, order); }

std::vector<uint8_t> floatBytes(const std::vector<float> &values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<float> bytesToFloats(const std::vector<uint8_t> &bytes, size_t offset) {
    // Only whole words are taken: 10 bytes from offset 4 give one float, and an offset at or past
    // the end gives none.
    std::vector<float> values(offset < bytes.size() ? (bytes.size() - offset) / sizeof(float) : 0);
    std::memcpy(values.data(), bytes.data() + offset, values.size() * sizeof(float));
    return values;
}

}  // namespace vltest
