// jorvadel on spectra written here: masks, labels and symmetry counts
// worked out by hand, and the mask file they build up run by run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// A real 6 x 5 spectrum from rows written top to bottom.
void spectrum(const TempDir &dir, const std::vector<float> &rows, const char *name = "s") {
    auto hdr = makeHeader({.x = 6, .y = 5, .stream = false});
    // An uncommon sweep width marks this header, so the label test can recognise it when it reads
    // the mask's header back.
    setAxisWord(hdr, AxisWord::SW, 1, 4321.0f);
    writeVl(dir.file(name), hdr, rows);
}

}  // namespace

TEST(Jorvadel, ThresholdsARegionIntoANewMaskFile) {
    TempDir dir;
    // NaN compares false against both thresholds, so the point it fills at column 3, row 3 must
    // stay 0 in the mask.
    const float nan = std::nanf("");
    spectrum(dir, {9, 9, 9,   9,  9, 9,  //
                   9, 5, 6,   -1, 9, 9,  //
                   9, 0, nan, 2,  9, 9,  //
                   9, 7, -3,  1,  9, 9,  //
                   9, 9, 9,   9,  9, 9});
    // Region order is X pair, then Y pair, and the X pair is given backwards: 4 2 still means
    // columns 2 to 4. Both thresholds are strict: in row 2 the 5 is left out, while 6 and -1 are
    // marked. The 9s outside the region stay 0 although they exceed 5.
    RunResult r = runIn(dir, "jorvadel -in s -out m -reg 4 2 2 4 -max 5 -min 0");
    ASSERT_EQ(r.status, 0) << r.out;
    // The two marked pairs are separated by an empty row, yet the count is 1: without -label every
    // marked point gets the same value.
    EXPECT_EQ(r.out, "REMARK JORVADEL s m 0 5 No Filter Program.\n\nREMARK Label Count: 1\n");
    VlData m = readVl(dir.file("m"));
    const std::vector<float> first = {0, 0, 0, 0, 0, 0,  //
                                      0, 0, 1, 1, 0, 0,  //
                                      0, 0, 0, 0, 0, 0,  //
                                      0, 1, 1, 0, 0, 0,  //
                                      0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m.data, first);
    EXPECT_EQ(m.hdr[MAXV], 1.0f);
    EXPECT_EQ(m.hdr[MINV], 0.0f);
    // The mask has the size of the whole spectrum, not of the 3 x 3 region.
    EXPECT_EQ(m.axis(AxisWord::SIZE, 1), 6);
    EXPECT_EQ(m.axis(AxisWord::SIZE, 2), 5);

    // The default thresholds are +-1: a second region is added, the first kept.
    r = runIn(dir, "jorvadel -in s -out m -reg 5 6 1 1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<float> both = first;
    // Columns 5 and 6 of row 1 are indexes 4 and 5, and their 9s lie above the default 1.
    both[4] = both[5] = 1;
    EXPECT_EQ(readVl(dir.file("m")).data, both);

    // A region where nothing passes the thresholds counts no label.
    r = runIn(dir, "jorvadel -in s -out m -reg 3 3 3 3 -max 100");
    EXPECT_TRUE(has(r.out, "REMARK Label Count: 0\n")) << r.out;
    EXPECT_EQ(readVl(dir.file("m")).hdr[MAXV], 0.0f);
}

TEST(Jorvadel, LabelsFollowEightNeighbourComponents) {
    TempDir dir;
    spectrum(dir, {5, 0, 0, 0, 0, 5,  //
                   0, 5, 0, 0, 0, 5,  //
                   0, 0, 0, 0, 0, 0,  //
                   0, 0, 0, 5, 5, 0,  //
                   0, 0, 0, 0, 0, 0});
    // The points at (1,1) and (2,2) touch only at a corner, so four-neighbour labelling would
    // report four regions instead of three.
    RunResult r = runIn(dir, "jorvadel -in s -out m -label");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "REMARK JORVADEL s m -1 1 No Filter Program.\n\n"
              "VARS   REGION IX1  IX3  IY1  IY3 COUNT\n"
              "FORMAT %5d    %5d  %5d  %5d  %5d %5d\n\n"
              "    1     1     2     1     2     2\n"
              "    2     6     6     1     2     2\n"
              "    3     4     5     4     4     2\n"
              "REMARK Label Count: 3\n");
    VlData m = readVl(dir.file("m"));
    // Labels are numbered in the order a row-by-row scan first meets each region: the right-hand
    // column pair starts in row 1 and so gets 2, ahead of the pair in row 4.
    EXPECT_EQ(m.data, (std::vector<float>{1, 0, 0, 0, 0, 2,  //
                                          0, 1, 0, 0, 0, 2,  //
                                          0, 0, 0, 0, 0, 0,  //
                                          0, 0, 0, 3, 3, 0,  //
                                          0, 0, 0, 0, 0, 0}));
    // The whole plane: the mask carries the spectrum's own header.
    EXPECT_EQ(m.axis(AxisWord::SW, 1), 4321.0f);
}

TEST(Jorvadel, SymmetryCountsAndFilters) {
    TempDir dir;
    spectrum(dir, {0, 0, 0, 0, 0, 0,  //
                   0, 5, 5, 5, 0, 0,  //
                   0, 0, 0, 0, 0, 0,  //
                   0, 0, 0, 0, 0, 5,  //
                   0, 0, 0, 0, 0, 0});
    RunResult r = runIn(dir, "jorvadel -in s -out m -sym");
    ASSERT_EQ(r.status, 0) << r.out;
    // The middle of the three-point run scores 8 and its ends 4, the same as the lone point on the
    // right edge; unmarked points stay 0.
    EXPECT_EQ(readVl(dir.file("m")).data, (std::vector<float>{0, 0, 0, 0, 0, 0,  //
                                                              0, 4, 8, 4, 0, 0,  //
                                                              0, 0, 0, 0, 0, 0,  //
                                                              0, 0, 0, 0, 0, 4,  //
                                                              0, 0, 0, 0, 0, 0}));

    // Erosion removes everything; the dilation after it has nothing to grow.
    r = runIn(dir, "jorvadel -in s -out e -ed EXD");
    // An unknown filter letter does not fail the run: X draws a warning on stderr, and the status
    // remains 0.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, " Filter Program: EXD.\n\n")) << r.out;
    EXPECT_TRUE(has(r.err, "MaskFilt Warning: Bad Filter Type X\n")) << r.err;
    // The run writes to a new name, e, so no marks from the earlier mask m can mix into this
    // result.
    EXPECT_EQ(readVl(dir.file("e")).data, std::vector<float>(30, 0.0f));
}

TEST(Jorvadel, ArgumentErrors) {
    TempDir dir;
    spectrum(dir, std::vector<float>(30, 0.0f));
    RunResult r = runIn(dir, "jorvadel -in s -out m -reg 1 2 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "MASK Error: missing -reg arguments.\nMASK Error extracting arguments.\n");
    // Column 7 is past the 6-point X axis, while rows 1 to 2 are valid, so X alone causes the
    // refusal.
    r = runIn(dir, "jorvadel -in s -out m -reg 1 7 1 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "MASK Error: region 1 7 1 2 lies outside")) << r.out;

    r = run("jorvadel -help");
    // Help ends through the same path as an argument error, hence status 1 and the closing error
    // line checked below.
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(r.out.rfind("\njorvadel: 2DNMR -> Labeled Mask\n  -in  inName          [test.ft2]\n", 0), 0u) << r.out;
    EXPECT_TRUE(has(r.out, "  -sym               Perform symmetry analysis.\n\nMASK Error extracting arguments.\n"));
}
