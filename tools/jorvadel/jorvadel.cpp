// jorvadel: turns a region of a 2D spectrum into a thresholded, filtered and
// optionally labelled mask, written into the same region of a mask file of
// the spectrum's size (created with zeros when missing).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/mask.h"
#include "format/nmrio.h"

using namespace vl;

namespace {

// The defaults hold when a flag is absent, and usage repeats them in brackets, so the two must
// change together.
struct Settings {
    char in[1024] = "test.ft2";
    char out[1024] = "mask.dat";
    int reg[4] = {0, 0, 0, 0};  // ix1 ix3 iy1 iy3
    float upper = 1.0f;
    float lower = -1.0f;
    char program[1024] = "";
    int label = 0;
    int sym = 0;
};

void usage(const char *prog) {
    std::printf("\n");
    std::printf("%s: 2DNMR -> Labeled Mask\n", prog);
    const char *lines[] = {
        "  -in  inName          [test.ft2]\n",
        "  -out outName         [mask.dat]\n",
        "  -reg ix1 ix3 iy1 iy3 [0 0 0 0]\n",
        "  -max maxThresh       [+1.0]\n",
        "  -min minThresh       [-MAX]\n",
        "Special Mask and Labeling Options:\n",
        "  -ed  erosDilProg   Controls Erosion/Dilation.\n",
        "                     Example: Erode/Erode/Dilate =\n",
        "                     -ed EED\n",
        "  -label             Count and Label Components.\n",
        "  -sym               Perform symmetry analysis.\n",
        "\n",
    };
    for (const char *line : lines) std::fputs(line, stdout);
}

// Returns 1 in every case, so that parse can return its result directly. The -help path ends here
// too, which makes a request for help finish with status 1.
int argumentError(int argc, char **argv) {
    checkArgs(argc, argv);
    std::printf("MASK Error extracting arguments.\n");
    return 1;
}

// Fills s and returns 0, or returns 1 when main should stop at once. The argument and data
// libraries are set up here, before main touches a file.
int parse(int argc, char **argv, Settings &s) {
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    if (flagLoc(argc, argv, "-help")) {
        usage(argv[0]);
        return argumentError(argc, argv);
    }
    // Must be created before the names and thresholds are read, since it is asked after them
    // whether one of those arguments was refused.
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-in", s.in);
    strArgD(argc, argv, "-out", s.out);
    // An absent -reg leaves four zeros, which axisRange takes as both whole axes; a -reg with
    // fewer than four numbers is an error and not a partial region.
    if (flagLoc(argc, argv, "-reg") && intArgDN(argc, argv, "-reg", s.reg, 4) < 4) {
        std::printf("MASK Error: missing -reg arguments.\n");
        return argumentError(argc, argv);
    }
    fltArgD(argc, argv, "-max", &s.upper);
    // Has to stand between the two reads: -max 5 alone gives the range -5 to 5, while -max 5 -min
    // -2 gives -2 to 5.
    s.lower = -s.upper;
    fltArgD(argc, argv, "-min", &s.lower);
    strArgD(argc, argv, "-ed", s.program);
    if (refusals.refused()) return argumentError(argc, argv);
    logArgD(argc, argv, "-label", &s.label);
    logArgD(argc, argv, "-sym", &s.sym);
    checkArgs(argc, argv);
    return 0;
}

// The header of a mask file of the given sizes whose data lie between
// `smallest` and `largest`.
void maskHeader(float *hdr, const int sizes[3], float smallest, float largest) {
    PlorimetNull(hdr);
    // A third size of 0 means a plane. With sizes 512, 256, 0 the loop below fills axis 1 with 512
    // and axis 2 with 256, and leaves a third axis as it was cleared.
    const int dims = sizes[2] > 0 ? 3 : 2;
    setParm(hdr, FDDIMCOUNT, 0, dims);
    setParm(hdr, FDFLTFORMAT, 0, 4008636160.0);
    setParm(hdr, FDFLTORDER, 0, 2.345f);
    setParm(hdr, FDQUADFLAG, 0, 1);
    setParm(hdr, FD2DPHASE, 0, 2);
    setParm(hdr, FD2DVIRGIN, 0, 1);
    setParm(hdr, FDTRANSPOSED, 0, 0);
    const int order[4] = {2, 1, 3, 4};
    for (int i = 0; i < 4; i++) setParm(hdr, FDDIMORDER1 + i, 0, order[i]);
    setParm(hdr, FDMAX, 0, largest);
    setParm(hdr, FDDISPMAX, 0, largest);
    setParm(hdr, FDMIN, 0, smallest);
    setParm(hdr, FDDISPMIN, 0, smallest);
    setParm(hdr, FDSCALEFLAG, 0, 1);
    const char *labels[3] = {"X", "Y", "Z"};
    for (int d = 0; d < dims; d++) {
        for (int code : {NDSIZE, NDAPOD, NDTDSIZE, NDSW}) setParm(hdr, code, d + 1, sizes[d]);
        setParm(hdr, NDUNITS, d + 1, 4);
        setParm(hdr, NDOBS, d + 1, 1);
        setParm(hdr, NDFTFLAG, d + 1, 1);
        setParm(hdr, NDQUADFLAG, d + 1, 1);
        setParmStr(hdr, NDLABEL, labels[d], d + 1);
    }
}

}  // namespace

