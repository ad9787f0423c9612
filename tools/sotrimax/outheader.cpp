// Header checks of the planes read and the output header of each order.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/testsize.h"
#include "sotrimax.h"

namespace vl {

namespace {

// Checks one plane file's size against its header; 0, or 1 when too small.
int checkFileSize(const Sotrimax &s, const char *name, const float *hdr) {
    // Judge the file by what it holds: a single file the whole data set,
    // a cube file all planes of its A index.
    float layout[512];
    std::memcpy(layout, hdr, sizeof layout);
    if (s.fieldCount == 0)
        layout[FDPIPEFLAG] = 1.0f;
    else if (s.cubes)
        layout[FDCUBEFLAG] = 1.0f;
    else
        layout[FDPIPEFLAG] = layout[FDCUBEFLAG] = 0.0f;

    const char *mismatch = " header/size mismatch for file";
    switch (testNMRin(name, layout, 0, 0)) {
    case -1: std::fprintf(stderr, "Sotrimax Warning: can't check size of file %s\n\n", name); return 0;
    case 1: std::fprintf(stderr, "Sotrimax Error:%s %s (file too small)\n", mismatch, name); return 1;
    case 2: std::fprintf(stderr, "Sotrimax Warning:%s %s (file too large)\n", mismatch, name); return 0;
    default: return 0;
    }
}

// Moves the entries of each block of `blockSize` so that those at even
// positions come first, then those at odd positions; 0 or 1.
int splitEvenOdd(ZListItem **list, int blocks, int blockSize) {
    TalliedBuffer<ZListItem *> scratch;
    if (!scratch.allocate("c2ri", blockSize)) return 1;
    for (int b = 0; b < blocks; b++) {
        ZListItem **block = list + static_cast<int64_t>(b) * blockSize;
        int n = 0;
        for (int i = 0; i < blockSize; i += 2) scratch[n++] = block[i];
        for (int i = 1; i < blockSize; i += 2) scratch[n++] = block[i];
        std::memcpy(block, scratch.get(), sizeof(ZListItem *) * blockSize);
    }
    return 0;
}

// Puts the A planes of each Z index next to each other; 0 or 1.
int transposeList(ZListItem **list, int zCount, int aCount) {
    TalliedBuffer<ZListItem *> scratch;
    if (!scratch.allocate("z2a", static_cast<int64_t>(zCount) * aCount)) return 1;
    for (int a = 0; a < aCount; a++)
        for (int z = 0; z < zCount; z++) scratch[z * aCount + a] = list[a * zCount + z];
    std::memcpy(list, scratch.get(), sizeof(ZListItem *) * zCount * aCount);
    return 0;
}

void setOrder(float *hdr, float d1, float d2, float d3, float d4) {
    hdr[FDDIMORDER1] = d1;
    hdr[FDDIMORDER2] = d2;
    hdr[FDDIMORDER3] = d3;
    hdr[FDDIMORDER4] = d4;
}

}  // namespace

int64_t planeOffset(const Sotrimax &s, const ZListItem *item, int64_t planeWords) {
    if (s.fieldCount == 0) return (static_cast<int64_t>(item->aIndex) * s.z + item->zIndex) * planeWords + 512;
    if (s.cubes) return static_cast<int64_t>(item->zIndex) * planeWords + 512;
    return 512;
}

int checkHeaders(Sotrimax &s, int firstPlane, int lastPlane) {
    if (!s.checkAll) lastPlane = firstPlane;
    const int firstX = s.x, firstY = s.y, firstQ0 = s.q0;
    float scaleFlag = s.hdr[FDSCALEFLAG];
    float maxValue = s.hdr[FDMAX], minValue = s.hdr[FDMIN];
    for (int n = firstPlane; n <= lastPlane; n++) {
        const char *name = s.list[n - 1]->name;
        float hdr[512];
        if (rdFDATA(name, hdr)) {
            std::fprintf(stderr, "Sotrimax Error Reading Header from file %s\n", name);
            return 1;
        }
        fixfdata(hdr);
        if (s.fsCheck && checkFileSize(s, name, hdr)) return 1;
        int q0 = getParmI(hdr, FDQUADFLAG, 0) == 1 ? 1 : 2;
        if (getParmI(hdr, NDSIZE, 1) != firstX || getParmI(hdr, NDSIZE, 2) != firstY || q0 != firstQ0) {
            std::fprintf(stderr, "Sotrimax Error: bad sizes %s\n", s.list[0]->name);
            return 1;
        }
        std::memcpy(s.hdr, hdr, sizeof hdr);
        if (n == firstPlane) scaleFlag = hdr[FDSCALEFLAG];
        maxValue = hdr[FDMAX];
        minValue = hdr[FDMIN];
    }
    s.hdr[FDMAX] = s.hdr[FDDISPMAX] = maxValue;
    s.hdr[FDMIN] = s.hdr[FDDISPMIN] = minValue;
    s.hdr[FDSCALEFLAG] = scaleFlag;
    return 0;
}

int buildOutputHeader(Sotrimax &s) {
    float *hdr = s.hdr;
    hdr[FDPIPEFLAG] = static_cast<float>(s.order);
    hdr[FDCUBEFLAG] = 0.0f;
    hdr[FDFILECOUNT] = 1.0f;
    hdr[FDPIPECOUNT] = 0.0f;
    if (s.qx == 2) {
        hdr[FDQUADFLAG] = 0.0f;
    } else {
        s.ri2c = 0;
        hdr[FDQUADFLAG] = (s.qy != 2 || s.sx) ? 1.0f : 0.0f;
    }

    const float o1 = hdr[FDDIMORDER1], o2 = hdr[FDDIMORDER2], o3 = hdr[FDDIMORDER3], o4 = hdr[FDDIMORDER4];
    // Rows of the third output axis for the Z and A orders.
    int zxRows = s.y * s.qy;
    if (s.qx == 2 && s.qy == 2) zxRows /= 2;
    if (s.qy == 2 && s.sx) zxRows /= 2;

    switch (s.order) {
    case StreamOrder::X:
        s.outX = s.x, s.outY = s.y, s.outZ = s.z, s.outA = s.a;
        // Real X rows stored one after the other under a complex Y go out
        // as complex vectors (FDQUADFLAG 0 above): each pair of rows, the
        // real and the imaginary part of Y, is one vector, so the stream
        // has half as many of them.
        if (s.qx == 1 && s.qy == 2 && !s.sx && s.q0 == 1) {
            if (s.y % 2 != 0) {
                std::fprintf(stderr, "Sotrimax Error: complex Y rows need an even Y size, not %d.\n", s.y);
                return 1;
            }
            s.outY = s.y / 2;
        }
        s.vectorsPerUnit = s.outY;
        break;
    case StreamOrder::Y: {
        s.outX = s.y / s.k;
        s.outY = s.k * s.x;
        if (s.sx && s.qy == 2) s.outY /= 2;
        s.outZ = s.z, s.outA = s.a;
        setOrder(hdr, o2, o1, o3, o4);
        hdr[FDTRANSPOSED] = hdr[FDTRANSPOSED] == 1.0f ? 0.0f : 1.0f;
        if (s.qy == 2)
            hdr[FDQUADFLAG] = 0.0f;
        else if (s.qx == 2 && s.sy)
            hdr[FDQUADFLAG] = 1.0f;
        if (hdr[FD2DPHASE] == 0.0f) {
            float q1 = getParm(hdr, NDQUADFLAG, 1), q2 = getParm(hdr, NDQUADFLAG, 2);
            setParm(hdr, NDQUADFLAG, 1, q2);
            setParm(hdr, NDQUADFLAG, 2, q1);
        }
        s.vectorsPerUnit = s.outY;
        break;
    }
    case StreamOrder::Z:
    case StreamOrder::A: {
        const bool zOrder = s.order == StreamOrder::Z;
        const int third = zOrder ? s.z : s.a, qThird = zOrder ? s.qz : s.qa;
        const float oThird = zOrder ? o3 : o4;
        s.outX = third / qThird;
        s.outY = (s.qx == 2 && qThird == 2) ? 2 * s.x : s.x;
        s.outZ = zxRows;
        s.outA = zOrder ? s.a : s.z;
        if (zOrder)
            setOrder(hdr, o3, o1, o2, o4);
        else
            setOrder(hdr, o4, o1, o2, o3);
        if (oThird == 2.0f)
            hdr[FDTRANSPOSED] = 0.0f;
        else if (o1 == 2.0f)
            hdr[FDTRANSPOSED] = 1.0f;
        if (qThird == 2)
            hdr[FDQUADFLAG] = 0.0f;
        else if (s.qx == 1)
            hdr[FDQUADFLAG] = 1.0f;
        if (s.qx == 2 && (s.qy == 2 || qThird == 2)) s.ri2c = 1;

        const int inner = zOrder ? s.z : s.a, outer = zOrder ? s.a : s.z;
        if (!zOrder && transposeList(s.list, s.z, s.a)) return 1;
        if (qThird == 2 && splitEvenOdd(s.list, outer, inner)) return 1;
        s.vectorsPerUnit = static_cast<int64_t>(s.q0) * s.x * outer;
        break;
    }
    }
    return 0;
}

}  // namespace vl
