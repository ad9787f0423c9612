// The peak table by content: header lines, column and format lines, rows
// converted to ppm and Hz by the axis's own closed form, the table read back
// by the format layer's reader; clusters by overlapping bounds and sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "format/rdtable.h"
#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Settings;
using pktest::Spectrum;

// Writes peak tables from synthetic spectra and compares their text with the peak records and axis
// formulas, then checks clustering and sorting on records built by hand. writeTable runs pkRun and
// returns the file's text, while the records stay in the caller's settings for comparison. Header
// lines and columns are addressed by position, so an option that adds a line moves the ones after
// it. The cluster and sort tests need no spectrum and call their functions directly on short
// lists.
std::string writeTable(Spectrum &sp, PeakSettings &s, const std::string &path, int detect = 1) {
    PkRegion region = sp.region();
    // No option parsing happens here, so the number of axes has to be set by hand to match the
    // spectrum.
    s.peakDimCount = sp.dims();
    s.detectFlag = detect;
    char message[PK_MESSAGE_SIZE] = "";
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(pkRun(path.c_str(), &region, &s, message), 0) << message;
    return vltest::readText(path);
}

Spectrum twoPeaks2D() {
    Spectrum sp({Axis{64, 6000.0f, 600.0f, 1200.0f, "HN"}, Axis{32, 2000.0f, 60.8f, 6000.0f, "N15"}});
    // The centres lie between points, so a position has to be interpolated to come near them. The
    // second peak is negative and needs a minus threshold above -400 to be found.
    sp.add([](const double *p) {
        return 1000 * pktest::gauss(p[0], 20.3, 3) * pktest::gauss(p[1], 10.6, 3) +
               -400 * pktest::gauss(p[0], 45.8, 3) * pktest::gauss(p[1], 22.2, 3);
    });
    return sp;
}

