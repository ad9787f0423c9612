/*
 * Translates command-line flags into words of a float header array, and prints the usage text.
 * Each flag is looked up in the whole argument list by its own call, so the order of the calls
 * here, not the order on the command line, decides which of two flags for the same word wins.
 * parseHdr goes through the named flags: the keyword tables turn words into codes, FlagReader
 * stores the result, and values derived from others are computed after their inputs are in place.
 * parseHdr2 handles raw location and value pairs separately. Both write straight into the caller's
 * array, and a flag that is absent leaves its word as it was.
 */
#include "format/parsehdr.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cmndargs.h"
#include "core/token.h"
#include "format/buildhdr.h"
#include "format/fdatap.h"

namespace vl {

// Shares its keywords with altList: one mode word is looked up in both tables, here for the
// quadrature code and there for the sign code, so a keyword added to one needs a row in the other.
// Sequential-N, for example, gives 2 here and 17 there. The row with a null name ends the table.
// Being const, the table is visible to other sources only through the extern declaration in the
// header.
const KeywordList modeList[] = {
    {"States", 0},      {"States-TPPI", 0},
    {"Complex", 0},     {"Sim", 0},
    {"DQD", 0},         {"Simultaneous", 0},
    {"Real", 1},        {"TPPI", 1},
    {"Seq", 2},         {"Sequential", 2},
    {"Bruk", 2},        {"Bruker", 2},
    {"Rance", 3},       {"SE", 3},
    {"Grad", 4},        {"Gradient", 4},
    {"Rance-Kay", 4},   {"Echo-AntiEcho", 4},
    {"States-N", 0},    {"States-TPPI-N", 0},
    {"Complex-N", 0},   {"Sim-N", 0},
    {"DQD-N", 0},       {"Simultaneous-N", 0},
    {"Real-N", 1},      {"TPPI-N", 1},
    {"Seq-N", 2},       {"Sequential-N", 2},
    {"Bruk-N", 2},      {"Bruker-N", 2},
    {"Rance-N", 3},     {"SE-N", 3},
    {"Grad-N", 4},      {"Gradient-N", 4},
    {"Rance-Kay-N", 4}, {"Echo-AntiEcho-N", 4},
    {nullptr, 0},
};

// The -N form of a keyword has the code of the plain form plus 16: States-TPPI is 2 and
// States-TPPI-N is 18, Sequential is 1 and Sequential-N is 17.
const KeywordList altList[] = {
    {"States", 0},       {"States-TPPI", 2},
    {"Complex", 0},      {"Sim", 0},
    {"DQD", 0},          {"Simultaneous", 0},
    {"Real", 0},         {"TPPI", 0},
    {"Seq", 1},          {"Sequential", 1},
    {"Bruk", 1},         {"Bruker", 1},
    {"Rance", 0},        {"SE", 0},
    {"Grad", 0},         {"Gradient", 0},
    {"Rance-Kay", 0},    {"Echo-AntiEcho", 0},
    {"States-N", 16},    {"States-TPPI-N", 18},
    {"Complex-N", 16},   {"Sim-N", 16},
    {"DQD-N", 16},       {"Simultaneous-N", 16},
    {"Real-N", 16},      {"TPPI-N", 16},
    {"Seq-N", 17},       {"Sequential-N", 17},
    {"Bruk-N", 17},      {"Bruker-N", 17},
    {"Rance-N", 16},     {"SE-N", 16},
    {"Grad-N", 16},      {"Gradient-N", 16},
    {"Rance-Kay-N", 16}, {"Echo-AntiEcho-N", 16},
    {nullptr, 0},
};

const KeywordList aq2DList[] = {
    {"Real", 0},   {"Magnitude", 0},   {"Real", 1},  {"TPPI", 1},  {"Complex", 2},
    {"States", 2}, {"States-TPPI", 2}, {"Image", 3}, {"Array", 4}, {nullptr, 0},
};

const KeywordList ftList[] = {{"Time", 0}, {"Array", 0}, {"Freq", 1}, {"Frequency", 1}, {nullptr, 0}};

// Selects the kind of frequency-type axis for the FTDOM flags; the synonyms within a group share
// one code, so the header does not record which word was typed.
const KeywordList ftDomList[] = {
    {"Freq", 0},    {"Frequency", 0}, {"Spectra", 0},  {"Spectral", 0}, {"Space", 1},
    {"Spatial", 1}, {"Dist", 1},      {"Distance", 1}, {nullptr, 0},
};

const KeywordList acqMethList[] = {{"FT", 0}, {"Fourier", 0}, {"Dir", 1}, {"Direct", 1}, {nullptr, 0}};

namespace {

// Counts at compile time the units marked as labels, because the array below needs its size as a
// constant expression.
constexpr size_t labelUnitCount() {
    size_t n = 0;
    for (const AxisUnit &u : axisUnits) n += (u.uses & UNIT_LABEL) ? 1 : 0;
    return n;
}

// Filters axisUnits into a keyword table during compilation, so the accepted unit names follow
// that one table. The extra element is for the null row that ends the list; with 3 label units the
// array has 4 rows.
constexpr auto labelUnits = [] {
    std::array<KeywordList, labelUnitCount() + 1> rows{};
    size_t i = 0;
    for (const AxisUnit &u : axisUnits)
        if (u.uses & UNIT_LABEL) rows[i++] = {u.name, static_cast<float>(u.code)};
    // After the loop i equals the count of label units, which is the last index of the array.
    rows[i] = {nullptr, 0};
    return rows;
}();

}  // namespace

// Exposes the first row only, so users must stop at the null name and cannot ask for a size. The
// array has static storage, which keeps the pointer valid for the whole run.
const KeywordList *const unitLabelList = labelUnits.data();

namespace {

// Kept by hand: a flag added to parseHdr stays unlisted until it is written here. The text ends
// with a heading because printUsage continues it with the keywords from fdataLocList.
const char *const usageText =
    "Adjust Header by Integer Location 1-512 or Keyword:\n"
    " -fdata loc val ...  (See Below for Keywords).\n"
    "\n"
    "General Header Arguments:\n"
    " -u1 -u2 -u3 -u4 -u5  User Parameters.\n"
    " -ndim      Number of Dimensions.\n"
    " -tau       Tau Value.\n"
    " -id        Integer Identifier.\n"
    " -day -month -year      Date (Month 1-12).\n"
    " -hours -mins -secs     Time (Hours 0-23, Mins 0-59, Secs 0-59).\n"
    " -scale     Scale Factor.\n"
    " -scans     Scan Count.\n"
    " -temperature  Temperature.\n"
    " -pressure  Pressure.\n"
    " -nusDim    Non-Uniformly Sampled Dimensions of Unexpanded Data.\n"
    " -dfval     Digital Oversampling Value.\n"
    " -dfflag    Digital Oversampling Flag.\n"
    " -aq2D      2D Acquisition Mode:\n"
    "              0=Magnitude 1=Real 1=TPPI 2=Complex 2=States 3=Image\n"
    " -fileCount Number of Files in Data Series.\n"
    " -pipeFlag  0=Single File or 2D Series, 1=Pipeline Stream or Single File.\n"
    " -cubeFlag  1=4D Series of 3D Files, 0=2D Series or 4D Stream.\n"
    " -tpFlag    1=Transposed, 0=Not Transposed.\n"
    "\n"
    "Header Labels:\n"
    " -srcName   Source File Name (16 Characters).\n"
    " -operName  Operator Name (32 Characters).\n"
    " -userName  User Name (16 Characters).\n"
    " -comment   Comment (160 Characters).\n"
    " -title     Title (60 Characters).\n"
    "\n"
    "Axis-Specific Header Flags -x.. -y.. etc;\n"
    "Default Values are zero:\n"
    " -xN        Actual Size in File, Points Real+Imag.\n"
    " -xT        Current Time-Domain Size, Points Real or Imag.\n"
    " -xSW       Full Spectral Width, Hz.\n"
    " -xOBS      Observe Frequency at 0.0ppm, MHz.\n"
    " -xOBSMID   Observe Frequency at Spectrum Center, MHz.\n"
    " -xCAR      Carrier Position, PPM.\n"
    " -xLAB      Axis Label (8 Characters).\n"
    " Note: OBSMID is only a record of the unadjusted OBS value;\n"
    "       OBS is used in ppm calculations.\n"
    " -xMODE     Acquisition Mode (Quad Flag and Sign Adjustment):\n"
    "              Complex States States-TPPI Real TPPI Sequential Bruker\n"
    "              Rance-Kay Echo-AntiEcho, and the same with -N for\n"
    "              negation of imaginaries.\n"
    " -xALT      Sign Adjustment Mode:\n"
    "              0=None 1=Sequential 2=States, 16 17 18 with negation,\n"
    "              or the -xMODE keywords.\n"
    " Note: Default Sign Adjustment Mode is Automatically\n"
    "       Set by the Corresponding Acquisition Mode Keyword.\n"
    "\n"
    "Axis-Specific Header Flags -xQ -yQ etc;\n"
    "Not required for conversion; used to adjust header:\n"
    " -xTD       Time-Domain Size as Acquired, Points.\n"
    " -xFD       Final Maximum Frequency-Domain Size, Points.\n"
    " -xZFP      Zero-Fill Parameter, Points.\n"
    " -xMID      Carrier Virtual Location, Points.\n"
    " -xORIG     Last Point Coord., Hz.\n"
    " -xDIM      Dimension Order: 2 1 3 4 for X Y Z A of Untransposed Data.\n"
    " -xFT       0=Time 1=Freq.\n"
    "\n"
    "Special Acquisition-Axis Flags (no longer required):\n"
    " -aqN       Actual Acquisition Size, Points.\n"
    " -aqMODE    0=Complex, 1=Real, 2=Sequential.\n"
    "\n"
    "Axis-Specific Processing Values -xQ -yQ etc:\n"
    " -xAPOD     Window Function: SP EM GM TM TRI or NONE.\n"
    " -xQ1 -xQ2 -xQ3  Window Function Parameters.\n"
    " -xC1       First Point Scale.    Default is 1.0.\n"
    " -xP0       Zero-Order Phase, Degrees.\n"
    " -xP1       First-Order Phase, Degrees.\n"
    "\n"
    "Values for Interpretation of Axis Units:\n"
    " -xUNITS    Pts Hz ppm % WN cm mm mic nm WL-nm in c1 c2 pix Hi user.\n"
    " -xMETH     0=Fourier (FT) 1=Direct.\n"
    " -xFTDOM    0=Freq (Spectral) 1=Dist (Spatial).\n"
    "\n"
    "Keywords for -fdata Locations (1 - 512):\n";

void printUsage() {
    std::fputs(usageText, stderr);
    for (const KeywordList *row = fdataLocList; row->name; ++row) {
        const int loc = static_cast<int>(row->value);
        // Table locations count from 0 while users count from 1, so location 0 is shown as 1;
        // parseHdr2 subtracts the 1 again. Rows whose value lies outside the header are left out.
        if (loc >= 0 && loc < FDATASIZE) std::fprintf(stderr, " %-14s %3d\n", row->name, loc + 1);
    }
    std::fprintf(stderr, "\n");
}

constexpr char axisLetters[4] = {'x', 'y', 'z', 'a'};

// Builds the flag for a zero-based axis: axis 1 with suffix "SW" gives "-ySW". The axis must be 0
// to 3. The string is returned by value, so a c_str() taken from the temporary lasts only to the
// end of the calling expression.
std::string axisFlag(int axis, const char *suffix) { return std::string("-") + axisLetters[axis] + suffix; }

// Only prints: the number has already been stored by the time this is called, and parsing goes on.
// The parameter line is the first half of a sentence that the last line completes.
void warnNumeric(const char *parameterLine, const char *example) {
    std::fprintf(stderr, "Warning from %s:\n", getProgName());
    std::fprintf(stderr, "%s\n", parameterLine);
    std::fprintf(stderr, "  keyword such as '%s', not as a number.\n", example);
}

// Keeps borrowed pointers to the arguments and the header, so both must outlive the reader.
class FlagReader {
public:
    FlagReader(int argc, const char *const *argv, float *hdr) : argc_(argc), argv_(argv), hdr_(hdr) {}

