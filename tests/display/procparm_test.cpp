// The processing parameter file: lines checked by their text, files written
// by hand read into the panel, and a changed panel saved and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/procparm.h"
#include "testutil.h"

using namespace vl::lumsket;
using vltest::TempDir;

namespace {

// Saves panels as text and reads them back, checking the return values as well as the contents. A
// saved file is split into lines and compared by position, so a line added or moved in the writer
// shifts the expected indices. Reading is checked against a panel already holding defaults, which
// shows both what a file changes and what it leaves alone. Each test works in its own temporary
// directory, so none depends on another's files.
ProcPanel defaultPanel(int nus = 0) {
    ProcPanel p;
    p.nusFlag = nus;
    setExtraPanelDefaults(p);
    return p;
}

// Only text ended by a newline counts: "a\nb" gives just "a". The size check on a saved file
// therefore also fails if its last line lacks the newline.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST(ProcParmFile, DefaultFileLinesByHand) {
    TempDir dir;
    const std::string path = dir.file("p.txt");
    ASSERT_EQ(save_extra_panel(defaultPanel(), path.c_str()), 72);
    const auto l = lines(vltest::readText(path));
    ASSERT_EQ(l.size(), 72u);
    EXPECT_EQ(l[0], "VERSION         Version 12.1 2025.092.15.17");
    EXPECT_EQ(l[1], "NUS_FLAG        0");
    EXPECT_EQ(l[2], "ftScriptName    nmr_ft.com");
    EXPECT_EQ(l[4], "auxArgs         None");
    EXPECT_EQ(l[5], "stripArgs       -ns 128");
    EXPECT_EQ(l[7], "xSOL            0 Auto");
    EXPECT_EQ(l[10], "xBASE_FT1_VAL   0 None");
    EXPECT_EQ(l[11], "EXTRAP_VAL      0 None");
    EXPECT_EQ(l[12], "xQ1             0.5");
    EXPECT_EQ(l[14], "xQ3             2");
    EXPECT_EQ(l[23], "xLP_VAL         0 fb");
    EXPECT_EQ(l[26], "xFT_VAL         0 None");
    // The X block runs from index 12 (xQ1) to 26 (xFT_VAL), 15 lines, so Y starts at 27 and yQ3 is
    // its third line. Four such blocks end at 12 + 60 - 1 = 71, the last line of the file.
    EXPECT_EQ(l[27 + 2], "yQ3             1");
    EXPECT_EQ(l[71], "aFT_VAL         0 None");

    // The same path is saved again, so finding the new flag at index 1 also shows that the old
    // contents were replaced. NUS_RECON_VAL is the one extra line, 72 + 1 = 73.
    ASSERT_EQ(save_extra_panel(defaultPanel(1), path.c_str()), 73);
    const auto n = lines(vltest::readText(path));
    EXPECT_EQ(n[1], "NUS_FLAG        1");
    EXPECT_EQ(n[11], "EXTRAP_VAL      1");
    EXPECT_EQ(n[12], "NUS_RECON_VAL   0 IST");
}

