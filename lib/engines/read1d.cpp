/*
 * Opens a data file, takes the point count and the real or complex state from its header, and
 * reads that many values into a buffer allocated to fit.
 */
#include "engines/read1d.h"

#include <cstdio>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

int read1D(const char *path, TalliedBuffer<float> *data, int *size, int *quadState) {
    AnyByteOrder byteOrder;
    int fd = 0;
    if (dataOpen(path, &fd, DATA_READ)) {
        fprintf(stderr, "Read1D Error Opening File %s\n", path);
        return 1;
    }
    float hdr[FDATASIZE];
    int swapped = 0;
    int status = 0;
    // From here on failures only set status, so that control always reaches the dataClose below.
    if (DataPos(fd, 0)) {
        fprintf(stderr, "Read1D Error Positioning File %s\n", path);
        status = 1;
    } else if (readHdr(fd, hdr, &swapped)) {
        fprintf(stderr, "Read1D Error Reading Header In %s\n", path);
        status = 1;
    } else {
        const int n = getParmI(hdr, NDSIZE, 1);
        // Only a flag of exactly 1 means real data; any other value doubles the values read.
        const int q = hdr[FDQUADFLAG] == 1.0f ? 1 : 2;
        if (n < 0 || !data->allocate("1d", int64_t{n} * q)) {
            fprintf(stderr, "Read1D Error Allocating Data.\n");
            status = 1;
        } else {
            *size = n;
            *quadState = q;
            // The length is in bytes, 4 per float: 512 complex points take 512 * 2 * 4 = 4096. The
            // size and state are already stored if this read fails.
            status = DataRead(fd, data->get(), int64_t{n} * q * 4);
        }
    }
    dataClose(fd);
    return status;
}

}  // namespace vl
