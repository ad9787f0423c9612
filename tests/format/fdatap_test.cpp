// Header parameters: the name tables, codes and dimensions, flag words, the
// vector count, text fields and the axis queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/fdataio.h"
#include "format/fdatap.h"

using namespace vl;

namespace {

// A header as initFDATA leaves it: dimension order 2, 1, so that X uses the F2 set of words and Y
// the F1 set, and quad flags of 0, which mean complex.
std::vector<float> freshHeader() {
    std::vector<float> h(FDATASIZE);
    initFDATA(h.data());
    return h;
}

// Looks a name up in the table, which ends at a row without a name. A missing name is recorded as
// a failure and gives -1, so the test goes on and reports other missing rows too.
float locOf(const char *name) {
    for (const KeywordList *row = fdataLocList; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row->value;
    ADD_FAILURE() << "no row " << name;
    return -1;
}

}  // namespace

TEST(FdataTables, LocationListHasEveryRowAndAgreesWithTheConstants) {
    // The fixed count catches a row that is lost or added by accident; it has to be changed
    // together with the table.
    int rows = 0;
    for (const KeywordList *row = fdataLocList; row->name; ++row) ++rows;
    EXPECT_EQ(rows, 224);
    // Locations as the file format documents them, written out here so that
    // the named constants and the table are both checked against them.
    const struct {
        const char *name;
        int loc;
        int constant;
    } known[] = {{"FDSIZE", 99, FDSIZE},
                 {"FDSPECNUM", 219, FDSPECNUM},
                 {"FDQUADFLAG", 106, FDQUADFLAG},
                 {"FDTRANSPOSED", 221, FDTRANSPOSED},
                 {"FDDIMCOUNT", 9, FDDIMCOUNT},
                 {"FDDIMORDER", 24, FDDIMORDER},
                 {"FDSLICECOUNT", 443, FDSLICECOUNT},
                 {"FDSLICECOUNT1", 446, FDSLICECOUNT1},
                 {"FDFILECOUNT", 442, FDFILECOUNT},
                 {"FDPIPEFLAG", 57, FDPIPEFLAG},
                 {"FDCUBEFLAG", 447, FDCUBEFLAG},
                 {"FDFIRSTPLANE", 77, FDFIRSTPLANE},
                 {"FDTHREADID", 445, FDTHREADID},
                 {"FD1DBLOCK", 365, FD1DBLOCK},
                 {"FDMAX", 247, FDMAX},
                 {"FDMIN", 248, FDMIN},
                 {"FD2DVIRGIN", 399, FD2DVIRGIN},
                 {"FDTITLE", 297, FDTITLE},
                 {"FDCOMMENT", 312, FDCOMMENT},
                 {"FDOPERNAME", 464, FDOPERNAME},
                 {"FDF3SIZE", 15, FDF3SIZE},
                 {"FDF4SIZE", 32, FDF4SIZE},
                 {"FDF2APODDF", 419, FDF2APODDF},
                 {"FDF1ZF", 437, FDF1ZF},
                 {"FDF4TDSIZE", 389, FDF4TDSIZE},
                 {"FDDOMINFO", 266, FDDOMINFO},
                 {"FDMETHINFO", 267, FDMETHINFO},
                 {"NDSIZE", 1001, NDSIZE},
                 {"NDLABEL1", 1009, NDLABEL1},
                 {"NDOBSMID", 1032, NDOBSMID},
                 {"NDFTDOMAIN", 1028, NDFTDOMAIN}};
    // Table, constant and written number are compared pairwise, so a mistake made alike in the
    // table and the constant is still found. Codes from 1001 on lie outside the 512 words: they
    // name a quantity and need a dimension to become a location.
    for (const auto &k : known) {
        EXPECT_EQ(locOf(k.name), k.loc) << k.name;
        EXPECT_EQ(k.constant, k.loc) << k.name;
    }

    // Every set row reaches the same location as its per-dimension code.
    float h[FDATASIZE] = {};
    // In the order of the set numbers: set 1 is F2, set 2 is F1, then F3 and F4.
    const char *sets[4] = {"F2", "F1", "F3", "F4"};
    for (int set = 0; set < 4; ++set) {
        for (const char *suffix : {"SW", "OBS", "CAR", "P0", "P1", "APODCODE", "X1", "TDSIZE", "OBSMID", "LB"}) {
            std::string nd = std::string("ND") + suffix, fd = std::string("FD") + sets[set] + suffix;
            // A negative dimension names the set directly, without the order words, which is why a
            // header of zeros will do. For set 0 and SW, NDSW at -1 must give the location of
            // FDF2SW. A positive dimension would read an order word of 0 and fail.
            EXPECT_EQ(getParmLoc(h, static_cast<int>(locOf(nd.c_str())), -(set + 1)), locOf(fd.c_str())) << fd;
        }
    }

    // The values are an array with a fixed order: index 28 is the last of the 29 rows, so an
    // insertion in the middle would shift the rows checked here.
    int values = 0;
    for (const KeywordList *row = fdataValList; row->name; ++row) ++values;
    EXPECT_EQ(values, 29);
    EXPECT_EQ(fdataValList[4].value, 2.345f);
    EXPECT_STREQ(fdataValList[28].name, "FOLD_ORDINARY");
}

TEST(FdataParm, DimensionCodesFollowTheOrderWordsAndTheTransposeFlag) {
    std::vector<float> h = freshHeader();
    // Positive codes go through the order words: code 1 finds order word 2, which means F2, set 1.
    // Negative codes give the set itself. Codes 9 and 10 follow the transpose flag, so 9 is set 1
    // normally and set 2 when transposed. Codes outside these ranges, and 0, give 0.
    const struct {
        int dimCode;
        float transposed;
        int set;
    } cases[] = {{1, 0, 1},  {2, 0, 2}, {3, 0, 3},  {4, 0, 4}, {-1, 0, 1}, {-2, 0, 2}, {-4, 0, 4}, {9, 0, 1},
                 {10, 0, 2}, {9, 1, 2}, {10, 1, 1}, {0, 0, 0}, {5, 0, 0},  {11, 0, 0}, {-5, 0, 0}};
    for (const auto &c : cases) {
        h[FDTRANSPOSED] = c.transposed;
        EXPECT_EQ(getDim(h.data(), c.dimCode), c.set) << c.dimCode << " tp " << c.transposed;
    }
    h[FDTRANSPOSED] = 0;
    // Word 229 belongs to F1. It is reached as dimension 2 under the default order and as
    // dimension 1 once the two order words are exchanged.
    h[229] = 1234;  // F1 set width
    EXPECT_EQ(getParm(h.data(), NDSW, 2), 1234);
    h[FDDIMORDER1] = 1;
    h[FDDIMORDER2] = 2;
    EXPECT_EQ(getParm(h.data(), NDSW, 1), 1234);
}

TEST(FdataParm, SizeIsChosenByTheDimensionArgumentItself) {
    std::vector<float> h = freshHeader();
    h[FDSIZE] = 512;
    h[FDSPECNUM] = 64;
    h[FDF3SIZE] = 8;
    h[FDF4SIZE] = 2;
    h[FDDIMORDER1] = 1;  // order does not matter for the sizes
    h[FDDIMORDER2] = 2;
    // For sizes the dimension picks the word itself: 1 is FDSIZE, 2 is FDSPECNUM, and 3 and 4 are
    // the F3 and F4 sizes, whichever set the order words name.
    EXPECT_EQ(getParm(h.data(), NDSIZE, 1), 512);
    EXPECT_EQ(getParm(h.data(), NDSIZE, 2), 64);
    EXPECT_EQ(getParm(h.data(), NDSIZE, -3), 8);
    EXPECT_EQ(getParm(h.data(), NDSIZE, 4), 2);
    EXPECT_EQ(getParm(h.data(), NDSIZE, -1), 512);
    // The transpose flag does matter for negative dimensions and for 9 and 10: -1 moves from
    // FDSIZE to FDSPECNUM, 10 comes back to FDSIZE, and 9 leads to FDSPECNUM.
    h[FDTRANSPOSED] = 1;
    EXPECT_EQ(getParm(h.data(), NDSIZE, -1), 64);
    EXPECT_EQ(getParm(h.data(), NDSIZE, 10), 512);
    EXPECT_EQ(getParmLoc(h.data(), NDSIZE, 9), FDSPECNUM);
}

TEST(FdataParm, CenterZeroAndFlagBits) {
    std::vector<float> h = freshHeader();
    // A centre of 0 is stored as -666 and turned back into 0 when read through NDCENTER. Reading
    // word 79 by its direct code skips this step and returns the marker, so code that bypasses the
    // ND codes must expect it.
    EXPECT_EQ(setParm(h.data(), NDCENTER, 1, 0), 0);
    EXPECT_EQ(h[79], -666);
    EXPECT_EQ(getParm(h.data(), NDCENTER, 1), 0);
    EXPECT_EQ(getParm(h.data(), 79, 0), -666);

    // The dimensions share one word, one bit each: 1, 2, 4 and 8. Setting dimension 2 makes 1 into
    // 3, and clearing dimension 1 then leaves 2, so a write must change its own bit and keep the
    // others.
    h[FDDOMINFO] = 1;
    setParm(h.data(), NDFTDOMAIN, 2, 1);
    EXPECT_EQ(h[FDDOMINFO], 3);
    EXPECT_EQ(getParm(h.data(), NDFTDOMAIN, 2), 1);
    EXPECT_STREQ(getParmStr(h.data(), NDFTDOMAIN, 2), "Spatial");
    setParm(h.data(), NDFTDOMAIN, 1, 0);
    EXPECT_EQ(h[FDDOMINFO], 2);
    setParm(h.data(), NDACQMETHOD, 4, 1);
    EXPECT_EQ(h[FDMETHINFO], 8);
    // The location is that of the shared word, the same for any of the dimensions. Reading it
    // directly gives the bits together; only the ND code picks out one.
    EXPECT_EQ(getParmLoc(h.data(), NDACQMETHOD, 3), FDMETHINFO);
    EXPECT_STREQ(getParmStr(h.data(), NDACQMETHOD, 4), "Direct");
}

TEST(FdataParm, FailuresReportAndStoreNothing) {
    std::vector<float> h = freshHeader();
    testing::internal::CaptureStderr();
    EXPECT_EQ(setParm(h.data(), -1, 1, 5), 1);
    EXPECT_EQ(setParm(h.data(), 700, 1, 5), 1);
    EXPECT_EQ(setParm(h.data(), NDSW, 7, 5), 1);  // a bad dimension stores nothing and says so
    // A failed getParm returns 0, which is also an ordinary value, so only the message tells them
    // apart. getParmLoc returns -1, which cannot be a location.
    EXPECT_EQ(getParm(h.data(), 1040, 1), 0);
    EXPECT_EQ(getParmLoc(h.data(), 1040, 1), -1);
    // With an order word of 0, dimension 1 no longer leads to a set. Numeric and text access by
    // dimension 1 both fail from here on, and getDim reports before its caller does.
    h[FDDIMORDER1] = 0;
    EXPECT_EQ(getParm(h.data(), NDSW, 1), 0);
    EXPECT_EQ(setParmStr(h.data(), NDLABEL, "H1", 1), 1);
    // Dimension -1 avoids the broken order word, so these calls fail because of the code alone.
    // NDLABEL2 is refused here although isHdrStr counts it as text.
    for (int notText : {int{NDSW}, int{NDLABEL2}, 700})
        EXPECT_EQ(setParmStr(h.data(), notText, "H1", -1), 1) << notText;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SetParm Error: bad code -1."), std::string::npos);
    EXPECT_NE(err.find("SetParm Error: bad ND code 700."), std::string::npos);
    EXPECT_NE(err.find("SetParm Error: bad dim 7."), std::string::npos);
    EXPECT_NE(err.find("SetParmStr Error: bad code 1003."), std::string::npos);
    EXPECT_NE(err.find("GetDim Error: bad dim 0.\nGetParm Error: bad dim 1."), std::string::npos);
    // Rebuilt with the one change made on purpose; comparing the whole header shows that no failed
    // call wrote anywhere.
    std::vector<float> untouched = freshHeader();
    untouched[FDDIMORDER1] = 0;
    EXPECT_EQ(h, untouched);
    EXPECT_EQ(getParm(h.data(), FDSIZE, 0), 0);  // direct codes still work
}

TEST(FdataParm, VectorCountSplitsOverTwoWords) {
    // A float holds whole numbers exactly only up to 2^24 = 16777216, so larger counts are split
    // into a remainder and a multiple of 2^24: 16777217 becomes 1 and 1, and 5 * 2^24 + 7 becomes
    // 7 and 5. The limit itself still fits in the low word, with a high word of 0, and -1 passes
    // through unsplit.
    const struct {
        int64_t count;
        float low, high;
    } cases[] = {{16777216, 16777216, 0}, {16777217, 1, 1}, {0, 0, 0}, {-1, -1, 0}, {int64_t{16777216} * 5 + 7, 7, 5}};
    for (const auto &c : cases) {
        std::vector<float> h = freshHeader();
        setFDATASliceCount64(h.data(), c.count);
        EXPECT_EQ(h[FDSLICECOUNT0], c.low) << c.count;
        EXPECT_EQ(h[FDSLICECOUNT1], c.high) << c.count;
        EXPECT_EQ(getFDATASliceCount64(h.data()), c.count);
    }
}

TEST(FdataText, LabelsTitlesAndWordTexts) {
    std::vector<float> h = freshHeader();
    setParmStr(h.data(), NDLABEL, "15N-AMID", 2);
    EXPECT_EQ(std::memcmp(h.data() + 18, "15N-AMID", 8), 0);  // fills the run, no terminator
    // Word 20 starts the next label. It must still be 0, since a terminator or a ninth character
    // would have landed there.
    EXPECT_EQ(h[20], 0.0f);
    EXPECT_STREQ(getParmStr(h.data(), NDLABEL, 2), "15N-AMID");
    // Nine characters are cut to the eight that the field holds. In the title below, the control
    // character is stored or read as a dot.
    setParmStr(h.data(), FDF2LABEL, "HN-PROTON", 0);
    EXPECT_STREQ(getParmStr(h.data(), FDF2LABEL, 0), "HN-PROTO");
    setParmStr(h.data(), FDTITLE, "title\x01x", 0);
    EXPECT_STREQ(getParmStr(h.data(), FDTITLE, 0), "title.x");

    h[413] = 101;
    EXPECT_STREQ(getParmStr(h.data(), NDAPODCODE, 1), "FILE");
    // A number without a name is still shown, as "42=Unknown", so the text is never empty for an
    // unexpected code.
    h[413] = 42;
    EXPECT_STREQ(getParmStr(h.data(), NDAPODCODE, 1), "42=Unknown");
    h[152] = 3;
    EXPECT_STREQ(getParmStr(h.data(), NDUNITS, 1), "ppm");
    h[152] = 0;
    EXPECT_STREQ(getParmStr(h.data(), 152, 0), "0=Unknown");

    // The text depends on the quad flag and the sign code together: 16 in the sign code adds -N,
    // so 17 is 16 + 1 and 18 is 16 + 2. The same sign code reads differently under another quad
    // flag, as 17 does under 2 and 1.
    const struct {
        float quad, sign;
        const char *text;
    } quads[] = {{2, 17, "Redfield-N"}, {2, 0, "Redfield"},       {1, 17, "Sequential-N"}, {1, 1, "Sequential"},
                 {1, 0, "Real"},        {0, 18, "States-TPPI-N"}, {0, 16, "Complex-N"},    {0, 2, "States-TPPI"},
                 {0, 0, "Complex"},     {5, 0, "5=Unknown"}};
    for (const auto &q : quads) {
        h[55] = q.quad;
        h[475] = q.sign;
        EXPECT_STREQ(getParmStr(h.data(), NDQUADFLAG, 2), q.text);
        // The direct code 55 gives the same text as the ND code, so it has to find the matching
        // sign code in word 475 without being told the dimension.
        EXPECT_STREQ(getParmStr(h.data(), 55, 0), q.text);
    }
    // The comment text starts at word 312 and has 160 bytes, 40 words, so 351 is its last word and
    // 352 the first beyond it.
    EXPECT_EQ(isHdrStr(351), 1);
    EXPECT_EQ(isHdrStr(352), 0);
    EXPECT_EQ(isHdrStr(NDLABEL2), 1);
    // isHdrStr0 gives the length in bytes at the first word of a text and 0 inside it, unlike
    // isHdrStr, which is true for inner words too. A loop over the header can therefore handle a
    // text once.
    EXPECT_EQ(isHdrStr0(18), 8);
    EXPECT_EQ(isHdrStr0(19), 0);
    EXPECT_EQ(isHdrStr0(312), 160);
}

TEST(FdataAxis, QuadInterleaveFoldAndNames) {
    std::vector<float> h = freshHeader();
    h[FDDIMCOUNT] = 2;
    // Y counts as interleaved only while X is complex too: making X real below turns the answer to
    // 0 although Y's own flag has not changed.
    EXPECT_EQ(isInterleaved(h.data(), 2), 1);
    EXPECT_EQ(isInterleaved(h.data(), 1), 0);
    h[56] = 1;  // X real
    EXPECT_EQ(isInterleaved(h.data(), 2), 0);
    // Dimension 3 lies beyond the count of 2 and so has one value per point, even though its flag
    // word was never set to real.
    EXPECT_EQ(getQuad(h.data(), NDQUADFLAG, 3), 1);
    EXPECT_EQ(getQuad(h.data(), NDQUADFLAG, 1), 1);
    EXPECT_EQ(getQuad(h.data(), NDQUADFLAG, 2), 2);

    // A first-order phase of 180 degrees makes folded peaks come back inverted. Once a region from
    // 10 to 200 is marked as extracted, the fold can no longer be told, and the phase test fails
    // as well although P1 is still 180.
    setParm(h.data(), NDP1, 1, 180);
    EXPECT_EQ(getFold(h.data(), 1), FOLD_INVERT);
    EXPECT_EQ(is90_180(h.data(), 1), 1);
    setParm(h.data(), NDX1, 1, 10);
    setParm(h.data(), NDXN, 1, 200);
    EXPECT_EQ(getFold(h.data(), 1), FOLD_BAD);
    EXPECT_EQ(is90_180(h.data(), 1), 0);
    EXPECT_EQ(getFold(h.data(), 2), FOLD_ORDINARY);

    // The third dimension has to exist before its label can be looked up.
    h[FDDIMCOUNT] = 3;
    setParmStr(h.data(), NDLABEL, "15N", 3);
    // Axis names and labels are matched without regard to case. A name that fits neither gives
    // -666, and H_AXIS follows the transpose flag, moving from 1 to 2.
    EXPECT_EQ(getAxis(h.data(), "y_axis"), 2);
    EXPECT_EQ(getAxis(h.data(), "15n"), 3);
    EXPECT_EQ(getAxis(h.data(), "Q_AXIS"), -666);
    EXPECT_EQ(getAxis(h.data(), "H_AXIS"), 1);
    h[FDTRANSPOSED] = 1;
    EXPECT_EQ(getAxis(h.data(), "H_AXIS"), 2);
    // The index counts from 0, so 4 is already past the fourth axis and 2 is Z.
    EXPECT_EQ(getAxisChar(4), '?');
    EXPECT_EQ(getAxisChar(-1), '?');
    EXPECT_EQ(getAxisCharU(2), 'Z');
}

TEST(FdataAxis, DimensionExchangeSwapsSetsAndIsItsOwnInverse) {
    std::vector<float> h = freshHeader();
    h[FDDIMCOUNT] = 3;
    h[FDSIZE] = 256;
    h[FDF3SIZE] = 32;
    setParm(h.data(), NDSW, 1, 6000);
    setParm(h.data(), NDSW, 3, 2000);
    setParm(h.data(), NDOBS, 1, 600);
    setParm(h.data(), NDCAR, 3, 118);
    setParmStr(h.data(), NDLABEL, "HN", 1);
    setParmStr(h.data(), NDLABEL, "N15", 3);
    // X gets its bit in the domain word and Z its bit in the method word, so the exchange must
    // move one bit up and the other down.
    setParm(h.data(), NDFTDOMAIN, 1, 1);
    setParm(h.data(), NDACQMETHOD, 3, 1);
    const std::vector<float> before = h;

    ASSERT_EQ(exchHdrDim(h.data(), 1, 3), 0);
    EXPECT_EQ(getParm(h.data(), NDSW, 1), 2000);
    EXPECT_EQ(getParm(h.data(), NDSW, 3), 6000);
    EXPECT_EQ(getParm(h.data(), NDOBS, 3), 600);
    EXPECT_EQ(getParm(h.data(), NDCAR, 1), 118);
    EXPECT_STREQ(getParmStr(h.data(), NDLABEL, 1), "N15");
    EXPECT_STREQ(getParmStr(h.data(), NDLABEL, 3), "HN");
    // The bits travel with their dimensions: X's 1 becomes Z's 4 in the domain word, and Z's 4
    // becomes X's 1 in the method word.
    EXPECT_EQ(h[FDDOMINFO], 4);
    EXPECT_EQ(h[FDMETHINFO], 1);
    // The sizes stay where they are, and so do the order words: the contents of the two sets are
    // swapped, not the way to them. A caller that also rearranges the data has to set the sizes
    // itself.
    EXPECT_EQ(h[FDSIZE], 256);
    EXPECT_EQ(h[FDF3SIZE], 32);
    EXPECT_EQ(h[FDDIMORDER1], 2);
    ASSERT_EQ(exchHdrDim(h.data(), 1, 3), 0);
    // A second exchange must restore the whole header, compared as bytes so that the texts are
    // covered as well.
    EXPECT_EQ(std::memcmp(h.data(), before.data(), 2048), 0);
}
