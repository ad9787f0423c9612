// The display program's starting state: the compiled-in defaults of its
// settings, the command-line options that change them, and the usage text.
#pragma once

#include <array>
#include <limits>
#include <string>

namespace vl::lumsket {

inline constexpr int COLOR_COUNT = 14;
inline constexpr int MAX_LEVELS = 64;

// An HSV colour ramp from its first to its last colour.
struct HsvRamp {
    float hue1, hue2, sat1, sat2, val1, val2;
};

struct DisplayVars {
    // Identity.
    std::string progName = "Lumsket";
    int progMode = 1;  // 1 display, 2 infrared

    // Link.
    std::string tkName;
    int broadcastFlag = 0;
    int broadcastGroup = 0;
    int fastExitFlag = 0;

    // Visual and colour management.
    int visualClass = -666;
    int dynamicColors = 0;
    int winDepth = 8;
    int pixmapOnlyFlag = 0;
    int tryVirtColors = 0;
    int virtColorOffset = 64;
    int useXOR = 2;
    int labDrawMode = 0;
    int overlayColorCount = 0, overlayPlaneCount = 0;
    int useServerImages = 0;
    int autoRaiseFlag = 0;
    int useRepaint = 0;

    // Files and names.
    std::string fileName = "test.ft2", dirName = ".", textDir = ".", nameFilter = "*";
    std::string fidName = "None", nusFIDName = "None", maskName = "None", schedName = "None";
    std::string scriptParmName = "None";
    std::string infoTextName = "nmr_info.txt";
    std::string textEditCmnd = "textedit";
    std::string dirScript;
    std::string pkTabNameInit = "None", pkTabName = "test.tab", pkFiltName = "None";

    // Programs and scripts.
    std::string binPath = "/usr/local/bin";
    std::string shName = "csh", extName = "com", execName;
    std::string funcTabName = "func.tab";
    std::string proc1DBase = "proc1d", macroBase = "nmrproc";
    std::string proc1DName, macroName;
    int useSysCall = 1;
    int xvWarnFlag = 0;
    int extraNUSFlag = 0;

    // Status line.
    std::string message;

    // Units: default, current, X, Y, Z, A.
    std::string defUnitStr = "ppm", curUnitStr = "ppm";
    std::array<std::string, 4> unitStr = {"ppm", "ppm", "ppm", "ppm"};
    std::array<std::string, 4> unitsList = {"ppm", "ppm", "ppm", "ppm"};

    // Planes.
    int userZPlane = 0, userAPlane = 0, zPlane = 1, aPlane = 1;

    // Switches.
    int devFlag = 0, useScrollPanel = 0, useRemotePanel = 0, extraPanelFlag = 0;
    int autoRead = 0, autoDraw = 0, autoClear = 0, imageFlag = 0, phaseMenuFlag = 1, peakMenuFlag = 0;
    int contDefFlag = 1, squareFlag = 0, focusFlag = 0, trackFlag = 0, rephaseFlag = 0, titleFlag = 0;
    int drawZero = 0, drawVertical = 0, drawGrid = 0, drawTransposed = 0, drawCursor = 0, drawPivot = 0;
    int use1DOffset = 0, use1DCompress = 0, use1DSave = 0, useZFHT = 0, altTextFlag = 0;
    int nusFlag = 0, resampleFlag = 0, nusResampleValid = 0, pseudo3DFlag = 0, autoScale = 0;
    int verbose = 0, verboseGraphFlag = 0, debugFlag = 0;
    int freezeLevels = 1, freezeZoom = 1;

    // Window parameters.
    int globalCellX = 0, globalCellY = 0, xAdj = 0, yAdj = 0;
    int vec1DLineWidth = 0, vec2DLineWidth = 0, drawLineWidth = 0, gridLineWidth = 0;
    int dblClickTime = 1500, firstRepaint = 3;

    // Contours.
    float levelFactor = 1.3f, firstHi = 0, lastHi = 0;
    int plusLevels = 10, minusLevels = 10;
    int plusColorCount = 16, minusColorCount = 16;
    HsvRamp plusRamp = {0.5f, 0.7f, 1, 1, 0.8f, 1};
    HsvRamp minusRamp = {0, 0.2f, 1, 1, 0.8f, 1};

    // Colours: the program colour names and indices into them.
    std::array<std::string, COLOR_COUNT> colorNames;
    std::array<int, 4> axisColor = {4, 4, 6, 8};
    int eraseColor = 0, unfocusColor = 13, ovColor = 3, activeColor = 3, zoomColor = 8, zeroColor = 2;
    int gridColor = 10, labelColor = 3, pkLabColor1 = 13, pkLabColor2 = 13;

    // Plot.
    std::string plotName = "lumsket.ps";
};

// A number that a person types or a script sends is taken only when the
// display can hold it: a finite float below the limit in magnitude (the
// phase sliders take the whole degrees as an int). Anything else, nan, inf
// or a number beyond a float, is refused with `noValueMessage`.
inline constexpr float PHASE_LIMIT = 2147483648.0f;
bool usableValue(float value, float limit = std::numeric_limits<float>::infinity());
// "Error: <where>: <text> is no <what>.", the text quoted as quotedWord
// quotes it.
std::string noValueMessage(const std::string &where, const std::string &text, const std::string &what);
// A word that a person typed or a script sent, as a message quotes it: one
// of more than 40 characters is cut to its first 40 and "...", so that a
// refusal stays short whatever it was sent.
std::string quotedWord(const std::string &text);

// The built-in colour names, index 0 to 13.
extern const std::array<const char *, COLOR_COUNT> builtInColorNames;

// The defaults, for the name and mode chosen at start-up.
int set_up_vars(DisplayVars &v, int pid);

// The command-line options, in their order.
int get_user_vars(DisplayVars &v, int argc, char **argv);

// The usage text on standard error when -help is there; always 0.
int showHelp(const DisplayVars &v, int argc, char **argv);

}  // namespace vl::lumsket
