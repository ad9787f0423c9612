// Header parameters of the 2048-byte data header: parameter codes, the
// per-dimension parameter sets, text fields, the vector count and the axis
// queries built on them.
#pragma once

#include <cstdint>

#include "core/namelist.h"

namespace vl {

// The header: 512 floats. Every routine takes it as a pointer to them.
constexpr int FDATASIZE = 512;
constexpr int MAX_NDPARAM = 32;

constexpr float IEEECONS = 4008636160.0f;
constexpr float ORDERCONS = 2.345f;
constexpr float ZERO_EQUIV = -666.0f;

// Every direct location by its name, in the order of the parameter table:
// the global parameters, then the F2, F1, F3 and F4 sets.
enum FdataLoc : int {
    FDMAGIC = 0,
    FDFLTFORMAT = 1,
    FDFLTORDER = 2,
    FDID = 3,
    FDSIZE = 99,
    FDREALSIZE = 97,
    FDSPECNUM = 219,
    FDQUADFLAG = 106,
    FD2DPHASE = 256,
    FDTRANSPOSED = 221,
    FDDIMCOUNT = 9,
    FDNUSDIM = 45,
    FDDIMORDER = 24,
    FDDIMORDER1 = 24,
    FDDIMORDER2 = 25,
    FDDIMORDER3 = 26,
    FDDIMORDER4 = 27,
    FDPIPEFLAG = 57,
    FDCUBEFLAG = 447,
    FDPIPECOUNT = 75,
    FDSLICECOUNT = 443,
    FDSLICECOUNT0 = 443,
    FDSLICECOUNT1 = 446,
    FDFILECOUNT = 442,
    FDFIRSTPLANE = 77,
    FDLASTPLANE = 78,
    FDPARTITION = 65,
    FDPLANELOC = 14,
    FDTHREADCOUNT = 444,
    FDTHREADID = 445,
    FDDMXVAL = 40,
    FDDMXFLAG = 41,
    FDDELTATR = 42,
    FDMAX = 247,
    FDMIN = 248,
    FDSCALEFLAG = 250,
    FDDISPMAX = 251,
    FDDISPMIN = 252,
    FDPTHRESH = 253,
    FDNTHRESH = 254,
    FDUSER1 = 70,
    FDUSER2 = 71,
    FDUSER3 = 72,
    FDUSER4 = 73,
    FDUSER5 = 74,
    FDUSER6 = 76,
    FDLASTBLOCK = 359,
    FDCONTBLOCK = 360,
    FDBASEBLOCK = 361,
    FDPEAKBLOCK = 362,
    FDBMAPBLOCK = 363,
    FDHISTBLOCK = 364,
    FD1DBLOCK = 365,
    FDMONTH = 294,
    FDDAY = 295,
    FDYEAR = 296,
    FDHOURS = 283,
    FDMINS = 284,
    FDSECS = 285,
    FDMCFLAG = 135,
    FDNOISE = 153,
    FDRANK = 180,
    FDSCALE = 478,
    FDSCORE = 370,
    FDSCANS = 371,
    FDTEMPERATURE = 157,
    FDPRESSURE = 158,
    FD2DVIRGIN = 399,
    FDTAU = 199,
    FDDOMINFO = 266,
    FDMETHINFO = 267,
    FDSRCNAME = 286,
    FDUSERNAME = 290,
    FDOPERNAME = 464,
    FDTITLE = 297,
    FDCOMMENT = 312,

    FDF2LABEL = 16,
    FDF2APOD = 95,
    FDF2SW = 100,
    FDF2OBS = 119,
    FDF2OBSMID = 378,
    FDF2ORIG = 101,
    FDF2UNITS = 152,
    FDF2QUADFLAG = 56,
    FDF2FTFLAG = 220,
    FDF2AQSIGN = 64,
    FDF2CAR = 66,
    FDF2CENTER = 79,
    FDF2OFFPPM = 480,
    FDF2P0 = 109,
    FDF2P1 = 110,
    FDF2APODCODE = 413,
    FDF2APODQ1 = 415,
    FDF2APODQ2 = 416,
    FDF2APODQ3 = 417,
    FDF2APODDF = 419,
    FDF2LB = 111,
    FDF2GB = 374,
    FDF2GOFF = 382,
    FDF2C1 = 418,
    FDF2ZF = 108,
    FDF2X1 = 257,
    FDF2XN = 258,
    FDF2FTSIZE = 96,
    FDF2TDSIZE = 386,

