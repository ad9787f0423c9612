// The maximum entropy engine's pieces: its flags, the sizes of its set-up,
// the pairing of hypercomplex components in N-dimensional transforms, zero
// fill and its inverse, windows, and the chi-square whose first points count
// exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "engines/memnd.h"
#include "numeric/hilbert.h"

namespace vl {
namespace {

// A record with its flags parsed from words.
struct Parsed {
    // The members depend on each other: argv points into the strings of words, so words must
    // outlive it and must not grow or be reordered once argv is filled.
    std::unique_ptr<MemNDInfo> mem = memNDAlloc();
    std::vector<std::string> words;
    std::vector<char *> argv;
    int status = 0;
    std::string err;
    explicit Parsed(std::vector<std::string> w) : words(std::move(w)) {
        // The parser gets a command line, so a program name takes the place of argv[0]. It is
        // inserted before the pointers are taken, because inserting moves the strings.
        words.insert(words.begin(), "MEM");
        for (auto &s : words) argv.push_back(s.data());
        vltest::StreamCapture capture;
        status = memNDParms(static_cast<int>(argv.size()), argv.data(), mem.get());
        // The text is copied out here because the capture ends with the constructor.
        err = capture.text();
    }
    ~Parsed() { memNDUnAlloc(mem); }
    const float *conv(int axis) const { return mem->convQ[axis]; }
    const float *deco(int axis) const { return mem->decoQ[axis]; }
};

TEST(MemOptions, WindowParameters) {
    const Parsed sp({"-conv", "SP"});
    EXPECT_EQ(sp.mem->convCode[0], 1);
    EXPECT_EQ(std::vector<float>(sp.conv(0), sp.conv(0) + 3), (std::vector<float>{0.5f, 0.95f, 2.0f}));
    const Parsed q3({"-conv", "SP", "-cQ3", "1"});
    // The window name sets all three parameters, and -cQ3 then replaces the third alone, leaving
    // 0.5 and 0.95.
    EXPECT_EQ(std::vector<float>(q3.conv(0), q3.conv(0) + 3), (std::vector<float>{0.5f, 0.95f, 1.0f}));
    const Parsed sin({"-ndim", "2", "-ccos", "-dsin", "-ydsin", "-dQ1", "0.25", "-ydeco", "EM", "-ydQ1", "3"});
    EXPECT_EQ(sin.conv(0)[0], 0.5f);
    EXPECT_EQ(sin.deco(0)[0], 0.25f);  // -dQ1 is read after -dsin
    EXPECT_EQ(sin.deco(1)[0], 3.0f);
    // -ydeco EM comes after -ydsin and replaces the window chosen for Y, so the code is that of
    // EM.
    EXPECT_EQ(sin.mem->decoCode[1], 2);
    // A FILE window without a following name reads the default file.
    const Parsed file({"-ndim", "2", "-xconv", "FILE", "-ydeco", "FILE", "w.dat"});
    // The word after FILE is another flag here, so it is not taken as a name. The window is still
    // marked as read from a file, and the name stays null.
    EXPECT_EQ(file.mem->convCode[0], 101);
    EXPECT_EQ(file.mem->convFile[0], nullptr);
    EXPECT_STREQ(file.mem->decoFile[1], "w.dat");
    EXPECT_EQ(std::vector<float>(file.deco(1), file.deco(1) + 3), (std::vector<float>{0, 0, 0}));
}

TEST(MemOptions, LaterFlagsWin) {
    // -del sets a whole group of values at once. The -alpha after it changes only its own value,
    // and the rest of the group stays.
    const Parsed del({"-del", "-alpha", "0.5"});
    EXPECT_EQ(del.mem->alpha, 0.5f);
    EXPECT_EQ(del.mem->x0, 10.0f);
    EXPECT_EQ(del.mem->tScale, 0.3f);
    EXPECT_EQ(del.mem->updateMode, 3);
    EXPECT_NE(del.err.find("MEMND: experimental DEL mode."), std::string::npos);
    const Parsed pairs({"-zFact", "2", "-cLim", "3", "-neg", "-pos", "-freq", "-time", "-zero", "-nozero"});
    EXPECT_EQ(pairs.mem->cLim, 3.0f);
    EXPECT_EQ(pairs.mem->memMode, 0);
    EXPECT_EQ(pairs.mem->freqOut, 0);
    EXPECT_EQ(pairs.mem->zeroCorr, 0);
    // Without an axis letter -zf sets X, and -zzf sets Z. Y gets no flag and ends at 2.
    const Parsed zf({"-ndim", "3", "-zf", "1", "-zzf", "3"});
    EXPECT_EQ(zf.mem->zf[0], 1);
    EXPECT_EQ(zf.mem->zf[1], 2);
    EXPECT_EQ(zf.mem->zf[2], 3);
}

TEST(MemOptions, HelpAndBadDimensionCount) {
    const Parsed help({"-help"});
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err.substr(0, 39), "MEMND: ND Maximum Entropy Calculation.\n");
    EXPECT_NE(help.err.find(" -neg              Two Channel (+/-) MEM (Default).\n"), std::string::npos);
    // The line count pins the length of the help text, so adding or removing a help line means
    // changing this number.
    EXPECT_EQ(std::count(help.err.begin(), help.err.end(), '\n'), 70);
    const Parsed five({"-ndim", "5"});
    EXPECT_EQ(five.status, 1);
    // The whole text is compared, so the error must not be followed by the help.
    EXPECT_EQ(five.err, "MEM Error: Bad Dimension Count 5.\n");
}

// A record set up for time-domain sizes (and the given flags).
struct Ready : Parsed {
    int initStatus = 0;
    // The base class parses the flags before this body runs, which matters because flags such as
    // -time change the sizes that memNDInit works out.
    Ready(std::vector<int> t, std::vector<int> f, std::vector<std::string> flags = {}) : Parsed(std::move(flags)) {
        // The dimension count is taken before both vectors are padded with zeros to four axes.
        const int n = static_cast<int>(t.size());
        t.resize(4);
        f.resize(4);
        const int zeros[4] = {};
        const float sw[4] = {1000, 1000, 1000, 1000}, none[4] = {};
        // The status is stored instead of asserted: a fatal gtest assertion cannot be used in a
        // constructor, and one test expects the set-up to fail.
        initStatus = memNDInit(mem.get(), t.data(), f.data(), sw, n, zeros, none, none, zeros, 0, nullptr, nullptr, 0);
    }
};

TEST(MemSetUp, Sizes) {
    const Ready freq({64, 16}, {256, 64});
    ASSERT_EQ(freq.initStatus, 0);
    EXPECT_EQ(freq.mem->oSize[0], 256);
    EXPECT_EQ(freq.mem->oSize[1], 64);
    // Each axis doubles the number of components, since it adds a real and an imaginary part: two
    // axes give 2 * 2 = 4.
    EXPECT_EQ(freq.mem->compCount, 4);
    EXPECT_EQ(freq.mem->tTotal, 1024);
    EXPECT_EQ(freq.mem->fTotal, 16384);
    EXPECT_EQ(freq.mem->maxLen, 256);
    const Ready time({64, 16}, {256, 64}, {"-time"});
    ASSERT_EQ(time.initStatus, 0);
    // Time-domain output is twice the time size on each axis here, 2 * 64 and 2 * 16, so oTotal is
    // 128 * 32 = 4096.
    EXPECT_EQ(time.mem->oSize[0], 128);
    EXPECT_EQ(time.mem->oSize[1], 32);
    EXPECT_EQ(time.mem->oTotal, 4096);
    // A spectrum holds no more time points than spectral points; none at
    // all is refused.
    const Ready narrow({64}, {40});
    EXPECT_EQ(narrow.mem->tSize[0], 40);
    // The capture inside Parsed ends with the parsing, so the message from memNDInit needs this
    // one, which has to exist before the record is built.
    vltest::StreamCapture capture;
    const Ready empty({0}, {64});
    EXPECT_EQ(empty.initStatus, 1);
    EXPECT_NE(capture.text().find("MEM-ND Error: bad sizes for axis X"), std::string::npos);
}

using cd = std::complex<double>;

// Components of an nx x ny array.
struct Planes {
    std::vector<std::vector<float>> c;
    // These point into the vectors of c, so a copied Planes would still refer to the original's
    // data. Entries past count stay null.
    float *p[MEM_MAXCOMP] = {};
    Planes(int count, size_t points) : c(count, std::vector<float>(points)) {
        for (int k = 0; k < count; k++) p[k] = c[k].data();
    }
};

TEST(MemOps, TwoDimensionalTransformPairsComponentsAxisByAxis) {
    // A separable hypercomplex signal a(x) b(y): X complex parts pair
    // components (0, 1) and (2, 3), Y parts (0, 2) and (1, 3).
    constexpr int nx = 8, ny = 4;
    // Time and spectral sizes are equal, so the transform needs no zero fill first.
    const Ready r({nx, ny}, {nx, ny});
    ASSERT_EQ(r.initStatus, 0);
    std::vector<cd> a(nx), b(ny);
    for (int x = 0; x < nx; x++) a[x] = cd(std::cos(0.3 * x * x), std::sin(1.1 * x) + 0.2);
    for (int y = 0; y < ny; y++) b[y] = cd(1.0 + y, 0.5 - y * y);
    Planes s(4, nx * ny);
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            s.c[0][y * nx + x] = float(a[x].real() * b[y].real());
            s.c[1][y * nx + x] = float(a[x].imag() * b[y].real());
            s.c[2][y * nx + x] = float(a[x].real() * b[y].imag());
            s.c[3][y * nx + x] = float(a[x].imag() * b[y].imag());
        }
    MemAxisOps ops[MEM_MAXDIM];
    // Each axis gets the transform made for its own length, 8 for X and 4 for Y.
    for (int i = 0; i < 2; i++) ops[i].dft = r.mem->fwdFT[i].get();
    ndTrans(s.p, ops, r.mem->fSize, 2, MEM_FT, r.mem.get());
    // The system's forward transform: positive exponent, zero at n/2.
    auto transform = [](const std::vector<cd> &v) {
        const size_t n = v.size();
        std::vector<cd> out(n);
        for (size_t k = 0; k < n; k++)
            for (size_t j = 0; j < n; j++) out[(k + n / 2) % n] += v[j] * std::polar(1.0, 2 * M_PI * j * k / n);
        return out;
    };
    const auto A = transform(a), B = transform(b);
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            // The transform of a separable signal is the product of the two 1D transforms. Bit 0
            // of the component number selects the imaginary part in X and bit 1 the one in Y, so
            // component 3 is imaginary in both.
            const double want[4] = {A[x].real() * B[y].real(), A[x].imag() * B[y].real(), A[x].real() * B[y].imag(),
                                    A[x].imag() * B[y].imag()};
            for (int k = 0; k < 4; k++) EXPECT_NEAR(s.c[k][y * nx + x], want[k], 1e-3) << k << " " << x << " " << y;
        }
}

