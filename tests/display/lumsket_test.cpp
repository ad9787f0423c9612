// The display program: its options over a command line, and the program
// itself under a private X server answering a wish's sends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/lumvars.h"
#include "readback.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using namespace vl::lumsket;
using vltest::has;

// The settings after the defaults and the options of a command line.
DisplayVars optionsOf(std::vector<std::string> words, const char *name = "Lumsket", int mode = 1) {
    words.insert(words.begin(), "lumsket");
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    DisplayVars v;
    v.progName = name;
    v.progMode = mode;
    set_up_vars(v, 4321);
    get_user_vars(v, static_cast<int>(words.size()), argv.data());
    return v;
}

using Units = std::array<std::string, 4>;

TEST(LumsketOptions, UnitsAndModes) {
    auto v = optionsOf({"-image", "-defUnits", "ppm"});
    EXPECT_EQ(v.unitStr, (Units{"Pts", "Pts", "Pts", "Pts"}));
    EXPECT_EQ(v.plusLevels, 32);
    v = optionsOf({"-image", "-xUnits", "hz"});
    EXPECT_EQ(v.unitStr, (Units{"Hz", "Pts", "Pts", "Pts"}));  // the list's own form
    EXPECT_EQ(v.curUnitStr, "Hz");
    v = optionsOf({"-ir", "-defUnits", "Hz"});
    EXPECT_EQ(v.unitStr, (Units{"mm", "mm", "WN", "Pts"}));
    EXPECT_EQ(v.progName, "Fernok");
    v = optionsOf({"-defUnits", "furlongs"});
    EXPECT_EQ(v.unitStr, (Units{"ppm", "ppm", "ppm", "ppm"}));

    for (auto words : {std::vector<std::string>{"-rephase", "-norephase"}, {"-norephase", "-rephase"}})
        EXPECT_EQ(optionsOf(words).rephaseFlag, 0);
    EXPECT_EQ(optionsOf({"-rephase"}).rephaseFlag, 1);
    EXPECT_EQ(optionsOf({"-pix"}).contDefFlag, 0);
    EXPECT_EQ(optionsOf({"-cont", "-pix"}).contDefFlag, 1);
    EXPECT_EQ(optionsOf({"-verb", "-noverb"}).verbose, 0);
    EXPECT_EQ(optionsOf({"-nosys", "-sys"}).useSysCall, 2);
    EXPECT_EQ(optionsOf({"-fork", "-nosys"}).useSysCall, 3);

    v = optionsOf({"-resample"});
    EXPECT_EQ(v.nusFlag, 1);
    EXPECT_EQ(v.nusResampleValid, 1);
    EXPECT_EQ(optionsOf({"-nus", "-us"}).nusFlag, 0);
    EXPECT_EQ(optionsOf({"-pkFilter", "sort", "-r", "--", "-verb"}).pkFiltName, "sort -r");
    EXPECT_EQ(optionsOf({"-pkFilter", "--"}).pkFiltName, "None");
}

TEST(LumsketOptions, NamesNumbersAndLimits) {
    auto v = optionsOf({"-ext", "csh"});
    EXPECT_EQ(v.proc1DName, "proc1d.csh");
    EXPECT_EQ(v.macroName, "nmrproc.csh");
    v = optionsOf({"-ext", "csh", "-proc", "my.sh"});
    EXPECT_EQ(v.proc1DName, "my.sh");
    EXPECT_EQ(v.macroName, "nmrproc.csh");
    v = optionsOf({}, "Fernok", 2);
    EXPECT_EQ(v.proc1DName, "procIR1d.com");
    EXPECT_EQ(v.funcTabName, "funcIR.tab");
    EXPECT_EQ(v.plotName, "fernok.ps");
    EXPECT_EQ(v.tkName, "Fernok%03d");
    EXPECT_EQ(v.broadcastGroup, -4321);

    v = optionsOf({"-plev", "100", "-ncc", "-5"});
    EXPECT_EQ(v.plusLevels, 64);
    EXPECT_EQ(v.minusColorCount, 0);
    v = optionsOf({"-in", "a.ft2", "-name", "b.ft2", "-hi", "5", "-fhi", "7", "-iz", "4", "-ia", "0"});
    EXPECT_EQ(v.fileName, "b.ft2");
    EXPECT_EQ(v.firstHi, 7.0f);
    EXPECT_EQ(v.zPlane, 4);
    EXPECT_EQ(v.aPlane, 1);
    v = optionsOf({"-pHue1", "0.25", "-nVal2", "0.5"});
    EXPECT_EQ(v.plusRamp.hue1, 0.25f);
    EXPECT_EQ(v.minusRamp.val2, 0.5f);
    EXPECT_EQ(optionsOf({"-visual", "TrueColor"}).visualClass, 4);
    EXPECT_EQ(optionsOf({"-visual", "2"}).visualClass, 2);
}

