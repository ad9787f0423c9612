// Start-up of brannel: the usage text, the choice of Tcl or Tk mode, the
// variables every script can rely on, the command table (with the families
// of later builds answering clearly), and the Tk main window with BLT and
// the table widget under a private X server.
#include <gtest/gtest.h>

#include <filesystem>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The program is started directly here because runScript always puts a script name on the command
// line, and -help must be the sole argument for this case. The next test covers -help beside a
// script name.
TEST(Startup, HelpAloneGivesTheUsageAndExitsCleanly) {
    const auto r = vltest::run(vltest::shellQuote(vltest::program("brannel")) + " -help");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> expected = {
        "Brannel: Vorlund's Augmented TCL/TK Interpreter:",
        " -colormap Colormap for main window.",
        " -display  Display to use.",
        " -geometry Initial geometry for window.",
        " -name     Name to use for application.",
        " -sync     Use synchronous mode for display server.",
        " -visual   Visual for main window.",
        " -use      ID of X window in which to embed application.",
        " -notk     Disable Use of Brannel TK Graphics.",
        " -tk       Enable Brannel TK Graphics (Default).",
        " --        Pass all remaining arguments through to script.",
    };
    // The usage is expected on standard error, not standard output. All of it is compared line by
    // line, so one extra warning printed at start-up also fails the test.
    EXPECT_EQ(lines(r.err), expected);
}

// runScript puts its args after the script name, so -help is the script's own word here. It must
// arrive in argv untouched, and the usage text must stay off standard error.
TEST(Startup, HelpWithOtherWordsRunsTheScriptAndPassesThemOn) {
    TempDir dir;
    const auto r = runScript(dir, "puts \"argv=$argv\"\n", "-help");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "argv=-help\n");
    EXPECT_FALSE(contains(r.err, "Augmented"));
}

// No display is given, so the shell runs in Tcl mode and both wishFlag and extendedColorFlag must
// be 0. The script prints two groups, the plain variables and then the sizeof array, and the
// expected list has to follow the order of those two foreach lists.
TEST(Startup, VariablesOfPlainTclMode) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
foreach v {tcl_rcFileName wishFlag extendedColorFlag SYS_BYTESWAP pthreadFlag TCLTK8 NAMELEN errno
           FDSIZE NDSIZE FDQUADFLAG NDLABEL ZERO_EQUIV ORDERCONS IEEECONS VAXCONS FDATASIZE FOLD_INVERT ALT_STATES_NEG} {
    puts "$v=[set $v]"
}
foreach t {ptr char byte int short long float double uchar uint ushort ulong} { puts "sizeof($t)=$sizeof($t)" }
)tcl");
    EXPECT_RAN(r);
    // Values are compared as text, exactly as Tcl prints them, so 4.00864e+09 must match digit for
    // digit. The sizes of 8 for ptr, long and ulong hold on a 64-bit Linux system and would differ
    // where long is 4 bytes.
    const std::vector<std::string> expected = {
        "tcl_rcFileName=~/.brannelrc",
        "wishFlag=0",
        "extendedColorFlag=0",
        "SYS_BYTESWAP=1",
        "pthreadFlag=0",
        "TCLTK8=1",
        "NAMELEN=1023",
        "errno=0",
        "FDSIZE=99",
        "NDSIZE=1001",
        "FDQUADFLAG=106",
        "NDLABEL=1009",
        "ZERO_EQUIV=-666",
        "ORDERCONS=2.345",
        "IEEECONS=4.00864e+09",
        "VAXCONS=2.86331e+08",
        "FDATASIZE=512",
        "FOLD_INVERT=-1",
        "ALT_STATES_NEG=18",
        "sizeof(ptr)=8",
        "sizeof(char)=1",
        "sizeof(byte)=1",
        "sizeof(int)=4",
        "sizeof(short)=2",
        "sizeof(long)=8",
        "sizeof(float)=4",
        "sizeof(double)=8",
        "sizeof(uchar)=1",
        "sizeof(uint)=4",
        "sizeof(ushort)=2",
        "sizeof(ulong)=8",
    };
    EXPECT_EQ(lines(r.out), expected);
}

