// The toolkit layer over Tk: interpreter, base frame, commands and notifier.
#include "display/toolkit/tkapp.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/toolkit/tkipc.h"

namespace vl::tk {

namespace {

// The write end of the pipe through which signals reach the loop. Signal
// dispositions belong to the process, so this one descriptor does too.
int signalPipeOut = -1;

// Runs in signal context, where little may be called: write is allowed there, so the number goes
// down the pipe as one byte and the handler given to watchSignals runs later from the event loop.
void forwardSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Until watchSignals has made the pipe the descriptor is -1 and the signal is dropped. The
    // write end does not block, so a full pipe loses the byte rather than halting the program.
    if (signalPipeOut >= 0) (void)!write(signalPipeOut, &byte, 1);
}

// The program whose toolkit reports the loss of its display: Xlib's
// handler of that loss takes no data of its own, and a process has one.
App *ioErrorApp = nullptr;

// Xlib does not expect this handler to return. With an App registered, the fatal toolkitError ends
// the process through exit(1); _exit is reached when there is none.
int ioErrorProc(Display *display) {
    const std::string name = display ? DisplayString(display) : "";
    if (ioErrorApp) ioErrorApp->toolkitError("X connection to " + name + " broken.", true);
    _exit(1);
}

// X's visual class numbers as Tk's visual names.
const char *visualName(int visualClass) {
    // The order is that of X's class numbers, StaticGray 0 to DirectColor 5, so the class indexes
    // the table directly: 3 gives "pseudocolor".
    static const char *const names[] = {"staticgray",  "grayscale", "staticcolor",
                                        "pseudocolor", "truecolor", "directcolor"};
    // A class outside 0 to 5, such as -1, gives null, and openFrame then leaves the choice of
    // visual to Tk.
    return visualClass >= 0 && visualClass <= 5 ? names[visualClass] : nullptr;
}

// Carries a Tcl call to its CommandProc, which commands_ owns. words[0] is the command's own name,
// so a command with one argument sees two words. The result text is set for a failure too, where
// it serves as the error message.
int commandTrampoline(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const auto &proc = *static_cast<CommandProc *>(data);
    Words words;
    words.reserve(static_cast<size_t>(objc));
    for (int i = 0; i < objc; i++) words.emplace_back(Tcl_GetString(objv[i]));
    std::string result;
    const int status = proc(words, result);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(result.data(), static_cast<int>(result.size())));
    return status;
}

}  // namespace

// Takes the toolkit's flags out of argv in place and leaves the other words in their order. For
// "prog -Ws 600 400 file" the size becomes 600 by 400, argc falls from 5 to 2 and "prog file"
// remains. A flag given twice keeps its last value.
ToolkitFlags takeToolkitFlags(int *argc, char **argv) {
    ToolkitFlags flags;
    auto take = [&](int at, int count) {
        // The bound lets the null after the last word move down as well. With at 1, count 3 and
        // argc 5, argv[4] goes to argv[1] and the null in argv[5] to argv[2].
        for (int j = at; j + count <= *argc; j++) argv[j] = argv[j + count];
        *argc -= count;
    };
    // The index stays put after a take, since the next unread word has moved into that place.
    for (int i = 1; i < *argc;) {
        const char *word = argv[i];
        // A flag without all its values matches no branch below and stays in argv for the program.
        const bool hasOne = i + 1 < *argc, hasTwo = i + 2 < *argc;
        if (strcmp(word, "-display") == 0 && hasOne) {
            flags.display = argv[i + 1];
            take(i, 2);
        } else if (strcmp(word, "-geometry") == 0 && hasOne) {
            flags.geometry = argv[i + 1];
            take(i, 2);
        } else if (strcmp(word, "-Ws") == 0 && hasTwo) {
            flags.width = atoi(argv[i + 1]);
            flags.height = atoi(argv[i + 2]);
            flags.haveSize = true;
            take(i, 3);
        } else if (strcmp(word, "-Wp") == 0 && hasTwo) {
            flags.x = atoi(argv[i + 1]);
            flags.y = atoi(argv[i + 2]);
            flags.havePosition = true;
            take(i, 3);
        } else {
            i++;
        }
    }
    return flags;
}

