/*
 * Setup fixes the point count and shift; each later call overwrites re and keeps the imaginary
 * part in the object's single work buffer, so calls sharing an object must not overlap.
 */
#include "numeric/fshift.h"

namespace vl {

int fshiftNull(FShiftInfo *fs) {
    phaseNull(&fs->ramp);
    hilbNull(&fs->hilb);
    dftNull(&fs->inverseFT);
    dftNull(&fs->forwardFT);
    fs->work.release();
    fs->shift = 0.0f;
    fs->n = 0;
    return 0;
}

// Stops at the first failing step and returns 1, leaving earlier allocations for fshiftFree.
int fshiftInit(FShiftInfo *fs, int n, double shift) {
    fs->shift = float(shift);
    fs->n = n;
    if (!fs->work.allocate("fs", n)) return 1;
    if (hilbInit(&fs->hilb, n, 1, 0)) return 1;
    if (dftInit(&fs->inverseFT, n, 1, 1)) return 1;
    // A shift of 0.25 points gives p1 = 90.
    if (phaseInit(&fs->ramp, n, 0.0, fs->shift * 360.0f)) return 1;
    return dftInit(&fs->forwardFT, n, 0, 1);
}

int fshift(float *re, FShiftInfo *fs) {
    float *im = fs->work.get();
    hilbert(re, im, &fs->hilb);
    dft(re, im, &fs->inverseFT);
    phase(re, im, &fs->ramp);
    dft(re, im, &fs->forwardFT);
    return 0;
}

int fshiftFree(FShiftInfo *fs) {
    hilbFree(&fs->hilb);
    dftFree(&fs->inverseFT);
    phaseFree(&fs->ramp);
    dftFree(&fs->forwardFT);
    // Also releases work, which the calls above do not touch.
    return fshiftNull(fs);
}

}  // namespace vl
