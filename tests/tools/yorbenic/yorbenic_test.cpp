// yorbenic on files written here: the key values of each file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

// Runs yorbenic on a transposed file and a missing one. With TRANSPOSED set, the 4 x 3 header
// lists 3 before 4, and the read error follows the complete listing of the good file.
TEST(Yorbenic, KeyValuesByLocation) {
    TempDir dir;
    auto hdr = makeHeader({.x = 4, .y = 3, .complexX = true, .stream = false});
    hdr[TRANSPOSED] = 1;
    writeVl(dir.file("t.ft2"), hdr, ramp(24));
    RunResult r = runIn(dir, "yorbenic t.ft2 missing.ft2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("File t.ft2: TP: 1 SIZE values swapped.\n"
                          "  SIZE:        3        4        1\n",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("  DIM: 2 QUAD: 0 MODE:  0\n\nYorbenic Error reading file missing.ft2\n"), std::string::npos)
        << r.out;

    // The help flag wins even after a file name: only the usage appears, on standard error, with
    // status 0.
    RunResult help = run("yorbenic t.ft2 -help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "");
    EXPECT_EQ(help.err, "Display FDATA Header Values in Vorlund-format Files:\n yorbenic fileName1 [fileName2 ...]\n");
}
