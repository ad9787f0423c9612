// Fourier and Hilbert transforms against a direct O(n^2) DFT and against the
// transform properties (impulse, linearity, shift).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "numeric/dft.h"
#include "numeric/fftpack.h"
#include "numeric/hilbert.h"
#include "testutil.h"

namespace {

using Cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

const int kSizes[] = {1, 2, 7, 60, 64, 97, 1000, 1024};

// Sizes that reach every pass: radix 2, 3, 4, 5, general odd factors and a 2
// moved to the front.
const int kExtraSizes[] = {3, 5, 6, 9, 12, 15, 30, 49, 77, 121, 210, 512};

// X_k = sum_j x_j exp(sign 2 pi i jk / n), in double precision.
std::vector<Cd> directDft(const std::vector<Cd> &x, int sign) {
    const size_t n = x.size();
    std::vector<Cd> roots(n), out(n);
    for (size_t m = 0; m < n; ++m) roots[m] = std::polar(1.0, sign * 2 * kPi * double(m) / double(n));
    for (size_t k = 0; k < n; ++k) {
        Cd acc = 0;
        for (size_t j = 0; j < n; ++j) acc += x[j] * roots[j * k % n];
        out[k] = acc;
    }
    return out;
}

std::vector<Cd> randomSignal(int n, unsigned seed) {
    std::srand(seed);
    std::vector<Cd> x(n);
    for (auto &v : x) v = Cd(std::rand() / double(RAND_MAX) - 0.5, std::rand() / double(RAND_MAX) - 0.5);
    return x;
}

std::vector<float> interleave(const std::vector<Cd> &x) {
    std::vector<float> c;
    for (const Cd &v : x) {
        c.push_back(float(v.real()));
        c.push_back(float(v.imag()));
    }
    return c;
}

// Largest deviation, relative to the largest reference magnitude.
double relError(const std::vector<float> &got, const std::vector<Cd> &want) {
    double err = 0, mag = 1e-30;
    for (size_t k = 0; k < want.size(); ++k) {
        err = std::max(err, std::abs(Cd(got[2 * k], got[2 * k + 1]) - want[k]));
        mag = std::max(mag, std::abs(want[k]));
    }
    return err / mag;
}

class FftpackSizes : public ::testing::TestWithParam<int> {};

TEST_P(FftpackSizes, ComplexPassesMatchTheDirectDft) {
    const int n = GetParam();
    const auto x = randomSignal(n, 11u + n);
    std::vector<float> table(vl::cfftTableSize(n));
    vl::cffti(n, table.data());
    for (int sign : {-1, 1}) {
        auto c = interleave(x);
        (sign < 0 ? vl::cfftf : vl::cfftb)(n, c.data(), table.data());
        EXPECT_LT(relError(c, directDft(x, sign)), 2e-6) << "n " << n << " sign " << sign;
    }
}

TEST_P(FftpackSizes, RealPassesUseTheHalfComplexOrder) {
    const int n = GetParam();
    const auto z = randomSignal(n, 5u + n);
    std::vector<Cd> x(n);
    std::vector<float> r(n);
    for (int j = 0; j < n; ++j) {
        x[j] = z[j].real();
        r[j] = float(z[j].real());
    }
    std::vector<float> table(vl::rfftTableSize(n));
    vl::rffti(n, table.data());
    vl::rfftf(n, r.data(), table.data());

    const auto want = directDft(x, -1);  // r[2k-1] = sum x cos, r[2k] = -sum x sin
    double mag = 1e-30;
    for (const auto &v : want) mag = std::max(mag, std::abs(v));
    EXPECT_NEAR(r[0], want[0].real(), 2e-6 * mag);
    for (int k = 1; 2 * k < n; ++k) {
        EXPECT_NEAR(r[2 * k - 1], want[k].real(), 2e-6 * mag) << "n " << n << " k " << k;
        EXPECT_NEAR(r[2 * k], want[k].imag(), 2e-6 * mag) << "n " << n << " k " << k;
    }
    if (n % 2 == 0) {
        EXPECT_NEAR(r[n - 1], want[n / 2].real(), 2e-6 * mag);
    }

    vl::rfftb(n, r.data(), table.data());  // back, times n
    for (int j = 0; j < n; ++j) EXPECT_NEAR(r[j], n * x[j].real(), 2e-6 * n) << "n " << n << " j " << j;
}

// 2 * 3^13 has more factors than the table's factor list holds; the last ones
// are taken together as one general factor.
TEST(Fftpack, CountsWithTooManyFactorsStayExact) {
    const int n = 2 * 1594323;
    std::vector<float> c(2 * size_t(n)), table(vl::cfftTableSize(n));
    std::srand(4);
    for (auto &v : c) v = std::rand() / float(RAND_MAX) - 0.5f;
    const auto x = c;
    vl::cffti(n, table.data());
    vl::cfftf(n, c.data(), table.data());
    for (int k : {1, 12345, n / 2 + 7, n - 1}) {
        Cd want = 0;
        for (int j = 0; j < n; ++j)
            want += Cd(x[2 * j], x[2 * j + 1]) * std::polar(1.0, -2 * kPi * double(int64_t(j) * k % n) / n);
        EXPECT_LT(std::abs(Cd(c[2 * k], c[2 * k + 1]) - want), 0.05) << k;
    }
    vl::cfftb(n, c.data(), table.data());
    for (size_t i = 0; i < c.size(); i += 9973) EXPECT_NEAR(c[i] / n, x[i], 1e-5);

    std::vector<float> r(n), rt(vl::rfftTableSize(n));
    for (int i = 0; i < n; ++i) r[i] = x[i];
    vl::rffti(n, rt.data());
    vl::rfftf(n, r.data(), rt.data());
    vl::rfftb(n, r.data(), rt.data());
    for (int i = 0; i < n; i += 9973) EXPECT_NEAR(r[i] / n, x[i], 1e-5);
}

// A prime factor above 41 sends a count above 16 through the chirp-z, whose
// convolution length has only the factors 2, 3 and 5, unless the estimate of
// the work puts the passes below it: primes just past 41 and far from it,
// times small factors of either parity (43, 86, 67, 134, 303, 508: 4 * 127,
// 1028, 2053, 2096: 16 * 131, 2545, 8191, 8198). Even real counts among them
// run as complex transforms of n/2 points, which take the chirp themselves
// (86: 43, 8198: 4099). The primes from 17 to 41 run through the passes,
// alone and times small factors (17, 34, 37, 41, 82, 148, 238, 1856, 2368,
// 2624, 4736), and so do the primes up to 127 times a power of two large
// enough (2752: 64 * 43, 1016: 8 * 127).
const int kChirpSizes[] = {17,   34,   37,   41,   43,   67,   82,   86,   134,  148, 238,  303, 1028,
                           1856, 2053, 2545, 2624, 2752, 4736, 8191, 8198, 2368, 508, 1016, 2096};

// 65537 is prime: without the chirp-z one transform took seconds. Single
// bins against their direct sums, and the round trips of both kinds.
TEST(Fftpack, LargePrimeCountsMatchTheirDirectSums) {
    for (int n : {65537, 3 * 32771}) {
        std::vector<float> c(2 * size_t(n)), table(vl::cfftTableSize(n));
        ASSERT_GT(table.size(), 4 * size_t(n) + 16);  // the chirp's part
        std::srand(9);
        for (auto &v : c) v = std::rand() / float(RAND_MAX) - 0.5f;
        const auto x = c;
        vl::cffti(n, table.data());
        for (int sign : {-1, 1}) {
            c = x;
            (sign < 0 ? vl::cfftf : vl::cfftb)(n, c.data(), table.data());
            double mag = 0;
            for (int k : {0, 1, 4097, n / 2, n / 2 + 1, n - 1}) {
                Cd want = 0;
                for (int j = 0; j < n; ++j)
                    want +=
                        Cd(x[2 * j], x[2 * j + 1]) * std::polar(1.0, sign * 2 * kPi * double(int64_t(j) * k % n) / n);
                mag = std::max(mag, std::abs(want));
                // sqrt(n) is the size of a bin of random data; single precision
                // keeps about six digits of it.
                EXPECT_LT(std::abs(Cd(c[2 * k], c[2 * k + 1]) - want), 2e-5 * std::sqrt(double(n)))
                    << "n " << n << " k " << k << " sign " << sign;
            }
            EXPECT_GT(mag, 1.0);
        }
        c = x;
        vl::cfftf(n, c.data(), table.data());
        vl::cfftb(n, c.data(), table.data());
        double err = 0;
        for (size_t i = 0; i < c.size(); ++i) err = std::max(err, std::abs(c[i] / double(n) - x[i]));
        EXPECT_LT(err, 3e-6) << n;

        std::vector<float> r(x.begin(), x.begin() + n), rt(vl::rfftTableSize(n));
        vl::rffti(n, rt.data());
        vl::rfftf(n, r.data(), rt.data());
        Cd want = 0;
        const int k = 777;
        for (int j = 0; j < n; ++j) want += double(x[j]) * std::polar(1.0, -2 * kPi * double(int64_t(j) * k % n) / n);
        EXPECT_LT(std::abs(Cd(r[2 * k - 1], r[2 * k]) - want), 2e-5 * std::sqrt(double(n))) << n;
        vl::rfftb(n, r.data(), rt.data());
        err = 0;
        for (int i = 0; i < n; ++i) err = std::max(err, std::abs(r[i] / double(n) - x[i]));
        EXPECT_LT(err, 3e-6) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftpackSizes, ::testing::ValuesIn(kSizes));
INSTANTIATE_TEST_SUITE_P(Radices, FftpackSizes, ::testing::ValuesIn(kExtraSizes));
INSTANTIATE_TEST_SUITE_P(ChirpZ, FftpackSizes, ::testing::ValuesIn(kChirpSizes));

// ---- every pass shape on every vector width ---------------------------------

// Each size gives some pass its particular shape (complex factors tried 3, 4, 2,
// 5; real ones 4, 2, 3, 5; then odd numbers):
//   27, 81, 125   last pass across blocks that the vector length does not divide
//   36, 48        a middle pass of four offsets per block (3*3*4, 3*4*4)
//   54            real passes on a two and threes (2*3*3*3)
//   64, 256       real passes of 16 and 4 offsets per block (4^3, 4^4)
//   250           a middle pass of five offsets per block (2*5*5*5)
//   448           ends on a general radix (4*4*4*7)
//   1000, 6000    offset counts that the vector length does not divide
//   2048          the power-of-two passes with a two in front
//   24            an odd number of passes, the first in place on eight floats
//                 but not on sixteen (3*2*4)
//   72            a middle pass of eight offsets per block (3*3*2*4)
//   2310, 1009    several general radices (2*3*5*7*11), a prime
//   1028          a real transform run as a complex one of 514 points (4*257)
// and the summed radices (7 to 37) on vectors:
//   704, 832, 875 last across blocks (64*11, 64*13; 125*7, a count the vector
//                 length does not divide)
//   728, 1352     next to last along offsets (8*7*13, 8*13*13)
//   26, 1001      alone, or all three (7*11*13)
//   1100          last across 100 blocks (4*5*5*11)
//   1856, 2368, 2624  last across blocks (64*29, 64*37, 64*41)
//   5704          next to last along offsets, then last across blocks (8*23*31)
//   323, 1369     alone on points (17*19, 37*37)
//   784           a 7 on seven offsets per block, then one across blocks (16*7*7)
//   343           a first pass of 7 along offsets (7*7*7)
// and the primes from 43 to 127 on the pass whose radix is a run-time value:
//   688, 1952, 2032  last across blocks (16*43, 32*61, 16*127)
//   8084          along offsets, then last across blocks (4*43*47)
const int kShapeSizes[] = {12,   27,   36,   48,   54,   64,   81,  100, 125, 250,  256,  448,  24,   72,
                           1000, 1009, 1028, 2048, 2310, 6000, 26,  704, 728, 832,  875,  1001, 1100, 1352,
                           1856, 2368, 2624, 5704, 323,  1369, 784, 343, 688, 1952, 2032, 8084};

// Caps the vector width at the given number of floats for its lifetime.
struct VectorCap {
    explicit VectorCap(int floats) { vl::fftCapVectorWidth(floats); }
    ~VectorCap() { vl::fftCapVectorWidth(0); }
};

struct Transforms {
    std::vector<float> forward, backward, real;
};

// The four transforms of one signal, checked against the direct DFT.
Transforms checkedTransforms(const std::vector<Cd> &x, const char *width) {
    const int n = int(x.size());
    Transforms got;
    std::vector<float> table(vl::cfftTableSize(n)), realTable(vl::rfftTableSize(n));
    vl::cffti(n, table.data());
    got.forward = got.backward = interleave(x);
    vl::cfftf(n, got.forward.data(), table.data());
    vl::cfftb(n, got.backward.data(), table.data());
    EXPECT_LT(relError(got.forward, directDft(x, -1)), 3e-6) << width << " n " << n;
    EXPECT_LT(relError(got.backward, directDft(x, 1)), 3e-6) << width << " n " << n;

    std::vector<Cd> re(n);
    for (int j = 0; j < n; ++j) {
        re[j] = x[j].real();
        got.real.push_back(float(x[j].real()));
    }
    vl::rffti(n, realTable.data());
    vl::rfftf(n, got.real.data(), realTable.data());
    // Unpacked from the half-complex order, the spectrum up to n/2 must match.
    const auto want = directDft(re, -1);
    std::vector<float> unpacked{got.real[0], 0.0f};
    for (int k = 1; 2 * k < n; ++k) unpacked.insert(unpacked.end(), {got.real[2 * k - 1], got.real[2 * k]});
    if (n % 2 == 0) unpacked.insert(unpacked.end(), {got.real[n - 1], 0.0f});
    EXPECT_LT(relError(unpacked, {want.begin(), want.begin() + n / 2 + 1}), 3e-6) << width << " n " << n;
    auto back = got.real;
    vl::rfftb(n, back.data(), realTable.data());
    double err = 0;
    for (int j = 0; j < n; ++j) err = std::max(err, std::abs(back[j] / n - x[j].real()));
    EXPECT_LT(err, 3e-6) << width << " n " << n;

    // The transforms write their data and the scratch part of the table only:
    // twiddles and factors are as a fresh table has them, and a used table
    // (a chirp-z one too) transforms as a fresh one does, to the bit.
    std::vector<float> fresh(table.size()), freshReal(realTable.size());
    vl::cffti(n, fresh.data());
    vl::rffti(n, freshReal.data());
    EXPECT_TRUE(std::equal(table.begin() + 2 * n, table.begin() + 4 * n + 16, fresh.begin() + 2 * n))
        << width << " n " << n;
    EXPECT_TRUE(std::equal(realTable.begin() + n, realTable.begin() + 2 * n + 16, freshReal.begin() + n))
        << width << " n " << n;
    auto again = interleave(x), againReal = back;
    vl::cfftf(n, again.data(), table.data());
    vl::rfftb(n, againReal.data(), realTable.data());
    EXPECT_EQ(again, got.forward) << width << " n " << n;
    vl::rfftb(n, back.data(), freshReal.data());
    EXPECT_EQ(againReal, back) << width << " n " << n;
    return got;
}

class FftpackShapes : public ::testing::TestWithParam<int> {};

// Eight and four floats are what processors without AVX-512 or AVX2 run; the
// results must agree to the bit, or the same data would give different spectra
// on different machines.
TEST_P(FftpackShapes, EveryVectorWidthMatchesTheDirectDftAndTheOthers) {
    const auto x = randomSignal(GetParam(), 21u + GetParam());
    const Transforms widest = checkedTransforms(x, "widest");
    for (int floats : {8, 4}) {
        VectorCap cap(floats);
        const std::string width = std::to_string(floats) + " floats";
        const Transforms capped = checkedTransforms(x, width.c_str());
        EXPECT_EQ(widest.forward, capped.forward) << width;
        EXPECT_EQ(widest.backward, capped.backward) << width;
        EXPECT_EQ(widest.real, capped.real) << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FftpackShapes, ::testing::ValuesIn(kShapeSizes));

// Counts too large for the direct DFT whose passes take shapes of their own:
// 1024 blocks of 7 * 7 points, whose runs lie a multiple of 4 KiB apart
// (50176), and five on seven offsets per block with as many blocks (35840).
// Every vector width must give the bits of the four-float passes, which the
// shape tests check against the direct DFT.
TEST(Fftpack, LargeCountsAgreeOnEveryVectorWidth) {
    for (int n : {50176, 35840}) {
        const auto x = randomSignal(n, 41u + n);
        std::vector<float> table(vl::cfftTableSize(n));
        vl::cffti(n, table.data());
        std::vector<std::vector<float>> forward;
        for (int floats : {0, 8, 4}) {
            VectorCap cap(floats);
            forward.push_back(interleave(x));
            vl::cfftf(n, forward.back().data(), table.data());
        }
        EXPECT_EQ(forward[0], forward[2]) << "n " << n;
        EXPECT_EQ(forward[1], forward[2]) << "n " << n;
        auto back = forward[0];
        vl::cfftb(n, back.data(), table.data());
        double err = 0;
        for (int j = 0; j < n; ++j) err = std::max(err, std::abs(Cd(back[2 * j], back[2 * j + 1]) / double(n) - x[j]));
        EXPECT_LT(err, 3e-6) << "n " << n;
    }
}

// Forward then backward gives n times the input, at primes (one general pass)
// and at products of many different radices.
TEST(Fftpack, RoundTripsAtPrimesAndMixedRadices) {
    for (int floats : {0, 8, 4}) {
        VectorCap cap(floats);
        for (int n : {2, 3, 5, 11, 13, 4099, 6, 10, 14, 30, 4620, 30030, 65536}) {
            const auto x = randomSignal(n, 31u + n);
            std::vector<float> table(vl::cfftTableSize(n)), realTable(vl::rfftTableSize(n)), c = interleave(x), r(n);
            for (int j = 0; j < n; ++j) r[j] = c[2 * j];
            vl::cffti(n, table.data());
            vl::cfftf(n, c.data(), table.data());
            vl::cfftb(n, c.data(), table.data());
            vl::rffti(n, realTable.data());
            vl::rfftf(n, r.data(), realTable.data());
            vl::rfftb(n, r.data(), realTable.data());
            double err = 0, realErr = 0;
            for (int j = 0; j < n; ++j) {
                err = std::max(err, std::abs(Cd(c[2 * j], c[2 * j + 1]) / double(n) - x[j]));
                realErr = std::max(realErr, std::abs(r[j] / double(n) - x[j].real()));
            }
            EXPECT_LT(err, 3e-6) << "n " << n << " width cap " << floats;
            EXPECT_LT(realErr, 3e-6) << "n " << n << " width cap " << floats;
        }
    }
}

// The fuzz build needs clang, which refuses a wide vector passed by value
// between a function compiled for AVX-512 and one that is not, even where
// the call is inlined: the transform's source must compile there too.
// Skipped where clang++ is not installed (the fuzz build is made by hand).
TEST(Fftpack, SourceCompilesWithClang) {
    const char *source = std::getenv("VL_SOURCE");
    ASSERT_NE(source, nullptr);
    if (vltest::run("command -v clang++").status != 0) GTEST_SKIP() << "no clang++";
    vltest::TempDir dir;
    const std::string lib = std::string(source) + "/lib";
    const vltest::RunResult r =
        vltest::run("clang++ -std=c++20 -O0 -ffp-contract=off -Wno-psabi -I" + vltest::shellQuote(lib) + " -c " +
                    vltest::shellQuote(lib + "/numeric/fftpack.cpp") + " -o " + vltest::shellQuote(dir.file("f.o")));
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 4000);
}

// ---- the complex transform object -----------------------------------------

struct Dft {
    vl::DFTInfo info;
    Dft(int n, int inverse, int scale) {
        vl::dftNull(&info);
        EXPECT_EQ(vl::dftInit(&info, n, inverse, scale), 0);
    }
    ~Dft() { vl::dftFree(&info); }
    // Split form in, split form out.
    std::vector<Cd> run(const std::vector<Cd> &x) {
        std::vector<float> re, im;
        for (const Cd &v : x) {
            re.push_back(float(v.real()));
            im.push_back(float(v.imag()));
        }
        vl::dft(re.data(), im.data(), &info);
        std::vector<Cd> out;
        for (size_t i = 0; i < x.size(); ++i) out.emplace_back(re[i], im[i]);
        return out;
    }
};

double maxDiff(const std::vector<Cd> &a, const std::vector<Cd> &b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

class DftSizes : public ::testing::TestWithParam<int> {};

TEST_P(DftSizes, ForwardUsesThePositiveExponentWithZeroFrequencyAtTheMiddle) {
    const int n = GetParam();
    const auto x = randomSignal(n, 3u + n);
    const auto want = directDft(x, +1);
    Dft fwd(n, 0, 0);
    const auto got = fwd.run(x);
    double mag = 1e-30;
    for (const auto &v : want) mag = std::max(mag, std::abs(v));
    for (int k = 0; k < n; ++k)
        EXPECT_LT(std::abs(got[(n / 2 + k) % n] - want[k]), 2e-6 * mag) << "n " << n << " k " << k;

    // The interleaved form gives the same numbers.
    auto c = interleave(x);
    vl::dftC(c.data(), &fwd.info);
    for (int k = 0; k < n; ++k) EXPECT_EQ(Cd(c[2 * k], c[2 * k + 1]), got[k]);
}

TEST_P(DftSizes, ScaledInverseRestoresAndUnscaledGivesNTimes) {
    const int n = GetParam();
    const auto x = randomSignal(n, 7u + n);
    Dft fwd(n, 0, 0), inv(n, 1, 1), raw(n, 1, 0);
    const auto spectrum = fwd.run(x);
    EXPECT_LT(maxDiff(inv.run(spectrum), x), 2e-6 * std::sqrt(double(n)));
    auto scaled = x;
    for (auto &v : scaled) v *= double(n);
    EXPECT_LT(maxDiff(raw.run(spectrum), scaled), 2e-6 * n * std::sqrt(double(n)));
}

TEST_P(DftSizes, ImpulseLinearityAndShift) {
    const int n = GetParam();
    Dft fwd(n, 0, 0);
    // A unit impulse at 0 gives all ones; at index s the phase ramp exp(2 pi i s k/n)
    // sits on the reordered axis.
    for (int s : {0, n / 2, n / 3}) {
        std::vector<Cd> x(n);
        x[s] = 1;
        const auto got = fwd.run(x);
        for (int k = 0; k < n; ++k) {
            const Cd want = std::polar(1.0, 2 * kPi * double(s) * k / n);
            EXPECT_LT(std::abs(got[(n / 2 + k) % n] - want), 1e-5) << "n " << n << " s " << s;
        }
    }
    const auto a = randomSignal(n, 1u), b = randomSignal(n, 2u);
    std::vector<Cd> sum(n);
    for (int j = 0; j < n; ++j) sum[j] = 2.0 * a[j] - 3.0 * b[j];
    const auto fa = fwd.run(a), fb = fwd.run(b), fs = fwd.run(sum);
    for (int k = 0; k < n; ++k) EXPECT_LT(std::abs(fs[k] - (2.0 * fa[k] - 3.0 * fb[k])), 1e-5 * n);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DftSizes, ::testing::ValuesIn(kSizes));

TEST(DftObject, LifeCycleBalancesTheTallyAndFreeAfterNullIsHarmless) {
    long before = 0, reused = 0, after = 0;
    vl::getMemUsed(&before, &reused);
    vl::DFTInfo d;
    vl::dftNull(&d);
    EXPECT_EQ(vl::dftFree(&d), 0);
    ASSERT_EQ(vl::dftInit(&d, 100, 1, 1), 0);
    EXPECT_EQ(d.tableSize, 4 * 100 + 16);
    vl::getMemUsed(&after, &reused);
    EXPECT_EQ(after - before, 4 * (4 * 100 + 16) + 2 * 800);
    vl::dftFree(&d);
    EXPECT_EQ(d.table, nullptr);
    EXPECT_EQ(d.n, 0);

    vl::RFTInfo r;
    vl::rftNull(&r);
    ASSERT_EQ(vl::rftInit(&r, 30, 0, 0), 0);
    vl::rftFree(&r);
    vl::HilbInfo h;
    vl::hilbNull(&h);
    ASSERT_EQ(vl::hilbInit(&h, 20, 1, 0), 0);
    EXPECT_EQ(h.size, 32);
    vl::hilbFree(&h);
    ASSERT_EQ(vl::hilbInit(&h, 20, 1, 1), 0);
    EXPECT_EQ(h.size, 40);
    EXPECT_EQ(h.zeroFill, 0);
    vl::hilbFree(&h);
    vl::getMemUsed(&after, &reused);
    EXPECT_EQ(after, before);  // every Free gives back what its Init took
}

// ---- the real transform object ---------------------------------------------

TEST(RealTransform, ForwardReadsHalfComplexAndInverseTakesItBack) {
    for (int n : kSizes) {
        const auto z = randomSignal(n, 9u + n);
        std::vector<float> h(n);
        for (int i = 0; i < n; ++i) h[i] = float(z[i].real());
        // The forward real transform is rfftb's sum, first point moved to n/2.
        std::vector<double> want(n);
        for (int j = 0; j < n; ++j) {
            double v = h[0];
            for (int k = 1; 2 * k < n; ++k) {
                const double a = 2 * kPi * double(j * k % n) / n;
                v += 2 * (h[2 * k - 1] * std::cos(a) - h[2 * k] * std::sin(a));
            }
            if (n % 2 == 0) v += (j % 2 ? -1 : 1) * h[n - 1];
            want[j] = v;
        }
        vl::RFTInfo fwd, inv;
        vl::rftNull(&fwd);
        vl::rftNull(&inv);
        ASSERT_EQ(vl::rftInit(&fwd, n, 0, 0), 0);
        ASSERT_EQ(vl::rftInit(&inv, n, 1, 1), 0);
        auto x = h;
        vl::rft(x.data(), &fwd);
        for (int j = 0; j < n; ++j) EXPECT_NEAR(x[(n / 2 + j) % n], want[j], 1e-5 * n) << "n " << n;
        vl::rft(x.data(), &inv);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], h[i], 2e-6 * n) << "n " << n;
        vl::rftFree(&fwd);
        vl::rftFree(&inv);
    }
}

// ---- the Hilbert transform -------------------------------------------------

std::vector<float> hilbertOf(const std::vector<float> &re, int zeroFill, int mirror) {
    vl::HilbInfo h;
    vl::hilbNull(&h);
    EXPECT_EQ(vl::hilbInit(&h, int(re.size()), zeroFill, mirror), 0);
    std::vector<float> im(re.size(), 99.0f);
    auto copy = re;
    vl::hilbert(copy.data(), im.data(), &h);
    EXPECT_EQ(copy, re);
    vl::hilbFree(&h);
    return im;
}

TEST(Hilbert, RebuildsTheImaginaryPartOfABandLimitedSignal) {
    for (int n : {7, 60, 64, 97, 1000, 1024}) {
        std::vector<float> re(n), want(n);
        for (int j = 0; j < n; ++j) {
            double t = 2 * kPi * j / n;
            re[j] = float(1.5 * std::cos(t + 0.3) + 0.5 * std::cos(3 * t - 1.0));
            want[j] = float(1.5 * std::sin(t + 0.3) + 0.5 * std::sin(3 * t - 1.0));
        }
        const auto im = hilbertOf(re, 0, 0);
        for (int j = 0; j < n; ++j) EXPECT_NEAR(im[j], want[j], 1e-5) << "n " << n << " j " << j;
    }
}

TEST(Hilbert, ZeroFillKeepsTheScaleOfALorentzianDispersion) {
    // Absorption 1/(1+u^2) has the dispersion u/(1+u^2) as its Hilbert transform.
    const int n = 600;
    const double centre = 300, width = 4;
    std::vector<float> re(n);
    for (int j = 0; j < n; ++j) {
        const double u = (j - centre) / width;
        re[j] = float(1 / (1 + u * u));
    }
    for (int zeroFill : {0, 1}) {
        const auto im = hilbertOf(re, zeroFill, 0);
        for (int j = 280; j <= 320; ++j) {
            const double u = (j - centre) / width;
            EXPECT_NEAR(im[j], u / (1 + u * u), 0.03) << "zero fill " << zeroFill << " j " << j;
        }
    }
}

TEST(Hilbert, EdgeCases) {
    EXPECT_EQ(hilbertOf({3.0f}, 0, 0), std::vector<float>{0.0f});
    for (float v : hilbertOf(std::vector<float>(12, 2.5f), 0, 0)) EXPECT_NEAR(v, 0.0f, 1e-6);
    // With n already a power of two the zero fill changes nothing.
    std::vector<float> re(16);
    for (int j = 0; j < 16; ++j) re[j] = float(std::exp(-0.3 * (j - 6) * (j - 6)));
    EXPECT_EQ(hilbertOf(re, 1, 0), hilbertOf(re, 0, 0));
    // The mirror image of a sine half-period continues it into a full, band-limited
    // period of 2n points, whose rebuilt imaginary part is the matching cosine term.
    const int n = 32;
    std::vector<float> half(n);
    for (int j = 0; j < n; ++j) half[j] = float(std::cos(2 * kPi * (j + n / 2) / (2.0 * n)));
    const auto im = hilbertOf(half, 0, 1);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(im[j], std::sin(2 * kPi * (j + n / 2) / (2.0 * n)), 1e-5) << j;
}

// The work records are prepared once: transforming a vector takes no storage
// from the tallied allocators (their trace stays silent).
TEST(TransformObjects, PerVectorCallsAllocateNothing) {
    const int n = 60;
    vl::DFTInfo fwd, inv;
    vl::RFTInfo real;
    vl::HilbInfo hil;
    vl::dftNull(&fwd);
    vl::dftNull(&inv);
    vl::rftNull(&real);
    vl::hilbNull(&hil);
    ASSERT_EQ(vl::dftInit(&fwd, n, 0, 0), 0);
    ASSERT_EQ(vl::dftInit(&inv, n, 1, 1), 0);
    ASSERT_EQ(vl::rftInit(&real, n, 0, 0), 0);
    ASSERT_EQ(vl::hilbInit(&hil, n, 1, 0), 0);
    std::vector<float> re(n, 1.0f), im(n, 0.5f), c(2 * n, 0.25f);

    vl::setAlloc(1);
    testing::internal::CaptureStderr();
    for (int v = 0; v < 3; ++v) {
        vl::dft(re.data(), im.data(), &fwd);
        vl::dft(re.data(), im.data(), &inv);
        vl::dftC(c.data(), &fwd);
        vl::rft(re.data(), &real);
        vl::hilbert(re.data(), im.data(), &hil);
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    vl::setAlloc(0);
    EXPECT_EQ(trace, "");

    vl::dftFree(&fwd);
    vl::dftFree(&inv);
    vl::rftFree(&real);
    vl::hilbFree(&hil);
}

}  // namespace
