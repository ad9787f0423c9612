// Truncation artefacts: the line profile against a direct cosine sum, the
// marking rule against its own arithmetic done here in double, and the
// picker run on a truncated spectrum keeping only the true lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Settings;
using pktest::Spectrum;

constexpr int TD = 40, FT = 128;

// The spectrum of TD equal time points (the first halved), zero-filled to FT,
// at offset j from the line: a cosine sum.
double truncatedLine(double j) {
    double sum = 0.5;
    for (int t = 1; t < TD; ++t) sum += std::cos(2 * M_PI * j * t / FT);
    return sum;
}

Spectrum truncatedAxis() {
    Spectrum sp({Axis{FT}});
    setParm(sp.header().data(), NDTDSIZE, 1, TD);
    setParm(sp.header().data(), NDFTSIZE, 1, FT);
    setParm(sp.header().data(), NDAPOD, 1, TD);
    return sp;
}

TEST(PkSinc, LineProfileIsTheTransformOfTheTruncatedSignal) {
    Spectrum sp = truncatedAxis();
    float *profile = nullptr;
    int l = 0, b = 0;
    ASSERT_EQ(lineProf(sp.header().data(), 1, 1, 2, 0.0f, &profile, &l, &b), 0);
    EXPECT_EQ(l, TD);
    EXPECT_EQ(b, FT);
    for (int j = 0; j < FT / 2; ++j)
        EXPECT_NEAR(profile[j] / profile[0], truncatedLine(j) / truncatedLine(0), 1e-5) << j;
    lineProfFree(profile, b);

    // A transform size below the time-domain size: half the points.
    setParm(sp.header().data(), NDFTSIZE, 1, 20);
    ASSERT_EQ(lineProf(sp.header().data(), 1, 1, 2, 0.0f, &profile, &l, &b), 0);
    EXPECT_EQ(l, FT / 2);
    EXPECT_EQ(b, FT);
    lineProfFree(profile, b);
}

struct Sidelobe {
    double height = 0;
    int at = 0;
};

Sidelobe largestSidelobe() {
    Sidelobe s;
    for (int j = 1; j < FT / 2; ++j) {
        const double v = truncatedLine(j) / truncatedLine(0), before = truncatedLine(j - 1) / truncatedLine(0),
                     after = truncatedLine(j + 1) / truncatedLine(0);
        if (((v > 0 && v > before && v > after) || (v < 0 && v < before && v < after)) && std::fabs(v) > s.height)
            s = {std::fabs(v), j};
    }
    return s;
}

PeakRecord peakAt(float position, float height) {
    PeakRecord p{};
    p.position[0] = position;
    p.height = height;
    p.type = PK_TYPE_PEAK;
    return p;
}

TEST(PkSinc, WeakerPeaksWithinTheSidelobeWindowAreMarked) {
    Spectrum sp = truncatedAxis();
    const Sidelobe lobe = largestSidelobe();
    ASSERT_GT(lobe.at, 0);
    const float tol[1] = {2.0f}, lw[1] = {0.0f}, hiAdj[1] = {1.2f};
    const double r = lobe.height * lobe.at * 1.2 * 0.5;
    const double strong = 100.0, threshold = 1.0;
    auto expected = [&](double d) { return r * strong / (d > lobe.at ? d : 1.0); };
    auto window = [&](double hb) { return static_cast<int>(r * hb / threshold + double(FT) / TD + 2); };

    struct Case {
        const char *what;
        double distance, height;
        bool marked;
    };
    const double d = lobe.at + 3;
    const Case cases[] = {
        {"below the expected sidelobe, inside the window", d, 0.8 * expected(d), true},
        {"above the expected sidelobe", d, 1.2 * expected(d), false},
        {"beyond the window", 3.0 * window(0.8 * expected(3 * d)), 0.8 * expected(3 * window(0.8 * expected(3 * d))),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.marked, c.distance <= window(c.height) && expected(c.distance) > c.height);
        std::vector<PeakRecord> peaks = {peakAt(60, strong), peakAt(60 + c.distance, c.height)};
        EXPECT_EQ(pkSincFilter(sp.header().data(), 1, peaks.data(), 2, lw, tol, hiAdj, 0, threshold), 0);
        EXPECT_EQ(peaks[0].type, PK_TYPE_PEAK);
        EXPECT_EQ(peaks[1].type, c.marked ? PK_TYPE_SINC : PK_TYPE_PEAK);
        // A threshold of 0 leaves no window at all.
        peaks[1].type = PK_TYPE_PEAK;
        pkSincFilter(sp.header().data(), 1, peaks.data(), 2, lw, tol, hiAdj, 0, 0.0f);
        EXPECT_EQ(peaks[1].type, PK_TYPE_PEAK);
    }

    // Equal heights with a large height adjustment: the first marks the
    // second, which then marks nothing.
    const float bigAdj[1] = {20.0f};
    std::vector<PeakRecord> twins = {peakAt(50, 10), peakAt(51, 10)};
    pkSincFilter(sp.header().data(), 1, twins.data(), 2, lw, tol, bigAdj, 0, 1.0f);
    EXPECT_EQ(twins[0].type, PK_TYPE_PEAK);
    EXPECT_EQ(twins[1].type, PK_TYPE_SINC);
}

TEST(PkSinc, PickerKeepsOnlyTheTrueLinesOfATruncatedSpectrum) {
    Spectrum sp = truncatedAxis();
    sp.add([](const double *p) { return 3.0 * truncatedLine(p[0] - 40) + 2.0 * truncatedLine(p[0] - 90); });
    auto pick = [&](std::vector<const char *> flags) {
        std::vector<const char *> argv = {"pkFindROI", "-plus", "6.0", "-hiAdj", "4"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        Settings st;
        char out[PK_MESSAGE_SIZE], message[PK_MESSAGE_SIZE] = "";
        int roi = 1;
        PkRegion region = sp.region();
        EXPECT_EQ(pkParseArgs(static_cast<int>(argv.size()), argv.data(), &st.s, out, message, &roi,
                              [&](int) { return &region; }),
                  0)
            << message;
        EXPECT_EQ(pkRun(out, &region, &st.s, message), 0) << message;
        std::vector<float> positions;
        for (int i = 0; i < st.s.peakCount; ++i) positions.push_back(st.peak(i).position[0]);
        return positions;
    };
    // The wiggles four points from each line are picked as peaks; the
    // filter takes them out and keeps the lines.
    const std::vector<float> all = pick({}), kept = pick({"-sinc", "-reject"});
    for (float wiggle : {36.0f, 44.0f, 86.0f, 94.0f}) {
        EXPECT_NE(std::find(all.begin(), all.end(), wiggle), all.end()) << wiggle;
        EXPECT_EQ(std::find(kept.begin(), kept.end(), wiggle), kept.end()) << wiggle;
    }
    for (float line : {40.0f, 90.0f}) {
        auto found = std::find_if(kept.begin(), kept.end(), [&](float p) { return std::fabs(p - line) < 0.05f; });
        EXPECT_NE(found, kept.end()) << line;
    }
}

}  // namespace
