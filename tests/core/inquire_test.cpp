/*
 * Checks the path, directory, size and terminal helpers of core/inquire.h, mostly against real
 * files. Tests that need files build their own TempDir, so no test depends on files left by
 * another. Where many inputs matter, a table of cases is walked in a loop and SCOPED_TRACE names
 * the path in a failure. Calls expected to report on stderr are wrapped in CaptureStderr and
 * GetCapturedStderr, so the result and the message are checked together.
 */
#include "core/inquire.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The directory iterator holds a descriptor of its own while it counts, so a single figure is too
// high. Only the difference between two calls means anything.
size_t openDescriptors() {
    size_t n = 0;
    for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        n++;
    }
    return n;
}

TEST(Inquire, ExistenceTestsAndNoLeakedDescriptors) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("empty"), "");
    vltest::writeText(dir.file("one"), "x");
    struct Case {
        std::string path;
        // An empty file and a directory are what tell the two functions apart: fileExists answers
        // 0 for both, fileExists0 answers 1.
        int exists, exists0;
    };
    const Case cases[] = {
        {dir.file("empty"), 0, 1},
        {dir.file("one"), 1, 1},
        {dir.file("missing"), 0, 0},
        {dir.path().string(), 0, 1},
    };
    // Counted after the files are written and the table is built, so that only descriptors left
    // open by the checked calls can change the figure.
    const size_t before = openDescriptors();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vl::fileExists(c.path.c_str()), c.exists);
        EXPECT_EQ(vl::fileExists0(c.path.c_str()), c.exists0);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// dirExists judges only the part of the path before the last slash and copies that part to the
// buffer. The last component need not exist: out.ft2 is never created, yet its case expects 1.
TEST(Inquire, DirExists) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("plain"), "x");
    struct Case {
        std::string path;
        int result;
        std::string directory;
    };
    // A bare name yields "./", while "/out.ft2" yields an empty text, because nothing stands
    // before its only slash. The directory is also written when the answer is 0.
    const Case cases[] = {
        {"bare.ft2", 1, "./"},
        {dir.file("out.ft2"), 1, dir.path().string()},
        {dir.file("nodir/out.ft2"), 0, dir.file("nodir")},
        {dir.file("plain/out.ft2"), 0, dir.file("plain")},  // a file is not a directory
        {"/out.ft2", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Filled beforehand so that a call that writes nothing is noticed.
        char buffer[2048] = "untouched";
        EXPECT_EQ(vl::dirExists(c.path.c_str(), buffer), c.result);
        EXPECT_EQ(std::string(buffer), c.directory);
    }
    // This text contains a slash, but the answer is 1 and the buffer must stay as it was.
    char buffer[64] = "untouched";
    EXPECT_EQ(vl::dirExists("!vorlund -in a/b", buffer), 1);
    EXPECT_STREQ(buffer, "untouched");
}

