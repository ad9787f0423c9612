/*
 * Builds single words byte by byte in either order, and splits the bytes of a file or stream into
 * 512 header floats and the data floats after them. readVlData passes a whole file through
 * splitVl, and parm then looks values up in the header half.
 */
#include "brukfiles.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "format/fdatap.h"
#include "testutil.h"

namespace vltest {

std::vector<uint8_t> wordBytes(uint64_t bits, int size, bool bigEndian) {
    std::vector<uint8_t> bytes(size);
    for (int i = 0; i < size; i++) {
        uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
        bytes[bigEndian ? size - 1 - i : i] = b;
    }
    return bytes;
}

float VlData::parm(int code, int dim) const { return vl::getParm(const_cast<float *>(hdr.data()), code, dim); }

VlData splitVl(const std::string &bytes) {
    // The 2048 bytes are the 512 four-byte header words; a header with nothing after it passes and
    // gives empty data.
    if (bytes.size() < 2048 || bytes.size() % 4) throw std::runtime_error("not a Vorlund file or stream");
    std::vector<float> all(bytes.size() / 4);
    std::memcpy(all.data(), bytes.data(), bytes.size());
    return {std::vector<float>(all.begin(), all.begin() + 512), std::vector<float>(all.begin() + 512, all.end())};
}

VlData readVlData(const std::string &path) {
    std::vector<uint8_t> b = readBytes(path);
    return splitVl(std::string(b.begin(), b.end()));
}

std::string thisHost() {
    char name[1024] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace vltest
