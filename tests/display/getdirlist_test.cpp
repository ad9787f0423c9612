// The file pop-up's lists: templates from numbered names, pattern
// conversion, a directory made by the test and a directory script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "display/getdirlist.h"
#include "testutil.h"

namespace {

using namespace vl;
using V = std::vector<std::string>;
using vltest::has;

// Checks how a name becomes a printf template. The two widths are the least digits for the Z and A
// fields: with 3 and 2, a run of five digits splits into "01" and "001", while a run of three or
// four stays one field and a shorter run is passed over. The digits need text on both sides. The
// second half covers how a template's entry is updated as further numbers turn up.
TEST(DirListNames, TemplatesFromNumberedNames) {
    struct Case {
        const char *name;
        int z, a;
        const char *fmt;  // null: no template
        int zNumber, aNumber;
    };
    const Case cases[] = {
        {"test001.ft3", 3, 2, "test%03d.ft3", 1, 0},
        {"test01001.ft4", 3, 2, "test%02d%03d.ft4", 1, 1},
        {"test12034.ft4", 3, 2, "test%02d%03d.ft4", 34, 12},
        {"test00001.ft4", 3, 2, "test%05d.ft4", 1, 0},  // A number 0: one field
        {"test01000.ft4", 3, 2, "test%05d.ft4", 1000, 0},
        {"data001", 3, 2, nullptr, 0, 0},                    // digits ending the name
        {"001.ft2", 3, 2, nullptr, 0, 0},                    // leading digits, then the end
        {"spec12_0001.dat", 3, 2, "spec12_%04d.dat", 1, 0},  // "12" too short
        {"a7b", 0, 0, nullptr, 0, 0},
        {"a7b", -1, 0, nullptr, 0, 0},
        {"a7b", 0, 1, "a%01db", 7, 0},
        {"p0012x034y", 3, 2, "p%04dx034y", 12, 0},  // only the first field
    };
    for (const auto &c : cases) {
        std::string name = c.name;
        // Starting at -1 shows that both numbers are written even when no template results, since
        // those cases expect 0.
        int zNumber = -1, aNumber = -1;
        EXPECT_EQ(name2fmt(&name, c.z, c.a, &zNumber, &aNumber), c.fmt ? 1 : 0) << c.name;
        // Without a template the name must come back unchanged.
        EXPECT_EQ(name, c.fmt ? c.fmt : c.name);
        EXPECT_EQ(zNumber, c.zNumber) << c.name;
        EXPECT_EQ(aNumber, c.aNumber) << c.name;
    }

    // An entry holds the template, the lowest number and the count of names. Adding number 2 to "4
    // 2" lowers the first to 2 and raises the count to 3. The result is 0 when an entry was
    // updated, and 1 when none matches or there is no list.
    V templates = {"t%03d.ft3 4 2"};
    EXPECT_EQ(updateFmt(&templates, "t%03d.ft3", 2), 0);
    EXPECT_EQ(templates, (V{"t%03d.ft3 2 3"}));
    EXPECT_EQ(updateFmt(&templates, "u%03d.ft3", 2), 1);
    EXPECT_EQ(updateFmt(nullptr, "u%03d.ft3", 2), 1);
}

TEST(DirListNames, PatternConversion) {
    std::string converted;
    // Returns the number of patterns, however many blanks separate them. A pattern that starts
    // with a star gets no leading "^"; the other one does.
    EXPECT_EQ(sh2regex("*.ft2  test*.fid", &converted), 2);
    EXPECT_EQ(converted, ".*\\.ft2$ ^test.*\\.fid$");
    // Blank input must also clear the text left by the call before.
    EXPECT_EQ(sh2regex("   ", &converted), 0);
    EXPECT_EQ(converted, "");
    sh2regex2("a?[bc].x", &converted);
    EXPECT_EQ(converted, "^a?[bc]\\.x$");
}

// Each test gets its own fixture object and so its own directory. Within a test the same listing
// is passed to several calls, so the exact comparisons also prove that a call replaces the earlier
// contents.
class DirListTest : public ::testing::Test {
protected:
    void touch(const std::string &name) { vltest::writeText(dir.file(name), "x"); }
    vltest::TempDir dir;
    DirListing listing;
};

TEST_F(DirListTest, DirectoryFormFiltersSortsAndFindsSeries) {
    for (const char *name : {"test001.ft3", "test002.ft3", "test003.ft3", "B.ft2", "a.ft2", "single007.ft3",
                             "notes.txt", "test01001.ft4", "test02001.ft4"})
        touch(name);
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory(dir.file("-dash"));
    // Link targets are resolved from the directory that holds the link, so these names need no
    // path.
    symlink("a.ft2", dir.file("link.ft2").c_str());
    symlink("missing.ft2", dir.file("dangling.ft2").c_str());
    symlink("sub", dir.file("linkdir").c_str());

    ASSERT_EQ(getDirList(dir.path().c_str(), "*.ft2 *.ft3", &listing, 3, 2, 1, "None", nullptr, 0), 0);
    // The link to a file is listed and the dangling one is not, although its name matches. Sorting
    // is by character code, which puts "B" before "a".
    EXPECT_EQ(listing.files,
              (V{"B.ft2", "a.ft2", "link.ft2", "single007.ft3", "test001.ft3", "test002.ft3", "test003.ft3"}));
    // The patterns do not apply to directories, and a link to a directory counts as one. "-" sorts
    // before ".", hence "-dash" comes first.
    EXPECT_EQ(listing.dirs, (V{"-dash", ".", "..", "linkdir", "sub"}));
    // single007.ft3 would give a template too, but a series of one name is not reported.
    EXPECT_EQ(listing.templates, (V{"test%03d.ft3 1 3"}));

    // No patterns: every entry that is no directory, and both series.
    ASSERT_EQ(getDirListP(dir.path().c_str(), "", &listing, 3, 2, 1, nullptr), 0);
    // Nine plain files and link.ft2; the dangling link is left out here too.
    EXPECT_EQ(listing.files.size(), 10u);
    EXPECT_EQ(listing.templates, (V{"test%02d%03d.ft4 1 2", "test%03d.ft3 1 3"}));

    // A relative path is read below the working directory.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().parent_path());
    int status = getDirListP(dir.path().filename().c_str(), "*.txt", &listing, 3, 2, 1, nullptr);
    // Restored before the status is asserted: a failing ASSERT leaves the test at once and would
    // let later tests run in the wrong directory.
    std::filesystem::current_path(here);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(listing.files, (V{"notes.txt"}));
}

TEST_F(DirListTest, FileLimitAbortAndUnreadableDirectory) {
    for (int i = 1; i <= 1030; i++) {
        char name[32];
        // Four digits are too few to split into fields of 3 and 2, so all the names share one
        // template.
        snprintf(name, sizeof name, "p%04d.ft2", i);
        touch(name);
    }
    ASSERT_EQ(getDirListP(dir.path().c_str(), "*.ft2", &listing, 3, 2, 1, nullptr), 0);
    EXPECT_EQ(listing.files.size(), 1024u);
    // Names past the limit still count towards the series.
    EXPECT_EQ(listing.templates, (V{"p%04d.ft2 1 1030"}));

    int calls = 0;
    // The callback returns 1 on its first call, and a value other than zero stops the reading. The
    // result is still 0, with at most the entries read so far.
    ASSERT_EQ(getDirListP(dir.path().c_str(), "", &listing, 3, 2, 1, [&] { return ++calls; }), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_LE(listing.files.size() + listing.dirs.size(), 2u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(getDirListP(dir.file("absent").c_str(), "", &listing, 3, 2, 1, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DirList Error opening dir " + dir.file("absent") + "\n");
}

TEST_F(DirListTest, ScriptForm) {
    // The script prints what it was given, then the lists.
    vltest::writeText(dir.file("lister"), R"(#!/bin/sh
echo "$@" > args.txt
echo "Files: 2 Dirs: 1 Templates: 1"
echo "  one.ft2  "
echo two.ft2
echo sub
echo "p%03d.ft2 1 5"
echo "not read"
)");
    chmod(dir.file("lister").c_str(), 0755);
    const auto here = std::filesystem::current_path();
    // Both "./lister" and the args.txt that the script writes are relative to the working
    // directory.
    std::filesystem::current_path(dir.path());
    // /data/x need not exist, because with a script the path is only handed on as an argument.
    int status = getDirList("/data/x", "*.ft2 *.ft3", &listing, 3, 2, 1, "./lister", nullptr, 0);
    std::filesystem::current_path(here);
    ASSERT_EQ(status, 0);
    // The counts in the first line divide up the lines that follow: two files, one directory, one
    // template. Blanks around a name are trimmed, and the line after the last announced one is
    // ignored.
    EXPECT_EQ(listing.files, (V{"one.ft2", "two.ft2"}));
    // The script named only "sub"; the two dot entries are added to its list.
    EXPECT_EQ(listing.dirs, (V{".", "..", "sub"}));
    EXPECT_EQ(listing.templates, (V{"p%03d.ft2 1 5"}));
    // Several pattern words become several arguments, unexpanded.
    EXPECT_EQ(vltest::readText(dir.file("args.txt")), "-cd /data/x -glob *.ft2 *.ft3\n");

    // Fewer lines than announced, or a bad first line: nothing is handed back.
    vltest::writeText(dir.file("short"), "#!/bin/sh\necho 'F 3 D 0 T 0'\necho a\n");
    chmod(dir.file("short").c_str(), 0755);
    testing::internal::CaptureStderr();
    EXPECT_EQ(getDirListS(".", "", &listing, dir.file("short").c_str(), 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DirListS Error Reading File Entry.\n");
    // The listing still held the first script's entries, so empty lists show that a failure clears
    // them.
    EXPECT_TRUE(listing.files.empty() && listing.dirs.empty());
    // The third count is missing, so this fails at the first line, with a different message from
    // the short list.
    vltest::writeText(dir.file("bad"), "#!/bin/sh\necho 'F 3 D 0'\n");
    chmod(dir.file("bad").c_str(), 0755);
    testing::internal::CaptureStderr();
    EXPECT_EQ(getDirListS(".", "", &listing, dir.file("bad").c_str(), 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DirListS Error Finding File List.\n");

    // "none" in any case means the directory itself.
    touch("q.ft2");
    ASSERT_EQ(getDirList(dir.path().c_str(), "*.ft2", &listing, 3, 2, 1, "NONE", nullptr, 0), 0);
    EXPECT_EQ(listing.files, (V{"q.ft2"}));
}

}  // namespace
