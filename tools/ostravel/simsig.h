// The complex time-domain signal of one peak along one axis: a decaying
// complex exponential with an optional constant-time start, zero- and
// first-order phase, cosine and sine J modulation and normalisation by the
// decay integral. Positions and widths are in points of the spectrum the
// signal transforms into.
#pragma once

namespace vl::ostravel {

// One axis of one peak. nTime complex points become a spectrum of nFreq.
struct AxisSignal {
    int nTime = 0;
    int nFreq = 0;
    int ctCount = 0;      // constant-time points at the start, not decayed
    int gaussian = 0;     // 0 exponential decay, else Gaussian
    double position = 0;  // points, 1-based
    double width = 0;     // points; its magnitude is used
    double amplitude = 1;
    double p0 = 0, p1 = 0;  // degrees
    const float *cosJ = nullptr;
    int cosCount = 0;
    const float *sinJ = nullptr;
    int sinCount = 0;
    int ts = 1;           // divide by the mean decay
    int tdd = 0;          // the width is a time-domain decay
    int tdj = 1;          // J values in time-domain points
    bool legacy = false;  // the older decay constants
};

// Points 0 .. nTime - 1 into re and im.
void sim1D(float *re, float *im, const AxisSignal &s);
// The same signal at the single point k.
void simPnt(float *re, float *im, const AxisSignal &s, int k);

}  // namespace vl::ostravel