TEST(MemOps, TwoDimensionalHilbertTransformFillsEveryComponent) {
    constexpr int nx = 16, ny = 8;
    const Ready r({nx, ny}, {nx, ny});
    std::vector<float> u(nx), v(ny), hu(nx), hv(ny);
    for (int x = 0; x < nx; x++) u[x] = std::cos(2 * M_PI * 3 * x / nx) + 0.3f * std::cos(2 * M_PI * 5 * x / nx);
    for (int y = 0; y < ny; y++) v[y] = std::cos(2 * M_PI * 2 * y / ny + 0.4);
    HilbInfo h;
    // The 1D references come from the same Hilbert routine used alone. One record serves both
    // lengths, so it is set up again for ny only after the X vector is done.
    hilbInit(&h, nx, 1, 0);
    hilbert(u.data(), hu.data(), &h);
    hilbInit(&h, ny, 1, 0);
    hilbert(v.data(), hv.data(), &h);
    Planes s(4, nx * ny);
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            // Component 0 is the only real input. The transform derives component 1 along X,
            // component 2 along Y, and component 3 from both, which is why the 99 in component 2
            // must disappear.
            s.c[0][y * nx + x] = u[x] * v[y];
            s.c[2][y * nx + x] = 99.0f;  // built again, whatever it held
        }
    MemAxisOps ops[MEM_MAXDIM];
    for (int i = 0; i < 2; i++) ops[i].hilb = &r.mem->hilb[i];
    ndTrans(s.p, ops, r.mem->fSize, 2, MEM_HT, r.mem.get());
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            EXPECT_NEAR(s.c[1][y * nx + x], hu[x] * v[y], 1e-5);
            EXPECT_NEAR(s.c[2][y * nx + x], u[x] * hv[y], 1e-5);
            EXPECT_NEAR(s.c[3][y * nx + x], hu[x] * hv[y], 1e-5);
        }
}

