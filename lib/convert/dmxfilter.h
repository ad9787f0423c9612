// Digital-filter correction: removes the group delay of an oversampling
// filter from complex time-domain vectors while a converter writes them.
// One correction state per process: null it at start, set it up once the
// vector size and delay are known, correct every vector, free it at the end.
#pragma once

namespace vl {

// Sets the correction up for vectors of vecSize complex points of which the
// first validSize carry data. The delay comes from the DSPFVS/DECIM tables
// (dspfvs 10 to 13) or is grpdly points (dspfvs 14 to 23 or 666); aqMode 0
// halves it. skip < 0 turns the head fold off; zfFlag asks for a
// power-of-two transform. Writes the points still carrying data to
// *keepSize; 0, or 1 after a message.
int dmxInit(int vecSize, int validSize, int skip, int zfFlag, int decim, int dspfvs, double grpdly, double endScale,
            int aqMode, int *keepSize);

// Corrects one vector in place (vecSize floats in each part); 0.
int dmx(float *rdata, float *idata);

// Releases what set-up took and resets the state; 0.
int dmxFree();

// Resets the state without releasing anything; 0. Called once at start.
int dmxNull();

// The delay in points set-up would use for a table pair (dspfvs 10 to 13) or
// a given delay (dspfvs 20 to 23); 0, or 1 with *delay 0 and no message.
int getDMXVal(int aqMode, int decim, int dspfvs, float *delay, double grpdly);

// The same correction for a delay in points worked out by the caller.
int deltaDFInit(int vecSize, int skip, int zfFlag, int *keepSize, double delay);
int deltaDF(float *rdata, float *idata);
int deltaDFNull();
int deltaDFFree();

}  // namespace vl
