// MAC: runs an M-language macro on every vector (with -all also at the
// argument, set-up and done steps), with the vector, header, sizes and
// positions visible to the macro as the slice variables. Each instance has
// an interpreter of its own, so that two MAC stages of one process (the
// interpreter shell's handles) keep their variables apart.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "macro/machine.h"
#include "pipeline/nmraux.h"
#include "pipeline/slicevars.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

struct MacState {
    std::string macroFile;
    bool all = false;
    bool buffered = false;
    std::string text;  // the macro file's text with -buff
    bool compiled = false;
    std::unique_ptr<mlang::Machine> machine;
    mlang::SliceVars vars;
    int lastStatus = 0;
};

int macError(const char *what) { return moduleError("MACRO", "%s", what); }

// A call into the interpreter outside a macro run: its error is written in
// the language's own form and becomes a failure.
template <typename F>
bool interpreterCall(mlang::Machine &m, F f) {
    try {
        f();
        return true;
    } catch (const mlang::MacroError &e) {
        m.reportError(e);
        return false;
    }
}

// The name/value pairs after a flag, up to the next flag.
template <typename F>
bool setPairs(DataInfo *d, const char *flag, F set) {
    const int at = flagLoc(d->argCount, d->argList, flag);
    if (at == 0) return true;
    const int end = nextFlag(d->argCount, d->argList, at);
    for (int i = at + 1; i + 1 < end; i += 2) {
        const char *name = getNthArg(d->argCount, d->argList, i);
        const char *value = getNthArg(d->argCount, d->argList, i + 1);
        if (!set(name, value)) return false;
    }
    return true;
}

int runMacro(DataInfo *d, MacState &s);

int macArgs(DataInfo *d, MacState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"MACRO: Slice-Processing Macro.", " -macro mFile  M-Language MACRO File.",
                    " -var   vList  Variable Name/Value Pairs.", " -str   sList  String Name/Text Pairs.",
                    " -all          Use all slice codes."});
        return 1;
    }
    const int at = flagLoc(d->argCount, d->argList, "-macro");
    const char *file = at ? getNthArg(d->argCount, d->argList, at + 1) : nullptr;
    if (!file) return macError(": no macro file argument.\n");
    s.macroFile = file;
    setIf(d, "-all", s.all, true);
    setIf(d, "-buff", s.buffered, true);

    s.machine = std::make_unique<mlang::Machine>();
    mlang::Machine &m = *s.machine;
    m.setStopCheck(endingSignalArrived);
    if (!interpreterCall(m, [&] { m.startM(d->argCount, d->argList); })) return macError(" initializing variables.\n");
    mlang::initNMRVars(m, s.vars);
    const bool pairsSet = setPairs(d, "-var",
                                   [&](const char *name, const char *value) {
                                       return interpreterCall(m, [&] { m.setOrAddVar(name, value); });
                                   }) &&
                          setPairs(d, "-str", [&](const char *name, const char *value) {
                              return interpreterCall(m, [&] { m.setOrAddStr(name, value); });
                          });
    if (!pairsSet) return macError(" setting variables.\n");

    if (s.buffered) {
        std::ifstream in(s.macroFile, std::ios::binary);
        std::ostringstream all;
        if (!in || !(all << in.rdbuf())) return moduleError("MACRO", " reading %s\n", s.macroFile.c_str());
        s.text = all.str();
    }
    return s.all ? runMacro(d, s) : 0;
}

// Sizes that the vector buffers cannot hold: a macro may raise them before
// the buffers are made (at the set-up step), never after.
bool sizesFit(const DataInfo *d, int allocated) {
    return d->maxSize == allocated && d->xSize <= allocated && d->outSize <= allocated && d->xSize >= 0 &&
           d->outSize >= 0;
}

// A macro stopped by an ending signal: between two of its steps nothing is
// half-changed, so the run ends here as it would at a read or write.
int macStopped(MacState &s) {
    actOnPendingSignal();
    return s.lastStatus = 1;
}

int runMacro(DataInfo *d, MacState &s) {
    mlang::Machine &m = *s.machine;
    mlang::setNMRVars(m, s.vars, d);
    if (s.buffered) {
        if (!s.compiled) {
            if (m.compileMACBuff(s.text.data(), static_cast<int64_t>(s.text.size()), stderr) != 0)
                return s.lastStatus = macError(" compiling buffered commands.\n");
            s.compiled = true;
        }
        if (m.execMACProg() != 0) {
            if (m.stopRequested()) return macStopped(s);
            return s.lastStatus = macError(" executing buffered commands.\n");
        }
    } else {
        // The runner goes on after a failed item; the count of errors tells
        // whether this run met one.
        const int errorsBefore = m.errorCountM;
        if (m.execMAC(s.macroFile.c_str(), stderr) != 0 || m.errorCountM != errorsBefore || m.syntaxErrors != 0) {
            if (m.stopRequested()) return macStopped(s);
            return s.lastStatus = macError(" executing commands.\n");
        }
    }

    const bool allocated = d->rdata != nullptr;
    const int maxSize = d->maxSize, xSize = d->xSize, outSize = d->outSize;
    mlang::getNMRVars(s.vars, d);
    if (allocated && !sizesFit(d, maxSize)) {
        moduleError("MACRO", ": sizes size %d, outSize %d, maxSize %d exceed the %d points allocated.\n", d->xSize,
                    d->outSize, d->maxSize, maxSize);
        d->maxSize = maxSize;
        d->xSize = xSize;
        d->outSize = outSize;
        return s.lastStatus = 1;
    }
    if (d->sliceCode > 0 && putSlice(d) != 0) return s.lastStatus = macError(" writing data.\n");
    return s.lastStatus = 0;
}

int macInit(DataInfo *d, MacState &s) { return s.all ? runMacro(d, s) : 0; }

int macVector(DataInfo *d, MacState &s) { return runMacro(d, s); }

int macDone(DataInfo *d, MacState &s) {
    if (s.all && s.machine) runMacro(d, s);
    return s.lastStatus;
}

}  // namespace

int uMAC(DataInfo *dataInfo) { return dispatch<MacState>(dataInfo, macArgs, macInit, macVector, macDone); }

}  // namespace vl