std::unique_ptr<App> App::create(const std::string &appName, ToolkitFlags flags) {
    // Tcl wants this call before any other of its library, the making of an interpreter included.
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (!interp) {
        fprintf(stderr, "Toolkit Error: cannot create an interpreter.\n");
        return nullptr;
    }
    // Without its library scripts Tcl still runs the program's own; only
    // the library's conveniences are missing.
    if (Tcl_Init(interp) != TCL_OK) fprintf(stderr, "Toolkit Warning: %s\n", Tcl_GetStringResult(interp));
    // From here the App owns the interpreter and deletes it in its destructor.
    return std::unique_ptr<App>(new App(appName, std::move(flags), interp));
}

App::App(const std::string &appName, ToolkitFlags flags, Tcl_Interp *interp)
    : appName_(appName), flags_(std::move(flags)), interp_(interp) {}

// Takes down first what could still call into this App (timer, file handlers, X error handler),
// then the window, and last the interpreter that the window's commands live in. Watched
// descriptors are not closed.
App::~App() {
    if (ioErrorApp == this) ioErrorApp = nullptr;
    setTimer(std::chrono::microseconds(0), nullptr);
    for (auto &[fd, proc] : files_) Tcl_DeleteFileHandler(fd);
    if (xErrorToken_) Tk_DeleteErrorHandler(xErrorToken_);
    // main_ keeps its value when the user closes the window, so the count of main windows tells
    // whether there is still one to destroy.
    if (main_ && Tk_GetNumMainWindows() > 0) Tk_DestroyWindow(main_);
    Tcl_DeleteInterp(interp_);
}

// Brings up Tk and the base window. The argv list must be complete before Tk_Init, which reads it,
// and main_ and display_ are set only once Tk_Init has succeeded. A false return comes with a
// message on stderr.
bool App::openFrame(const std::string &label, int visualClass, int depth) {
    // Tk's own message for a display it cannot reach names no program.
    const char *displayName = flags_.display.empty() ? nullptr : flags_.display.c_str();
    // This connection is only a test and is closed at once; Tk opens its own. A null name makes
    // Xlib use DISPLAY.
    if (Display *probe = XOpenDisplay(displayName)) {
        XCloseDisplay(probe);
    } else {
        const char *shown = displayName ? displayName : getenv("DISPLAY");
        fprintf(stderr, "Toolkit Error: cannot open display %s.\n", shown ? shown : "");
        return false;
    }
    // Tk reads its own options from "argv": only those this layer took, and
    // the visual asked for.
    Tcl_Obj *args = Tcl_NewListObj(0, nullptr);
    auto add = [&](const std::string &word) {
        Tcl_ListObjAppendElement(nullptr, args, Tcl_NewStringObj(word.c_str(), -1));
    };
    if (!flags_.display.empty()) {
        add("-display");
        add(flags_.display);
    }
    // Class 3 with depth 8 adds the single word "pseudocolor 8" after -visual; a depth of 0 leaves
    // the depth to Tk. The new colormap is asked for because a window can use only a colormap made
    // for its own visual.
    if (const char *visual = visualName(visualClass)) {
        add("-visual");
        add(depth > 0 ? std::string(visual) + " " + std::to_string(depth) : std::string(visual));
        add("-colormap");
        add("new");
    }
    Tcl_SetVar2Ex(interp_, "argv", nullptr, args, TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp_, "argc", nullptr, "0", TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp_, "argv0", nullptr, appName_.c_str(), TCL_GLOBAL_ONLY);
    if (Tk_Init(interp_) != TCL_OK) {
        fprintf(stderr, "Toolkit Error: %s\n", Tcl_GetStringResult(interp_));
        return false;
    }
    main_ = Tk_MainWindow(interp_);
    display_ = Tk_Display(main_);
    // Needs main_ and display_, so it follows their assignment.
    withdrawFromRegistry();
    addCommands({{"vl::topLevelShown",
                  [this](const Words &words, std::string &) {
                      if (words.size() != 2) return TCL_ERROR;
                      topLevelShown(words[1]);
                      return TCL_OK;
                  }},
                 {"vl::nameWindow", [this](const Words &words, std::string &result) {
                      if (words.size() != 3) {
                          result = "usage: vl::nameWindow path text";
                          return TCL_ERROR;
                      }
                      Tk_Window w = Tk_NameToWindow(interp_, words[1].c_str(), main_);
                      if (!w) return TCL_ERROR;
                      nameWindow(w, words[2]);
                      return TCL_OK;
                  }}});
    // Tk's own file and folder choosers are top-levels of the program as
    // well: each time one is shown it takes what every pop-up takes.
    for (const char *chooserClass : {"TkFDialog", "TkChooseDir"})
        eval(std::string("bind ") + chooserClass +
             " <Map> {+if {\"%W\" eq [winfo toplevel %W]} {::vl::topLevelShown %W}}");

    std::string script = "wm title . {" + label + "}\nwm iconname . {" + label + "}\n";
    // Size and position come after the geometry and override just their own part: "300x200+5+5"
    // with -Ws 600 400 gives a 600x400 window still at +5+5.
    if (!flags_.geometry.empty()) script += "wm geometry . {" + flags_.geometry + "}\n";
    if (flags_.haveSize)
        script += "wm geometry . " + std::to_string(flags_.width) + "x" + std::to_string(flags_.height) + "\n";
    // The plus sign stays before a negative number: x -10 gives "+-10", which Tk reads as ten
    // pixels beyond the left edge, whereas "-10" would count from the right.
    if (flags_.havePosition)
        script += "wm geometry . +" + std::to_string(flags_.x) + "+" + std::to_string(flags_.y) + "\n";
    eval(script);
    return true;
}

