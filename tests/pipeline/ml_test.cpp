// ML on data the tests write: the map's maximum where the zero-filled
// Fourier transform peaks, in 1D and on a hypercomplex plane, the output
// header with and without -sw, window files applied to the model (a 2D
// kernel for X as well as two 1D ones), the phase search, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// 64 complex points of exp((2 pi i k / 128 - 0.03) t - i phase): a model
// of zero-order phase p0 is exp(-i p0) times one of phase 0.
DataSet exponential(int k, double phaseDeg = 0.0) {
    DataSet d = makeData({64}, {true});
    d.set(vl::NDOBS, 1, 600.0);
    d.set(vl::NDCAR, 1, 4.7);
    d.set(vl::NDSW, 1, 6000.0);
    std::vector<cfloat> c(64);
    for (int t = 0; t < 64; t++) c[t] = std::exp(cfloat(-0.03 * t, 2 * M_PI * k * t / 128.0 - phaseDeg * M_PI / 180));
    d.vectors.push_back(joined(c));
    return d;
}

size_t argmax(const std::vector<float> &v) { return std::max_element(v.begin(), v.end()) - v.begin(); }

TEST(MlFunction, MaximumWhereTheTransformPeaks) {
    vltest::TempDir dir;
    for (int k : {17, -40}) {
        writeData(dir, "fid.dat", exponential(k));
        RUN_OK(dir, "vorlund -in fid.dat -fn ML -out ml.dat -ov");
        RUN_OK(dir, "vorlund -in fid.dat -fn ZF | vorlund -fn FT -out ft.dat -ov");
        const Output ml = readOutput(dir, "ml.dat");
        const Output ft = readOutput(dir, "ft.dat");
        ASSERT_EQ(ml.data.size(), 128u);
        EXPECT_EQ(argmax(ml.data), argmax(ft.vector(0, 256))) << k;
        EXPECT_EQ(argmax(ml.data), size_t(64 - k)) << k;
        EXPECT_EQ(ml.get(vl::NDSIZE, 1), 128.0f);
        EXPECT_EQ(ml.get(vl::NDFTFLAG, 1), 1.0f);
        EXPECT_EQ(ml.get(vl::FDQUADFLAG), 1.0f);
        EXPECT_EQ(ml.get(vl::NDAPOD, 1), 64.0f);
        // Calibrated as the full 128-point spectrum, as the transform is.
        EXPECT_EQ(ml.get(vl::NDCENTER, 1), ft.get(vl::NDCENTER, 1));
        EXPECT_FLOAT_EQ(ml.get(vl::NDORIG, 1), ft.get(vl::NDORIG, 1));
    }
}

TEST(MlFunction, OutputRegionWithAndWithoutSw) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", exponential(17));
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -fx1 33 -fxn -1 -out full.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -fx1 33 -fxn -1 -sw -out sw.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -nobase -out all.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -nobase -fx1 33 -fxn 64 -out part.dat -ov");
    const Output full = readOutput(dir, "full.dat"), sw = readOutput(dir, "sw.dat");
    // -1 is the last point: 33 .. 128.
    EXPECT_EQ(full.data.size(), 96u);
    EXPECT_EQ(full.get(vl::NDSIZE, 1), 96.0f);
    EXPECT_EQ(full.get(vl::NDX1, 1), 0.0f);
    EXPECT_EQ(full.get(vl::NDSW, 1), 6000.0f);
    EXPECT_EQ(sw.get(vl::NDX1, 1), 33.0f);
    EXPECT_EQ(sw.get(vl::NDXN, 1), 128.0f);
    EXPECT_EQ(sw.get(vl::NDAPOD, 1), 48.0f);
    EXPECT_FLOAT_EQ(sw.get(vl::NDSW, 1), 6000.0f * 96 / 128);
    // Without the offset correction a region's map is the same points of
    // the whole map.
    const Output all = readOutput(dir, "all.dat"), part = readOutput(dir, "part.dat");
    EXPECT_EQ(part.data, std::vector<float>(all.data.begin() + 32, all.data.begin() + 64));
}

// 32 complex X points by 8 complex Y points as 16 interleaved rows.
DataSet plane(int kx, int ky) {
    DataSet d = makeData({32, 16}, {true, true});
    for (int y = 0; y < 8; y++) {
        const double wy = 2 * M_PI * ky * y / 16.0, ey = std::exp(-0.05 * y);
        for (int part = 0; part < 2; part++) {
            std::vector<cfloat> row(32);
            for (int x = 0; x < 32; x++)
                row[x] = std::exp(cfloat(-0.04 * x, 2 * M_PI * kx * x / 64.0)) * ey *
                         (part == 0 ? std::cos(wy) : std::sin(wy));
            d.vectors.push_back(joined(row));
        }
    }
    return d;
}