    void number(const char *flag, int code, int dim = 0, double offset = 0.0) {
        float v = 0.0f;
        // Writes only when the flag was found, so the initial 0 never replaces a header value. The
        // offset is added to the user's number before storing.
        if (fltArgD(argc_, argv_, flag, &v)) setParm(hdr_, code, dim, v + offset);
    }
    void numberEachAxis(const char *suffix, int code, double offset = 0.0) {
        // Axis indices run from 0 but the dimension codes passed to setParm run from 1, hence the
        // added 1.
        for (int axis = 0; axis < 4; ++axis) number(axisFlag(axis, suffix).c_str(), code, axis + 1, offset);
    }
    // A keyword value: 2 flag absent, 1 number, 0 keyword, -1 bad (the
    // parse then stops).
    int keyword(const char *flag, const KeywordList *list, int code, int dim = 0) {
        float v = 0.0f;
        int r = fltStrArgD(argc_, argv_, flag, &v, list);
        if (r == 0 || r == 1) setParm(hdr_, code, dim, v);
        return r;
    }
    // Stops at the first axis with a bad keyword and returns false; axes handled before it have
    // already been written to the header.
    bool keywordEachAxis(const char *suffix, const KeywordList *list, int code) {
        for (int axis = 0; axis < 4; ++axis)
            if (keyword(axisFlag(axis, suffix).c_str(), list, code, axis + 1) == -1) return false;
        return true;
    }

private:
    int argc_;
    const char *const *argv_;
    float *hdr_;
};

}  // namespace

// Returns 0 when all flags were handled and 1 after printing help or meeting a bad keyword, so a
// caller cannot tell these two apart by the result. On a bad keyword the header keeps whatever was
// stored before it.
int parseHdr(int argc, const char *const *argv, float *hdr) {
    bool help = argc == 1;
    // Null entries in the argument list are skipped, and the search ends at the first -help. This
    // happens before any header word is touched.
    for (int i = 1; i < argc && !help; ++i) help = argv[i] && std::string(argv[i]) == "-help";
    if (help) {
        printUsage();
        return 1;
    }
    FlagReader f(argc, argv, hdr);

    // The same flag is read twice, once for the quadrature code and once for the sign code. -aqALT
    // must follow, since it writes the same sign word and is meant to override the one implied by
    // the mode.
    if (f.keyword("-aqMODE", modeList, FDQUADFLAG) == -1) return 1;
    if (f.keyword("-aqMODE", altList, FDF2AQSIGN) == -1) return 1;
    if (f.keyword("-aqALT", altList, FDF2AQSIGN) == -1) return 1;
    f.number("-aqN", FDREALSIZE);
    // The stored sizes go to fixed locations by letter, with dimension 0, unlike the per-axis
    // values below, which pass the dimension number.
    const int sizeLocs[4] = {FDSIZE, FDSPECNUM, FDF3SIZE, FDF4SIZE};
    for (int axis = 0; axis < 4; ++axis) f.number(axisFlag(axis, "N").c_str(), sizeLocs[axis]);
    f.numberEachAxis("T", NDAPOD);
    f.numberEachAxis("TD", NDTDSIZE);
    f.numberEachAxis("FD", NDFTSIZE);
    f.numberEachAxis("ZFP", NDZF);
    f.numberEachAxis("SW", NDSW);
    f.numberEachAxis("OBS", NDOBS);
    f.numberEachAxis("OBSMID", NDOBSMID);
    for (int axis = 0; axis < 4; ++axis) {
        // The centre is taken as given here, without the coding of 0.
        float v = 0.0f;
        // A negative location means that there is no word for this axis; it is checked before
        // indexing the array.
        const int loc = getParmLoc(hdr, NDCENTER, axis + 1);
        if (fltArgD(argc, argv, axisFlag(axis, "MID").c_str(), &v) && loc >= 0) hdr[loc] = v;
    }
    f.numberEachAxis("P0", NDP0);
    f.numberEachAxis("P1", NDP1);
    if (!f.keywordEachAxis("APOD", apList, NDAPODCODE)) return 1;
    f.numberEachAxis("Q1", NDAPODQ1);
    f.numberEachAxis("Q2", NDAPODQ2);
    f.numberEachAxis("Q3", NDAPODQ3);
    // The first point scale is stored less 1, so the neutral scale 1.0 becomes 0 and 0.5 becomes
    // -0.5.
    f.numberEachAxis("C1", NDC1, -1.0);
    if (!f.keywordEachAxis("FTDOM", ftDomList, NDFTDOMAIN)) return 1;
    if (!f.keywordEachAxis("METH", acqMethList, NDACQMETHOD)) return 1;
    if (!f.keywordEachAxis("FT", ftList, NDFTFLAG)) return 1;
    for (int axis = 0; axis < 4; ++axis) {
        float car = 0.0f;
        const int dim = axis + 1;
        if (!fltArgD(argc, argv, axisFlag(axis, "CAR").c_str(), &car)) continue;
        setParm(hdr, NDCAR, dim, car);
        // Uses the observe frequency and sweep width now in the header, so the SW and OBS flags
        // have to be handled earlier; where they are absent, the existing values count. With a
        // carrier of 4 ppm, 500 MHz and 6000 Hz the origin is 4 * 500 - 3000 = -1000 Hz.
        setParm(hdr, NDORIG, dim, car * getParm(hdr, NDOBS, dim) - getParm(hdr, NDSW, dim) / 2.0);
    }
    // Follows the carrier loop so that an explicit origin replaces the computed one.
    f.numberEachAxis("ORIG", NDORIG);
    for (int axis = 0; axis < 4; ++axis) {
        const int dim = axis + 1;
        const std::string mode = axisFlag(axis, "MODE"), alt = axisFlag(axis, "ALT");
        // The mode sets both the quadrature and the sign code, then the ALT flag may replace the
        // sign. Only the result of the first look-up is kept for the warning, so a numeric mode is
        // reported once although it is read twice.
        int r = f.keyword(mode.c_str(), modeList, NDQUADFLAG, dim);
        if (r == -1 || f.keyword(mode.c_str(), altList, NDAQSIGN, dim) == -1) return 1;
        if (r == 1) warnNumeric(("  Parameter " + mode + " should now be specified as a").c_str(), "Complex");
        r = f.keyword(alt.c_str(), altList, NDAQSIGN, dim);
        if (r == -1) return 1;
        if (r == 1) warnNumeric(("  Parameter " + alt + "  should now be specified as a").c_str(), "Complex");
    }
    if (!f.keywordEachAxis("UNITS", unitLabelList, NDUNITS)) return 1;
    f.number("-id", FDID);
    static const char *const userFlags[5] = {"-u1", "-u2", "-u3", "-u4", "-u5"};
    // Relies on the five user parameters having consecutive locations from FDUSER1.
    for (int i = 0; i < 5; ++i) f.number(userFlags[i], FDUSER1 + i);
    const int r2D = f.keyword("-aq2D", aq2DList, FD2DPHASE);
    if (r2D == -1) return 1;
    if (r2D == 1) warnNumeric("  Parameter -aq2D should now be specified as a", "States");

    // Plain numbers at fixed locations. Some flags are synonyms for one location, such as -temp
    // and -temperature; if both are given, the later row of the table wins.
    static const struct {
        const char *flag;
        int loc;
    } globals[] = {
        {"-fileCount", FDFILECOUNT},
        {"-pipeFlag", FDPIPEFLAG},
        {"-cubeFlag", FDCUBEFLAG},
        {"-tpFlag", FDTRANSPOSED},
        {"-tau", FDTAU},
        {"-day", FDDAY},
        {"-month", FDMONTH},
        {"-year", FDYEAR},
        {"-temp", FDTEMPERATURE},
        {"-temperature", FDTEMPERATURE},
        {"-pres", FDPRESSURE},
        {"-pressure", FDPRESSURE},
        {"-hours", FDHOURS},
        {"-mins", FDMINS},
        {"-secs", FDSECS},
        {"-scale", FDSCALE},
        {"-scans", FDSCANS},
        {"-dmxval", FDDMXVAL},
        {"-dmxflag", FDDMXFLAG},
        {"-dfval", FDDMXVAL},
        {"-dfflag", FDDMXFLAG},
        {"-ndim", FDDIMCOUNT},
        {"-nusDim", FDNUSDIM},
        {"-xDIM", FDDIMORDER1},
        {"-yDIM", FDDIMORDER2},
        {"-zDIM", FDDIMORDER3},
        {"-aDIM", FDDIMORDER4},
    };
    for (const auto &g : globals) f.number(g.flag, g.loc);

    const int labelLocs[4] = {FDF2LABEL, FDF1LABEL, FDF3LABEL, FDF4LABEL};
    for (int axis = 0; axis < 4; ++axis) {
        // The label of the axis that now lies along X, Y, Z or A.
        const int loc = getParmLoc(hdr, NDLABEL, axis + 1);
        // Text lies inside the float array itself, so 8 characters fill two four-byte words. The
        // fixed location serves when the header yields none for the axis.
        fdTxtD(argc, argv, axisFlag(axis, "LAB").c_str(), 8, hdr + (loc >= 0 ? loc : labelLocs[axis]));
    }
    // Each text field as long as the header's table of text fields has it.
    const struct {
        const char *flag;
        int loc;
    } texts[] = {{"-srcName", FDSRCNAME},
                 {"-userName", FDUSERNAME},
                 {"-operName", FDOPERNAME},
                 {"-comment", FDCOMMENT},
                 {"-title", FDTITLE}};
    for (const auto &t : texts) fdTxtD(argc, argv, t.flag, isHdrStr0(t.loc), hdr + t.loc);
    return 0;
}

// Applies the pairs after -fdata. It returns 0 whether the flag is absent, all pairs were applied
// or some were refused; refusals show only as messages.
int parseHdr2(int argc, const char *const *argv, float *hdr) {
    const int at = flagLoc(argc, argv, "-fdata");
    if (at == 0) return 0;
    const int end = nextFlag(argc, argv, at);
    // Both words of a pair must lie before the next flag, so an odd last word is ignored. With the
    // flag at 3 and the end at 7, words 4 and 5 form a pair and word 6 is left over.
    for (int i = at + 1; i + 1 < end; i += 2) {
        const char *locWord = getNthArg(argc, argv, i);
        const char *valueWord = getNthArg(argc, argv, i + 1);
        int loc = -1;
        if (isInteger(locWord)) {
            // Users count from 1: "1" becomes index 0, while "0" becomes -1 and is refused by the
            // range check.
            loc = std::atoi(locWord) - 1;
        } else {
            // A word that does not start with a letter counts as known, which skips the name
            // search and its message. The cast is needed because isalpha is undefined for negative
            // char values.
            bool known = !std::isalpha(static_cast<unsigned char>(locWord[0]));
            for (const KeywordList *row = fdataLocList; row->name && !known; ++row)
                known = strcasecmp(row->name, locWord) == 0;
            if (!known) std::fprintf(stderr, "Error in -fdata Arguments: Bad FDATA Location %s\n", locWord);
            float value = 0.0f;
            // If the look-up fails, loc stays -1 and the range check below rejects the pair.
            if (getValByName("-fdata", locWord, fdataLocList, &value) != -1) loc = keywordCode(value);
        }
        if (loc < 0 || loc >= FDATASIZE) {
            std::fprintf(stderr, "Error in -fdata Arguments: Bad FDATA Location or Keyword %s\n", locWord);
            // Skips only this pair; those after it are still applied.
            continue;
        }
        setParm(hdr, loc, 0, std::atof(valueWord));
    }
    return 0;
}

}  // namespace vl