namespace {

// Images of the type "vl::pixmap": an X pixmap of the program's, copied
// as it is to wherever Tk shows the image. Its pixels are the program's
// own, so a colour cell shows in a menu exactly as in the picture.
struct PixmapModel {
    Tk_ImageMaster model = nullptr;
    // Null when the interpreter had no main window; pixmapDelete then makes no X call.
    Display *display = nullptr;
    Pixmap pixmap = 0;
    int width = 0, height = 0;
};

// One use of an image in a window. It borrows the model, which outlives it: Tk frees an image's
// instances before it deletes the image.
struct PixmapInstance {
    PixmapModel *model;
    Display *display;
    GC gc;
};

// Reads the options as pairs of name and whole number. On success Tk holds the model until
// pixmapDelete, which also frees the X pixmap, so the pixmap passes to the image. On failure only
// the model goes and the caller still has the pixmap.
int pixmapCreate(Tcl_Interp *interp, const char *, int objc, Tcl_Obj *const objv[], const Tk_ImageType *,
                 Tk_ImageMaster model, ClientData *data) {
    auto image = std::make_unique<PixmapModel>();
    image->model = model;
    // The frame's display: the pixmap's, also for an image never shown.
    if (Tk_Window main = Tk_MainWindow(interp)) image->display = Tk_Display(main);
    for (int i = 0; i + 1 < objc; i += 2) {
        const std::string option = Tcl_GetString(objv[i]);
        long value = 0;
        if (Tcl_GetLongFromObj(interp, objv[i + 1], &value) != TCL_OK) return TCL_ERROR;
        if (option == "-pixmap")
            image->pixmap = static_cast<Pixmap>(value);
        else if (option == "-width")
            image->width = static_cast<int>(value);
        else if (option == "-height")
            image->height = static_cast<int>(value);
    }
    // An odd count means an option without its value.
    if (objc % 2 || !image->pixmap || image->width <= 0 || image->height <= 0) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("usage: -pixmap id -width w -height h", -1));
        return TCL_ERROR;
    }
    Tk_ImageChanged(model, 0, 0, image->width, image->height, image->width, image->height);
    *data = image.release();
    return TCL_OK;
}

