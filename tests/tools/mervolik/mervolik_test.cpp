// mervolik as a filter and in place, on text written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "testutil.h"

using namespace vltest;

// Checks that mervolik strips carriage returns, both from standard input to standard output and in
// named files rewritten in place. The filter reports how many characters it removed, while file
// mode reports only errors. The in-place tests also look at what surrounds the text: permissions,
// neighbouring files, and the original's survival when its directory cannot be written.
TEST(Mervolik, FilterRemovesCarriageReturnsAndCountsThem) {
    TempDir dir;
    // Two returns end lines and one stands alone inside a line. All three go, so "three" and
    // "four" join up and the count is 3.
    writeText(dir.file("in"), "one\r\ntwo\r\nthree\rfour\n");
    RunResult r = runIn(dir, "mervolik < in");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "one\ntwo\nthreefour\n");
    EXPECT_EQ(r.err, "Removed 3 characters from input.\n");

    writeText(dir.file("plain"), "no returns\n");
    r = runIn(dir, "mervolik < plain");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no returns\n");
    // With nothing removed there is no count line at all, not a count of 0.
    EXPECT_EQ(r.err, "");
}

TEST(Mervolik, RewritesFilesInPlaceKeepingModeAndNeighbours) {
    TempDir dir;
    writeText(dir.file("a.txt"), "x\r\ny\r\n");
    chmod(dir.file("a.txt").c_str(), 0750);
    // A file that happens to carry the old temporary name is not touched.
    writeText(dir.file("a.txt.cr"), "keep me");
    writeText(dir.file("b.txt"), "plain\n");
    // The missing name comes first, so this also shows that a failure sets the exit status to 1
    // without stopping the files after it.
    RunResult r = runIn(dir, "mervolik missing.txt a.txt b.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error opening input missing.txt\n");
    EXPECT_EQ(readText(dir.file("a.txt")), "x\ny\n");
    EXPECT_EQ(readText(dir.file("b.txt")), "plain\n");
    EXPECT_EQ(readText(dir.file("a.txt.cr")), "keep me");
    struct stat info;
    ASSERT_EQ(stat(dir.file("a.txt").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving just the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    // The three are a.txt, b.txt and a.txt.cr: no temporary file stays behind and missing.txt is
    // not created.
    EXPECT_EQ(files, 3);

    r = runIn(dir, "mervolik a.txt b.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// Root writes anywhere, so as root the program runs as an unprivileged user
// (nobody, through setpriv) in a scratch directory opened to it.
TEST(Mervolik, UnwritableDirectoryLeavesTheFileAlone) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("ro"));
    writeText(dir.file("ro/t.txt"), "a\r\n");
    chmod(dir.file("ro/t.txt").c_str(), 0644);
    // Without write permission on the directory no new file can be created in it, even though
    // t.txt itself stays writable by its owner.
    chmod(dir.file("ro").c_str(), 0555);
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    if (!as.empty()) {
        // Proves first that the other user can read the file; otherwise a directory higher up
        // could cause the failure and blur the result.
        const RunResult reach = runIn(dir, as + "cat ro/t.txt");
        ASSERT_EQ(reach.status, 0) << "the scratch directory " << dir.path()
                                   << " must be reachable by an unprivileged user: " << reach.err;
    }
    RunResult r = runIn(dir, as + "mervolik ro/t.txt");
    // Restored before the checks, since an ordinary user cannot delete entries from a directory
    // without write permission.
    chmod(dir.file("ro").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "Error opening output ro/t.txt.cr")) << r.err;
    EXPECT_EQ(readText(dir.file("ro/t.txt")), "a\r\n");
}
