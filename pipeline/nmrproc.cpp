// Processing functions run on vectors held in memory.
#include "pipeline/nmrproc.h"

#include <cstring>

#include "core/memory.h"

namespace vl {

int initProcess(ProcessInfo *p, int argc, char **argv, float *header, ShutdownFn shutdown, const char *label) {
    FuncInfo *f = &p->funcInfo;
    DataInfo *d = &p->dataInfo;
    initArgs(argc, argv, ARGCHECK_ENV);
    initNMRAux(argc, argv, f, d, shutdown);

    // Shared exit for the failing steps: a null text suppresses the message but still frees the
    // instance. The caller can't use the ProcessInfo after this without setting it up again.
    const auto failed = [&](const char *what) {
        if (what) fprintf(stderr, "%s Error %s\n", label, what);
        freeProcess(p);
        return 1;
    };
    if (initInfo(argc, argv, header, f, d)) return failed("initializing structures.");

    intArgD(argc, argv, "-dbg", &d->debugLevel);
    setAlloc(d->debugLevel >= 2);
    if (d->debugLevel) fprintf(stderr, "%s Debug Level %d.\n", label, d->debugLevel);

    char pathName[NAME_BUFF_SIZE], portFileName[NAME_BUFF_SIZE], serverListName[NAME_BUFF_SIZE];
    int fsCheck = 1, ttyOK = 0;
    // A -help request also arrives here as a non-zero status, which is why the flag is looked up
    // before an error is reported.
    if (getparams(argc, argv, f, d, pathName, portFileName, serverListName, &fsCheck, &ttyOK))
        return failed(flagLoc(argc, argv, "-help") ? nullptr : "extracting arguments.");
    initNMRSizes(header, d);
    if (updateHeader(f, d)) return failed("in function initialization.");
    if (allocSlice(d)) return failed("allocating slice memory.");
    return 0;
}

// Needs a successful initProcess first; without a module it returns 1. Both the slice code and the
// vector count are reset to 1 on each call, so repeated runs each look like the first vector.
int execProcess(ProcessInfo *p) {
    DataInfo *d = &p->dataInfo;
    if (!p->funcInfo.module) return 1;
    d->sliceCode = 1;
    d->varCount = 1;
    return p->funcInfo.module(d);
}

// The two instances must be different: the buffers are cleared before the copy, so feeding an
// instance from itself would lose the result. Clearing all of maxSize zero-fills the tail: 512
// points fed into buffers of 1024 leave 512 zeros.
int feedProcess(ProcessInfo *p, const ProcessInfo *previous) {
    DataInfo *d = &p->dataInfo;
    const DataInfo *from = &previous->dataInfo;
    if (from->outSize > d->maxSize) return 1;
    std::memset(d->rdata, 0, sizeof(float) * d->maxSize);
    std::memset(d->idata, 0, sizeof(float) * d->maxSize);
    std::memcpy(d->rdata, from->rdata, sizeof(float) * from->outSize);
    std::memcpy(d->idata, from->idata, sizeof(float) * from->outSize);
    return 0;
}

int freeProcess(ProcessInfo *p) {
    // An in-memory instance opens no descriptors: the units its context
    // names (standard output by default, whatever -in or -out said) belong
    // to the caller and must survive it.
    p->dataInfo.inUnit = p->dataInfo.outUnit = 0;
    // The module must end while its context is still whole, so this comes before the records are
    // reset. A set-up that failed before a module was chosen has nothing to end and gives 0.
    const int status = p->funcInfo.module ? freeSlice(&p->funcInfo, &p->dataInfo) : 0;
    forgetNMRAux(&p->dataInfo);
    p->dataInfo = DataInfo{};
    p->funcInfo = FuncInfo{};
    return status;
}

}  // namespace vl
