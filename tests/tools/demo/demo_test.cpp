// The README demo, run as a user runs it (without the build step).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testutil.h"

using namespace vltest;

TEST(Demo, FindsTheSignalsItPutIntoTheFid) {
    const char *source = std::getenv("VL_SOURCE");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    RunResult r = run(shellQuote(std::string(source) + "/tools/demo/demo.sh") + " " + shellQuote(binDir()) + " " +
                      shellQuote(dir.path().string()));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("All 3 signals found within two points."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FILE: spec.ft2 DIM: 2"), std::string::npos) << r.out;
}
