/*
 * Finds the ppm position of a spectrum's tallest line in two ways, from a converted file's header
 * and data and from a Python script run on a raw file, so that tests can compare them.
 */
#include "peakppm.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "format/fdatap.h"
#include "testutil.h"
#include "toolfiles.h"

namespace vltest {

Peak tallestLine(const std::string &path) {
    VlFile f = readVl(path);
    float *hdr = f.hdr.data();
    const int n = vl::getParmI(hdr, vl::NDSIZE, 1);
    const bool complex = vl::getParmI(hdr, vl::FDQUADFLAG, 0) == 0;
    const double sw = vl::getParm(hdr, vl::NDSW, 1), obs = vl::getParm(hdr, vl::NDOBS, 1);
    const double orig = vl::getParm(hdr, vl::NDORIG, 1);
    int top = 0;
    // Starts below any modulus, so an all-zero spectrum gives point 0; ties keep the earliest
    // point.
    double best = -1.0;
    for (int k = 0; k < n; k++) {
        // The n imaginary words follow the n real ones; only the first vector is searched.
        const double m = std::hypot(f.data[k], complex ? f.data[n + k] : 0.0f);
        if (m > best) {
            best = m;
            top = k;
        }
    }
    // Point k (from 1) lies at ORIG + (N - k) SW / N Hz.
    return {(orig + (n - (top + 1)) * sw / n) / obs, sw / n / obs};
}

double numpyTallestLine(const std::string &file, const std::string &arguments) {
    const char *source = std::getenv("VL_SOURCE");
    const std::string script =
        (std::filesystem::path(source ? source : ".") / "tests/tools/quastrel/rawpeaks.py").string();
    // The arguments go in unquoted for the shell to split, so callers quote words such as '<f8'
    // themselves.
    RunResult r = run("/usr/bin/python3 " + shellQuote(script) + " " + shellQuote(file) + " " + arguments);
    // NaN lets the caller tell a failed script from a position.
    if (r.status != 0) return std::numeric_limits<double>::quiet_NaN();
    return std::stod(r.out);
}

}  // namespace vltest