TEST(MemOps, ZeroFillAndItsInverse) {
    const Ready r({5, 3, 2}, {8, 4, 4});
    Planes s(8, 8 * 4 * 4);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-1, 1);
    // The marker 7 fills the space behind the time data, so points that the zero fill fails to
    // clear show up.
    for (auto &c : s.c) std::fill(c.begin(), c.end(), 7.0f);
    std::vector<std::vector<float>> before(8, std::vector<float>(30));
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 30; i++) before[k][i] = s.c[k][i] = u(gen);
    ndZF(s.p, r.mem.get(), r.mem->fSize, 3);
    for (int k = 0; k < 8; k++)
        for (int z = 0; z < 4; z++)
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 8; x++) {
                    const float got = s.c[k][(z * 4 + y) * 8 + x];
                    const bool inside = x < 5 && y < 3 && z < 2;
                    // The fill works in place and moves each point from the packed layout to the
                    // grid: x = 4, y = 2, z = 1 goes from index (3 + 2) * 5 + 4 = 29 to (4 + 2) *
                    // 8 + 4 = 52. Old rows overlap new padding, so a row must be moved before its
                    // old place is cleared or overwritten.
                    EXPECT_EQ(got, inside ? before[k][(z * 3 + y) * 5 + x] : 0.0f) << k << x << y << z;
                }
    ndInvZF(s.p, r.mem->tSize, r.mem->fSize, 3);
    // Only the packed points are compared; what the inverse leaves behind them is not part of the
    // contract tested here.
    for (int k = 0; k < 8; k++) EXPECT_EQ(std::vector<float>(s.c[k].begin(), s.c[k].begin() + 30), before[k]);
}

