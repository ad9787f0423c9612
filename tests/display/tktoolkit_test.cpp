// The display's toolkit layer as a user meets it, under a private X server:
// notices and their answers, text windows storing, saving and changing
// directory, and the file operations under them on files made here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/toolkit/chooser.h"
#include "display/toolkit/textwin.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"
#include "testutil.h"
#include "tkdriver.h"
#include "xdisplay.h"

namespace {

using namespace vl::tk;
using tkdriver::click;
using tkdriver::expect;
using tkdriver::gone;

// A file that cannot be opened reads as "", the same as an empty one, so the checks below compare
// with text that is not empty.
std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns and the text can be read back at once.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// Makes a hard link. The wrapper is needed where a local variable called link hides the system
// call, as in the first test.
int link_(const std::string &from, const std::string &to) { return link(from.c_str(), to.c_str()); }

// ---- File operations, without a window -----------------------------------------------

TEST(TkFiles, CopiesNeverEmptyTheirSource) {
    vltest::TempDir dir;
    const std::string a = dir.file("a.txt"), link = dir.file("hard.txt");
    writeFile(a, "keep me\n");
    ASSERT_EQ(link_(a, link), 0);
    // The source is handed over as an open descriptor, so a target can be compared with it as a
    // file, whatever name the target goes by.
    const int fd = open(a.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    mode_t mode = 0;
    // 1 means that the target is the source itself, 0 that it is not, which includes a target that
    // does not exist yet.
    EXPECT_EQ(es_copy_status(a, fd, &mode), 1);
    EXPECT_EQ(es_copy_status(link, fd, &mode), 1);  // another name of the same file
    // Opening this target with truncation would empty the source, since both names lead to the
    // same data; the copy has to be refused before that.
    EXPECT_EQ(es_copy_fd(a, link, fd), 1);
    EXPECT_EQ(readFile(a), "keep me\n");
    EXPECT_EQ(es_copy_status(dir.file("absent"), fd, &mode), 0);
    // The mode started at 0, which is no regular file, so this holds only if a call filled it in.
    EXPECT_TRUE(S_ISREG(mode));

    // A folder receives the copy under the source's last name.
    mkdir(dir.file("sub").c_str(), 0755);
    EXPECT_EQ(es_copy_fd(a, dir.file("sub"), fd), 0);
    EXPECT_EQ(readFile(dir.file("sub/a.txt")), "keep me\n");
    // ... unless the two names together are too long.
    lseek(fd, 0, SEEK_SET);
    // The last name with a slash before it is already 8191 characters, and the folder's path comes
    // on top. The contents would come from the descriptor, so the long source path need not exist.
    EXPECT_EQ(es_copy_fd("/x/" + std::string(8190, 'n'), dir.file("sub"), fd), 1);
    close(fd);
}

TEST(TkFiles, BackUpOfALinkAndStreamsOfFolders) {
    vltest::TempDir dir;
    writeFile(dir.file("real.com"), "#!/bin/csh\n");
    ASSERT_EQ(symlink("real.com", dir.file("alias.com").c_str()), 0);
    std::string backup;
    EXPECT_EQ(es_file_make_backup(dir.file("alias.com"), &backup), 0);
    // The back-up goes by the file the link leads to: real.com% is made, not alias.com%.
    EXPECT_EQ(backup, dir.file("real.com%"));
    EXPECT_EQ(readFile(dir.file("real.com%")), "#!/bin/csh\n");

    int status = 0;
    errno = 0;
    // Opening a folder just for reading succeeds on Linux, so the refusal has to come from a check
    // of its own, which also sets errno; it was cleared above so that an older value cannot pass
    // for it.
    EXPECT_EQ(es_file_create(dir.path().string(), 0, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errno, EISDIR);
    auto stream = es_file_create(dir.file("real.com"), 0, &status);
    ASSERT_NE(stream, nullptr);
    // The ten characters of "#!/bin/csh" and the line feed.
    EXPECT_EQ(stream->length, 11);
}

// ---- Windows under Xvfb --------------------------------------------------------------

// One server and one toolkit for the whole group: Tk keeps its display
// connections for the life of the process, so the server outlives every
// window and goes only after Tcl has closed them.
class TkToolkit : public ::testing::Test {
protected:
    // Each early return leaves the driver null, and SetUp fails every test on that instead of
    // using a half-made toolkit. The connection opened here is the test's own, apart from the one
    // Tk opens for the app.
    static void SetUpTestSuite() {
        server = new vltest::Xvfb();
        if (!server->running()) return;
        dpy = XOpenDisplay(server->display().c_str());
        ToolkitFlags flags;
        flags.display = server->display();
        app = App::create("tktest", flags).release();
        if (!app || !app->openFrame("Toolkit Test")) return;
        app->eval("wm geometry . 400x300+0+0");
        app->showNow();
        driver = new tkdriver::Driver(*app, dpy, server->display());
    }
    // The driver was made from the app and the connection, so it goes before both. Deleting null
    // pointers does nothing, which covers a set-up that stopped early.
    static void TearDownTestSuite() {
        delete driver;
        delete app;
        Tcl_Finalize();
        if (dpy) XCloseDisplay(dpy);
        delete server;
    }
    void SetUp() override {
        ASSERT_NE(driver, nullptr) << "no toolkit on Xvfb";
        // Each test gets a fresh directory and works in it, so the relative names in the tests
        // cannot meet files of an earlier one.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // Every window of the test before goes.
        app->eval("foreach w [winfo children .] {destroy $w}\nwm geometry . 400x300+0+0");
    }
    // The directory object is destroyed after this, and the process should not be standing in it
    // by then.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    // Shared by the whole group and held as plain pointers, so that the order of destruction is
    // the one written in TearDownTestSuite; the directory below belongs to a single test.
    static inline vltest::Xvfb *server = nullptr;
    static inline Display *dpy = nullptr;
    static inline App *app = nullptr;
    static inline tkdriver::Driver *driver = nullptr;
    vltest::TempDir dir;
};

TEST_F(TkToolkit, NoticesShowTheirLinesAndAnswerTheButtonChosen) {
    struct Case {
        std::vector<std::string> buttons;
        std::string chosen;
        int answer;
    };
    // The answer is the position of the button in its list, so "No" of {"Yes", "No"} gives 1.
    // Starting from -5 shows up a notice that never set an answer.
    const Case cases[] = {{{"Continue"}, "Continue", 0}, {{"Yes", "No"}, "No", 1}, {{"Yes", "No"}, "Yes", 0}};
    for (const auto &c : cases) {
        int answer = -5;
        EXPECT_TRUE(driver->run({expect("First line of it"), expect("  second line"), click(c.chosen), gone(c.chosen)},
                                [&] {
                                    answer = notice(*app, {"First line of it", "  second line"}, c.buttons);
                                }))
            << driver->failure();
        EXPECT_EQ(answer, c.answer) << c.chosen;
    }
}

TEST_F(TkToolkit, PopupsAreBuiltOnceAndShownWithTheirFlags) {
    Popups popups(*app);
    int builds = 0;
    // The builder's result decides whether the pop-up can be shown, so it hands on the success of
    // its Tcl commands. The counter tells a rebuilt window from one that is merely shown again.
    popups.define("file", ".file", "File", [&](App &a, const std::string &path) {
        builds++;
        return a.eval("button " + path + ".done -text Done\npack " + path + ".done\nvl::nameWindow " + path +
                      ".done Done");
    });
    popups.define("broken", ".broken", "Broken", [](App &, const std::string &) { return false; });
    EXPECT_FALSE(popups.mapped("file"));
    EXPECT_TRUE(popups.show("file"));
    EXPECT_TRUE(driver->run({expect("Done")})) << driver->failure();
    EXPECT_TRUE(popups.hide("file"));
    EXPECT_TRUE(driver->run({gone("Done")})) << driver->failure();
    EXPECT_TRUE(popups.show("file"));
    EXPECT_EQ(builds, 1);
    // A builder that fails and a name that was never defined both make show return false, and the
    // failed one leaves no frame path behind.
    EXPECT_FALSE(popups.show("broken"));
    EXPECT_FALSE(popups.show("undefined"));
    EXPECT_EQ(popups.frame("broken"), "");
}

// Tk's file chooser is a top-level of the program too: shown, it goes
// through the same hook as the pop-ups (the display's colormap hook).
TEST_F(TkToolkit, FileChoosersGoThroughTheTopLevelHook) {
    std::vector<std::string> shown;
    // The hook writes to a local vector while the app lives on after the test, so it must be taken
    // off again at the end.
    app->onTopLevelShown([&](const std::string &path) { shown.push_back(path); });
    for (const char *dialog : {"tk_getOpenFile", "tk_getSaveFile"}) {
        SCOPED_TRACE(dialog);
        shown.clear();
        std::string chosen = "unset";
        // Cancelled once it is up.
        app->eval("after 400 {event generate [lindex [winfo children .] end] <Escape>}");
        // The call returns only when the dialog closes. The timer set before it fires in the
        // dialog's own event loop, and an answer changed from "unset" to "" is that of a cancelled
        // dialog.
        EXPECT_TRUE(app->eval(std::string(dialog) + " -title {File Selection}", &chosen));
        EXPECT_EQ(chosen, "");
        ASSERT_FALSE(shown.empty());
        std::string title;
        // The title can still be asked for after the call, because Tk's own chooser on X11 is
        // withdrawn when it closes and not destroyed.
        app->eval("wm title " + shown[0], &title);
        EXPECT_EQ(title, "File Selection");
    }
    app->onTopLevelShown(nullptr);
}

TEST_F(TkToolkit, StoreAsksBeforeWritingOverDataAndCancelLeavesTheFile) {
    TextWindows windows(*app);
    TextWindow *w = windows.create(".tw", "script");
    ASSERT_NE(w, nullptr);
    app->eval("pack .tw -fill both -expand 1\nwm geometry . 700x400+0+0");
    w->setContents("new text\n");
    writeFile("old.com", "old data\n");
    writeFile("empty.com", "");

    const std::string field = "File:";
    // Builds the steps for one store through the window. With an answer they also expect the
    // question, its lines and the button going away; with an empty answer they would end at the
    // click.
    auto storeSteps = [&](const std::string &name, const std::string &answer) {
        std::vector<tkdriver::Step> steps = {tkdriver::type(field, name), click("Store as New File")};
        if (!answer.empty()) {
            steps.push_back(expect("Please confirm Store as New File:"));
            steps.push_back(expect(name));
            steps.push_back(expect("  That file exists and has data in it."));
            steps.push_back(click(answer));
            steps.push_back(gone(answer));
        }
        return steps;
    };
    // The same store is run twice over a file with data: Cancel must leave "old data", and Confirm
    // must write the new text and make old.com the window's own file.
    EXPECT_TRUE(driver->run(storeSteps("old.com", "Cancel"))) << driver->failure();
    EXPECT_EQ(readFile("old.com"), "old data\n");
    app->eval("set ::vl::textwin::name(.tw) {}");
    EXPECT_TRUE(driver->run(storeSteps("old.com", "Confirm"))) << driver->failure();
    EXPECT_EQ(readFile("old.com"), "new text\n");
    EXPECT_EQ(w->fileName(), "old.com");

    // An empty file and a new name need no question.
    w->setContents("second\n");
    for (const char *name : {"empty.com", "fresh.com"}) {
        // Called without any driver steps, so nobody would be there to press a button if a
        // question came up.
        EXPECT_EQ(w->store(name), 0);
        EXPECT_EQ(readFile(name), "second\n");
    }
}

TEST_F(TkToolkit, SaveKeepsABackUpAndLoadRefusesFolders) {
    TextWindows windows(*app);
    TextWindow *w = windows.create(".tw", "script");
    ASSERT_NE(w, nullptr);
    app->eval("pack .tw -fill both -expand 1\nwm geometry . 700x400+0+0");
    writeFile("proc.com", "line one\n");
    mkdir("folder", 0755);
    EXPECT_TRUE(driver->run({tkdriver::type("File:", "proc.com"), click("Load File")})) << driver->failure();
    EXPECT_EQ(w->contents(), "line one\n");
    EXPECT_TRUE(driver->run({tkdriver::type("text", "added "), click("Save Current File")})) << driver->failure();
    EXPECT_EQ(readFile("proc.com%"), "line one\n");
    EXPECT_NE(readFile("proc.com"), "line one\n");
    // Where the typed text lands is left open: it is enough that the file changed and contains it.
    EXPECT_NE(readFile("proc.com").find("added "), std::string::npos);

    // Storing under the window's own file saves it, with a fresh back-up.
    const std::string saved = readFile("proc.com");
    // A hard link gives the window's own file a second name, so the store has to recognise the
    // file itself and not the spelling of its name. Otherwise it would count as writing over data
    // and ask.
    link_("proc.com", "other.com");
    EXPECT_EQ(w->store("other.com"), 0);
    // The back-up held "line one" until now; finding the text of the previous save in it proves
    // that a new one was made.
    EXPECT_EQ(readFile("proc.com%"), saved);

    // Load through a folder changes to it; include of a folder is refused.
    int result = -1;
    EXPECT_TRUE(driver->run({expect("Unable to include file:"), expect("'folder' is not a file of ASCII text"),
                             click("Continue"), gone("Continue")},
                            [&] { result = w->include("folder"); }))
        << driver->failure();
    EXPECT_EQ(result, 1);

    // An explicit change of directory to a plain file fails with its notice.
    const std::string full = dir.path().string() + "/proc.com";
    // The notice names the full path although a relative one was given, and the call returns the
    // errno value itself.
    EXPECT_TRUE(driver->run({expect("Unable to cd to directory:"), expect(full), expect("Not a directory"),
                             click("Continue"), gone("Continue")},
                            [&] { result = w->changeDirectory("proc.com"); }))
        << driver->failure();
    EXPECT_EQ(result, ENOTDIR);
    EXPECT_EQ(w->loadOrChange("folder"), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // getcwd gives the path with symbolic links resolved, so this comparison needs a temporary
    // directory whose path has none.
    EXPECT_EQ(std::string(cwd), dir.file("folder"));
    std::string message;
    // The relative name is now resolved in the folder entered just before, which the message
    // shows. Unlike changeDirectory, this call returns -1 and hands its message back as text.
    EXPECT_EQ(textsw_change_directory_quietly(*w, "nowhere", &message, 1), -1);
    EXPECT_EQ(message, "Cannot access file '" + dir.file("folder") + "/nowhere': No such file or directory");
}

}  // namespace

namespace {

TEST_F(TkToolkit, ChooserListsAnyFolderNameAndRunsNothing) {
    // The blank, semicolon and quotes would break up an unquoted command: a shell given this name
    // would run "touch pwned", and the file left behind would give it away.
    const std::string odd = "a b;touch pwned 'q\"";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    writeFile(odd + "/inside.ft2", "x");
    writeFile("data.ft2", "x");
    writeFile("notes.txt", "x");
    writeFile(".hidden", "x");
    ASSERT_EQ(symlink(odd.c_str(), "linked"), 0);

    std::string chosen;
    FileChooser chooser(*app, ".fc", [&](const std::string &name) { chosen = name; });
    chooser.filter = "*.ft2";
    app->eval("pack .fc -fill both -expand 1\nwm geometry . 400x400+0+0");
    ASSERT_TRUE(chooser.setFolder(dir.path().string()));
    std::string rows;
    app->eval(".fc.list get 0 end", &rows);
    // The rows come back as a Tcl list, so names with blanks stand in braces. The link to a folder
    // gets a slash like a folder, the hidden file is left out, and notes.txt is listed although
    // the filter does not match it.
    EXPECT_EQ(rows, "{..  (Go up one folder)} {a b;touch pwned 'q\"/} data.ft2 linked/ notes.txt");
    std::string colour;
    app->eval(".fc.list itemcget 4 -foreground", &colour);
    EXPECT_EQ(colour, "gray50");  // no match for the filter

    // A double click on the folder's row enters it; one on a file opens it.
    auto rowSteps = [&](int row) {
        std::string box;
        app->eval(".fc.list bbox " + std::to_string(row), &box);
        int x = 0, y = 0, w = 0, h = 0;
        sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h);
        std::string origin;
        app->eval("list [winfo rootx .fc.list] [winfo rooty .fc.list]", &origin);
        int rx = 0, ry = 0;
        sscanf(origin.c_str(), "%d %d", &rx, &ry);
        return "DISPLAY=" + server->display() + " xdotool mousemove --sync " + std::to_string(rx + x + 4) + " " +
               std::to_string(ry + y + h / 2 + 1) + " mousemove --sync " + std::to_string(rx + x + 5) + " " +
               std::to_string(ry + y + h / 2) + " click --repeat 2 --delay 80 1";
    };
    app->update();
    // The clicks are made while this process waits in system, so Tk handles them only in the
    // updates of the loop below, which gives up after about 2 s.
    ASSERT_EQ(system(rowSteps(1).c_str()), 0);
    for (int i = 0; i < 200 && chooser.folder() == dir.path().string(); i++) {
        app->update();
        usleep(10000);
    }
    EXPECT_EQ(chooser.folder(), dir.file(odd));
    app->eval(".fc.list get 0 end", &rows);
    EXPECT_EQ(rows, "{..  (Go up one folder)} inside.ft2");
    app->update();
    // Row 1 is now the file, since the list was filled anew and row 0 is again the one for going
    // up.
    ASSERT_EQ(system(rowSteps(1).c_str()), 0);
    for (int i = 0; i < 200 && chosen.empty(); i++) {
        app->update();
        usleep(10000);
    }
    EXPECT_EQ(chosen, dir.file(odd) + "/inside.ft2");
    // Looked for both in the test's directory and in the current one, in case the two are no
    // longer the same.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // A folder that cannot be read leaves only the row for going up.
    EXPECT_FALSE(chooser.setFolder(dir.file("absent")));
    app->eval(".fc.list get 0 end", &rows);
    EXPECT_EQ(rows, "{..  (Go up one folder)}");
}

TEST_F(TkToolkit, ExtrasMenuWarnsOfAMissingFileAndFiltersTheSelection) {
    TextWindows windows(*app);
    TextWindow *w = windows.create(".tw", "script");
    ASSERT_NE(w, nullptr);
    app->eval("pack .tw -fill both -expand 1\nwm geometry . 700x400+0+0");
    struct Case {
        const char *setting;  // nullptr: unset
        const char *warning;
    };
    writeFile("empty.menu", "");
    // An empty menu file gets the same warning as an absent one; only an unset variable is passed
    // over in silence.
    const Case cases[] = {
        {nullptr, ""},
        {"empty.menu", "XView Warning: missing empty.menu;\n  Check the EXTRASMENU setting.\n"},
        {"absent.menu", "XView Warning: missing absent.menu;\n  Check the EXTRASMENU setting.\n"},
    };
    for (const auto &c : cases) {
        if (c.setting)
            setenv("EXTRASMENU", c.setting, 1);
        else
            unsetenv("EXTRASMENU");
        // Each opening of the menu looks again, and warns again.
        for (int times = 0; times < 2; times++) {
            testing::internal::CaptureStderr();
            // Posting the menu is what reads the setting, so a change of the environment takes
            // effect without a new window.
            app->eval(".tw.bar.extras.m post 0 0\n.tw.bar.extras.m unpost");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << (c.setting ? c.setting : "unset");
        }
        std::string state;
        app->eval(".tw.bar.extras.m entrycget 0 -state", &state);
        // With no commands to offer, the menu still has a first entry, but it cannot be chosen.
        EXPECT_EQ(state, "disabled");
    }

    writeFile("extras.menu",
              "# the user's extras\n"
              "\"Upper Case\" tr a-z A-Z\n"
              "\"Sort\" MENU\n"
              "  \"Reverse\" sort -r\n"
              "\"Sort\" END\n");
    setenv("EXTRASMENU", "extras.menu", 1);
    app->eval(".tw.bar.extras.m post 0 0\n.tw.bar.extras.m unpost");
    std::string labels;
    app->eval(
        "list [.tw.bar.extras.m entrycget 0 -label] [.tw.bar.extras.m entrycget 1 -label] "
        "[[.tw.bar.extras.m entrycget 1 -menu] entrycget 0 -label]",
        &labels);
    // The comment line makes no entry, and the lines between MENU and END go into a submenu, so
    // "Reverse" is entry 0 there and not entry 2 of the main menu.
    EXPECT_EQ(labels, "{Upper Case} Sort Reverse");
    w->setContents("keep\nshout this\n");
    // The selection covers the second line and its line feed. That text goes through tr and is
    // replaced by the output, while the first line stays as it was.
    app->eval(".tw.text tag add sel 2.0 {2.0 lineend + 1 chars}\n.tw.bar.extras.m invoke 0");
    EXPECT_EQ(w->contents(), "keep\nSHOUT THIS\n");
    // The environment belongs to the process, so the setting would otherwise reach text windows of
    // later tests.
    unsetenv("EXTRASMENU");
}

TEST_F(TkToolkit, ToolkitErrorsAreShownOnlyWithWarningsOn) {
    for (bool on : {false, true}) {
        app->setToolkitWarnings(on);
        testing::internal::CaptureStderr();
        // The script only sets a timer, so eval itself does not fail; the error arises in the
        // event loop and goes to Tcl's background error handling. Several updates give both the
        // timer and the report their turn.
        app->eval("after 0 {error {no such item}}");
        for (int i = 0; i < 10; i++) app->update();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), on ? "(Lumsket) no such item\n" : "");
    }
    // The app is shared, so the tests after this one get it back with warnings off.
    app->setToolkitWarnings(false);
}

}  // namespace

