// Checks written in numpy, run with Debian's /usr/bin/python3: the script
// gets a preamble that reads data files (header, then float32 data) and a
// check(name, got, want, tol) that reports what differs; the test passes when
// the script prints "OK" and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace functest {

inline const char *numpyPreamble() {
    return R"PY(
import sys
import numpy as np

failures = []

def read(path):
    raw = np.fromfile(path, dtype=np.float32)
    return raw[:512], raw[512:].astype(np.float64)

def check(name, got, want, tol):
    got = np.asarray(got, dtype=np.complex128)
    want = np.asarray(want, dtype=np.complex128)
    if got.shape != want.shape:
        failures.append("%s: shape %s, want %s" % (name, got.shape, want.shape))
        return
    err = np.max(np.abs(got - want)) if got.size else 0.0
    if not err <= tol:
        at = np.unravel_index(np.argmax(np.abs(got - want)), got.shape)
        failures.append("%s: max error %g at %s (got %s, want %s)" % (name, err, at, got[at], want[at]))

)PY";
}

// Runs the script in the directory; the text it printed.
inline std::string runNumpy(const vltest::TempDir &dir, const std::string &name, const std::string &body) {
    const std::string path = dir.file(name);
    vltest::writeText(path,
                      std::string(numpyPreamble()) + body + "\nprint('\\n'.join(failures) if failures else 'OK')\n");
    const auto r = vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && /usr/bin/python3 " +
                               vltest::shellQuote(path) + " 2>&1");
    return r.out;
}

#define EXPECT_NUMPY_OK(dir, name, body) EXPECT_EQ(::functest::runNumpy(dir, name, body), "OK\n")

}  // namespace functest