TEST(PkTable, TwoDimensionalTableLayout) {
    vltest::TempDir dir;
    Spectrum sp = twoPeaks2D();
    Settings st;
    st.s.minusThreshold = -100.0f;
    const std::vector<std::string> lines = shelltest::lines(writeTable(sp, st.s, dir.file("peaks.tab")));
    const std::vector<std::string> head = {
        "REMARK ROI 2D Peak Detection System, File: synthetic.ft2",
        "REMARK Detection Levels: -100 and 0",
        "REMARK Detection: X(+/-1) Y(+/-1)",
        "REMARK Interpolation: X(+/-1) Y(+/-1)",
        "REMARK Noise: 1, Chi2-Threshold: 1.000000e-03, Local Adjustment: None",
        "REMARK Position Tolerances: X(2.0) Y(2.0)",
        "REMARK Sinc Detect OFF",
        "REMARK Total Peaks: 2, Good Peaks: 2, Questionable Peaks: 0",
        "REMARK Clusters: 2, Max Cluster Size: 1",
        "REMARK ROI Spectral Axis Limits:",
        "",
    };
    // Eight lines follow the head: two DATA lines, a blank, VARS, FORMAT, a blank and two rows.
    // The check guards the fixed indexes used below, up to 11 + 8 - 1 = 18.
    ASSERT_GE(lines.size(), head.size() + 8);
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i;
    char data[2][128];
    std::snprintf(data[0], sizeof data[0], "DATA  X_AXIS %-8s %5d %5d %8.3fppm %8.3fppm", "HN", 1, 64, sp.ppm(0, 1),
                  sp.ppm(0, 64));
    std::snprintf(data[1], sizeof data[1], "DATA  Y_AXIS %-8s %5d %5d %8.3fppm %8.3fppm", "N15", 1, 32, sp.ppm(1, 1),
                  sp.ppm(1, 32));
    EXPECT_EQ(lines[11], data[0]);
    EXPECT_EQ(lines[12], data[1]);
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14],
              "VARS   INDEX X_AXIS Y_AXIS DX DY X_PPM Y_PPM X_HZ Y_HZ XW YW XW_HZ YW_HZ X1 X3 Y1 Y3 HEIGHT DHEIGHT VOL "
              "PCHI2 TYPE ASS CLUSTID MEMCNT");
    EXPECT_EQ(lines[15],
              "FORMAT %5d %9.3f %9.3f %6.3f %6.3f %8.3f %8.3f %9.3f %9.3f %7.3f %7.3f %8.3f %8.3f %4d %4d %4d %4d %+e "
              "%+e %+e %.5f %d %s %4d %4d");
    EXPECT_EQ(lines[16], "");
    ASSERT_EQ(lines.size(), 19u);

    // Each row, number by number, against the record and the axis formulas.
    for (int r = 0; r < 2; ++r) {
        const PeakRecord &pk = st.peak(r);
        const std::string &row = lines[17 + r];
        // The index ends at the fourth character, one less than the %5d of the FORMAT line
        // suggests, so columns are best found by splitting at blanks.
        EXPECT_EQ(row.substr(0, 4), r == 0 ? "   1" : "   2");
        const std::vector<std::string> words = pktest::words(row);
        ASSERT_EQ(words.size(), 25u) << row;
        for (int k = 0; k < 2; ++k) {
            // Three decimals round by up to 0.0005, and the tolerance is just above that. Most
            // groups hold X then Y side by side, hence a start column plus k.
            EXPECT_NEAR(std::stod(words[1 + k]), pk.position[k], 6e-4);
            EXPECT_NEAR(std::stod(words[5 + k]), sp.ppm(k, pk.position[k]), 6e-4);
            EXPECT_NEAR(std::stod(words[7 + k]), sp.hz(k, pk.position[k]), 0.02);
            EXPECT_NEAR(std::stod(words[9 + k]), pk.width[k], 6e-4);
            const Axis ax = k == 0 ? Axis{64, 6000.0f} : Axis{32, 2000.0f};
            // A width in Hz is the width in points times sweep over size: 6000 / 64 = 93.75 Hz a
            // point in X and 2000 / 32 = 62.5 in Y. The axis literals must agree with twoPeaks2D.
            EXPECT_NEAR(std::stod(words[11 + k]), pk.width[k] * ax.sw / ax.size, 0.01);
            // The bounds are ordered by axis, X1 X3 Y1 Y3, so the step from one axis to the next
            // is two columns here.
            EXPECT_EQ(std::stoi(words[13 + 2 * k]), pk.lower[k]);
            EXPECT_EQ(std::stoi(words[14 + 2 * k]), pk.upper[k]);
        }
        EXPECT_EQ(words[21], "1");
        EXPECT_EQ(words[22], "None");
        EXPECT_EQ(words[23], std::to_string(r + 1));
        char heights[128];
        // In the rows a positive number has a blank where the sign would stand. Splitting into
        // words would lose it, so this part is compared as text with its spacing.
        std::snprintf(heights, sizeof heights, " % e % e % e %.5f", pk.height, pk.heightError, pk.volume, pk.pChi2);
        EXPECT_TRUE(vltest::has(row, heights)) << row;
    }
    EXPECT_NEAR(st.peak(0).position[0], 20.3, 0.05);
    EXPECT_NEAR(st.peak(1).height, -400, 30);

    // The format layer's reader takes the table as it is.
    float *matrix = nullptr;
    int nVars = 0, nRows = 0;
    TabVarInfo *vars = nullptr;
    ASSERT_EQ(rdTable(dir.file("peaks.tab").c_str(), &matrix, &nVars, &nRows, &vars, 0), 0);
    EXPECT_EQ(nVars, 25);
    EXPECT_EQ(nRows, 2);
    EXPECT_STREQ(vars[5].name, "X_PPM");
    // The matrix is stored row by row: element 25 + 1 is column 1, X_AXIS, of the second row.
    EXPECT_NEAR(matrix[nVars + 1], st.peak(1).position[0], 6e-4);
    // The reader's matrix and column list belong to the caller and are released together, with the
    // counts that rdTable returned.
    freeTab(matrix, vars, nVars, nRows);
}

