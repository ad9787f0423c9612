// The brannel program: chooses Tk or plain Tcl mode, then hands the process
// to Tk's or Tcl's main routine, whose application initialisation registers
// the command families.
#include "shell/mainwish.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "graphics/graphroi.h"
#include "graphics/tkCanvPMap.h"
#include "roi/drawsettings.h"
#include "roi/pkroi.h"
#include "roi/roicmd.h"
#include "roi/roitcl.h"
#include "shell/nmrtcl.h"
#include "structure/vantix.h"
#include "tables/gdbpdb.h"
#include "tables/gdbtcl.h"

extern "C" int Blt_Init(Tcl_Interp *interp);

namespace vl {

namespace {

// Set by main before the interpreter exists; read by the drawing code.
int wishFlag = 0;
int extendedColorFlag = 1;
int useBufferFlag = 0;
Tcl_Interp *glbInterp = nullptr;
Tk_Window mainWin = nullptr;

constexpr int kTextSize = 1024;

const char *const usageLines[] = {
    "Brannel: Vorlund's Augmented TCL/TK Interpreter:",
    " -colormap Colormap for main window.",
    " -display  Display to use.",
    " -geometry Initial geometry for window.",
    " -name     Name to use for application.",
    " -sync     Use synchronous mode for display server.",
    " -visual   Visual for main window.",
    " -use      ID of X window in which to embed application.",
    " -notk     Disable Use of Brannel TK Graphics.",
    " -tk       Enable Brannel TK Graphics (Default).",
    " --        Pass all remaining arguments through to script.",
};

// The shell's own switches, read by main.
bool isShellSwitch(const char *word) {
    for (const char *own : {"-notk", "-tk", "-backingstore", "-nobackingstore", "-dbg"})
        if (strcmp(word, own) == 0) return true;
    return false;
}

// Tk's options that take the next word as their value (and Tcl's -encoding).
bool takesValue(const char *word) {
    for (const char *option : {"-colormap", "-display", "-geometry", "-name", "-visual", "-use", "-encoding"})
        if (strcmp(word, option) == 0) return true;
    return false;
}

// The words Tcl's or Tk's main routine gets: the shell's own switches are
// taken out of the words before the script's name, since those routines
// take a leading word that starts with "-" for an option and then start an
// interactive shell instead of the script. The script's name and every word
// after it (or after "--") are passed on unchanged.
std::vector<char *> mainRoutineWords(int argc, char **argv) {
    std::vector<char *> words(argv, argv + argc);
    size_t i = 1;
    while (i < words.size()) {
        const char *word = words[i];
        if (word[0] != '-' || strcmp(word, "--") == 0) break;
        if (isShellSwitch(word)) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        i += takesValue(word) ? 2 : 1;
    }
    words.push_back(nullptr);
    return words;
}

void setGlobal(Tcl_Interp *interp, const char *name, const char *value) {
    Tcl_SetVar(interp, name, value, TCL_GLOBAL_ONLY);
}

// The table widget ships as a loadable library only: it is loaded from
// where the package installs it.
using PackageInit = int (*)(Tcl_Interp *);

bool initTktable(Tcl_Interp *interp) {
    void *library = dlopen(VL_TKTABLE_PATH, RTLD_NOW | RTLD_GLOBAL);
    if (!library) return false;
    auto init = reinterpret_cast<PackageInit>(dlsym(library, "Tktable_Init"));
    auto safeInit = reinterpret_cast<PackageInit>(dlsym(library, "Tktable_SafeInit"));
    if (!init || init(interp) != TCL_OK) return false;
    Tcl_StaticPackage(interp, "Tktable", init, safeInit);
    return true;
}

// BLT and the table widget are conveniences for scripts: without them the
// shell still starts.
void initWidgets(Tcl_Interp *interp) {
    if (Blt_Init(interp) != TCL_OK) {
        fprintf(stderr, "Notice: Failed to initialize BLT library.\n");
        fprintf(stderr, "Check definition of %s environment variable.\n", "BLT_LIBRARY");
    }
    Tcl_Eval(interp, "namespace import -force blt::*");
    if (!initTktable(interp)) fprintf(stderr, "Notice: Failed to initialize TKTable functions.\n");
    Tcl_ResetResult(interp);
}

int appInit(Tcl_Interp *interp) {
    glbInterp = interp;
    srandom(54321);
    setGlobal(interp, "tcl_rcFileName", "~/.brannelrc");
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;

    if (wishFlag) {
        if (Tk_Init(interp) != TCL_OK) return TCL_ERROR;
        Tcl_Eval(interp, "update");
        setGlobal(interp, "wishFlag", "1");
        setGlobal(interp, "extendedColorFlag", "1");
        mainWin = Tk_MainWindow(interp);
        registerPixmapItem();
    } else {
        setGlobal(interp, "wishFlag", "0");
        setGlobal(interp, "extendedColorFlag", "0");
    }
    setGlobal(interp, "SYS_BYTESWAP", "1");
    setGlobal(interp, "pthreadFlag", "0");
    setGlobal(interp, "TCLTK8", "1");
    setGlobal(interp, "NAMELEN", "1023");

    using namespace shell;
    if (Tcl_nmrAppInit(interp) != TCL_OK) return TCL_ERROR;
    if (Tcl_gdbAppInit(interp) != TCL_OK) return TCL_ERROR;
    if (Tcl_gdbPDBAppInit(interp) != TCL_OK) return TCL_ERROR;
    setPkFindCommand(pkFindCommand);
    if (Tcl_roiAppInit(interp) != TCL_OK) return TCL_ERROR;
    initROI(wishFlag);
    if (Tcl_dynAppInit(interp) != TCL_OK) return TCL_ERROR;

    if (wishFlag) initWidgets(interp);
    return TCL_OK;
}

}  // namespace

int setWishFlag(int flag) {
    const int previous = wishFlag;
    wishFlag = flag;
    return previous;
}

int getWishFlag() { return wishFlag; }

int setExtendedColorFlag(int flag) {
    const int previous = extendedColorFlag;
    extendedColorFlag = flag;
    if (glbInterp) setGlobal(glbInterp, "extendedColorFlag", flag ? "1" : "0");
    return previous;
}

int getExtendedColorFlag() { return extendedColorFlag; }

int setDrawROIBufferFlag(int flag) {
    useBufferFlag = flag;
    return 0;
}

int getDrawROIBufferFlag() { return useBufferFlag; }

Tcl_Interp *getGlbInterp() { return glbInterp; }

int getTkWinInfo(Display **display, Window *window) {
    *display = mainWin ? Tk_Display(mainWin) : nullptr;
    *window = mainWin ? Tk_WindowId(mainWin) : 0;
    return 0;
}

const char *TclSetVar(Tcl_Interp *interp, const char *name, const char *value, int flags) {
    char nameText[kTextSize], valueText[kTextSize];
    snprintf(nameText, sizeof nameText, "%s", name);
    snprintf(valueText, sizeof valueText, "%s", value);
    return Tcl_SetVar(interp, nameText, valueText, flags);
}

}  // namespace vl

