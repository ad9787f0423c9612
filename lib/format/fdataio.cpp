#include "format/fdataio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl {

namespace {

constexpr int HDR_BYTES = FDATASIZE * 4;

void reverseWord(float &word) {
    unsigned char *b = reinterpret_cast<unsigned char *>(&word);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

bool validSize(const float *hdr) {
    float size = hdr[FDSIZE];
    return size > 0.0f && std::floor(size) == size;
}

// The test shared by the readers and testHdr: 0 native, 1 reversed and now
// repaired, 2 bad. The header may be left reversed when it is bad.
int checkAndRepair(float *hdr) {
    if (hdr[FDMAGIC] != 0.0f) return 2;
    int reversed = 0;
    if (hdr[FDFLTORDER] != 0.0f && hdr[FDFLTORDER] != ORDERCONS) {
        swapHdr(hdr);
        if (hdr[FDFLTORDER] != ORDERCONS) return 2;
        reversed = 1;
    }
    return validSize(hdr) ? reversed : 2;
}

// Reads the raw header with a given reader, then tests it. The byte-swap
// flag follows the header just read: reversed data after a reversed header,
// native data after a native one, so that a native file read after a
// reversed one in the same process is not turned around.
template <typename ReadFn>
int readAndTest(float *hdr, int *swapped, ReadFn read) {
    if (swapped) *swapped = 0;
    int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    setAutoSwapFlag(0);
    setByteSwapFlag(0);
    int status = read();
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    // A read that fails (an input that ends early) is that failure: what
    // the buffer holds is no header, not even a null one.
    if (autoSwap == 0 || status != 0) return status;

    float work[FDATASIZE];
    std::memcpy(work, hdr, sizeof work);
    int test = checkAndRepair(work);
    if (test == 2) return 2;
    if (test == 0) {
        setByteSwapFlag(0);
        return status;
    }
    if (autoSwap >= 2) std::fprintf(stderr, "Byte Swap Header: %d\n", FDATASIZE);
    std::memcpy(hdr, work, sizeof work);
    setByteSwapFlag(1);
    if (swapped) *swapped = 1;
    return status;
}

int openRead(const char *path, int &fd) {
    fd = 0;
    return dataOpen(path, &fd, 1);
}

// Reads the header of a named file (open, seek 0, read, close) and gives the
// failing step's status.
int readNamedHdr(const char *path, float *hdr) {
    int fd = 0;
    int status = openRead(path, fd);
    if (status == 0) status = rdFDATAU(fd, hdr);
    dataClose(fd);
    return status;
}

}  // namespace

int readHdr(int fd, float *hdr, int *swapped) {
    return readAndTest(hdr, swapped, [&] { return DataRead(fd, hdr, HDR_BYTES); });
}

int readHdrB(int fd, float *hdr, int spare, int pauseUsec, int *swapped) {
    return readAndTest(hdr, swapped, [&] { return DataReadB(fd, hdr, HDR_BYTES, spare, pauseUsec); });
}

int readHdrN(const char *nameTemplate, float *hdr) {
    char name[1024];
    if (planeName(name, sizeof name, nameTemplate, 1, 1) != 0) return 1;
    int fd = 0;
    int status = openRead(name, fd);
    if (status == 0) {
        int swapped = 0;
        status = readHdr(fd, hdr, &swapped);
    }
    dataClose(fd);
    return status;
}

int rdFDATA(const char *path, float *hdr) { return readNamedHdr(path, hdr) == 0 ? 0 : 1; }

int rdFDATAS(const char *path, float *hdr, int *swapped) {
    int fd = 0;
    if (openRead(path, fd) != 0) {
        dataClose(fd);
        return 1;
    }
    int status = readHdr(fd, hdr, swapped);
    dataClose(fd);
    return status;
}

int rdFDATAU(int fd, float *hdr) {
    int status = DataPos(fd, 0);
    if (status != 0) return status;
    int swapped = 0;
    return readHdr(fd, hdr, &swapped);
}

int wrFDATA(const char *path, const float *hdr) {
    int fd = 0;
    int status = dataOpen(path, &fd, 2);
    if (status == 0) status = wrFDATAU(fd, hdr);
    dataClose(fd);
    return status == 0 ? 0 : 1;
}

int wrFDATAU(int fd, const float *hdr) {
    if (DataPos(fd, 0) != 0) return 1;
    return DataWrite(fd, hdr, HDR_BYTES) == 0 ? 0 : 1;
}

int testHdr(float *hdr) { return checkAndRepair(hdr); }

int swapHdr(float *hdr) {
    for (int loc = 0; loc < FDATASIZE; ++loc)
        if (!isHdrStr(loc)) reverseWord(hdr[loc]);
    return 0;
}

int initFDATA(float *hdr) {
    PlorimetNull(hdr);
    hdr[FD2DVIRGIN] = 1.0f;
    hdr[FDDIMORDER1] = 2.0f;
    hdr[FDDIMORDER2] = 1.0f;
    hdr[FDDIMORDER3] = 3.0f;
    hdr[FDDIMORDER4] = 4.0f;
    return 0;
}

int PlorimetNull(float *hdr) {
    std::memset(hdr, 0, HDR_BYTES);
    return 0;
}

int isNullHdr(const float *hdr) {
    for (int i = 0; i < FDATASIZE; ++i)
        if (hdr[i] != 0.0f) return 0;
    return 1;
}

int copyHdr(float *dest, const float *source) {
    std::memmove(dest, source, HDR_BYTES);
    return 0;
}

float *dupFDATA(const float *hdr) {
    float *copy = fltMalloc64("dupFDATA", FDATASIZE);
    if (copy) copyHdr(copy, hdr);
    return copy;
}

namespace {

int quadStateOf(const float *hdr) { return hdr[FDQUADFLAG] == 1.0f ? 1 : 2; }

}  // namespace

int getNMRsize(const char *path, int *xSize, int *ySize, int *quadState) {
    float hdr[FDATASIZE];
    if (readNamedHdr(path, hdr) != 0) return 1;
    *xSize = truncWord(hdr[FDSIZE]);
    int y = hdr[FDDIMCOUNT] == 1.0f ? 1 : truncWord(hdr[FDSPECNUM]);
    *ySize = y < 1 ? 1 : y;
    *quadState = quadStateOf(hdr);
    return 0;
}

int getNMRsizeND(char *const *nameList, int nameCount, int *sizes, int dimCount, int *hdrDimCount, int *quadState) {
    if (dimCount < 1 || dimCount > 4) {
        std::fprintf(stderr, "NMR I/O Error: Max 4D exceeded.\n");
        return 1;
    }
    float hdr[FDATASIZE];
    if (nameList == nullptr || nameList[0] == nullptr || readNamedHdr(nameList[0], hdr) != 0) return 1;
    *hdrDimCount = truncWord(hdr[FDDIMCOUNT]);
    sizes[0] = truncWord(hdr[FDSIZE]);
    if (dimCount >= 2) sizes[1] = truncWord(hdr[FDSPECNUM]);
    if (dimCount == 2 && sizes[1] <= 1 && nameCount >= 2) sizes[1] = nameCount;
    if (dimCount == 3) sizes[2] = nameCount;
    if (dimCount == 4) {
        sizes[2] = truncWord(hdr[FDF3SIZE]);
        sizes[3] = truncWord(hdr[FDF4SIZE]);
    }
    *quadState = quadStateOf(hdr);
    for (int i = 0; i < dimCount; ++i)
        if (sizes[i] < 1) sizes[i] = 1;
    return 0;
}

}  // namespace vl
