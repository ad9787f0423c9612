/*
 * Reads sections of an input that may be a pipe, so it never seeks and keeps its place in
 * `consumed`. deltaOpenInput comes first, since it resets that place and notes the file size;
 * getDeltaBuff then checks a section, drops the bytes before it through skipBytes and reads it.
 * Sections must be asked for in rising file order, because bytes already passed cannot be read
 * again.
 */
#include "tools/quastrel/deltaread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "core/dataio.h"

namespace vl {

namespace {

constexpr const char *TAG = "delta";
constexpr int64_t SKIP_CHUNK = 1 << 20;

// Reads and drops `gap` bytes in chunks of the reusable skip buffer.
int skipBytes(DeltaInput &in, const char *name, int64_t gap) {
    // The skip buffer never needs more than 1 MiB, however long the gap: 2.5 MiB is dropped in
    // reads of 1, 1 and 0.5 MiB.
    const int64_t chunk = std::min(gap, SKIP_CHUNK);
    if (in.skip.size() < chunk && !in.skip.allocate(TAG, chunk)) {
        std::fprintf(stderr, "Delta Error Allocating %s Alignment Buffer.\n", name);
        return 1;
    }
    while (gap > 0) {
        const int64_t n = std::min(gap, in.skip.size());
        int status = dataReadCB(in.fd, in.skip.get(), n, 0, 0);
        if (status) {
            std::fprintf(stderr, "Delta Error Reading %s Alignment Buffer.\n", name);
            return status;
        }
        gap -= n;
        in.consumed += n;
    }
    return 0;
}

}  // namespace

int deltaOpenInput(DeltaInput &in, const char *name) {
    in.name = name ? name : "";
    in.consumed = 0;
    in.fileBytes = -1;
    // Descriptor 0 is standard input, which an empty name keeps.
    in.fd = 0;
    if (in.name.empty()) return 0;
    int status = dataOpen(in.name.c_str(), &in.fd, 1);
    if (status) return status;
    struct stat st;
    // A pipe leaves the size at -1, which turns off the end-of-file check in getDeltaBuff.
    if (fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode)) in.fileBytes = st.st_size;
    return 0;
}

void deltaCloseInput(DeltaInput &in) {
    // Standard input is left open, and the reset to 0 makes a second call do nothing.
    if (in.fd > 0) dataClose(in.fd);
    in.fd = 0;
}

int getDeltaBuff(DeltaInput &in, TalliedBuffer<unsigned char> &buf, const char *name, int64_t nBytes, int64_t startByte,
                 int64_t extra) {
    if (nBytes <= 0) return 0;
    int64_t total = 0;
    if (startByte < 0 || extra < 0 || __builtin_add_overflow(nBytes, extra, &total)) {
        std::fprintf(stderr, "Delta Error: bad %s section: %lld bytes at byte %lld.\n", name,
                     static_cast<long long>(nBytes), static_cast<long long>(startByte));
        return 1;
    }
    // The check uses the place where reading will really begin, even for a misaligned section.
    // Subtracting from the file size avoids a sum that could overflow.
    const int64_t from = std::max(in.consumed, startByte);
    if (in.fileBytes >= 0 && (from > in.fileBytes || nBytes > in.fileBytes - from)) {
        std::fprintf(stderr, "Delta Error: %s section of %lld bytes at byte %lld passes the end of %s (%lld bytes).\n",
                     name, static_cast<long long>(nBytes), static_cast<long long>(from), in.name.c_str(),
                     static_cast<long long>(in.fileBytes));
        return 1;
    }

    if (in.consumed < startByte) {
        int status = skipBytes(in, name, startByte - in.consumed);
        if (status) return status;
    }
    if (in.consumed != startByte) {
        std::fprintf(stderr, "Delta Warning: Misaligned %s Buffer:\n", name);
        std::fprintf(stderr, " Current Byte: %lld Expected: %lld\n", static_cast<long long>(in.consumed),
                     static_cast<long long>(startByte));
    }

    if (!buf.allocate(TAG, total)) {
        std::fprintf(stderr, "Delta Error Allocating Delta %s Buffer.\n", name);
        return 1;
    }
    int status = dataReadCB(in.fd, buf.get(), nBytes, 0, 0);
    if (status) {
        std::fprintf(stderr, "Delta Error Reading Delta %s Buffer.\n", name);
        return status;
    }
    in.consumed += nBytes;
    return 0;
}

}  // namespace vl
