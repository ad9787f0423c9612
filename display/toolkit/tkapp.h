// The display programs' toolkit layer over Tk: one Tcl interpreter with Tk,
// the base frame, the command table that panels, keys and the link share,
// the compiled-in window scripts, and Tk's event loop as the notifier that
// also serves signals, descriptors (sockets, children's pipes) and interval
// timers.
//
// Windows are built by short Tcl scripts (display/toolkit/tcl/*.tcl, compiled in);
// their items call the program through the commands registered here. The
// drawing canvas is a Tk window that the program draws into with Xlib
// (display/toolkit/tkcanvas.h).
#pragma once

#include <tcl.h>
#include <tk.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vl::tk {

// The words of a command as texts, the command's name first.
using Words = std::vector<std::string>;

// A text as one word of a Tcl script, quoted as Tcl quotes a list element.
std::string tclWord(const std::string &word);

// A command of the program's table: takes the words, may set a result text
// and returns TCL_OK or TCL_ERROR.
using CommandProc = std::function<int(const Words &words, std::string &result)>;

struct Command {
    std::string name;
    CommandProc proc;
};

// The flags that the toolkit takes out of a program's arguments.
struct ToolkitFlags {
    std::string display;        // -display name
    std::string geometry;       // -geometry WxH+X+Y
    int width = 0, height = 0;  // -Ws width height
    int x = 0, y = 0;           // -Wp x y
    bool haveSize = false, havePosition = false;
};

// Takes the toolkit's own flags out of the argument list (shortening argc
// and argv). Only these exact words are taken: -display, -geometry, -Ws,
// -Wp; every other word stays for the program.
ToolkitFlags takeToolkitFlags(int *argc, char **argv);

class App {
public:
    // An interpreter for the program named `appName` (its Tcl name and the
    // name of its windows' class); null with a message when Tcl cannot be
    // started.
    static std::unique_ptr<App> create(const std::string &appName, ToolkitFlags flags);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Starts Tk and makes the base frame ".", labelled with the text. A
    // visual class other than -1 (X's class numbers, 0 StaticGray to 5
    // DirectColor) asks for a visual of that class and depth (0: the
    // deepest) with a colormap of its own. False with a message when the
    // display cannot be opened or no such visual exists.
    bool openFrame(const std::string &label, int visualClass = -1, int depth = 0);

    Tcl_Interp *interp() const { return interp_; }
    Display *display() const { return display_; }
    Tk_Window mainWindow() const { return main_; }
    const ToolkitFlags &flags() const { return flags_; }

    // Called with the Tk path of each top-level window as it is shown (the
    // pop-ups and notices), so that the program can give it its colormap.
    void onTopLevelShown(std::function<void(const std::string &path)> hook) { topLevelShown_ = std::move(hook); }
    void topLevelShown(const std::string &path);

    // Makes a Tk image of the name that shows the X pixmap as it is, pixel
    // for pixel (menus and labels show it like any image); the image owns
    // the pixmap from then on. False when the image cannot be made.
    bool pixmapImage(const std::string &name, Pixmap pixmap, int width, int height);

    // Registers the commands; a command whose name holds "::" goes into
    // that namespace, which is made when missing.
    void addCommands(const std::vector<Command> &commands);

    // Runs a script at global level. False with a message on standard
    // error (prefixed by the program's name) when it fails; the result
    // text goes to `result` when given.
    bool eval(const std::string &script, std::string *result = nullptr);

    // Runs one of the compiled-in window scripts by its file name
    // ("notice.tcl"); each runs at most once.
    bool source(const std::string &name);

    // A Tcl variable as text (empty when unset) and its setting.
    std::string getVar(const std::string &name) const;
    void setVar(const std::string &name, const std::string &value);

    // Signals delivered between events, never inside another callback.
    void watchSignals(std::initializer_list<int> signalNumbers, std::function<void(int)> handler);

    // A descriptor served whenever it is readable (or writable with
    // TCL_WRITABLE); handed back by unwatch.
    void watchFile(int fd, int mask, std::function<void(int fd, int mask)> proc);
    void unwatchFile(int fd);

    // Calls the procedure after the interval and then every interval; a
    // zero interval switches the timer off.
    void setTimer(std::chrono::microseconds interval, std::function<void()> proc);

    // Serves events until quit() or until the base frame is destroyed.
    void mainLoop();
    void quit() { running_ = false; }
    // Serves the events now pending, without waiting.
    void update();

    // Makes the base frame and its children appear now and waits until
    // they are mapped.
    void showNow();

    // The handler of X protocol errors that nothing more particular takes
    // (Tk's own handlers of the requests that expect an error come first).
    void setXErrorHandler(std::function<void(Display *display, XErrorEvent *error)> handler);

    // Toolkit errors. A recoverable one (a script run from an event that
    // failed) is written to standard error as the prefix, a blank and the
    // message, only while warnings are on; the loss of the display
    // connection always is, and ends the program with status 1.
    void setToolkitWarnings(bool on, const std::string &prefix = "(Lumsket)");
    bool toolkitWarnings() const { return warnings_; }
    // Reports a toolkit error; a fatal one ends the program.
    void toolkitError(const std::string &message, bool fatal);

    // Rings the bell of the frame's display.
    void bell(int volume);

    // Runs the procedure watching the descriptor (the notifier's entry).
    void serveFile(int fd, int mask);

private:
    struct FileWatch {
        App *app;
        int fd;
    };

    App(const std::string &appName, ToolkitFlags flags, Tcl_Interp *interp);
    void withdrawFromRegistry();
    static void timerProc(ClientData data);
    static void fileTrampoline(ClientData data, int mask);
    static int xErrorProc(ClientData data, XErrorEvent *error);
    void armTimer();

    std::string appName_;
    ToolkitFlags flags_;
    bool warnings_ = false;
    std::string warningPrefix_ = "(Lumsket)";
    Tcl_Interp *interp_ = nullptr;
    Tk_Window main_ = nullptr;
    Display *display_ = nullptr;
    bool running_ = false;
    std::map<std::string, bool> sourced_;
    std::vector<std::unique_ptr<CommandProc>> commands_;
    std::map<int, std::function<void(int, int)>> files_;
    std::map<int, std::unique_ptr<FileWatch>> fileWatches_;
    std::function<void(int)> signalHandler_;
    std::function<void(Display *, XErrorEvent *)> xErrorHandler_;
    std::function<void(const std::string &)> topLevelShown_;
    Tk_ErrorHandler xErrorToken_ = nullptr;
    std::chrono::microseconds interval_{0};
    std::function<void()> timerCall_;
    Tcl_TimerToken timer_ = nullptr;
};

// The compiled-in window script of that file name; null when there is none.
const char *embeddedScript(const std::string &name);

// Gives a Tk window's X window the text as its name, so that window-listing
// tools (and the tests) find an item by its label.
void nameWindow(Tk_Window window, const std::string &text);

}  // namespace vl::tk
