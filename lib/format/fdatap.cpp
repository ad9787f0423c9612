#include "format/fdatap.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace vl {

const KeywordList fdataLocList[] = {
    {"FDMAGIC", 0}, {"FDFLTFORMAT", 1}, {"FDFLTORDER", 2}, {"FDID", 3},
    {"FDSIZE", 99}, {"FDREALSIZE", 97}, {"FDSPECNUM", 219}, {"FDQUADFLAG", 106},
    {"FD2DPHASE", 256}, {"FDTRANSPOSED", 221}, {"FDDIMCOUNT", 9}, {"FDNUSDIM", 45},
    {"FDDIMORDER", 24}, {"FDDIMORDER1", 24}, {"FDDIMORDER2", 25}, {"FDDIMORDER3", 26},
    {"FDDIMORDER4", 27}, {"FDPIPEFLAG", 57}, {"FDCUBEFLAG", 447}, {"FDPIPECOUNT", 75},
    {"FDSLICECOUNT", 443}, {"FDSLICECOUNT0", 443}, {"FDSLICECOUNT1", 446}, {"FDFILECOUNT", 442},
    {"FDFIRSTPLANE", 77}, {"FDLASTPLANE", 78}, {"FDPARTITION", 65}, {"FDPLANELOC", 14},
    {"FDTHREADCOUNT", 444}, {"FDTHREADID", 445}, {"FDDMXVAL", 40}, {"FDDMXFLAG", 41},
    {"FDDELTATR", 42}, {"FDMAX", 247}, {"FDMIN", 248}, {"FDSCALEFLAG", 250},
    {"FDDISPMAX", 251}, {"FDDISPMIN", 252}, {"FDPTHRESH", 253}, {"FDNTHRESH", 254},
    {"FDUSER1", 70}, {"FDUSER2", 71}, {"FDUSER3", 72}, {"FDUSER4", 73},
    {"FDUSER5", 74}, {"FDUSER6", 76}, {"FDLASTBLOCK", 359}, {"FDCONTBLOCK", 360},
    {"FDBASEBLOCK", 361}, {"FDPEAKBLOCK", 362}, {"FDBMAPBLOCK", 363}, {"FDHISTBLOCK", 364},
    {"FD1DBLOCK", 365}, {"FDMONTH", 294}, {"FDDAY", 295}, {"FDYEAR", 296},
    {"FDHOURS", 283}, {"FDMINS", 284}, {"FDSECS", 285}, {"FDMCFLAG", 135},
    {"FDNOISE", 153}, {"FDRANK", 180}, {"FDSCALE", 478}, {"FDSCORE", 370},
    {"FDSCANS", 371}, {"FDTEMPERATURE", 157}, {"FDPRESSURE", 158}, {"FD2DVIRGIN", 399},
    {"FDTAU", 199}, {"FDDOMINFO", 266}, {"FDMETHINFO", 267}, {"FDSRCNAME", 286},
    {"FDUSERNAME", 290}, {"FDOPERNAME", 464}, {"FDTITLE", 297}, {"FDCOMMENT", 312},
    {"FDF2LABEL", 16}, {"FDF2APOD", 95}, {"FDF2SW", 100}, {"FDF2OBS", 119},
    {"FDF2OBSMID", 378}, {"FDF2ORIG", 101}, {"FDF2UNITS", 152}, {"FDF2QUADFLAG", 56},
    {"FDF2FTFLAG", 220}, {"FDF2AQSIGN", 64}, {"FDF2CAR", 66}, {"FDF2CENTER", 79},
    {"FDF2OFFPPM", 480}, {"FDF2P0", 109}, {"FDF2P1", 110}, {"FDF2APODCODE", 413},
    {"FDF2APODQ1", 415}, {"FDF2APODQ2", 416}, {"FDF2APODQ3", 417}, {"FDF2APODDF", 419},
    {"FDF2LB", 111}, {"FDF2GB", 374}, {"FDF2GOFF", 382}, {"FDF2C1", 418},
    {"FDF2ZF", 108}, {"FDF2X1", 257}, {"FDF2XN", 258}, {"FDF2FTSIZE", 96},
    {"FDF2TDSIZE", 386}, {"FDF1LABEL", 18}, {"FDF1APOD", 428}, {"FDF1SW", 229},
    {"FDF1OBS", 218}, {"FDF1OBSMID", 379}, {"FDF1ORIG", 249}, {"FDF1UNITS", 234},
    {"FDF1FTFLAG", 222}, {"FDF1AQSIGN", 475}, {"FDF1QUADFLAG", 55}, {"FDF1CAR", 67},
    {"FDF1CENTER", 80}, {"FDF1OFFPPM", 481}, {"FDF1P0", 245}, {"FDF1P1", 246},
    {"FDF1APODCODE", 414}, {"FDF1APODQ1", 420}, {"FDF1APODQ2", 421}, {"FDF1APODQ3", 422},
    {"FDF1LB", 243}, {"FDF1GB", 375}, {"FDF1GOFF", 383}, {"FDF1C1", 423},
    {"FDF1ZF", 437}, {"FDF1X1", 259}, {"FDF1XN", 260}, {"FDF1FTSIZE", 98},
    {"FDF1TDSIZE", 387}, {"FDF3LABEL", 20}, {"FDF3APOD", 50}, {"FDF3OBS", 10},
    {"FDF3OBSMID", 380}, {"FDF3SW", 11}, {"FDF3ORIG", 12}, {"FDF3FTFLAG", 13},
    {"FDF3AQSIGN", 476}, {"FDF3SIZE", 15}, {"FDF3QUADFLAG", 51}, {"FDF3UNITS", 58},
    {"FDF3P0", 60}, {"FDF3P1", 61}, {"FDF3CAR", 68}, {"FDF3CENTER", 81},
    {"FDF3OFFPPM", 482}, {"FDF3APODCODE", 400}, {"FDF3APODQ1", 401}, {"FDF3APODQ2", 402},
    {"FDF3APODQ3", 403}, {"FDF3LB", 372}, {"FDF3GB", 376}, {"FDF3GOFF", 384},
    {"FDF3C1", 404}, {"FDF3ZF", 438}, {"FDF3X1", 261}, {"FDF3XN", 262},
    {"FDF3FTSIZE", 200}, {"FDF3TDSIZE", 388}, {"FDF4LABEL", 22}, {"FDF4APOD", 53},
    {"FDF4OBS", 28}, {"FDF4OBSMID", 381}, {"FDF4SW", 29}, {"FDF4ORIG", 30},
    {"FDF4FTFLAG", 31}, {"FDF4AQSIGN", 477}, {"FDF4SIZE", 32}, {"FDF4QUADFLAG", 54},
    {"FDF4UNITS", 59}, {"FDF4P0", 62}, {"FDF4P1", 63}, {"FDF4CAR", 69},
    {"FDF4CENTER", 82}, {"FDF4OFFPPM", 483}, {"FDF4APODCODE", 405}, {"FDF4APODQ1", 406},
    {"FDF4APODQ2", 407}, {"FDF4APODQ3", 408}, {"FDF4LB", 373}, {"FDF4GB", 377},
    {"FDF4GOFF", 385}, {"FDF4C1", 409}, {"FDF4ZF", 439}, {"FDF4X1", 263},
    {"FDF4XN", 264}, {"FDF4FTSIZE", 201}, {"FDF4TDSIZE", 389}, {"NDSIZE", 1001},
    {"NDAPOD", 1002}, {"NDSW", 1003}, {"NDORIG", 1004}, {"NDOBS", 1005},
    {"NDOBSMID", 1032}, {"NDFTFLAG", 1006}, {"NDQUADFLAG", 1007}, {"NDUNITS", 1008},
    {"NDLABEL", 1009}, {"NDLABEL1", 1009}, {"NDLABEL2", 1010}, {"NDP0", 1011},
    {"NDP1", 1012}, {"NDCAR", 1013}, {"NDCENTER", 1014}, {"NDAQSIGN", 1015},
    {"NDAPODCODE", 1016}, {"NDAPODQ1", 1017}, {"NDAPODQ2", 1018}, {"NDAPODQ3", 1019},
    {"NDLB", 1029}, {"NDGB", 1030}, {"NDGOFF", 1031}, {"NDC1", 1020},
    {"NDZF", 1021}, {"NDX1", 1022}, {"NDXN", 1023}, {"NDOFFPPM", 1024},
    {"NDFTSIZE", 1025}, {"NDTDSIZE", 1026}, {"NDACQMETHOD", 1027}, {"NDFTDOMAIN", 1028},
    {nullptr, 0},
};