// The names of the core table, the two vector tables and the families that
// start-up registers after it.
const char *const kCommandNames = R"tcl(
sysMalloc sysFree sysByteSwap sysRead sysReadB sysReadNS sysReadBNS sysWrite sysWriteB sysSeek sysOpen sysClose
sysTrunc sysFTrunc sysTime sysInfo system rgb2hsv hsv2rgb chi2Test setRecursion nmrInit nmrExec nmrFree buildHdr
fixHdr swapHdr updateHdr testHdr getParm setParm getParmStr setParmStr pnt2spec spec2pnt spec2val pnt2specW spec2pntW
estSpecNoise incrPtr incrPtrVar getToken cntToken setPtr getPtr setPtrVal getPtrVal getPtrValFmt setPtrStr getPtrStr
setMatVal getMatVal getVBlockHdrInfo setVBlockHdrInfo getVHdrInfo setVHdrInfo setBinary getBinary genMask replPtr
lindexm lindexv gaussVol lorentzVol rand srand gammaq igammaq chiDist chiInv hashCode strcmp strcasecmp strmatch
strcasematch stridentity coordTransform zenquil decoNMR nimbrate bexilor plimsa svdLinSol vLinSol vInterpShift vInterp
vFShift vResize vAbsCor vPDFCoords vPDF vByteSwap vImage vHole vPlateau vSurface vShowStat vvProd vvCast vvMove2
vvCoordDist vvTranspose vBin vLabel vPairDistro vCircle2D vSphere3D vFT vHT vPS
vShow vCount vSum vSumSq vSumAbs vAvg vStdDev vRMS vVariance vMedian vMax vMin vRange vMaxAbs vMinAbs vAMax vAMin
vEstNoise vLog vExp vRev vNeg vAbs vCos vSin vRampUp vRampDown vClipPos vClipNeg vSumPos vSumNeg vACos vASin vSort
vsSet vsAdd vsSub vsMult vsDiv vsClipBelow vsClipAbove vsSelectMask vsPower vvMove vvSwap vvAdd vvSub vvMult vvCMult
vvHMult vvMask vvIMask vvGetScale vvPearsonR vvDiv vvDot vvMin vvMax vvMinAbs vvMaxAbs vMaxLoc vMinLoc vsIntegLoc
vBinarize vsBinarize vsFix vCShift vvAddInt vvAddDouble vsMultInt vsMultDouble vNegInt vNegDouble
vvMoveMT vvSwapMT vvAddMT vvSubMT vvMultMT vvCMultMT vvHMultMT vvMaskMT vvIMaskMT vvDivMT vvDotMT vvAddIntMT
vvAddDoubleMT
gdbInit gdbFirst gdbLast gdbGetInfo gdbSetInfo gdbGetVal gdbSetVal gdbTestVal gdbGet gdbSet gdbTest gdbGetValByVar
gdbSetValByVar gdbNext gdbPrev gdbEast gdbWest gdbNorth gdbSouth gdbCreate gdbDestroy gdbFree gdbRead gdbWrite
gdbAppend gdbJoin gdbSort gdbBilvosta gdbSelect gdbFind gdbFindByName gdbSwap gdbReverse gdbAddNote gdbDelNote
gdbSpecial gdbCheck pkLabelROI pdbCoords pdbDist pdbAngle
readROI resampleROI setROIKey writeROI writeImage pkFindROI drawROI drawROIScatter plotROI freeROI freeCell newScreen
getScreen putScreen drawSettings plotSettings drawText drawLine drawBox drawCross drawXMark drawRec drawCircle
drawDiamond defineCell setCellKey plotOpen plotWrite plotClose plotSend spec2pix pix2spec getROIInfo getROICenter
getCellInfo getROIPixelBounds
dynInit dynRead dynWrite dynCreate dynGet dynSet dynCopy dynStore dynRestore dynSelect dynTransform dynTranslate
dynRotate dynEuler dynGetInfo dynSetInfo dynGetDist dynGetAngle dynGetTorsion dynGetPhiPsi dynSetPhiPsi dynGetPhi
dynGetPsi dynGetAlpha dynGetKappa dynGetOmega dynSetOmega dynGetChi dynSetChi dynGetNAAngles dynGetCoord dynSetCoord
dynGetAtomInfo dynSetAtomInfo dynGetPDBStr dynSetTemperature dynSetTempFactor dynSetAtomName dynSetResName
dynSetChain dynSetSeg dynSetChainMode dynSetSegMode dynSetTensor dynSearch dynUpdateAC dynEval dynSimulate dynEnergy
dynDynamics dynAlign dynHomology dynRama dynSurface dynFree dynDestroy
)tcl";

