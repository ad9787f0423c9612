// The measured Varian gDQCOSY of the shared data sets, converted and
// processed as the README's guide does: "cosy.fid" (the time-domain data)
// and "cosy.ft2" (the spectrum) in a test's directory.
#pragma once

#include <filesystem>
#include <string>

#include "testutil.h"

namespace vltest {

// Runs the README's two steps in dir on the data set's "fid"; the result of
// the first that fails, or of the last.
inline RunResult cosyByReadme(const TempDir &dir, const std::filesystem::path &set) {
    RunResult r = runIn(dir, "gruvelin -in " + shellQuote((set / "fid").string()) +
                                 " -ndim 2 -aq2D States"
                                 " -xN 1802 -xT 901 -xMODE Complex -xSW 6009.615 -xOBS 599.790763 -xCAR 4.0227"
                                 " -xLAB 1H -yN 400 -yT 200 -yMODE Complex -ySW 6009.615 -yOBS 599.790777"
                                 " -yCAR 4.0000 -yLAB 1H -out cosy.fid -ov");
    if (r.status != 0) return r;
    return runIn(dir,
                 "vorlund -in cosy.fid -fn SP -off 0 -end 1 -pow 1 -c 0.5 | vorlund -fn ZF -auto"
                 " | vorlund -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di | vorlund -fn TP"
                 " | vorlund -fn SP -off 0 -end 1 -pow 1 -c 0.5 | vorlund -fn ZF -auto"
                 " | vorlund -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di | vorlund -fn TP -out cosy.ft2 -ov");
}

}  // namespace vltest
