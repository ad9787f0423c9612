/*
 * Writes simulated data to standard output or to named files, working out from the Z and A indices
 * which file a plane belongs to and at what float offset. fieldCount_ chooses the layout: one file
 * or stream, one cube file per A part, or one file per plane. Each call opens its output afresh,
 * and wroteFirst_ tells later calls that a header is already out. A stream is not positioned, so
 * its planes must arrive in file order.
 */
#include "hyperplane.h"

#include <unistd.h>

#include <cstdio>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl::ostravel {

namespace {

// A named output file, closed on every way out; standard output stays open.
class Output {
public:
    // fd_ starts at 0, so zero or a negative descriptor means there is nothing to close.
    ~Output() {
        if (fd_ > 0 && fd_ != STDOUT_FILENO) dataClose(fd_);
    }
    // Empty name: standard output. create: make or empty the file.
    bool open(const std::string &name, bool create, const char *failure) {
        if (name.empty()) {
            fd_ = STDOUT_FILENO;
            return true;
        }
        if (dataOpen(name.c_str(), &fd_, create ? DATA_CREATE : DATA_WRITE) == 0) return true;
        // failure serves as the format itself, so it must hold exactly one %s.
        fprintf(stderr, failure, name.c_str());
        return false;
    }
    int fd() const { return fd_; }

private:
    int fd_ = 0;
};

// A new file and a stream both take the header at their current place.
constexpr int64_t kHeaderBytes = FDATASIZE * static_cast<int64_t>(sizeof(float));

const char *shown(const std::string &name) { return name.empty() ? "stdout" : name.c_str(); }

}  // namespace

int HyperplaneWriter::saveHyperplane(const float *plane, int zIndex, int aIndex, bool zReal, bool aReal) {
    // Real and imaginary parts alternate: zIndex 3 gives c = 6 for the real plane and 7 for the
    // imaginary one; e does the same for A.
    const int c = 2 * zIndex + (zReal ? 0 : 1), e = 2 * aIndex + (aReal ? 0 : 1);
    const int64_t p = int64_t{4} * nx_ * ny_;
    std::string name = outName_;
    bool withHeader = true;
    int64_t offset = 0;  // floats from the start of the file
    char formatted[1024];
    if (fieldCount_ == 0) {
        // withHeader also decides below whether the file is emptied, so a later plane of the same
        // file must not set it.
        withHeader = ndim_ <= 2 || (ndim_ == 3 && c == 0) || (ndim_ == 4 && c == 0 && e == 0) || !wroteFirst_;
        // In 4D one A part spans 2 nz planes: nz = 8, c = 7, e = 2 gives 7 + 2 * 16 = 39 planes
        // past the header.
        offset = ndim_ == 3 ? c * p + FDATASIZE : c * p + int64_t{e} * 2 * nz_ * p + FDATASIZE;
    } else if (fieldCount_ == 1 && ndim_ == 4) {
        planeName(formatted, sizeof formatted, outName_.c_str(), e + 1, 0);
        name = formatted;
        withHeader = c == 0 || !wroteFirst_;
        offset = c * p + FDATASIZE;
    } else {
        planeName(formatted, sizeof formatted, outName_.c_str(), fieldCount_ == 1 ? c + 1 : e + 1, c + 1);
        name = formatted;
    }
    Output out;
    if (!out.open(name, withHeader,
                  withHeader ? "Ostravel Error creating output %s\n" : "Ostravel Error opening output %s\n"))
        return 1;
    getNMRMinMax64(plane, p, 1, 1, header_);
    if (withHeader) {
        if (const int status = DataWriteB(out.fd(), header_, kHeaderBytes, 0, 0); status != 0) {
            fprintf(stderr, "Ostravel Error writing header to %s\n", shown(name));
            return status;
        }
    } else if (!name.empty()) {
        if (const int status = DataPos(out.fd(), offset * static_cast<int64_t>(sizeof(float))); status != 0) {
            fprintf(stderr, "Ostravel Error positioning in file %s\n", shown(name));
            return status;
        }
    }
    if (const int status = DataWriteB(out.fd(), plane, p * static_cast<int64_t>(sizeof(float)), 0, 0); status != 0) {
        fprintf(stderr, "Ostravel Error writing data to %s\n", shown(name));
        return status;
    }
    // Reached only after a full write; a failed first call leaves the header to the next one.
    wroteFirst_ = true;
    return 0;
}

int HyperplaneWriter::save1D(const float *re, const float *im) {
    Output out;
    if (!out.open(outName_, true, "Ostravel Error opening output %s\n")) return 1;
    getNMRMinMax64(re, nx_, 1, 1, header_);
    const int64_t bytes = int64_t{nx_} * static_cast<int64_t>(sizeof(float));
    if (const int status = DataWriteB(out.fd(), header_, kHeaderBytes, 0, 0); status != 0) {
        fprintf(stderr, "Ostravel Error writing header to %s\n", shown(outName_));
        return status;
    }
    if (const int status = DataWriteB(out.fd(), re, bytes, 0, 0); status != 0) {
        fprintf(stderr, "Ostravel Error writing real data to %s\n", shown(outName_));
        return status;
    }
    if (const int status = DataWriteB(out.fd(), im, bytes, 0, 0); status != 0) {
        fprintf(stderr, "Ostravel Error writing imag data to %s\n", shown(outName_));
        return status;
    }
    return 0;
}

}  // namespace vl::ostravel
