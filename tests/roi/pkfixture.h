// Synthetic regions for the peak picker's tests: a float matrix (X fastest)
// with a frequency-domain header of known sweep width, observe frequency and
// origin, and peak shapes in closed form.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "roi/pkroi.h"
#include "shellrun.h"

namespace pktest {

struct Axis {
    int size;
    float sw = 2000.0f;   // Hz
    float obs = 500.0f;   // MHz
    float orig = 100.0f;  // Hz of the last point
    const char *label = "H1";
};

class Spectrum {
public:
    explicit Spectrum(std::vector<Axis> axes) : axes_(std::move(axes)), header_(shelltest::baseHeader(dims())) {
        size_t total = 1;
        for (int k = 0; k < dims(); ++k) {
            const Axis &a = axes_[k];
            total *= a.size;
            vl::setParm(header_.data(), vl::NDSIZE, k + 1, a.size);
            vl::setParm(header_.data(), vl::NDSW, k + 1, a.sw);
            vl::setParm(header_.data(), vl::NDOBS, k + 1, a.obs);
            vl::setParm(header_.data(), vl::NDORIG, k + 1, a.orig);
            vl::setParm(header_.data(), vl::NDFTFLAG, k + 1, 1);
            vl::setParmStr(header_.data(), vl::NDLABEL, a.label, k + 1);
        }
        data_.assign(total, 0.0f);
    }

    int dims() const { return static_cast<int>(axes_.size()); }
    std::vector<float> &data() { return data_; }
    std::vector<float> &header() { return header_; }

    // Adds f(1-based point numbers) at every point.
    void add(const std::function<double(const double *)> &f) {
        int point[4] = {1, 1, 1, 1};
        for (float &v : data_) {
            double p[4] = {double(point[0]), double(point[1]), double(point[2]), double(point[3])};
            v += static_cast<float>(f(p));
            for (int k = 0; k < dims() && ++point[k] > axes_[k].size; ++k) point[k] = 1;
        }
    }

    float &at(std::vector<int> point1) {
        size_t off = 0, stride = 1;
        for (int k = 0; k < dims(); ++k) {
            off += (point1[k] - 1) * stride;
            stride *= axes_[k].size;
        }
        return data_[off];
    }

    vl::PkRegion region(const char *name = "synthetic.ft2") {
        vl::PkRegion r;
        r.id = 1;
        r.dimCount = r.srcDimCount = dims();
        for (int k = 0; k < dims(); ++k) {
            r.size[k] = axes_[k].size;
            r.axisIndex[k] = k + 1;
            r.first[k] = 1;
            r.last[k] = axes_[k].size;
        }
        r.data = data_.data();
        r.header = header_.data();
        r.srcHeader = header_.data();
        r.inName = name;
        return r;
    }

    // Hz of a 1-based point position: the last point is at the origin and
    // each point is one sweep width over the size lower than the one before.
    double hz(int k, double p) const { return axes_[k].orig + axes_[k].sw * (axes_[k].size - p) / axes_[k].size; }
    double ppm(int k, double p) const { return hz(k, p) / axes_[k].obs; }

private:
    std::vector<Axis> axes_;
    std::vector<float> header_;
    std::vector<float> data_;
};

inline double gauss(double x, double centre, double fwhm) {
    const double d = (x - centre) / fwhm;
    return std::exp(-4.0 * std::log(2.0) * d * d);
}

inline double lorentz(double x, double centre, double fwhm) {
    const double d = 2.0 * (x - centre) / fwhm;
    return 1.0 / (1.0 + d * d);
}

// The white-space separated words of a line.
inline std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A settings record of its own for each test, its array given back at the end.
struct Settings {
    vl::PeakSettings s{};
    Settings() { vl::initPkInfo(&s, 1); }
    ~Settings() { vl::pkFreePeaks(&s); }
    vl::PeakRecord &peak(int i) { return vl::pkPeaks(&s)[i]; }
};

}  // namespace pktest
