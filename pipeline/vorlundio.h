// Stream input and output of a pipeline stage: opening the input and the
// output, the header in and out, the vector loop, and the writer that the
// vorlund program installs as its putSlice.
#pragma once

#include <cstdint>

#include "pipeline/nmraux.h"

namespace vl {

int initIO(DataInfo *dataInfo, char *pathName, char *portFileName, char *serverListName, int ttyOK);
int getHeader(float *inputHeader, float *fdata, DataInfo *dataInfo, int fsCheck);
int putHeader(float *inputHeader, float *fdata, DataInfo *dataInfo, int fsCheck);

// The vector loop and its steps. nextSlice64 gives 1 while there is a
// vector, 0 at the end, and a negative value after a failure (reported).
int procStream(DataInfo *dataInfo, FuncInfo *funcInfo);
int nextSlice64(int64_t *rowCounter, DataInfo *dataInfo);
int getSlice(DataInfo *dataInfo);
int procSlice(FuncInfo *funcInfo, DataInfo *dataInfo);

// The pipeline's putSlice: one module result to the output (dropped or
// doubled as the data-type adjustment asks).
int pipePutSlice(DataInfo *dataInfo);
int putSlice2(DataInfo *dataInfo);
int flushSlice(DataInfo *dataInfo);
int updateScale(DataInfo *dataInfo);

// Sends a null header downstream so that the next stage stops. After -help
// nothing is sent, unless evenWhenQuiet (a null header that arrived is
// always passed on).
int sendNullHdr(bool evenWhenQuiet = false);

// After a failure: removes the output file that this run created and could
// not complete, so that nothing reads it as data (work in place and
// commands are left alone). Call it once the descriptors are closed.
void removeIncompleteOutput(DataInfo *dataInfo);

}  // namespace vl
