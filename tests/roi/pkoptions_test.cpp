// The picker's options: defaults, switches and their clearing forms, the
// per-axis lists with negative values, the checks against the region, and
// what -append and -nopk keep between calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Settings;
using pktest::Spectrum;

// Runs word lists through pkParseArgs and checks the settings, messages and peak lists that
// result. parse hands the words and a lookup over the given regions to the parser, which writes
// into the caller's PeakSettings, and Parse carries the other results back. Tests that go on to
// pick peaks give the same settings to pkRun, so parsing has to come first there. A fresh Settings
// isolates a case, while a shared one shows what a later command inherits.
struct Parse {
    int status;
    std::string message, outName;
    int currentROI;
};

// Parses the words (after the command name) against the given regions,
// found by id.
Parse parse(PeakSettings &s, std::vector<const char *> words, std::vector<PkRegion> regions) {
    // The parser takes an argv-like list, so the command name goes in as word 0; words is a
    // by-value copy, so the caller's list stays as it was.
    words.insert(words.begin(), "pkFindROI");
    // outName starts with text that no test expects, so an empty result shows that the parser
    // cleared it. message starts empty, so a call that writes none still yields a valid string.
    char outName[PK_MESSAGE_SIZE] = "unchanged", message[PK_MESSAGE_SIZE] = "";
    int roi = 1;
    const int status = pkParseArgs(static_cast<int>(words.size()), words.data(), &s, outName, message, &roi,
                                   [&](int id) -> const PkRegion * {
                                       // The pointer handed out leads into the by-value regions,
                                       // so it must not be used after parse returns.
                                       for (const PkRegion &r : regions)
                                           if (r.id == id) return &r;
                                       return nullptr;
                                   });
    return {status, message, outName, roi};
}

