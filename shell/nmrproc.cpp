/*
 * Lets Tcl scripts set up, run and end processing functions inside the shell's own process.
 * nmrInit builds a record, allocates its vectors and gives the script three handles: two to the
 * vectors and one to the record. nmrExec runs the functions on those vectors, and nmrFree destroys
 * the records. A table of live records, keyed by address, owns them and links the three commands.
 * Functions run under a ModuleCall, so that a failure comes back as a Tcl error.
 */
#include "shell/nmrproc.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "core/token.h"
#include "pipeline/nmraux.h"
#include "shell/nmrtcl.h"
#include "shell/ptrstr.h"

namespace vl::shell {

namespace {

// The record behind a processing handle: the function, its context, and
// the words it was set up with, which the context keeps pointing at.
struct ProcessInfo {
    FuncInfo funcInfo;
    DataInfo dataInfo;
    std::vector<std::string> words;
    std::vector<char *> argv;

    // Ends the function (its mode -4) and frees its buffers. The shell opens
    // no descriptors for a context, so none is closed, and the driver stops
    // pointing at records that are about to go.
    ~ProcessInfo() {
        dataInfo.inUnit = dataInfo.outUnit = 0;
        // Ending the function may reach the shutdown callback, which returns instead of ending the
        // shell while this guard is in scope. The guard in nmrInit is declared after its record,
        // so it is already gone when a failed set-up destroys the record.
        ModuleCall call;
        freeSlice(&funcInfo, &dataInfo);
        if (glbDataInfoPtr() == &dataInfo) initNMRAux(0, nullptr, nullptr, nullptr, shutDownNMR);
    }
};

// Live handles by address. nmrExec and nmrFree accept only these, so that a
// freed or foreign handle is refused instead of being run. Process-wide:
// one interpreter thread.
std::unordered_map<uintptr_t, std::unique_ptr<ProcessInfo>> &processes() {
    static std::unordered_map<uintptr_t, std::unique_ptr<ProcessInfo>> live;
    return live;
}

ProcessInfo *findProcess(const char *text) {
    void *address = nullptr;
    int type = 0, size = 0;
    if (parsePtrName(text, &address, &type, &size) != 0) return nullptr;
    auto found = processes().find(reinterpret_cast<uintptr_t>(address));
    return found == processes().end() ? nullptr : found->second.get();
}

// The handles of one argument: words separated by white space.
std::vector<std::string> handleWords(const char *text) {
    std::vector<std::string> handles;
    const int count = cntToken(text);
    for (int i = 1; i <= count; i++) handles.emplace_back(getToken(i, text));
    return handles;
}

bool setFloatHandleVar(Tcl_Interp *interp, const char *name, float *address) {
    char handle[PTR_NAME_LENGTH + 1];
    buildPtrName(handle, address, 5);
    // On failure Tcl leaves its own message in the interpreter, which is why nmrInit then returns
    // TCL_ERROR without calling fail.
    return Tcl_SetVar2(interp, name, nullptr, handle, TCL_LEAVE_ERR_MSG) != nullptr;
}

int nmrInitCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {" %s fdataPtr rdataVarName idataVarName [vorlundArgs]"});

    void *header = nullptr;
    int type = 0, size = 0;
    if (parsePtrName(w.arg(1), &header, &type, &size) != 0 || !header)
        return fail(" %s Error extracting FDATA pointer.", w.name());

    // The processing words, after the command's name as the program name;
    // kept with the handle, since the context refers to them.
    auto process = std::make_unique<ProcessInfo>();
    process->words.emplace_back(w.name());
    for (int i = 4; i <= w.count(); i++) process->words.emplace_back(w.arg(i));
    // Pointers are taken only once every word is in place: a growing vector moves its strings, and
    // pointers into short ones would dangle. For nmrInit $f r i a b the words are nmrInit, a and
    // b, giving argc 3 and four pointers, the last null.
    for (std::string &word : process->words) process->argv.push_back(word.data());
    process->argv.push_back(nullptr);
    const int argc = static_cast<int>(process->words.size());
    char **argv = process->argv.data();
    FuncInfo *f = &process->funcInfo;
    DataInfo *d = &process->dataInfo;

    initArgs(argc, argv, 4);
    // From here on an early return destroys the record, and its destructor ends whatever has been
    // set up so far.
    initNMRAux(argc, argv, f, d, shutDownNMR);
    if (initInfo(argc, argv, static_cast<float *>(header), f, d) != 0)
        return fail("Brannel Error initializing structures.");

