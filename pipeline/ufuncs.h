// The function list: one line per processing function, in help order. The
// function table, the module declarations below and the help listings are
// all made from it.
//
//   BUILT(module, names, title, argument summary)
//
// Names are the function's name and its aliases, blank-separated, upper case.
// The bars in the summaries are literal characters.
#pragma once

#include "pipeline/module.h"

// Expands a macro chosen by the caller once for each processing function, so several tables can be
// generated from a single list and cannot drift apart. The caller defines a four-argument macro,
// passes its name as BUILT and uses whichever arguments it needs. No separators stand between
// entries, so the caller's macro must supply its own semicolon or comma. The module need not match
// the function name: LP and LPC both lead to uLPC, and TP, YTP and XY2YX to uYTP. Each line but
// the last must end in a backslash, and a // comment inside the list would swallow the entries
// after it.
#define VL_FUNCTION_LIST(BUILT)                                                              \
    BUILT(uNULL, "NULL", "Null Function", "")                                                \
    BUILT(uNONE, "NONE", "Null Function", "")                                                \
    BUILT(uFT, "FT", "Fourier Transform", "[-inv -real -alt -bruk -auto]")                   \
    BUILT(uRFT, "RFT", "Real Transform", "[-inv]")                                           \
    BUILT(uHT, "HT", "Hilbert Transform", "[-ps90-180 -zf -td -auto]")                       \
    BUILT(uMC, "MC", "Magnitude Calculation", "[-mod | -pow | -abs | -sqrt | -exp ...]")     \
    BUILT(uYTP, "TP YTP XY2YX", "2D Transpose XY->YX", "[-hyper -nohyper -noauto]")          \
    BUILT(uZTP, "ZTP XYZ2ZYX", "3D Transpose XYZ->ZYX", "[-noord]")                          \
    BUILT(uATP, "ATP XYZA2AYZX", "4D Transpose XYZA->AYZX", "[-noord]")                      \
    BUILT(uZF, "ZF", "Zero Fill", "[-zf count | -size xSize -inv ETC...]")                   \
    BUILT(uREV, "REV", "Reverse Data", "[-sw]")                                              \
    BUILT(uPS, "PS", "Phase Correct", "[-p0 degP0 -p1 degP1 -ht -inv ETC...]")               \
    BUILT(uAPOD, "APOD", "Generic Apodization", "[-qName -q1 -q2 -q3 -start -size ETC...]")  \
    BUILT(uEM, "EM", "Exponential Multiply", "[-lb lbHz -start -size -c ETC...]")            \
    BUILT(uGM, "GM", "Lorentz-to-Gauss", "[-g1 -g2 -g3 -start -size -c ETC...]")             \
    BUILT(uGMB, "GMB", "Gauss Broaden Window", "[-gb -lb -start -size -c ETC...]")           \
    BUILT(uTM, "TM", "Trapezoid Multiply", "[-t1 len -t2 len -start -size -c ETC...]")       \
    BUILT(uSP, "SP SINE", "Adjustable Sine Bell", "[-off -end -pow -start -size -c ETC...]") \
    BUILT(uJMOD, "JMOD", "Damped J-Modultion", "[-j -lb -off -cos -sin -start ETC...]")      \
    BUILT(uTRI, "TRI", "Triangle Window", "[-loc -lHi -rHi -start -size -c ETC...]")         \
    BUILT(uZD, "ZD", "Zero Diagonal", "[-wide -x0 -slope -func -g]")                         \
    BUILT(uMIR, "MIR", "Mirror Image", "[-left | -right -invl -invr | -ps90-180]")           \
    BUILT(uEXT, "EXT", "Extract Region", "[-left | -time | -x1 -xn -sw ETC...]")             \
    BUILT(uINTERPOL, "INTERPOL", "Interpolate", "[-zf count | -size n | -pad p ...]")        \
    BUILT(uCBF, "CBF", "Constant Baseline", "[-last percent | -reg x1 x2... -slice..]")      \
    BUILT(uFSH, "FSH", "Frequency Shift", "[-ls leftShiftPts -sw -nosw]")                    \
    BUILT(uMAC, "MAC", "MACRO Processing", "[-macro macroName -all]")                        \
    BUILT(uLPC, "LP LPC", "Linear Prediction", "[-x1 -xn -ord -pred -fb -b ETC...]")         \
    BUILT(uDX, "DX", "Derivative", "")                                                       \
    BUILT(uINTEG, "INTEG", "Integral", "")                                                   \
    BUILT(uSOL, "SOL", "Solvent Filter", "[-mode -fs -fl -sn -sf -head ETC...]")             \
    BUILT(uBASE, "BASE", "Linear Corrections", "[-nl nList -nw nWidth]")                     \
    BUILT(uPOLY, "POLY", "Polynomial Subtract", "[-sx1 -sxn -nw -nc -nl -ord ETC...]")       \
    BUILT(uMED, "MED", "Median Baseline", "[-nw nodeWidth -sf smothWidth -avg]")             \
    BUILT(uSMO, "SMO", "N-Point Smooth", "[-n nWidth]")                                      \
    BUILT(uCS, "CS", "Circular Shift", "[-rs rsPts | -ls lsPts -neg -sw -nosw]")             \
    BUILT(uRS, "RS", "Right Shift", "[-rs rsPts -sw -nosw]")                                 \
    BUILT(uLS, "LS", "Left Shift", "[-ls lsPts -sw -nosw]")                                  \
    BUILT(uSHUF, "SHUF", "Shuffle Data", "[-ri2c -c2ri -exlr -rolr ETC...]")                 \
    BUILT(uCLIP, "CLIP", "Clip Data", "[-above aThresh -below bThresh ...]")                 \
    BUILT(uSIGN, "SIGN", "Sign Manipulation", "[-r -i -left -right -abs -alt]")              \
    BUILT(uSET, "SET", "Set Data to Constant", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN]")      \
    BUILT(uADD, "ADD", "Add a Constant", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN]")            \
    BUILT(uMULT, "MULT", "Multiply Data", "[-r cR -i cI -c cC -x1 pnt1 -xn pntN...]")        \
    BUILT(uNORM, "NORM", "Normalize Data", "[-c c -avg -sum -max -var -dev ...]")            \
    BUILT(uBIN, "BIN", "Data Binning", "[-bw w -max | -maxAbs | -sum | -avg ...]")           \
    BUILT(uCOADD, "COADD COAD", "Co-Addition of Data", "[-c cList -axis aName -time]")       \
    BUILT(uQMIX, "QMIX", "Complex Mixing", "[-ic -oc -cList -time]")                         \
    BUILT(uQART, "QART", "Scale Quad Artifacts", "[-a cI -f cR]")                            \
    BUILT(uDMX, "DMX", "Digital Oversampling", "[-df df -hdr -auto]")                        \
    BUILT(uSAVE, "SAVE", "Save Current Data", "[-name]")                                     \
    BUILT(uMEM, "MEM", "ND Maximum Entropy", "[-sigma timeDomNoise -zero -neg...]")          \
    BUILT(uML, "ML", "Maximum Likelihood", "[-sigma timeDomNoise -w wName]")                 \
    BUILT(uHA, "HA", "Hadamard Transform", "[-inv]")                                         \
    BUILT(uIMG, "IMG", "Image Processing", "[-dx dx -dy dy -kern kList ...]")                \
    BUILT(uTHREAD, "THREAD", "Parallel Pipelines", "[-threadCount n -thread ...]")           \
    BUILT(uWFT, "WFT", "WFT", "[APOD args ZF args FT args PS args]")                         \
    BUILT(uDEV, "DEV", "Development Use", "")

namespace vl {

// One entry per built function, each following the module protocol of
// pipeline/module.h.
#define VL_DECLARE_MODULE(module, names, title, summary) int module(DataInfo *dataInfo);
// Uses only the first argument of each entry and drops the three strings, so the FT line becomes
// "int uFT(DataInfo *dataInfo);". The semicolon comes from the helper macro, which is why none
// follows here. A new list entry is thereby declared at once, but its module must still be defined
// in namespace vl with this signature, or references to it fail at link time. The helper is
// undefined right afterwards to keep it out of including files, while VL_FUNCTION_LIST stays
// defined for them to expand in their own way.
VL_FUNCTION_LIST(VL_DECLARE_MODULE)
#undef VL_DECLARE_MODULE

}  // namespace vl
