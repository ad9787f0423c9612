// What the object reader hands to the readers of kinds that other parts of
// the engine supply (the dipolar coupling tables and their lists), and the
// writer rows they fill.
#pragma once

#include <string>
#include <vector>

#include "structure/vantix.h"

namespace vl {

struct ShiftTable;

// One dynRead call as the kind readers see it.
struct DynReadRequest {
    DynArgs args;
    int kind;
    std::vector<std::string> names;  // the "-in" names (several for a list)
    PdbMolecule *source;             // first "-src" molecule, or null
    int offset;                      // "-aOff"
    int verbose;
    std::string prefix;  // "-prefix"
    std::string result;  // the interpreter result the reader builds
    bool listFlag;       // "-dcList", or "-list", or a count of names other than one
};

// A reader row: the kind and its reader (null until supplied), which sets
// the request's result and returns TCL_OK or TCL_ERROR.
struct DynKindReader {
    int kind;
    int (*read)(DynReadRequest &request);
};
extern const DynKindReader dynKindReaderList[];

// Maps the paramagnetic centres of a shift table onto a molecule; null
// until the shift-centre code supplies it.
extern int (*dynMapPCSHook)(PdbMolecule *molecule, ShiftTable *table);

// Writers of the kinds other parts of the engine supply: the table handle,
// output name, remark, mirror flag and verbosity; non-zero on failure.
struct DynKindWriter {
    int kind;
    int (*write)(const char *handle, const char *out, const char *remark, int mirror, int verbose);
};
extern const DynKindWriter dynKindWriterList[];

}  // namespace vl