    int debugLevel = 0;
    intArgD(argc, argv, "-dbg", &debugLevel);
    d->debugLevel = debugLevel;
    setAlloc(debugLevel >= 2);
    if (debugLevel) fprintf(stderr, "Brannel Debug Level %d.\n", debugLevel);

    ModuleCall call;
    char pathName[NAME_BUFF_SIZE], portFileName[NAME_BUFF_SIZE], serverListName[NAME_BUFF_SIZE];
    int fsCheck = 1, ttyOK = 0;
    if (getparams(argc, argv, f, d, pathName, portFileName, serverListName, &fsCheck, &ttyOK) != 0) {
        // With -help among the words the command still fails, but adds no message of its own.
        if (!flagLoc(argc, argv, "-help")) return fail("Brannel Error extracting arguments.");
        return TCL_ERROR;
    }
    initNMRSizes(d->fdata, d);
    if (updateHeader(f, d) != 0) return fail("Brannel Error in function initialization.");
    if (allocSlice(d) != 0) return fail("Brannel Error allocating slice memory.");

    if (!setFloatHandleVar(interp, w.arg(2), d->rdata) || !setFloatHandleVar(interp, w.arg(3), d->idata))
        return TCL_ERROR;
    char handle[PTR_NAME_LENGTH + 1];
    buildPtrName(handle, process.get(), 1);
    // The key is computed while process still owns the record: std::move is only a cast, and
    // ownership passes inside the assignment, after both sides are evaluated. From then on the
    // table is the sole owner.
    processes()[reinterpret_cast<uintptr_t>(process.get())] = std::move(process);
    setResult(interp, handle);
    return TCL_OK;
}

int nmrExecCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s nmrPtr1 [nmrPtr2 ...]"});

    for (int i = 1; i <= w.count(); i++) {
        // Each argument starts a new chain. For nmrExec "a b" c, a runs on its own vectors, b on
        // the output of a, and c on its own vectors again.
        const DataInfo *previous = nullptr;
        for (const std::string &text : handleWords(w.arg(i))) {
            ProcessInfo *process = findProcess(text.c_str());
            if (!process) return fail(" %s Error extracting NMR pointer.", w.name());
            FuncInfo *f = &process->funcInfo;
            DataInfo *d = &process->dataInfo;
            if (!f->module || !d->rdata) return fail(" %s Error extracting function info.", w.name());

            d->sliceCode = 1;
            d->varCount = 1;
            d->yLoc = 1;
            if (previous) {
                // The next function takes the previous output; it must fit.
                if (previous->outSize > d->maxSize)
                    return fail("%s Error: %d points of output do not fit a function of %d points.", w.name(),
                                previous->outSize, d->maxSize);
                // Clearing the whole vector first leaves no old points behind a shorter input:
                // with maxSize 1024 and outSize 512, points 512 to 1023 are zero.
                memset(d->rdata, 0, sizeof(float) * d->maxSize);
                memset(d->idata, 0, sizeof(float) * d->maxSize);
                memcpy(d->rdata, previous->rdata, sizeof(float) * previous->outSize);
                memcpy(d->idata, previous->idata, sizeof(float) * previous->outSize);
            }
            ModuleCall call;
            if (f->module(d) != 0) return fail(" %s Error executing function.", w.name());
            previous = d;
        }
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int nmrFreeCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s nmrPtr1 [nmrPtr2 ...]"});

    for (int i = 1; i <= w.count(); i++) {
        for (const std::string &text : handleWords(w.arg(i))) {
            void *address = nullptr;
            int type = 0, size = 0;
            if (parsePtrName(text.c_str(), &address, &type, &size) != 0)
                return fail(" %s Error extracting NMR pointer.", w.name());
            // A handle that parses to a null address is skipped without an error, whereas nmrExec
            // refuses it.
            if (!address) continue;
            // Erasing the entry runs the record's destructor, so the vector handles from nmrInit
            // die with it. Naming a handle twice fails the second time, and handles before the
            // failing one stay freed.
            if (processes().erase(reinterpret_cast<uintptr_t>(address)) == 0)
                return fail(" %s Error extracting NMR pointer.", w.name());
        }
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

const CmndEntry nmrCmndList[] = {
    {"nmrInit", nmrInitCmnd, 0},
    {"nmrExec", nmrExecCmnd, 0},
    {"nmrFree", nmrFreeCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