// The table's text is placed between braces, so Tcl reads it as one list and its line breaks are
// mere separators. A name is missing when info commands finds nothing for it. The fixed count of
// 329 notices a name dropped from the table by accident, and must change together with the table.
TEST(Startup, EveryCommandOfTheTablesExists) {
    TempDir dir;
    const auto r = runScript(dir, std::string("set names {") + kCommandNames + R"tcl(}
set missing {}
foreach name $names { if {[info commands $name] eq ""} { lappend missing $name } }
puts "count=[llength $names] missing=$missing"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "count=329 missing=\n");
}

TEST(Startup, AProgramNameWithWishNeedsADisplayForTk) {
    TempDir dir;
    // The link gives the same program another name. Started as ./brannelwish, the shell sees that
    // name as its own, which is what the choice of mode looks at.
    std::filesystem::create_symlink(vltest::program("brannel"), dir.file("brannelwish"));
    vltest::writeText(dir.file("mode.tcl"), "puts $wishFlag\n");
    // DISPLAY is removed explicitly because a developer's desktop session would otherwise hand its
    // own display down to the shell, and the expected 0 for wishFlag depends on there being none.
    const auto r =
        vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && env -u DISPLAY ./brannelwish mode.tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0\n");
}

// Tcl's and Tk's main routines take a leading word that starts with "-" for
// an option of their own: the shell's switches before the script's name must
// not keep the script from running (with no terminal, an interactive shell
// would read nothing and end with status 0). Words after the name reach the
// script unchanged, the shell's switches among them.
TEST(Startup, ShellSwitchesBeforeTheScriptNameStillRunTheScript) {
    // One server serves the whole table. Whether it started is looked at only when a case needs
    // it, so the Tcl cases still run on a machine without Xvfb.
    Xvfb x;
    // The switches in before go ahead of the script name and the words in after go behind it. A
    // non-empty display asks for the X server, and out is the exact line the script must print.
    const struct {
        const char *before, *after, *display, *out;
    } cases[] = {
        {"-notk", "", "", "0 argv=\n"},
        {"-notk -nobackingstore", "a -notk -- b", "", "0 argv=a -notk -- b\n"},
        {"-dbg -notk", "-nobackingstore x", "", "0 argv=-nobackingstore x\n"},
        {"-tk", "x", "tk", "1 argv=x\n"},
        {"-notk -tk -backingstore", "", "tk", "1 argv=\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        TempDir dir;
        // The explicit exit matters in Tk mode: without it the shell would enter the event loop
        // after the script and the run would not end.
        vltest::writeText(dir.file("s.tcl"), "puts \"$wishFlag argv=$argv\"\nexit 0\n");
        // A skip leaves the whole test, not just this turn of the loop. The three cases without a
        // display come first in the table, so they have already been checked by then.
        if (*c.display && !x.running()) GTEST_SKIP() << "Xvfb did not start";
        // This becomes the prefix of the command, either an assignment such as DISPLAY=:5 or env
        // -u DISPLAY, which takes away an inherited display.
        const std::string display = *c.display ? "DISPLAY=" + x.display() : std::string("env -u DISPLAY");
        const auto r = vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && " + display + " " +
                                   vltest::shellQuote(vltest::program("brannel")) + " " + c.before + " s.tcl " +
                                   c.after + " < /dev/null");
        EXPECT_RAN(r);
        // This is the check that proves the script ran. A shell that took the switch for its own
        // and turned interactive would also end with status 0, but would not print the argv line.
        EXPECT_EQ(r.out, c.out);
    }
}

