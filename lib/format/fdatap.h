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

// Direct locations that the layer itself uses.
enum FdataLoc : int {
    FDMAGIC = 0,
    FDFLTFORMAT = 1,
    FDFLTORDER = 2,
    FDID = 3,
    FDDIMCOUNT = 9,
    FDF3SIZE = 15,
    FDF2LABEL = 16,
    FDF1LABEL = 18,
    FDF3LABEL = 20,
    FDF4LABEL = 22,
    FDDIMORDER1 = 24,
    FDDIMORDER2 = 25,
    FDDIMORDER3 = 26,
    FDDIMORDER4 = 27,
    FDF4SIZE = 32,
    FDDMXVAL = 40,
    FDF3QUADFLAG = 51,
    FDF4QUADFLAG = 54,
    FDF1QUADFLAG = 55,
    FDF2QUADFLAG = 56,
    FDPIPEFLAG = 57,
    FDF2AQSIGN = 64,
    FDF2APOD = 95,
    FDREALSIZE = 97,
    FDSIZE = 99,
    FDF2SW = 100,
    FDQUADFLAG = 106,
    FDF2OBS = 119,
    FDF1OBS = 218,
    FDSPECNUM = 219,
    FDTRANSPOSED = 221,
    FDF1SW = 229,
    FDMAX = 247,
    FDMIN = 248,
    FDSCALEFLAG = 250,
    FDDISPMAX = 251,
    FDDISPMIN = 252,
    FD2DPHASE = 256,
    FDDOMINFO = 266,
    FDMETHINFO = 267,
    FDHOURS = 283,
    FDMINS = 284,
    FDSECS = 285,
    FDSRCNAME = 286,
    FDUSERNAME = 290,
    FDMONTH = 294,
    FDDAY = 295,
    FDYEAR = 296,
    FDTITLE = 297,
    FDCOMMENT = 312,
    FD2DVIRGIN = 399,
    FDFILECOUNT = 442,
    FDSLICECOUNT0 = 443,
    FDSLICECOUNT1 = 446,
    FDCUBEFLAG = 447,
    FDOPERNAME = 464,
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
};

// Aliasing modes of an axis.
constexpr int FOLD_INVERT = -1;
constexpr int FOLD_BAD = 0;
constexpr int FOLD_ORDINARY = 1;

extern const KeywordList fdataLocList[];  // parameter names to codes
extern const KeywordList fdataValList[];  // named constants
extern const KeywordList apList[];        // window function names
extern const char *const allValidUnits[]; // unit codes 1 to 17, then null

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
