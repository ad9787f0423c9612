// Window kernel files and 1D vector files read by the engines: either byte
// order, the sizes checked against the data's own axes, the caller's
// buffer made to fit, the default file name, and the byte-order switches
// left as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "core/dataio.h"
#include "engines/read1d.h"
#include "engines/readapod.h"
#include "testutil.h"
#include "vlfile.h"

namespace vl {
namespace {

// A real kernel file of the given sizes holding 1, 2, 3, ...
void writeKernel(const std::string &path, const std::vector<int> &sizes, bool reverse = false) {
    vltest::Shape shape;
    shape.x = sizes[0];
    shape.y = sizes.size() > 1 ? sizes[1] : 1;
    shape.z = sizes.size() > 2 ? sizes[2] : 1;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    // Missing axes were given size 1 above, so the true number of axes has to be set by hand: 1
    // for {6}, 2 for {5, 3}. apodRead reports this count through dims.
    hdr[vltest::DIMCOUNT] = static_cast<float>(sizes.size());
    vltest::writeBytes(path, vltest::fileBytes(hdr, vltest::ramp(shape.x * shape.y * shape.z, 1), reverse));
}

// One call of apodRead, made in the constructor, with its results kept for the checks. The sizes
// array stays the caller's, so a test can see afterwards what the call changed in it.
struct Read {
    TalliedBuffer<float> window;
    int dims = -1;
    int status = 0;
    std::string err;
    Read(const std::string &path, int *sizes, int axis, int dimCount, TalliedBuffer<float> start = {})
        : window(std::move(start)) {
        // The capture lasts only as long as the constructor, so its text is copied into err before
        // it ends.
        vltest::StreamCapture capture;
        status = apodRead(&window, &dims, sizes, path.c_str(), axis, dimCount, 0);
        err = capture.text();
    }
    std::vector<float> values() const { return {window.get(), window.get() + window.size()}; }
};

TEST(ApodRead, EitherByteOrder) {
    vltest::TempDir dir;
    for (bool reverse : {false, true}) {
        // Both rounds write the same values under the same name and differ only in byte order, so
        // the same ramp must come back each time.
        writeKernel(dir.file("w.dat"), {6}, reverse);
        int sizes[4] = {6, 4};
        const Read r(dir.file("w.dat"), sizes, 0, 2);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.dims, 1);
        EXPECT_EQ(r.values(), vltest::ramp(6, 1)) << reverse;
        // A kernel of one axis leaves the sizes as they were, unlike the two-axis kernel in the
        // next test.
        EXPECT_EQ(sizes[0], 6);
        EXPECT_EQ(sizes[1], 4);
    }
}

TEST(ApodRead, KernelOfTwoAxesTakesBothSizes) {
    vltest::TempDir dir;
    writeKernel(dir.file("w.dat"), {5, 3});
    int sizes[4] = {5, 3};
    // A buffer of another size is made again to fit the kernel.
    const Read r(dir.file("w.dat"), sizes, 0, 2, TalliedBuffer<float>("apod", 4));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dims, 2);
    EXPECT_EQ(r.values(), vltest::ramp(15, 1));
    // The two axes are folded into one: the first size becomes 5 x 3 = 15 and the second 0, so a
    // caller must not expect its own sizes back after a two-axis kernel.
    EXPECT_EQ(sizes[0], 15);
    EXPECT_EQ(sizes[1], 0);
}

TEST(ApodRead, RefusesKernelsThatDoNotFit) {
    vltest::TempDir dir;
    writeKernel(dir.file("w1.dat"), {7});
    writeKernel(dir.file("w2.dat"), {5, 3});
    writeKernel(dir.file("w3.dat"), {5, 3, 2});
    // The 5 x 3 x 2 kernel is listed twice with the same arguments because its refusal prints two
    // pieces of text and each row looks for one.
    const struct {
        const char *name;
        int axis, dimCount;
        const char *message;
    } cases[] = {
        {"w1.dat", 0, 1, "Error: Window Size Mismatch. Window: 7 Data: 5\n"},
        {"w2.dat", 0, 2, "Error: Window Size Mismatch. Window: 5 3 Data: 5 4\n"},
        {"w3.dat", 0, 3, "3D Window XYZ: "},
        {"w3.dat", 0, 3, "Error: Window Size Mismatch. Window: 5 3 2 Data: 5 4 2\n"},
        // A kernel reaching past the data's last axis.
        {"w2.dat", 1, 2, "Error: Too Many Dimensions in Window File "},
        {"w3.dat", 0, 2, "Error: Too Many Dimensions in Window File "},
    };
    for (const auto &c : cases) {
        int sizes[4] = {5, 4, 2, 1};
        // The kernel's axes are counted from c.axis: two axes starting at axis 1 would need 1 + 2
        // = 3 data axes where dimCount is 2, and that is refused as too many dimensions, not as a
        // size mismatch.
        const Read r(dir.file(c.name), sizes, c.axis, c.dimCount);
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        // A refused kernel must not have folded the sizes.
        EXPECT_EQ(sizes[0], 5);
    }
    int sizes[4] = {5, 4};
    const Read missing(dir.file("none.dat"), sizes, 0, 2);
    EXPECT_NE(missing.status, 0);
}

TEST(ApodRead, DefaultFileOfTheAxisAndSwitchesRestored) {
    vltest::TempDir dir;
    writeKernel(dir.file("apod.y"), {4}, true);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // apod.y is found through the working directory, so the test moves into the temporary one and
    // goes back before it judges the result.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    // The switches get different values, so a reader that left both at 0 or both at 1 would fail
    // one of the two checks below.
    setAutoSwapFlag(0);
    setByteSwapFlag(1);
    int sizes[4] = {8, 4};
    const Read r("", sizes, 1, 2);
    EXPECT_EQ(getAutoSwapFlag(), 0);
    EXPECT_EQ(getByteSwapFlag(), 1);
    // The switches are shared by the whole process. They are put back before the assertions that
    // follow, because a failing ASSERT leaves the test at once and later tests would inherit the
    // changed values.
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.values(), vltest::ramp(4, 1));
}

TEST(Read1D, WholeVectorOfAComplexFile) {
    vltest::TempDir dir;
    vltest::Shape shape;
    shape.x = 5;
    shape.y = 1;
    shape.complexX = true;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[vltest::DIMCOUNT] = 1;
    vltest::writeBytes(dir.file("v.dat"), vltest::fileBytes(hdr, vltest::ramp(10, 1), true));
    TalliedBuffer<float> data;
    int size = 0, quad = 0;
    // size counts points and quad the values per point, so the buffer holds 5 x 2 = 10 floats.
    ASSERT_EQ(read1D(dir.file("v.dat").c_str(), &data, &size, &quad), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(quad, 2);
    EXPECT_EQ(std::vector<float>(data.get(), data.get() + 10), vltest::ramp(10, 1));
    vltest::StreamCapture capture;
    EXPECT_NE(read1D(dir.file("none.dat").c_str(), &data, &size, &quad), 0);
    EXPECT_NE(capture.text().find("Read1D Error Opening File"), std::string::npos);
}

}  // namespace
}  // namespace vl