namespace vl {

// Writes a header of 512 floats followed by sizes[0] * sizes[1] values; sizes[2] affects the
// header alone. Returns 0 or 1, and a failed write leaves the incomplete file on disk.
int saveNMRi3(const char *name, const float *data, const int sizes[3], int verbose) {
    const int64_t n = static_cast<int64_t>(sizes[0]) * sizes[1];
    float smallest = 0, largest = 0;
    // With no values minmax_element would return the end pointer, which must not be read, so the
    // range stays 0 to 0.
    if (n > 0) {
        const auto [lo, hi] = std::minmax_element(data, data + n);
        smallest = *lo;
        largest = *hi;
    }
    if (verbose) std::printf("REMARK Output Range %f, %f to %f\n", largest - smallest, smallest, largest);
    float hdr[512];
    maskHeader(hdr, sizes, smallest, largest);
    std::FILE *file = std::fopen(name, "wb");
    if (!file) {
        std::printf("SaveNMR Error opening output %s\n", name);
        return 1;
    }
    if (std::fwrite(hdr, sizeof(float), 512, file) != 512) {
        std::fclose(file);
        std::printf("SaveNMR Error writing header %s\n", name);
        return 1;
    }
    const bool written = std::fwrite(data, sizeof(float), static_cast<size_t>(n), file) == static_cast<size_t>(n);
    // fclose stands first so that it runs even after a short write. Its result counts as well,
    // because buffered data may fail to reach the disk only at that point.
    if (std::fclose(file) != 0 || !written) {
        std::printf("SaveNMR Error writing output %s\n", name);
        return 1;
    }
    return 0;
}

int saveNMRi2(const char *name, const float *data, int xSize, int ySize, int verbose) {
    const int sizes[3] = {xSize, ySize, 0};
    return saveNMRi3(name, data, sizes, verbose);
}

// The symmetry count of each non-zero point: 4 for every pair of mirror
// positions through it, within the region, whose four points are all set.
int maskSym(const float *mask, float *result, int nx, int ny) {
    // The indices are 64-bit so that y * nx does not overflow on a large region. Only zero or
    // non-zero matters, so labels count the same as plain mask values.
    auto set = [&](int64_t y, int64_t x) { return mask[y * nx + x] != 0.0f; };
    for (int64_t cy = 0; cy < ny; cy++) {
        for (int64_t cx = 0; cx < nx; cx++) {
            int64_t count = 0;
            if (set(cy, cx)) {
                // The lower bounds keep the mirror positions inside: with nx 5 and cx 3, k runs
                // from 2 to 3 and its mirror 6 - k from 4 to 3. The centre itself always matches,
                // so a lone point scores 4; the middle of a filled 3 by 3 region has four matches
                // and scores 16, its corners 4.
                for (int64_t u = std::max<int64_t>(0, 2 * cy - (ny - 1)); u <= cy; u++)
                    for (int64_t k = std::max<int64_t>(0, 2 * cx - (nx - 1)); k <= cx; k++)
                        if (set(u, k) && set(u, 2 * cx - k) && set(2 * cy - u, 2 * cx - k) && set(2 * cy - u, k))
                            count++;
            }
            result[cy * nx + cx] = static_cast<float>(4 * count);
        }
    }
    return 0;
}

}  // namespace vl

namespace {

// Takes the size from the spectrum's header, so that the mask has the same points. The product is
// formed in 64 bits, and either failure ends in the common message and a non-zero status.
int createZeroMask(const Settings &s) {
    int x = 0, y = 0, quad = 0;
    int status = 0;
    if (getNMRsize(s.in, &x, &y, &quad)) {
        std::printf("MaskZero Error reading header in %s\n", s.in);
        status = 1;
    } else {
        TalliedBuffer<float> zero;
        if (x < 1 || !zero.allocate("zero", static_cast<int64_t>(x) * y)) {
            std::printf("MaskZero Error allocating memory.\n");
            status = 1;
        } else if (saveNMRi2(s.out, zero.get(), x, y, 0)) {
            std::printf("MaskZero Error writing data to %s\n", s.out);
            status = 1;
        }
    }
    if (status) std::printf("MASK Error creating empty file %s.\n", s.out);
    return status;
}

// First and last points of one axis: both bounds 0 is the whole axis.
void axisRange(int a, int b, int size, int &first, int &last) {
    if (a == 0 && b == 0) {
        first = 1;
        last = size;
    } else {
        // The bounds may come in either order: 10 and 3 become 3 to 10. A single zero is not
        // special: 0 and 5 stay 0 to 5, and main rejects them.
        first = std::min(a, b);
        last = std::max(a, b);
    }
}

}  // namespace

