// The processing windows under a private X server: a move of a phase
// slider turns the slices of the current axis as a complex rotation point
// by point says and shows the new P0 and P1; a burst of moves is applied
// once; the "Phasing" window's ranges reach the sliders; with phasing off
// the slices stay as they are.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "display/genfile.h"
#include "display/lumint.h"
#include "display/notices.h"
#include "display/procpanel.h"
#include "display/procsess.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"
#include "readmecosy.h"
#include "scriptenv.h"
#include "testutil.h"
#include "tkdriver.h"
#include "vlfile.h"
#include "xdisplay.h"
#include "xvfb.h"

namespace {

using namespace vl::lumsket;
using tkdriver::click;

class ProcWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new vltest::Xvfb();
        if (!server->running()) return;
        vl::tk::ToolkitFlags flags;
        flags.display = server->display();
        app = vl::tk::App::create("proctest", flags).release();
        if (!app || !app->openFrame("Processing Test")) return;
        popups = new vl::tk::Popups(*app);
        ready = true;
    }
    static void TearDownTestSuite() {
        setDisplayServices(nullptr);
        delete popups;
        delete app;
        Tcl_Finalize();
        delete server;
    }
    void SetUp() override {
        ASSERT_TRUE(ready) << "no toolkit on Xvfb";
        services.app = app;
        services.popups = popups;
        services.vars = &v;
        setDisplayServices(&services);
        draw.vars = &v;
        draw.view = &view;
        draw.slices = &slices;
        in.app = app;
        view.size = n;
        for (int i = 0; i < n; i++) {
            re.push_back(std::cos(0.21f * i) * std::exp(-0.01f * i));
            im.push_back(std::sin(0.37f * i) - 0.02f * i);
        }
        ASSERT_EQ(allocSlice(slices.list[0], re.data(), im.data(), n, 1, 1, 0, -1, 1, 1, n, 0, 0, 0, 2, -1, "r"), 0);
        slices.count = 1;
        draw.currentQuad = 2;
        if (!withFid) {
            windows = set_up_processing(in, fid, geometry);
            ASSERT_NE(windows, nullptr);
            app->showNow();
        }
    }

    // The slice as the phase model turns the untouched one.
    void expectPhased(float p0, float p1) {
        const SliceRecord &s = slices.list[0];
        for (int i = 0; i < n; i++) {
            const std::complex<double> want =
                std::complex<double>(re[i], im[i]) * std::polar(1.0, (p0 + p1 * i / n) * M_PI / 180.0);
            ASSERT_NEAR(s.rdata[i], want.real(), 1e-4) << "point " << i + 1;
            ASSERT_NEAR(s.idata[i], want.imag(), 1e-4) << "point " << i + 1;
        }
    }
    // Moves a slider as a drag does and lets the toolkit serve the events.
    void move(const std::string &slider, int value) {
        ASSERT_TRUE(app->eval("[vl::find {" + slider + "}].s set " + std::to_string(value)));
    }
    void settle() {
        for (int i = 0; i < 5; i++) app->update();
    }

    static inline vltest::Xvfb *server = nullptr;
    static inline vl::tk::App *app = nullptr;
    static inline vl::tk::Popups *popups = nullptr;
    static inline bool ready = false;
    static constexpr int n = 128;
    DisplayServices services;
    DisplayVars v;
    ViewState view;
    LinkState link;
    DrawContext draw;
    SliceTable slices;
    CommandInterpreter commands;
    Interaction in{v, view, link, draw, slices, commands};
    FidState fid;
    SliceGeometry geometry;
    std::unique_ptr<ProcessingWindows> windows;
    std::vector<float> re, im;
    bool withFid = false;
};

