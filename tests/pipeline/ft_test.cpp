// FT, RFT and HT run as pipeline stages on data the tests write, compared
// with a direct DFT computed here: peak positions, sign alternation and
// negation chosen by flags or by the header, real-mode halving, the
// oversampling phase ramp, round trips and the header's record.
#include <gtest/gtest.h>

#include <filesystem>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr int N = 64;
using vl::FDDMXFLAG;
using vl::FDDMXVAL;

// A decaying complex exponential of k0 cycles per vector, a different
// amplitude and phase on each vector.
std::vector<cfloat> fid(int n, double k0, int vector) {
    std::vector<cfloat> x(n);
    for (int j = 0; j < n; j++)
        x[j] = (1.0 + vector) * std::polar(std::exp(-j / 20.0), 2 * M_PI * k0 * j / n + 0.3 * vector);
    return x;
}

DataSet complexFid(int vectors, double k0) {
    DataSet d = makeData({N, vectors}, {true, false});
    for (int v = 0; v < vectors; v++) d.vectors.push_back(joined(fid(N, k0, v)));
    return d;
}

std::vector<cfloat> alternate(std::vector<cfloat> x) {
    for (size_t j = 1; j < x.size(); j += 2) x[j] = -x[j];
    return x;
}

std::vector<cfloat> conjugate(std::vector<cfloat> x) {
    for (auto &c : x) c = std::conj(c);
    return x;
}

TEST(FourierTransform, ComplexExponentialPeakLeftOfCentreByItsFrequency) {
    TempDir dir;
    writeData(dir, "fid", complexFid(1, 5.0));
    RUN_OK(dir, "vorlund -in fid -fn FT -out spec");
    const auto spec = points(readOutput(dir, "spec").data, true);
    size_t peak = 0;
    for (size_t k = 0; k < spec.size(); k++)
        if (std::abs(spec[k]) > std::abs(spec[peak])) peak = k;
    // Zero frequency sits at N/2; a positive frequency lies to its left.
    EXPECT_EQ(peak, size_t(N / 2 - 5));
}

struct ForwardCase {
    const char *name;
    std::string flags;
    int aqSign;     // NDAQSIGN of X in the input header
    bool alt, neg;  // what the stage must do before the transform
};

class ForwardFT : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardFT, MatchesDirectDftOfPreparedData) {
    const ForwardCase &c = GetParam();
    TempDir dir;
    DataSet d = complexFid(3, 7.25);
    d.set(vl::NDAQSIGN, 1, c.aqSign);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT " + c.flags + " -nowarn -out spec");
    const Output o = readOutput(dir, "spec");
    ASSERT_EQ(o.data.size(), size_t(3 * 2 * N));
    for (int v = 0; v < 3; v++) {
        auto x = fid(N, 7.25, v);
        if (c.alt) x = alternate(x);
        if (c.neg) x = conjugate(x);
        expectNear(points(o.vector(v, 2 * N), true), directDFT(x), 2e-3 * (v + 1), c.name);
    }
    EXPECT_EQ(o.get(vl::NDFTFLAG, 1), 1.0f);
    EXPECT_EQ(o.get(vl::NDAQSIGN, 1), 0.0f);
    EXPECT_EQ(o.get(vl::NDFTSIZE, 1), N);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ForwardFT,
                         ::testing::Values(ForwardCase{"Plain", "", 0, false, false},
                                           ForwardCase{"Alt", "-alt", 0, true, false},
                                           ForwardCase{"Neg", "-neg", 0, false, true},
                                           ForwardCase{"AltNeg", "-alt -neg", 0, true, true},
                                           ForwardCase{"AutoNone", "-auto", 0, false, false},
                                           ForwardCase{"AutoNegated", "-auto", 16, false, true},
                                           ForwardCase{"AutoStates", "-auto", 2, true, false},
                                           ForwardCase{"AutoStatesNegated", "-auto", 18, true, true},
                                           ForwardCase{"FlagsWinOverHeaderWithoutAuto", "", 18, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FourierTransform, RealModeKeepsUpperHalfOfRealInputSpectrum) {
    TempDir dir;
    DataSet d = makeData({N, 1}, {false, false});
    std::vector<float> re(N);
    for (int j = 0; j < N; j++) re[j] = static_cast<float>(std::cos(2 * M_PI * 6 * j / N) * std::exp(-j / 30.0));
    d.vectors.push_back(re);
    d.set(vl::NDTDSIZE, 1, 50);
    d.set(vl::NDAPOD, 1, 60);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -real -out spec");

    const Output o = readOutput(dir, "spec");
    const auto full = directDFT(points(re, false));
    const std::vector<cfloat> upper(full.begin() + N / 2, full.end());
    expectNear(points(o.data, true), upper, 2e-3, "real mode");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), N / 2);
    EXPECT_EQ(o.get(vl::NDAPOD, 1), 30);
    EXPECT_EQ(o.get(vl::NDTDSIZE, 1), 25);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

TEST(FourierTransform, BrukModeAlternatesPairsOfRealPoints) {
    TempDir dir;
    DataSet d = makeData({N, 1}, {false, false});
    std::vector<float> re(N);
    for (int j = 0; j < N; j++) re[j] = static_cast<float>(std::sin(0.37 * j) + 0.1 * j);
    d.vectors.push_back(re);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -bruk -out spec");

    auto x = points(re, false);
    for (int j = 0; j < N; j++)
        if (j % 4 >= 2) x[j] = -x[j];
    const auto full = directDFT(x);
    expectNear(points(readOutput(dir, "spec").data, true), std::vector<cfloat>(full.begin() + N / 2, full.end()), 2e-3,
               "bruk");
}

// One real point makes no half spectrum: the stage fails before its header,
// leaves no output file and stops the stage after it with a null header.
TEST(FourierTransform, RealModesRefuseOnePointVectors) {
    TempDir dir;
    DataSet d = makeData({1, 4}, {false, false});
    for (int v = 0; v < 4; v++) d.vectors.push_back({1.0f + v});
    writeData(dir, "fid", d);
    for (const char *mode : {"-real", "-bruk"}) {
        auto r = vltest::runIn(dir, std::string("vorlund -in fid -fn FT ") + mode + " -out spec");
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_TRUE(vltest::has(r.err, "FT Error: a real transform needs vectors of 2 points or more, not 1."))
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("spec"))) << mode;

