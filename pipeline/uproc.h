// The function table: one row per processing function, in help order, made
// from the function list of pipeline/ufuncs.h.
#pragma once

#include "pipeline/nmraux.h"

namespace vl {

// The table, ended by a row whose module and names are null.
const FuncInfo *getFuncList();

// Puts another table in place of the full one: a program built with a few
// functions of its own installs its table before main runs. Null restores
// the full table.
void setFuncList(const FuncInfo *list);

// Stands in for a function whose module is not part of this build: it
// refuses every use with a message that names the function.

}  // namespace vl