// The application initialisation that Tcl's and Tk's main routines call once.
int Tcl_AppInit(Tcl_Interp *interp) { return vl::appInit(interp); }

int main(int argc, char **argv) {
    using namespace vl;
    if (flagLoc(argc, argv, "-dbg")) setAlloc(1);
    if (argc == 2 && strcmp(argv[1], "-help") == 0) {
        for (const char *line : usageLines) fprintf(stderr, "%s\n", line);
        return 0;
    }

    int tkMode = strstr(argv[0], "wish") || strstr(argv[0], "Wish");
    if (!getenv("DISPLAY")) tkMode = 0;
    if (flagLoc(argc, argv, "-notk")) tkMode = 0;
    if (flagLoc(argc, argv, "-tk")) tkMode = 1;
    setWishFlag(tkMode);

    setDrawROIBufferFlag(0);
    if (flagLoc(argc, argv, "-backingstore")) setDrawROIBufferFlag(1);
    if (flagLoc(argc, argv, "-nobackingstore")) setDrawROIBufferFlag(0);
    initDataIO();
    setScreenHost({getTkWinInfo, getDrawROIBufferFlag, getExtendedColorFlag, setExtendedColorFlag});
    setScreenBackEnd(x11BackEnd());

    std::vector<char *> words = mainRoutineWords(argc, argv);
    const int wordCount = static_cast<int>(words.size()) - 1;
    if (tkMode) {
        Tcl_FindExecutable(argv[0]);
        Tk_MainEx(wordCount, words.data(), Tcl_AppInit, Tcl_CreateInterp());
    } else {
        Tcl_Main(wordCount, words.data(), Tcl_AppInit);
    }
    return 0;
}