ClientData pixmapGet(Tk_Window tkwin, ClientData data) {
    auto *model = static_cast<PixmapModel *>(data);
    XGCValues values;
    // With graphics exposures on, the server would send a NoExpose event for each copy from the
    // pixmap.
    values.graphics_exposures = False;
    return new PixmapInstance{model, Tk_Display(tkwin), Tk_GetGC(tkwin, GCGraphicsExposures, &values)};
}

void pixmapDisplay(ClientData data, Display *display, Drawable drawable, int x, int y, int width, int height, int toX,
                   int toY) {
    auto *instance = static_cast<PixmapInstance *>(data);
    // X copies between drawables of the same depth and screen only, so the pixmap must be made to
    // match the windows that show it.
    XCopyArea(display, instance->model->pixmap, drawable, instance->gc, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height), toX, toY);
}

void pixmapFree(ClientData data, Display *display) {
    auto *instance = static_cast<PixmapInstance *>(data);
    Tk_FreeGC(display, instance->gc);
    delete instance;
}

void pixmapDelete(ClientData data) {
    auto *model = static_cast<PixmapModel *>(data);
    if (model->display && model->pixmap) XFreePixmap(model->display, model->pixmap);
    delete model;
}

// Tk keeps a pointer to the type for the life of the process.
Tk_ImageType pixmapImageType = {const_cast<char *>("vl::pixmap"),
                                pixmapCreate,
                                pixmapGet,
                                pixmapDisplay,
                                pixmapFree,
                                pixmapDelete,
                                nullptr,
                                nullptr,
                                nullptr};

}  // namespace

// Works only after openFrame. When it returns true the image owns the pixmap and the caller must
// not free it. An image made under a name already in use replaces the old one, whose pixmap is
// freed.
bool App::pixmapImage(const std::string &name, Pixmap pixmap, int width, int height) {
    if (!main_) return false;
    // The type is registered once for the process, at the first image.
    static const bool registered = [] {
        Tk_CreateImageType(&pixmapImageType);
        return true;
    }();
    (void)registered;
    const bool made = eval("image create vl::pixmap {" + name + "} -pixmap " + std::to_string(pixmap) + " -width " +
                           std::to_string(width) + " -height " + std::to_string(height));
    return made;
}

void App::topLevelShown(const std::string &path) {
    if (topLevelShown_) topLevelShown_(path);
}

// Tk registers every interpreter for its send command under the program's
// name. The display programs answer sends through their own link (or not
// at all), under the name they choose; Tk's entry is taken out again so
// that a program stands in the registry at most once. Tk removes its entry
// by name when it ends, so the name is first made one that nothing else
// can hold.
void App::withdrawFromRegistry() {
    const std::string privateName = appName_ + "-toolkit-" + std::to_string(getpid());
    // Tk may alter the name to keep it unique and returns the one it used; that is the one to
    // remove.
    const char *given = Tk_SetAppName(main_, privateName.c_str());
    removeRegistryName(display_, given ? given : privateName);
}

void App::addCommands(const std::vector<Command> &commands) {
    for (const auto &command : commands) {
        const size_t colon = command.name.rfind("::");
        // Tcl does not create a command in a namespace that does not exist. For "vl::textwin::op"
        // this makes "vl::textwin"; a name without a qualifier needs nothing.
        if (colon != std::string::npos && colon > 0) eval("namespace eval {" + command.name.substr(0, colon) + "} {}");
        // Tcl keeps the bare pointer, so each procedure has its own allocation, whose address
        // holds when the vector grows.
        commands_.push_back(std::make_unique<CommandProc>(command.proc));
        Tcl_CreateObjCommand(interp_, command.name.c_str(), commandTrampoline, commands_.back().get(), nullptr);
    }
}

