/*
 * Turns the stream's header in t.hdr into the header of the output files for the chosen order, and
 * works out the plane count, plane range and buffer size with it. buildOutputHeader takes the
 * stream's sizes and quad states from t, so those must be filled in first; it then overwrites the
 * size words in the header, while t.nx to t.na keep the stream's values. bufferMegabytes uses
 * t.planeCount and t.yGroup, which buildOutputHeader sets, so it has to be called afterwards.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "format/fdatap.h"
#include "trunovix.h"

namespace vl {

namespace {

int max1(int n) { return n < 1 ? 1 : n; }

// The Z and A orders: output Y size, shuffle, FDQUADFLAG, output X size and
// plane count by the quad states of the stream's X, Y and Z axes.
void zaLayout(Trunovix &t, int &outXSize, int &outYSize) {
    const int ySignPow = t.ySign ? 2 : 1;
    const bool toA = t.order == OutputOrder::A;
    int quadFlag;
    // Unless zQ is 1, nz is halved and then doubled again for yQ = 2 and for ySign: nz = 64 with
    // yQ = 2 and no ySign gives 32 * 2 = 64.
    if (t.zQ == 1) {
        outYSize = t.nz;
        quadFlag = t.yQ == 2 ? 0 : 1;
    } else {
        outYSize = (t.nz / 2) * (t.yQ == 2 ? 2 : 1) * ySignPow;
        quadFlag = t.ySign ? 1 : 0;
    }
    bool shuffle = false;
    if (t.xQ == 1 && t.yQ == 2) shuffle = true;
    if (t.xQ == 2 && t.yQ == 2) shuffle = toA ? t.aQ == 2 : t.zQ == 2;
    if (shuffle) t.shufFlag = 1;
    setParm(t.hdr, FDQUADFLAG, 0, static_cast<float>(quadFlag));

    // With q = xQ = yQ = 2, nz = 64 and ny = 128 this gives 64 planes; the branch below then
    // doubles them to 128 and halves the X size to 64.
    t.planeCount = t.q * t.nz / t.xQ;
    outXSize = t.ny;
    if (t.xQ == 2 && t.yQ == 2) {
        outXSize = t.ny / 2;
        t.planeCount *= 2;
    }
}

void rotateOrder(float *hdr, int count) {
    // The words are all copied before the first write, as each slot takes its neighbour's old
    // value. An order of 2 1 3 4 becomes 1 3 2 4 for count 3 and 1 3 4 2 for count 4.
    float words[4];
    for (int i = 0; i < count; i++) words[i] = getParm(hdr, FDDIMORDER1 + i, 0);
    for (int i = 0; i < count; i++) setParm(hdr, FDDIMORDER1 + i, 0, words[(i + 1) % count]);
}

}  // namespace

int buildOutputHeader(Trunovix &t) {
    float *hdr = t.hdr;
    int sizes[4] = {1, 1, 1, 1};

    switch (t.order) {
    case OutputOrder::X:
    case OutputOrder::NMRView:
        if (getParmI(hdr, FDDIMORDER1, 0) == 2) setParm(hdr, FDTRANSPOSED, 0, 0.0f);
        t.planeCount = t.nz * t.na;
        sizes[0] = max1(t.nx);
        sizes[1] = max1(t.ny);
        sizes[2] = max1(t.nz);
        sizes[3] = max1(t.na);
        break;
    case OutputOrder::Y: {
        // For xQ = yQ = 1 and q = 2 the quotient is 0; the floor of 1 matters because yGroup is a
        // divisor below and in bufferMegabytes.
        t.yGroup = std::max(1, t.xQ * t.yQ / t.q);
        if (getParmI(hdr, FD2DPHASE, 0) == 0) {
            float xQuad = getParm(hdr, NDQUADFLAG, 1);
            setParm(hdr, NDQUADFLAG, 1, getParm(hdr, NDQUADFLAG, 2));
            setParm(hdr, NDQUADFLAG, 2, xQuad);
        }
        if (t.yQ == 1 && t.ySign) setParm(hdr, FDQUADFLAG, 0, 1.0f);
        setParm(hdr, FDTRANSPOSED, 0, getParmI(hdr, FDTRANSPOSED, 0) == 1 ? 0.0f : 1.0f);
        float order1 = getParm(hdr, FDDIMORDER1, 0);
        setParm(hdr, FDDIMORDER1, 0, getParm(hdr, FDDIMORDER2, 0));
        setParm(hdr, FDDIMORDER2, 0, order1);
        if (getParmI(hdr, FDDIMORDER1, 0) == 2) setParm(hdr, FDTRANSPOSED, 0, 0.0f);
        t.planeCount = t.nz * t.na;
        sizes[0] = t.ny / t.yGroup;
        sizes[1] = t.yGroup * t.nx;
        sizes[2] = max1(t.nz);
        sizes[3] = max1(t.na);
        break;
    }
    case OutputOrder::Z:
    case OutputOrder::A: {
        const bool toA = t.order == OutputOrder::A;
        int outXSize = 1, outYSize = 1;
        zaLayout(t, outXSize, outYSize);
        rotateOrder(hdr, toA ? 4 : 3);
        if (getParmI(hdr, FDDIMORDER1, 0) == 2)
            setParm(hdr, FDTRANSPOSED, 0, 0.0f);
        else if (getParmI(hdr, FDDIMORDER2, 0) == 2)
            setParm(hdr, FDTRANSPOSED, 0, 1.0f);
        const int r = t.nx * t.xQ;
        sizes[0] = outXSize;
        sizes[1] = outYSize;
        sizes[2] = toA ? t.na : r;
        sizes[3] = toA ? r : t.na;
        break;
    }
    }

    // Plane range of this run, from the stream header.
    int first = getParmI(hdr, FDFIRSTPLANE, 0);
    int last = getParmI(hdr, FDLASTPLANE, 0);
    // Zero means that no plane was given, so 0 and 0 select the whole range. Both words are read
    // here because they are cleared further down.
    if (first == 0) first = 1;
    if (last == 0) last = t.planeCount;
    first = std::clamp(first, 1, max1(t.planeCount));
    last = std::clamp(last, 1, max1(t.planeCount));
    if (first > last) std::swap(first, last);
    t.first = first;
    t.last = last;
    if (t.debugFlag) std::fprintf(stderr, "\nAdjusted First Plane: %d Last Plane: %d\n", first, last);

    for (int d = 0; d < 4; d++) setParm(hdr, NDSIZE, d + 1, static_cast<float>(sizes[d]));
    setParm(hdr, FDFIRSTPLANE, 0, 0.0f);
    setParm(hdr, FDLASTPLANE, 0, 0.0f);
    setParm(hdr, FDPIPECOUNT, 0, 0.0f);

    const bool zaOrder = t.order == OutputOrder::Z || t.order == OutputOrder::A;
    // The template's conversions decide the file count: none gives one file in stream form, one
    // with 4D data gives a cube per A point, and otherwise there is a file per plane.
    if (t.fmtCount == 0) {
        setParm(hdr, FDFILECOUNT, 0, 1.0f);
        setParm(hdr, FDPIPEFLAG, 0, 1.0f);
        setParm(hdr, FDCUBEFLAG, 0, 0.0f);
    } else if (t.fmtCount == 1 && t.dimCount == 4) {
        setParm(hdr, FDFILECOUNT, 0, static_cast<float>(sizes[3]));
        setParm(hdr, FDPIPEFLAG, 0, 0.0f);
        setParm(hdr, FDCUBEFLAG, 0, 1.0f);
    } else {
        int files = zaOrder ? sizes[2] * sizes[3] : t.planeCount;
        setParm(hdr, FDFILECOUNT, 0, static_cast<float>(files));
        setParm(hdr, FDPIPEFLAG, 0, 0.0f);
        setParm(hdr, FDCUBEFLAG, 0, 0.0f);
    }
    setFDATASliceCount64(hdr, 0);
    return 0;
}

int bufferMegabytes(const Trunovix &t) {
    const int64_t mb = 1 << 20;
    int64_t bytes = 0;
    switch (t.order) {
    case OutputOrder::X:
    case OutputOrder::NMRView: bytes = 4LL * t.q * t.ny * t.nx; break;
    case OutputOrder::Y:
        bytes = 4LL * std::max<int64_t>(1LL * t.q * t.ny * 2 * t.nx, 2LL * t.nx * t.xQ * t.yQ * (t.ny / t.yGroup));
        break;
    case OutputOrder::Z:
    case OutputOrder::A: bytes = 16LL * t.nx * t.xQ * t.planeCount; break;
    }
    // The 2 more than covers the fraction lost in the division: exactly 1 MB gives 3.
    return static_cast<int>(bytes / mb + 2);
}

}  // namespace vl