TEST(MlFunction, PlaneMaximumAndSizes) {
    vltest::TempDir dir;
    writeData(dir, "plane.dat", plane(9, -3));
    RUN_OK(dir, "vorlund -in plane.dat -fn ML -ndim 2 -out ml.dat -ov");
    const Output ml = readOutput(dir, "ml.dat");
    // 8 complex Y points give a 16-point Y axis.
    ASSERT_EQ(ml.data.size(), 64u * 16u);
    EXPECT_EQ(ml.get(vl::NDSIZE, 1), 64.0f);
    EXPECT_EQ(ml.get(vl::NDSIZE, 2), 16.0f);
    EXPECT_EQ(ml.get(vl::NDFTFLAG, 2), 1.0f);
    EXPECT_EQ(ml.get(vl::NDQUADFLAG, 2), 1.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(ml.hdr.data()), 16);
    const size_t at = argmax(ml.data);
    EXPECT_EQ(at % 64, size_t(32 - 9));
    EXPECT_EQ(at / 64, size_t(8 - -3));
}

TEST(MlFunction, CubeMaximumAndSizes) {
    vltest::TempDir dir;
    // On the grid of the 32 x 16 x 16 output.
    writeData(dir, "cube.dat", hypercomplexCube({16, 8, 8, 5, -3, 4, 32, 16, 16}));
    RUN_OK(dir, "vorlund -in cube.dat -fn ML -ndim 3 -out ml.dat -ov");
    const Output ml = readOutput(dir, "ml.dat");
    ASSERT_EQ(ml.data.size(), 32u * 16u * 16u);
    EXPECT_EQ(ml.get(vl::NDSIZE, 3), 16.0f);
    EXPECT_EQ(ml.get(vl::NDFTFLAG, 3), 1.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(ml.hdr.data()), 16 * 16);
    const size_t at = argmax(ml.data);
    EXPECT_EQ(at % 32, size_t(16 - 5));
    EXPECT_EQ(at / 32 % 16, size_t(8 - -3));
    EXPECT_EQ(at / 512, size_t(8 - 4));
}

// A window file of the given sizes and values (X fastest).
void writeWindow(const vltest::TempDir &dir, const std::string &name, std::vector<int> sizes,
                 const std::vector<float> &values) {
    DataSet w = makeData(sizes, std::vector<bool>(sizes.size(), false));
    std::vector<float> data(values);
    vltest::writeVl(dir.file(name), w.hdr, data);
}

TEST(MlFunction, WindowKernelsWeightTheModel) {
    vltest::TempDir dir;
    writeData(dir, "plane.dat", plane(9, -3));
    std::vector<float> wx(32), wy(8), wxy;
    for (int x = 0; x < 32; x++) wx[x] = std::exp(-0.02f * x);
    for (int y = 0; y < 8; y++) wy[y] = 1.0f - 0.1f * y;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 32; x++) wxy.push_back(wx[x] * wy[y]);
    writeWindow(dir, "wx.dat", {32}, wx);
    writeWindow(dir, "wy.dat", {8}, wy);
    writeWindow(dir, "wxy.dat", {32, 8}, wxy);
    RUN_OK(dir, "vorlund -in plane.dat -fn ML -ndim 2 -out none.dat -ov");
    RUN_OK(dir, "vorlund -in plane.dat -fn ML -ndim 2 -xwName wx.dat -ywName wy.dat -out pair.dat -ov");
    RUN_OK(dir, "vorlund -in plane.dat -fn ML -ndim 2 -wName wxy.dat -out joint.dat -ov");
    const Output none = readOutput(dir, "none.dat"), pair = readOutput(dir, "pair.dat");
    const Output joint = readOutput(dir, "joint.dat");
    // A kernel over X and Y weights the model as the two 1D kernels of
    // which it is the product do.
    expectNear(joint.data, pair.data, 1e-4, "2D kernel");
    EXPECT_GT(std::abs(pair.data[argmax(pair.data)] - none.data[argmax(none.data)]), 1e-3);

    // Kernels must match the data and the axes they cover.
    writeWindow(dir, "short.dat", {31}, std::vector<float>(31, 1.0f));
    const struct {
        const char *flags;
        const char *message;
    } cases[] = {
        {"-wName short.dat", "Error: Window Size Mismatch. Window: 31 Data: 32"},
        {"-wName wxy.dat -ywName wy.dat", "Error: Window Size Mismatch. Window: 8 Data: 0"},
        {"-ywName wxy.dat", "Error: Too Many Dimensions in Window File wxy.dat"},
        {"-wName missing.dat", "ML-ND Error reading kernel file missing.dat"},
    };
    for (const auto &c : cases) {
        const std::string command = std::string("vorlund -in plane.dat -fn ML -ndim 2 ") + c.flags + " -out o.dat -ov";
        const auto r = runIn(dir, command);
        EXPECT_NE(r.status, 0) << command;
        EXPECT_TRUE(vltest::has(r.err, c.message)) << command << "\n" << r.err;
    }
}

