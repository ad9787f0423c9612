// Superposition fit: the rotation and translation that lay paired target
// atoms onto reference atoms, from molecules or from plain coordinate
// arrays, with the RMS and the largest distance that remain.
#pragma once

#include "core/memory.h"
#include "molecule/pdb.h"

namespace vl::align {

// The fit's settings and results. One instance per process: every entry
// point fills it and the optimiser's residual function reads it, so fits
// run one at a time and must not interleave.
struct AlignFitState {
    PdbMolecule *refPDBInfo = nullptr;
    PdbMolecule *aPDBInfo = nullptr;
    int fixedFlag = 0;
    int mapTFlag = 0;
    float tx = 0, ty = 0, tz = 0;
    float txMin = -1.0e17f, txMax = 1.0e17f, tyMin = -1.0e17f, tyMax = 1.0e17f, tzMin = -1.0e17f, tzMax = 1.0e17f;
    float psi = 45, theta = 45, phi = 45;
    float psiMin = -360, psiMax = 360, thetaMin = -360, thetaMax = 360, phiMin = -360, phiMax = 360;
    float aRMS = 0;
    float aMax = 0;
    int coordCount = 0;
    int verbose = 0;
    int maxCoords = 0;
    TalliedBuffer<float> refCoords, aCoords, wCoords;
};
AlignFitState &alignState();

int fitAlignInit();
int setAlignLimits(int fixed, double psi, double psiMin, double psiMax, double theta, double thetaMin, double thetaMax,
                   double phi, double phiMin, double phiMax, double tx, double txMin, double txMax, double ty,
                   double tyMin, double tyMax, double tz, double tzMin, double tzMax);

// The outputs of a molecule fit.
struct AlignResult {
    float psi = 0, theta = 0, phi = 0, tx = 0, ty = 0, tz = 0;
    int pairCount = 0;
    int refCount = 0;
    float rms = 0, max = 0;
};

// Pairs reference residues r1..rN with target residues a1.. (same atom
// names) and fits. multi: chains and segments as glob patterns and pairs
// within equally named chains. Returns 1 when the work arrays cannot be had.
int fitAlignPDB(PdbMolecule *ref, PdbMolecule *target, int r1, int rN, const char *refChain, const char *refSeg, int a1,
                const char *aChain, const char *aSeg, const char *atomList, AlignResult *out, int matrix, int map,
                int select, int append, int exec, int verbose, bool multi);

int fitAlignCoords(const float *refXYZ, const float *targetXYZ, int n, AlignResult *out, int matrix, int verbose);
int fitTranslateCoords(const float *refXYZ, const float *targetXYZ, int n, float *tx, float *ty, float *tz, float *rms);
int getCoordRMS(const float *a, const float *b, int n, float *rms);
int fitAlignFree();

}  // namespace vl::align