const KeywordList fdataValList[] = {
    {"FDATASIZE", 512}, {"MAX_NDPARAM", 32}, {"IEEECONS", 4008636160.0f},
    {"VAXCONS", 286331168.0f}, {"ORDERCONS", 2.345f}, {"FMTCONS", 4008636160.0f},
    {"ZERO_EQUIV", -666}, {"SEC", 1}, {"HZ", 2}, {"PPM", 3}, {"PTS", 4},
    {"MAGNITUDE", 0}, {"TPPI", 1}, {"STATES", 2}, {"IMAGE", 3},
    {"QUAD", 0}, {"COMPLEX", 0}, {"SINGLATURE", 1}, {"REAL", 1}, {"PSEUDOQUAD", 2},
    {"ALT_NONE", 0}, {"ALT_SEQUENTIAL", 1}, {"ALT_STATES", 2},
    {"ALT_NONE_NEG", 16}, {"ALT_SEQUENTIAL_NEG", 17}, {"ALT_STATES_NEG", 18},
    {"FOLD_INVERT", -1}, {"FOLD_BAD", 0}, {"FOLD_ORDINARY", 1},
    {nullptr, 0},
};

const KeywordList apList[] = {
    {"None", 0}, {"SP", 1}, {"EM", 2}, {"GM", 3}, {"TM", 4}, {"ZE", 5},
    {"TRI", 6}, {"GMB", 7}, {"JMOD", 8}, {"TMC", 9}, {"FILE", 101},
    {nullptr, 0},
};

