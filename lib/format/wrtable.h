// Writing text tables, and the operations on a table in memory: columns by
// name, single cells, named DATA values, added and changed columns.
#pragma once

#include "format/rdtable.h"

namespace vl {

// Takes the arguments of wrTable plus filterFlag and filterColumn; wrTableN has one prefix, format
// and tolerance in place of a vars entry for each column.
int wrTable2(const char *path, const float *matrix, int nVars, int nRows, const TabVarInfo *vars, int nullValue,
             const TabHdrLine *hdrList, int filterFlag, int filterColumn);
int wrTable(const char *path, const float *matrix, int nVars, int nRows, const TabVarInfo *vars, int nullValue,
            const TabHdrLine *hdrList);
int wrTableN(const char *path, const float *matrix, int nVars, int nRows, const char *prefix, const char *format,
             double tolerance, int nullValue, const TabHdrLine *hdrList);

int getTabVar(const TabVarInfo *vars, int nVars, const char *name);
int getTabVal(const float *row, const TabVarInfo *vars, int column, char *text);
int fmtTabVar(const TabVarInfo *var, const float *value, char *text);
// Unlike getTabVal, this takes vars as writable, so a call may change the column descriptions as
// well as the row.
int setTabVal(float *row, TabVarInfo *vars, int column, const char *text);

const char *getTabData(const TabHdrLine *hdrList, const char *name);
float getTabDataR(const TabHdrLine *hdrList, const char *name);
int getTabDataI(const TabHdrLine *hdrList, const char *name);

// vars and nVars, like matrix in addMatVar, come in by address so that the caller's array can be
// replaced; take pointers into it afresh after the call.
int Sallovin(TabVarInfo **vars, int *nVars, const char *name, const char *format, int type, double tolerance);
int addMatVar(float **matrix, int nRows, int nVars, int added);
int chTabVar(TabVarInfo *var, const char *name, const char *format, int type, double tolerance);

}  // namespace vl
