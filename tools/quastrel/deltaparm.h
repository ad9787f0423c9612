// The values of a Delta file's parameters and header that make the Vorlund
// header: sweep widths, frequencies, carriers, origins, labels, quadrature
// and domain flags and the digital-filter delay; and the Tcl text that
// summarises a conversion for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/quastrel/deltaitems.h"

namespace vl {

// Values gathered from the parameter records; the last record of a name wins.
struct DeltaParms {
    float pSW[DELTA_MAX_DIM] = {};   // sweep width per axis, Hz
    float pObs[DELTA_MAX_DIM] = {};  // observe frequency per axis, MHz
    float pCar[DELTA_MAX_DIM] = {};  // carrier per axis, ppm
    float pTemperature = 0.0f;       // kelvin
    float trVal = 0.0f;
    int dfOrders[DELTA_MAX_DIM] = {};  // stage count, then each stage's order
    int dfFactors[DELTA_MAX_DIM] = {};
    int orderCount = 0, factorCount = 0;  // numbers given in ORDERS and FACTORS
    float dfVal = 0.0f;                   // digital-filter delay in points
    bool hasInfo = false;
    std::string infoText;  // "Vorlund_Info": header flags stored in the file
};

// One conversion: the decoded file, the gathered values and the run's sizes
// and switches.
struct DeltaRun {
    DeltaFileHeader file;
    DeltaParms parms;
    int dimCount = 1;
    int inSize[DELTA_MAX_DIM] = {1, 1, 1, 1, 1, 1, 1, 1};    // stored points per axis
    int outSize[DELTA_MAX_DIM] = {1, 1, 1, 1, 1, 1, 1, 1};   // acquired points per axis
    int quadSize[DELTA_MAX_DIM] = {1, 1, 1, 1, 1, 1, 1, 1};  // 2 for a complex axis
    int dfSize = 1;                                          // X points written per vector
    int dfFinalSize = 1;                                     // X points that carry data once the delay is removed
    bool realOnly = false, noHdr = false, verbose = false;
    bool dfOn = false;        // remove the filter delay during conversion
    bool isTemplate = false;  // the output is a plane-file template
    std::string dfValText = "Auto", trValText = "Auto";
    std::vector<std::string> macros;  // reshuffling macro files, Y first
    // Per axis, as the header builder worked them out.
    float obs[DELTA_MAX_DIM] = {};
    float car[DELTA_MAX_DIM] = {};
    float pOrig[DELTA_MAX_DIM] = {};
};

// Stores a recognised record's value; 1 when the name was recognised, else 0.
int storeDeltaParm(DeltaParms &parms, const DeltaParmRecord &rec, bool verbose);

// The delay in points that the filter stages of ORDERS and FACTORS give.
float deltaFilterDelay(const DeltaParms &parms);

// Settles the delay before the correction is set up: the stages' delay for a
// complex X axis (0 with -realOnly), then -dfVal and -trVal; a delay of 0
// turns the correction off.
void deltaSetDelay(DeltaRun &run);

// Whether an axis (from 0) is a time-domain axis, by its units.
bool deltaIsTimeAxis(const DeltaFileHeader &file, int axis);

// Sweep width in Hz and origin of an axis (from 0).
float getDeltaSW(const DeltaRun &run, int axis);
float getDeltaOrig(const DeltaRun &run, int axis);

// Fills the header from the file, the gathered values and the command line,
// and lists the reshuffling macros of axes in the Rance-Kay mode (whose
// quad codes it resets). 0.
int deltaSetFDATA(int argc, char **argv, float *hdr, DeltaRun &run);

// Writes the Tcl text of the conversion. 0.
int deltaShowTCL(FILE *out, const float *hdr, const DeltaRun &run);

// A word that Tcl reads back as the same text, in or out of double quotes.
std::string tclEscape(const std::string &text);

}  // namespace vl
