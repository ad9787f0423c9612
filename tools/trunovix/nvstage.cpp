// The NMRView stage: the stream's X rows go plane by plane into one NMRView
// block file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/nvblock.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "trunovix.h"

namespace vl {

namespace {

int64_t rowsPerRead(const Trunovix &t) {
    const int64_t byMemory = (static_cast<int64_t>(t.memMB) << 20) / (4LL * t.nx);
    return std::min<int64_t>(byMemory, static_cast<int64_t>(t.q) * t.ny);
}

// Fills the dataset from the output header; 0 or 1 after a message.
int describe(const Trunovix &t, DATASET &ds) {
    ds.nDim = t.dimCount;
    for (int d = 0; d < 4; d++) {
        ds.size[d] = static_cast<int>(getParm(t.hdr, NDSIZE, d + 1));
        ds.sw[d] = getParm(t.hdr, NDSW, d + 1);
        ds.sf[d] = getParm(t.hdr, NDOBS, d + 1);
        ds.ref[d] = getParm(t.hdr, NDCAR, d + 1);
        ds.refPoint[d] = getParm(t.hdr, NDCENTER, d + 1) - 1.0f;
        const char *label = getParmStr(t.hdr, NDLABEL, d + 1);
        std::snprintf(ds.label[d], sizeof ds.label[d], "%s", label ? label : "");
    }
    return SetBlockSize(ds);
}

int writePlanes(Trunovix &t, DATASET &ds, float *rows, int64_t perRead) {
    const int planeRows = t.q * t.ny;
    const int planes = t.nz * t.na;
    int z = 0, a = 0;
    for (int p = t.first; p <= t.last; p++) {
        if (t.verbose && (p == t.first || p == t.last || p % t.vInc == 0)) {
            std::fprintf(stderr, "XY Plane: %d of %d\r", p, planes);
            std::fflush(stderr);
        }
        for (int y = 0; y < planeRows; y += static_cast<int>(perRead)) {
            const int count = static_cast<int>(std::min<int64_t>(perRead, planeRows - y));
            if (int s = readInput(t, rows, 4LL * count * t.nx)) {
                reportStep(1);
                return s;
            }
            if (nvWrite(ds, rows, 0, y, z, a, count)) return 1;
        }
        if (++z == t.nz) {
            z = 0;
            a++;
        }
    }
    if (t.verbose) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace

int checkNMRViewInput(const Trunovix &t) {
    // The header's dimension count (one to four) was checked when it was read.
    const int d = t.dimCount;
    if (d >= 2 && (t.xQ > 1 || t.yQ == 2)) {
        std::fprintf(stderr, "X2NMRView Error: X-Axis and Y-Axis Should be Real-Only.\n");
        return 1;
    }
    if (d >= 3 && t.zQ == 2) {
        std::fprintf(stderr, "X2NMRView Error: Z-Axis Should be Real-Only.\n");
        return 1;
    }
    if (d >= 4 && t.aQ == 2) {
        std::fprintf(stderr, "X2NMRView Error: A-Axis Should be Real-Only.\n");
        return 1;
    }
    if (rowsPerRead(t) < 1) {
        std::fprintf(stderr, "X2NMRView Error: memory too small.\n");
        return 1;
    }
    // Sizes the block layout cannot hold are refused here, before any file.
    DATASET sizes;
    return describe(t, sizes);
}

int writeNMRViewStage(Trunovix &t) {
    std::fprintf(stderr, "%d %d %d %d %d %d %s\n", t.nx, t.q * t.ny, t.nz, t.na, t.first, t.last, t.outName.c_str());
    if (checkNMRViewInput(t)) return 1;
    const int64_t perRead = rowsPerRead(t);
    TalliedBuffer<float> rows;
    if (!rows.allocate("x2nv", perRead * t.nx)) {
        std::fprintf(stderr, "X2NMRView Error allocating memory.\n");
        return 1;
    }
    std::unique_ptr<DATASET> ds = Make_Dataset(".", t.outName.c_str());
    if (!ds) {
        std::fprintf(stderr, "X2NMRView Error creating DATASET structure.\n");
        return 1;
    }
    if (describe(t, *ds)) return 1;
    if (open_file(*ds)) {
        std::fprintf(stderr, "X2NMRView Error opening output file.\n");
        return 1;
    }
    nvSetup(*ds);
    int status = writePlanes(t, *ds, rows.get(), perRead);
    if (status == 0 && nvWriteBuffers(*ds)) status = 1;
    if (nvCloseFile(*ds) && status == 0) status = 1;
    // A file missing some of the stream's blocks would pass for a whole
    // spectrum of zeros there: it goes.
    if (status) std::remove(t.outName[0] == '/' ? t.outName.c_str() : ("./" + t.outName).c_str());
    return status;
}

}  // namespace vl
