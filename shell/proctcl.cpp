#include "shell/proctcl.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/token.h"
#include "pipeline/nmrproc.h"
#include "shell/nmrtcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

// The record behind a processing handle: one instance of a function with
// its own records, and the words it was set up with, which its context
// keeps pointing at.
struct ShellProcess {
    ProcessInfo info;
    std::vector<std::string> words;
    std::vector<char *> argv;
    bool live = false;

    // Ends the function and frees its buffers.
    ~ShellProcess() {
        if (!live) return;
        ModuleCall call;
        freeProcess(&info);
    }
};

// Live handles by address. nmrExec and nmrFree accept only these, so that a
// freed or foreign handle is refused instead of being run. Process-wide:
// one interpreter thread.
std::unordered_map<uintptr_t, std::unique_ptr<ShellProcess>> &processes() {
    static std::unordered_map<uintptr_t, std::unique_ptr<ShellProcess>> live;
    return live;
}

ShellProcess *findProcess(const char *text) {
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
    return Tcl_SetVar2(interp, name, nullptr, handle, TCL_LEAVE_ERR_MSG) != nullptr;
}

int nmrInitCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {" %s fdataPtr rdataVarName idataVarName [vorlundArgs]"});

    void *header = nullptr;
    int type = 0, size = 0;
    TallyBlock block;
    if (parseLivePtrName(w.arg(1), &header, &type, &size, &block) != 0 || !header || block.bytesLeft < 2048)
        return fail(" %s Error extracting FDATA pointer.", w.name());

    // The processing words follow the command's name as the program name.
    auto process = std::make_unique<ShellProcess>();
    process->words.emplace_back(w.name());
    for (int i = 4; i <= w.count(); i++) process->words.emplace_back(w.arg(i));
    for (std::string &word : process->words) process->argv.push_back(word.data());
    process->argv.push_back(nullptr);

    {
        ModuleCall call;
        if (initProcess(&process->info, static_cast<int>(process->words.size()), process->argv.data(),
                        static_cast<float *>(header), shutDownNMR, "Brannel") != 0)
            return TCL_ERROR;
    }
    process->live = true;

    DataInfo *d = &process->info.dataInfo;
    if (!setFloatHandleVar(interp, w.arg(2), d->rdata) || !setFloatHandleVar(interp, w.arg(3), d->idata))
        return TCL_ERROR;
    char handle[PTR_NAME_LENGTH + 1];
    buildPtrName(handle, process.get(), 1);
    processes()[reinterpret_cast<uintptr_t>(process.get())] = std::move(process);
    setResult(interp, handle);
    return TCL_OK;
}

// Each argument is a chain: its first handle works on its own buffers, each
// later one on the output of the one before.
int nmrExecCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s nmrPtr1 [nmrPtr2 ...]"});

    for (int i = 1; i <= w.count(); i++) {
        const ShellProcess *previous = nullptr;
        for (const std::string &text : handleWords(w.arg(i))) {
            ShellProcess *process = findProcess(text.c_str());
            if (!process) return fail(" %s Error extracting NMR pointer.", w.name());
            if (!process->info.funcInfo.module || !process->info.dataInfo.rdata)
                return fail(" %s Error extracting function info.", w.name());
            if (previous && feedProcess(&process->info, &previous->info) != 0)
                return fail("%s Error: %d points of output do not fit a function of %d points.", w.name(),
                            previous->info.dataInfo.outSize, process->info.dataInfo.maxSize);
            ModuleCall call;
            if (execProcess(&process->info) != 0) return fail(" %s Error executing function.", w.name());
            previous = process;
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
            if (!address) continue;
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