        r = vltest::runIn(
            dir, std::string("vorlund -in fid -fn FT ") + mode + " | vorlund -fn NULL > piped; echo $? > status");
        EXPECT_TRUE(vltest::isNullHeader(vltest::readText(dir.file("piped")))) << mode;
        EXPECT_EQ(vltest::readText(dir.file("status")), "1\n") << mode;
    }
}

TEST(FourierTransform, InverseRestoresInputAndDomain) {
    struct Case {
        std::string forward, inverse;
    };
    for (const Case &c : {Case{"", "-inv"}, Case{"-auto", "-auto"}, Case{"-alt -neg", "-inv -alt -neg"}}) {
        TempDir dir;
        const DataSet d = complexFid(2, 3.0);
        writeData(dir, "fid", d);
        RUN_OK(dir, "vorlund -in fid -fn FT " + c.forward + " | vorlund -fn FT " + c.inverse + " -out back");
        const Output o = readOutput(dir, "back");
        for (int v = 0; v < 2; v++) expectNear(o.vector(v, 2 * N), d.vectors[v], 1e-5, c.forward);
        EXPECT_EQ(o.get(vl::NDFTFLAG, 1), 0.0f) << c.forward;
    }
}

TEST(FourierTransform, NullAndNoupSplitDataFromHeader) {
    TempDir dir;
    const DataSet d = complexFid(1, 4.0);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -null -out null");
    RUN_OK(dir, "vorlund -in fid -fn FT -noup -out noup");

    const Output null = readOutput(dir, "null");
    EXPECT_EQ(null.data, d.vectors[0]);
    EXPECT_EQ(null.get(vl::NDFTFLAG, 1), 1.0f);

    const Output noup = readOutput(dir, "noup");
    expectNear(points(noup.data, true), directDFT(fid(N, 4.0, 0)), 2e-3, "noup data");
    EXPECT_EQ(noup.get(vl::NDFTFLAG, 1), 0.0f);
    EXPECT_EQ(noup.get(vl::NDFTSIZE, 1), 0.0f);
}

