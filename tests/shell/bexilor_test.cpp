// The bexilor command on matrices read into regions of interest: the RMS
// of the data after each component against numpy's singular values,
// reconstruction of chosen components, and the shape checks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numpyref.h"
#include "shellrun.h"
#include "vlfile.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The numpy script in the first test spells these sizes out as reshape(8, 20) and divides by the
// 160 values, so a change here has to be made there too.
constexpr int kX = 20, kY = 8;

void writeMatrix(const TempDir &dir, const std::string &name, const std::vector<float> &data, int nx, int ny,
                 int nz = 1) {
    vltest::Shape s;
    s.x = nx;
    s.y = ny;
    s.z = nz;
    s.stream = false;
    vltest::writeVl(dir.file(name), vltest::makeHeader(s), data);
}

// Rank two and a little noise: row y, column x.
std::vector<float> rankTwo() {
    // The fixed seed repeats the same noise on every run with the same library. The command and
    // numpy get the same values in any case, since both read files written from this vector.
    std::mt19937 gen(17);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<float> v;
    // Each of the two terms is a function of x times a function of y, so each has rank one. The
    // noise keeps the RMS left after two components above zero. With x innermost, the value for
    // (x, y) lies at y * 20 + x.
    for (int y = 0; y < kY; y++)
        for (int x = 0; x < kX; x++)
            v.push_back(static_cast<float>(3 * std::exp(-0.1 * (x - 6) * (x - 6)) * (1 + 0.2 * y) +
                                           std::sin(0.4 * x) * std::cos(0.7 * y) + noise(gen)));
    return v;
}

const char *const kReadRois = R"tcl(
readROI -roi 1 -in x.ft2 -ndim 2
readROI -roi 2 -in t.ft2 -ndim 2
readROI -roi 3 -in p.ft2 -ndim 2
)tcl";

TEST(Bexilor, DecompositionAndReconstructionAgainstSVD) {
    TempDir dir;
    const std::vector<float> x = rankTwo();
    writeMatrix(dir, "x.ft2", x, kX, kY);
    // T holds one row of kX values per component and P one row of kY, so two rows are room for -nc
    // 2 and no more.
    writeMatrix(dir, "t.ft2", std::vector<float>(kX * 2, 0.0f), kX, 2);
    writeMatrix(dir, "p.ft2", std::vector<float>(kY * 2, 0.0f), kY, 2);
    vltest::writeDoubles(dir.file("x.f64"), std::vector<double>(x.begin(), x.end()));
    // The calls build on each other through the three regions: the first leaves the residual in
    // ROI 1 and the vectors in ROIs 2 and 3, and the -nc 0 calls add component 2, then component
    // 1, back to that residual. Changing their order changes the expected numbers.
    const auto r = runScript(dir, std::string(kReadRois) + R"tcl(
foreach step [bexilor -x 1 -t 2 -p 3 -nc 2 -itmax 1000] { puts [lindex $step 1] }
foreach step [bexilor -x 1 -t 2 -p 3 -nc 0 -i 2] { puts [lindex $step 1] }
foreach step [bexilor -x 1 -t 2 -p 3 -nc 0 -i 1] { puts [lindex $step 1] }
puts [llength [bexilor -x 1 -t 2 -p 3 -nc 0]]
)tcl");
    EXPECT_RAN(r);
    // numpy: the RMS of the data, after one and after two components.
    const std::vector<double> ref = vltest::numpyResult(dir, R"py(
X = np.fromfile("x.f64")
s = np.linalg.svd(X.reshape(8, 20), compute_uv=False)
n = X.size
np.asarray([np.sqrt(np.sum(s ** 2) / n), np.sqrt(np.sum(s[1:] ** 2) / n), np.sqrt(np.sum(s[2:] ** 2) / n)],
           float).tofile("result.f64")
)py");
    ASSERT_EQ(ref.size(), 3u);
    const std::vector<double> got = numbers(r.out);
    // Two components give three RMS values, each -i call gives one before and one after its
    // addition, and the last line is a list length.
    ASSERT_EQ(got.size(), 3u + 2u + 2u + 1u) << r.out;
    // Decomposition: the data, then each residual.
    EXPECT_NEAR(got[0], ref[0], 1e-5);
    EXPECT_NEAR(got[1], ref[1], 1e-4);
    EXPECT_NEAR(got[2], ref[2], 1e-4);
    // Adding back component 2 leaves the residual of one component; adding
    // component 1 too gives the data again.
    EXPECT_NEAR(got[3], ref[2], 1e-4);
    EXPECT_NEAR(got[4], ref[1], 1e-4);
    EXPECT_NEAR(got[5], ref[1], 1e-4);
    EXPECT_NEAR(got[6], ref[0], 1e-4);
    EXPECT_EQ(got[7], 3);
}

TEST(Bexilor, ShapeChecks) {
    TempDir dir;
    writeMatrix(dir, "x.ft2", rankTwo(), kX, kY);
    writeMatrix(dir, "t.ft2", std::vector<float>(kX * 2, 0.0f), kX, 2);
    writeMatrix(dir, "p.ft2", std::vector<float>(kY * 2, 0.0f), kY, 2);
    // With three planes and no -q this cube draws the "-p or -q" refusal.
    writeMatrix(dir, "c.ft3", std::vector<float>(kX * kY * 3, 1.0f), kX, kY, 3);
    const auto r = runScript(dir, std::string(kReadRois) + R"tcl(
readROI -roi 4 -in c.ft3 -ndim 3
readROI -roi 5 -in x.ft2 -ndim 1
foreach args {{-x 1 -p 3} {-x 1 -t 2} {-x 4 -t 2 -p 3} {-x 5 -t 2 -p 3} {-x 1 -t 3 -p 3} {-x 1 -t 2 -p 3 -nc 3}
              {-x 1 -t 2 -p 2 -nc 0}} {
    puts "[catch {bexilor {*}$args} msg] <$msg>"
}
puts "help [catch {bexilor -help} msg] <$msg>"
)tcl");
    EXPECT_RAN(r);
    // A refusal sets the Tcl error code but leaves the result empty; its text goes to standard
    // error, while -help succeeds.
    EXPECT_EQ(r.out, "1 <>\n1 <>\n1 <>\n1 <>\n1 <>\n1 <>\n1 <>\nhelp 0 <>\n");
    // The first seven messages stand in the order of the refused calls. For example, -t 3 offers
    // rows of 8 values where X has 20, and -nc 3 asks for more rows than T's two.
    for (const char *message :
         {"bexilor Error: Missing or Bad ROI -x or -t\n", "bexilor Error: Missing or Bad ROI -p\n",
          "bexilor Error: Missing or Bad ROI -p or -q\n", "bexilor Error: Bad Dimension Count 1.\n",
          "bexilor Error: Mismatched X and T sizes.\n", "bexilor Error: Mismatched T size and NC.\n",
          "bexilor Error: Mismatched X and P sizes.\n", " 4. 3D Case:\n"})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace
