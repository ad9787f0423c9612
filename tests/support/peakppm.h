// The tallest line of processed spectra, for the converters' real-data tests.
#pragma once

#include <string>

namespace vltest {

struct Peak {
    double ppm = 0.0;
    double pointPpm = 0.0;  // the width of one point in ppm
};

// The tallest point (largest modulus) of the first vector of a processed
// Vorlund file, in ppm by the file's own calibration.
Peak tallestLine(const std::string &path);

// The same line from the vendor file's raw words through rawpeaks.py (Debian's
// numpy); the arguments are those of the script after the file name.
// Gives NaN when the script fails.
double numpyTallestLine(const std::string &file, const std::string &arguments);

}  // namespace vltest