const char *const allValidUnits[] = {
    "Pts", "Hz", "ppm", "%", "WN", "cm", "mm", "mic", "nm", "WL-nm",
    "in", "c1", "c2", "pix", "Hi", "sec", "user", nullptr,
};

namespace {

constexpr int COMPUTED = -1;

// Locations of each per-dimension code in the F2, F1, F3 and F4 sets, row
// code - 1001. NDSIZE is chosen by the dimension argument itself; the two
// flag codes are one bit each of a shared word.
constexpr int ndLocTable[MAX_NDPARAM][4] = {
    {COMPUTED, COMPUTED, COMPUTED, COMPUTED},  // NDSIZE
    {95, 428, 50, 53},                         // NDAPOD
    {100, 229, 11, 29},                        // NDSW
    {101, 249, 12, 30},                        // NDORIG
    {119, 218, 10, 28},                        // NDOBS
    {220, 222, 13, 31},                        // NDFTFLAG
    {56, 55, 51, 54},                          // NDQUADFLAG
    {152, 234, 58, 59},                        // NDUNITS
    {16, 18, 20, 22},                          // NDLABEL
    {17, 19, 21, 23},                          // NDLABEL2
    {109, 245, 60, 62},                        // NDP0
    {110, 246, 61, 63},                        // NDP1
    {66, 67, 68, 69},                          // NDCAR
    {79, 80, 81, 82},                          // NDCENTER
    {64, 475, 476, 477},                       // NDAQSIGN
    {413, 414, 400, 405},                      // NDAPODCODE
    {415, 420, 401, 406},                      // NDAPODQ1
    {416, 421, 402, 407},                      // NDAPODQ2
    {417, 422, 403, 408},                      // NDAPODQ3
    {418, 423, 404, 409},                      // NDC1
    {108, 437, 438, 439},                      // NDZF
    {257, 259, 261, 263},                      // NDX1
    {258, 260, 262, 264},                      // NDXN
    {480, 481, 482, 483},                      // NDOFFPPM
    {96, 98, 200, 201},                        // NDFTSIZE
    {386, 387, 388, 389},                      // NDTDSIZE
    {FDMETHINFO, FDMETHINFO, FDMETHINFO, FDMETHINFO},  // NDACQMETHOD
    {FDDOMINFO, FDDOMINFO, FDDOMINFO, FDDOMINFO},      // NDFTDOMAIN
    {111, 243, 372, 373},                      // NDLB
    {374, 375, 376, 377},                      // NDGB
    {382, 383, 384, 385},                      // NDGOFF
    {378, 379, 380, 381},                      // NDOBSMID
};

// Text runs: first location and length in characters. The repair of a
// byte-reversed header skips exactly these words.
struct TextRun {
    int loc;
    int chars;
};
constexpr TextRun textRuns[] = {
    {FDF2LABEL, 8}, {FDF1LABEL, 8}, {FDF3LABEL, 8}, {FDF4LABEL, 8},
    {FDSRCNAME, 16}, {FDUSERNAME, 16}, {FDTITLE, 60}, {FDCOMMENT, 160},
    {FDOPERNAME, 32},
};

// Bit of each axis set (F2, F1, F3, F4) in the flag words.
constexpr int setBit[4] = {1, 2, 4, 8};

char parmText[1024];

bool isFlagCode(int code) { return code == NDACQMETHOD || code == NDFTDOMAIN; }

bool transposed(const float *hdr) { return hdr[FDTRANSPOSED] != 0.0f; }

int sizeLoc(const float *hdr, int dimCode) {
    switch (dimCode) {
    case 1: return FDSIZE;
    case 2: return FDSPECNUM;
    case 3: case -3: return FDF3SIZE;
    case 4: case -4: return FDF4SIZE;
    case -1: case 9: return transposed(hdr) ? FDSPECNUM : FDSIZE;
    default: return transposed(hdr) ? FDSIZE : FDSPECNUM;  // -2, 10
    }
}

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
    set = getDim(hdr, dimCode);
    if (set == 0) return Resolve::BadDim;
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

void copyText(const char *bytes, int maxChars, char *out) {
    int i = 0;
    for (; i < maxChars && bytes[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out[i] = std::isprint(c) ? bytes[i] : '.';
    }
    out[i] = '\0';
}

const char *apName(int code) {
    const char *name = nullptr;
    for (const KeywordList *row = apList; row->name; ++row)
        if (static_cast<int>(row->value) == code) name = row->name;
    return name;
}

void putUnknown(int value) { std::snprintf(parmText, sizeof parmText, "%d=Unknown", value); }

void putName(const char *name, int value) {
    if (name)
        std::snprintf(parmText, sizeof parmText, "%s", name);
    else
        putUnknown(value);
}

void putUnitName(float word) {
    int code = static_cast<int>(word);
    putName(code >= 1 && code <= 17 ? allValidUnits[code - 1] : nullptr, code);
}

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

int quadSignLoc(int quadLoc) {
    for (int set = 0; set < 4; ++set)
        if (ndLocTable[NDQUADFLAG - NDSIZE][set] == quadLoc) return ndLocTable[NDAQSIGN - NDSIZE][set];
    return -1;
}

const TextRun *textRunAt(int loc) {
    for (const TextRun &run : textRuns)
        if (run.loc == loc) return &run;
    return nullptr;
}

}  // namespace

int getDim(const float *hdr, int dimCode) {
    if (dimCode == 9 || dimCode == 10) dimCode = (dimCode == 9) != transposed(hdr) ? 1 : 2;
    if (dimCode >= 1 && dimCode <= 4) {
        static constexpr int setOfOrder[4] = {2, 1, 3, 4};
        int v = static_cast<int>(hdr[FDDIMORDER1 + dimCode - 1]);
        if (v < 1 || v > 4) {
            std::fprintf(stderr, "GetDim Error: bad dim %d.\n", v);
            return 0;
        }
        return setOfOrder[v - 1];
    }
    if (dimCode >= -4 && dimCode <= -1) return -dimCode;
    std::fprintf(stderr, "GetDim Error: bad dim %d.\n", dimCode);
    return 0;
}

float getParm(const float *hdr, int parmCode, int dimCode) {
    int loc = 0, set = 0;
    Resolve r = resolve(hdr, parmCode, dimCode, loc, set);
    if (r != Resolve::Ok) {
        reportResolve("GetParm", r, parmCode, dimCode);
        return 0.0f;
    }
    if (set != 0 && isFlagCode(parmCode))
        return (static_cast<int>(hdr[loc]) & setBit[set - 1]) ? 1.0f : 0.0f;
    if (parmCode == NDCENTER && hdr[loc] == ZERO_EQUIV) return 0.0f;
    return hdr[loc];
}

int getParmI(const float *hdr, int parmCode, int dimCode) {
    return static_cast<int>(getParm(hdr, parmCode, dimCode));
}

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
        int word = static_cast<int>(hdr[loc]);
        word = static_cast<int>(value) != 0 ? (word | setBit[set - 1]) : (word & ~setBit[set - 1]);
        hdr[loc] = static_cast<float>(word);
    } else if (parmCode == NDCENTER && value == 0.0) {
        hdr[loc] = ZERO_EQUIV;
    } else {
        hdr[loc] = static_cast<float>(value);
    }
    return 0;
}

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
    constexpr int64_t part = 16777216;
    int64_t high = 0, low = count;
    if (count > 0) {
        high = (count - 1) / part;
        low = count - high * part;
    }
    hdr[FDSLICECOUNT0] = static_cast<float>(low);
    hdr[FDSLICECOUNT1] = static_cast<float>(high);
    return 0;
}

