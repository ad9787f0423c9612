// PS on spectra whose expected values follow from the rotation formula:
// linear and exponential phase, the header's record of the accumulated
// phase, -hdr/-noup/-inv, shifts turned into first-order phase, and the
// Hilbert transform ahead of phasing.
#include <gtest/gtest.h>

#include <functional>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// The expected ramps divide by N, not N - 1, so the last point (k = 31) gets 31/32 of the
// first-order phase.
constexpr int N = 32;

std::vector<cfloat> spectrum(int vector) {
    std::vector<cfloat> x(N);
    // The vector number enters both parts, so output vectors that were swapped or repeated would
    // not match.
    for (int k = 0; k < N; k++) x[k] = cfloat(std::cos(0.3 * k + vector), 0.5 + std::sin(0.7 * k) - 0.1 * vector);
    return x;
}

DataSet spectra(bool frequency) {
    DataSet d = makeData({N, 2}, {true, false});
    for (int v = 0; v < 2; v++) d.vectors.push_back(joined(spectrum(v)));
    d.set(vl::NDFTFLAG, 1, frequency ? 1 : 0);
    // The record starts at nonzero values so that adding to it, overwriting it and leaving it
    // alone give different results.
    d.set(vl::NDP0, 1, 10.0);
    d.set(vl::NDP1, 1, -20.0);
    d.hdr[vl::FDDMXVAL] = 1.5f;  // the filter delay in points
    return d;
}

// Point k turned by angle(k) degrees.
std::vector<cfloat> turned(std::vector<cfloat> x, const std::function<double(int)> &angle) {
    // A positive angle multiplies by e^(+i angle): at 90 degrees the point (a, b) becomes (-b, a).
    for (int k = 0; k < N; k++) x[k] *= std::polar(1.0, angle(k) * M_PI / 180.0);
    return x;
}

struct PhaseCase {
    const char *name;
    friend void PrintTo(const PhaseCase &c, std::ostream *os) { *os << c.name; }
    std::string flags;
    bool frequency;
    std::function<double(int)> angle;
    float p0, p1;  // NDP0/NDP1 written
};

// The parameterized cases run as Modes/PhaseCorrection, so the plain TESTs below can share the
// name without using this fixture. A filter of PhaseCorrection.* selects only those plain tests.
class PhaseCorrection : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseCorrection, TurnsPointsAndRecordsPhase) {
    const PhaseCase &c = GetParam();
    TempDir dir;
    writeData(dir, "in", spectra(c.frequency));
    RUN_OK(dir, "vorlund -in in -fn PS " + c.flags + " -out out");
    const Output o = readOutput(dir, "out");
    for (int v = 0; v < 2; v++)
        expectNear(points(o.vector(v, 2 * N), true), turned(spectrum(v), c.angle), 2e-5, c.name);
    EXPECT_NEAR(o.get(vl::NDP0, 1), c.p0, 1e-4) << c.name;
    EXPECT_NEAR(o.get(vl::NDP1, 1), c.p1, 1e-4) << c.name;
}

