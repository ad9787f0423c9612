// Module entries of the main processing road: Fourier transforms,
// transposes, zero fill, reversal, diagonal band, phase correction, window
// functions and region extraction. Each follows the module protocol of
// pipeline/nmraux.h.
#pragma once

#include "pipeline/nmraux.h"

namespace vl {

// ufft.cpp
int uFT(DataInfo *dataInfo);
int uRFT(DataInfo *dataInfo);
int uHT(DataInfo *dataInfo);

// utransp.cpp
int uYTP(DataInfo *dataInfo);
int uZTP(DataInfo *dataInfo);
int uATP(DataInfo *dataInfo);

// uzf.cpp
int uZF(DataInfo *dataInfo);
int uREV(DataInfo *dataInfo);
int uZD(DataInfo *dataInfo);

// uphase.cpp
int uPS(DataInfo *dataInfo);

// uapod.cpp
int uAPOD(DataInfo *dataInfo);
int uEM(DataInfo *dataInfo);
int uGM(DataInfo *dataInfo);
int uGMB(DataInfo *dataInfo);
int uTM(DataInfo *dataInfo);
int uSP(DataInfo *dataInfo);
int uJMOD(DataInfo *dataInfo);
int uTRI(DataInfo *dataInfo);

// uwft.cpp
int uWFT(DataInfo *dataInfo);

// uext.cpp
int uEXT(DataInfo *dataInfo);

}  // namespace vl