TEST(PkTable, OptionsShowInTheHeaderAndConversions) {
    vltest::TempDir dir;
    Spectrum sp = twoPeaks2D();
    Settings st;
    st.s.lineAdjust[0] = st.s.lineAdjust[1] = 1;
    st.s.ppmPrec = 1;
    st.s.sincFlag = 1;
    // Setting one axis of each list leaves the other at its default, so the header must show 1.200
    // for X here and 1.0Hz for Y in the linewidths.
    st.s.heightAdjust[1] = 1.5f;
    st.s.lineWidth[0] = 2.5f;
    const std::vector<std::string> lines = shelltest::lines(writeTable(sp, st.s, dir.file("t.tab")));
    EXPECT_EQ(lines[4], "REMARK Noise: 1, Chi2-Threshold: 1.000000e-03, Local Adjustment:  X Y");
    EXPECT_EQ(lines[6], "REMARK Sinc Detect ON, Height Adjustments: X(1.200) Y(1.500)");
    EXPECT_EQ(lines[7], "REMARK Sinc Detect Linewidths: X(2.5Hz) Y(1.0Hz)");
    // Switching sinc detection on adds the linewidth line, so what follows stands one line lower
    // than in the plain table: FORMAT at 16 and the first row at 18.
    const std::string &format = lines[16];
    // The field width shrinks with the decimals: %8.3f becomes %6.1f in the two ppm columns, while
    // their neighbours keep three decimals.
    EXPECT_TRUE(vltest::has(format, "%9.3f %6.3f %6.3f %6.1f %6.1f %9.3f")) << format;
    // The ppm columns of a row carry one decimal.
    const std::vector<std::string> words = pktest::words(lines[18]);
    ASSERT_GT(words.size(), 6u);
    // From the point to the end of the word there are two characters, the point and one digit.
    EXPECT_EQ(words[5].size() - words[5].find('.'), 2u) << words[5];
}

TEST(PkTable, NegativePrecisionWritesNoDecimals) {
    vltest::TempDir dir;
    Spectrum sp = twoPeaks2D();
    Settings st;
    st.s.ptsPrec = -2;
    const std::vector<std::string> lines = shelltest::lines(writeTable(sp, st.s, dir.file("p.tab")));
    // A precision of -2 acts as 0 and narrows the position fields from 9 to 6; the position 20.3
    // then prints as 20.
    EXPECT_EQ(lines[15].substr(0, 26), "FORMAT %5d %6.0f %6.0f %3.") << lines[15];
    EXPECT_EQ(pktest::words(lines[17])[1], "20");
}

TEST(PkTable, EmptyListWritesHeaderOnly) {
    vltest::TempDir dir;
    Spectrum sp({Axis{16}});
    Settings st;
    st.s.plusThreshold = 1.0f;  // nothing reaches it
    const std::string text = writeTable(sp, st.s, dir.file("empty.tab"));
    EXPECT_TRUE(vltest::has(text, "REMARK Total Peaks: 0, Good Peaks: 0, Questionable Peaks: 0\n"));
    EXPECT_TRUE(vltest::has(text, "REMARK Clusters: 0, Max Cluster Size: 0\n"));
    // The text must end with the FORMAT line and one blank line, which shows that no row was
    // written.
    EXPECT_TRUE(text.ends_with("%+e %+e %+e %.5f %d %s %4d %4d\n\n")) << text;
}

// The second axis is 1..1 in all records built here, so the first axis alone decides about overlap
// unless a test changes the other bounds.
PeakRecord bounded(int lower, int upper, int cluster = 0) {
    PeakRecord p{};
    p.lower[0] = lower;
    p.upper[0] = upper;
    p.lower[1] = 1;
    p.upper[1] = 1;
    p.clusterId = cluster;
    return p;
}

