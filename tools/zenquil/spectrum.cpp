/*
 * Loads a whole spectrum in one pass: the header comes first, because the axis sizes and quadSize
 * taken from it give the number of floats to allocate and then read. A step that fails prints its
 * own message and ends the read with false.
 */
#include "spectrum.h"

#include <cstdint>
#include <cstdio>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl::zenquil {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = 0;
    ~Descriptor() { dataClose(fd); }
};

}  // namespace

bool readSpectrum(const std::string &name, const char *allocMessage, Spectrum *s) {
    const AnyByteOrder anyOrder;
    Descriptor in;
    if (dataOpen(name.c_str(), &in.fd, DATA_READ) != 0) {
        printf("Zenquil I/O Error Opening File %s\n", name.c_str());
        return false;
    }
    int swapped = 0;
    if (!s->header.allocate("zenquil", FDATASIZE) || readHdr(in.fd, s->header.get(), &swapped) != 0) {
        printf("Zenquil I/O Error Reading Header in %s\n", name.c_str());
        return false;
    }
    const float *h = s->header.get();
    s->dimCount = getParmI(h, FDDIMCOUNT, 0);
    // Axes past dimCount count as one point, so a 2D header with a Z size of 64 still gives
    // size[2] = 1.
    for (int d = 0; d < 4; d++) {
        s->size[d] = getParmI(h, NDSIZE, d + 1);
        if (s->size[d] < 1 || d >= s->dimCount) s->size[d] = 1;
    }
    // A plane of a series holds one plane whatever its Z and A sizes say.
    if (getParmI(h, FDPIPEFLAG, 0) == 0) s->size[2] = s->size[3] = 1;
    s->quadSize = getQuad(h, NDQUADFLAG, 1);
    // Worked out in 64 bits so that the limit test sees the true product: 65536 x 32768 =
    // 2147483648 is refused, not wrapped.
    const int64_t count = int64_t{s->size[0]} * s->size[1] * s->size[2] * s->size[3] * s->quadSize;
    if (count > INT32_MAX || !s->values.allocate("zenquil", count)) {
        printf("%s", allocMessage);
        return false;
    }
    if (DataReadB(in.fd, s->values.get(), count * static_cast<int64_t>(sizeof(float)), 0, 0) != 0) {
        printf("Zenquil I/O Error Reading Data in %s\n", name.c_str());
        return false;
    }
    return true;
}

}  // namespace vl::zenquil
