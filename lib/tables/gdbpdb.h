// PDB coordinate files as tables of the database: one entry per atom record.
#pragma once

#include <cstdio>

#include "tables/gdb.h"

namespace vl {

// Reads the atom records of a PDB file into a new table; its ID, or 0.
int gdbPDBRead(const char *path, const char *tableName, GdbTableNode **table, GdbDBaseNode *database, int hetatm);
// Writes a table as PDB records; 0, or 1 when it cannot.
int gdbShowPDB(GdbTableNode *table, const char *name, FILE *stream, int atom, int hetatm, int text);

}  // namespace vl
