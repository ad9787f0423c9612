// Noise of a data file: Gaussian noise of known sigma, the band of rows that
// is read, the lower middle of an even count, and an unreadable file.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "capture.h"
#include "core/dataio.h"
#include "engines/estnoise.h"
#include "testutil.h"
#include "vlfile.h"

namespace vl {
namespace {

// A 2D real file whose row r (1-based) holds Gaussian noise of sigma(r).
template <typename Sigma>
std::string noiseFile(const vltest::TempDir &dir, int nx, int ny, Sigma sigma, unsigned seed = 7) {
    vltest::Shape s;
    s.x = nx;
    s.y = ny;
    std::vector<uint8_t> bytes;
    vltest::append(bytes, vltest::makeHeader(s));
    std::mt19937 gen(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> row(nx);
    for (int r = 1; r <= ny; r++) {
        for (float &v : row) v = sigma(r) * normal(gen);
        vltest::append(bytes, row);
    }
    const std::string path = dir.file("noise.dat");
    vltest::writeBytes(path, bytes);
    return path;
}

float estimate(const std::string &path) {
    float noise = -1;
    EXPECT_EQ(estNoise(path.c_str(), &noise), 0);
    return noise;
}

TEST(EstNoise, GaussianNoiseOfKnownSigma) {
    vltest::TempDir dir;
    EXPECT_NEAR(estimate(noiseFile(dir, 512, 300, [](int) { return 2.5f; })), 2.5f, 0.15f);
    EXPECT_NEAR(estimate(noiseFile(dir, 256, 40, [](int) { return 0.01f; })), 0.01f, 0.0008f);
}

TEST(EstNoise, LargeFilesUseTheBandFromAQuarterToThreeEighths) {
    vltest::TempDir dir;
    // ny = 128: rows 32 .. 48 are quiet, every other row loud.
    EXPECT_NEAR(estimate(noiseFile(dir, 256, 128, [](int r) { return r >= 32 && r <= 48 ? 1.0f : 100.0f; })), 1.0f,
                0.1f);
    // ny = 1024: rows 256 .. 384.
    EXPECT_NEAR(estimate(noiseFile(dir, 64, 1024, [](int r) { return r >= 256 && r <= 384 ? 3.0f : 300.0f; })), 3.0f,
                0.3f);
    // ny = 100: every row counts, and most are loud.
    EXPECT_GT(estimate(noiseFile(dir, 64, 100, [](int r) { return r <= 30 ? 1.0f : 100.0f; })), 50.0f);
}

TEST(EstNoise, EvenRowCountTakesTheLowerMiddle) {
    vltest::TempDir dir;
    const float noise = estimate(noiseFile(dir, 4096, 4, [](int r) { return float(r); }));
    EXPECT_NEAR(noise, 2.0f, 0.15f);
}

TEST(EstNoise, UnreadableFileKeepsTheSwapFlag) {
    vltest::TempDir dir;
    const int before = getByteSwapFlag();
    float noise = 5;
    vltest::StreamCapture err;
    EXPECT_NE(estNoise(dir.file("missing.dat").c_str(), &noise), 0);
    EXPECT_NE(err.text().find("EstNoise error reading header in"), std::string::npos);
    EXPECT_EQ(getByteSwapFlag(), before);
}

}  // namespace
}  // namespace vl
