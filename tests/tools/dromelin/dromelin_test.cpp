// dromelin on headers made here: an exponential window on a Lorentzian test
// line against the closed forms of the line's width, height, sum and of the
// noise a window passes, plus the report's layout, axis choice and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

constexpr int kTSize = 256, kFSize = 2048;
constexpr double kSw = 1000.0, kLbHz = 5.0, kLbPts = 4.0;
// Window words of the X (F2) and Y (F1) parameter sets.
constexpr int kApodCodeX = 413, kApodQ1X = 415, kApodCodeY = 414, kX1 = 257;
constexpr int kExponential = 2;

// X processed with an exponential window and zero fill, Y still a time
// domain; 8 rows of Gaussian noise of deviation 2.
void writeSpectrum(const TempDir &dir, const std::string &name, bool yTransformed = false) {
    Shape s;
    s.x = kFSize;
    s.y = 8;
    s.stream = false;
    std::vector<float> h = makeHeader(s);
    setAxisWord(h, AxisWord::FTFLAG, 1, 1);
    setAxisWord(h, AxisWord::APOD, 1, kTSize);
    setAxisWord(h, AxisWord::TDSIZE, 1, kTSize);
    setAxisWord(h, AxisWord::FTSIZE, 1, kFSize);
    setAxisWord(h, AxisWord::SW, 1, kSw);
    putText(h, LABELX, "HN");
    putText(h, LABELY, "N15");
    h[kApodCodeX] = kExponential;
    h[kApodQ1X] = kLbHz;
    if (yTransformed) {
        setAxisWord(h, AxisWord::FTFLAG, 2, 1);
        setAxisWord(h, AxisWord::APOD, 2, 8);
        setAxisWord(h, AxisWord::SIZE, 2, 8);
        h[kApodCodeY] = 0;
    }
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 2.0f);
    std::vector<float> data(static_cast<size_t>(kFSize) * 8);
    for (float &v : data) v = noise(gen);
    writeVl(dir.file(name), h, data);
}

// Numbers of the report row of an axis.
std::vector<double> axisRow(const std::string &out, char axis) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string letter, label;
        if (!(words >> letter >> label) || letter != std::string(1, axis) || line.rfind("       ", 0) != 0) continue;
        std::vector<double> values;
        for (double v; words >> v;) values.push_back(v);
        return values;
    }
    return {};
}

// Full width at half height, in points of an n-point spectrum, of the line
// of an exponential r^t whose first point is halved: its real part is
// (1 - r^2) / (2 (1 - 2r cos w + r^2)), which halves where
// cos w = (1 + r^2 - 2 (1 - r)^2) / 2r.
double halvedLineWidth(double decayPerPoint, int n) {
    const double r = std::exp(-decayPerPoint);
    const double w = std::acos((1 + r * r - 2 * (1 - r) * (1 - r)) / (2 * r));
    return 2 * w * n / (2 * std::numbers::pi);
}

// The same for the whole series, first point not halved: the real part
// (1 - r cos w) / (1 - 2r cos w + r^2) peaks at 1 / (1 - r); with H half of
// that it halves where cos w = (H (1 + r^2) - 1) / (r (2H - 1)).
double lineWidth(double decayPerPoint, int n) {
    const double r = std::exp(-decayPerPoint), half = 0.5 / (1 - r);
    const double w = std::acos((half * (1 + r * r) - 1) / (r * (2 * half - 1)));
    return 2 * w * n / (2 * std::numbers::pi);
}

