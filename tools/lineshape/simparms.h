// The parameters of one peak as peak-table columns: names, print formats,
// columns, the clipping and placing column of every axis, and the bounds
// the fitter's command line sets on them.
#pragma once

#include <string>
#include <vector>

#include "format/rdtable.h"
#include "tools/lineshape/model.h"

namespace vl {

constexpr int MAX_PARMS = 524;

// A column name template with the formats of its values and errors; the
// first character is replaced by the axis letter.
struct ParmTemplate {
    std::string name, format, errFormat;
};

struct ParmNames {
    ParmTemplate pos, width, freq, damp, a, b, j[4], p0, p1, hi;
    std::string axisName, clustName, indexName, explName, rmsName, troubName, volName;
};

// Which program builds the list: MACRO1D axes take parameters only in the
// fitter.
enum class ParmUser { Fitter, Simulator };

struct MacroAxis {
    std::string name;
    int parmCount = 0;
    int clip = 1;
};

struct ParmList {
    std::vector<std::string> parmNames, parmFmts, errFmts;
    std::vector<int> parmList;  // table column of each parameter
    // Bounds A1 P + B1 .. A2 P + B2 of a parameter of table value P.
    std::vector<float> limA1, limB1, limA2, limB2;
    int parmCount() const { return static_cast<int>(parmNames.size()); }
};

int getParmNames(ParmNames &names);

// Builds the parameter list for the model's axes and multiplet type, sets
// the window records' phase flags and fills the clip flag and key column of
// every axis.
int getSimParms(const ParmNames &names, LineshapeModel &model, int multType, ParmUser user, const MacroAxis *macros,
                const TabVarInfo *vars, int nVars, ParmList &list, int *clip, int *keyColumns);

// Reads -delta, -delta2 and -limit into the bounds (store false only checks
// the names); constrained becomes 1 when any of them is present.
int parmLimArgs(int argc, char **argv, ParmList &list, int *constrained, bool store = true);

// The letter of axis d ('?' beyond the letters given).
char axisLetter(const ParmNames &names, int d);

// The name of a template on an axis.
std::string axisParmName(const std::string &templ, char axisLetter);

}  // namespace vl
