// Data sets for the processing-function tests: a header set up through the
// format layer's parameter access, vectors held as plain float lists, the
// stream written to a file, and the output read back. Expected values are
// computed in the tests themselves (direct DFTs, closed-form windows,
// explicit index maps), never by the modules under test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"

namespace functest {

using cfloat = std::complex<double>;

// Sizes and quadrature of up to four axes (X first); complex axes are
// NDQUADFLAG 0. Vectors are X-axis vectors in stream order.
struct DataSet {
    std::vector<float> hdr = std::vector<float>(512, 0.0f);
    std::vector<std::vector<float>> vectors;  // real part, then imaginary part when X is complex

    float get(int code, int dim = 0) const { return vl::getParm(hdr.data(), code, dim); }
    void set(int code, int dim, double value) { vl::setParm(hdr.data(), code, dim, value); }
};

inline DataSet makeData(std::vector<int> sizes, std::vector<bool> complexAxes) {
    DataSet d;
    float *h = d.hdr.data();
    h[vl::FDFLTFORMAT] = vl::IEEECONS;
    h[vl::FDFLTORDER] = vl::ORDERCONS;
    const int dims = static_cast<int>(sizes.size());
    h[vl::FDDIMCOUNT] = static_cast<float>(dims);
    h[vl::FDDIMORDER1] = 2;
    h[vl::FDDIMORDER2] = 1;
    h[vl::FDDIMORDER3] = 3;
    h[vl::FDDIMORDER4] = 4;
    h[vl::FDF3SIZE] = h[vl::FDF4SIZE] = 1;
    long count = 1;
    for (int dim = 1; dim <= dims; dim++) {
        d.set(vl::NDSIZE, dim, sizes[dim - 1]);
        d.set(vl::NDQUADFLAG, dim, complexAxes[dim - 1] ? 0.0 : 1.0);
        d.set(vl::NDAPOD, dim, sizes[dim - 1]);
        d.set(vl::NDTDSIZE, dim, sizes[dim - 1]);
        d.set(vl::NDSW, dim, 1000.0 * dim);
        d.set(vl::NDOBS, dim, 100.0 * dim);
        d.set(vl::NDCENTER, dim, sizes[dim - 1] / 2 + 1);
        if (dim > 1) count *= sizes[dim - 1];
    }
    h[vl::FDQUADFLAG] = complexAxes[0] ? 0.0f : 1.0f;
    h[vl::FDPIPEFLAG] = dims > 2 ? 1.0f : 0.0f;
    vl::setFDATASliceCount64(h, count);
    return d;
}

inline int xSize(const DataSet &d) { return static_cast<int>(d.get(vl::NDSIZE, 1)); }
inline bool complexX(const DataSet &d) { return d.get(vl::FDQUADFLAG) == 0.0f; }

// Splits a vector into its complex points (imaginary 0 for real data).
inline std::vector<cfloat> points(const std::vector<float> &v, bool isComplex) {
    const size_t n = isComplex ? v.size() / 2 : v.size();
    std::vector<cfloat> out(n);
    for (size_t i = 0; i < n; i++) out[i] = cfloat(v[i], isComplex ? v[n + i] : 0.0);
    return out;
}

inline std::vector<float> joined(const std::vector<cfloat> &c) {
    std::vector<float> v(2 * c.size());
    for (size_t i = 0; i < c.size(); i++) {
        v[i] = static_cast<float>(c[i].real());
        v[c.size() + i] = static_cast<float>(c[i].imag());
    }
    return v;
}

// A complex FID of sizes[0] points on every vector: a decaying exponential
// whose frequency, amplitude and phase differ from vector to vector, so that
// vectors that trade places show.
inline DataSet varyingFid(std::vector<int> sizes) {
    std::vector<bool> complexAxes(sizes.size(), false);
    complexAxes[0] = true;
    DataSet d = makeData(sizes, complexAxes);
    const int x = sizes[0];
    int vectors = 1;
    for (size_t i = 1; i < sizes.size(); i++) vectors *= sizes[i];
    for (int v = 0; v < vectors; v++) {
        std::vector<cfloat> points(x);
        for (int j = 0; j < x; j++)
            points[j] = (1.0 + 0.1 * v) * std::polar(std::exp(-j / 15.0), 2 * M_PI * (3 + v % 7) * j / x + 0.2 * v);
        d.vectors.push_back(joined(points));
    }
    return d;
}

inline std::vector<uint8_t> streamBytes(const DataSet &d) {
    std::vector<uint8_t> bytes;
    vltest::append(bytes, d.hdr);
    for (const auto &v : d.vectors) vltest::append(bytes, v);
    return bytes;
}

inline void writeData(const vltest::TempDir &dir, const std::string &name, const DataSet &d) {
    vltest::writeBytes(dir.file(name), streamBytes(d));
}

// The same data as a stream of unknown length: a vector count of -1, a
// status byte '1' before each vector and '0' at the end.
inline void writeStatusStream(const vltest::TempDir &dir, const std::string &name, DataSet d) {
    vl::setFDATASliceCount64(d.hdr.data(), -1);
    std::vector<uint8_t> bytes;
    vltest::append(bytes, d.hdr);
    for (const auto &v : d.vectors) {
        bytes.push_back('1');
        vltest::append(bytes, v);
    }
    bytes.push_back('0');
    vltest::writeBytes(dir.file(name), bytes);
}

// The output of a stage: header, then the data as one float list.
struct Output {
    std::vector<float> hdr;
    std::vector<float> data;
    float get(int code, int dim = 0) const { return vl::getParm(hdr.data(), code, dim); }
    // Vector v of n floats per vector.
    std::vector<float> vector(size_t v, size_t floats) const {
        return std::vector<float>(data.begin() + v * floats, data.begin() + (v + 1) * floats);
    }
};

inline Output readOutput(const vltest::TempDir &dir, const std::string &name) {
    const auto bytes = vltest::readBytes(dir.file(name));
    return {vltest::headerOf(bytes), vltest::bytesToFloats(vltest::afterHeader(bytes))};
}

using vltest::runIn;

// Runs the pipeline and asserts success; gives the output file read back.
#define RUN_OK(dir, command)                                    \
    [&] {                                                       \
        auto r_ = ::vltest::runIn(dir, command);                \
        EXPECT_EQ(r_.status, 0) << (command) << "\n" << r_.err; \
        return r_;                                              \
    }()

// The system's forward transform: positive exponent, unscaled, zero
// frequency moved to index n/2.
inline std::vector<cfloat> directDFT(const std::vector<cfloat> &x) {
    const size_t n = x.size();
    std::vector<cfloat> raw(n), out(n);
    for (size_t k = 0; k < n; k++) {
        cfloat sum = 0;
        for (size_t j = 0; j < n; j++) sum += x[j] * std::polar(1.0, 2.0 * M_PI * double(j * k % n) / double(n));
        raw[k] = sum;
    }
    for (size_t k = 0; k < n; k++) out[(k + n / 2) % n] = raw[k];
    return out;
}

inline void expectNear(const std::vector<float> &got, const std::vector<float> &want, double tolerance,
                       const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) ASSERT_NEAR(got[i], want[i], tolerance) << what << " at " << i;
}

inline void expectNear(const std::vector<cfloat> &got, const std::vector<cfloat> &want, double tolerance,
                       const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_NEAR(got[i].real(), want[i].real(), tolerance) << what << " real at " << i;
        ASSERT_NEAR(got[i].imag(), want[i].imag(), tolerance) << what << " imag at " << i;
    }
}

}  // namespace functest