TEST(Dromelin, ExponentialWindowOnALorentzianAgainstClosedForms) {
    TempDir dir;
    writeSpectrum(dir, "test.ft2");
    const RunResult r = runIn(dir, "dromelin -in test.ft2 -sigma 3 -lb 4");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<double> x = axisRow(r.out, 'X');
    ASSERT_EQ(x.size(), 7u) << r.out;
    EXPECT_EQ(x[0], kTSize);
    EXPECT_EQ(x[1], kFSize);

    // Test line e^(-pi lb t / T) and window e^(-pi lbHz t / sw).
    const double lineDecay = std::numbers::pi * kLbPts / kTSize;
    const double windowDecay = std::numbers::pi * kLbHz / kSw;
    const double total = lineDecay + windowDecay;
    EXPECT_NEAR(x[3], halvedLineWidth(total, kFSize), 0.05);                                 // LW_FINAL
    EXPECT_NEAR(x[2], halvedLineWidth(total, kFSize) - lineWidth(lineDecay, kFSize), 0.05);  // LW_ADJ
    const double height = 100.0 * (1.0 / (1.0 - std::exp(-total)) - 0.5);                    // sum of the halved series
    EXPECT_NEAR(x[4], 100.0 / height, 1e-3 * 100.0 / height);                                // HI_FACTOR
    EXPECT_NEAR(x[5], 100.0 / (50.0 * kFSize), 1e-6);  // VOL_FACTOR: first point 50, times n
    // Unit noise through the window: the deviation of each point is the
    // root sum of squares of the window (first point halved); eight trials
    // of a window some 30 points long leave a few per cent of scatter.
    double sumSq = 0.25;
    for (int t = 1; t < kTSize; t++) sumSq += std::exp(-2 * windowDecay * t);
    EXPECT_NEAR(x[6], 1.0 / std::sqrt(sumSq), 0.1 / std::sqrt(sumSq));  // SIGMA_FACTOR

    // Y is still a time domain: nothing is processed there.
    EXPECT_EQ(axisRow(r.out, 'Y'), (std::vector<double>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(has(r.out, "REMARK User-supplied Noise Std Dev in Processed Data: 3\n")) << r.out;
    char line[128];
    snprintf(line, sizeof line, "REMARK Noise Std Dev Before Processing HN: %g\n", 3.0 * static_cast<float>(x[6]));
    EXPECT_TRUE(has(r.out, std::string(line).substr(0, 48))) << r.out;
    EXPECT_TRUE(has(r.out,
                    "\nVARS   AXIS LABEL  TSIZE FSIZE LW_ADJ LW_FINAL HI_FACTOR VOL_FACTOR SIGMA_FACTOR\n"
                    "FORMAT %s   %-8s   %4d   %4d   %7.4f  %7.4f    %.4e      %.4e       %.4e\n\n"))
        << r.out;
}

TEST(Dromelin, NoWindowLeavesTheLineWidthAndTheSeedRepeats) {
    TempDir dir;
    writeSpectrum(dir, "test.ft2");
    const RunResult r = runIn(dir, "dromelin -in test.ft2 -sigma 1 -lb 4 -xNA");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<double> x = axisRow(r.out, 'X');
    ASSERT_EQ(x.size(), 7u) << r.out;
    // Only the halved first point of the constant window changes the line.
    const double decay = std::numbers::pi * kLbPts / kTSize;
    EXPECT_NEAR(x[2], halvedLineWidth(decay, kFSize) - lineWidth(decay, kFSize), 0.05);
    EXPECT_NEAR(x[3], halvedLineWidth(decay, kFSize), 0.05);
    EXPECT_NEAR(x[6], 1.0 / std::sqrt(kTSize - 0.75), 0.04 / std::sqrt(kTSize));
    EXPECT_EQ(runIn(dir, "dromelin -in test.ft2 -sigma 1 -lb 4 -xNA").out, r.out);
    EXPECT_NE(runIn(dir, "dromelin -in test.ft2 -sigma 1 -lb 4 -xNA -seed 7").out, r.out);
}

TEST(Dromelin, AxisChoiceLabelsAndTheShortReport) {
    TempDir dir;
    writeSpectrum(dir, "two.ft2", true);
    // Two frequency-domain axes: both count, joined by " and ".
    RunResult r = runIn(dir, "dromelin -in two.ft2 -sigma 2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "REMARK Noise Std Dev Before Processing HN and N15: ")) << r.out;
    // -axis with an unknown name skips it; the short report gives the two
    // noise figures, the second the first times X's sigma factor.
    const std::vector<double> x = axisRow(r.out, 'X');
    ASSERT_EQ(x.size(), 7u);
    r = runIn(dir, "dromelin -in two.ft2 -sigma 2 -axis HN Q9 -noverb");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    double noise = 0, before = 0;
    ASSERT_EQ(sscanf(r.out.c_str(), "%lf %lf", &noise, &before), 2) << r.out;
    EXPECT_EQ(noise, 2.0);
    EXPECT_NEAR(before, 2.0 * x[6], 1e-3 * before);
}

TEST(Dromelin, AutomatedNoiseEstimate) {
    TempDir dir;
    writeSpectrum(dir, "test.ft2");
    const RunResult r = runIn(dir, "dromelin -in test.ft2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    double noise = 0;
    const size_t at = r.out.find("REMARK Automated Noise Std Dev in Processed Data: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(sscanf(r.out.c_str() + at, "REMARK Automated Noise Std Dev in Processed Data: %lf", &noise), 1);
    EXPECT_NEAR(noise, 2.0, 0.4);
}

TEST(Dromelin, QuestionableExtraction) {
    TempDir dir;
    writeSpectrum(dir, "test.ft2");
    VlData v = readVl(dir.file("test.ft2"));
    v.hdr[kX1] = 10;
    setAxisWord(v.hdr, AxisWord::TDSIZE, 1, 0);
    writeVl(dir.file("cut.ft2"), v.hdr, v.data);
    const RunResult r = runIn(dir, "dromelin -in cut.ft2 -sigma 1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "REMARK Warning: results are questionable for X-Axis=HN\n")) << r.out;
}

TEST(Dromelin, RefusesBadArguments) {
    TempDir dir;
    writeSpectrum(dir, "test.ft2");
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"-sigma 1 -lb 1", "Dromelin Error: missing -in argument.\nDromelin: Error extracting arguments.\n"},
        {"-in test.ft2 -lb 1 2 3 4 5", "Dromelin Error: too many -lb values.\nDromelin: Error extracting arguments.\n"},
        {"-in nothing.ft2 -sigma 1", "Dromelin error reading header in nothing.ft2.\n"},
        {"-help", "Dromelin: Error extracting arguments.\n"},
    };
    for (const Case &c : cases) {
        const RunResult r = runIn(dir, std::string("dromelin ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.out, c.message)) << c.args << "\n" << r.out;
    }
    const RunResult help = runIn(dir, "dromelin -help");
    EXPECT_TRUE(has(help.out, "dromelin: Show Effect of Processing on Noise and Linewidth.\n")) << help.out;
    EXPECT_TRUE(has(help.out, " -aNA                     No A-Axis Apodization.\n")) << help.out;
}

}  // namespace