TEST(PkOptions, ValuesSwitchesAndLists) {
    Spectrum sp({Axis{16}, Axis{16}});
    const PkRegion region = sp.region();
    struct Case {
        std::vector<const char *> words;
        std::function<void(const PeakSettings &)> check;
    };
    // The region has two axes, so the numeric per-axis lists below carry two values. In the case
    // with -verb followed by -plus, the next word is an option and not a level, so the level stays
    // 1.
    const Case cases[] = {
        {{},
         [](const PeakSettings &s) {
             EXPECT_EQ(s.detectFlag, 1);
             EXPECT_EQ(s.extremumHalfWidth[1], 1);
             EXPECT_EQ(s.minusThreshold, -1e17f);
             EXPECT_EQ(s.noiseProbability, 0.001f);
             EXPECT_EQ(s.peakDimCount, 2);
         }},
        {{"-verb"}, [](const PeakSettings &s) { EXPECT_EQ(s.verboseLevel, 1); }},
        {{"-verb", "-plus", "3"}, [](const PeakSettings &s) { EXPECT_EQ(s.verboseLevel, 1); }},
        {{"-verb", "2"}, [](const PeakSettings &s) { EXPECT_EQ(s.verboseLevel, 2); }},
        {{"-verb", "2", "-noverb"}, [](const PeakSettings &s) { EXPECT_EQ(s.verboseLevel, 0); }},
        {{"-dx", "2", "-1", "-idx", "3", ".5x"},
         [](const PeakSettings &s) {
             // The word -1 counts as a value although it begins like an option, which gives the
             // list its two entries. The word .5x is taken too and reads as 0 in this integer
             // list.
             EXPECT_EQ(s.extremumHalfWidth[0], 2);
             EXPECT_EQ(s.extremumHalfWidth[1], -1);
             EXPECT_EQ(s.estimateHalfWidth[0], 3);
             EXPECT_EQ(s.estimateHalfWidth[1], 0);
         }},
        {{"-tol", "1.5", "-2.5", "-lw", "4", "5", "-hiAdj", "2", "3"},
         [](const PeakSettings &s) {
             EXPECT_EQ(s.tolerance[1], -2.5f);
             EXPECT_EQ(s.lineWidth[0], 4.0f);
             EXPECT_EQ(s.heightAdjust[1], 3.0f);
         }},
        {{"-lnAdj", "x", "Yes", "-plus", "1"},
         [](const PeakSettings &s) {
             EXPECT_EQ(s.lineAdjust[0], 1);
             EXPECT_EQ(s.lineAdjust[1], 1);
             EXPECT_EQ(s.lineAdjust[2], 0);
         }},
        {{"-lnAdj", "q", "z"},
         [](const PeakSettings &s) {
             // The letter picks the axis, not the place in the list: z comes second here yet sets
             // entry 2, even on a 2D region. The unknown letter q sets nothing and does not fail
             // the parse.
             EXPECT_EQ(s.lineAdjust[0], 0);
             EXPECT_EQ(s.lineAdjust[2], 1);
         }},
        {{"-sigma", "-3"}, [](const PeakSettings &s) { EXPECT_EQ(s.noiseScale, 1.0f); }},
        {{"-sigma", "0"}, [](const PeakSettings &s) { EXPECT_EQ(s.noiseScale, 0.0f); }},
        {{"-gauss", "-nogauss", "-clust", "-mask", "-nomask", "-reject", "-sinc", "-parent"},
         [](const PeakSettings &s) {
             // Words take effect from left to right, so a clearing form after its switch wins.
             EXPECT_EQ(s.gaussFlag, 0);
             EXPECT_EQ(s.clusterFlag, 1);
             EXPECT_EQ(s.maskFlag, 0);
             EXPECT_EQ(s.rejectFlag, 1);
             EXPECT_EQ(s.sincFlag, 1);
             EXPECT_EQ(s.parentFlag, 1);
         }},
        {{"-ppmPrec", "1", "-hzPrec", "2", "-ptsPrec", "4", "-pChi", "0"},
         [](const PeakSettings &s) {
             EXPECT_EQ(s.ppmPrec, 1);
             EXPECT_EQ(s.hzPrec, 2);
             EXPECT_EQ(s.ptsPrec, 4);
             // An explicit 0 is a value of its own and replaces the default of 0.001.
             EXPECT_EQ(s.noiseProbability, 0.0f);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Settings st;
        const Parse p = parse(st.s, c.words, {region});
        ASSERT_EQ(p.status, 0) << p.message;
        // None of the cases names an output file, so the name must come back empty and not as the
        // text parse put there.
        EXPECT_EQ(p.outName, "");
        c.check(st.s);
    }
}

TEST(PkOptions, FailuresKeepWhatWasParsedBefore) {
    Spectrum sp({Axis{16}, Axis{16}});
    PkRegion region = sp.region();
    struct Case {
        std::vector<const char *> words;
        const char *message;
    };
    // With two axes, one, three and no values are all wrong counts. The two -roi cases fail
    // differently: -2 is refused as an id, while 5 is a valid id for which the lookup returns
    // null.
    const Case cases[] = {
        {{"-dx", "3"}, "Detection limit/dimension count mismatch."},
        {{"-idx", "1", "2", "3"}, "Interpolation limit/dimension count mismatch."},
        {{"-hiAdj"}, "Height adjust/dimension count mismatch."},
        {{"-tol", "1"}, "Tolerance/dimension count mismatch."},
        {{"-lw", "1", "2", "3"}, "Linewidth/dimension count mismatch."},
        {{"-roi", "-2"}, "ROI ID must be non-negative."},
        {{"-roi", "5"}, "Error Finding ROI 5."},
    };
    for (const Case &c : cases) {
        Settings st;
        // The good options stand before the failing one, so their values must already be in the
        // settings when the parse stops.
        std::vector<const char *> words = {"-plus", "7", "-out", "t.tab", "-clust"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const Parse p = parse(st.s, words, {region});
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(st.s.plusThreshold, 7.0f);
        EXPECT_EQ(st.s.clusterFlag, 1);
        EXPECT_EQ(p.outName, "t.tab");
    }
}

// One Settings serves all the runs below, so their order matters: each expected count and index
// builds on the list left by the run before.
TEST(PkOptions, AppendAndNoPickKeepTheList) {
    Spectrum sp2({Axis{16}, Axis{16}});
    // Both heights, 100 and 1.5, exceed the threshold of 0.5 used below, so both peaks are
    // detected; the weak one is then classed as noise.
    sp2.add([](const double *p) { return 100 * pktest::gauss(p[0], 5, 2) * pktest::gauss(p[1], 5, 2); });
    sp2.add([](const double *p) { return 1.5 * pktest::gauss(p[0], 11, 2) * pktest::gauss(p[1], 11, 2); });
    Spectrum sp3({Axis{8}, Axis{8}, Axis{8}});
    PkRegion r2 = sp2.region(), r3 = sp3.region();
    r3.id = 3;
    Settings st;
    char message[PK_MESSAGE_SIZE] = "";
    auto run = [&](std::vector<const char *> words, PkRegion &region) {
        const Parse p = parse(st.s, words, {r2, r3});
        // A failed parse returns before pkRun, so the unchanged list seen after the mismatch is
        // the parser's doing alone.
        if (p.status != 0) return p;
        EXPECT_EQ(pkRun("", &region, &st.s, message), 0) << message;
        return p;
    };
    // A clear peak and a noise peak.
    ASSERT_EQ(run({"-sigma", "1", "-plus", "0.5"}, r2).status, 0);
    ASSERT_EQ(st.s.peakCount, 2);
    EXPECT_EQ(st.peak(1).type, PK_TYPE_NOISE);
    // Appending on a 3D region fails; the list stays.
    const Parse mismatch = run({"-roi", "3", "-append"}, r3);
    EXPECT_EQ(mismatch.message, "ROI Dimension count mismatch with existing peaks.");
    EXPECT_EQ(st.s.peakCount, 2);
    // Appending detects again, numbering on, options back to defaults.
    ASSERT_EQ(run({"-append", "-plus", "0.5"}, r2).status, 0);
    ASSERT_EQ(st.s.peakCount, 4);
    // peak counts from 0 and index from 1: two kept peaks and two new ones put index 4 at place 3.
    EXPECT_EQ(st.peak(3).index, 4);
    EXPECT_EQ(st.s.noiseScale, 1.0f);
    // -nopk keeps the options of before and detects nothing; -reject drops
    // the noise peaks kept from the earlier calls.
    ASSERT_EQ(run({"-nopk", "-reject"}, r2).status, 0);
    EXPECT_EQ(st.s.plusThreshold, 0.5f);
    // Dropping noise closes the gaps in the list but does not renumber it: of indexes 1 to 4, the
    // noise peaks 2 and 4 go, and 3 moves up to place 1.
    ASSERT_EQ(st.s.peakCount, 2);
    EXPECT_EQ(st.peak(0).index, 1);
    EXPECT_EQ(st.peak(1).index, 3);
    // A fresh call starts the numbering again.
    ASSERT_EQ(run({"-plus", "0.5"}, r2).status, 0);
    EXPECT_EQ(st.peak(0).index, 1);
}

TEST(PkOptions, LongOutputNameFitsTheMessage) {
    Spectrum sp({Axis{16}});
    PkRegion region = sp.region();
    Settings st;
    // The name alone has 6 + 1017 = 1023 characters, and the error text puts more words before it.
    const std::string name = "nodir/" + std::string(1017, 'x');
    char message[PK_MESSAGE_SIZE + 16];
    // The fill leaves no terminator, so the length measured below ends where pkRun wrote one. The
    // 16 extra bytes are a guard: the first of them must still be # afterwards.
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(pkRun(name.c_str(), &region, &st.s, message), 1);
    EXPECT_EQ(std::strlen(message), size_t(PK_MESSAGE_SIZE - 1));
    EXPECT_EQ(std::string(message).rfind("Error opening peak output file nodir/xxx", 0), 0u);
    EXPECT_EQ(message[PK_MESSAGE_SIZE], '#');
}

TEST(PkOptions, ParentTableHeaderTakesTheSourceSizes) {
    Spectrum region({Axis{10}, Axis{6}});
    Spectrum source({Axis{64}, Axis{32}});
    PkRegion r = region.region();
    // The region refers to the source's header through this pointer, so source has to outlive the
    // calls that use r.
    r.srcHeader = source.header().data();
    Settings st;
    st.s.parentFlag = 1;
    float table[FDATASIZE];
    ASSERT_EQ(pkUpdateHdr(&r, &st.s, table), 0);
    EXPECT_EQ(getParmI(table, NDSIZE, 1), 64);
    EXPECT_EQ(getParmI(table, NDSIZE, 2), 32);
    // The same table array is used again, still holding 64 from the first call; reading 10 shows
    // that the size was written anew from the region's own header.
    st.s.parentFlag = 0;
    ASSERT_EQ(pkUpdateHdr(&r, &st.s, table), 0);
    EXPECT_EQ(getParmI(table, NDSIZE, 1), 10);
}

TEST(PkOptions, ProgressLinesOnlyWhenVerbose) {
    vltest::TempDir dir;
    Spectrum sp({Axis{16}});
    sp.add([](const double *p) { return 100 * pktest::gauss(p[0], 8, 3); });
    const std::string out = dir.file("v.tab");
    for (const char *verb : {"-verb", "-noverb"}) {
        Settings st;
        PkRegion region = sp.region();
        const Parse p = parse(st.s, {verb, "-clust", "-out", out.c_str()}, {region});
        ASSERT_EQ(p.status, 0);
        char message[PK_MESSAGE_SIZE] = "";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pkRun(p.outName.c_str(), &region, &st.s, message), 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The quiet run must print nothing at all, and the verbose text below does not apply to
        // it.
        if (std::string(verb) == "-noverb") {
            EXPECT_EQ(err, "");
            continue;
        }
        // The whole text is compared, so order counts as well as wording. The line about finding
        // clusters comes twice, once before detection is reported finished and once after.
        EXPECT_EQ(err,
                  "PkROI: 1D Peak Detection, 16 points.\n"
                  "PkROI: Detecting peaks ...\n"
                  "PkROI: Finding clusters ...\n"
                  "PkROI: Finished detection, 1 new peaks.\n"
                  "PkROI: Finding clusters ...\n"
                  "PkROI: Updating clusters ...\n"
                  "PkROI: Writing Peak Table, 1 peaks ...\n"
                  "PkROI: Exiting.\n\n");
    }
}

}  // namespace
