// IMG on planes written by the test, against numpy: the edge rule (reflection
// before the first point, wrap-around past the last), the default 3 x 3 sum,
// other kernels, statistical filters, thresholds, 3D streams plane by plane,
// complex rows, refusals, and a failing write in the middle of a plane.
#include <gtest/gtest.h>

#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"
#include "pipeline/nmrproc.h"

namespace functest {
namespace {

// nx by ny planes, nz of them; point values that differ everywhere.
DataSet planes(int nx, int ny, int nz = 1, bool complexX = false) {
    // The stream holds ny * nz rows, so the planes of a 3D set follow one another. Only X can be
    // complex.
    DataSet d = nz > 1 ? makeData({nx, ny, nz}, {complexX, false, false}) : makeData({nx, ny}, {complexX, false});
    for (int v = 0; v < ny * nz; v++) {
        std::vector<float> vec;
        // The remainder lies in 0 to 22, so subtracting 9 gives values of both signs, and filters
        // by magnitude can differ from filters by signed value. Point j = 1 of row v = 2 gives 35
        // % 23 = 12, then 12 - 9 + 0.25 = 3.25.
        for (int j = 0; j < nx; j++) vec.push_back(float((7 * j + 13 * v + j * v) % 23) - 9.0f + 0.25f * j);
        // Imaginary values start at 1000, far above the real ones, so a sum that took them in, or
        // a row that got another row's, would show.
        if (complexX)
            for (int j = 0; j < nx; j++) vec.push_back(1000.0f + 10.0f * v + j);
        d.vectors.push_back(vec);
    }
    return d;
}

// The numpy side: each plane filtered with the edge rule, by an explicit
// kernel (not flipped) or by a statistic of the selected neighbours.
const char *kFilter = R"PY(
def edge(p, n):
    return -p if p < 0 else (p - n if p >= n else p)

def neighbours(img, i, j, dx, dy):
    ny, nx = img.shape
    return np.array([img[edge(r, ny), edge(c, nx)] for r in range(i - dy, i + dy + 1)
                     for c in range(j - dx, j + dx + 1)])

def filtered(img, dx, dy, fn):
    return np.array([[fn(neighbours(img, i, j, dx, dy)) for j in range(img.shape[1])]
                     for i in range(img.shape[0])])

def lower_median(v):
    return np.sort(v)[(len(v) - 1) // 2] if len(v) else 0.0

stats = {
    "median": lower_median,
    "min": lambda v: v.min() if len(v) else 0.0,
    "max": lambda v: v.max() if len(v) else 0.0,
    "maxAbs": lambda v: np.abs(v).max() if len(v) else 0.0,
    "amin": lambda v: v[np.argmin(np.abs(v))] if len(v) else 0.0,
    "range": lambda v: v.max() - v.min() if len(v) else 0.0,
    "avg": lambda v: v.mean() if len(v) else 0.0,
    "dev": lambda v: (v.std(ddof=1) if len(v) > 1 else v[0]) if len(v) else 0.0,
    "rms": lambda v: np.sqrt(np.mean(v * v)) if len(v) else 0.0,
}
)PY";

// Builds the Python check of one run. fn is Python source for a function of the flat neighbour
// array, which goes row by row from the top left: with dx = dy = 1, element 4 is the point itself.
// Planes are filtered one at a time, so no neighbour comes from another plane.
std::string compare(int nx, int ny, int dx, int dy, const std::string &fn, int planesCount = 1) {
    // The reshapes check the sizes too: numpy raises an error unless each file gives planesCount *
    // ny * nx values.
    return std::string(kFilter) + "h, x = read('in.dat')\nhy, y = read('out.dat')\n" + "x = x.reshape(" +
           std::to_string(planesCount) + ", " + std::to_string(ny) + ", " + std::to_string(nx) +
           ")\ny = y.reshape(x.shape)\n" +
           "for p in range(x.shape[0]):\n    check('plane %d' % p, y[p], filtered(x[p], " + std::to_string(dx) + ", " +
           std::to_string(dy) + ", " + fn + "), 1e-4)\n";
}

TEST(ImgFunction, DefaultIsTheSumOverThreeByThree) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", planes(7, 5));
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -out out.dat -ov");
    // The command gives neither widths nor weights, so it has to supply half-widths of 1 and nine
    // equal weights itself. By the edge rule the first point of the plane sums rows 1, 0, 1 and
    // columns 1, 0, 1.
    EXPECT_NUMPY_OK(dir, "check.py", compare(7, 5, 1, 1, "np.sum"));
}

TEST(ImgFunction, KernelsAreAppliedAsLaidOut) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", planes(6, 4));
    // Fifteen weights for 5 columns by 3 rows; the first five belong to the row above the point.
    // They have no symmetry, so a flipped or transposed kernel would give other sums.
    const std::string kern = "1 -2 3 0.5 5 6 -7 8 9 10 0 12 13 -1 2";
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -dx 2 -dy 1 -kern " + kern + " -out out.dat -ov");
    EXPECT_NUMPY_OK(
        dir, "check.py",
        compare(6, 4, 2, 1,
                "lambda v: np.dot(v, np.array([" + std::string("1,-2,3,0.5,5,6,-7,8,9,10,0,12,13,-1,2") + "]))"));
    // Three values fit a 3 x 1 neighbourhood only.
    EXPECT_NE(runIn(dir, "vorlund -in in.dat -fn IMG -kern 1 2 3 -out o2.dat -ov").status, 0);
    // Only the last weight is non-zero, so each point takes the value of its right neighbour. In
    // the last column, 5, that is column 6, which wraps to column 0.
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -dx 1 -dy 0 -kern 0 0 1 -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "right.py", compare(6, 4, 1, 0, "lambda v: v[2]"));
}

