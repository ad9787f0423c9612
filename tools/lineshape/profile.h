// One-dimensional lineshape profiles: frequency-domain lines, time-domain
// lines shaped by the window that processed the measured data, and functions
// of the tau values of a pseudo-dimension. An N-dimensional peak is the
// product of one such profile per axis (model.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "numeric/dft.h"

namespace vl {

constexpr int MAXDIM = 4;

// Profile type codes: the 1-based position of the name in this list.
#define VL_PROFILE_TYPES \
    X(GAUSS1D)           \
    X(GAUSS2D)           \
    X(GAUSS3D)           \
    X(GAUSS4D)           \
    X(LORENTZ1D)         \
    X(LORENTZ2D)         \
    X(LORENTZ3D)         \
    X(LORENTZ4D)         \
    X(TIME1D)            \
    X(TIME2D)            \
    X(TIME3D)            \
    X(TIME4D)            \
    X(DSIN1D)            \
    X(DCOS1D)            \
    X(G2DSIN)            \
    X(G2DCOS)            \
    X(SIN1D)             \
    X(COS1D)             \
    X(EXP1A1D)           \
    X(EXP2A1D)           \
    X(EXP2AB1D)          \
    X(GAUSS1A1D)         \
    X(MACRO1D)           \
    X(SCALE1D)           \
    X(POLY1D)            \
    X(CTIME1D)           \
    X(GTIME1D)           \
    X(NULL1D)

enum ProfileType : int {
    PROF_UNKNOWN = 0,
#define X(name) PROF_##name,
    VL_PROFILE_TYPES
#undef X
};

extern const char *const pkModelNames[];
constexpr int PK_MODEL_COUNT = PROF_NULL1D;

inline bool isTimeDomainType(int type) { return type == PROF_TIME1D || type == PROF_CTIME1D || type == PROF_GTIME1D; }
inline bool isTauType(int type) { return type >= PROF_DSIN1D && type <= PROF_MACRO1D; }

// The window record of a time-domain axis ("filter" in the messages).
struct FiltInfo {
    std::vector<float> window;  // max(FS, WS) values: WS window values, then zeros
    float windowMean = 0.0f;
    float p0 = 0.0f;  // degrees, when the phase is a fit parameter
    float p1 = 0.0f;
    int windowSize = 0;     // WS
    int timeSize = 0;       // TS
    int ftSize = 0;         // FS
    int magnitudeFlag = 0;  // MC
    int fitP0 = 0;
    int fitP1 = 0;
    std::string name;
    DFTInfo dftInfo;
};

using FiltList = std::array<FiltInfo, MAXDIM>;

// Work buffers of the profiles: one set per program run, sized by
// modelNDInit and shared by every peak.
struct ProfileWork {
    std::array<std::vector<float>, MAXDIM> profList;  // the current peak's profile per axis
    std::vector<float> cProf;                         // interleaved complex work buffer
    std::vector<float> tProf;                         // tau of each point of a tau-based axis
    int scaleTime = 1;
    bool firstProf = false;
};

// Fills out[0..hi-lo] with the profile at points lo..hi (1-based); returns
// the number of parameters the type takes, or -1 for a type without a
// generator.
int genProf1D(ProfileWork &work, int type, float *out, int lo, int hi, const float *parms, FiltInfo *filter,
              float offset, double amplitude);

int prof1DG(float *out, int lo, int hi, float centre, float width, double amplitude);
int prof1DL(float *out, int lo, int hi, float centre, float width, double amplitude);
int prof1DT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, float width,
            double amplitude);
int prof1DGT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, float width,
             double amplitude);
int prof1DCT(ProfileWork &work, float *out, int lo, int hi, FiltInfo *filter, float centre, double amplitude);
int scale1D(float *out, const float *parms, int count, double amplitude);

int getModTypeND(const char *name);

// The 1-based position of a name (at most 1024 characters, upper-cased)
// among count upper-case names; 0 when absent.
int namePosition(const char *name, const char *const *names, int count);

int initFilt(FiltInfo *filter);
int initFiltND(FiltInfo *filters, int count);
int rdFilt(FiltInfo *filter, const char *path);
int rdFiltND(const int *types, int count, FiltInfo *filters, const char *listName);
int destroyFilt(FiltInfo *filter);
int destroyFiltND(FiltInfo *filters, int count);

}  // namespace vl
