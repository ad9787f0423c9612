// The standard 2D route on hypercomplex (States) data: the X imaginaries
// deleted right after the X transform, then transpose and Y transform,
// against the route that keeps them until the end, and against the peaks
// that the signals put where a closed form says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr int NX = 32;  // complex X points
constexpr int NY = 16;  // complex Y points: 2 NY rows, cosine then sine

struct Signal {
    int kx, ky;  // cycles per vector along X and along Y
    double amplitude;
};

const Signal SIGNALS[] = {{3, 5, 1.0}, {-6, 2, 0.6}};

// States rows: row 2j holds the cosine-modulated FID of Y point j, row
// 2j + 1 the sine-modulated one; whole cycles, so each signal is one bin.
DataSet statesFid() {
    DataSet d = makeData({NX, 2 * NY}, {true, true});
    d.hdr[vl::FD2DPHASE] = 2;
    for (int row = 0; row < 2 * NY; row++) {
        const int t1 = row / 2;
        std::vector<cfloat> x(NX);
        for (const Signal &s : SIGNALS) {
            const double angle = 2 * M_PI * s.ky * t1 / NY;
            const double y = s.amplitude * (row % 2 == 0 ? std::cos(angle) : std::sin(angle));
            for (int t2 = 0; t2 < NX; t2++) x[t2] += y * std::polar(1.0, 2 * M_PI * s.kx * t2 / NX);
        }
        d.vectors.push_back(joined(x));
    }
    return d;
}

// The real spectrum after either route: NX rows (X frequencies) of NY
// points (Y frequencies).
std::vector<float> spectrum(const TempDir &dir, const std::string &name) {
    const Output o = readOutput(dir, name);
    EXPECT_EQ(o.get(vl::NDSIZE, 1), NY) << name;
    EXPECT_EQ(o.get(vl::NDSIZE, 2), NX) << name;
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 1.0f) << name;
    EXPECT_EQ(o.data.size(), size_t(NX * NY)) << name;
    return o.data;
}

TEST(StatesRoute, DeletingXImaginariesFirstGivesOnePeakPerSignal) {
    TempDir dir;
    writeData(dir, "fid", statesFid());
    const std::string ps = " | vorlund -fn PS -p0 0 -p1 0 -di";
    RUN_OK(dir, "vorlund -in fid -fn FT -auto" + ps + " | vorlund -fn TP | vorlund -fn FT -auto" + ps + " -out early");
    RUN_OK(dir, "vorlund -in fid -fn FT -auto | vorlund -fn TP | vorlund -fn FT -auto" + ps +
                    " | vorlund -fn NULL -xi -out late");
    const std::vector<float> early = spectrum(dir, "early"), late = spectrum(dir, "late");
    ASSERT_EQ(early.size(), late.size());

    // The forward transform puts frequency k at n/2 - k, unscaled: each
    // signal is one point of height amplitude x NX x NY, nothing else is
    // there (a quadrature image would sit at NY/2 + ky).
    std::vector<float> want(NX * NY, 0.0f);
    for (const Signal &s : SIGNALS)
        want[(NX / 2 - s.kx) * NY + NY / 2 - s.ky] = static_cast<float>(s.amplitude * NX * NY);
    const double tolerance = 1e-3 * NX * NY;
    expectNear(early, want, tolerance, "imaginaries deleted after the X transform");
    expectNear(late, want, tolerance, "imaginaries kept to the end");
}

TEST(StatesRoute, DeletedXImaginariesLeaveYComplexAndTheStreamAsLongAsItsHeader) {
    TempDir dir;
    writeData(dir, "fid", statesFid());
    RUN_OK(dir, "vorlund -in fid -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di -out half");
    const Output o = readOutput(dir, "half");
    // Half as many vectors, each the real parts of X of one row pair: the
    // real and the imaginary part of Y.
    EXPECT_EQ(o.get(vl::NDSIZE, 2), NY);
    EXPECT_EQ(o.get(vl::NDQUADFLAG, 1), 1.0f);
    EXPECT_EQ(o.get(vl::NDQUADFLAG, 2), 0.0f);
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 0.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(o.hdr.data()), NY);
    EXPECT_EQ(o.data.size(), size_t(NY * 2 * NX));
}

}  // namespace