TEST(ImgFunction, StatisticalFilters) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", planes(6, 5));
    // Where an entry gives two filter flags, the statistic expected is that of the second one.
    const struct {
        const char *flags;
        const char *stat;
    } cases[] = {
        {"-median", "median"}, {"-median -max", "max"}, {"-min", "min"},
        {"-maxAbs", "maxAbs"}, {"-amin -dx 2", "amin"}, {"-avg -range", "range"},
        {"-avg", "avg"},       {"-dev", "dev"},         {"-rms -dy 2", "rms"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RUN_OK(dir, std::string("vorlund -in in.dat -fn IMG ") + c.flags + " -out out.dat -ov");
        const std::string f = c.flags;
        // The half-widths are found again in the flag text so that numpy uses the same
        // neighbourhood. Only a width of 2 is recognised; a new entry with another width would be
        // checked as if it were 1.
        const int dx = f.find("-dx 2") != std::string::npos ? 2 : 1, dy = f.find("-dy 2") != std::string::npos ? 2 : 1;
        EXPECT_NUMPY_OK(dir, "check.py", compare(6, 5, dx, dy, std::string("stats['") + c.stat + "']"));
    }
}

TEST(ImgFunction, ThresholdSelectsLargerMagnitudes) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", planes(6, 5));
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -median -thresh 4 -out out.dat -ov");
    // The limit is strict and applies to the magnitude: -5 counts, 4 does not. The number of
    // points left varies; for an even number the lower middle one is expected, with 6 points index
    // (6 - 1) // 2 = 2, and with none left the result is 0.
    EXPECT_NUMPY_OK(dir, "check.py", compare(6, 5, 1, 1, "lambda v: stats['median'](v[np.abs(v) > 4])"));
    // Without a value only non-zero points count; a point among zeros stays 0.
    DataSet zeros = planes(5, 3);
    for (auto &v : zeros.vectors) std::fill(v.begin(), v.end(), 0.0f);
    // The single non-zero point is in the middle of the 5 x 3 plane. Columns 1 to 3 have it among
    // their neighbours in every row and become 5, the median of the one point selected; columns 0
    // and 4 select nothing and give 0.
    zeros.vectors[1][2] = 5.0f;
    writeData(dir, "in.dat", zeros);
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -median -thresh -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "zeros.py", compare(5, 3, 1, 1, "lambda v: stats['median'](v[np.abs(v) > 0])"));
}

TEST(ImgFunction, ThreeDimensionalStreamPlaneByPlane) {
    vltest::TempDir dir;
    // Twelve rows, four to a plane. The filter has to start afresh at rows 4 and 8: the row above
    // row 4 is row 5 by reflection within its own plane, not row 3.
    writeData(dir, "in.dat", planes(5, 4, 3));
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -max -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", compare(5, 4, 1, 1, "stats['max']", 3));
}

