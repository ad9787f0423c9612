// Small helpers shared by the main-road modules: flag lookup on the stage's
// own words, help and warning output in the pipeline's message form.
#pragma once

#include <cstdio>
#include <initializer_list>

#include "core/cmndargs.h"
#include "format/fdatap.h"
#include "pipeline/nmraux.h"

namespace vl::modutil {

inline bool hasFlag(const DataInfo *d, const char *flag) { return flagLoc(d->argCount, d->argList, flag) != 0; }

// Sets the variable and gives true when the flag is present (no value word).
template <typename T>
bool setIf(const DataInfo *d, const char *flag, T &variable, T value) {
    if (!hasFlag(d, flag)) return false;
    variable = value;
    return true;
}

inline bool intValue(const DataInfo *d, const char *flag, int &value) {
    return intArgD(d->argCount, d->argList, flag, &value) == 1;
}

inline bool fltValue(const DataInfo *d, const char *flag, float &value) {
    return fltArgD(d->argCount, d->argList, flag, &value) == 1;
}

// One help or advice line per text, each followed by a newline.
inline void printLines(std::initializer_list<const char *> lines) {
    for (const char *line : lines) fprintf(stderr, "%s\n", line);
}

// A consistency warning: an empty line, the title with the stage number,
// then the advice lines.
inline void printWarning(const float *fdata, const char *title, std::initializer_list<const char *> lines) {
    fprintf(stderr, "\nVorlund %s Warning, Function %d:\n", title, getParmI(fdata, FDPIPECOUNT, 0));
    printLines(lines);
}

inline bool isRealAxis(const float *fdata, int dim) { return getQuad(fdata, NDQUADFLAG, dim) == 1; }

}  // namespace vl::modutil

namespace vl::modutil {

using Step = int (*)(DataInfo *);

// The module protocol's dispatch on sliceCode; done may be null when the
// module holds nothing to free.
inline int dispatch(DataInfo *d, Step args, Step init, Step vector, Step done = nullptr) {
    switch (d->sliceCode) {
    case CODE_ARGS: return args(d);
    case CODE_INIT: return init(d);
    case CODE_DONE: return done ? done(d) : 0;
    default: return d->sliceCode >= 1 ? vector(d) : 1;
    }
}

}  // namespace vl::modutil