    FDF1LABEL = 18,
    FDF1APOD = 428,
    FDF1SW = 229,
    FDF1OBS = 218,
    FDF1OBSMID = 379,
    FDF1ORIG = 249,
    FDF1UNITS = 234,
    FDF1FTFLAG = 222,
    FDF1AQSIGN = 475,
    FDF1QUADFLAG = 55,
    FDF1CAR = 67,
    FDF1CENTER = 80,
    FDF1OFFPPM = 481,
    FDF1P0 = 245,
    FDF1P1 = 246,
    FDF1APODCODE = 414,
    FDF1APODQ1 = 420,
    FDF1APODQ2 = 421,
    FDF1APODQ3 = 422,
    FDF1LB = 243,
    FDF1GB = 375,
    FDF1GOFF = 383,
    FDF1C1 = 423,
    FDF1ZF = 437,
    FDF1X1 = 259,
    FDF1XN = 260,
    FDF1FTSIZE = 98,
    FDF1TDSIZE = 387,

    FDF3LABEL = 20,
    FDF3APOD = 50,
    FDF3OBS = 10,
    FDF3OBSMID = 380,
    FDF3SW = 11,
    FDF3ORIG = 12,
    FDF3FTFLAG = 13,
    FDF3AQSIGN = 476,
    FDF3SIZE = 15,
    FDF3QUADFLAG = 51,
    FDF3UNITS = 58,
    FDF3P0 = 60,
    FDF3P1 = 61,
    FDF3CAR = 68,
    FDF3CENTER = 81,
    FDF3OFFPPM = 482,
    FDF3APODCODE = 400,
    FDF3APODQ1 = 401,
    FDF3APODQ2 = 402,
    FDF3APODQ3 = 403,
    FDF3LB = 372,
    FDF3GB = 376,
    FDF3GOFF = 384,
    FDF3C1 = 404,
    FDF3ZF = 438,
    FDF3X1 = 261,
    FDF3XN = 262,
    FDF3FTSIZE = 200,
    FDF3TDSIZE = 388,

    FDF4LABEL = 22,
    FDF4APOD = 53,
    FDF4OBS = 28,
    FDF4OBSMID = 381,
    FDF4SW = 29,
    FDF4ORIG = 30,
    FDF4FTFLAG = 31,
    FDF4AQSIGN = 477,
    FDF4SIZE = 32,
    FDF4QUADFLAG = 54,
    FDF4UNITS = 59,
    FDF4P0 = 62,
    FDF4P1 = 63,
    FDF4CAR = 69,
    FDF4CENTER = 82,
    FDF4OFFPPM = 483,
    FDF4APODCODE = 405,
    FDF4APODQ1 = 406,
    FDF4APODQ2 = 407,
    FDF4APODQ3 = 408,
    FDF4LB = 373,
    FDF4GB = 377,
    FDF4GOFF = 385,
    FDF4C1 = 409,
    FDF4ZF = 439,
    FDF4X1 = 263,
    FDF4XN = 264,
    FDF4FTSIZE = 201,
    FDF4TDSIZE = 389,
};

// Per-dimension parameter codes.
enum NdCode : int {
    NDSIZE = 1001,
    NDAPOD,
    NDSW,
    NDORIG,
    NDOBS,
    NDFTFLAG,
    NDQUADFLAG,
    NDUNITS,
    NDLABEL,
    NDLABEL2,
    NDP0,
    NDP1,
    NDCAR,
    NDCENTER,
    NDAQSIGN,
    NDAPODCODE,
    NDAPODQ1,
    NDAPODQ2,
    NDAPODQ3,
    NDC1,
    NDZF,
    NDX1,
    NDXN,
    NDOFFPPM,
    NDFTSIZE,
    NDTDSIZE,
    NDACQMETHOD,
    NDFTDOMAIN,
    NDLB,
    NDGB,
    NDGOFF,
    NDOBSMID,
    NDLABEL1 = NDLABEL,
};

// Aliasing modes of an axis.
constexpr int FOLD_INVERT = -1;
constexpr int FOLD_BAD = 0;
constexpr int FOLD_ORDINARY = 1;

extern const KeywordList fdataLocList[];   // parameter names to codes
extern const KeywordList fdataValList[];   // named constants
extern const KeywordList apList[];         // window function names
extern const char *const allValidUnits[];  // unit codes 1 to 17, then null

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
