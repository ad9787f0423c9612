/*
 * Loads a window kernel from a data file after checking that its header fits the axes it is meant
 * for. apodRead picks the file name, reads the header, compares dimension count and sizes with the
 * caller's array, and only then touches the window buffer. The caller's sizes are rewritten at the
 * end to describe the kernel as one run of points, so they no longer hold the data's sizes after a
 * successful call.
 */
#include "engines/readapod.h"

#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

namespace {

// Two less than the path buffer in apodRead, which leaves room for the terminating zero.
constexpr int kMaxNameLength = 1022;
constexpr int kMaxKernelDims = 3;

// An open descriptor, closed on every return.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile() { dataClose(fd); }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd = 0;
};

// Out-of-range axes give '?', so a message about a kernel that reaches past the fourth axis can
// still be printed.
char axisLetter(int axis) { return axis >= 0 && axis < 4 ? getAxisChar(axis) : '?'; }
char axisLetterU(int axis) { return axis >= 0 && axis < 4 ? getAxisCharU(axis) : '?'; }

void showKernel(int n, int axis, const char *path, const int *k) {
    if (n == 1) fprintf(stderr, "1D Window %c: %s Size: %d.\n", axisLetterU(axis), path, k[0]);
    if (n == 2)
        fprintf(stderr, "2D Window %c%c: %s Sizes: %d %d.\n", axisLetterU(axis), axisLetterU(axis + 1), path, k[0],
                k[1]);
    if (n == 3)
        fprintf(stderr, "3D Window %c%c%c: %s Sizes: %d %d %d.\n", axisLetterU(axis), axisLetterU(axis + 1),
                axisLetterU(axis + 2), path, k[0], k[1], k[2]);
}

// 0 when the kernel's sizes equal the data's, else 1 after the mismatch.
int checkSizes(int n, int axis, const char *path, const int *k, const int *sizes) {
    // The kernel's first axis is compared with data axis `axis`, not with X.
    const int *s = sizes + axis;
    if (n == 3) {
        showKernel(3, axis, path, k);
        if (k[0] == s[0] && k[1] == s[1] && k[2] == s[2]) return 0;
        fprintf(stderr, "Error: Window Size Mismatch.");
        fprintf(stderr, " Window: %d %d %d Data: %d %d %d\n", k[0], k[1], k[2], s[0], s[1], s[2]);
        return 1;
    }
    if (n == 2) {
        if (k[0] == s[0] && k[1] == s[1]) return 0;
        fprintf(stderr, "Error: Window Size Mismatch. Window: %d %d Data: %d %d\n", k[0], k[1], s[0], s[1]);
        return 1;
    }
    if (k[0] == s[0]) return 0;
    fprintf(stderr, "Error: Window Size Mismatch. Window: %d Data: %d\n", k[0], s[0]);
    return 1;
}

}  // namespace

int apodRead(TalliedBuffer<float> *window, int *dims, int *sizes, const char *name, int axis, int dimCount,
             int verbose) {
    // Declared ahead of the open and kept to the end of the function, so that it spans both the
    // header and the data read.
    AnyByteOrder byteOrder;
    char path[kMaxNameLength + 2];
    // A name longer than the limit is handled like a missing one and selects the default file.
    if (name && *name && std::strlen(name) <= kMaxNameLength)
        std::snprintf(path, sizeof path, "%s", name);
    else
        std::snprintf(path, sizeof path, "apod.%c", axisLetter(axis));

    OpenFile file;
    if (int status = dataOpen(path, &file.fd, DATA_READ)) return status;
    float hdr[FDATASIZE];
    int swapped = 0;
    if (int status = readHdr(file.fd, hdr, &swapped)) return status;

    const int n = static_cast<int>(hdr[FDDIMCOUNT]);
    // Unused axes stay 1, so that the product of all three is the point count for any kernel
    // dimension.
    int k[kMaxKernelDims] = {1, 1, 1};
    for (int d = 0; d < n && d < kMaxKernelDims; d++) k[d] = getParmI(hdr, NDSIZE, d + 1);
    if (verbose) showKernel(n, axis, path, k);

    // The kernel is matched against the data's own axes only: one that
    // reaches past the last data axis has nothing to be checked against.
    if (n > kMaxKernelDims || axis + n > dimCount) {
        fprintf(stderr, "Error: Too Many Dimensions in Window File %s\n", path);
        return 1;
    }
    if (n < 1) {
        fprintf(stderr, "Error: Bad Dimension Count %d in Window File %s\n", n, path);
        return 1;
    }
    if (checkSizes(n, axis, path, k, sizes)) return 1;

    const int total = k[0] * k[1] * k[2];
    // A buffer that already has the right point count is reused and its old values are
    // overwritten.
    if (!*window || window->size() != total) {
        if (verbose) fprintf(stderr, "Allocating Window: %d Points.\n", total);
        if (!window->allocate("apod", total)) {
            fprintf(stderr, "Error Allocating Window for File %s\n", path);
            return 1;
        }
    }
    // Clearing comes first because it covers sizes[axis] too. A 64 by 32 kernel turns the entries
    // 64, 32 into 2048, 0. This happens before the data are read, so a failed read leaves the
    // sizes changed.
    for (int d = 0; d < n; d++) sizes[axis + d] = 0;
    sizes[axis] = total;
    *dims = n;
    return DataRead(file.fd, window->get(), int64_t{total} * 4);
}

}  // namespace vl
