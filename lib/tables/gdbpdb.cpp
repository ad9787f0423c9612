// The PDB reader and writer come with the PDB commands; until then both
// refuse clearly.
#include "tables/gdbpdb.h"

namespace vl {

int gdbPDBRead(const char *, const char *, GdbTableNode **table, GdbDBaseNode *, int) {
    *table = nullptr;
    fputs("GDB Error: PDB tables not built yet.\n", stderr);
    return 0;
}

int gdbShowPDB(GdbTableNode *, const char *, FILE *, int, int, int) {
    fputs("GDB Error: PDB tables not built yet.\n", stderr);
    return 1;
}

}  // namespace vl
