// One call of the restraint evaluation command (dynEval, dynSimulate) as
// the evaluations of each table kind see it: the molecules, the table
// handle, the row choice (residue range, selection text, skipped residues,
// residue permutation) and the fit and shift settings.
#pragma once

#include <string>
#include <vector>

#include "core/memory.h"
#include "structure/vantix.h"

namespace vl {

struct DistTable;
struct ShiftTable;

// A list value read by the argument library (tag "listArg"), freed at scope
// end.
template <class T>
struct ListArg {
    T *values = nullptr;
    int count = 0;  // -1 when the list could not be made
    ListArg() = default;
    ListArg(const ListArg &) = delete;
    ListArg &operator=(const ListArg &) = delete;
    ~ListArg() {
        if (values) unAlloc64("listArg", values, int64_t{count} * static_cast<int64_t>(sizeof(T)));
    }
};

struct SimulateCall {
    explicit SimulateCall(const DynArgs &words) : args(words) {}
    DynArgs args;
    std::vector<PdbMolecule *> molecules;  // every "-src" molecule
    PdbMolecule *mol = nullptr;            // the first
    int kind = kindPdb;
    const char *handle = nullptr;  // the value of the flag that chose the kind
    int r1 = 0, rN = 0;
    int offset = 0;
    int rule = 4;        // DcSelectMode: 1 all, 2 any, 3 lowest, 4 highest residue in range
    std::string select;  // "-select" words
    ListArg<int> skip;
    ListArg<float> weights;
    ListArg<int> srcRes, destRes;  // molecule residues and table residues, pair by pair
    int verbose = 0;
    int retries = 17;
    bool simultaneous = false;
    bool keepTensor = false;
    bool fixedDI = true;
    float clip = 0;
    bool wchi = false;
    bool constRMS = false;
    int hmsMode = 1;
    DistTable *hms = nullptr;
    ShiftTable *csSrc = nullptr;
    bool updatePhiPsi = true;
    bool mapKnown = true;
    bool scan = false;
    std::string scanTemplate = "scanCS/scanCS%03d.dat";
    std::string result;

    bool permuted() const { return srcRes.count > 0; }
};

// The evaluation of one table kind: fills the call's result and returns
// TCL_OK, or TCL_ERROR after a message.
using SimulateEval = int (*)(SimulateCall &call);

}  // namespace vl