// The tail is what follows the last slash. Root and extension are split at a dot searched for in
// the whole path, slashes included, so "run.d/data" gives root "run" and extension "d/data".
TEST(Inquire, PathNameParts) {
    struct Case {
        const char *path, *tail, *root, *ext, *dir;
        const char *dirName;
        // 1 when the path has a directory part, 0 when "." had to stand in for it.
        int dirNameResult;
    };
    const Case cases[] = {
        {"run.d/data", "data", "run", "d/data", "run.d", "run.d", 1},
        {"spec.ft2", "spec.ft2", "spec", "ft2", ".", ".", 0},
        {"/a/b/c.fid", "c.fid", "/a/b/c", "fid", "/a/b", "/a/b", 1},
        {"noext", "noext", "noext", "", ".", ".", 0},
        {"dir/", "", "dir/", "", "dir", "dir", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(vl::fileTail(c.path), c.tail);
        EXPECT_STREQ(vl::fileRoot(c.path), c.root);
        EXPECT_STREQ(vl::fileExt(c.path), c.ext);
        EXPECT_STREQ(vl::fileDir(c.path), c.dir);
        char buffer[64];
        EXPECT_EQ(vl::getDirName(c.path, buffer), c.dirNameResult);
        EXPECT_STREQ(buffer, c.dirName);
        // The buffer still holds the directory name here, so the comparison below also shows that
        // it was overwritten, even by the empty tail of "dir/".
        EXPECT_EQ(vl::getFileName(c.path, buffer), 0);
        EXPECT_STREQ(buffer, c.tail);
    }
}

// The limit applies to the whole path, not to the part returned: 2 + 1021 = 1023 characters pass,
// and one more makes all four functions return null.
TEST(Inquire, PathBuffersRefuseOverlongPaths) {
    const std::string fits = "d/" + std::string(1021, 'a');  // 1023 characters
    const std::string tooLong = fits + "b";
    EXPECT_EQ(std::string(vl::fileTail(fits.c_str())), std::string(1021, 'a'));
    EXPECT_EQ(vl::fileTail(tooLong.c_str()), nullptr);
    EXPECT_EQ(vl::fileRoot(tooLong.c_str()), nullptr);
    EXPECT_EQ(vl::fileExt(tooLong.c_str()), nullptr);
    EXPECT_EQ(vl::fileDir(tooLong.c_str()), nullptr);
}

TEST(Inquire, CreateAndDelete) {
    vltest::TempDir dir;
    const std::string sub = dir.file("sub");
    EXPECT_EQ(vl::dirCreate(sub.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(sub));
    testing::internal::CaptureStderr();
    // Creating a directory that already exists is an error, not a silent success.
    EXPECT_EQ(vl::dirCreate(sub.c_str()), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DATAIO Error Creating Directory " + sub + "\n"), std::string::npos);
    EXPECT_NE(err.find("MKDIR Message: "), std::string::npos);

    vltest::writeText(dir.file("f"), "x");
    EXPECT_EQ(vl::delFile(dir.file("f").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("f")));
    // Deleting a file that is already gone also returns 0, so the result does not tell whether
    // there was a file.
    EXPECT_EQ(vl::delFile(dir.file("f").c_str()), 0);
}

// Subdirectories and their contents survive, and the call still returns 0 although the directory
// is not empty afterwards.
TEST(Inquire, DelDirContentsRemovesOnlyPlainFiles) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("a"), "1");
    vltest::writeText(dir.file("b c"), "");
    fs::create_directory(dir.file("keep"));
    vltest::writeText(dir.file("keep/inner"), "2");
    EXPECT_EQ(vl::delDirContents(dir.path().c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_FALSE(fs::exists(dir.file("b c")));
    EXPECT_TRUE(fs::exists(dir.file("keep/inner")));

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::delDirContents(dir.file("none").c_str()), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("DATAIO Error opening dir " + dir.file("none")),
              std::string::npos);
}

// The steps build on each other: the file goes from 100 bytes to 40 and then to 64, and each
// expected "Before" figure is the size left by the previous step.
TEST(Inquire, DataTrunc) {
    vltest::TempDir dir;
    const std::string path = dir.file("data");
    vltest::writeText(path, std::string(100, 'x'));
    long old = -1;

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::DataTrunc(path.c_str(), 100, &old, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " File Unchanged. Bytes Before: 100 After: 100\n");
    EXPECT_EQ(old, 100);

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::DataTrunc(path.c_str(), 40, &old, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Truncating. File " + path + " Bytes Before: 100 After: 40\n");
    EXPECT_EQ(fs::file_size(path), 40u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::DataTrunc(path.c_str(), 64, &old, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Expanding. File " + path + " Bytes Before: 40 After: 64\n");
    EXPECT_EQ(fs::file_size(path), 64u);
    // Byte 63 held an 'x' before the cut to 40 bytes. After growing again it must read as zero,
    // not as the old content.
    EXPECT_EQ(vltest::readBytes(path)[63], 0);

    vltest::writeText(dir.file("empty"), "");
    testing::internal::CaptureStderr();
    // An empty file is reported with the same error as one that cannot be found, and is not
    // extended to 10 bytes. The old size is still stored, as 0.
    EXPECT_EQ(vl::DataTrunc(dir.file("empty").c_str(), 10, &old, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Truncate Error Finding File " + dir.file("empty") + "\n");
    EXPECT_EQ(old, 0);
}

TEST(Inquire, FileSizesSplitIntoUnits) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("f"), std::string(5000, 'x'));
    vl::FileSize size;
    EXPECT_EQ(vl::getFileBytes(dir.file("f").c_str(), &size), 5000.0);
    EXPECT_EQ(size.status, 0);
    EXPECT_EQ(size.byteCount, 5000);
    // 5000 bytes are 4 whole units of 1024 and a rest of 904.
    EXPECT_EQ(size.unit, 1024);
    EXPECT_EQ(size.units, 4);
    EXPECT_EQ(size.rest, 904);

    testing::internal::CaptureStderr();
    // The same struct is passed again on purpose: the failure must replace the 5000 left by the
    // first call with 0.
    EXPECT_EQ(vl::getFileBytes(dir.file("missing").c_str(), &size), -1.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("File Status Notice: "), std::string::npos);
    EXPECT_EQ(size.status, -1);
    EXPECT_EQ(size.byteCount, 0);
}

TEST(Inquire, FreeSpaceAgreesWithTheSystemTool) {
    vltest::TempDir dir;
    vl::FileSize size;
    const double bytes = vl::getFreeBytes(dir.path().c_str(), &size);
    // %a is the number of free blocks open to ordinary users and %S the block size those counts
    // use.
    const auto r = vltest::run("stat -f -c '%a %S' " + vltest::shellQuote(dir.path().string()));
    ASSERT_EQ(r.status, 0);
    long long avail = 0, block = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lld %lld", &avail, &block), 2);
    EXPECT_EQ(size.status, 0);
    EXPECT_EQ(size.unit, block);
    EXPECT_EQ(size.rest, 0);
    // Other writers may run at the same time: allow a margin.
    EXPECT_NEAR(static_cast<double>(size.units), static_cast<double>(avail),
                65536.0 + 0.01 * static_cast<double>(avail));
    // These figures come from one call, so they must agree exactly, unlike the block count above.
    EXPECT_EQ(bytes, static_cast<double>(size.units) * static_cast<double>(size.unit));
    EXPECT_EQ(size.byteCount, size.units * size.unit);

    EXPECT_EQ(vl::getFreeBytes(dir.file("missing/x").c_str(), &size), -1.0);
    EXPECT_EQ(size.status, -1);
}

TEST(Inquire, IsTTY) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("f"), "x");
    const int devNull = ::open("/dev/null", O_RDONLY);
    const int file = ::open(dir.file("f").c_str(), O_RDONLY);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // /dev/null counts as a terminal here, so an answer of 1 does not prove that someone is at the
    // other end. Plain files, pipes and an invalid descriptor give 0.
    EXPECT_EQ(vl::isTTY(devNull), 1);
    EXPECT_EQ(vl::isTTY(file), 0);
    EXPECT_EQ(vl::isTTY(pipeEnds[0]), 0);
    EXPECT_EQ(vl::isTTY(-1), 0);
    for (int fd : {devNull, file, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

}  // namespace
