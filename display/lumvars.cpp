// Defaults, options and usage of the display program.
#include "display/lumvars.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmndargs.h"
#include "core/namelist.h"
#include "core/textdir.h"
#include "core/version.h"

namespace vl::lumsket {

// Infinities and NaN fail the first test. The limit itself is already too large, since the
// comparison is strict.
bool usableValue(float value, float limit) { return std::isfinite(value) && std::fabs(value) < limit; }

std::string quotedWord(const std::string &text) {
    constexpr size_t kept = 40;
    // Up to 40 characters pass unchanged. A longer word is cut to 40 and gets three dots, so a
    // very long argument cannot flood a message.
    return text.size() <= kept ? text : text.substr(0, kept) + "...";
}

std::string noValueMessage(const std::string &where, const std::string &text, const std::string &what) {
    // For example, -hi with the text abc and the phrase "contour level" would read "Error: -hi:
    // abc is no contour level." The phrase has to fit after "is no".
    return "Error: " + where + ": " + quotedWord(text) + " is no " + what + ".";
}

// Colour settings such as zoomColor hold positions in this table, not names, so a new order would
// change what a stored number shows. It needs COLOR_COUNT entries, because set_up_vars() makes a
// string from each one and a null pointer there would be invalid.
const std::array<const char *, COLOR_COUNT> builtInColorNames = {
    "black", "red",     "orange",    "yellow",  "green",  "blue",   "violet",
    "cyan",  "magenta", "lightGray", "dimGray", "gray30", "gray20", "white",
};

namespace {

// A contour value of the command line; one that no float holds is refused
// and the value before it kept.
void levelArg(int argc, char **argv, const char *flag, const char *what, float &value) {
    // A null pointer means there is no text for the flag, and the value then stays as it was
    // without a message.
    const char *text = ptrArg(argc, argv, flag);
    if (!text) return;
    // The test comes after the narrowing to float, since a number that a double holds easily can
    // still be too large for the float that stores it.
    if (const float given = static_cast<float>(atof(text)); usableValue(given))
        value = given;
    else
        fprintf(stderr, "%s\n", noValueMessage(flag, text, what).c_str());
}

// These spellings are the ones stored: unitWord() compares without regard to case but hands back
// the entry from here, so PPM becomes ppm. Two entries that differ only in case could not be told
// apart.
constexpr const char *unitNames[] = {"Pts", "Hz",    "ppm", "%",  "WN", "cm",  "mm", "mic",
                                     "nm",  "WL-nm", "in",  "c1", "c2", "pix", "Hi", "user"};

// The values 0 to 5 are the visual class numbers of X11 and cannot be renumbered. The null entry
// ends the list.
const KeywordList visualList[] = {{"StaticGray", 0}, {"GrayScale", 1},   {"StaticColor", 2}, {"PseudoColor", 3},
                                  {"TrueColor", 4},  {"DirectColor", 5}, {"Default", -666},  {nullptr, 0}};
const KeywordList virtList[] = {{"Never", 0}, {"Sometimes", 1}, {"Always", 2}, {nullptr, 0}};

// Position 0 holds the program name, so 0 can stand for a flag that is absent.
bool has(int argc, char **argv, const char *flag) { return flagLoc(argc, argv, flag) != 0; }

// The word after the flag, marked as used; false when absent.
bool word(int argc, char **argv, const char *flag, std::string &value) {
    int at = flagLoc(argc, argv, flag);
    // The flag may be the last argument, with no word after it. The caller's value is then left
    // alone, which lets callers fill in a default first and ignore the result.
    if (!at || at + 1 >= argc) return false;
    value = getNthArg(argc, argv, at + 1);
    return true;
}

// A unit keyword in the list's own form.
bool unitWord(int argc, char **argv, const char *flag, std::string &value) {
    // The word goes into a local string first, so an unknown unit leaves the caller's value
    // untouched.
    std::string text;
    if (!word(argc, argv, flag, text)) return false;
    for (const char *unit : unitNames)
        if (strcasecmp(unit, text.c_str()) == 0) {
            // Stores the list's spelling, not the user's, so later comparisons of units can be
            // exact.
            value = unit;
            return true;
        }
    return false;
}

// The first flag sets 1, the second 0, tested in that order.
void pairSwitch(int argc, char **argv, const char *on, const char *off, int &value) {
    // With neither flag present the value keeps its earlier setting, so a preset made before this
    // call survives. With both present the result is 0.
    if (has(argc, argv, on)) value = 1;
    // A null off marks a switch that can only be turned on.
    if (off && has(argc, argv, off)) value = 0;
}

// Looks the name up in the current colour table, so the -colors option must have been handled
// before. The result is a position in that table, and without the flag index stays as it is.
void colorArg(const DisplayVars &v, int argc, char **argv, const char *flag, int &index) {
    std::string name;
    if (!word(argc, argv, flag, name)) return;
    for (int i = 0; i < COLOR_COUNT; i++)
        if (strcasecmp(v.colorNames[i].c_str(), name.c_str()) == 0) {
            // The first match wins, which matters when -colors has filled several places with the
            // same name.
            index = i;
            return;
        }
    fprintf(stderr, "Error: Color For %s is Not in Color Name List.\n", flag);
    // A name starting with #, or the words none and multi, select entry 0 after the message. With
    // another unknown name the previous colour stays.
    if (name[0] == '#' || strcasecmp(name.c_str(), "none") == 0 || strcasecmp(name.c_str(), "multi") == 0) index = 0;
}

// 0 never, 2 always, 1 otherwise, by the first letter.
int freezeMode(const std::string &text) {
    // An empty word is read as a space and falls through to 1, so text[0] is not used on an empty
    // string. "Never" gives 0, "ALWAYS" gives 2 and "Sometimes" gives 1.
    switch (text.empty() ? ' ' : text[0]) {
    case 'n':
    case 'N': return 0;
    case 'a':
    case 'A': return 2;
    default: return 1;
    }
}

void setAllUnits(DisplayVars &v, const std::string &unit) {
    // The default and current unit and both per-axis lists are set together, so the four axes
    // start out alike. Options for one axis must come after this or they are lost.
    v.defUnitStr = v.curUnitStr = unit;
    v.unitStr = {unit, unit, unit, unit};
    v.unitsList = v.unitStr;
}

// The text files (the 1D script, the macro table with its help texts) are
// found where the converters find their macros.
std::string defaultTextDir() {
    std::string dir = nmrTextDir();
    // An empty result would make paths begin at the root, so the current directory takes its
    // place.
    return dir.empty() ? "." : dir;
}

void rebuildProcNames(DisplayVars &v) {
    // Both names are derived from a base and the extension, so this has to run again whenever
    // either changes. With the base procIR1d and the extension com the script is procIR1d.com.
    v.proc1DName = v.proc1DBase + "." + v.extName;
    v.macroName = v.macroBase + "." + v.extName;
}

}  // namespace

int set_up_vars(DisplayVars &v, int pid) {
    // The caller sets progName and progMode beforehand. They are copied out here because the next
    // assignment resets the whole structure.
    const std::string name = v.progName;
    const int mode = v.progMode;
    // This puts back the default of each member, so calling the function after get_user_vars()
    // would discard the user's options.
    v = DisplayVars{};
    v.progName = name;
    v.progMode = mode;
    // The %03d stays in the text as a format for a number to be filled in later, so progName
    // itself should hold no percent sign.
    v.tkName = v.progName + "%03d";
    // The negative process number gives each running program a correlation group of its own by
    // default.
    v.broadcastGroup = -pid;
    // Without the variable the default path stays.
    if (const char *bin = getenv("NMRBIN")) v.binPath = bin;
    v.textDir = defaultTextDir();
    // Mode 2 is the setting that -ir selects. It has its own function table and script bases,
    // which must be in place before the names are built below.
    if (mode == 2) {
        v.funcTabName = "funcIR.tab";
        v.proc1DBase = "procIR1d";
        v.macroBase = "irproc";
        v.execName = "vlterm -e " + v.shName;
        v.plotName = "fernok.ps";
    } else {
        v.execName = "vlterm -e " + v.shName;
    }
    // The bases and the extension are final here, so the derived names can be made.
    rebuildProcNames(v);
    v.message = "  " + v.progName + ": No File Current.";
    v.extraNUSFlag = envIsTrue("NMR_CELVAST") ? 1 : 0;
    // The built-in names are copied, so -colors can replace entries in v while showHelp() still
    // lists the defaults.
    for (int i = 0; i < COLOR_COUNT; i++) v.colorNames[i] = builtInColorNames[i];
    // A fixed seed makes random() give the same sequence in each run.
    srandom(54321);
    return 0;
}

// Applies the arguments on top of the defaults from set_up_vars(). Options are tested in a fixed
// order, not in the order typed, so where two of them touch the same member the one tested later
// wins. Much of the sequence below depends on this.
int get_user_vars(DisplayVars &v, int argc, char **argv) {
    if (argc == 1)
        fprintf(stderr,
                "\nLumsket Warning:\n"
                " The program was invoked directly without arguments.\n"
                " It is usually used via a script such as `lumsket`.\n\n");

    // Modes and units.
    pairSwitch(argc, argv, "-dev", nullptr, v.devFlag);
    // This comes before the -image and -ir presets, which replace the units, and before the flags
    // for single axes, which replace those of the presets.
    if (std::string unit; unitWord(argc, argv, "-defUnits", unit)) setAllUnits(v, unit);
    // A preset made of many settings. It stands early so that single options such as -nosquare,
    // -plev, -mult or -pHue1, tested further down, can still change parts of it.
    if (has(argc, argv, "-image")) {
        v.imageFlag = 1;
        v.phaseMenuFlag = 0;
        v.contDefFlag = 0;
        v.squareFlag = 1;
        v.plusLevels = v.minusLevels = 32;
        // A factor of 1 multiplies a level without changing it.
        v.levelFactor = 1.0f;
        v.plusColorCount = v.minusColorCount = 32;
        v.plusRamp = {0.54f, 0.54f, 0.35f, 0.35f, 0, 1};
        v.minusRamp = {0, 0, 0.25f, 0.25f, 0, 1};
        setAllUnits(v, "Pts");
    }
    pairSwitch(argc, argv, "-altText", "-noaltText", v.altTextFlag);
    if (has(argc, argv, "-norephase")) v.rephaseFlag = 0;
    if (has(argc, argv, "-rephase")) v.rephaseFlag = 1;
    // This test comes last, so -norephase wins when both flags are given.
    if (has(argc, argv, "-norephase")) v.rephaseFlag = 0;
    pairSwitch(argc, argv, "-phase", "-nophase", v.phaseMenuFlag);
    pairSwitch(argc, argv, "-process", "-noprocess", v.extraPanelFlag);
    // Tested after -image, so with both flags these units replace Pts. The axes differ here: X and
    // Y get mm, Z gets WN and A gets Pts.
    if (has(argc, argv, "-ir")) {
        v.progMode = 2;
        v.defUnitStr = v.curUnitStr = "mm";
        v.unitStr = {"mm", "mm", "WN", "Pts"};
        v.unitsList = v.unitStr;
        v.progName = "Fernok";
    }
    // The current unit follows the X axis alone. The loop below sets the units of the other axes
    // without touching it.
    if (unitWord(argc, argv, "-xUnits", v.unitStr[0])) v.curUnitStr = v.unitsList[0] = v.unitStr[0];
    const char *axisUnitFlags[] = {"-yUnits", "-zUnits", "-aUnits"};
    for (int i = 0; i < 3; i++)
        if (unitWord(argc, argv, axisUnitFlags[i], v.unitStr[i + 1])) v.unitsList[i + 1] = v.unitStr[i + 1];
    pairSwitch(argc, argv, "-peak", "-nopeak", v.peakMenuFlag);
    if (int at = flagLoc(argc, argv, "-pkFilter")) {
        std::string words;
        // The command may have words of its own that begin with a dash, so only a bare -- or the
        // end of the arguments closes it. "-pkFilter filt -n 5 --" gives "filt -n 5".
        for (int i = at + 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
            if (!words.empty()) words += ' ';
            words += getNthArg(argc, argv, i);
        }
        // A flag with nothing after it keeps the default command.
        if (!words.empty()) v.pkFiltName = words;
    }

    // Switches: in each pair the second flag wins.
    struct Pair {
        const char *on, *off;
        int DisplayVars::*value;
    };
    // Each row names two flags and the member they set. A switch of this plain kind needs only a
    // new row, but the rows for focusFlag and nusFlag also trigger the extra tests in the loop.
    static const Pair pairs[] = {
        {"-read", "-noread", &DisplayVars::autoRead},
        {"-draw", "-nodraw", &DisplayVars::autoDraw},
        {"-grid", "-nogrid", &DisplayVars::drawGrid},
        {"-clear", "-noclear", &DisplayVars::autoClear},
        {"-square", "-nosquare", &DisplayVars::squareFlag},
        {"-track", "-notrack", &DisplayVars::trackFlag},
        {"-focus", "-nofocus", &DisplayVars::focusFlag},
        {"-zfht", "-nozfht", &DisplayVars::useZFHT},
        {"-save1D", "-nosave1D", &DisplayVars::use1DSave},
        {"-fastExit", "-nofastExit", &DisplayVars::fastExitFlag},
        {"-verb", "-noverb", &DisplayVars::verbose},
        {"-gverb", "-nogverb", &DisplayVars::verboseGraphFlag},
        {"-pixmapOnly", "-nopixmapOnly", &DisplayVars::pixmapOnlyFlag},
        {"-yx", "-xy", &DisplayVars::drawTransposed},
        {"-useTitle", "-nouseTitle", &DisplayVars::titleFlag},
        {"-zero", "-nozero", &DisplayVars::drawZero},
        {"-vert", "-novert", &DisplayVars::drawVertical},
        {"-cursor", nullptr, &DisplayVars::drawCursor},
        {"-relative", "-norelative", &DisplayVars::use1DOffset},
        {"-compress", "-nocompress", &DisplayVars::use1DCompress},
        {"-scroll", "-noscroll", &DisplayVars::useScrollPanel},
        {"-panel", "-nopanel", &DisplayVars::useRemotePanel},
        {"-autoScale", nullptr, &DisplayVars::autoScale},
        {"-extranus", "-noextranus", &DisplayVars::extraNUSFlag},
        {"-pseudo3D", "-nopseudo3D", &DisplayVars::pseudo3DFlag},
        {"-nus", "-nonus", &DisplayVars::nusFlag},
        {"-resample", "-noresample", &DisplayVars::resampleFlag},
    };
    for (const auto &p : pairs) {
        pairSwitch(argc, argv, p.on, p.off, v.*p.value);
        // "-pix" (0) is tested before "-cont" (1), after "-focus".
        if (p.value == &DisplayVars::focusFlag) {
            // With both flags -cont wins, and both override what -image set.
            if (has(argc, argv, "-pix")) v.contDefFlag = 0;
            if (has(argc, argv, "-cont")) v.contDefFlag = 1;
        }
        // -us is a second way to say -nonus, and it wins over -nus.
        if (p.value == &DisplayVars::nusFlag && has(argc, argv, "-us")) v.nusFlag = 0;
    }
    // Resampling needs the NUS mode, so this follows the loop and overrides -nonus and -us.
    if (v.resampleFlag == 1) v.nusResampleValid = v.nusFlag = 1;

    // Command mode.
    if (has(argc, argv, "-sys")) v.useSysCall = 1;
    // The three command modes exclude each other. If several are given, -fork beats -nosys, and
    // -nosys beats -sys.
    if (has(argc, argv, "-nosys")) v.useSysCall = 2;
    if (has(argc, argv, "-fork")) v.useSysCall = 3;
    pairSwitch(argc, argv, "-xvwarn", "-noxvwarn", v.xvWarnFlag);

    // Numbers and names.
    struct IntOption {
        const char *flag;
        int DisplayVars::*value;
    };
    static const IntOption ints[] = {
        {"-dbg", &DisplayVars::debugFlag},
        {"-cellX", &DisplayVars::globalCellX},
        {"-cellY", &DisplayVars::globalCellY},
        {"-xAdj", &DisplayVars::xAdj},
        {"-yAdj", &DisplayVars::yAdj},
        {"-lw1d", &DisplayVars::vec1DLineWidth},
        {"-lw2d", &DisplayVars::vec2DLineWidth},
        {"-lwdraw", &DisplayVars::drawLineWidth},
        {"-lwgrid", &DisplayVars::gridLineWidth},
    };
    for (const auto &o : ints) intArgD(argc, argv, o.flag, &(v.*o.value));
    // A character cell is at most a screen's width: the layout multiplies
    // it by the columns of its rows. Below 0 it is measured, as for 0.
    constexpr int maxCell = 1024;
    // The limit is applied after the options are read: -5 becomes 0 and is measured, 5000 becomes
    // 1024.
    v.globalCellX = std::clamp(v.globalCellX, 0, maxCell);
    v.globalCellY = std::clamp(v.globalCellY, 0, maxCell);
    struct TextOption {
        const char *flag;
        std::string DisplayVars::*value;
    };
    // -in and -name fill the same member. The rows are handled in order, so -name wins when both
    // are given.
    static const TextOption texts[] = {
        {"-in", &DisplayVars::fileName},           {"-name", &DisplayVars::fileName},
        {"-fid", &DisplayVars::fidName},           {"-tab", &DisplayVars::pkTabNameInit},
        {"-nusFID", &DisplayVars::nusFIDName},     {"-procParm", &DisplayVars::scriptParmName},
        {"-mask", &DisplayVars::maskName},         {"-sample", &DisplayVars::schedName},
        {"-dir", &DisplayVars::dirName},           {"-text", &DisplayVars::textDir},
        {"-file", &DisplayVars::nameFilter},       {"-func", &DisplayVars::funcTabName},
        {"-dirScript", &DisplayVars::dirScript},   {"-infoName", &DisplayVars::infoTextName},
        {"-editCmnd", &DisplayVars::textEditCmnd},
    };
    // Without its flag, or without a word after it, a member keeps its default.
    for (const auto &o : texts) word(argc, argv, o.flag, v.*o.value);
    // Planes count from 1, so a 0 does not move the starting plane. userZPlane keeps the number
    // the user gave, apart from zPlane, which changes as the planes are stepped.
    if (intArgD(argc, argv, "-iz", &v.userZPlane) && v.userZPlane) v.zPlane = v.userZPlane;
    if (intArgD(argc, argv, "-ia", &v.userAPlane) && v.userAPlane) v.aPlane = v.userAPlane;
    intArgD(argc, argv, "-plev", &v.plusLevels);
    intArgD(argc, argv, "-nlev", &v.minusLevels);
    // The contour values go through levelArg() so that an infinite or oversized number is refused
    // with a message instead of reaching the contour levels.
    levelArg(argc, argv, "-mult", "level factor", v.levelFactor);
    levelArg(argc, argv, "-hi", "contour level", v.firstHi);
    // Sets the same member as -hi and is tested after it, so it wins when both are given.
    levelArg(argc, argv, "-fhi", "contour level", v.firstHi);
    levelArg(argc, argv, "-lhi", "contour level", v.lastHi);
    intArgD(argc, argv, "-dct", &v.dblClickTime);
    intArgD(argc, argv, "-frp", &v.firstRepaint);
    intArgD(argc, argv, "-pcc", &v.plusColorCount);
    intArgD(argc, argv, "-ncc", &v.minusColorCount);
    struct RampOption {
        const char *flag;
        float HsvRamp::*value;
    };
    static const RampOption ramps[] = {{"Hue1", &HsvRamp::hue1}, {"Hue2", &HsvRamp::hue2}, {"Sat1", &HsvRamp::sat1},
                                       {"Sat2", &HsvRamp::sat2}, {"Val1", &HsvRamp::val1}, {"Val2", &HsvRamp::val2}};
    for (const auto &r : ramps) {
        // One row serves both signs: Hue1 gives -pHue1 for the positive ramp and -nHue1 for the
        // negative one. The joined string lives until the call ends, so the pointer stays valid
        // for it.
        fltArgD(argc, argv, ("-p" + std::string(r.flag)).c_str(), &(v.plusRamp.*r.value));
        fltArgD(argc, argv, ("-n" + std::string(r.flag)).c_str(), &(v.minusRamp.*r.value));
    }
    word(argc, argv, "-sh", v.shName);
    word(argc, argv, "-bin", v.binPath);
    word(argc, argv, "-ext", v.extName);
    word(argc, argv, "-exec", v.execName);
    // The order matters here: -ext must be known before the names are built, and -proc must come
    // afterwards or its name would be overwritten. -proc is used as typed, with no extension
    // added.
    rebuildProcNames(v);
    word(argc, argv, "-proc", v.proc1DName);

    // Colours.
    if (int at = flagLoc(argc, argv, "-colors")) {
        // The names run up to the next flag. A result that does not lie beyond the flag itself
        // means that no other flag follows, and the list then reaches to the last argument.
        int end = nextFlag(argc, argv, at + 1);
        if (end <= at) end = argc;
        int given = 0;
        for (int i = at + 1; i < end && i < argc && given < COLOR_COUNT; i++, given++)
            v.colorNames[given] = getNthArg(argc, argv, i);
        // The last name given fills the remaining places: "-colors red blue" makes entry 0 red and
        // the others blue. With no names the table stays as it was.
        for (int i = given; given > 0 && i < COLOR_COUNT; i++) v.colorNames[i] = v.colorNames[given - 1];
    }
    // These calls search the table that -colors may just have replaced, so they cannot be moved
    // above it.
    colorArg(v, argc, argv, "-color0", v.zeroColor);
    colorArg(v, argc, argv, "-color1", v.activeColor);
    colorArg(v, argc, argv, "-colorC", v.zoomColor);
    colorArg(v, argc, argv, "-colorG", v.gridColor);
    // axisColor is ordered X, Y, Z, A.
    colorArg(v, argc, argv, "-colorX", v.axisColor[0]);
    colorArg(v, argc, argv, "-colorY", v.axisColor[1]);
    colorArg(v, argc, argv, "-colorZ", v.axisColor[2]);
    colorArg(v, argc, argv, "-colorA", v.axisColor[3]);
    colorArg(v, argc, argv, "-colorE", v.eraseColor);
    colorArg(v, argc, argv, "-colorL", v.labelColor);
    colorArg(v, argc, argv, "-colorP1", v.pkLabColor1);
    colorArg(v, argc, argv, "-colorP2", v.pkLabColor2);
    intStrArgD(argc, argv, "-visual", &v.visualClass, visualList);
    intStrArgD(argc, argv, "-virt", &v.tryVirtColors, virtList);
    intArgD(argc, argv, "-virtOff", &v.virtColorOffset);
    intArgD(argc, argv, "-depth", &v.winDepth);
    pairSwitch(argc, argv, "-autoRaise", "-noautoRaise", v.autoRaiseFlag);
    if (has(argc, argv, "-static")) v.dynamicColors = 0;
    // Tested last, so -nostatic wins over -static. The XOR scheme below depends on the result.
    if (has(argc, argv, "-nostatic")) v.dynamicColors = 1;
    pairSwitch(argc, argv, "-repaint", "-norepaint", v.useRepaint);
    if (has(argc, argv, "-svri")) v.useServerImages = 1;

    // XOR scheme.
    std::string xorWord = "Always";
    word(argc, argv, "-XOR", xorWord);
    // The overlay counts and the XOR mode of a scheme; overlays take the
    // active colour.
    auto scheme = [&v](int overlays, int xorMode) {
        // ovColor copies activeColor at this moment, so the scheme has to be chosen after -color1
        // has been read.
        v.overlayColorCount = v.overlayPlaneCount = overlays;
        v.useXOR = xorMode;
        v.ovColor = v.activeColor;
    };
    // Only the first letter counts, in either case. A word starting with another letter matches no
    // branch and leaves the defaults in place.
    const char xorLetter = static_cast<char>(tolower(xorWord.empty() ? ' ' : xorWord[0]));
    // Static colours come first and ignore the -XOR word. They also switch off virtual colours,
    // whatever -virt asked for.
    if (v.dynamicColors == 0) {
        if (v.verbose) fprintf(stderr, "Static Color Scheme.\n");
        v.tryVirtColors = 0;
        scheme(0, 2);
    } else if (xorLetter == 'a') {
        scheme(0, 2);
    } else if (xorLetter == 's') {
        // Here useXOR is 1, the middle value, which the label modes below treat differently from
        // 2.
        scheme(1, 1);
    } else if (xorLetter == 'n') {
        scheme(1, 0);
        // Without XOR the axes, the zoom box and the zero line share the single overlay colour.
        // This replaces the colours set by options such as -colorX and -colorC.
        v.axisColor = {v.ovColor, v.ovColor, v.ovColor, v.ovColor};
        v.zoomColor = v.zeroColor = v.ovColor;
    }
    // Tested after the scheme so that the user's number replaces the plane count. The colour count
    // stays as the scheme set it.
    intArgD(argc, argv, "-planes", &v.overlayPlaneCount);

    // Freeze and label modes.
    if (has(argc, argv, "-freeze")) v.freezeLevels = v.freezeZoom = 1;
    // The word only has to start with a letter other than n or a, since freezeMode() looks no
    // further and then gives 1.
    std::string mode = "somtimes";
    word(argc, argv, "-frzLevels", mode);
    v.freezeLevels = freezeMode(mode);
    mode = "somtimes";
    word(argc, argv, "-frzZoom", mode);
    v.freezeZoom = freezeMode(mode);
    mode = "normal";
    word(argc, argv, "-labMode", mode);
    // Both words give 1 or 2 depending on useXOR, so the scheme must be settled first. They differ
    // only when useXOR is 1: an overlay label then gets 2 and an XOR label gets 1.
    switch (mode.empty() ? ' ' : mode[0]) {
    case 'o':
    case 'O': v.labDrawMode = v.useXOR == 2 ? 1 : 2; break;
    case 'x':
    case 'X': v.labDrawMode = v.useXOR != 0 ? 1 : 2; break;
    default: v.labDrawMode = 0; break;
    }

    // Limits.
    for (int *count : {&v.plusLevels, &v.minusLevels, &v.plusColorCount, &v.minusColorCount})
        *count = *count < 0 ? 0 : *count > MAX_LEVELS ? MAX_LEVELS : *count;
    // The result is 0 for any arguments. Refused values are reported on stderr and the earlier
    // ones kept.
    return 0;
}

int showHelp(const DisplayVars &v, int argc, char **argv) {
    // The result is 0 whether or not the help was printed, so a caller that wants to stop after it
    // has to look for the flag itself.
    if (!flagLoc(argc, argv, "-help")) return 0;
    printBanner();
    fprintf(stderr, "%s: Display and Analysis of ND-Spectra and Spectral Images.\n", v.progName.c_str());
    fprintf(stderr, "Usage: %s [inName]\n", argv[0]);
    // The -text line is used as a format and must keep exactly one %s. The other lines are printed
    // as plain text, so a percent sign in them would do no harm.
    static const char *const lines[] = {
        "File Flags:",
        " -in    inName [test.ft2]  Input Spectrum or Plane Template.",
        " -dir   dirName [.]        Input Directory.",
        " -file  filter             File Name Filter.",
        " -name  inName [test.ft2]  Input Spectrum (Same as -in).",
        " -tab   tabName [None]     Peak Table to Read.",
        " -text  textDir [%s]  Help Text Directory.",
        " -read                     Read Input at Start.",
        " -noread                   Do Not Read Input at Start.",
        "General Flags:",
        " -square                   Square Data Area.",
        " -nosquare                 Data Area Fills Window.",
        " -track                    Track Mouse Location.",
        " -notrack                  Do Not Track Mouse.",
        " -focus                    Focus Box On.",
        " -nofocus                  Focus Box Off.",
        " -panel                    Remote Control Panel.",
        " -scroll                   Scrolling Control Panel.",
        " -verb                     Verbose Mode ON.",
        " -noverb                   Verbose Mode OFF.",
        " -fastExit                 Exit Without Clean-Up.",
        " -nofastExit               Exit With Clean-Up.",
        " -noxvwarn                 Suppress Toolkit Warnings.",
        " -xvwarn                   Show Toolkit Warnings.",
        " -dbg   dbgLevel [0]       Debug Level.",
        "2D Display:",
        " -draw                     Draw at Start.",
        " -nodraw                   Do Not Draw at Start.",
        " -clear                    Clear Before Drawing.",
        " -noclear                  Do Not Clear Before Drawing.",
        " -frzLevels mode [Sometimes] Freeze Contour Levels: Never, Sometimes, Always.",
        " -frzZoom   mode [Sometimes] Freeze Zoom: Never, Sometimes, Always.",
        " -autoScale                Automatic Contour Scaling.",
        " -grid                     Draw Grid.",
        " -pix                      Intensity Display Default.",
        " -useTitle                 Show Title.",
        " -yx                       Draw Transposed.",
        "Window Parameter Set-Up:",
        " -cellX  cX [0]            Character Cell Width, 0 to Measure.",
        " -cellY  cY [0]            Character Cell Height, 0 to Measure.",
        " -xAdj   xA [0]            Full Screen Width Adjustment.",
        " -yAdj   yA [0]            Full Screen Height Adjustment.",
        " -dct    ms [1500]         Double Click Time.",
        " -repaint                  Program Performs Repaints.",
        " -norepaint                Server Keeps Window Contents.",
        " -autoRaise                Raise Window on Entry.",
        " -noautoRaise              No Raise on Entry.",
        " -pixmapOnly               Draw into Pixmap Only.",
        " -frp    n [3]             First Repaint Count.",
        " -depth  dbits [8]     Window Depth; Requires use of",
        "                       the -visual option.",
        " -type1  scale             Regular Font Scale.",
        " -type2  scale             Large Font Scale.",
        " -visual vClass            Visual Class:",
        "                          PseudoColor  StaticColor",
        "                          StaticGray   GrayScale",
        "                          DirectColor  TrueColor",
        "                          Default is PseudoColor.",
        "Alternative Text Edit Window:",
        " -altText                  Use Alternative Text Editor.",
        " -noaltText                Use Built-In Text Window.",
        " -infoName name [nmr_info.txt] Information Text File.",
        " -editCmnd cmnd [gedit]    Text Editor Command.",
        "Correlated Command and Cursor Set-Up:",
        " -broadcast                Correlate Other Displays.",
        " -group  gID [-PID]        Correlation Group.",
        "Special Application Set-Up:",
        " -peak                     Peak Menu.",
        " -pkFilter [fCmnd --]      Peak Filter Command.",
        " -image                    Image Display Set-Up.",
        " -rephase                  Rephase Mode.",
        " -nophase                  No Phase Menu.",
        " -dev                      Development Mode.",
        " -tk     [tkName]          Tcl/Tk Communication.",
        "Drawing Line Widths, Pixels:",
        " -lw1d   w [0]             1D Line Width.",
        " -lw2d   w [0]             2D Line Width.",
        " -lwdraw w [0]             Drawing Line Width.",
        " -lwgrid w [0]             Grid Line Width.",
        "1D Display:",
        " -vert                     Vertical 1D Slices.",
        " -zero                     Draw Zero Line.",
        " -cursor                   Draw 1D Cursor.",
        " -relative                 Relative 1D Offsets.",
        " -compress                 Compressed 1D Display.",
        "Default Units:",
        " -defUnits u [ppm]         Default Units.",
        " -xUnits   u [ppm]         X-Axis Units.",
        " -yUnits   u [ppm]         Y-Axis Units.",
        " -zUnits   u [ppm]         Z-Axis Units.",
        " -aUnits   u [ppm]         A-Axis Units.",
        "Coordinates:",
        " -iz     zPlane [1]        Initial Z-Plane.",
        " -ia     aPlane [1]        Initial A-Plane.",
        "Script Execution and External Commands:",
        " -sh   shName [csh]        Shell for Scripts.",
        " -ext  extName [com]       Script Name Extension.",
        " -bin  binPath         Vorlund Binary Path.",
        " -exec execCmnd            Terminal Command.",
        " -sys                      Run Commands by System Call.",
        " -nosys                    Print Commands for a Reading Shell.",
        " -fork                     Run Commands by Fork.",
        " -save1D                   Save 1D Slices.",
        " -dirScript name           Directory Listing Script.",
        "Processing Panel:",
        " -process                  Processing Panel.",
        " -procParm name            Processing Parameter File.",
        " -fid    fidName           Time-Domain Input.",
        " -mask   maskName          NUS Mask.",
        " -sample schedName         NUS Schedule.",
        " -pseudo3D                 Pseudo-3D Data.",
        " -nus                      NUS Mode.",
        " -resample                 NUS Resampling.",
        "Processing:",
        " -func  funcTab [func.tab] Processing Function Table.",
        " -proc  procName [proc1d.com] 1D Processing Script.",
        " -zfht                     Zero Fill Before Hilbert Transform.",
        " -nozfht                   No Zero Fill Before Hilbert Transform.",
        "Contours:",
        " -mult  lFactor [1.3]      Contour Level Multiplier.",
        " -plev  pCount [10]        Positive Levels.",
        " -nlev  nCount [10]        Negative Levels.",
        " -hi    firstHi            First Contour Level.",
        " -fhi   firstHi            First Contour Level.",
        " -lhi   lastHi             Last Contour Level.",
        "Positive Level HSV Color Vector:",
        " -pcc   count [12]         Positive Color Count.",
        " -pHue1 h [0.5]            First Hue.",
        " -pSat1 s [1.0]            First Saturation.",
        " -pVal1 v [0.8]            First Value.",
        " -pHue2 h [0.7]            Last Hue.",
        " -pSat2 s [1.0]            Last Saturation.",
        " -pVal2 v [1.0]            Last Value.",
        "Negative Level HSV Color Vector:",
        " -ncc   count [12]         Negative Color Count.",
        " -nHue1 h [0.0]            First Hue.",
        " -nSat1 s [1.0]            First Saturation.",
        " -nVal1 v [0.8]            First Value.",
        " -nHue2 h [0.2]            Last Hue.",
        " -nSat2 s [1.0]            Last Saturation.",
        " -nVal2 v [1.0]            Last Value.",
        "Color Management:",
        " -XOR   mode [Always]      XOR Drawing: Always, Sometimes, Never.",
        " -labMode mode [Normal]    Label Drawing: Normal, XOR, Overlay.",
        " -svri                     Server Images.",
        " -virt  mode [Never]       Virtual Colors: Never, Sometimes, Always.",
        " -virtOff n [64]           Virtual Color Offset.",
        " -static                   Static Color Scheme.",
        "Program Colors:",
        " -colors  names [Below]    Program Color Names.",
        " -color0  c [orange]       Zero Line Color.",
        " -color1  c [yellow]       Active Color.",
        " -colorC  c [magenta]      Zoom Box Color.",
        " -colorG  c [dimGray]      Grid Color.",
        " -colorX  c [cyan]         X-Axis Color.",
        " -colorY  c [red]          Y-Axis Color.",
        " -colorZ  c [green]        Z-Axis Color.",
        " -colorA  c [orange]       A-Axis Color.",
        " -colorL  c [white]        Label Color.",
        " -colorP1 c [white]        Peak Label Color 1.",
        " -colorP2 c [white]        Peak Label Color 2.",
        " -colorE  c [black]        Erase Color.",
        "Default Color Names:",
    };
    for (const char *line : lines) {
        // The text directory's default depends on where the program is.
        if (std::strncmp(line, " -text ", 7) == 0) {
            // The directory is worked out afresh instead of taken from v, so the help shows the
            // default even when -text names another one.
            fprintf(stderr, line, defaultTextDir().c_str());
            fputc('\n', stderr);
        } else {
            fprintf(stderr, "%s\n", line);
        }
    }
    // Lists the built-in names, not those from -colors, in the order that the entries have in the
    // table.
    for (int i = 0; i < COLOR_COUNT; i++) {
        fprintf(stderr, " %-12s", builtInColorNames[i]);
        // Breaks the line after entries 3, 7 and 11. The 14 names thus fill three rows of four and
        // leave two over, and the newline after the loop ends that short row.
        if (i % 4 == 3) fputc('\n', stderr);
    }
    fputc('\n', stderr);
    return 0;
}

}  // namespace vl::lumsket
