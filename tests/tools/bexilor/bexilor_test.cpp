// bexilor on spectra made here: components, residuals, scores and loadings
// against numpy's singular value decomposition of the same matrix, the
// report, rank estimation and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numpyref.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

constexpr int kX = 32, kY = 12;

// Two smooth components and a little noise: row y, column x.
std::vector<float> rankTwo(int nx, int ny, unsigned seed, double noise = 1e-3) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, noise);
    std::vector<float> v;
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++)
            v.push_back(static_cast<float>(5 * std::exp(-0.5 * std::pow((x - 10.0) / 3, 2)) * (1 + 0.3 * y) +
                                           2 * std::exp(-0.5 * std::pow((x - 22.0) / 2, 2)) * std::cos(0.5 * y) +
                                           n(gen)));
    return v;
}

void writePlane(const TempDir &dir, const std::string &name, const std::vector<float> &data, int nx, int ny) {
    Shape s;
    s.x = nx;
    s.y = ny;
    s.stream = false;
    writeVl(dir.file(name), makeHeader(s), data);
}

std::vector<double> toDoubles(const std::vector<float> &v) { return {v.begin(), v.end()}; }

// Report rows: the numbers of each line that starts with a blank.
std::vector<std::vector<double>> reportRows(const std::string &out) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != ' ') continue;
        std::istringstream words(line);
        std::vector<double> values;
        for (double v; words >> v;) values.push_back(v);
        rows.push_back(values);
    }
    return rows;
}

void expectClose(const std::vector<float> &got, const std::vector<double> &want, double tol, const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) ASSERT_NEAR(got[i], want[i], tol) << what << " " << i;
}