int64_t getFDATASliceCount64(const float *hdr) {
    auto low = static_cast<int64_t>(hdr[FDSLICECOUNT0]);
    if (low < 0) return low;
    return static_cast<int64_t>(hdr[FDSLICECOUNT1]) * 16777216 + low;
}

int flt2Txt(const float *area, char *text, int length) {
    if (length < 0) return 0;
    std::memset(text, 0, static_cast<size_t>(length) + 1);
    copyText(reinterpret_cast<const char *>(area), length, text);
    return 0;
}

int txt2Flt(const char *text, float *area, int length) {
    if (length <= 0) return 0;
    char *bytes = reinterpret_cast<char *>(area);
    std::memset(bytes, 0, static_cast<size_t>(length));
    for (int i = 0; i < length && text[i] != '\0'; ++i) bytes[i] = text[i];
    return 0;
}

int isHdrStr(int parmCode) {
    if (parmCode == NDLABEL || parmCode == NDLABEL2) return 1;
    for (const TextRun &run : textRuns)
        if (parmCode >= run.loc && parmCode < run.loc + run.chars / 4) return 1;
    return 0;
}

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
    int n = static_cast<int>(std::strlen(text));
    int room = (FDATASIZE - parmCode) * 4;
    if (n > room) n = room;
    if (n > 0) std::memcpy(reinterpret_cast<char *>(hdr + parmCode), text, static_cast<size_t>(n));
    return 0;
}

