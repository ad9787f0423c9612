// N-dimensional model peaks and the set-up of the shared profile buffers.
#include "tools/lineshape/model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

// Built from the same list as the enum, so the name at index i belongs to code i + 1. The names
// are in capitals because namePosition compares in capitals.
const char *const multNames[] = {
#define X(name) #name,
    VL_MULTIPLET_TYPES
#undef X
};

// addModelND uses this count to step over the couplings, so it must agree with the number of
// values stored in the block.
int multCouplingCount(int multType) {
    switch (multType) {
    case MULT_PEAK: return 0;
    case MULT_JX:
    case MULT_JY:
    case MULT_AX: return 1;
    case MULT_JXY: return 2;
    case MULT_JXY2: return 4;
    default: return -1;
    }
}

int getMultTypeND(const char *name) { return namePosition(name, multNames, MULT_COUNT); }

// Fills tau from the headers of the first min(tauCount, fileCount) files; entries beyond that keep
// the values the caller put there. On a failed read the entries already filled stay changed.
int rdTau(float *tau, int tauCount, char *const *files, int fileCount) {
    AnyByteOrder anyOrder;
    const int n = std::min(tauCount, fileCount);
    int zeros = 0;
    for (int i = 0; i < n; ++i) {
        float hdr[FDATASIZE];
        if (int status = rdFDATA(files[i], hdr); status != 0) return status;
        tau[i] = hdr[FDTAU];
        if (tau[i] == 0.0f) ++zeros;
    }
    if (zeros >= 2) std::printf("FILTER Warning: %d zero Tau Values.\n", zeros);
    // When not one file carries a tau, the file's position stands in for it: three files give 0,
    // 1, 2. A mixture of zero and non-zero values is kept as read.
    if (n > 0 && zeros == n)
        for (int i = 0; i < n; ++i) tau[i] = static_cast<float>(i);
    return 0;
}

// Sizes the buffers that every later peak reuses. dimCount, sizeList, modelList and, for
// time-domain axes, the ftSize that rdFiltND fills must be set first. With no axes it stores the
// flags and allocates nothing.
int modelNDInit(LineshapeModel &m, char *const *files, int fileCount, int scaleTime, int readTau) {
    ProfileWork &w = m.work;
    w.firstProf = true;
    w.scaleTime = scaleTime;
    if (m.dimCount < 1) return 0;
    bool anyTime = false;
    int complexPoints = fileCount, tauSize = 0;
    for (int d = 0; d < m.dimCount; ++d) {
        try {
            w.profList[d].assign(std::max(m.sizeList[d], 1), 0.0f);
        } catch (const std::bad_alloc &) {
            std::printf("Model Error allocating profile.\n");
            return 1;
        }
        // One complex buffer serves all the axes, so it is made as long as the longest of them,
        // counting transform sizes and the file count.
        complexPoints = std::max(complexPoints, m.sizeList[d]);
        if (isTimeDomainType(m.modelList[d])) {
            anyTime = true;
            FiltInfo &f = m.filtList[d];
            if (dftInit(&f.dftInfo, f.ftSize, 0, 1) != 0) {
                std::printf("Model Error allocating trig table.\n");
                return 1;
            }
            complexPoints = std::max(complexPoints, f.ftSize);
        }
        if (isTauType(m.modelList[d])) tauSize = std::max(tauSize, m.sizeList[d]);
    }
    try {
        // Two floats per point, real and imaginary in turn, as profTime indexes them.
        if (anyTime) w.cProf.assign(2 * static_cast<size_t>(complexPoints), 0.0f);
    } catch (const std::bad_alloc &) {
        std::printf("Model Error allocating trig profiles.\n");
        return 1;
    }
    if (tauSize > 0) {
        try {
            w.tProf.assign(tauSize, 0.0f);
        } catch (const std::bad_alloc &) {
            std::printf("Model Error allocating tau list.\n");
            return 1;
        }
        // The default scale runs from 0 up to but not including 1: four points give 0, 0.25, 0.5,
        // 0.75. All tau axes share this list, sized for the longest, and files replace the start
        // of it when readTau is set.
        for (int i = 0; i < tauSize; ++i) w.tProf[i] = static_cast<float>(i) / tauSize;
        if (readTau && rdTau(w.tProf.data(), tauSize, files, fileCount) != 0) {
            std::printf("Model Error reading tau list.\n");
            return 1;
        }
    }
    return 0;
}

int modelNDDestroy(LineshapeModel &m) {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    for (auto &p : m.work.profList) std::vector<float>().swap(p);
    std::vector<float>().swap(m.work.cProf);
    std::vector<float>().swap(m.work.tProf);
    destroyFiltND(m.filtList.data(), std::clamp(m.dimCount, 0, MAXDIM));
    return 0;
}