// At every output frequency the map is what a least-squares fit of the
// windowed model exp(-i w j) to the data explains (the drop of the RMS),
// less the mean of the third of the values of smallest magnitude; with
// -useAmp it is the fitted amplitude. A falling window shows the kernel's
// direction.
TEST(MlFunction, OneDimensionalMapIsTheWindowedFitAtEachFrequency) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", exponential(17, 25.0));
    std::vector<float> w(64);
    for (int j = 0; j < 64; j++) w[j] = 1.0f - j / 80.0f;
    writeWindow(dir, "w.dat", {64}, w);
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -wName w.dat -out map.dat");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -wName w.dat -useAmp -out amp.dat");
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, data = read('fid.dat')
hw, w = read('w.dat')
hm, got = read('map.dat')
ha, amp = read('amp.dat')
n, F = 64, 128
j = np.arange(n)
rms0 = np.sqrt(np.mean(data ** 2))
drops, amps = [], []
for f in range(1, F + 1):
    omega = (f - (F // 2 + 1)) * 2 * np.pi / F
    model = np.concatenate([np.cos(omega * j) * w, -np.sin(omega * j) * w])
    s = data @ model / (model @ model)
    amps.append(s)
    drops.append(rms0 - np.sqrt(np.mean((data - s * model) ** 2)))
drops = np.array(drops)
base = drops[np.argsort(np.abs(drops), kind='stable')][:int(F * 0.333)].mean()
check('map', got, drops - base, 1e-4)
check('amplitudes', amp, amps, 1e-4)
)PY");
}

TEST(MlFunction, PhaseSearchFindsThePhase) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", exponential(17, 40.0));
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -useAmp -out zero.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -useAmp -p0 40 -out forty.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -useAmp -p0 all -out all.dat -ov");
    RUN_OK(dir, "vorlund -in fid.dat -fn ML -useAmp -p0 0 20 40 60 -trials 3 -out trials.dat -ov");
    const Output zero = readOutput(dir, "zero.dat"), forty = readOutput(dir, "forty.dat");
    const Output all = readOutput(dir, "all.dat"), trials = readOutput(dir, "trials.dat");
    const size_t peak = 64 - 17;
    EXPECT_EQ(argmax(forty.data), peak);
    EXPECT_GT(forty.data[peak], zero.data[peak]);
    EXPECT_FLOAT_EQ(all.data[peak], forty.data[peak]);
    // Trial 0 with a phase list scores the exact frequency; jittered trials
    // score less, so their mean is below it but the peak stays.
    EXPECT_EQ(argmax(trials.data), peak);
    EXPECT_LT(trials.data[peak], forty.data[peak]);
}

TEST(MlFunction, RefusesBadOptions) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", exponential(17));
    const struct {
        const char *flags;
        const char *message;
    } cases[] = {
        {"-ndim 4", "ML-ND Error: Maximum Dim Count is 3."},
        {"-ndim 0", "ML-ND Error: Unsupported Dimension Count 0."},
        {"-ndim 2", "ML-ND Error: Negative or Zero TSIZE or FSIZE."},
        {"-xfSize 0", "ML-ND Error: Negative or Zero TSIZE or FSIZE."},
    };
    for (const auto &c : cases) {
        const std::string command = std::string("vorlund -in fid.dat -fn ML ") + c.flags + " -out o.dat -ov";
        const auto r = runIn(dir, command);
        EXPECT_NE(r.status, 0) << command;
        EXPECT_TRUE(vltest::has(r.err, c.message)) << command << "\n" << r.err;
    }
}

}  // namespace
}  // namespace functest