// The filter delay d appears as a first-order phase of -360 d degrees across
// the spectrum, applied after the transform and undone before the inverse.
TEST(FourierTransform, OversamplingPhaseRampFollowsHeaderDelay) {
    TempDir dir;
    DataSet d = complexFid(1, 9.0);
    const double delay = 3.5;
    d.hdr[FDDMXVAL] = static_cast<float>(delay);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -out spec");
    RUN_OK(dir, "vorlund -in fid -fn FT -nodf -out plain");
    RUN_OK(dir, "vorlund -in spec -fn FT -inv -out back");

    auto want = directDFT(fid(N, 9.0, 0));
    const auto plain = want;
    for (int k = 0; k < N; k++) want[k] *= std::polar(1.0, -2 * M_PI * delay * k / N);
    const Output spec = readOutput(dir, "spec");
    expectNear(points(spec.data, true), want, 2e-3, "ramp");
    EXPECT_EQ(spec.hdr[FDDMXFLAG], 1.0f);
    expectNear(points(readOutput(dir, "plain").data, true), plain, 2e-3, "no ramp");

    const Output back = readOutput(dir, "back");
    expectNear(back.data, d.vectors[0], 1e-5, "inverse undoes the ramp");
    EXPECT_EQ(back.hdr[FDDMXFLAG], -1.0f);
}

TEST(FourierTransform, InverseOfExtractedAxisSkipsOversamplingRamp) {
    TempDir dir;
    DataSet d = complexFid(1, 2.0);
    d.hdr[FDDMXVAL] = 2.0f;
    d.set(vl::NDFTFLAG, 1, 1);
    d.set(vl::NDX1, 1, 5);
    d.set(vl::NDXN, 1, 60);
    writeData(dir, "spec", d);
    RUN_OK(dir, "vorlund -in spec -fn FT -inv -out fid");
    // Inverse: the halves go back, the transform has the negative exponent
    // and divides by N.
    std::vector<cfloat> x = points(d.vectors[0], true), want(N);
    for (int j = 0; j < N; j++) {
        cfloat sum = 0;
        for (int k = 0; k < N; k++) sum += x[(k + N / 2) % N] * std::polar(1.0, -2 * M_PI * double(j * k % N) / N);
        want[j] = sum / double(N);
    }
    expectNear(points(readOutput(dir, "fid").data, true), want, 1e-4, "no ramp");
    EXPECT_EQ(readOutput(dir, "fid").hdr[FDDMXFLAG], 0.0f);
}

TEST(FourierTransform, WarnsAboutFrequencyDomainInputUnlessSilenced) {
    TempDir dir;
    DataSet d = complexFid(1, 1.0);
    d.set(vl::NDFTFLAG, 1, 1);
    writeData(dir, "spec", d);
    auto r = RUN_OK(dir, "vorlund -fn FT < spec > out1");
    EXPECT_NE(r.err.find("Vorlund Fourier Transform Warning, Function 1:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Consider using the -inv flag."), std::string::npos);
    r = RUN_OK(dir, "vorlund -fn FT -nowarn < spec > out2");
    EXPECT_EQ(r.err, "");
}

TEST(RealFourierTransform, InverseRestoresRealDataAndOutputIsReal) {
    TempDir dir;
    DataSet d = makeData({N, 2}, {true, false});
    for (int v = 0; v < 2; v++) d.vectors.push_back(joined(fid(N, 5.0 + v, v)));
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn RFT -out half");
    RUN_OK(dir, "vorlund -in half -fn RFT -inv -out back");
    const Output half = readOutput(dir, "half");
    EXPECT_EQ(half.data.size(), size_t(2 * N));  // real output, same size
    EXPECT_EQ(half.get(vl::FDQUADFLAG), 1.0f);
    EXPECT_EQ(half.get(vl::NDFTFLAG, 1), 1.0f);
    const Output back = readOutput(dir, "back");
    for (int v = 0; v < 2; v++)
        expectNear(back.vector(v, N), std::vector<float>(d.vectors[v].begin(), d.vectors[v].begin() + N), 1e-5,
                   "real part back");
    EXPECT_EQ(back.get(vl::NDFTFLAG, 1), 0.0f);
}

// A causal FID zero filled to twice its length: the imaginary part of its
// spectrum follows from the real part.
TEST(HilbertTransform, RebuildsImaginaryPartOfCausalSpectrum) {
    TempDir dir;
    DataSet d = makeData({2 * N, 1}, {true, false});
    auto x = fid(N, 5.0, 0);
    x[0] *= 0.5;  // the first point counts once in the causal sum
    x.resize(2 * N);
    d.vectors.push_back(joined(x));
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn FT -xi | vorlund -fn HT -out ht");
    const auto spec = directDFT(x);
    const Output o = readOutput(dir, "ht");
    std::vector<float> im(2 * N);
    for (int k = 0; k < 2 * N; k++) im[k] = static_cast<float>(spec[k].imag());
    expectNear(std::vector<float>(o.data.begin() + 2 * N, o.data.end()), im, 1e-2, "imaginary");
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
}

}  // namespace

