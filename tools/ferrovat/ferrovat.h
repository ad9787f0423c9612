// The run record of the lineshape fitter: options, data, table, parameter
// list, model and the results that pile up over the clusters.
#pragma once

#include <string>
#include <vector>

#include "core/memory.h"
#include "tools/lineshape/region.h"
#include "tools/lineshape/runargs.h"
#include "tools/lineshape/simparms.h"

namespace vl {

enum VolumeUnits { VOL_POINTS = 1, VOL_HZ = 2, VOL_PPM = 3 };

struct FitOptions {
    std::string inName, outName, dataName, listName, apodName;
    float halfWidths[MAXDIM] = {2.0f, 2.0f, 2.0f, 2.0f};
    int multType = MULT_PEAK;
    double tolerance = 1.0e-08;
    int goodDigits = 5;
    double confidence = 0.95;
    double integRange = 3.0;
    float noiseRMS = 0.0f;  // glbNoiseRMS
    int maxIter = -1;
    int seed = 54321;
    int maxEval = -1;
    float truncFactor = 0.0f;  // glbTruncFactor
    float volScale = 1.0f;
    int volUnits = VOL_POINTS;
    bool ppm = false, sumVolumes = false, tau = true, useNormTest = false, covar = false, verbose = false;
    bool warnOff = false, scaleTime = true;
    MacroAxis macros[MAXDIM];
    std::vector<std::string> fixNames;
};

struct Ferrovat {
    ParmNames names;
    LineshapeModel model;
    FitOptions opt;
    DataNames files;
    DataSet data;
    PeakTableData table;
    ParmList parms;
    std::vector<int> fixFlags;
    int clip[MAXDIM] = {1, 1, 1, 1};
    int keys[MAXDIM] = {-1, -1, -1, -1};
    int clustLoc = -1, indexLoc = -1, explLoc = -1, troubLoc = -1, rmsLoc = -1, volLoc = -1, normLoc = -1, chiLoc = -1;

    // The cluster at hand.
    std::vector<int> peakList;
    int peakCount = 0;
    int ixLower[MAXDIM] = {1, 1, 1, 1}, ixUpper[MAXDIM] = {1, 1, 1, 1};
    TalliedBuffer<float> dataMatrix;
    std::vector<float> fullParmArray;

    // Results.
    int troubleFlag = 0;
    int errorCount = 0;
    int evalCount = 0;
    bool errorHeaderShown = false;

    ~Ferrovat() { modelNDDestroy(model); }
    int dataLength() const { return static_cast<int>(dataMatrix.size()); }
};

// Fits the peaks of the current cluster to its region: 0, or 1 when the fit
// failed (the table rows then keep their values).
int fitRegND(Ferrovat &run);

// Model-based or data-sum volumes into the VOL column.
void computeVolumes(Ferrovat &run);

extern const char *const kVersion;
extern const char *const kRevision;

}  // namespace vl