// Runs the script at global level, whatever procedure is active. On failure the result receives
// Tcl's message, and the trace in errorInfo goes to stderr.
bool App::eval(const std::string &script, std::string *result) {
    const int status = Tcl_EvalEx(interp_, script.c_str(), -1, TCL_EVAL_GLOBAL);
    if (result) *result = Tcl_GetStringResult(interp_);
    if (status == TCL_OK) return true;
    const char *info = Tcl_GetVar2(interp_, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
    fprintf(stderr, "%s Toolkit Error: %s\n", appName_.c_str(), info ? info : Tcl_GetStringResult(interp_));
    return false;
}

bool App::source(const std::string &name) {
    if (sourced_[name]) return true;
    const char *script = embeddedScript(name);
    if (!script) {
        fprintf(stderr, "%s Toolkit Error: no window script %s.\n", appName_.c_str(), name.c_str());
        return false;
    }
    // Marked before it runs, so that a script which leads back to its own name is not started
    // again.
    sourced_[name] = true;
    return eval(script);
}

// Quotes a word for use in a script by letting Tcl write it as a list of one element: "a b"
// becomes "{a b}" and an empty word "{}".
std::string tclWord(const std::string &word) {
    Tcl_Obj *obj = Tcl_NewStringObj(word.data(), static_cast<int>(word.size()));
    Tcl_Obj *list = Tcl_NewListObj(1, &obj);
    Tcl_IncrRefCount(list);
    std::string text = Tcl_GetString(list);
    Tcl_DecrRefCount(list);
    return text;
}

// An unset variable reads as empty, just like one set to an empty string.
std::string App::getVar(const std::string &name) const {
    const char *value = Tcl_GetVar(interp_, name.c_str(), TCL_GLOBAL_ONLY);
    return value ? value : "";
}

void App::setVar(const std::string &name, const std::string &value) {
    Tcl_SetVar(interp_, name.c_str(), value.c_str(), TCL_GLOBAL_ONLY);
}

void App::fileTrampoline(ClientData data, int mask) {
    auto *watch = static_cast<FileWatch *>(data);
    watch->app->serveFile(watch->fd, mask);
}

// Each call replaces the handler for the signals watched earlier too, while the signals themselves
// add up. If no pipe can be made, the dispositions stay untouched.
void App::watchSignals(std::initializer_list<int> signalNumbers, std::function<void(int)> handler) {
    signalHandler_ = std::move(handler);
    if (signalPipeOut < 0) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Without O_NONBLOCK the reading loop below would hang once the pipe was empty.
        // Close-on-exec keeps both ends out of programs started from here.
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        signalPipeOut = fds[1];
        watchFile(fds[0], TCL_READABLE, [this](int fd, int) {
            unsigned char byte;
            while (read(fd, &byte, 1) == 1)
                if (signalHandler_) signalHandler_(byte);
        });
    }
    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        // System calls that a signal interrupts are resumed where they can be; the byte in the
        // pipe is what wakes the event loop.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

void App::watchFile(int fd, int mask, std::function<void(int, int)> proc) {
    unwatchFile(fd);
    files_[fd] = std::move(proc);
    fileWatches_[fd] = std::make_unique<FileWatch>(FileWatch{this, fd});
    Tcl_CreateFileHandler(fd, mask, fileTrampoline, fileWatches_[fd].get());
}

void App::unwatchFile(int fd) {
    if (!files_.count(fd)) return;
    // Tcl's handler goes first, since it points to the FileWatch erased below.
    Tcl_DeleteFileHandler(fd);
    files_.erase(fd);
    fileWatches_.erase(fd);
}

void App::serveFile(int fd, int mask) {
    auto found = files_.find(fd);
    if (found == files_.end()) return;
    // A copy: the procedure may unwatch its own descriptor.
    auto proc = found->second;
    proc(fd, mask);
}

// Sets the one repeating timer, replacing any earlier one. An interval of zero or less, or an
// empty procedure, just stops it.
void App::setTimer(std::chrono::microseconds interval, std::function<void()> proc) {
    if (timer_) Tcl_DeleteTimerHandler(timer_);
    timer_ = nullptr;
    interval_ = interval;
    timerCall_ = std::move(proc);
    armTimer();
}

void App::armTimer() {
    if (interval_.count() <= 0 || !timerCall_) return;
    // Tcl's timers count milliseconds: the interval is rounded up.
    const long ms = static_cast<long>((interval_.count() + 999) / 1000);
    // For example, 1500 microseconds become (1500 + 999) / 1000 = 2 ms, and 1 microsecond becomes
    // 1 ms rather than 0.
    timer_ = Tcl_CreateTimerHandler(static_cast<int>(ms), timerProc, this);
}

void App::timerProc(ClientData data) {
    auto *app = static_cast<App *>(data);
    // The token is spent once the timer fires, so it must not reach Tcl_DeleteTimerHandler.
    app->timer_ = nullptr;
    // The copy lets the procedure call setTimer, which overwrites timerCall_ while it runs. Arming
    // before the call means such a setTimer has the last word.
    auto proc = app->timerCall_;
    app->armTimer();
    if (proc) proc();
}

void App::mainLoop() {
    running_ = true;
    while (running_ && Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    running_ = false;
}

// Serves events until none is ready, without waiting. Handlers of all kinds run inside this call,
// so the caller's state may have changed when it returns.
void App::update() {
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {}
}

void App::showNow() {
    if (!main_) return;
    eval("update idletasks");
    Tk_MapWindow(main_);
    // The limit counts events, not time: each turn waits for one, and the loop ends once the
    // window is mapped or 2000 have been served.
    for (int i = 0; i < 2000 && !Tk_IsMapped(main_); i++) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    eval("update");
}

void App::setXErrorHandler(std::function<void(Display *, XErrorEvent *)> handler) {
    xErrorHandler_ = std::move(handler);
    // Tk's handler is installed once, for every error and request (-1 matches any); later calls
    // just swap the function. Before openFrame there is no display, and the function is only
    // stored.
    if (!xErrorToken_ && display_) xErrorToken_ = Tk_CreateErrorHandler(display_, -1, -1, -1, xErrorProc, this);
}

int App::xErrorProc(ClientData data, XErrorEvent *error) {
    auto *app = static_cast<App *>(data);
    if (app->xErrorHandler_) app->xErrorHandler_(app->display_, error);
    // Zero tells Tk that the error is dealt with, so its default handling does not run, even when
    // no function is set.
    return 0;
}

void App::setToolkitWarnings(bool on, const std::string &prefix) {
    warnings_ = on;
    warningPrefix_ = prefix;
    addCommands({{"vl::toolkitError", [this](const Words &words, std::string &) {
                      // Tcl calls the background error command with the message and an options
                      // dictionary; the message is words[1].
                      toolkitError(words.size() > 1 ? words[1] : "", false);
                      return TCL_OK;
                  }}});
    // Errors of scripts run from events (buttons, timers, bindings).
    eval("interp bgerror {} vl::toolkitError");
    ioErrorApp = this;
    XSetIOErrorHandler(ioErrorProc);
}

// Ordinary messages appear only while warnings are on. A fatal one is printed regardless and the
// call does not return.
void App::toolkitError(const std::string &message, bool fatal) {
    if (warnings_ || fatal) {
        fprintf(stderr, "%s %s\n", warningPrefix_.c_str(), message.c_str());
        fflush(stderr);
    }
    if (fatal) exit(1);
}

void App::bell(int volume) {
    if (!display_) return;
    XBell(display_, volume);
    // Without the flush the request could sit in Xlib's buffer until some later call sends it.
    XFlush(display_);
}

void nameWindow(Tk_Window window, const std::string &text) {
    if (!window) return;
    // Tk puts off making the X window, and until it exists there is no id to name.
    Tk_MakeWindowExist(window);
    XStoreName(Tk_Display(window), Tk_WindowId(window), text.c_str());
}

}  // namespace vl::tk
