// The calls' state of one machine and the checks of array arguments.
#include "macro/calls.h"

namespace vl::mlang {

CallState::CallState() {
    // The destructor and fft() read these records even if no transform was ever requested, so they
    // need a defined empty state first.
    dftNull(&fftInfo);
    dftNull(&iftInfo);
    hilbNull(&hilbInfo);
}

CallState::~CallState() {
    dftFree(&fftInfo);
    dftFree(&iftInfo);
    hilbFree(&hilbInfo);
    // Units that the macros left open are flushed and closed with their
    // machine; the standard streams' descriptors stay open.
    for (int unit = 0; unit < UNIT_COUNT; ++unit) {
        if (!units[unit]) continue;
        if (unit <= 2)
            std::fflush(units[unit]);
        else
            std::fclose(units[unit]);
    }
}

// Every caller gets the same buffer, so two uses must not overlap. It is reallocated only to grow:
// after a request for 1024, one for 512 reuses it.
float *CallState::work(int64_t count) {
    if (workVec.size() < count && !workVec.allocate("vCR", count)) execerror("Error allocating work array:", "workVec");
    return workVec.get();
}

DFTInfo *CallState::fft(int n, bool inverse) {
    DFTInfo *info = inverse ? &iftInfo : &fftInfo;
    if (info->n != n) {
        dftFree(info);
        if (dftInit(info, n, inverse ? 1 : 0, 1) != 0) {
            // execerror does not return, so the failed set-up has to be released before it is
            // raised.
            dftFree(info);
            execerror("Error allocating work array:", inverse ? "ift" : "fft");
        }
    }
    return info;
}

// One record serves both mirror settings, so alternating them at the same n rebuilds it on each
// call.
HilbInfo *CallState::hilb(int n, bool mirror) {
    if (hilbInfo.n != n || hilbInfo.mirror != (mirror ? 1 : 0)) {
        hilbFree(&hilbInfo);
        if (hilbInit(&hilbInfo, n, 0, mirror ? 1 : 0) != 0) {
            hilbFree(&hilbInfo);
            execerror("Error allocating work array:", "hilbert");
        }
    }
    return &hilbInfo;
}

CallState &callState(Machine &m) {
    if (!m.calls) m.calls = std::make_unique<CallState>();
    return *m.calls;
}

// Types are checked for the whole list before any storage, so a non-array is reported ahead of a
// null array listed earlier.
void checkArrays(std::initializer_list<const MSymbol *> arrays) {
    for (const MSymbol *sp : arrays)
        if (sp->type != ARRAY) execerror("Attempt to reference non-array:", sp->name);
    for (const MSymbol *sp : arrays)
        if (!sp->data) execerror("Attempt to dereference null pointer:", sp->name);
}

// Pops run from the top down: ys, then xs, then the count pushed beneath them.
ArrayPair popArrayPair(Machine &m) {
    MSymbol *ys = m.popSym();
    MSymbol *xs = m.popSym();
    const int64_t n = countOf(m.popVal());
    checkArrays({xs, ys});
    fits(xs, n);
    fits(ys, n);
    return {xs, ys, floats(xs), floats(ys), n};
}

// A count of 0 passes, as does one equal to wordsOf(sp).
void fits(const MSymbol *sp, int64_t count) {
    if (count < 0 || count > wordsOf(sp)) execerror("Array length out of bounds:", sp->name);
}

}  // namespace vl::mlang