TEST(MemOps, DividingByAZeroWindowValueGivesZero) {
    const Ready r({3, 2}, {4, 2});
    const float wx[3] = {2, 0, 4}, wy[2] = {1, 0.5f};
    const float *windows[MEM_MAXDIM] = {wx, wy};
    const int lengths[MEM_MAXDIM] = {3, 2};
    Planes s(4, 6);
    for (auto &c : s.c) std::fill(c.begin(), c.end(), 8.0f);
    ndWindow2(s.p, windows, lengths, 2, MEM_DIV, r.mem.get());
    // Each point is divided by the product of its X and Y weights. In the second row 8 / (2 * 0.5)
    // = 8 and 8 / (4 * 0.5) = 4, and the zero X weight gives 0 in both rows.
    for (const auto &c : s.c) EXPECT_EQ(c, (std::vector<float>{4, 0, 2, 8, 0, 4}));
}

TEST(MemChi, FirstPointsCountExactlyOnce) {
    // 1D: 64 points equal to their mock values, var 1: only the first point
    // counts, once, and the sum is halved.
    const Ready one({64}, {64});
    Planes d(2, 64), m(2, 64), g(2, 64);
    // A null window means weight 1 along that axis.
    const float *noWindow[MEM_MAXDIM] = {};
    // The start value cannot be a real chi-square, so a result that was never written through the
    // pointer is noticed.
    float chi = -1;
    EXPECT_FLOAT_EQ(ndChi(d.p, m.p, g.p, one.mem.get(), 1, noWindow, 1.0f, &chi), 0.5f);
    EXPECT_FLOAT_EQ(chi, 0.5f);

    // 2D, 4 x 3: residuals (2, 2) everywhere, var 4, Y weights (1, 0.5, 2).
    // The whole first row and the first point of every row count 1 each;
    // the other points count w^2 (4 + 4) / 4.
    const Ready two({4, 3}, {4, 3});
    Planes d2(4, 12), m2(4, 12), g2(4, 12);
    for (auto &c : d2.c) std::fill(c.begin(), c.end(), 2.0f);
    const float wy[3] = {1.0f, 0.5f, 2.0f};
    const float *windows[MEM_MAXDIM] = {nullptr, wy};
    // The three rows give 4, then 1 + 3 * 0.5 = 2.5, then 1 + 3 * 8 = 25, together 31.5 for one
    // pair of components. Two pairs make 63, and dividing by 4 gives 15.75. The divisor matches
    // the component count, as the 2 does in the 1D case.
    const float perPair = 4 * 1.0f + (1 + 3 * 0.25f * 2) + (1 + 3 * 4.0f * 2);
    EXPECT_FLOAT_EQ(ndChi(d2.p, m2.p, g2.p, two.mem.get(), 2, windows, 4.0f, &chi), 2 * perPair / 4);
    // The gradient is the weighted residual over var, the first row too.
    for (int k = 0; k < 4; k++)
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++) EXPECT_FLOAT_EQ(g2.c[k][y * 4 + x], 2.0f * wy[y] / 4.0f);
}

}  // namespace
}  // namespace vl
