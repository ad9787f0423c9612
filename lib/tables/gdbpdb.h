// PDB coordinate files as tables of the database: one entry per atom
// record, the other lines kept as the table's notes with their line
// numbers; the commands that measure coordinates, distances and angles
// between atom entries; and the special searches over NOE peak tables.
#pragma once

#include <tcl.h>

#include <cstdio>

#include "tables/gdb.h"

namespace vl {

// Reads the atom records of a PDB file into a new table; its ID, or 0.
int gdbPDBRead(const char *path, const char *tableName, GdbTableNode **table, GdbDBaseNode *database, int hetatm);
// Writes a table as PDB records; `atom` off drops the ATOM entries, `hetatm`
// writes HETATM entries under their own record name, `text` writes the
// notes before and after the atoms by their line numbers. 0.
// 1, after a message, when an atom line that gdbShowPDB would write holds a
// number too wide for its PDB columns; gdbShowPDB then writes nothing.
int gdbPDBCheck(GdbTableNode *table, int atom);
int gdbShowPDB(GdbTableNode *table, const char *name, FILE *stream, int atom, int hetatm, int text);
int gdbShowPDBText1(GdbTextNode *firstNote, FILE *stream, int firstDataLine);
int gdbShowPDBText2(GdbTextNode *firstNote, FILE *stream, int firstDataLine);
// The entry's X, Y and Z (0 when missing); 0 when exactly one value of
// each was found, else 1.
int gdbPDBGetXYZ(GdbEntryNode *entry, float *x, float *y, float *z);

// Registers pdbCoords, pdbDist and pdbAngle; TCL_OK.
int Tcl_gdbPDBAppInit(Tcl_Interp *interp);
int tcl_gdbPDBInfo(ClientData selector, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// The gdbSpecial command and its two searches; a search gives 0, or 1
// after a message when the table lacks a column it needs.
int tcl_gdbSpecial(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int findSymmetricNOE(GdbTableNode *table, float tol1, float tol2);
int findSecondNOE(GdbTableNode *table);

}  // namespace vl