// Adds the product of the axis profiles to region, which is packed with X fastest and holds only
// the points lo..hi. Each profile starts at index 0 for point lo, so hi - lo + 1 must not exceed
// the axis size given to modelNDInit.
int addPeakND(LineshapeModel &m, double amplitude, float *region, const int *lo, const int *hi, const float *parms,
              const float *offsets) {
    const int n = m.dimCount;
    if (n < 1 || n > MAXDIM) {
        std::printf("Model Error: MAXDIM Exceeded.\n");
        return 1;
    }
    const float *p = parms;
    for (int d = 0; d < n; ++d) {
        // The amplitude goes into the first axis alone; giving it to each axis would raise it to
        // the power N. The return value says how many parameters the axis used, so two Gaussian
        // axes read p[0..1] and p[2..3]. An unknown type returns before region is touched.
        const int used = genProf1D(m.work, m.modelList[d], m.work.profList[d].data(), lo[d], hi[d], p, &m.filtList[d],
                                   offsets[d], d == 0 ? amplitude : 1.0);
        if (used < 0) return 1;
        p += used;
    }
    // Axes beyond N contribute one factor of 1.
    int ext[MAXDIM] = {1, 1, 1, 1};
    static const float one[1] = {1.0f};
    const float *prof[MAXDIM] = {one, one, one, one};
    for (int d = 0; d < n; ++d) {
        ext[d] = std::max(hi[d] - lo[d] + 1, 0);
        prof[d] = m.work.profList[d].data();
    }
    float *out = region;
    for (int a = 0; a < ext[3]; ++a)
        for (int z = 0; z < ext[2]; ++z) {
            const float za = prof[2][z] * prof[3][a];
            for (int y = 0; y < ext[1]; ++y) {
                const float yza = prof[1][y] * za;
                for (int x = 0; x < ext[0]; ++x) *out++ += prof[0][x] * yza;
            }
        }
    return 0;
}

// The block holds the fitted phases axis by axis, then the couplings, then the profile parameters.
// With only X's p0 fitted, MULT_JXY and two Gaussian axes, that is one phase, two couplings and
// four profile values.
int addModelND(LineshapeModel &m, double amplitude, float *region, const int *lo, const int *hi, const float *parms,
               int multType) {
    const float *p = parms;
    for (int d = 0; d < m.dimCount && d < MAXDIM; ++d) {
        // The phases are stored in the axis record, where profTime picks them up, and they stay
        // there after the call.
        if (m.filtList[d].fitP0) m.filtList[d].p0 = *p++;
        if (m.filtList[d].fitP1) m.filtList[d].p1 = *p++;
    }
    // Refusing these codes before the couplings are read means the count below is 0, 1 or 2, and
    // the default case of the switch is reached by MULT_AX alone.
    if (multType < 1 || multType > MULT_COUNT || multType == MULT_JXY2) {
        std::printf("Model Error: unknown multiplet %d\n", multType);
        return 1;
    }
    // Lines sit half a coupling either side of the centre: a coupling of 10 puts them at -5 and
    // +5. Each line gets the full amplitude, so a zero coupling in JX doubles the peak.
    const float j1 = multCouplingCount(multType) >= 1 ? p[0] / 2 : 0.0f;
    const float j2 = multCouplingCount(multType) >= 2 ? p[1] / 2 : 0.0f;
    p += multCouplingCount(multType);
    struct Component {
        float x, y, sign;
    };
    Component parts[4];
    int count = 0;
    switch (multType) {
    case MULT_PEAK: parts[count++] = {0, 0, 1}; break;
    case MULT_JX:
        parts[count++] = {j1, 0, 1};
        parts[count++] = {-j1, 0, 1};
        break;
    case MULT_JY:
        parts[count++] = {0, j1, 1};
        parts[count++] = {0, -j1, 1};
        break;
    case MULT_JXY:
        parts[count++] = {j1, j2, 1};
        parts[count++] = {-j1, -j2, 1};
        break;
    default:  // AX
        // One coupling splits both axes, and the sign of each line is the product of the signs of
        // its two shifts, so the four amplitudes add up to zero.
        parts[count++] = {j1, j1, 1};
        parts[count++] = {j1, -j1, -1};
        parts[count++] = {-j1, -j1, 1};
        parts[count++] = {-j1, j1, -1};
        break;
    }
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const float offsets[MAXDIM] = {parts[i].x, parts[i].y, 0.0f, 0.0f};
        status = addPeakND(m, parts[i].sign * amplitude, region, lo, hi, p, offsets);
    }
    return status;
}

}  // namespace vl
