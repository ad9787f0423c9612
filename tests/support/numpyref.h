// Reference computations in numpy for the tests: arrays go to the script as
// raw files in a scratch directory, the script leaves its result as raw
// float64 words in "result.f64". Debian's interpreter is used on purpose,
// since that is where the python3-numpy package installs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

namespace vltest {

inline void writeDoubles(const std::string &path, const std::vector<double> &values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(double));
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    writeBytes(path, bytes);
}

inline std::vector<double> readDoubles(const std::string &path) {
    const auto bytes = readBytes(path);
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// Runs the script in dir (after "import numpy as np") and gives the float64
// words it saved with np.asarray(x, float).tofile("result.f64").
inline std::vector<double> numpyResult(const TempDir &dir, const std::string &script) {
    writeText(dir.file("ref.py"), "import numpy as np\n" + script);
    const RunResult r = run("cd " + shellQuote(dir.path().string()) + " && /usr/bin/python3 ref.py");
    EXPECT_EQ(r.status, 0) << r.err;
    return readDoubles(dir.file("result.f64"));
}

}  // namespace vltest