struct ModeCase {
    const char *name;
    // GoogleTest finds this function by argument-dependent lookup and prints the case by its name.
    // Without it a failure would show the raw bytes of the pointers in the struct.
    friend void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }
    const char *program;  // name the shell is started under
    // These follow the script name on the command line, unlike the switches of the test above, so
    // both positions are covered.
    const char *flags;
    const char *wishFlag;
};

// The fixture holds no state. It exists to carry the parameter, and each case starts its own X
// server and directory in the test body.
class StartupMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartupMode, ChoosesTclOrTkFromNameAndFlags) {
    Xvfb x;
    // A missing X server is a failure here, not a skip. A display is present in every case, so the
    // mode can depend only on the name and the flags.
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    const ModeCase &c = GetParam();
    TempDir dir;
    std::filesystem::create_symlink(vltest::program("brannel"), dir.file(c.program));
    // winfo is a command of Tk, so counting it shows whether Tk was really loaded, independently
    // of what wishFlag claims.
    vltest::writeText(dir.file("mode.tcl"), "puts \"$wishFlag [llength [info commands winfo]]\"\nexit 0\n");
    const auto r = vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && DISPLAY=" + x.display() + " ./" +
                               c.program + " mode.tcl " + c.flags);
    EXPECT_RAN(r);
    // Flag and command count must agree: Tk mode prints "1 1" and Tcl mode "0 0". A shell that set
    // the flag without loading Tk would print "1 0" and fail.
    EXPECT_EQ(r.out, std::string(c.wishFlag) + (std::string(c.wishFlag) == "1" ? " 1\n" : " 0\n"));
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores. With both flags given, -notk -tk ends in Tk mode; the reverse order is not in the
// table, so these cases do not settle whether -tk or the later flag wins.
INSTANTIATE_TEST_SUITE_P(Names, StartupMode,
                         ::testing::Values(ModeCase{"plainName", "brannel", "", "0"},
                                           ModeCase{"wishName", "brannelwish", "", "1"},
                                           ModeCase{"capitalWishName", "myWish", "", "1"},
                                           ModeCase{"notkWins", "brannelwish", "-notk", "0"},
                                           ModeCase{"tkOverName", "brannel", "-tk", "1"},
                                           ModeCase{"tkOverNotk", "brannel", "-notk -tk", "1"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StartupTk, MainWindowWithBltAndTableWidget) {
    Xvfb x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    TempDir dir;
    // The canvas has no border or highlight because both would add to its reported size. The
    // update call lets the packer do its work first; before that winfo would report a width and
    // height of 1. The window must already be mapped when the script's first line runs, since that
    // line comes before update.
    const auto r = runScript(dir, R"tcl(
puts "wish=$wishFlag colour=$extendedColorFlag window=[winfo exists .] mapped=[winfo ismapped .]"
puts "graph=[info commands graph] vector=[info commands vector] table=[info commands table] pkg=[package present Tktable]"
canvas .c -width 100 -height 80 -highlightthickness 0 -borderwidth 0
pack .c
update
puts "canvas=[winfo width .c]x[winfo height .c]"
puts "core=[info commands sysMalloc]"
exit 0
)tcl",
                             "-tk -backingstore -nobackingstore", x.display());
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "wish=1 colour=1 window=1 mapped=1",
        "graph=graph vector=vector table=table pkg=2.10",
        "canvas=100x80",
        "core=sysMalloc",
    };
    EXPECT_EQ(lines(r.out), expected);
}

// Tk reports the failed initialisation; the script then finds none of the
// shell's commands.
TEST(StartupTk, TkWithoutADisplayReportsTheFailedStart) {
    TempDir dir;
    const auto r = runScript(dir, "sysInfo\n", "-tk");
    // The shell goes on to the script after the failed start, so the non-zero status comes from
    // the script's first command. The unknown sysInfo shows that the shell's commands were not
    // registered.
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.err, "application-specific initialization failed")) << r.err;
    EXPECT_TRUE(contains(r.err, "invalid command name \"sysInfo\"")) << r.err;
}

}  // namespace
