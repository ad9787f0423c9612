/*
 * Loads the chosen region of the input into one float array. readPcaData has readHeader settle the
 * header, the dimensionality and the number of planes, then region turns the limits into bounds
 * that fit those sizes, and only then is memory taken and data read. Standard input is read as one
 * block, files plane by plane, and the mask is applied last.
 */
#include "pcainput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/nmrio.h"

namespace vl::bexilor {

namespace {

// Bounds the probing in readHeader, which would otherwise go on for as long as names exist.
constexpr int kMaxPlanes = 32768;

bool exists(const std::string &name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0;
}

// A name without exactly one number field comes back unchanged, so readHeader can pass plain file
// names through here too.
std::string planeOf(const std::string &tmpl, int plane) {
    char name[1024];
    if (getFmtCount(tmpl.c_str()) != 1 || planeName(name, sizeof name, tmpl.c_str(), plane, 0) != 0) return tmpl;
    return name;
}

// Dimension d of the header becomes a plain axis of `count` points.
void setPlainAxis(float *h, int d, int count) {
    for (int code : {NDSIZE, NDAPOD, NDTDSIZE, NDSW}) setParm(h, code, d, count);
    setParm(h, NDOBS, d, 1.0);
}

// The file that holds plane z (1-based) of the data.
std::string fileOfPlane(const PcaInput &in, const PcaData &d, int z) {
    // region has clamped z to the plane count, which for a list is the number of names, so z - 1
    // stays inside it.
    if (in.names.size() > 1) return in.names[z - 1];
    return d.threeD ? planeOf(in.names[0], z) : in.names[0];
}

int readHeader(const PcaInput &in, PcaData *d) {
    float *h = d->header;
    if (in.names.empty()) {
        int swapped = 0;
        if (readHdr(STDIN_FILENO, h, &swapped) != 0) {
            fprintf(stderr, "PCA Error reading header from input stream.\n");
            return 1;
        }
        // A stream without the pipe flag is taken as 2D whatever its dimension count says.
        const int dims = getParmI(h, FDPIPEFLAG, 0) != 0 ? getParmI(h, FDDIMCOUNT, 0) : 2;
        if (dims != 2 && dims != 3) {
            fprintf(stderr, "PCA Error: 2D or 3D data is required.\n");
            return 1;
        }
        d->threeD = dims == 3;
        d->label = "stdin";
        return 0;
    }
    const std::string &first = in.names[0];
    const bool isTemplate = getFmtCount(first.c_str()) == 1;
    const std::string firstFile = planeOf(first, 1);
    if (isTemplate && !exists(firstFile)) {
        fprintf(stderr, "PCA Error Finding input for %s\n", first.c_str());
        return 1;
    }
    int fd = 0;
    if (dataOpen(firstFile.c_str(), &fd, DATA_READ) != 0) {
        fprintf(stderr, "PCA Error opening input file %s\n", firstFile.c_str());
        return 1;
    }
    int swapped = 0;
    const int status = readHdr(fd, h, &swapped);
    dataClose(fd);
    if (status != 0) {
        fprintf(stderr, "PCA Error reading header from %s\n", firstFile.c_str());
        return 1;
    }
    d->label = first;
    int planes = 1;
    if (in.names.size() > 1) {
        planes = static_cast<int>(in.names.size());
    } else if (isTemplate) {
        // Counts from plane 1 up to the first gap: with planes 1, 2 and 4 on disk the result is 2.
        planes = 0;
        while (planes < kMaxPlanes && exists(planeOf(first, planes + 1))) planes++;
    }
    d->threeD = in.names.size() > 1 || isTemplate;
    if (d->threeD) {
        // Files with fewer than two dimensions become planes of one row, which gives ny = 1
        // further on.
        if (getParmI(h, FDDIMCOUNT, 0) < 2) setPlainAxis(h, 2, 1);
        setPlainAxis(h, 3, planes);
        h[FDDIMCOUNT] = 3;
    }
    return 0;
}

// Zero becomes the edge of the axis, reversed limits are swapped and the rest is clamped. On an
// axis of 100 points, 80 and 20 give 20 to 80, or 61 points, and 150 and 200 give the single point
// 100. The counts are therefore at least 1.
void region(const PcaInput &in, PcaData *d) {
    for (int a = 0; a < 3; a++) {
        int lo = in.limits[2 * a], hi = in.limits[2 * a + 1];
        if (lo == 0) lo = 1;
        if (hi == 0) hi = d->size[a];
        if (lo > hi) std::swap(lo, hi);
        d->lo[a] = std::clamp(lo, 1, d->size[a]);
        d->hi[a] = std::clamp(hi, 1, d->size[a]);
    }
    d->nx = d->hi[0] - d->lo[0] + 1;
    d->ny = d->hi[1] - d->lo[1] + 1;
    d->nz = d->hi[2] - d->lo[2] + 1;
}

}  // namespace

int readPcaData(const PcaInput &in, PcaData *d) {
    if (!in.names.empty() && getFmtCount(in.names[0].c_str()) >= 2) {
        fprintf(stderr, "PCA Error: 4D data or template is not supported.\n");
        return 1;
    }
    if (readHeader(in, d) != 0) return 1;
    const float *h = d->header;
    d->size[0] = std::max(getParmI(h, NDSIZE, 1), 1);
    d->size[1] = std::max(getParmI(h, NDSIZE, 2), 1);
    d->size[2] = d->threeD ? std::max(getParmI(h, NDSIZE, 3), 1) : 1;
    region(in, d);
    const bool whole = d->nx == d->size[0] && d->ny == d->size[1] && d->nz == d->size[2];
    // The stream is read in one piece, so it cannot be cropped here, and its size is counted in
    // real values only.
    if (in.names.empty() && !(whole && getQuad(h, NDQUADFLAG, 1) == 1)) {
        fprintf(stderr, "PCA Error: region selection requires -in option.\n");
        return 1;
    }
    const int64_t plane = int64_t{d->nx} * d->ny;
    std::vector<float> mask;
    try {
        d->values.assign(plane * d->nz, 0.0f);
        if (!in.maskName.empty()) mask.assign(plane, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "%s Error allocating memory.\n", "PCA");
        return 1;
    }
    // The mask is read over the same region as the data, so mask[i] lines up with point i of every
    // plane.
    if (!in.maskName.empty() && rdNMRi64(mask.data(), in.maskName.c_str(), d->lo[0], d->nx, d->lo[1], d->ny) != 0) {
        fprintf(stderr, "PCA Error reading mask file %s\n", in.maskName.c_str());
        return 1;
    }
    if (in.names.empty()) {
        if (DataReadB(STDIN_FILENO, d->values.data(), static_cast<int64_t>(d->values.size() * sizeof(float)), 0, 0) !=
            0) {
            fprintf(stderr, "PCA Error reading data from input stream.\n");
            return 1;
        }
    } else {
        for (int z = d->lo[2]; z <= d->hi[2]; z++) {
            const std::string name = fileOfPlane(in, *d, z);
            float *dst = d->values.data() + (z - d->lo[2]) * plane;
            if (rdNMRi64(dst, name.c_str(), d->lo[0], d->nx, d->lo[1], d->ny) != 0) {
                fprintf(stderr, "PCA Error reading file %s\n", name.c_str());
                return 1;
            }
        }
    }
    // A zero in the mask removes that point from all planes, and values other than 0 and 1 act as
    // weights.
    if (!mask.empty())
        for (int z = 0; z < d->nz; z++)
            for (int64_t i = 0; i < plane; i++) d->values[z * plane + i] *= mask[i];
    return 0;
}

}  // namespace vl::bexilor
