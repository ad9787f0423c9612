// The function table and the pass-through functions NULL and NONE.
#include "pipeline/uproc.h"

#include <cstdio>

#include "pipeline/ufuncs.h"

namespace vl {

namespace {

#define VL_BUILT_ROW(module, names, title, summary) {module, names, title, summary},
const FuncInfo uprocList[] = {
    VL_FUNCTION_LIST(VL_BUILT_ROW)
    // The end row.
    {nullptr, nullptr, nullptr, nullptr},
};
#undef VL_BUILT_ROW

// NULL and NONE differ only in their help line and in whether they claim
// the words that no other step consumed.
int passThrough(DataInfo *d, const char *helpText, bool claimAllWords) {
    if (d->sliceCode == CODE_ARGS) {
        if (hasFlag(d, "-help")) {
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

// Constant-initialised, so a table installed by another file's start-up
// code is never overwritten.
const FuncInfo *installedList = uprocList;

}  // namespace

const FuncInfo *getFuncList() { return installedList; }

void setFuncList(const FuncInfo *list) { installedList = list ? list : uprocList; }

int uNULL(DataInfo *d) { return passThrough(d, "NULL: No Change to Data.\n", false); }

int uNONE(DataInfo *d) { return passThrough(d, "NONE: No Change to Data, No Argument Warnings.\n", true); }

}  // namespace vl
