// The module-facing helpers of pipeline/module.h that are not inline.
#include "pipeline/module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "pipeline/nmraux.h"

namespace vl {

int writeOutput(DataInfo *d, const float *data, int64_t floats, int maxTries, int timeout) {
    WaitWindow window;
    if (DataWriteB(d->outUnit, data, floats * 4, maxTries, timeout) == 0) return 0;
    // The cause (a full disk, a file-size limit) as the stage's other
    // writes name it; the status is a plain failure.
    if (lastIOErrno()) fprintf(stderr, "Vorlund Write Error: %s\n", strerror(lastIOErrno()));
    return 1;
}

int moduleError(const char *name, const char *format, ...) {
    fprintf(stderr, "%s Error", name);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    return 1;
}

void printLines(std::initializer_list<const char *> lines) {
    for (const char *line : lines) fprintf(stderr, "%s\n", line);
}

void printWarning(const float *fdata, const char *title, std::initializer_list<const char *> lines) {
    fprintf(stderr, "\nVorlund %s Warning, Function %d:\n", title, getParmI(fdata, FDPIPECOUNT, 0));
    printLines(lines);
}

}  // namespace vl
