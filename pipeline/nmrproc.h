// A processing function run on vectors held in memory, without streams: the
// interpreter shell's processing handles. Each ProcessInfo is one instance
// with its own records, so several (of one function or of several) can be
// alive in one process, be run in any order and be freed one by one.
#pragma once

#include "pipeline/nmraux.h"

namespace vl {

struct ProcessInfo {
    FuncInfo funcInfo;
    DataInfo dataInfo;
};

// Sets up the function that the words name (argv[0] is the caller's name,
// then the pipeline flags, -fn and the function's own flags), as a pipeline
// stage would: argument bookkeeping, records (initNMRAux with `shutdown`,
// initInfo), -dbg, the flags (getparams, CODE_ARGS), sizes and output header
// (initNMRSizes, updateHeader, CODE_INIT) and the vector buffers
// (allocSlice). `header` is the caller's 512 words: it holds the input
// description and receives the output header, and must stay until
// freeProcess. A failure is reported as "<label> Error ..." (not after a
// -help request, whose help text is the report), everything set up so far is
// ended as freeProcess does, and the status is non-zero.
int initProcess(ProcessInfo *process, int argc, char **argv, float *header, ShutdownFn shutdown, const char *label);

// Runs the function on the vector that rdata (and idata) now hold, as vector
// 1; the result stays in the buffers, outSize points of each part.
int execProcess(ProcessInfo *process);

// The first step of a chain: clears this instance's buffers (maxSize floats
// each) and copies the previous instance's result (its outSize floats of
// each part) into them. 1, with the buffers untouched, when that result is
// longer than these buffers.
int feedProcess(ProcessInfo *process, const ProcessInfo *previous);

// Ends the function (CODE_DONE), frees the buffers and destroys every record
// of the instance, closing no descriptor (those its context names are the
// caller's); the ProcessInfo may then be destroyed or set up again.
// Returns the module's CODE_DONE status.
int freeProcess(ProcessInfo *process);

}  // namespace vl
