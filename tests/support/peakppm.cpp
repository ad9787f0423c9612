/*
 * Finds a spectrum's tallest line in two independent ways, so that tests can compare them: one
 * reads the converted file through readVl, the other has a Python script work on the vendor file.
 */
#include "peakppm.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "testutil.h"
#include "vlfile.h"

namespace vltest {

Peak tallestLine(const std::string &path) {
    const VlData f = readVl(path);
    const int n = static_cast<int>(f.axis(AxisWord::SIZE, 1));
    const bool complex = f.hdr[QUADFLAG] == 0.0f;
    const double sw = f.axis(AxisWord::SW, 1), obs = f.axis(AxisWord::OBS, 1);
    const double orig = f.axis(AxisWord::ORIG, 1);
    int top = 0;
    double best = -1.0;
    for (int k = 0; k < n; k++) {
        // Imaginary values follow all n real ones. The strict comparison below keeps the first of
        // equal maxima.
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
    const std::string script = (std::filesystem::path(source ? source : ".") / "tests/support/rawpeaks.py").string();
    RunResult r = run("/usr/bin/python3 " + shellQuote(script) + " " + shellQuote(file) + " " + arguments);
    if (r.status != 0) return std::numeric_limits<double>::quiet_NaN();
    // Output that does not start with a number makes stod throw rather than giving NaN.
    return std::stod(r.out);
}

}  // namespace vltest