TEST(PkClusters, OverlapOfInclusiveBoundsJoinsChains) {
    // 1..3 and 3..5 share point 3; 6..8 stands apart; 9..9 touches 8..10.
    std::vector<PeakRecord> list = {bounded(1, 3), bounded(6, 8), bounded(3, 5), bounded(9, 9), bounded(8, 10)};
    // Clusters are numbered by their first member in the list. The peak 9..9 does not meet 6..8
    // itself; it joins cluster 2 through 8..10, which comes last in the list.
    pkCluster(list.data(), static_cast<int>(list.size()), 2);
    pkUpdateClust(list.data(), static_cast<int>(list.size()));
    const int ids[] = {1, 2, 1, 2, 2}, counts[] = {2, 3, 2, 3, 3};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].clusterId, ids[i]) << i;
        EXPECT_EQ(list[i].memberCount, counts[i]) << i;
    }
    // Bounds apart on the second axis keep peaks apart.
    PeakRecord a = bounded(1, 3), b = bounded(2, 4);
    b.lower[1] = b.upper[1] = 2;
    // The last argument is the number of axes compared: 1..3 and 2..4 overlap on the first, but
    // 1..1 and 2..2 do not on the second.
    EXPECT_EQ(pkOverlap(&a, &b, 1), 1);
    EXPECT_EQ(pkOverlap(&a, &b, 2), 0);
}

TEST(PkClusters, UpdateRenumbersInListOrderAndCounts) {
    std::vector<PeakRecord> list = {bounded(1, 1, 7), bounded(5, 5, 2), bounded(9, 9, 7), bounded(12, 12, 0),
                                    bounded(15, 15, -1)};
    pkUpdateClust(list.data(), static_cast<int>(list.size()));
    // Old ids serve as labels: 7 becomes 1 at its first place and again at its third, and 2 stays
    // 2. The peaks with 0 and -1 get clusters of their own, 3 and 4.
    const int ids[] = {1, 2, 1, 3, 4}, counts[] = {2, 1, 2, 1, 1};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].clusterId, ids[i]) << i;
        EXPECT_EQ(list[i].memberCount, counts[i]) << i;
    }
}

TEST(PkClusters, AChainOfPeaksIsOneCluster) {
    // Every peak overlaps the next only: the fill walks the whole chain.
    std::vector<PeakRecord> list;
    // Neighbours share one point, as 0..2 and 2..4 do, so the first and last peaks are joined
    // through 2999 links.
    for (int i = 0; i < 3000; ++i) list.push_back(bounded(2 * i, 2 * i + 2));
    pkCluster(list.data(), static_cast<int>(list.size()), 1);
    // pkUpdateClust is not called here, so pkCluster must fill in the member counts itself.
    EXPECT_EQ(list.front().memberCount, 3000);
    EXPECT_EQ(list.back().clusterId, 1);
}

TEST(PkSort, KeysDirectionsAndMagnitudes) {
    std::vector<PeakRecord> base(4);
    const float heights[] = {3.0f, -5.0f, 1.0f, 4.0f};
    const float xs[] = {10.0f, 2.0f, 7.0f, 5.0f}, ys[] = {1.0f, 4.0f, 3.0f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        base[i].index = i + 1;
        base[i].height = heights[i];
        base[i].position[0] = xs[i];
        base[i].position[1] = ys[i];
        // The upper bounds run 10, 9, 8, 7, against the order of the indexes, so sorting by them
        // ascending has to reverse the list.
        base[i].upper[1] = 10 - i;
    }
    struct Case {
        int key, axis, ascending, absolute;
        std::vector<int> order;  // indexes after the sort
    };
    // Key 5 orders by height, 1 by position and 11 by upper bound on the given axis, while 99
    // leaves the list alone. By magnitude and descending, 5, 4, 3, 1 gives indexes 2, 4, 1, 3.
    const Case cases[] = {
        {5, 0, 1, 0, {2, 3, 1, 4}},  {5, 0, 0, 0, {4, 1, 3, 2}}, {5, 0, 0, 1, {2, 4, 1, 3}},
        {1, 0, 1, 0, {2, 4, 3, 1}},  {1, 1, 1, 0, {1, 4, 3, 2}}, {11, 1, 1, 0, {4, 3, 2, 1}},
        {99, 0, 1, 0, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // pkSort reorders in place, so each case works on its own copy of base.
        std::vector<PeakRecord> list = base;
        pkSort(list.data(), 4, 0, c.key, c.axis, c.ascending, c.absolute);
        std::vector<int> order;
        for (const PeakRecord &p : list) order.push_back(p.index);
        EXPECT_EQ(order, c.order) << "key " << c.key << " axis " << c.axis;
    }
}

}  // namespace
