// Predicted data sizes against sizes computed by hand, and the checks of a
// file's size and of free space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/dataio.h"
#include "format/fdatap.h"
#include "format/testsize.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl;

namespace {

// Starts from the two-dimensional header that makeHeader builds, then overwrites the slots the
// size prediction depends on. The pipe argument has the last word on PIPEFLAG, whatever the stream
// = false above it stored.
std::vector<float> header(int dims, int x, int y, int z, int a, bool complexData, float pipe, float cube, float files) {
    std::vector<float> h = vltest::makeHeader({.x = x, .y = y, .complexX = complexData, .stream = false});
    h[vltest::DIMCOUNT] = static_cast<float>(dims);
    h[vltest::F3SIZE] = static_cast<float>(z);
    h[vltest::F4SIZE] = static_cast<float>(a);
    h[vltest::PIPEFLAG] = pipe;
    h[vltest::CUBEFLAG] = cube;
    h[vltest::FILECOUNT] = files;
    return h;
}

}  // namespace

// Each expected size is 4 bytes a value, doubled for complex data, plus 2048 for the header of
// each file. A stream counts its header once even with a file count of 16. The whole series
// multiplies by its file count of 64, not by its 16 planes: 64 * (16384 + 2048) = 1179648.
TEST(TestSize, PredictionsForStreamsFilesAndSeries) {
    const struct {
        const char *what;
        std::vector<float> hdr;
        int fileFlag;
        double bytes;
    } cases[] = {
        {"2D stream", header(2, 1024, 512, 1, 1, true, 1, 0, 1), 0, 4.0 * 1024 * 512 * 2 + 2048},
        {"real 2D stream", header(2, 1024, 512, 1, 1, false, 1, 0, 1), 0, 4.0 * 1024 * 512 + 2048},
        {"3D stream holds every plane", header(3, 64, 32, 16, 1, true, 1, 0, 16), 1, 4.0 * 64 * 32 * 16 * 2 + 2048},
        {"one plane of a series", header(3, 64, 32, 16, 1, true, 0, 0, 64), 0, 4.0 * 64 * 32 * 2 + 2048},
        {"whole series", header(3, 64, 32, 16, 1, true, 0, 0, 64), 1, 64 * (4.0 * 64 * 32 * 2 + 2048)},
        {"4D series of cubes", header(4, 8, 4, 6, 3, false, 0, 1, 3), 1, 3 * (4.0 * 8 * 4 * 6 + 2048)},
        {"sizes beyond the dimension count are 1", header(1, 100, 7, 5, 3, false, 1, 0, 1), 0, 4.0 * 100 + 2048},
    };
    // The expected sizes are whole numbers that a double holds exactly, so plain equality is
    // enough here.
    for (const auto &c : cases) {
        FileSize record;
        EXPECT_EQ(getNMRBytes(c.hdr.data(), c.fileFlag, &record), c.bytes) << c.what;
        EXPECT_EQ(record.status, 0);
        EXPECT_EQ(record.byteCount, static_cast<int64_t>(c.bytes)) << c.what;
        // The size is also kept as 1024-byte units and a remainder, which must add up again: 2448
        // bytes are 2 units and 400 over.
        EXPECT_EQ(record.units * 1024 + record.rest, record.byteCount);
    }
    FileSize huge;
    // 2^70 complex points need 2^73 bytes, about 9.4e21, while a signed 64-bit count ends near
    // 9.22e18. The returned double still carries the size, and status 1 marks the record.
    std::vector<float> h = header(4, 1 << 20, 1 << 20, 1 << 20, 1 << 10, true, 1, 0, 1);
    EXPECT_GT(getNMRBytes(h.data(), 0, &huge), 9.2e18);
    EXPECT_EQ(huge.status, 1);
}

TEST(TestSize, InputCheckComparesTheFileWithThePrediction) {
    vltest::TempDir dir;
    // Eight real values take 32 bytes, so with the header the prediction is 2080; the three files
    // hold 2080, 2079 and 2081 bytes.
    std::vector<float> h = header(2, 4, 2, 1, 1, false, 0, 0, 1);
    const std::vector<float> data(8, 1.0f);
    auto exact = vltest::fileBytes(h, data);
    const std::vector<uint8_t> shortFile(exact.begin(), exact.end() - 1);
    std::vector<uint8_t> longFile(exact.size() + 1, 0);
    std::copy(exact.begin(), exact.end(), longFile.begin());
    vltest::writeBytes(dir.file("exact"), exact);
    vltest::writeBytes(dir.file("short"), shortFile);
    vltest::writeBytes(dir.file("long"), longFile);

    // Only one stderr capture can be open at a time, so each is read back before the next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRin(dir.file("exact").c_str(), h.data(), 0, 1), 0);
    // A last argument of 0 silences the report of missing data but leaves the result at 1. Extra
    // data and a missing file are reported below even with 0.
    EXPECT_EQ(testNMRin(dir.file("short").c_str(), h.data(), 0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRin(dir.file("short").c_str(), h.data(), 0, 1), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("File Size Check Error:\n Insufficient Data in"), std::string::npos);
    EXPECT_NE(err.find("Predicted Size: 2080 bytes.\nAvailable Size: 2079 bytes."), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRin(dir.file("long").c_str(), h.data(), 0, 0), 2);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("File Size Check Warning:\n Extra Data in"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRin(dir.file("missing").c_str(), h.data(), 0, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("File Status Notice"), std::string::npos);
}

TEST(TestSize, OutputCheckAgainstFreeSpace) {
    vltest::TempDir dir;
    // The setting outlives this test, so it is put back at the end; the EXPECT checks carry on
    // after a failure and still reach that line.
    const int saved = getFSCheck();
    setFSCheck(0);
    std::vector<float> huge = header(4, 1 << 20, 1 << 20, 1 << 20, 1 << 10, true, 1, 0, 1);
    // With the check off, neither the impossible size nor the missing directory matters.
    EXPECT_EQ(testNMRout("/no/such/dir/x", huge.data(), 0, 1), 0);

    setFSCheck(1);
    std::vector<float> small = header(2, 4, 2, 1, 1, false, 1, 0, 1);
    EXPECT_EQ(testNMRout(dir.path().c_str(), small.data(), 0, 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRout(dir.path().c_str(), huge.data(), 0, 1), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Insufficient Space for"), std::string::npos);
    EXPECT_NE(err.find("   setenv NMR_FSCHECK 0\n\n"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(testNMRout("/no/such/dir/x", small.data(), 0, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error Checking File Space for /no/such/dir/x"),
              std::string::npos);
    setFSCheck(saved);
    EXPECT_STREQ(GetNMRIntStr(-42), "-42");
}
