/*
 * Reads and writes the parameters of a header held as an array of float words, as numbers or as
 * text. A code below FDATASIZE is itself a word location; a higher code is per dimension and needs
 * a dimension code to find its word. For numbers, resolve does this with getDim, sizeLoc and
 * ndLocTable, and getParm, setParm and getParmLoc build on it; the text functions call getDim and
 * use the table themselves. getParmStr answers in one shared buffer, so its result holds only
 * until the next call.
 */
#include "format/fdatap.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace vl {

// Pairs each name with its value, a word location or a per-dimension code. Both parts expand from
// the shared macro lists, so a new entry there appears here too. A null name ends the table.
const KeywordList fdataLocList[] = {
#define VL_FDATA_LOC_ROW(name, loc) {#name, name},
    VL_FDATA_LOCATIONS(VL_FDATA_LOC_ROW)
#undef VL_FDATA_LOC_ROW
#define VL_ND_CODE_ROW(name, code, f2, f1, f3, f4) {#name, name},
        VL_ND_PARAMETERS(VL_ND_CODE_ROW)
#undef VL_ND_CODE_ROW
            {nullptr, 0},
};

// A row whose value the code holds as a constant takes it from there.
#define VL_CONSTANT_ROW(name) \
    { #name, static_cast < float>(name) }

// Serves to go from name to value and not back, since several names share a value: QUAD, COMPLEX
// and MAGNITUDE are all 0.
const KeywordList fdataValList[] = {
    VL_CONSTANT_ROW(FDATASIZE),
    VL_CONSTANT_ROW(MAX_NDPARAM),
    VL_CONSTANT_ROW(IEEECONS),
    {"VAXCONS", 286331168.0f},
    VL_CONSTANT_ROW(ORDERCONS),
    {"FMTCONS", IEEECONS},
    VL_CONSTANT_ROW(ZERO_EQUIV),
    {"SEC", 1},
    {"HZ", 2},
    {"PPM", 3},
    {"PTS", 4},
    {"MAGNITUDE", 0},
    {"TPPI", 1},
    {"STATES", 2},
    {"IMAGE", 3},
    {"QUAD", 0},
    {"COMPLEX", 0},
    {"SINGLATURE", 1},
    {"REAL", 1},
    {"PSEUDOQUAD", 2},
    {"ALT_NONE", 0},
    {"ALT_SEQUENTIAL", 1},
    {"ALT_STATES", 2},
    {"ALT_NONE_NEG", 16},
    {"ALT_SEQUENTIAL_NEG", 17},
    {"ALT_STATES_NEG", 18},
    VL_CONSTANT_ROW(FOLD_INVERT),
    VL_CONSTANT_ROW(FOLD_BAD),
    VL_CONSTANT_ROW(FOLD_ORDINARY),
    {nullptr, 0},
};

#undef VL_CONSTANT_ROW

// Window names with their codes, ended by a null name, where the loop in apName stops.
const KeywordList apList[] = {
#define VL_WINDOW_ROW(id, name, code) {name, code},
    VL_WINDOW_FUNCTIONS(VL_WINDOW_ROW)
#undef VL_WINDOW_ROW
        {nullptr, 0},
};

namespace {

// Unit names by code: the table must hold codes 1, 2, 3, ... in order.
constexpr bool unitCodesRunFromOne() {
    // Codes 1, 2, 4 would fail at the third entry, where 3 is expected.
    int expected = 1;
    for (const AxisUnit &u : axisUnits)
        if (u.code != expected++) return false;
    return true;
}
// Stops the build when a unit is out of place, since unitNames puts code c at index c - 1 with no
// code stored beside it.
static_assert(unitCodesRunFromOne());

// One element longer than the unit table; the last stays null and ends the list.
constexpr auto unitNames = [] {
    std::array<const char *, std::size(axisUnits) + 1> names{};
    for (size_t i = 0; i < std::size(axisUnits); i++) names[i] = axisUnits[i].name;
    return names;
}();

}  // namespace

const char *const *const allValidUnits = unitNames.data();

namespace {

// Locations of each per-dimension code in the F2, F1, F3 and F4 sets, row
// code - NDSIZE, made from the parameter list.
constexpr auto ndLocTable = [] {
    std::array<std::array<int, 4>, MAX_NDPARAM> table{};
    // Location 0 marks a row that no parameter has filled, which everyNdCodeHasLocations looks
    // for.
    for (auto &row : table) row = {0, 0, 0, 0};
#define VL_ND_LOC_ROW(name, code, f2, f1, f3, f4) table[code - NDSIZE] = {f2, f1, f3, f4};
    VL_ND_PARAMETERS(VL_ND_LOC_ROW)
#undef VL_ND_LOC_ROW
    return table;
}();

// Every code from NDSIZE to NDSIZE + MAX_NDPARAM - 1 has its row.
constexpr bool everyNdCodeHasLocations() {
    for (const auto &row : ndLocTable)
        if (row[0] == 0) return false;
    return true;
}
// With this check resolve can index the table by any code in the range without testing the row.
static_assert(everyNdCodeHasLocations());

// Text runs: first location and length in characters. The repair of a
// byte-reversed header skips exactly these words.
struct TextRun {
    int loc;
    // Four characters go in a word, so lengths are multiples of four: the 60 of FDTITLE cover 15
    // words.
    int chars;
};
constexpr TextRun textRuns[] = {
    {FDF2LABEL, 8},   {FDF1LABEL, 8}, {FDF3LABEL, 8},   {FDF4LABEL, 8},   {FDSRCNAME, 16},
    {FDUSERNAME, 16}, {FDTITLE, 60},  {FDCOMMENT, 160}, {FDOPERNAME, 32},
};

// Bit of each axis set (F2, F1, F3, F4) in the flag words.
constexpr int setBit[4] = {1, 2, 4, 8};

// The result buffer of getParmStr. A caller that needs two texts at once must copy the first, as
// exchHdrDim does.
char parmText[1024];

// These two codes keep one bit for each axis set, so they are read and written through setBit and
// not as whole words.
bool isFlagCode(int code) { return code == NDACQMETHOD || code == NDFTDOMAIN; }

bool transposed(const float *hdr) { return hdr[FDTRANSPOSED] != 0.0f; }

// The size depends on the dimension code and the transposed flag, not on the axis set alone. In a
// transposed header -1 gives FDSPECNUM and -2 gives FDSIZE. resolve calls this after getDim has
// accepted the code, so the default case sees just -2 and 10.
int sizeLoc(const float *hdr, int dimCode) {
    switch (dimCode) {
    case 1: return FDSIZE;
    case 2: return FDSPECNUM;
    case 3:
    case -3: return FDF3SIZE;
    case 4:
    case -4: return FDF4SIZE;
    case -1:
    case 9: return transposed(hdr) ? FDSPECNUM : FDSIZE;
    default: return transposed(hdr) ? FDSIZE : FDSPECNUM;  // -2, 10
    }
}

// Kept apart so that reportResolve can name the code or the dimension that failed.
enum class Resolve { Ok, BadCode, BadDim, BadNdCode };

// Resolves a code and dimension to a location; set is the axis set 1 to 4
// (0 for direct codes).
Resolve resolve(const float *hdr, int code, int dimCode, int &loc, int &set) {
    set = 0;
    if (code < 0) return Resolve::BadCode;
    if (code < FDATASIZE) {
        loc = code;
        return Resolve::Ok;
    }
    // The dimension is tested before the code, so when both are bad the dimension is reported.
    // getDim prints a message of its own first.
    set = getDim(hdr, dimCode);
    if (set == 0) return Resolve::BadDim;
    // Also turns away codes that lie between FDATASIZE and NDSIZE, which would index before the
    // table.
    if (code < NDSIZE || code > NDOBSMID) return Resolve::BadNdCode;
    loc = code == NDSIZE ? sizeLoc(hdr, dimCode) : ndLocTable[code - NDSIZE][set - 1];
    return Resolve::Ok;
}

// Reports a failed resolution in the form "<Op> Error: bad ... %d.".
void reportResolve(const char *op, Resolve r, int code, int dimCode) {
    switch (r) {
    case Resolve::BadCode: std::fprintf(stderr, "%s Error: bad code %d.\n", op, code); break;
    case Resolve::BadDim: std::fprintf(stderr, "%s Error: bad dim %d.\n", op, dimCode); break;
    case Resolve::BadNdCode: std::fprintf(stderr, "%s Error: bad ND code %d.\n", op, code); break;
    case Resolve::Ok: break;
    }
}

// Stops at a zero byte or after maxChars, so out needs maxChars + 1 bytes. Characters that do not
// print become dots.
void copyText(const char *bytes, int maxChars, char *out) {
    int i = 0;
    for (; i < maxChars && bytes[i] != '\0'; ++i) {
        // std::isprint is undefined for negative values, which a plain char can hold.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out[i] = std::isprint(c) ? bytes[i] : '.';
    }
    out[i] = '\0';
}

// The loop runs to the end, so the last of several names with the same code wins. Null when the
// code is not in the table.
const char *apName(int code) {
    const char *name = nullptr;
    for (const KeywordList *row = apList; row->name; ++row)
        if (static_cast<int>(row->value) == code) name = row->name;
    return name;
}

// Code 7 without a name reads "7=Unknown".
void putUnknown(int value) { std::snprintf(parmText, sizeof parmText, "%d=Unknown", value); }

void putName(const char *name, int value) {
    if (name)
        std::snprintf(parmText, sizeof parmText, "%s", name);
    else
        putUnknown(value);
}

void putUnitName(float word) {
    const int code = static_cast<int>(word);
    const AxisUnit *unit = axisUnit(code);
    putName(unit ? unit->name : nullptr, code);
}

// The quadrature word picks the family and the sign word refines it: 0 with 2 is States-TPPI, 1
// with 0 is Real. An unlisted sign falls back to the plain name of the family; a quadrature word
// outside 0 to 2 is put as unknown.
void putQuadText(float quadWord, float signWord) {
    int q = static_cast<int>(quadWord), s = static_cast<int>(signWord);
    const char *t = nullptr;
    if (q == 2)
        t = s == 17 ? "Redfield-N" : "Redfield";
    else if (q == 1)
        t = s == 17 ? "Sequential-N" : s == 1 ? "Sequential" : "Real";
    else if (q == 0)
        t = s == 18 ? "States-TPPI-N" : s == 16 ? "Complex-N" : s == 2 ? "States-TPPI" : "Complex";
    putName(t, q);
}

void putFtFlag(float word) { std::strcpy(parmText, static_cast<int>(word) == 1 ? "Freq" : "Time"); }

// Finds the axis set that owns this quadrature word and gives the sign word of the same set.
// getParmStr uses the result directly as an index, so its case labels must stay locations found in
// the table.
int quadSignLoc(int quadLoc) {
    for (int set = 0; set < 4; ++set)
        if (ndLocTable[NDQUADFLAG - NDSIZE][set] == quadLoc) return ndLocTable[NDAQSIGN - NDSIZE][set];
    return -1;
}

// Matches the first word of a run only; a location further inside gives null.
const TextRun *textRunAt(int loc) {
    for (const TextRun &run : textRuns)
        if (run.loc == loc) return &run;
    return nullptr;
}

}  // namespace

// Turns a dimension code into an axis set, 1 to 4 for F2, F1, F3 and F4, or 0 after a message when
// the code or the header's order word is bad.
int getDim(const float *hdr, int dimCode) {
    // Codes 9 and 10 become dimension 1 or 2 by the transposed flag: 9 gives 1 in a plain header
    // and 2 in a transposed one, and 10 the reverse.
    if (dimCode == 9 || dimCode == 10) dimCode = (dimCode == 9) != transposed(hdr) ? 1 : 2;
    if (dimCode >= 1 && dimCode <= 4) {
        // The order words number the axes F1, F2, F3, F4, while the sets start with F2, hence the
        // exchanged first two entries. initFDATA stores 2 for the first dimension, which gives set
        // 1, F2.
        static constexpr int setOfOrder[4] = {2, 1, 3, 4};
        int v = truncWord(hdr[FDDIMORDER1 + dimCode - 1]);
        // An all-zero header ends here, since its order words are 0.
        if (v < 1 || v > 4) {
            std::fprintf(stderr, "GetDim Error: bad dim %d.\n", v);
            return 0;
        }
        return setOfOrder[v - 1];
    }
    // Negative codes name the axis set directly and ignore the order words.
    if (dimCode >= -4 && dimCode <= -1) return -dimCode;
    std::fprintf(stderr, "GetDim Error: bad dim %d.\n", dimCode);
    return 0;
}

// A failure gives 0 and a message on stderr, so the value alone does not tell it from a stored 0.
float getParm(const float *hdr, int parmCode, int dimCode) {
    int loc = 0, set = 0;
    Resolve r = resolve(hdr, parmCode, dimCode, loc, set);
    if (r != Resolve::Ok) {
        reportResolve("GetParm", r, parmCode, dimCode);
        return 0.0f;
    }
    if (set != 0 && isFlagCode(parmCode)) return (truncWord(hdr[loc]) & setBit[set - 1]) ? 1.0f : 0.0f;
    // setParm stores a centre of 0 as ZERO_EQUIV, and this turns it back. Reading the same word by
    // its location gives the raw constant.
    if (parmCode == NDCENTER && hdr[loc] == ZERO_EQUIV) return 0.0f;
    return hdr[loc];
}

int getParmI(const float *hdr, int parmCode, int dimCode) { return truncWord(getParm(hdr, parmCode, dimCode)); }

int setParm(float *hdr, int parmCode, int dimCode, double value) {
    int loc = 0, set = 0;
    Resolve r = resolve(hdr, parmCode, dimCode, loc, set);
    if (r != Resolve::Ok) {
        // Nothing was stored, so the caller must hear of it: a bad dimension
        // fails like a bad code.
        reportResolve("SetParm", r, parmCode, dimCode);
        return 1;
    }
    if (set != 0 && isFlagCode(parmCode)) {
        int word = truncWord(hdr[loc]);
        // Changes the bit of one set and keeps the others: clearing F2 in a word of 5 leaves 4.
        // The value is cut to an integer first, so 0.5 clears the bit.
        word = static_cast<int>(value) != 0 ? (word | setBit[set - 1]) : (word & ~setBit[set - 1]);
        hdr[loc] = static_cast<float>(word);
    } else if (parmCode == NDCENTER && value == 0.0) {
        hdr[loc] = ZERO_EQUIV;
    } else {
        hdr[loc] = static_cast<float>(value);
    }
    return 0;
}

// For the flag codes this is the word that holds the bits, so a caller that writes there must mask
// them itself.
int getParmLoc(const float *hdr, int parmCode, int dimCode) {
    int loc = 0, set = 0;
    Resolve r = resolve(hdr, parmCode, dimCode, loc, set);
    if (r != Resolve::Ok) {
        reportResolve("GetParmLoc", r, parmCode, dimCode);
        return -1;
    }
    return loc;
}

int setFDATASliceCount64(float *hdr, int64_t count) {
    // 2^24, up to which a float holds every integer exactly.
    constexpr int64_t part = 16777216;
    int64_t high = 0, low = count;
    if (count > 0) {
        // Taking count - 1 keeps the low part from 1 to 2^24: 16777216 is stored as low 16777216
        // and high 0, 16777217 as low 1 and high 1.
        high = (count - 1) / part;
        low = count - high * part;
    }
    hdr[FDSLICECOUNT0] = static_cast<float>(low);
    hdr[FDSLICECOUNT1] = static_cast<float>(high);
    return 0;
}

int64_t getFDATASliceCount64(const float *hdr) {
    // Each part is at most 2^24 when written here; a word from outside that
    // is no such number reads as 0.
    auto part = [](float v) { return v == v && v >= -16777216.0f && v <= 16777216.0f ? static_cast<int64_t>(v) : 0; };
    // The range test in part comes before the cast because converting a NaN or a float too large
    // for int64_t is undefined.
    const int64_t low = part(hdr[FDSLICECOUNT0]);
    // setFDATASliceCount64 puts a negative count wholly in the low word, so the high word is left
    // out.
    if (low < 0) return low;
    return part(hdr[FDSLICECOUNT1]) * 16777216 + low;
}

int flt2Txt(const float *area, char *text, int length) {
    if (length < 0) return 0;
    // text must have room for length + 1 bytes, and all of them are cleared.
    std::memset(text, 0, static_cast<size_t>(length) + 1);
    copyText(reinterpret_cast<const char *>(area), length, text);
    return 0;
}

int txt2Flt(const char *text, float *area, int length) {
    if (length <= 0) return 0;
    char *bytes = reinterpret_cast<char *>(area);
    // Clearing first removes the tail of a longer old text. A text that fills the area has no
    // terminator, so readers must stop at the length, as flt2Txt does.
    std::memset(bytes, 0, static_cast<size_t>(length));
    for (int i = 0; i < length && text[i] != '\0'; ++i) bytes[i] = text[i];
    return 0;
}

// True for every word inside a run, not just its first, because swapHdr asks word by word which
// ones to leave unreversed.
int isHdrStr(int parmCode) {
    if (parmCode == NDLABEL || parmCode == NDLABEL2) return 1;
    for (const TextRun &run : textRuns)
        if (parmCode >= run.loc && parmCode < run.loc + run.chars / 4) return 1;
    return 0;
}

// Gives the length in characters, and only for the first word of a run; a word further inside
// gives 0.
int isHdrStr0(int parmCode) {
    if (parmCode == NDLABEL) return 8;
    const TextRun *run = textRunAt(parmCode);
    return run ? run->chars : 0;
}

int setParmStr(float *hdr, int parmCode, const char *text, int dimCode) {
    if (text == nullptr) text = "";
    if (parmCode < 0) {
        std::fprintf(stderr, "SetParmStr Error: bad code %d.\n", parmCode);
        return 1;
    }
    if (parmCode >= FDATASIZE) {
        int set = getDim(hdr, dimCode);
        if (set == 0) {
            std::fprintf(stderr, "SetParmStr Error: bad dim %d.\n", dimCode);
            return 1;
        }
        // Only the label of a set is text among the per-dimension codes; any
        // other code would store nothing, which the caller must hear of.
        if (parmCode != NDLABEL) {
            std::fprintf(stderr, "SetParmStr Error: bad code %d.\n", parmCode);
            return 1;
        }
        txt2Flt(text, hdr + ndLocTable[NDLABEL - NDSIZE][set - 1], 8);
        return 0;
    }
    if (const TextRun *run = textRunAt(parmCode)) {
        txt2Flt(text, hdr + parmCode, run->chars);
        return 0;
    }
    // Elsewhere the bytes go in without clearing or a terminator, cut at the end of the header so
    // that nothing is written past it.
    int n = static_cast<int>(std::strlen(text));
    int room = (FDATASIZE - parmCode) * 4;
    if (n > room) n = room;
    if (n > 0) std::memcpy(reinterpret_cast<char *>(hdr + parmCode), text, static_cast<size_t>(n));
    return 0;
}

const char *getParmStr(const float *hdr, int parmCode, int dimCode) {
    // Errors and per-dimension codes without a text form return this empty text, never null.
    std::memset(parmText, 0, sizeof parmText);
    if (parmCode < 0) {
        std::fprintf(stderr, "GetParmStr Error: bad code %d.\n", parmCode);
        return parmText;
    }
    if (parmCode >= FDATASIZE) {
        int set = getDim(hdr, dimCode);
        if (set == 0) {
            std::fprintf(stderr, "GetParmStr Error: bad dim %d.\n", dimCode);
            return parmText;
        }
        auto loc = [&](int code) { return ndLocTable[code - NDSIZE][set - 1]; };
        switch (parmCode) {
        case NDFTFLAG: putFtFlag(hdr[loc(NDFTFLAG)]); break;
        case NDQUADFLAG: putQuadText(hdr[loc(NDQUADFLAG)], hdr[loc(NDAQSIGN)]); break;
        case NDUNITS: putUnitName(hdr[loc(NDUNITS)]); break;
        case NDLABEL: flt2Txt(hdr + loc(NDLABEL), parmText, 8); break;
        case NDAPODCODE: {
            int code = truncWord(hdr[loc(NDAPODCODE)]);
            putName(apName(code), code);
            break;
        }
        case NDACQMETHOD:
            // Goes through getParm because the word holds bits of several sets and must be masked.
            std::strcpy(parmText, getParm(hdr, NDACQMETHOD, dimCode) == 1.0f ? "Direct" : "Fourier");
            break;
        case NDFTDOMAIN:
            std::strcpy(parmText, getParm(hdr, NDFTDOMAIN, dimCode) == 1.0f ? "Spatial" : "Spectral");
            break;
        default: break;
        }
        return parmText;
    }
    const float w = hdr[parmCode];
    switch (parmCode) {
    case FDF3FTFLAG:
    case FDF4FTFLAG:
    case FDF2FTFLAG:
    case FDF1FTFLAG: putFtFlag(w); return parmText;
    case FDF2QUADFLAG:
    case FDF1QUADFLAG:
    case FDF3QUADFLAG:
    case FDF4QUADFLAG: putQuadText(w, hdr[quadSignLoc(parmCode)]); return parmText;
    case FDF2UNITS:
    case FDF1UNITS:
    case FDF3UNITS:
    case FDF4UNITS: putUnitName(w); return parmText;
    // No sign word is consulted for this flag, so just the three plain names are possible.
    case FDQUADFLAG: {
        static const char *const names[] = {"Complex", "Real", "Redfield"};
        int q = static_cast<int>(w);
        putName(q >= 0 && q <= 2 ? names[q] : nullptr, q);
        return parmText;
    }
    case FDTRANSPOSED:
        std::strcpy(parmText, static_cast<int>(w) == 1 ? "Transposed" : "Not Transposed");
        return parmText;
    case FD2DPHASE: {
        static const char *const names[] = {"Magnitude", "TPPI", "States", "Image"};
        int p = static_cast<int>(w);
        putName(p >= 0 && p <= 3 ? names[p] : nullptr, p);
        return parmText;
    }
    case FDF2APODCODE:
    case FDF1APODCODE:
    case FDF3APODCODE:
    case FDF4APODCODE: {
        int code = static_cast<int>(w);
        putName(apName(code), code);
        return parmText;
    }
    default: break;
    }
    if (const TextRun *run = textRunAt(parmCode)) {
        flt2Txt(hdr + parmCode, parmText, run->chars);
        return parmText;
    }
    copyText(reinterpret_cast<const char *>(hdr + parmCode), FDATASIZE - parmCode, parmText);
    return parmText;
}

// ---- Axis and acquisition queries ----

int getQuad(const float *hdr, int parmCode, int dimCode) {
    // A dimension beyond the header's count is taken as 1 without reading its words.
    if (std::abs(dimCode) > truncWord(hdr[FDDIMCOUNT])) return 1;
    return truncWord(getParm(hdr, parmCode, dimCode)) == 1 ? 1 : 2;
}

int isInterleaved(const float *hdr, int dimCode) {
    int dimCount = truncWord(hdr[FDDIMCOUNT]);
    auto complexAxis = [&](int d) { return getParm(hdr, NDQUADFLAG, d) != 1.0f; };
    // The second dimension counts only when the first is complex as well; from the third on, its
    // own flag decides. The first dimension is never interleaved.
    if (dimCode == 2) return dimCount >= 2 && complexAxis(1) && complexAxis(2) ? 1 : 0;
    if (dimCode >= 3) return dimCode <= dimCount && complexAxis(dimCode) ? 1 : 0;
    return 0;
}

int isSpatialDim(const float *hdr, int dimCode) { return getParm(hdr, NDFTDOMAIN, dimCode) == 1.0f ? 1 : 0; }

int isDirectAcq(const float *hdr, int dimCode) { return getParm(hdr, NDACQMETHOD, dimCode) == 1.0f ? 1 : 0; }

// Holds in the same case in which getFold gives FOLD_INVERT, so a change to one condition belongs
// in both.
int is90_180(const float *hdr, int dimCode) {
    float p1 = getParm(hdr, NDP1, dimCode);
    float x1 = getParm(hdr, NDX1, dimCode);
    float xn = getParm(hdr, NDXN, dimCode);
    return p1 == 180.0f && x1 == 0.0f && xn == 0.0f ? 1 : 0;
}

int getFold(const float *hdr, int dimCode) {
    float x1 = getParm(hdr, NDX1, dimCode);
    float xn = getParm(hdr, NDXN, dimCode);
    float p1 = getParm(hdr, NDP1, dimCode);
    // Comes before the phase test: with either limit set, even a P1 of 180 gives FOLD_BAD.
    if (x1 != 0.0f || xn != 0.0f) return FOLD_BAD;
    return p1 == 180.0f ? FOLD_INVERT : FOLD_ORDINARY;
}

// Labels are tried first, then the fixed axis names, then H_AXIS and V_AXIS, all without regard to
// case. A first dimension labelled "Y_AXIS" therefore gives 1, not 2. No match gives -666.
int getAxis(const float *hdr, const char *name) {
    if (name == nullptr) return -666;
    int dimCount = truncWord(hdr[FDDIMCOUNT]);
    // getDim and axisNames both stop at four dimensions.
    if (dimCount > 4) dimCount = 4;
    for (int d = 1; d <= dimCount; ++d)
        if (strcasecmp(getParmStr(hdr, NDLABEL, d), name) == 0) return d;
    static const char *const axisNames[] = {"X_AXIS", "Y_AXIS", "Z_AXIS", "A_AXIS"};
    for (int d = 1; d <= dimCount; ++d)
        if (strcasecmp(axisNames[d - 1], name) == 0) return d;
    if (strcasecmp(name, "H_AXIS") == 0) return transposed(hdr) ? 2 : 1;
    if (strcasecmp(name, "V_AXIS") == 0) return transposed(hdr) ? 1 : 2;
    return -666;
}

// The index starts at 0, so dimension 1 of the other functions is index 0 here.
char getAxisChar(int index) { return index >= 0 && index <= 3 ? "xyza"[index] : '?'; }

char getAxisCharU(int index) { return index >= 0 && index <= 3 ? "XYZA"[index] : '?'; }

// Reads from hdr and writes to a copy, so neither side of the exchange sees a value already
// replaced, and the early return leaves hdr as it was.
int exchHdrDim(float *hdr, int dimA, int dimB) {
    float work[FDATASIZE];
    std::memcpy(work, hdr, sizeof work);
    for (int code = NDAPOD; code <= NDOBSMID; ++code) {
        // Labels span several words and the flag codes are single bits in a word, so swapping one
        // word for another would not exchange them; both are handled below.
        if (code == NDLABEL || code == NDLABEL2 || isFlagCode(code)) continue;
        int locA = getParmLoc(hdr, code, dimA);
        int locB = getParmLoc(hdr, code, dimB);
        if (locA < 0 || locA >= FDATASIZE || locB < 0 || locB >= FDATASIZE) {
            std::fprintf(stderr, "getParmLoc Error interpreting parameter %d.\n", code);
            return -1;
        }
        work[locA] = hdr[locB];
        work[locB] = hdr[locA];
    }
    // With F2 and F1 exchanged, a flag word of 1 becomes 2: the F2 bit takes the clear F1 bit, and
    // the F1 bit takes the old F2 bit, still read from hdr.
    for (int code : {NDFTDOMAIN, NDACQMETHOD}) {
        setParm(work, code, dimA, getParm(hdr, code, dimB));
        setParm(work, code, dimB, getParm(hdr, code, dimA));
    }
    // Copied into strings because the second getParmStr call overwrites the buffer that the first
    // one returned.
    std::string labelB = getParmStr(hdr, NDLABEL, dimB);
    std::string labelA = getParmStr(hdr, NDLABEL, dimA);
    setParmStr(work, NDLABEL, labelB.c_str(), dimA);
    setParmStr(work, NDLABEL, labelA.c_str(), dimB);
    std::memcpy(hdr, work, sizeof work);
    return 0;
}

}  // namespace vl