namespace {

TEST_F(TkToolkit, PanelItemsCallTheProgramWithTheirLabels) {
    std::vector<std::string> calls;
    app->addCommands({{"test::item", [&](const Words &words, std::string &) {
                           std::string call;
                           // Word 0 is the command's own name; the label and the value follow it.
                           for (size_t i = 1; i < words.size(); i++) call += (i > 1 ? " " : "") + words[i];
                           calls.push_back(call);
                           return TCL_OK;
                       }}});
    ASSERT_TRUE(app->source("panel.tcl"));
    ASSERT_TRUE(
        app->eval("vl::panel .p\n"
                  "vl::button .p {r) Read} test::item\n"
                  "vl::choice .p Units {ppm Hz Pts} ::units test::item\n"
                  "vl::newline .p\n"
                  "vl::toggle .p Draw {Grid Zero} ::draw test::item\n"
                  "pack .p -fill both\nwm geometry . 500x200+0+0"));
    EXPECT_TRUE(driver->run({click("r) Read"), click("Hz"), click("Zero"), click("Grid")})) << driver->failure();
    app->update();
    // A choice passes the position of its item, so Hz of {ppm Hz Pts} gives 1. A toggle passes a
    // sum of bits, Grid 1 and Zero 2: Zero alone gives 2, and Grid added to it gives 3. The button
    // passes its label only.
    EXPECT_EQ(calls, (std::vector<std::string>{"r) Read", "Units 1", "Draw 2", "Draw 3"}));
    std::string path;
    app->eval("vl::find Units", &path);
    EXPECT_FALSE(path.empty());
}

}  // namespace