TEST(Bexilor, TwoDimensionalComponentsAgainstSVD) {
    TempDir dir;
    const std::vector<float> data = rankTwo(kX, kY, 3);
    writePlane(dir, "d.ft2", data, kX, kY);
    writeDoubles(dir.file("d.f64"), toDoubles(data));
    const RunResult r = runIn(dir,
                              "bexilor -in d.ft2 -nc 2 -itmax 2000 -conv 1e-10 -pca comp%d.ft2 -res res%d.ft2 "
                              "-score s.ft2 -load l.ft2 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    // numpy: X is kY rows (variables) of kX columns (objects); the SVD's
    // rank-one terms are the components, v the score direction, u the
    // loading direction.
    const std::vector<double> ref = numpyResult(dir, R"py(
X = np.fromfile("d.f64").reshape(12, 32)
u, s, vt = np.linalg.svd(X, full_matrices=False)
c1 = s[0] * np.outer(u[:, 0], vt[0])
c2 = s[1] * np.outer(u[:, 1], vt[1])
res2 = X - c1 - c2
def var(a):
    a = a.ravel()
    return (np.sum(a * a) - np.sum(a) ** 2 / a.size) / a.size
out = list(c1.ravel()) + list(c2.ravel()) + list(res2.ravel()) + list(np.abs(u[:, 0])) + list(np.abs(u[:, 1]))
out += list(np.abs(s[0] * vt[0])) + [var(X), var(X - c1), var(res2)]
np.asarray(out, float).tofile("result.f64")
)py");
    const size_t n = kX * kY;
    ASSERT_EQ(ref.size(), 3 * n + 2 * kY + kX + 3);
    expectClose(readVl(dir.file("comp1.ft2")).data, {ref.begin(), ref.begin() + n}, 2e-3, "component 1");
    expectClose(readVl(dir.file("comp2.ft2")).data, {ref.begin() + n, ref.begin() + 2 * n}, 2e-3, "component 2");
    expectClose(readVl(dir.file("res2.ft2")).data, {ref.begin() + 2 * n, ref.begin() + 3 * n}, 2e-3, "residual 2");

    // Loadings: kY values per component, unit length; scores kX values.
    const VlData load = readVl(dir.file("l.ft2")), score = readVl(dir.file("s.ft2"));
    ASSERT_EQ(load.data.size(), 2u * kY);
    ASSERT_EQ(score.data.size(), 2u * kX);
    EXPECT_EQ(load.axis(AxisWord::SIZE, 1), kY);
    EXPECT_EQ(score.axis(AxisWord::SIZE, 1), kX);
    std::vector<float> absLoad, absScore;
    for (float v : load.data) absLoad.push_back(std::fabs(v));
    for (int i = 0; i < kX; i++) absScore.push_back(std::fabs(score.data[i]));
    expectClose(absLoad, {ref.begin() + 3 * n, ref.begin() + 3 * n + 2 * kY}, 1e-3, "loadings");
    expectClose(absScore, {ref.begin() + 3 * n + 2 * kY, ref.begin() + 3 * n + 2 * kY + kX}, 2e-3, "scores");

    // Report: the data's variance, then each residual's, and the share of
    // the variance each component explains.
    const auto rows = reportRows(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    const double v0 = ref[3 * n + 2 * kY + kX], v1 = ref[3 * n + 2 * kY + kX + 1], v2 = ref[3 * n + 2 * kY + kX + 2];
    EXPECT_NEAR(rows[0][2], v0, 1e-3 * v0);
    EXPECT_NEAR(rows[1][2], v1, 1e-3 * v0);
    EXPECT_NEAR(rows[2][2], v2, 1e-3 * v0);
    EXPECT_NEAR(rows[1][6], (v0 - v1) / v0 * 100, 0.05);
    EXPECT_NEAR(rows[2][6], (v1 - v2) / v0 * 100, 0.05);
    EXPECT_TRUE(has(r.out, "# 2D PCA of d.ft2 X(1,32) Y(1,12).\n# 32 Objects, 12 Variables.\n")) << r.out;
    EXPECT_TRUE(
        has(r.out,
            "# Starting Point Mode: First Vector.\n\nVARS   COMP ITER VAR    MAX    CHI2    PCHI     EXPL    SIG\n"
            "FORMAT %3d  %3d  %8e    %8e    %8.3f   %7.3f    %7.2f   %s\n\n"))
        << r.out;
}

TEST(Bexilor, PlaneSeriesWithCentringAgainstSVD) {
    // Three planes of 8 x 4: the objects are the 32 points of a plane, the
    // variables the planes; centred per plane.
    TempDir dir;
    std::vector<float> all = rankTwo(32, 3, 9, 0.05);
    std::vector<double> matrix;
    for (int z = 0; z < 3; z++) {
        const std::vector<float> plane(all.begin() + 32 * z, all.begin() + 32 * (z + 1));
        writePlane(dir, "p" + std::to_string(z + 1) + ".ft2", plane, 8, 4);
        matrix.insert(matrix.end(), plane.begin(), plane.end());
    }
    writeDoubles(dir.file("d.f64"), matrix);
    const RunResult r = runIn(dir,
                              "bexilor -in p%d.ft2 -center -nc 1 -itmax 2000 -conv 1e-10 -load l.ft2 "
                              "-res r%d.ft2 -maxvec 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<double> ref = numpyResult(dir, R"py(
X = np.fromfile("d.f64").reshape(3, 32)
m = X.mean(axis=1, keepdims=True)
C = X - m
u, s, vt = np.linalg.svd(C, full_matrices=False)
res = C - s[0] * np.outer(u[:, 0], vt[0]) + m
np.asarray(list(np.abs(u[:, 0])) + list(res[0]), float).tofile("result.f64")
)py");
    ASSERT_EQ(ref.size(), 3u + 32u);
    std::vector<float> absLoad;
    for (float v : readVl(dir.file("l.ft2")).data) absLoad.push_back(std::fabs(v));
    expectClose(absLoad, {ref.begin(), ref.begin() + 3}, 1e-3, "loadings");
    // The residual file holds the first plane of the region, in data units.
    expectClose(readVl(dir.file("r1.ft2")).data, {ref.begin() + 3, ref.end()}, 2e-3, "residual plane");
    EXPECT_TRUE(has(r.out, "# 3D PCA of p%d.ft2 X(1,8) Y(1,4) Z(1,3).\n# 32 Objects, 3 Variables.\n")) << r.out;
    EXPECT_TRUE(has(r.out, "# Centered: Yes Scaled: No.\n")) << r.out;
    EXPECT_TRUE(has(r.out, "# Starting Point Mode: Maximum Value.\n")) << r.out;
}

TEST(Bexilor, ComponentCountsAndRankEstimate) {
    TempDir dir;
    writePlane(dir, "d.ft2", rankTwo(kX, kY, 5, 0.01), kX, kY);
    // The program ends with status 0 even after its own errors, so a
    // status of its own means it crashed. Every report has the data's row
    // first, then one row per component reported.
    // No test: rank 0; the one component analysed is not significant, so
    // only the data's row is reported.
    RunResult r = runIn(dir, "bexilor -in d.ft2 -nc 0 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = reportRows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_TRUE(has(r.out, " U\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Rank: 0 Residual Test: No Test.")) << r.out;
    // -nc 3 with two extra: five components.
    r = runIn(dir, "bexilor -in d.ft2 -nc 3 -extra 2 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(reportRows(r.out).size(), 6u) << r.out;
    // A test without rank estimation: every row of the two components says
    // "Y" after its seven numbers.
    r = runIn(dir, "bexilor -in d.ft2 -nc 2 -maxres -thresh 0.05 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    rows = reportRows(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    for (const auto &row : rows) EXPECT_EQ(row.size(), 7u);
    EXPECT_EQ(r.out.find(" N\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" U\n"), std::string::npos) << r.out;
    // Rank estimation with the maximum residual: two components leave only
    // noise of 0.01 inside a threshold of 0.1; the third residual is not
    // significant and ends the analysis unreported.
    r = runIn(dir, "bexilor -in d.ft2 -rank -nc 4 -maxres -thresh 0.1 -res res%d.ft2 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    rows = reportRows(r.out);
    EXPECT_TRUE(has(r.out, "# PCA Rank Estimate: 2\n")) << r.out;
    EXPECT_EQ(rows.size(), 3u) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("res2.ft2")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("res3.ft2")));
}

TEST(Bexilor, RegionsMasksAndStreams) {
    TempDir dir;
    const std::vector<float> data = rankTwo(kX, kY, 7);
    writePlane(dir, "d.ft2", data, kX, kY);
    // A reversed region is swapped and clamped; its limits show in the report.
    RunResult r = runIn(dir, "bexilor -in d.ft2 -reg 20 5 2 40 -nc 1 -res r%d.ft2 2>/dev/null");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, " X(5,20) Y(2,12).\n# 16 Objects, 11 Variables.\n")) << r.out;
    // The whole real stream on standard input with a mask of zeros and ones:
    // component and residual add up to the masked data.
    std::vector<float> mask(kX * kY, 1.0f);
    for (int i = 0; i < kX * kY; i += 3) mask[i] = 0.0f;
    writePlane(dir, "mask.ft2", mask, kX, kY);
    r = runIn(dir, "bexilor -nc 1 -mask mask.ft2 -pca c%d.ft2 -res r%d.ft2 < d.ft2 2>/dev/null");
    ASSERT_EQ(r.status, 0);
    const VlData c = readVl(dir.file("c1.ft2")), res = readVl(dir.file("r1.ft2"));
    ASSERT_EQ(c.data.size(), mask.size());
    ASSERT_EQ(res.data.size(), mask.size());
    for (size_t i = 0; i < mask.size(); i++) ASSERT_NEAR(c.data[i] + res.data[i], data[i] * mask[i], 1e-4) << i;
    // A region of a stream needs -in.
    r = runIn(dir, "bexilor -reg 1 4 < d.ft2");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "PCA Error: region selection requires -in option.\n")) << r.err;
}

TEST(Bexilor, Refusals) {
    TempDir dir;
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"-in a%d%d.ft2", "PCA Error: 4D data or template is not supported.\n"},
        {"-in none.ft2", "PCA Error opening input file none.ft2\n"},
        {"-in none%03d.ft2", "PCA Error Finding input for none%03d.ft2\n"},
        {"-help", "PCA error extracting command arguments.\n"},
    };
    for (const Case &c : cases) {
        const RunResult r = runIn(dir, std::string("bexilor ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << "\n" << r.err;
    }
    EXPECT_TRUE(has(runIn(dir, "bexilor").out, "PCA of Regions in a 2D NMR File or Series:\n"));
}

}  // namespace