// Linear phase on frequency data adds to the header's 10 and -20: Linear expects 10 + 30 = 40 and
// -20 + 120 = 100, Inverse 10 - 30 = -20 and -20 - 120 = -140. With -hdr the header's own phase is
// applied and must not be added a second time. Exponential phase, -noup and time-domain data leave
// the record alone. A shift of one point is a ramp of 360 degrees over N points, negative to the
// right, so -rs 2 gives -720. The delay of 1.5 points adds -540, which makes the recorded value
// -20 + 10 - 540 = -550.
INSTANTIATE_TEST_SUITE_P(
    Modes, PhaseCorrection,
    ::testing::Values(
        PhaseCase{"TimesI", "-p0 90", true, [](int) { return 90.0; }, 100, -20},
        PhaseCase{"Linear", "-p0 30 -p1 120", true, [](int k) { return 30 + 120.0 * k / N; }, 40, 100},
        PhaseCase{"Inverse", "-p0 30 -p1 120 -inv", true, [](int k) { return -30 - 120.0 * k / N; }, -20, -140},
        PhaseCase{"FromHeader", "-hdr", true, [](int k) { return 10 - 20.0 * k / N; }, 10, -20},
        PhaseCase{"NoUpdate", "-p0 45 -noup", true, [](int) { return 45.0; }, 10, -20},
        PhaseCase{"TimeDomainNotRecorded", "-p0 45", false, [](int) { return 45.0; }, 10, -20},
        PhaseCase{"Exponential", "-exp -p0 60 -tc 2", true, [](int k) { return 60 * std::exp(-2.0 * k / N); }, 10, -20},
        PhaseCase{"RightShift", "-rs 2", false, [](int k) { return -720.0 * k / N; }, 10, -20},
        PhaseCase{"LeftShift", "-ls 1", false, [](int k) { return 360.0 * k / N; }, 10, -20},
        PhaseCase{"OversamplingDelay", "-p1 10 -df", true, [](int k) { return (10 - 360 * 1.5) * k / N; }, 10,
                  -20 + 10 - 540}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PhaseCorrection, SecondRunWithInvRestoresDataAndRecord) {
    TempDir dir;
    const DataSet d = spectra(true);
    writeData(dir, "in", d);
    // The record passes through 83 and -51 between the stages and returns to 10 and -20. The data
    // is compared with a tolerance because two float rotations need not cancel exactly.
    RUN_OK(dir, "vorlund -in in -fn PS -p0 73 -p1 -31 | vorlund -fn PS -p0 73 -p1 -31 -inv -out back");
    const Output o = readOutput(dir, "back");
    for (int v = 0; v < 2; v++) expectNear(o.vector(v, 2 * N), d.vectors[v], 2e-5, "data");
    EXPECT_NEAR(o.get(vl::NDP0, 1), 10.0, 1e-4);
    EXPECT_NEAR(o.get(vl::NDP1, 1), -20.0, 1e-4);
}

TEST(PhaseCorrection, ShiftWithSwMovesCarrierAndOrigin) {
    TempDir dir;
    DataSet d = spectra(false);
    d.set(vl::NDCAR, 1, 4.5);
    d.set(vl::NDORIG, 1, 300.0);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn PS -rs 2 -sw -out out");
    const Output o = readOutput(dir, "out");
    const double sw = d.get(vl::NDSW, 1), obs = d.get(vl::NDOBS, 1);
    // One point spans sw / N, so a right shift by two raises the origin by 2 * sw / N; the carrier
    // moves by the same amount divided by obs.
    EXPECT_NEAR(o.get(vl::NDORIG, 1), 300.0 + 2 * sw / N, 1e-3);
    EXPECT_NEAR(o.get(vl::NDCAR, 1), 4.5 + 2 * sw / (obs * N), 1e-5);
}

TEST(PhaseCorrection, ZeroPhaseStillMarksOutputComplex) {
    TempDir dir;
    DataSet d = makeData({N, 1}, {false, false});
    d.set(vl::NDFTFLAG, 1, 1);
    std::vector<float> re(N);
    for (int k = 0; k < N; k++) re[k] = static_cast<float>(k);
    d.vectors.push_back(re);
    writeData(dir, "in", d);
    auto r = RUN_OK(dir, "vorlund -in in -fn PS -p0 0 -p1 0 -out out");
    const Output o = readOutput(dir, "out");
    std::vector<float> want(re);
    // Real input must come out as N reals followed by N zeros, with both flags at 0, even though
    // no point turns. Exact equality is fair here, as a zero angle changes no value.
    want.resize(2 * N, 0.0f);
    EXPECT_EQ(o.data, want);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
    EXPECT_EQ(o.get(vl::NDQUADFLAG, 1), 0.0f);
    EXPECT_NE(r.err.find(" The data seems to be real in this  dimension."), std::string::npos) << r.err;
}

TEST(PhaseCorrection, HilbertFlagBuildsImaginariesBeforePhasing) {
    TempDir dir;
    DataSet d = makeData({N, 1}, {false, false});
    d.set(vl::NDFTFLAG, 1, 1);
    std::vector<float> re(N);
    // A peak of height 1 at point 12 that falls to 1 / 6 ten points away.
    for (int k = 0; k < N; k++) re[k] = static_cast<float>(1.0 / (1.0 + 0.05 * (k - 12) * (k - 12)));
    d.vectors.push_back(re);
    writeData(dir, "in", d);
    RUN_OK(dir, "vorlund -in in -fn PS -ht -p0 90 -out together");
    // A separate HT stage serves as the reference, so this test checks that -ht acts before the
    // rotation, not the transform's own values.
    RUN_OK(dir, "vorlund -in in -fn HT | vorlund -fn PS -p0 90 -out apart");
    const Output together = readOutput(dir, "together");
    expectNear(together.data, readOutput(dir, "apart").data, 1e-5, "ht then phase");
    // Turning by 90 degrees puts the rebuilt imaginaries, negated, in front.
    for (int k = 0; k < N; k++) EXPECT_NEAR(together.data[N + k], re[k], 1e-5);
}

TEST(PhaseCorrection, ExponentialModeWarnsAboutShift) {
    TempDir dir;
    writeData(dir, "in", spectra(false));
    auto r = RUN_OK(dir, "vorlund -in in -fn PS -exp -rs 1 -out out");
    // Only the warning is checked here, not what happens to the data when a shift is combined with
    // -exp.
    EXPECT_NE(r.err.find("Vorlund Phase Correction Warning, Function 1:\nLeft/Right Shift requires Linear Phase mode."),
              std::string::npos)
        << r.err;
}

}  // namespace