namespace {

// The circular Hilbert transform of s real points as a direct sum: each
// output point weighs every input point by (2/s) sum_k sin(2 pi d k / s) over
// the frequencies strictly between zero and Nyquist, d being the distance.
std::vector<double> hilbertSum(const std::vector<double> &y) {
    const int s = static_cast<int>(y.size());
    std::vector<double> out(s, 0.0);
    for (int m = 0; m < s; m++)
        for (int j = 0; j < s; j++) {
            const int d = ((m - j) % s + s) % s;
            double g = 0;
            for (int k = 1; 2 * k < s; k++) g += std::sin(2 * M_PI * double(d * k % s) / s);
            out[m] += y[j] * 2.0 * g / s;
        }
    return out;
}

// The imaginary part HT must give for a real spectrum r: the ordinary
// transform of r itself, or the mirror-image one, which extends r by its
// last and first halves negated before the transform and keeps the middle.
std::vector<float> expectedHilbert(const std::vector<float> &r, bool mirror) {
    const int n = static_cast<int>(r.size()), h = mirror ? n / 2 : 0;
    std::vector<double> y;
    if (mirror) {
        for (int i = n - h; i < n; i++) y.push_back(-r[i]);
        y.insert(y.end(), r.begin(), r.end());
        for (int i = 0; i < h; i++) y.push_back(-r[i]);
        y.resize(2 * n, 0.0);
    } else {
        y.assign(r.begin(), r.end());
    }
    const auto full = hilbertSum(y);
    return std::vector<float>(full.begin() + h, full.begin() + h + n);
}

// Data phased with P1 = 180 need the mirror-image transform; -auto picks
// it, and forcing the ordinary one draws the warning. The imaginary part
// written shows which transform ran.
TEST(HilbertTransform, AutoModeFollowsRecordedFirstOrderPhase) {
    struct Case {
        std::string flags;
        float p1, x1;
        bool warns, mirror;
    };
    // Two absorptive lines on an offset: the mirror-image and the ordinary
    // transform differ by far more than the tolerance at both ends.
    std::vector<float> re(N);
    for (int i = 0; i < N; i++)
        re[i] =
            static_cast<float>(0.3 + 1 / (1 + std::pow((i - 12) / 2.5, 2)) - 0.6 / (1 + std::pow((i - 47) / 4.0, 2)));
    const auto mirrored = expectedHilbert(re, true), ordinary = expectedHilbert(re, false);
    float apart = 0;
    for (int i = 0; i < N; i++) apart = std::max(apart, std::abs(mirrored[i] - ordinary[i]));
    ASSERT_GT(apart, 0.1f);
    for (const Case &c :
         {Case{"-auto", 180, 0, false, true}, Case{"-auto -ps0-0", 180, 0, true, false}, Case{"", 180, 0, true, false},
          Case{"-auto", 180, 7, false, false}, Case{"", 90, 0, false, false}, Case{"-ps90-180", 0, 0, false, true},
          Case{"-ps90-180 -zf", 90, 0, false, true}}) {
        TempDir dir;
        DataSet d = makeData({N, 1}, {false, false});
        d.set(vl::NDFTFLAG, 1, 1);
        d.set(vl::NDP1, 1, c.p1);
        d.set(vl::NDX1, 1, c.x1);
        d.vectors.push_back(re);
        writeData(dir, "in", d);
        auto r = RUN_OK(dir, "vorlund -in in -fn HT " + c.flags + " -out out");
        EXPECT_EQ(r.err.find("Vorlund Hilbert Transform Warning, Function 1:") != std::string::npos, c.warns)
            << c.flags << " P1 " << c.p1 << "\n"
            << r.err;
        const Output o = readOutput(dir, "out");
        ASSERT_EQ(o.data.size(), size_t(2 * N)) << c.flags;
        expectNear(o.vector(0, N), re, 1e-6, c.flags + " real part");
        expectNear(o.vector(1, N), expectedHilbert(re, c.mirror), 2e-4, c.flags + " imaginary part");
    }
}

}  // namespace