TEST(ImgFunction, ComplexRowsKeepTheirOwnImaginaryParts) {
    vltest::TempDir dir;
    const DataSet d = planes(5, 3, 1, true);
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn IMG -out out.dat -ov");
    const Output out = readOutput(dir, "out.dat");
    ASSERT_EQ(out.data.size(), 30u);
    for (int row = 0; row < 3; row++) {
        // A row is 10 words, 5 real and then 5 imaginary. The second half is compared exactly,
        // since it must pass through unfiltered.
        const auto v = out.vector(row, 10);
        EXPECT_EQ(std::vector<float>(v.begin() + 5, v.end()),
                  std::vector<float>(d.vectors[row].begin() + 5, d.vectors[row].end()))
            << row;
    }
}

TEST(ImgFunction, RefusesWidthsThatDoNotFitAndModesThatAreNotFilters) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", planes(4, 3));
    // A half-width must be smaller than the plane in its direction: with 4 columns, -dx 4 would
    // reflect column -4 to column 4, past the last one, 3. Likewise three weights cannot fill the
    // nine places of the default neighbourhood.
    const struct {
        const char *flags;
        const char *message;
    } cases[] = {
        {"-sort", "IMG Error"},
        {"-median -hist", "IMG Error"},
        {"-dy 3", "IMG Error initializing image structure."},
        {"-dx 4 -median", "IMG Error initializing image structure."},
        {"-dx -1", "IMG Error"},
        {"-kern", "IMG Error allocating kernel values."},
        {"-kern 1 2 3", "IMG Error: kernel list/size mismatch."},
    };
    for (const auto &c : cases) {
        const auto r = runIn(dir, std::string("vorlund -in in.dat -fn IMG ") + c.flags + " -out out.dat -ov");
        EXPECT_NE(r.status, 0) << c.flags;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.flags << "\n" << r.err;
    }
    // A 1D vector has no neighbours in Y: the default half-width does not fit.
    DataSet line = makeData({6, 1}, {false, false});
    line.vectors.push_back({1, 2, 3, 4, 5, 6});
    writeData(dir, "line.dat", line);
    EXPECT_NE(runIn(dir, "vorlund -in line.dat -fn IMG -out out.dat -ov").status, 0);
    // A half-width of 0 stays within the only row, and three weights then fit the 3 x 1
    // neighbourhood.
    RUN_OK(dir, "vorlund -in line.dat -fn IMG -dy 0 -kern 1 1 1 -out out.dat -ov");
}

// A write that fails while a plane is being written stops the plane there.
int failedWrites = 0;
int writesSeen = 0;
// Lets the first write through and fails the second. The status 7 is distinctive, so the test can
// tell that this very value is handed back.
int failSecondWrite(vl::DataInfo *) {
    writesSeen++;
    if (writesSeen == 2) {
        failedWrites++;
        return 7;
    }
    return 0;
}

TEST(ImgFunction, StopsAtTheFirstFailedWrite) {
    DataSet d = planes(4, 3);
    std::vector<std::string> words = {"test", "-fn", "IMG"};
    // The pointers lead into the strings of words, which must stay alive and unchanged while argv
    // is in use.
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    vl::ProcessInfo process;
    ASSERT_EQ(vl::initProcess(&process, int(argv.size()), argv.data(), d.hdr.data(), nullptr, "test"), 0);
    // The replaced function is kept and put back before the checks, so later tests do not write
    // through the failing one.
    const vl::PutSliceFn previous = vl::setPutSlice(failSecondWrite);
    vl::DataInfo &info = process.dataInfo;
    int status = 0;
    for (int row = 1; row <= 3; row++) {
        std::copy(d.vectors[row - 1].begin(), d.vectors[row - 1].end(), info.rdata);
        info.sliceCode = row;
        info.yLoc = row;
        // Each call overwrites status, so a final 7 has to come from the call for the third row.
        // Two writes seen then mean that the rows go out only once the plane is complete; a write
        // in every call would have counted three.
        status = process.funcInfo.module(&info);
    }
    vl::setPutSlice(previous);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(writesSeen, 2);
    vl::freeProcess(&process);
}

}  // namespace
}  // namespace functest