// The measured 2D COSY processed from the panel: the window set in its
// fields, the FID shown, a phase set with the P0 slider, then "Update
// Script" and "Execute Script" clicked and the question answered. The
// slider's phase is in the script, and the spectrum loaded is the README's
// pipeline run with that phase, point for point.
class ProcPanelCosy : public ProcWindows {
protected:
    void SetUp() override {
        withFid = true;
        ProcWindows::SetUp();
    }
    // Opens the panels for the 2D FID named, run by csh, and shows them.
    void openPanels(const char *fidName) {
        v.fidName = fidName;
        v.extraPanelFlag = 1;
        v.execName = "csh -f";
        set_up_fid(v, fid);
        ASSERT_EQ(fid.fidDimCount, 2);
        slices.count = 0;
        windows = set_up_processing(in, fid, geometry);
        ASSERT_NE(windows, nullptr);
        app->showNow();
    }
};

TEST_F(ProcPanelCosy, ProcessedFromThePanelAsThePipelineWithTheSlidersPhase) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    vltest::TempDir dir;
    vltest::RunResult r = vltest::cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;
    r = vltest::runIn(dir,
                      "vorlund -in cosy.fid -fn SP -off 0 -end 1 -pow 1 -c 0.5 | vorlund -fn ZF -auto"
                      " | vorlund -fn FT -auto | vorlund -fn PS -p0 30 -p1 0 -di | vorlund -fn TP"
                      " | vorlund -fn SP -off 0 -end 1 -pow 1 -c 0.5 | vorlund -fn ZF -auto"
                      " | vorlund -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di | vorlund -fn TP -out want.ft2 -ov");
    ASSERT_EQ(r.status, 0) << r.err;
    vltest::InDir here(dir.path());
    vltest::PathFirst path({vltest::binDir()});

    ASSERT_NO_FATAL_FAILURE(openPanels("cosy.fid"));
    EXPECT_EQ(app->getVar("vlproc(out)"), "test.ft2");
    for (const char *axis : {"x", "y"}) {
        app->setVar(std::string("vlproc(") + axis + ".q1)", "0.0");
        app->setVar(std::string("vlproc(") + axis + ".q2)", "1.0");
        app->setVar(std::string("vlproc(") + axis + ".q3)", "1");
    }

    Display *dpy = XOpenDisplay(server->display().c_str());
    ASSERT_NE(dpy, nullptr);
    tkdriver::Driver driver(*app, dpy, server->display());
    tkdriver::NoticeAnswerer answers(server->display());
    vltest::StreamCapture err;
    ASSERT_TRUE(driver.run({click("Show FID")})) << driver.failure();
    ASSERT_EQ(view.dataExists, 1);
    move("P0 Coarse", 30);
    settle();
    EXPECT_EQ(app->getVar("vlproc(x.p0)"), "30.0");
    ASSERT_TRUE(driver.run({click("Update Script"), click("Execute Script")})) << driver.failure();
    for (int i = 0; i < 400 && windows->scripts->ftExecDoneFlag == 0; i++) {
        app->update();
        usleep(20000);
    }
    XCloseDisplay(dpy);
    const std::string script = vltest::readText("nmr_ft.com");
    EXPECT_NE(script.find("FT -auto \\\n| vorlund -fn PS -p0 30.0 -p1 0.0 -di \\\n| vorlund -fn TP"), std::string::npos)
        << script;
    ASSERT_EQ(windows->scripts->ftExecDoneFlag, 1) << err.text() << answers.seen();
    EXPECT_NE(answers.seen().find("Execute FT Script nmr_ft.com"), std::string::npos) << answers.seen();

    const vltest::VlData want = vltest::readVl(dir.file("want.ft2"));
    ASSERT_EQ(v.fileName, "test.ft2");
    ASSERT_EQ(view.size * view.specnum, static_cast<int>(want.data.size()));
    size_t differ = 0;
    for (size_t i = 0; i < want.data.size(); i++) differ += view.matrix[i] != want.data[i];
    EXPECT_EQ(differ, 0u);
}