const char *getParmStr(const float *hdr, int parmCode, int dimCode) {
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
            int code = static_cast<int>(hdr[loc(NDAPODCODE)]);
            putName(apName(code), code);
            break;
        }
        case NDACQMETHOD:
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
    case 13: case 31: case 220: case 222: putFtFlag(w); return parmText;
    case 56: case 55: case 51: case 54: putQuadText(w, hdr[quadSignLoc(parmCode)]); return parmText;
    case 152: case 234: case 58: case 59: putUnitName(w); return parmText;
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
    case 413: case 414: case 400: case 405: {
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
    if (std::abs(dimCode) > static_cast<int>(hdr[FDDIMCOUNT])) return 1;
    return static_cast<int>(getParm(hdr, parmCode, dimCode)) == 1 ? 1 : 2;
}

int isInterleaved(const float *hdr, int dimCode) {
    int dimCount = static_cast<int>(hdr[FDDIMCOUNT]);
    auto complexAxis = [&](int d) { return getParm(hdr, NDQUADFLAG, d) != 1.0f; };
    if (dimCode == 2) return dimCount >= 2 && complexAxis(1) && complexAxis(2) ? 1 : 0;
    if (dimCode >= 3) return dimCode <= dimCount && complexAxis(dimCode) ? 1 : 0;
    return 0;
}

int isSpatialDim(const float *hdr, int dimCode) { return getParm(hdr, NDFTDOMAIN, dimCode) == 1.0f ? 1 : 0; }

int isDirectAcq(const float *hdr, int dimCode) { return getParm(hdr, NDACQMETHOD, dimCode) == 1.0f ? 1 : 0; }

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
    if (x1 != 0.0f || xn != 0.0f) return FOLD_BAD;
    return p1 == 180.0f ? FOLD_INVERT : FOLD_ORDINARY;
}

int getAxis(const float *hdr, const char *name) {
    if (name == nullptr) return -666;
    int dimCount = static_cast<int>(hdr[FDDIMCOUNT]);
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

char getAxisChar(int index) { return index >= 0 && index <= 3 ? "xyza"[index] : '?'; }

char getAxisCharU(int index) { return index >= 0 && index <= 3 ? "XYZA"[index] : '?'; }

int exchHdrDim(float *hdr, int dimA, int dimB) {
    float work[FDATASIZE];
    std::memcpy(work, hdr, sizeof work);
    for (int code = NDAPOD; code <= NDOBSMID; ++code) {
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
    for (int code : {NDFTDOMAIN, NDACQMETHOD}) {
        setParm(work, code, dimA, getParm(hdr, code, dimB));
        setParm(work, code, dimB, getParm(hdr, code, dimA));
    }
    std::string labelB = getParmStr(hdr, NDLABEL, dimB);
    std::string labelA = getParmStr(hdr, NDLABEL, dimA);
    setParmStr(work, NDLABEL, labelB.c_str(), dimA);
    setParmStr(work, NDLABEL, labelA.c_str(), dimB);
    std::memcpy(hdr, work, sizeof work);
    return 0;
}

}  // namespace vl
