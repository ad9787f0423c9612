// The function table and the pass-through functions NULL and NONE.
#include "pipeline/uproc.h"

#include <cstdio>

#include "core/cmndargs.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Columns: module, names (first name, then aliases), title, argument summary.
const FuncInfo uprocList[] = {
    {uNULL, "NULL", "Null Function", ""},
    {uNONE, "NONE", "Null Function", ""},
    {uFT, "FT", "Fourier Transform", "[-inv -real -alt -bruk -auto]"},
    {uRFT, "RFT", "Real Transform", "[-inv]"},
    {uHT, "HT", "Hilbert Transform", "[-ps90-180 -zf -td -auto]"},
    {uNotBuilt, "MC", "Magnitude Calculation", "[-mod | -pow | -abs | -sqrt | -exp ...]"},
    {uYTP, "TP YTP XY2YX", "2D Transpose XY->YX", "[-hyper -nohyper -noauto]"},
    {uZTP, "ZTP XYZ2ZYX", "3D Transpose XYZ->ZYX", "[-noord]"},
    {uATP, "ATP XYZA2AYZX", "4D Transpose XYZA->AYZX", "[-noord]"},
    {uZF, "ZF", "Zero Fill", "[-zf count | -size xSize -inv ETC...]"},
    {uREV, "REV", "Reverse Data", "[-sw]"},
    {uPS, "PS", "Phase Correct", "[-p0 degP0 -p1 degP1 -ht -inv ETC...]"},
    {uAPOD, "APOD", "Generic Apodization", "[-qName -q1 -q2 -q3 -start -size ETC...]"},
    {uEM, "EM", "Exponential Multiply", "[-lb lbHz -start -size -c ETC...]"},
    {uGM, "GM", "Lorentz-to-Gauss", "[-g1 -g2 -g3 -start -size -c ETC...]"},
    {uGMB, "GMB", "Gauss Broaden Window", "[-gb -lb -start -size -c ETC...]"},
    {uTM, "TM", "Trapezoid Multiply", "[-t1 len -t2 len -start -size -c ETC...]"},
    {uSP, "SP SINE", "Adjustable Sine Bell", "[-off -end -pow -start -size -c ETC...]"},
    {uJMOD, "JMOD", "Damped J-Modultion", "[-j -lb -off -cos -sin -start ETC...]"},
    {uTRI, "TRI", "Triangle Window", "[-loc -lHi -rHi -start -size -c ETC...]"},
    {uZD, "ZD", "Zero Diagonal", "[-wide -x0 -slope -func -g]"},
    {uNotBuilt, "MIR", "Mirror Image", "[-left | -right -invl -invr | -ps90-180]"},
    {uEXT, "EXT", "Extract Region", "[-left | -time | -x1 -xn -sw ETC...]"},
    {uNotBuilt, "INTERPOL", "Interpolate", "[-zf count | -size n | -pad p ...]"},
    {uNotBuilt, "CBF", "Constant Baseline", "[-last percent | -reg x1 x2... -slice..]"},
    {uNotBuilt, "FSH", "Frequency Shift", "[-ls leftShiftPts -sw -nosw]"},
    {uNotBuilt, "MAC", "MACRO Processing", "[-macro macroName -all]"},
    {uNotBuilt, "LP LPC", "Linear Prediction", "[-x1 -xn -ord -pred -fb -b ETC...]"},
    {uNotBuilt, "DX", "Derivative", ""},
    {uNotBuilt, "INTEG", "Integral", ""},
    {uNotBuilt, "SOL", "Solvent Filter", "[-mode -fs -fl -sn -sf -head ETC...]"},
    {uNotBuilt, "BASE", "Linear Corrections", "[-nl nList -nw nWidth]"},
    {uNotBuilt, "POLY", "Polynomial Subtract", "[-sx1 -sxn -nw -nc -nl -ord ETC...]"},
    {uNotBuilt, "MED", "Median Baseline", "[-nw nodeWidth -sf smothWidth -avg]"},
    {uNotBuilt, "SMO", "N-Point Smooth", "[-n nWidth]"},
    {uNotBuilt, "CS", "Circular Shift", "[-rs rsPts | -ls lsPts -neg -sw -nosw]"},
    {uNotBuilt, "RS", "Right Shift", "[-rs rsPts -sw -nosw]"},
    {uNotBuilt, "LS", "Left Shift", "[-ls lsPts -sw -nosw]"},
    {uNotBuilt, "SHUF", "Shuffle Data", "[-ri2c -c2ri -exlr -rolr ETC...]"},
    {uNotBuilt, "CLIP", "Clip Data", "[-above aThresh -below bThresh ...]"},
    {uNotBuilt, "SIGN", "Sign Manipulation", "[-r -i -left -right -abs -alt]"},
    {uNotBuilt, "SET", "Set Data to Constant", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN]"},
    {uNotBuilt, "ADD", "Add a Constant", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN]"},
    {uNotBuilt, "MULT", "Multiply Data", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN...]"},
    {uNotBuilt, "NORM", "Normalize Data", "[-c c -avg -sum -max -var -dev ...]"},
    {uNotBuilt, "BIN", "Data Binning", "[-bw w -max | -maxAbs | -sum | -avg ...]"},
    {uNotBuilt, "COADD COAD", "Co-Addition of Data", "[-c cList -axis aName -time]"},
    {uNotBuilt, "QMIX", "Complex Mixing", "[-ic -oc -cList -time]"},
    {uNotBuilt, "QART", "Scale Quad Artifacts", "[-a cI -f cR]"},
    {uNotBuilt, "DMX", "Digital Oversampling", "[-df df -hdr -auto]"},
    {uNotBuilt, "SAVE", "Save Current Data", "[-name]"},
    {uNotBuilt, "MEM", "ND Maximum Entropy", "[-sigma timeDomNoise -zero -neg...]"},
    {uNotBuilt, "ML", "Maximum Likelihood", "[-sigma timeDomNoise -w wName]"},
    {uNotBuilt, "HA", "Hadamard Transform", "[-inv]"},
    {uNotBuilt, "IMG", "Image Processing", "[-dx dx -dy dy -kern kList ...]"},
    {uNotBuilt, "THREAD", "Parallel Pipelines", "[-threadCount n -thread ...]"},
    {uWFT, "WFT", "WFT", "[APOD args ZF args FT args PS args]"},
    {uNotBuilt, "DEV", "Development Use", ""},
    {nullptr, nullptr, nullptr, nullptr},
};

// NULL and NONE differ only in their help line and in whether they claim
// the words that no other step consumed.
int passThrough(DataInfo *d, const char *helpText, bool claimAllWords) {
    if (d->sliceCode == CODE_ARGS) {
        if (flagLoc(d->argCount, d->argList, "-help")) {
            fprintf(stderr, "%s", helpText);
            return 1;
        }
        if (claimAllWords)
            for (int i = 1; i < d->argCount; i++) getNthArg(d->argCount, d->argList, i);
        return 0;
    }
    if (d->sliceCode == CODE_INIT || d->sliceCode == CODE_DONE) return 0;
    if (d->sliceCode >= 1) return putSlice(d);
    return 1;
}

}  // namespace

const FuncInfo *getFuncList() { return uprocList; }

int uNULL(DataInfo *d) { return passThrough(d, "NULL: No Change to Data.\n", false); }

int uNONE(DataInfo *d) { return passThrough(d, "NONE: No Change to Data, No Argument Warnings.\n", true); }

int uNotBuilt(DataInfo *d) {
    if (d->sliceCode == CODE_DONE) return 0;
    fprintf(stderr, "%s Error: function not built yet.\n", d->fnName);
    return 1;
}

}  // namespace vl