TEST(ProcParmFile, ChangedPanelSavedAndReadBackIntoDefaults) {
    TempDir dir;
    const std::string path = dir.file("p.txt");
    ProcPanel p = defaultPanel();
    p.ftScript = "my ft.com";
    p.scriptAux = "";
    p.stripArgs = "";
    p.exchange = 3;
    p.xSol = 2;
    p.xExtX1 = "8.5ppm";
    p.extrap = 9;  // beyond its labels
    p.axis[2].q2 = "0.98";
    p.axis[2].lpFlag = 1;
    p.axis[2].lpOrder = 16;
    p.axis[3].ft = 3;
    p.axis[1].base = 4;
    ASSERT_EQ(save_extra_panel(p, path.c_str()), 72);
    const std::string text = vltest::readText(path);
    // A number without a label is written as it stands beside None, and 9 comes back on reading:
    // the number carries the value, not the label.
    EXPECT_NE(text.find("\nEXTRAP_VAL      9 None\n"), std::string::npos);
    EXPECT_NE(text.find("\naFT_VAL         3 neg,alt\n"), std::string::npos);
    EXPECT_NE(text.find("\nyBASE_VAL       4 ord=3\n"), std::string::npos);

    // Starting from the other NUS setting shows that the panel keeps its own flag: the file says
    // 0, yet q still has 1 after reading.
    ProcPanel q = defaultPanel(1);
    EXPECT_EQ(read_extra_panel(q, path.c_str()), 71);  // all but xBASE_FT1_VAL
    EXPECT_EQ(q.nusFlag, 1);
    EXPECT_EQ(q.ftScript, "my");  // a text value is its first word
    EXPECT_EQ(q.scriptAux, "");
    EXPECT_EQ(q.stripArgs, "None");
    EXPECT_EQ(q.exchange, 3);
    EXPECT_EQ(q.xSol, 2);
    EXPECT_EQ(q.xExtX1, "8.5ppm");
    EXPECT_EQ(q.extrap, 9);
    EXPECT_EQ(q.axis[2].q2, "0.98");
    EXPECT_EQ(q.axis[2].lpFlag, 1);
    EXPECT_EQ(q.axis[2].lpOrder, 16);
    EXPECT_EQ(q.axis[3].ft, 3);
    EXPECT_EQ(q.axis[1].base, 4);
    EXPECT_FALSE(q.xBaseInit.has_value());
}

TEST(ProcParmFile, HandWrittenKeysCaseAndBlanks) {
    TempDir dir;
    const std::string path = dir.file("p.txt");
    vltest::writeText(path,
                      "\n"
                      "xq1 0.33\n"
                      "XQ2 0.5\n"
                      "Xq3 4\n"
                      "auxargs   -a    -b  c\n"
                      "STRIPARGS -ns    64\n"
                      "ftScriptName none\n"
                      "aZF abc\n"
                      "yNOSUCH 1\n"
                      "XSOL 3\n");
    ProcPanel p = defaultPanel();
    // An axis key needs its lowercase first letter, while the rest may be in either case: xq1 sets
    // 0.33, but XQ2, Xq3 and XSOL leave 0.95, 2 and 0 in place.
    EXPECT_EQ(read_extra_panel(p, path.c_str()), 5);
    EXPECT_EQ(p.axis[0].q1, "0.33");
    EXPECT_EQ(p.axis[0].q2, "0.95");
    EXPECT_EQ(p.axis[0].q3, 2);
    // Unlike ftScriptName, which keeps one word, the argument keys take the rest of the line with
    // each run of blanks reduced to one.
    EXPECT_EQ(p.scriptAux, "-a -b c");
    EXPECT_EQ(p.stripArgs, "-ns 64");
    EXPECT_EQ(p.ftScript, "nmr_ft.com");
    EXPECT_EQ(p.axis[3].zf, 0);
    EXPECT_EQ(p.xSol, 0);
}

TEST(ProcParmFile, NoPanelNoneAndMissingFiles) {
    TempDir dir;
    std::vector<std::string> notices;
    ParmHooks hooks;
    hooks.notice = [&](const std::string &t) { notices.push_back(t); };
    ProcPanel none;
    EXPECT_EQ(save_extra_panel(none, dir.file("p.txt").c_str(), hooks), 0);
    ProcPanel p = defaultPanel();
    EXPECT_EQ(save_extra_panel(p, "none", hooks), 0);
    EXPECT_EQ(read_extra_panel(p, "NONE", hooks), 0);
    EXPECT_EQ(read_extra_panel(p, dir.file("missing").c_str(), hooks), -1);
    EXPECT_EQ(save_extra_panel(p, dir.file("no/such/dir").c_str(), hooks), -1);
    vltest::writeText(dir.file("empty"), "");
    EXPECT_EQ(read_extra_panel(p, dir.file("empty").c_str(), hooks), -1);
    // The three calls that returned 0 gave no notice; the missing file, the unopenable output and
    // the empty file gave one each.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0], "Error Finding Processing Parameter File " + dir.file("missing"));
    EXPECT_EQ(notices[1], "Error Opening Processing Parameter Output " + dir.file("no/such/dir"));
    // A save that cannot be completed is a failure, not a count of lines.
    EXPECT_EQ(save_extra_panel(p, "/dev/full", hooks), -1);
}

}  // namespace