// Keys typed into the panel's fields as a user types them, each after
// "Update Script": every key that changes a field marks the script as out
// of date (and "Execute Script" shows it), with the field's new text taken;
// a blank in a one-word or numeric field and keys that only move the caret
// change nothing.
TEST_F(ProcPanelCosy, EveryTypedChangeMarksTheScriptOutOfDate) {
    vltest::TempDir dir;
    vltest::Shape s;
    s.x = 8, s.y = 8, s.complexX = s.complexY = true, s.stream = false;
    vltest::writeVl(dir.file("fid.fid"), vltest::makeHeader(s), std::vector<float>(8 * 8 * 2, 1.0f));
    vltest::InDir here(dir.path());
    vltest::PathFirst path({vltest::binDir()});
    ASSERT_NO_FATAL_FAILURE(openPanels("fid.fid"));
    ASSERT_TRUE(app->eval(R"tcl(namespace eval test {}
proc test::entryOf {w var} {
    foreach c [winfo children $w] {
        if {[winfo class $c] in {Entry Spinbox} && [$c cget -textvariable] eq $var} {return $c}
        set found [test::entryOf $c $var]
        if {$found ne ""} {return $found}
    }
    return ""
}
# Scrolls the panel so that the field shows, and moves the window sideways
# so that the field lies on the small screen.
proc test::reveal {e} {
    for {set c $e} {$c ne "." && [winfo class $c] ne "Canvas"} {set c [winfo parent $c]} {}
    if {$c eq "."} return
    set y [expr {[winfo rooty $e] - [winfo rooty $c.p]}]
    $c yview moveto [expr {max(0.0, $y - 20.0) / [winfo height $c.p]}]
    set top [winfo toplevel $e]
    wm geometry $top +[expr {[winfo rootx $top] - [winfo rootx $e] + 200}]+[winfo rooty $top]
    update
})tcl"));
    ProcScripts &scripts = *windows->scripts;
    const struct {
        const char *key;   // the field's key in vlproc
        const char *keys;  // xdotool words after the click and End
        const char *value;
        bool stale;
    } cases[] = {
        {"x.glb", "key BackSpace BackSpace BackSpace type 1.5", "1.5", true},
        {"x.zf", "type 2", "12", true},
        {"aux", "key space", " ", true},
        {"x.p0", "key space", "0.0", false},
        {"y.zf", "key space", "1", false},
        {"x.q1", "key Left Home", "0.5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        scripts.updateAutoProcScript();
        ASSERT_EQ(scripts.scriptNeedsUpdateFlag, 0);
        std::string entry, place;
        ASSERT_TRUE(app->eval(std::string("test::entryOf . ::vlproc(") + c.key + ")", &entry));
        ASSERT_FALSE(entry.empty());
        // Its place once the layout has settled: the same twice in a row.
        for (std::string last; place.empty() || place != last; usleep(50000)) {
            last = place;
            ASSERT_TRUE(app->eval("test::reveal " + entry));
            ASSERT_TRUE(app->eval("list [expr {[winfo rootx " + entry + "] + [winfo width " + entry +
                                      "] / 2}] [expr {[winfo rooty " + entry + "] + [winfo height " + entry + "] / 2}]",
                                  &place));
        }
        const std::string x = place.substr(0, place.find(' ')), y = place.substr(place.find(' ') + 1);
        ASSERT_EQ(system(("DISPLAY=" + server->display() + " xdotool mousemove --sync " + x + " " +
                          std::to_string(atoi(y.c_str()) + 60) + " mousemove --sync " + x + " " + y +
                          " click 1 sleep 0.2 key End " + c.keys)
                             .c_str()),
                  0);
        // Until the keys have been served.
        for (int i = 0; i < 100 && app->getVar(std::string("vlproc(") + c.key + ")") != c.value; i++) {
            app->update();
            usleep(20000);
        }
        for (int i = 0; i < 10; i++, usleep(20000)) app->update();
        EXPECT_EQ(app->getVar(std::string("vlproc(") + c.key + ")"), c.value);
        EXPECT_EQ(scripts.scriptNeedsUpdateFlag, c.stale ? 1 : 0);
        std::string colour;
        ASSERT_TRUE(app->eval("[vl::find {Execute Script}] cget -foreground", &colour));
        EXPECT_EQ(colour, c.stale ? "#b03030" : "#2e8b57");
    }
    // The typed Gauss width is in the script written next.
    scripts.updateAutoProcScript();
    EXPECT_TRUE(vltest::has(vltest::readText("nmr_ft.com"), "-g2 1.5")) << vltest::readText("nmr_ft.com");
}

TEST_F(ProcWindows, SliderMovesTurnTheSliceAndKeepThePivotPhase) {
    ASSERT_TRUE(app->eval("[vl::find Phasing:].c1 invoke"));  // "On"
    EXPECT_EQ(draw.phaseFlag, 1);
    move("P0 Coarse", 40);
    settle();
    expectPhased(40, 0);
    EXPECT_EQ(app->getVar("vlproc(p0Val)"), "40.0");

    // Pivot at point 33: the phase there stays at 40 when P1 moves.
    app->setVar("vlproc(pivotVal)", "33");
    move("P1 Coarse", -90);
    settle();
    const float p1 = -90, p0 = 40 - p1 * 32 / n;
    expectPhased(p0, p1);
    EXPECT_EQ(app->getVar("vlproc(p1Val)"), "-90.0");
    EXPECT_NEAR(atof(app->getVar("vlproc(p0Val)").c_str()), p0, 0.05);
    EXPECT_FLOAT_EQ(draw.p1List[0], p1);
    EXPECT_EQ(draw.pivotList[0], 33);

    // A burst: only the last of the moves counts, and the fine slider adds
    // its tenths.
    move("P1 Fine", 5);
    move("P1 Fine", 7);
    settle();
    EXPECT_FLOAT_EQ(draw.p1List[0], -89.3f);
    expectPhased(draw.p0List[0], -89.3f);
}

TEST_F(ProcWindows, WithPhasingOffTheValuesMoveButNotTheSlice) {
    ASSERT_TRUE(app->eval("[vl::find Phasing:].c0 invoke"));
    move("P0 Coarse", 25);
    settle();
    EXPECT_EQ(app->getVar("vlproc(p0Val)"), "25.0");
    EXPECT_EQ(slices.list[0].rdata, re);
}

TEST_F(ProcWindows, RangeWindowSetsTheSliderEndsAndSwitchesPhasingOff) {
    draw.phaseFlag = 1;
    ASSERT_EQ(frameOn("phase"), 0);
    app->setVar("vlproc(range3)", "720");  // "P1 Coarse Max:"
    ASSERT_TRUE(app->eval("vl::proc::range {P1 Coarse Max:} 720"));
    std::string to;
    ASSERT_TRUE(app->eval("[vl::find {P1 Coarse}].s cget -to", &to));
    EXPECT_EQ(atof(to.c_str()), 720.0);
    EXPECT_EQ(windows->ranges.p1CoarseMax, 720);
    EXPECT_EQ(draw.phaseFlag, 0);
    EXPECT_EQ(app->getVar("vlproc(phasing)"), "0");
    // "Done" hides the window.
    ASSERT_TRUE(popups->mapped("phase"));
    ASSERT_TRUE(app->eval("[vl::find Done] invoke"));
    EXPECT_FALSE(popups->mapped("phase"));
}

}  // namespace

namespace {

// The processing macro window: the table's entries as buttons, a group's
// entries only in its menu, a fragment put into the text, and the text
// saved executable under the "Macro Name:".
TEST_F(ProcWindows, MacroWindowFragmentsGroupsAndSaving) {
    vltest::TempDir dir;
    vltest::InDir here(dir.path());
    FILE *table = fopen("func.tab", "w");
    ASSERT_NE(table, nullptr);
    fputs(
        "#Window\n| vorlund -fn SP -off 0.5\n>Transforms\n#Forward\n| vorlund -fn FT\n#Inverse\n| vorlund -fn FT -inv\n"
        "<\n#Zero Fill\n| vorlund -fn ZF -auto\n<\n#Never Shown\n",
        table);
    fclose(table);
    v.textDir = ".";
    v.macroName = "my macro.com";
    v.progName = "Lumsket";
    ASSERT_EQ(frameOn("proc"), 0);
    app->update();
    std::string found;
    auto exists = [&](const std::string &label) {
        app->eval("vl::find " + vl::lumsket::tclWord(label), &found);
        return !found.empty();
    };
    EXPECT_TRUE(exists("Window"));
    EXPECT_TRUE(exists("Transforms"));
    EXPECT_TRUE(exists("Zero Fill"));  // after the group's end, a button again
    EXPECT_FALSE(exists("Forward"));   // inside the group: in its menu only
    EXPECT_FALSE(exists("Never Shown"));
    std::string entries;
    ASSERT_TRUE(app->eval("[vl::find Transforms].m entrycget 1 -label", &entries));
    EXPECT_EQ(entries, "Inverse");

    ASSERT_TRUE(app->eval(".procmacro.t delete 1.0 end\n[vl::find Window] invoke\n[vl::find Transforms].m invoke 0"));
    std::string text;
    ASSERT_TRUE(app->eval(".procmacro.t get 1.0 {end - 1 chars}", &text));
    EXPECT_EQ(text, "| vorlund -fn SP -off 0.5\n| vorlund -fn FT\n");
    ASSERT_TRUE(app->eval("[vl::find Save] invoke"));
    EXPECT_EQ(vltest::readText("my macro.com"), text);
    struct stat st {};
    ASSERT_EQ(stat("my macro.com", &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(ProcWindows, PeakTableChosenHereIsItsNameAndElsewhereItsPath) {
    vltest::TempDir dir;
    vltest::InDir here(dir.path());
    PeakWindows &w = *windows->peaks;
    ASSERT_TRUE(popups->show("peak1"));
    w.pull();
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string path, file, cwdName, shown;
    };
    const Case cases[] = {{cwd + "/a.tab", "a.tab", ".", "a.tab"},
                          {"b.tab", "b.tab", ".", "b.tab"},
                          {"/elsewhere/c.tab", "c.tab", ".", "/elsewhere/c.tab"},
                          {"/data/d.tab", "d.tab", "/data", "d.tab"}};
    for (const Case &c : cases) {
        link.cwdName = c.cwdName;
        EXPECT_EQ(w.peakfile_parse(c.path, c.file), 0);
        EXPECT_EQ(app->getVar("vlpk(tab)"), c.shown) << c.path;
        EXPECT_EQ(w.peaks->items.tabVal, c.shown) << c.path;
    }
    // Chosen, not read: the table stays as it was.
    EXPECT_EQ(w.peaks->table.count, 0);
}

TEST(XErrors, FocusRequestsPassInSilenceOthersAreReportedAndTheProgramGoesOn) {
    vltest::Xvfb server;
    ASSERT_TRUE(server.running());
    Display *dpy = XOpenDisplay(server.display().c_str());
    ASSERT_NE(dpy, nullptr);
    XErrorEvent event{};
    event.display = dpy;
    event.error_code = BadWindow;
    event.serial = 77;
    event.minor_code = 0;
    event.resourceid = 4660;
    for (int request : {42, 43}) {
        event.request_code = static_cast<unsigned char>(request);
        vltest::StreamCapture err;
        EXPECT_EQ(errProc(dpy, &event), 0);
        EXPECT_EQ(err.text(), "");
    }
    // A real error of another request: the server's own text on its line.
    XSetErrorHandler([](Display *d, XErrorEvent *e) { return errProc(d, e); });
    vltest::StreamCapture err;
    XMapWindow(dpy, 4660);
    XSync(dpy, False);
    char text[1024] = "";
    XGetErrorText(dpy, BadWindow, text, sizeof text);
    const std::string got = err.text();
    EXPECT_EQ(got.substr(0, got.find(" Serial Number")),
              "Intercepted XLib Error " + std::to_string(BadWindow) + ":\n" + text + "\n");
    EXPECT_NE(got.find(", Operation 8/0, Resource ID 4660.\n"), std::string::npos) << got;
    XSetErrorHandler(nullptr);
    XCloseDisplay(dpy);
}

}  // namespace
