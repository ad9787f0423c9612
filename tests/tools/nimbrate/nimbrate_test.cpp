// nimbrate on score and load files written here: sums of outer products
// worked out in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// A file of `rows` rows of x points (real, or real then imaginary halves).
void rowsFile(const TempDir &dir, const std::string &name, int x, int rows, const std::vector<float> &data,
              bool complex = false) {
    // x counts points, so with complex set each row needs 2 * x floats in data.
    writeVl(dir.file(name), makeHeader({.x = x, .y = rows, .complexX = complex, .stream = false}), data);
}

}  // namespace

TEST(Nimbrate, OneComponentIsTheOuterProduct) {
    TempDir dir;
    // This header is built by hand because its axis 1 needs a sweep width and a label that can be
    // recognised in the output.
    auto load = makeHeader({.x = 2, .y = 1, .stream = false});
    setAxisWord(load, AxisWord::SW, 1, 1234.0f);
    putText(load, axisLoc(load, AxisWord::LABEL, 1), "LD");
    writeVl(dir.file("load.dat"), load, {1, 2});
    rowsFile(dir, "score.dat", 2, 1, {3, 4});
    // No file names are given, so this also tests the defaults score.dat, load.dat and recon.dat.
    RunResult r = runIn(dir, "nimbrate -ndim 3");
    ASSERT_EQ(r.status, 0) << r.out;
    VlData out = readVl(dir.file("recon.dat"));
    // Score points run along X and loading points along Y: row 1 is 1 * (3, 4) and row 2 is 2 *
    // (3, 4).
    EXPECT_EQ(out.data, (std::vector<float>{3, 4, 6, 8}));
    EXPECT_EQ(out.axis(AxisWord::SIZE, 1), 2);
    EXPECT_EQ(out.axis(AxisWord::SIZE, 2), 2);
    // The loading's axis 1 becomes the output's axis 2, and its sweep width and label must move
    // with it.
    EXPECT_EQ(out.axis(AxisWord::SW, 2), 1234.0f);
    EXPECT_EQ(textAt(out.hdr, axisLoc(out.hdr, AxisWord::LABEL, 2), 8), "LD");
    EXPECT_EQ(out.hdr[QUADFLAG], 1);
    EXPECT_EQ(out.hdr[PHASE2D], 2);
    // Follows -ndim 3, although the data is a single 2 by 2 plane.
    EXPECT_EQ(out.hdr[DIMCOUNT], 3);
}

TEST(Nimbrate, ExcludedComponentsAndUnequalCounts) {
    // Score: 3 components of 4 points; load: 5 components of 3 points.
    TempDir dir;
    std::vector<float> score, load;
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 4; k++) score.push_back(static_cast<float>((c + 1) * (k + 2)));
    for (int c = 0; c < 5; c++)
        for (int j = 0; j < 3; j++) load.push_back(static_cast<float>(c - j));
    rowsFile(dir, "s", 4, 3, score);
    rowsFile(dir, "l", 3, 5, load);
    // Component numbers start at 1, so 2 drops index 1; 9 is beyond the last component and has no
    // effect. The sub directory has to be created by the program.
    RunResult r = runIn(dir, "nimbrate -score s -load l -out sub/r -ex 2 9");
    // Unequal counts print an error line but do not stop the run: the status is 0 and the smaller
    // count, 3, is used.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Nimbrate Error: Inconsistent Component Counts.\nScore Vectors:   3\nLoading Vectors: 5\n");
    std::vector<float> expected(12, 0.0f);
    // Row j, point k sums loading j times score k over the components left, indices 0 and 2. For j
    // = 1, k = 0 that is -1 * 2 + 1 * 6 = 4. Small whole numbers are exact as floats, so the
    // comparison needs no tolerance.
    for (int c : {0, 2})
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 4; k++) expected[j * 4 + k] += load[c * 3 + j] * score[c * 4 + k];
    EXPECT_EQ(readVl(dir.file("sub/r")).data, expected);

    r = runIn(dir, "nimbrate -score s -load l -out none -ex 1 2 3");
    ASSERT_EQ(r.status, 0) << r.out;
    VlData none = readVl(dir.file("none"));
    // With all usable components excluded the output still has its full size, 3 rows of 4 zeros.
    EXPECT_EQ(none.data, std::vector<float>(12, 0.0f));
    EXPECT_EQ(none.axis(AxisWord::SIZE, 2), 3);
}

TEST(Nimbrate, ComplexLoadingGivesRowPairs) {
    TempDir dir;
    rowsFile(dir, "l", 2, 1, {1, 2, 5, 6}, true);
    rowsFile(dir, "s", 2, 1, {3, 4});
    RunResult r = runIn(dir, "nimbrate -score s -load l -out r");
    ASSERT_EQ(r.status, 0) << r.out;
    VlData out = readVl(dir.file("r"));
    // The loading points are 1 + 5i and 2 + 6i. Each gives a real row and then an imaginary row: 1
    // * (3, 4), 5 * (3, 4), 2 * (3, 4), 6 * (3, 4).
    EXPECT_EQ(out.data, (std::vector<float>{3, 4, 15, 20, 6, 8, 18, 24}));
    EXPECT_EQ(out.hdr[QUADFLAG], 0);
    // The Y size counts row pairs here, so the four stored rows give 2.
    EXPECT_EQ(out.axis(AxisWord::SIZE, 2), 2);
}

TEST(Nimbrate, MissingInputsAndUsage) {
    TempDir dir;
    rowsFile(dir, "s", 2, 1, {3, 4});
    RunResult r = runIn(dir, "nimbrate -score s -load nothing");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Nimbrate Error Finding Loading Input nothing\n");
    // The default load.dat is absent as well, so the message shows that the score file is looked
    // for first.
    r = runIn(dir, "nimbrate -score gone");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Nimbrate Error Finding Score Input gone\n");

    r = run("nimbrate -help");
    EXPECT_EQ(r.status, 1);
    // Usage text goes to standard output, like the program's error messages in these tests, and
    // asking for help gives status 1.
    EXPECT_EQ(r.out,
              "Reconstruct NMR data from Principal Components:\n"
              " -out   oName  [recon.dat]  NMR Output Name.\n"
              " -score sName  [score.dat]  NMR PCA Score File.\n"
              " -load  lName  [load.dat]   NMR PCA Load File.\n"
              " -ndim  nDim   [2]          Dimensions in Result.\n"
              " -ex    eList  [None]       Components to Exclude.\n"
              "Nimbrate Error extracting arguments.\n");
}
