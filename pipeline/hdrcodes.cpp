#include "pipeline/hdrcodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/fdatap.h"

namespace vl {

namespace {

int codeOf(const char *name) {
    for (const KeywordList *row = fdataLocList; row->name; row++)
        if (strcmp(row->name, name) == 0) return static_cast<int>(row->value);
    // The table is part of the build: a missing name is a build fault.
    fprintf(stderr, "Vorlund Error: header parameter %s unknown.\n", name);
    abort();
}

}  // namespace

const PipelineCodes &pipelineCodes() {
    static const PipelineCodes codes{
        codeOf("FDFIRSTPLANE"), codeOf("FDLASTPLANE"), codeOf("FDTHREADCOUNT"), codeOf("FDTHREADID"),
        codeOf("FDPARTITION"),  codeOf("FDPIPECOUNT"),
        {codeOf("FDLASTBLOCK"), codeOf("FDCONTBLOCK"), codeOf("FDBASEBLOCK"), codeOf("FDPEAKBLOCK"),
         codeOf("FDBMAPBLOCK"), codeOf("FDHISTBLOCK"), codeOf("FD1DBLOCK")},
    };
    return codes;
}

}  // namespace vl
