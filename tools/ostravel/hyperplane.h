// Writes the simulated data: one plane (or vector) at a time, to standard
// output, one file, or a series of plane or cube files.
#pragma once

#include <cstdint>
#include <string>

namespace vl::ostravel {

class HyperplaneWriter {
public:
    // outName empty: standard output. fieldCount: integer fields of the name.
    HyperplaneWriter(std::string outName, int fieldCount, int ndim, int nx, int ny, int nz, float *header)
        : outName_(std::move(outName)),
          fieldCount_(fieldCount),
          ndim_(ndim),
          nx_(nx),
          ny_(ny),
          nz_(nz),
          header_(header) {}

    // One plane of 4 nx ny floats for Z time point zIndex (real or imaginary
    // part) and A time point aIndex; 0, or a status after the message.
    int saveHyperplane(const float *plane, int zIndex, int aIndex, bool zReal, bool aReal);

    // The 1D data: header, nx real values, then nx imaginary values.
    int save1D(const float *re, const float *im);

private:
    std::string outName_;
    int fieldCount_, ndim_, nx_, ny_, nz_;
    float *header_;
    bool wroteFirst_ = false;
};

}  // namespace vl::ostravel