TEST(LumsketOptions, ColoursAndDrawingSchemes) {
    testing::internal::CaptureStderr();
    auto v = optionsOf({"-colors", "red", "blue", "-color0", "orange", "-color1", "blue", "-colorC", "#ff0000"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.colorNames[0], "red");
    EXPECT_EQ(v.colorNames[13], "blue");
    EXPECT_EQ(v.zeroColor, 2);    // refused: default kept
    EXPECT_EQ(v.activeColor, 1);  // the first index of the name
    EXPECT_EQ(v.zoomColor, 0);    // a refused hexadecimal colour
    EXPECT_EQ(err,
              "Error: Color For -color0 is Not in Color Name List.\n"
              "Error: Color For -colorC is Not in Color Name List.\n");

    // Static colours ignore -XOR and -virt.
    v = optionsOf({"-XOR", "Never", "-virt", "Always"});
    EXPECT_EQ(v.useXOR, 2);
    EXPECT_EQ(v.tryVirtColors, 0);
    v = optionsOf({"-nostatic", "-XOR", "never", "-color1", "red"});
    EXPECT_EQ(v.useXOR, 0);
    EXPECT_EQ(v.overlayPlaneCount, 1);
    EXPECT_EQ(v.axisColor, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(v.zeroColor, 1);
    EXPECT_EQ(optionsOf({"-nostatic", "-XOR", "Sometimes", "-planes", "3"}).overlayPlaneCount, 3);

    EXPECT_EQ(optionsOf({"-frzLevels", "Always", "-freeze"}).freezeLevels, 2);
    EXPECT_EQ(optionsOf({"-freeze"}).freezeZoom, 1);
    EXPECT_EQ(optionsOf({"-frzZoom", "never"}).freezeZoom, 0);
    EXPECT_EQ(optionsOf({"-labMode", "Overlay"}).labDrawMode, 1);
    EXPECT_EQ(optionsOf({"-nostatic", "-XOR", "n", "-labMode", "xor"}).labDrawMode, 2);
}

// Contour levels and factors that no float holds are refused, the value
// before them kept.
TEST(LumsketOptions, LevelsThatAreNoNumbersAreRefused) {
    testing::internal::CaptureStderr();
    const auto v = optionsOf({"-hi", "5", "-fhi", "nan", "-lhi", "1e39", "-mult", "-inf"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: -mult: -inf is no level factor.\n"
              "Error: -fhi: nan is no contour level.\n"
              "Error: -lhi: 1e39 is no contour level.\n");
    EXPECT_EQ(v.firstHi, 5.0f);
    EXPECT_EQ(v.lastHi, 0.0f);
    EXPECT_EQ(v.levelFactor, 1.3f);
}

TEST(LumsketOptions, WarningWithoutArguments) {
    testing::internal::CaptureStderr();
    optionsOf({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nLumsket Warning:\n The program was invoked directly without arguments.\n"
              " It is usually used via a script such as `lumsket`.\n\n");
}

// ---- The program -------------------------------------------------------------

class LumsketRun : public vltest::XServerTest {
protected:
    // The one top-level window's name once the canvas has been cleared at
    // its first repaint: the help line of no mouse mode, which begins with
    // the program's name.
    std::string shownTitle(const std::string &program) {
        std::vector<std::string> names;
        for (int i = 0; i < 100; i++, usleep(50000))
            if ((names = frames()).size() == 1 && names[0].rfind(" " + program + " Version ", 0) == 0) break;
        return names.size() == 1 ? names[0].substr(0, program.size() + 9) : "";
    }
    // The names of the top-level windows.
    std::vector<std::string> frames() {
        std::vector<std::string> names;
        for (Window w : vltest::childWindows(dpy, DefaultRootWindow(dpy)))
            if (std::string name = vltest::windowName(dpy, w); !name.empty()) names.push_back(name);
        return names;
    }
    vltest::TempDir dir;
    // Errors are modal notices: read and answered as they come.
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(LumsketRun, AnswersScriptsSentByName) {
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -plev 100 -hi 2e5 -in t.ft2 -verb",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(shownTitle("Lumsket"), " Lumsket Version");

    const std::string log = dir.file("cmnd.log");
    tkpeer::Wish wish(dir, x.display(), R"tcl(
wm withdraw .
after 20000 exit
puts "cont=[send disp {getCont}]"
puts "hi=[send disp "setHi 3e5 * 1.5\ngetHi\n"]"
puts "file=[send disp {setFile /data * ; getFile}]"
puts "file=[send disp "setFile /data *\ngetFile"]"
puts "log=[send disp {log -out )tcl" + log + R"tcl(}]"
puts "bad=[catch {send disp "listen\nnoSuchVerb 1\ngetCont"} m] $m"
puts "exit=[send disp "getCont\nexit\ngetHi"]"
send disp {log -off}
exit
)tcl");
    ASSERT_TRUE(wish.ended(true));
    EXPECT_EQ(wish.output(),
              "cont=64 10\n"
              "hi=300000 0 1.5\n"
              "file=okay\n"
              "file=/data t.ft2\n"
              "log=okay\n"
              // Each command runs on its own: a failing one stops only itself
              // but makes the whole script an error; "exit" ends only its own
              // line.
              "bad=1 Error interpreting command near line 1:\nError: unknown ROI command noSuchVerb\n"
              "exit=300000 0 1.5\n");
    EXPECT_EQ(vltest::readText(log), "< listen\n< noSuchVerb 1\n< getCont\n< getCont\n< exit\n< getHi\n< log -off\n");

    // Signals are reported and otherwise ignored.
    kill(display.pid(), SIGUSR1);
    kill(display.pid(), SIGPIPE);
    for (int i = 0; i < 1000 && !has(display.errors(), "Signal 13"); i++) usleep(10000);
    EXPECT_FALSE(display.ended());
    const std::string err = display.errors();
    EXPECT_TRUE(has(err, "Started Tk IPC disp, Window ")) << err;
    EXPECT_TRUE(has(err, "Lumsket Notice: Signal 10.\n")) << err;
    EXPECT_TRUE(has(err, "Lumsket Notice: Signal 13.\n")) << err;
    EXPECT_TRUE(has(err, "noSuchVerb")) << err;
}

TEST_F(LumsketRun, InfraredNameAndHelp) {
    vltest::Background display(dir, x.display(), "lumsket -help -tk -ir", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "Fernok001")) << display.errors();
    EXPECT_EQ(shownTitle("Fernok"), " Fernok Version");
    EXPECT_TRUE(has(display.errors(), "Fernok: Display and Analysis of ND-Spectra and Spectral Images.\n"));
    EXPECT_TRUE(has(display.errors(), " black        red          orange       yellow      \n"));
}

// A plane of 8 by 4 real points as a file of its own, with the header's
// dimension count and flags as given.
void writePlaneFile(const std::string &path, int dims, int zSize, bool pipe, int planes = 1) {
    vltest::Shape shape;
    shape.x = 8;
    shape.y = 4;
    shape.z = zSize;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[vltest::DIMCOUNT] = static_cast<float>(dims);
    hdr[vltest::PIPEFLAG] = pipe ? 1.0f : 0.0f;
    vltest::writeVl(path, hdr, vltest::ramp(static_cast<size_t>(32 * planes)));
}

TEST_F(LumsketRun, ReadsFilesPlanesAndSeries) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    for (int z = 1; z <= 3; z++) writePlaneFile(dir.file("pl00" + std::to_string(z) + ".ft2"), 3, 3, false);
    writePlaneFile(dir.file("cube.ft3"), 3, 3, true, 3);
    std::vector<uint8_t> cut = vltest::readBytes(dir.file("two.ft2"));
    cut.resize(cut.size() - 4);
    vltest::writeBytes(dir.file("short.ft2"), cut);

    struct Case {
        std::string args;
        std::string replies;  // getZoom, getLoc
        std::string said;     // on standard error
    };
    const Case cases[] = {
        {"-in two.ft2", "2 X 1 8 Y 1 4\n4 2 1 1\n", "  2D File: ./two.ft2 (8x1)(4x1)"},
        {"-in pl%03d.ft2 -iz 2", "3 X 1 8 Y 1 4 Z 2\n4 2 2 1\n", "  3D, Plane Series: ./pl002.ft2 (8x1)(4x1)(3x1) Z=2"},
        {"-in pl%03d.ft2 -iz 5", "3 X 1 8 Y 1 4 Z 1\n4 2 1 1\n", "Reseting Template: ./pl%03d.ft2"},
        {"-in pl002.ft2", "3 X 1 8 Y 1 4 Z 1\n4 2 1 1\n", "  2D Plane: ./pl002.ft2"},
        {"-in cube.ft3 -iz 3", "3 X 1 8 Y 1 4 Z 3\n4 2 3 1\n", "  3D Stream: ./cube.ft3 (8x1)(4x1)(3x1) Z=3"},
        {"-in short.ft2", "2 X 0 0 Y 0 0\n4 2 1 1\n", "Error Reading File ./short.ft2"},
        {"-in absent.ft2", "0\n1 1 1 1\n", "Error reading trial header in ./absent.ft2"},
        // A name that begins with "!" is a command whose output is read.
        {"-in '!cat cube.ft3' -iz 2", "3 X 1 8 Y 1 4 Z 2\n4 2 2 1\n", "  3D Stream: !cat cube.ft3 (8x1)(4x1)(3x1) Z=2"},
        {"-in '!vorlund -in two.ft2 -fn MULT -c 2'", "2 X 1 8 Y 1 4\n4 2 1 1\n",
         "  2D File: !vorlund -in two.ft2 -fn MULT -c 2 (8x1)(4x1)"},
    };
    for (const auto &c : cases) {
        vltest::Background display(dir, x.display(), "lumsket -read -verb -tk disp " + c.args, "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        EXPECT_EQ(readback::replies(x.display(), {"getZoom", "getLoc"}), c.replies) << c.args;
        EXPECT_TRUE(has(display.errors(), c.said)) << c.args << "\n" << display.errors();
        kill(display.pid(), SIGTERM);
        display.ended(true);
        // The killed display leaves its entry behind: clear it for the next.
        vltest::run("DISPLAY=" + x.display() + " vintrebo -all");
    }
}

// "Q" from a script while a modal notice waits for a person (Escape, a key
// without a command, raised it) still ends the display: the sender has its
// answer, the notice goes with the display, and the program ends with 0.
class LumsketNoticeUp : public readback::CanvasTest {
protected:
    // A window mapped over the canvas and taken away again, as a sender's
    // window going by; the display has repainted once it answers.
    void passOver() {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, canvas(), &a);
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(dpy, canvas(), DefaultRootWindow(dpy), 0, 0, &rootX, &rootY, &child);
        XSetWindowAttributes over{};
        over.override_redirect = True;
        over.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
        const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), rootX, rootY, static_cast<unsigned>(a.width),
                                       static_cast<unsigned>(a.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &over);
        XMapWindow(dpy, w);
        XSync(dpy, False);
        usleep(200000);
        XDestroyWindow(dpy, w);
        XSync(dpy, False);
        // The repaint is done once the display has served what came before.
        ask("getLoc");
        ask("getLoc");
    }
};

TEST_F(LumsketNoticeUp, QuitFromAScriptEndsTheDisplayAndItsNotice) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    vltest::Background display(dir, x.display(), readback::timeLimited("lumsket -read -draw -tk disp -in two.ft2", 60),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const std::string canvasId = std::to_string(canvas());
    ASSERT_EQ(vltest::run("DISPLAY=" + x.display() + " xdotool mousemove --window " + canvasId +
                          " 50 50 key --window " + canvasId + " Escape")
                  .status,
              0);
    Window shown = 0;
    for (int i = 0; i < 200 && !(shown = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Continue")); i++)
        usleep(25000);
    ASSERT_NE(shown, 0u) << display.errors();
    ASSERT_NE(tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Unknown Command Code: 27"), 0u);

    EXPECT_EQ(readback::replies(x.display(), {"cmndKey Q"}), "okay\n");
    ASSERT_TRUE(display.ended(true)) << "the display waits for its notice";
    EXPECT_EQ(display.status(), 0) << display.errors();
    std::vector<std::string> names;
    vl::getTkIPCList(dpy, &names, nullptr, 0);
    EXPECT_EQ(names, std::vector<std::string>{});
    XSync(dpy, False);
    EXPECT_EQ(tkdriver::findShown(dpy, DefaultRootWindow(dpy), "Continue"), 0u);
}

// Messages that arrive over the link are shown in the notice box as a
// local one is, and stay there until the next one: a window passing over
// the canvas (the sender's own, as it goes) does not take them away with
// the repaint it brings. The box is found by the pixels that differ from
// the picture without it.
TEST_F(LumsketNoticeUp, LinkMessagesStayInTheNoticeBoxOverARepaint) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    vltest::Background display(
        dir, x.display(), readback::timeLimited("lumsket -read -draw -tk disp -size 600 440 -in two.ft2", 60), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_EQ(ask("getLoc"), "4 2 1 1");
    const readback::Picture plain = grab();
    const readback::Box frame = plain.whiteBox();
    ASSERT_LT(frame.x1 + 300, frame.x2);
    // The top left of the data area, where the box stands.
    const readback::Box corner{frame.x1, frame.x1 + 300, frame.y1, frame.y1 + 45};
    auto changed = [&](const readback::Picture &p) {
        int n = 0;
        for (int y = corner.y1 + 1; y < corner.y2; y++)
            for (int x = corner.x1 + 1; x < corner.x2; x++) n += p.at(x, y) == plain.at(x, y) ? 0 : 1;
        return n;
    };
    passOver();
    EXPECT_EQ(changed(grab()), 0) << "the picture came back as it was";

    const std::vector<std::string> scripts = {"notice hello there", "noSuchVerb 1"};
    for (const std::string &script : scripts) {
        SCOPED_TRACE(script);
        ask(script);
        passOver();
        EXPECT_GT(changed(grab()), 100) << display.errors();
    }
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A notice, or a refusal quoting what it refuses, of any length: the box
// shows what fits in the data area, also when repainted, and the display
// goes on (a text drawn whole was one request beyond the server's limit,
// and the display ended on it). A refusal quotes the word cut short.
TEST_F(LumsketNoticeUp, LongNoticesAndRefusalsStayInTheDataArea) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    vltest::Background display(
        dir, x.display(), readback::timeLimited("lumsket -read -draw -tk disp -size 600 440 -in two.ft2", 90), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    ASSERT_EQ(ask("getLoc"), "4 2 1 1");
    const std::string levels = ask("getHi");
    const readback::Picture plain = grab();
    const readback::Box frame = plain.whiteBox();
    ASSERT_LT(frame.x1 + 300, frame.x2);
    // The pixels changed from the picture without a notice in the rows of
    // the box, within the data area and right of it.
    auto changed = [&](const readback::Picture &p, int from, int to) {
        int n = 0;
        for (int y = frame.y1 + 1; y < frame.y1 + 45; y++)
            for (int x = from; x < to; x++) n += p.at(x, y) == plain.at(x, y) ? 0 : 1;
        return n;
    };
    const std::string many(300000, 'x'), digits(300000, '7');
    const std::string cut = std::string(40, '7') + "...";
    const struct {
        std::string script, reply;
    } cases[] = {
        {"notice " + many, "okay"},
        {"setHi nan" + many, "ERROR: Error: setHi: nan" + std::string(37, 'x') + "... is no contour level."},
        {"setPhase " + digits + " 0", "ERROR: Error: setPhase: " + cut + " is no phase in degrees."},
        {"setLoc " + digits + " 1", "ERROR: Error: setLoc: point " + cut + " is outside 1 to 8."},
        {"setZoom 1 2 1 " + digits, "ERROR: Error: setZoom: point " + cut + " is outside 1 to 4."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ask(c.script), c.reply);
        ASSERT_EQ(ask("getLoc"), "4 2 1 1") << "the display goes on\n" << display.errors();
        for (const char *when : {"drawn", "repainted"}) {
            const readback::Picture p = grab();
            EXPECT_GT(changed(p, frame.x1 + 1, frame.x2), 300) << when << "\n" << display.errors();
            EXPECT_EQ(changed(p, frame.x2 + 1, p.width), 0) << when;
            passOver();
        }
    }
    EXPECT_EQ(ask("getHi"), levels);
    EXPECT_FALSE(display.ended()) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A modal notice whose line is wider than the screen shows as much of it
// as fits, so that its button can be reached: here the error of reading a
// file whose name a script set, the read asked for by a key.
TEST_F(LumsketNoticeUp, ModalNoticeLinesFitTheScreen) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    vltest::Background display(
        dir, x.display(), readback::timeLimited("lumsket -read -draw -tk disp -size 600 440 -in two.ft2", 90), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const std::string folder = "/" + std::string(6000, 'd');
    ASSERT_EQ(ask("setFile " + folder + " x.ft2"), "okay");
    tkdriver::NoticeAnswerer notices{x.display()};
    const std::string canvasId = std::to_string(canvas());
    ASSERT_EQ(vltest::run("DISPLAY=" + x.display() + " xdotool mousemove --window " + canvasId +
                          " 50 50 key --window " + canvasId + " r")
                  .status,
              0);
    ASSERT_TRUE(notices.closed("Error reading trial header in /ddd")) << notices.seen().substr(0, 300);
    const std::string seen = notices.seen();
    EXPECT_EQ(seen.substr(seen.size() - 4), "...\n") << seen.substr(0, 300);
    EXPECT_LT(seen.size(), 1000u);
    EXPECT_EQ(ask("getLoc"), "4 2 1 1") << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace

namespace {

TEST_F(LumsketRun, ZoomLocationPhaseAndRoiCommands) {
    writePlaneFile(dir.file("cube.ft3"), 3, 3, true, 3);
    vltest::Background display(dir, x.display(), "lumsket -read -tk disp -in cube.ft3", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(readback::replies(x.display(), {"setZoom 2 7 * 3", "getZoom", "setZoom * * 2 * 3", "getZoom",
                                              "setLoc 5 2", "getLoc", "setLoc * * 2", "getLoc", "setPhase 12.5 -3.25",
                                              "getPhase", "pkFindROI", "noSuchVerb 1"}),
              "okay\n3 X 2 7 Y 1 3 Z 1\n"
              "okay\n3 X 2 7 Y 2 3 Z 3\n"
              "okay\n5 2 3 1\n"
              "okay\n5 2 2 1\n"
              "okay\n12.5 -3.25\n"
              "okay\n"
              "ERROR: Error interpreting command near line 1:\nError: unknown ROI command noSuchVerb\n");
    const std::string err = display.errors();
    EXPECT_TRUE(has(err, "PkFindROI\n")) << err;
    // An unknown verb goes to the ROI dispatcher, whose message is shown in
    // the notice box on the canvas, in the title and on standard error once
    // the sender has its answer: a modal notice would hold the sender until
    // a person answered it.
    const std::string shown = "Error interpreting command near line 1: Error: unknown ROI command noSuchVerb";
    EXPECT_TRUE(has(err, shown + "\n")) << err;
    EXPECT_EQ(frames(), std::vector<std::string>{shown});
    EXPECT_EQ(notices.seen(), "");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// Limits, locations, planes and phases from a script must lie in the data
// (the cube is 8 by 4 points, 3 planes): any other is refused with an
// error and changes nothing, and the display draws on.
TEST_F(LumsketRun, ValuesOutsideTheDataAreRefused) {
    writePlaneFile(dir.file("cube.ft3"), 3, 3, true, 3);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -in cube.ft3", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    struct Case {
        std::string command, reply;
    };
    const Case cases[] = {
        {"setZoom 2 7 2 3 2", "okay"},
        {"setLoc 5 3", "okay"},
        {"setPhase 12.5 -3", "okay"},
        {"setZoom 1 4000 1 4", "ERROR: Error: setZoom: point 4000 is outside 1 to 8."},
        {"setZoom 0 * * *", "ERROR: Error: setZoom: point 0 is outside 1 to 8."},
        {"setZoom 1 8 1 5", "ERROR: Error: setZoom: point 5 is outside 1 to 4."},
        {"setZoom 1 8 1 4 4", "ERROR: Error: setZoom: plane 4 is outside 1 to 3."},
        {"setZoom 1 99999999999 1 4", "ERROR: Error: setZoom: point 99999999999 is outside 1 to 8."},
        {"setLoc -2147483648 2", "ERROR: Error: setLoc: point -2147483648 is outside 1 to 8."},
        {"setLoc 2000000000 -2000000000", "ERROR: Error: setLoc: point 2000000000 is outside 1 to 8."},
        {"setLoc 1 1 1 2", "ERROR: Error: setLoc: plane 2 is outside 1 to 1."},
        {"setPhase 1e308 0", "ERROR: Error: setPhase: 1e308 is no phase in degrees."},
        {"setPhase 0 nan", "ERROR: Error: setPhase: nan is no phase in degrees."},
        {"setPhase -3e9 0", "ERROR: Error: setPhase: -3e9 is no phase in degrees."},
        {"getZoom", "3 X 2 7 Y 2 3 Z 2"},
        {"getLoc", "5 3 2 1"},
        {"getPhase", "12.5 -3"},
        // A pair given the wrong way round runs upwards, as in the limits.
        {"setZoom 8 1 4 1", "okay"},
        {"getZoom", "3 X 1 8 Y 1 4 Z 2"},
        {"cmndKey d", "okay"},
    };
    std::vector<std::string> scripts;
    std::string expected;
    for (const auto &c : cases) {
        scripts.push_back(c.command);
        expected += c.reply + "\n";
    }
    EXPECT_EQ(readback::replies(x.display(), scripts), expected) << display.errors();
    EXPECT_FALSE(display.ended()) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// "Q" from a script ends the display as the key does: the sender has its
// answer, the name leaves the registry, and the program ends with 0.
TEST_F(LumsketRun, QuitFromAScriptAnswersAndEndsCleanly) {
    writePlaneFile(dir.file("two.ft2"), 2, 1, false);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -in two.ft2", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(readback::replies(x.display(), {"cmndKey Q"}), "okay\n");
    ASSERT_TRUE(display.ended(true));
    EXPECT_EQ(display.status(), 0) << display.errors();
    std::vector<std::string> names;
    vl::getTkIPCList(dpy, &names, nullptr, 0);
    EXPECT_EQ(names, std::vector<std::string>{});
}

}  // namespace
