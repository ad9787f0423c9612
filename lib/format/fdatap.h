// Header parameters of the 2048-byte data header: parameter codes, the
// per-dimension parameter sets, text fields, the vector count and the axis
// queries built on them.
#pragma once

#include <cstdint>

#include "core/namelist.h"

namespace vl {

// The header: 512 floats. Every routine takes it as a pointer to them.
constexpr int FDATASIZE = 512;
constexpr int MAX_NDPARAM = 32;  // per-dimension codes NDSIZE (1001) to NDSIZE + 31

constexpr float IEEECONS = 4008636160.0f;
constexpr float ORDERCONS = 2.345f;
constexpr float ZERO_EQUIV = -666.0f;

// Every direct location by its name, in the order of the parameter table:
// the global parameters, then the F2, F1, F3 and F4 sets. This one list
// makes both the constants and the name table.
#define VL_FDATA_LOCATIONS(X) \
    X(FDMAGIC, 0)             \
    X(FDFLTFORMAT, 1)         \
    X(FDFLTORDER, 2)          \
    X(FDID, 3)                \
    X(FDSIZE, 99)             \
    X(FDREALSIZE, 97)         \
    X(FDSPECNUM, 219)         \
    X(FDQUADFLAG, 106)        \
    X(FD2DPHASE, 256)         \
    X(FDTRANSPOSED, 221)      \
    X(FDDIMCOUNT, 9)          \
    X(FDNUSDIM, 45)           \
    X(FDDIMORDER, 24)         \
    X(FDDIMORDER1, 24)        \
    X(FDDIMORDER2, 25)        \
    X(FDDIMORDER3, 26)        \
    X(FDDIMORDER4, 27)        \
    X(FDPIPEFLAG, 57)         \
    X(FDCUBEFLAG, 447)        \
    X(FDPIPECOUNT, 75)        \
    X(FDSLICECOUNT, 443)      \
    X(FDSLICECOUNT0, 443)     \
    X(FDSLICECOUNT1, 446)     \
    X(FDFILECOUNT, 442)       \
    X(FDFIRSTPLANE, 77)       \
    X(FDLASTPLANE, 78)        \
    X(FDPARTITION, 65)        \
    X(FDPLANELOC, 14)         \
    X(FDTHREADCOUNT, 444)     \
    X(FDTHREADID, 445)        \
    X(FDDMXVAL, 40)           \
    X(FDDMXFLAG, 41)          \
    X(FDDELTATR, 42)          \
    X(FDMAX, 247)             \
    X(FDMIN, 248)             \
    X(FDSCALEFLAG, 250)       \
    X(FDDISPMAX, 251)         \
    X(FDDISPMIN, 252)         \
    X(FDPTHRESH, 253)         \
    X(FDNTHRESH, 254)         \
    X(FDUSER1, 70)            \
    X(FDUSER2, 71)            \
    X(FDUSER3, 72)            \
    X(FDUSER4, 73)            \
    X(FDUSER5, 74)            \
    X(FDUSER6, 76)            \
    X(FDLASTBLOCK, 359)       \
    X(FDCONTBLOCK, 360)       \
    X(FDBASEBLOCK, 361)       \
    X(FDPEAKBLOCK, 362)       \
    X(FDBMAPBLOCK, 363)       \
    X(FDHISTBLOCK, 364)       \
    X(FD1DBLOCK, 365)         \
    X(FDMONTH, 294)           \
    X(FDDAY, 295)             \
    X(FDYEAR, 296)            \
    X(FDHOURS, 283)           \
    X(FDMINS, 284)            \
    X(FDSECS, 285)            \
    X(FDMCFLAG, 135)          \
    X(FDNOISE, 153)           \
    X(FDRANK, 180)            \
    X(FDSCALE, 478)           \
    X(FDSCORE, 370)           \
    X(FDSCANS, 371)           \
    X(FDTEMPERATURE, 157)     \
    X(FDPRESSURE, 158)        \
    X(FD2DVIRGIN, 399)        \
    X(FDTAU, 199)             \
    X(FDDOMINFO, 266)         \
    X(FDMETHINFO, 267)        \
    X(FDSRCNAME, 286)         \
    X(FDUSERNAME, 290)        \
    X(FDOPERNAME, 464)        \
    X(FDTITLE, 297)           \
    X(FDCOMMENT, 312)         \
    X(FDF2LABEL, 16)          \
    X(FDF2APOD, 95)           \
    X(FDF2SW, 100)            \
    X(FDF2OBS, 119)           \
    X(FDF2OBSMID, 378)        \
    X(FDF2ORIG, 101)          \
    X(FDF2UNITS, 152)         \
    X(FDF2QUADFLAG, 56)       \
    X(FDF2FTFLAG, 220)        \
    X(FDF2AQSIGN, 64)         \
    X(FDF2CAR, 66)            \
    X(FDF2CENTER, 79)         \
    X(FDF2OFFPPM, 480)        \
    X(FDF2P0, 109)            \
    X(FDF2P1, 110)            \
    X(FDF2APODCODE, 413)      \
    X(FDF2APODQ1, 415)        \
    X(FDF2APODQ2, 416)        \
    X(FDF2APODQ3, 417)        \
    X(FDF2APODDF, 419)        \
    X(FDF2LB, 111)            \
    X(FDF2GB, 374)            \
    X(FDF2GOFF, 382)          \
    X(FDF2C1, 418)            \
    X(FDF2ZF, 108)            \
    X(FDF2X1, 257)            \
    X(FDF2XN, 258)            \
    X(FDF2FTSIZE, 96)         \
    X(FDF2TDSIZE, 386)        \
    X(FDF1LABEL, 18)          \
    X(FDF1APOD, 428)          \
    X(FDF1SW, 229)            \
    X(FDF1OBS, 218)           \
    X(FDF1OBSMID, 379)        \
    X(FDF1ORIG, 249)          \
    X(FDF1UNITS, 234)         \
    X(FDF1FTFLAG, 222)        \
    X(FDF1AQSIGN, 475)        \
    X(FDF1QUADFLAG, 55)       \
    X(FDF1CAR, 67)            \
    X(FDF1CENTER, 80)         \
    X(FDF1OFFPPM, 481)        \
    X(FDF1P0, 245)            \
    X(FDF1P1, 246)            \
    X(FDF1APODCODE, 414)      \
    X(FDF1APODQ1, 420)        \
    X(FDF1APODQ2, 421)        \
    X(FDF1APODQ3, 422)        \
    X(FDF1LB, 243)            \
    X(FDF1GB, 375)            \
    X(FDF1GOFF, 383)          \
    X(FDF1C1, 423)            \
    X(FDF1ZF, 437)            \
    X(FDF1X1, 259)            \
    X(FDF1XN, 260)            \
    X(FDF1FTSIZE, 98)         \
    X(FDF1TDSIZE, 387)        \
    X(FDF3LABEL, 20)          \
    X(FDF3APOD, 50)           \
    X(FDF3OBS, 10)            \
    X(FDF3OBSMID, 380)        \
    X(FDF3SW, 11)             \
    X(FDF3ORIG, 12)           \
    X(FDF3FTFLAG, 13)         \
    X(FDF3AQSIGN, 476)        \
    X(FDF3SIZE, 15)           \
    X(FDF3QUADFLAG, 51)       \
    X(FDF3UNITS, 58)          \
    X(FDF3P0, 60)             \
    X(FDF3P1, 61)             \
    X(FDF3CAR, 68)            \
    X(FDF3CENTER, 81)         \
    X(FDF3OFFPPM, 482)        \
    X(FDF3APODCODE, 400)      \
    X(FDF3APODQ1, 401)        \
    X(FDF3APODQ2, 402)        \
    X(FDF3APODQ3, 403)        \
    X(FDF3LB, 372)            \
    X(FDF3GB, 376)            \
    X(FDF3GOFF, 384)          \
    X(FDF3C1, 404)            \
    X(FDF3ZF, 438)            \
    X(FDF3X1, 261)            \
    X(FDF3XN, 262)            \
    X(FDF3FTSIZE, 200)        \
    X(FDF3TDSIZE, 388)        \
    X(FDF4LABEL, 22)          \
    X(FDF4APOD, 53)           \
    X(FDF4OBS, 28)            \
    X(FDF4OBSMID, 381)        \
    X(FDF4SW, 29)             \
    X(FDF4ORIG, 30)           \
    X(FDF4FTFLAG, 31)         \
    X(FDF4AQSIGN, 477)        \
    X(FDF4SIZE, 32)           \
    X(FDF4QUADFLAG, 54)       \
    X(FDF4UNITS, 59)          \
    X(FDF4P0, 62)             \
    X(FDF4P1, 63)             \
    X(FDF4CAR, 69)            \
    X(FDF4CENTER, 82)         \
    X(FDF4OFFPPM, 483)        \
    X(FDF4APODCODE, 405)      \
    X(FDF4APODQ1, 406)        \
    X(FDF4APODQ2, 407)        \
    X(FDF4APODQ3, 408)        \
    X(FDF4LB, 373)            \
    X(FDF4GB, 377)            \
    X(FDF4GOFF, 385)          \
    X(FDF4C1, 409)            \
    X(FDF4ZF, 439)            \
    X(FDF4X1, 263)            \
    X(FDF4XN, 264)            \
    X(FDF4FTSIZE, 201)        \
    X(FDF4TDSIZE, 389)

enum FdataLoc : int {
#define VL_FDATA_LOC_ENUM(name, loc) name = loc,
    VL_FDATA_LOCATIONS(VL_FDATA_LOC_ENUM)
#undef VL_FDATA_LOC_ENUM
};

// The location of NDSIZE is chosen by the dimension argument itself.
constexpr int ND_BY_DIM = -1;

// Per-dimension parameter codes with their locations in the F2, F1, F3 and
// F4 sets, in the order of the parameter table (NDLABEL1 is another name
// for NDLABEL). The two flag codes NDACQMETHOD and NDFTDOMAIN are one bit
// per axis of a shared word. This one list makes the constants, the name
// table and the location table.
#define VL_ND_PARAMETERS(X)                                                       \
    X(NDSIZE, 1001, ND_BY_DIM, ND_BY_DIM, ND_BY_DIM, ND_BY_DIM)                   \
    X(NDAPOD, 1002, FDF2APOD, FDF1APOD, FDF3APOD, FDF4APOD)                       \
    X(NDSW, 1003, FDF2SW, FDF1SW, FDF3SW, FDF4SW)                                 \
    X(NDORIG, 1004, FDF2ORIG, FDF1ORIG, FDF3ORIG, FDF4ORIG)                       \
    X(NDOBS, 1005, FDF2OBS, FDF1OBS, FDF3OBS, FDF4OBS)                            \
    X(NDOBSMID, 1032, FDF2OBSMID, FDF1OBSMID, FDF3OBSMID, FDF4OBSMID)             \
    X(NDFTFLAG, 1006, FDF2FTFLAG, FDF1FTFLAG, FDF3FTFLAG, FDF4FTFLAG)             \
    X(NDQUADFLAG, 1007, FDF2QUADFLAG, FDF1QUADFLAG, FDF3QUADFLAG, FDF4QUADFLAG)   \
    X(NDUNITS, 1008, FDF2UNITS, FDF1UNITS, FDF3UNITS, FDF4UNITS)                  \
    X(NDLABEL, 1009, FDF2LABEL, FDF1LABEL, FDF3LABEL, FDF4LABEL)                  \
    X(NDLABEL1, 1009, FDF2LABEL, FDF1LABEL, FDF3LABEL, FDF4LABEL)                 \
    X(NDLABEL2, 1010, FDF2LABEL + 1, FDF1LABEL + 1, FDF3LABEL + 1, FDF4LABEL + 1) \
    X(NDP0, 1011, FDF2P0, FDF1P0, FDF3P0, FDF4P0)                                 \
    X(NDP1, 1012, FDF2P1, FDF1P1, FDF3P1, FDF4P1)                                 \
    X(NDCAR, 1013, FDF2CAR, FDF1CAR, FDF3CAR, FDF4CAR)                            \
    X(NDCENTER, 1014, FDF2CENTER, FDF1CENTER, FDF3CENTER, FDF4CENTER)             \
    X(NDAQSIGN, 1015, FDF2AQSIGN, FDF1AQSIGN, FDF3AQSIGN, FDF4AQSIGN)             \
    X(NDAPODCODE, 1016, FDF2APODCODE, FDF1APODCODE, FDF3APODCODE, FDF4APODCODE)   \
    X(NDAPODQ1, 1017, FDF2APODQ1, FDF1APODQ1, FDF3APODQ1, FDF4APODQ1)             \
    X(NDAPODQ2, 1018, FDF2APODQ2, FDF1APODQ2, FDF3APODQ2, FDF4APODQ2)             \
    X(NDAPODQ3, 1019, FDF2APODQ3, FDF1APODQ3, FDF3APODQ3, FDF4APODQ3)             \
    X(NDLB, 1029, FDF2LB, FDF1LB, FDF3LB, FDF4LB)                                 \
    X(NDGB, 1030, FDF2GB, FDF1GB, FDF3GB, FDF4GB)                                 \
    X(NDGOFF, 1031, FDF2GOFF, FDF1GOFF, FDF3GOFF, FDF4GOFF)                       \
    X(NDC1, 1020, FDF2C1, FDF1C1, FDF3C1, FDF4C1)                                 \
    X(NDZF, 1021, FDF2ZF, FDF1ZF, FDF3ZF, FDF4ZF)                                 \
    X(NDX1, 1022, FDF2X1, FDF1X1, FDF3X1, FDF4X1)                                 \
    X(NDXN, 1023, FDF2XN, FDF1XN, FDF3XN, FDF4XN)                                 \
    X(NDOFFPPM, 1024, FDF2OFFPPM, FDF1OFFPPM, FDF3OFFPPM, FDF4OFFPPM)             \
    X(NDFTSIZE, 1025, FDF2FTSIZE, FDF1FTSIZE, FDF3FTSIZE, FDF4FTSIZE)             \
    X(NDTDSIZE, 1026, FDF2TDSIZE, FDF1TDSIZE, FDF3TDSIZE, FDF4TDSIZE)             \
    X(NDACQMETHOD, 1027, FDMETHINFO, FDMETHINFO, FDMETHINFO, FDMETHINFO)          \
    X(NDFTDOMAIN, 1028, FDDOMINFO, FDDOMINFO, FDDOMINFO, FDDOMINFO)

enum NdCode : int {
#define VL_ND_CODE_ENUM(name, code, f2, f1, f3, f4) name = code,
    VL_ND_PARAMETERS(VL_ND_CODE_ENUM)
#undef VL_ND_CODE_ENUM
};

// Aliasing modes of an axis.
constexpr int FOLD_INVERT = -1;
constexpr int FOLD_BAD = 0;
constexpr int FOLD_ORDINARY = 1;

// Window (apodization) functions as NDAPODCODE stores them: the name of the
// code's constant, its keyword and its code. One list for the processing
// code's constants and the keyword table.
#define VL_WINDOW_FUNCTIONS(X) \
    X(NONE, "None", 0)         \
    X(SP, "SP", 1)             \
    X(EM, "EM", 2)             \
    X(GM, "GM", 3)             \
    X(TM, "TM", 4)             \
    X(ZE, "ZE", 5)             \
    X(TRI, "TRI", 6)           \
    X(GMB, "GMB", 7)           \
    X(JMOD, "JMOD", 8)         \
    X(TMC, "TMC", 9)           \
    X(FILE, "FILE", 101)

// Axis unit codes as NDUNITS stores them, in code order from 1, with their
// names and uses: spectral units name positions along a spectral axis
// (texts such as "4.7ppm"); label units are the -xUNITS keywords.
constexpr int UNIT_SPECTRAL = 1;
constexpr int UNIT_LABEL = 2;

struct AxisUnit {
    int code;
    const char *name;
    int uses;
};

inline constexpr AxisUnit axisUnits[] = {
    {1, "Pts", UNIT_LABEL},
    {2, "Hz", UNIT_SPECTRAL | UNIT_LABEL},
    {3, "ppm", UNIT_SPECTRAL | UNIT_LABEL},
    {4, "%", UNIT_SPECTRAL | UNIT_LABEL},
    {5, "WN", UNIT_SPECTRAL | UNIT_LABEL},
    {6, "cm", UNIT_SPECTRAL | UNIT_LABEL},
    {7, "mm", UNIT_SPECTRAL | UNIT_LABEL},
    {8, "mic", UNIT_SPECTRAL | UNIT_LABEL},
    {9, "nm", UNIT_SPECTRAL | UNIT_LABEL},
    {10, "WL-nm", UNIT_SPECTRAL | UNIT_LABEL},
    {11, "in", UNIT_LABEL},
    {12, "c1", UNIT_LABEL},
    {13, "c2", UNIT_LABEL},
    {14, "pix", UNIT_LABEL},
    {15, "Hi", UNIT_LABEL},
    {16, "sec", UNIT_SPECTRAL},
    {17, "user", UNIT_SPECTRAL | UNIT_LABEL},
};

// The unit of a code, or null for a code outside the table.
constexpr const AxisUnit *axisUnit(int code) {
    for (const AxisUnit &u : axisUnits)
        if (u.code == code) return &u;
    return nullptr;
}

extern const KeywordList fdataLocList[];        // parameter names to codes
extern const KeywordList fdataValList[];        // named constants
extern const KeywordList apList[];              // window function names
extern const char *const *const allValidUnits;  // unit names by code - 1, then null

// A header word as the int it truncates to. A header comes from outside:
// NaN reads as 0 and a word beyond the int range as the nearest int.
inline int truncWord(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
inline int truncWord(float v) { return truncWord(static_cast<double>(v)); }

int getDim(const float *hdr, int dimCode);
float getParm(const float *hdr, int parmCode, int dimCode);
int getParmI(const float *hdr, int parmCode, int dimCode);
int setParm(float *hdr, int parmCode, int dimCode, double value);
int getParmLoc(const float *hdr, int parmCode, int dimCode);

int setFDATASliceCount64(float *hdr, int64_t count);
int64_t getFDATASliceCount64(const float *hdr);

int setParmStr(float *hdr, int parmCode, const char *text, int dimCode);
const char *getParmStr(const float *hdr, int parmCode, int dimCode);
int flt2Txt(const float *area, char *text, int length);
int txt2Flt(const char *text, float *area, int length);
int isHdrStr(int parmCode);
int isHdrStr0(int parmCode);

// Axis and acquisition queries.
int getQuad(const float *hdr, int parmCode, int dimCode);
int isInterleaved(const float *hdr, int dimCode);
int isSpatialDim(const float *hdr, int dimCode);
int isDirectAcq(const float *hdr, int dimCode);
int is90_180(const float *hdr, int dimCode);
int getFold(const float *hdr, int dimCode);
int getAxis(const float *hdr, const char *name);
char getAxisChar(int index);
char getAxisCharU(int index);
int exchHdrDim(float *hdr, int dimA, int dimB);

}  // namespace vl
