// The README's guide from a spectrometer's files to a spectrum: each example
// command block runs as written on the shared vendor data, and its result is
// checked against what the chemistry of the sample and the guide say.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// The shell block that follows "<!-- guide-example: name -->" in the README.
std::string example(const std::string &name) {
    const char *source = std::getenv("VL_SOURCE");
    if (!source) return "";
    const std::string readme = readText(std::string(source) + "/README.md");
    const size_t mark = readme.find("<!-- guide-example: " + name + " -->");
    if (mark == std::string::npos) return "";
    const size_t open = readme.find("```sh\n", mark);
    const size_t close = readme.find("```", open + 6);
    if (open == std::string::npos || close == std::string::npos) return "";
    return readme.substr(open + 6, close - open - 6);
}

// Runs an example in `dir` with D set to the shared test data.
void runExample(const TempDir &dir, const std::filesystem::path &data, const std::string &name) {
    const std::string block = example(name);
    ASSERT_FALSE(block.empty()) << "no example " << name << " in the README";
    writeText(dir.file("example.sh"), "set -e\n" + block);
    const RunResult r =
        run("cd " + shellQuote(dir.path().string()) + " && D=" + shellQuote(data.string()) + " sh example.sh");
    ASSERT_EQ(r.status, 0) << block << r.err;
}

// A spectrum file: its header, and point i (1-based) of X in ppm.
struct Spectrum {
    VlData file;
    int x = 0, rows = 0;
    bool complexX = false;
    double ppm(int dim, int i, int n) const {
        const auto *h = file.hdr.data();
        const double sw = vl::getParm(h, vl::NDSW, dim), obs = vl::getParm(h, vl::NDOBS, dim);
        const double orig = vl::getParm(h, vl::NDORIG, dim);
        return (orig + (n - i) * sw / n) / obs;
    }
    std::complex<double> at(int row, int i) const {
        const size_t base = size_t(row) * x * (complexX ? 2 : 1);
        return {file.data[base + i], complexX ? file.data[base + x + i] : 0.0};
    }
};

Spectrum load(const std::string &path) {
    Spectrum s;
    s.file = readVl(path);
    const auto *h = s.file.hdr.data();
    s.x = static_cast<int>(vl::getParm(h, vl::NDSIZE, 1));
    s.complexX = vl::getParm(h, vl::FDQUADFLAG, 0) != 1.0f;
    s.rows = static_cast<int>(s.file.data.size() / (size_t(s.x) * (s.complexX ? 2 : 1)));
    return s;
}

// The ppm of the point of largest magnitude in a row.
double tallestPpm(const Spectrum &s, int row = 0) {
    int best = 0;
    for (int i = 1; i < s.x; i++)
        if (std::abs(s.at(row, i)) > std::abs(s.at(row, best))) best = i;
    return s.ppm(1, best + 1, s.x);
}

TEST(Guide, Bruker1DAspirinMethylIsTheTallestLine) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    runExample(dir, data, "bruker-1d");
    const Spectrum s = load(dir.file("aspirin.ft1"));
    EXPECT_FALSE(s.complexX);
    EXPECT_NEAR(tallestPpm(s), 2.29, 0.03);
    // Phased to absorption: the lines are positive, the baseline about 0.
    double sum = 0, sumAbs = 0;
    for (float v : s.file.data) sum += v, sumAbs += std::abs(v);
    EXPECT_GT(sum / sumAbs, 0.9);
}

TEST(Guide, BrukerPseudo2DInversionRecoveryChangesSign) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    runExample(dir, data, "bruker-pseudo-2d");
    const Spectrum s = load(dir.file("ir.ft2"));
    ASSERT_EQ(s.rows, 10);
    int line = 0;
    for (int i = 1; i < s.x; i++)
        if (std::abs(s.at(0, i)) > std::abs(s.at(0, line))) line = i;
    EXPECT_NEAR(s.ppm(1, line + 1, s.x), 3.46, 0.03);
    // The line as a multiple of the fully relaxed one (10 s): recovered
    // after 1 s and longer, inverted after 0.5 s and shorter.
    const auto ref = s.at(0, line);
    for (int row = 0; row < s.rows; row++) {
        const double along = std::real(s.at(row, line) * std::conj(ref)) / std::norm(ref);
        if (row <= 5)
            EXPECT_GT(along, 0.3) << "row " << row;
        else
            EXPECT_LT(along, -0.3) << "row " << row;
    }
}

TEST(Guide, Varian2DCosyDiagonalRunsTheRightWay) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    runExample(dir, data, "varian-2d");
    const Spectrum s = load(dir.file("cosy.ft2"));
    ASSERT_EQ(s.rows, static_cast<int>(vl::getParm(s.file.hdr.data(), vl::NDSIZE, 2)));
    // Along the diagonal (equal ppm on both axes) against the same band
    // mirrored about the F1 carrier, where a wrong F1 sign puts it.
    const double carrier = vl::getParm(s.file.hdr.data(), vl::NDCAR, 2);
    double diagonal = 0, mirrored = 0;
    for (int row = 0; row < s.rows; row++) {
        const double y = s.ppm(2, row + 1, s.rows);
        for (int i = 0; i < s.x; i++) {
            const double x = s.ppm(1, i + 1, s.x), v = std::abs(s.at(row, i));
            if (std::abs(y - x) < 0.03) diagonal += v;
            if (std::abs(y - (2 * carrier - x)) < 0.03) mirrored += v;
        }
    }
    EXPECT_GT(diagonal, 10 * mirrored);
}

TEST(Guide, JeolRutinSolventLines) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    runExample(dir, data, "jeol-1d");
    const Spectrum s = load(dir.file("rutin.ft1"));
    EXPECT_NEAR(tallestPpm(s), 2.46, 0.03);  // DMSO-d5
}

}  // namespace