int main(int argc, char **argv) {
    Settings s;
    if (parse(argc, argv, s)) return 1;
    // An existing mask file is kept, so points outside the region hold what earlier runs wrote
    // there.
    if (!fileExists(s.out) && createZeroMask(s)) return 1;

    float spectrumHdr[512];
    if (int status = rdFDATA(s.in, spectrumHdr)) {
        std::printf("MASK Error reading header in %s\n", s.in);
        return status;
    }
    // A second size below 1 is counted as one row, which lets a one-dimensional spectrum pass as a
    // plane of height 1.
    const int xSize = getParmI(spectrumHdr, NDSIZE, 1), ySize = std::max(1, getParmI(spectrumHdr, NDSIZE, 2));
    int x1, xn, y1, yn;
    axisRange(s.reg[0], s.reg[1], xSize, x1, xn);
    axisRange(s.reg[2], s.reg[3], ySize, y1, yn);
    // Rows beyond the plane would wrap around on reading and writing.
    if (x1 < 1 || y1 < 1 || xn > xSize || yn > ySize) {
        std::printf("MASK Error: region %d %d %d %d lies outside the %d by %d points of %s.\n", x1, xn, y1, yn, xSize,
                    ySize, s.in);
        return 1;
    }
    const bool wholePlane = x1 == 1 && xn == xSize && y1 == 1 && yn == ySize;
    // Both ends belong to the region, hence the 1: points 3 to 10 are 8 points.
    const int nx = xn - x1 + 1, ny = yn - y1 + 1;

    TalliedBuffer<float> matrix;
    if (!matrix.allocate("mask", static_cast<int64_t>(nx) * ny)) {
        std::printf("MASK Error allocating memory.\n");
        return 1;
    }
    if (int status = rdNMRi64(matrix.get(), s.in, x1, nx, y1, ny)) {
        std::printf("MASK Error reading file %s\n", s.in);
        return status;
    }
    const bool transposed = getParm(spectrumHdr, FDTRANSPOSED, 0) != 0;

    std::printf("REMARK JORVADEL %s %s %g %g", s.in, s.out, s.lower, s.upper);
    if (*s.program)
        std::printf(" Filter Program: %s.\n\n", s.program);
    else
        std::printf(" No Filter Program.\n\n");

    // Hands over the buffer that the mask calls below work on; the same buffer is later read as
    // the result, so it must outlive them and they must keep this order.
    maskInit2D(matrix.get(), x1, xn, y1, yn, 3);
    int64_t marked = 0;
    maskGen64(&marked, s.lower, s.upper);
    std::fflush(stdout);
    if (int status = maskFilt(s.program)) {
        std::printf("MASK Error filtering mask.\n");
        return status;
    }
    // Without -label the whole mask counts as one component, or none when no point was marked;
    // with it the count is passed on to the labelling.
    int64_t labelCount = marked > 0 ? 1 : 0;
    if (s.label) maskLabel64(&labelCount, 0);

    TalliedBuffer<float> symmetry;
    if (s.sym) {
        if (!symmetry.allocate("mask", static_cast<int64_t>(nx) * ny)) {
            std::printf("MASK Error allocating sym memory.\n");
            return 1;
        }
        maskSym(matrix.get(), symmetry.get(), nx, ny);
    }
    // With -sym the symmetry counts replace the mask in the output. They need a buffer of their
    // own because maskSym still reads neighbours after writing earlier points.
    const float *result = s.sym ? symmetry.get() : matrix.get();
    std::printf("REMARK Label Count: %ld\n", static_cast<long>(labelCount));

    float maskHdr[512];
    if (int status = rdFDATA(s.out, maskHdr)) {
        std::printf("MASK Error reading header in %s\n", s.out);
        return status;
    }
    // An existing mask file may have other sizes than the spectrum. It has to hold the region's
    // last point before anything is written; its second size gets the same minimum of 1.
    if (getParmI(maskHdr, NDSIZE, 1) < xn || std::max(1, getParmI(maskHdr, NDSIZE, 2)) < yn) {
        std::printf("MASK Error: mask file %s is smaller than the region.\n", s.out);
        return 1;
    }
    if (int status = wrNMRi64(result, s.out, x1, nx, y1, ny)) {
        std::printf("MASK Error writing file %s\n", s.out);
        return status;
    }
    setParm(maskHdr, FDMIN, 0, 0);
    setParm(maskHdr, FDDISPMIN, 0, 0);
    setParm(maskHdr, FDMAX, 0, static_cast<double>(labelCount));
    setParm(maskHdr, FDDISPMAX, 0, static_cast<double>(labelCount));
    if (transposed) setParm(maskHdr, FDTRANSPOSED, 0, 1);
    // The header is written last. A mask of the whole plane takes the spectrum's header, a part
    // keeps the mask file's own with the limits set above.
    if (int status = wrFDATA(s.out, wholePlane ? spectrumHdr : maskHdr)) {
        std::printf("MASK Error writing header to %s\n", s.out);
        return status;
    }
    return 0;
}
