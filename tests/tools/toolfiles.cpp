/*
 * Builds test input as bytes and takes data files apart again. Integer and float vectors share one
 * routine that lays out each 32-bit pattern in a chosen byte order, while a data file is a header
 * of 512 floats followed directly by its values. A header is built first, can be changed by the
 * caller, and is then written with its data; reading splits the file at the same 512-word mark. No
 * state is kept between calls.
 */
#include "toolfiles.h"

#include <cstring>
#include <stdexcept>

#include "format/fdataio.h"
#include "format/fdatap.h"
#include "testutil.h"

namespace vltest {

namespace {

std::vector<uint8_t> words(const void *data, size_t count, Order order) {
    std::vector<uint8_t> out(4 * count);
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < count; i++) {
        uint32_t v;
        std::memcpy(&v, bytes + 4 * i, 4);
        for (int b = 0; b < 4; b++) {
            // Shifting the value makes the result independent of the host's byte order: 0x01020304
            // becomes 01 02 03 04 for Big and 04 03 02 01 for Little.
            int shift = order == Order::Big ? 8 * (3 - b) : 8 * b;
            out[4 * i + b] = static_cast<uint8_t>(v >> shift);
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> intWords(const std::vector<int32_t> &values, Order order) {
    return words(values.data(), values.size(), order);
}

std::vector<uint8_t> floatWords(const std::vector<float> &values, Order order) {
    return words(values.data(), values.size(), order);
}

VlFile readVl(const std::string &path) {
    std::vector<uint8_t> bytes = readBytes(path);
    // 2048 bytes are the 512 header words, so the split below stays within the vector. A file of
    // exactly that size gives empty data.
    if (bytes.size() < 2048) throw std::runtime_error("short file " + path);
    std::vector<float> all = bytesToFloats(bytes);
    return {std::vector<float>(all.begin(), all.begin() + 512), std::vector<float>(all.begin() + 512, all.end())};
}

std::vector<float> makeHeader(int dims, std::vector<int> sizes, std::vector<bool> complex) {
    std::vector<float> hdr(512, 0.0f);
    vl::initFDATA(hdr.data());
    hdr[vl::FDFLTFORMAT] = vl::IEEECONS;
    hdr[vl::FDFLTORDER] = vl::ORDERCONS;  // tells a byte-swapped header
    vl::setParm(hdr.data(), vl::FDDIMCOUNT, 0, static_cast<float>(dims));
    for (int d = 1; d <= 4; d++) {
        // Axes beyond the given lists get size 1 and count as real, so all four axes are set
        // whatever dims says.
        int size = d <= static_cast<int>(sizes.size()) ? sizes[d - 1] : 1;
        bool cplx = d <= static_cast<int>(complex.size()) && complex[d - 1];
        vl::setParm(hdr.data(), vl::NDSIZE, d, static_cast<float>(size));
        vl::setParm(hdr.data(), vl::NDAPOD, d, static_cast<float>(size));
        vl::setParm(hdr.data(), vl::NDQUADFLAG, d, cplx ? 0.0f : 1.0f);
    }
    vl::setParm(hdr.data(), vl::FDQUADFLAG, 0, !complex.empty() && complex[0] ? 0.0f : 1.0f);
    vl::setParm(hdr.data(), vl::FDPIPEFLAG, 0, dims >= 3 ? 1.0f : 0.0f);
    vl::setParm(hdr.data(), vl::FDFILECOUNT, 0, 1.0f);
    return hdr;
}

// hdr must hold exactly 512 words, because readVl takes the data to start there.
void writeVl(const std::string &path, const std::vector<float> &hdr, const std::vector<float> &data) {
    std::vector<uint8_t> bytes = floatBytes(hdr);
    std::vector<uint8_t> body = floatBytes(data);
    bytes.insert(bytes.end(), body.begin(), body.end());
    writeBytes(path, bytes);
}

std::vector<float> ramp(size_t n, float offset) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = offset + static_cast<float>(i);
    return v;
}

}  // namespace vltest
