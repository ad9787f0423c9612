// vintrebo: lists the Tk interpreters registered on an X display, removes
// entries by name or all those whose window is gone, and prints the live
// names for scripts. The exit status is the number of entries removed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "display/toolkit/tkipc.h"

namespace {

using namespace vl;

// Reads the registry property from the root window, walks its parsed entries and writes back those
// that stay. An entry is live if the server can still report attributes for its window. Entries to
// keep are gathered in one buffer, which replaces the property only if something was removed. When
// removal is asked for and -nograb is absent, the server stays grabbed from before the read until
// after the write, so no other client can change the registry in between. Once the display is
// open, each way out of main goes through finish.
constexpr long REGISTRY_UNITS = 100000;
// A name of exactly this many characters is still accepted; one more makes main give up before it
// opens the display.
constexpr size_t MAX_NAME_TEXT = 1023;

// hasDisplay and hasName record that a switch was given, which an empty text alone could not show.
// A nameLoc of 0 selects all live names.
struct Settings {
    std::string displayName;
    bool hasDisplay = false;
    std::string name;
    bool hasName = false;
    bool all = false, noGrab = false, info = false, verbose = false, debug = false;
    int nameLoc = 0;
};

void usage(const char *program) {
    fprintf(stderr, "%s: List or Remove Registered Tk Interpreters.\n", program);
    fprintf(stderr, " -display x11Name [$DISPLAY] X11 Server Name.\n");
    fprintf(stderr, " -name    tkName  [None]     Tk Interpreter Name\n");
    fprintf(stderr, " -all                        Remove All Bad Entries.\n");
    fprintf(stderr, " -nograb                     Suppress Server Grab.\n");
    fprintf(stderr, " -verb                       Verbose Mode ON.\n");
    fprintf(stderr, "Info Mode; Lists Interpreter Names to stdout:\n");
    fprintf(stderr, " -info                       Info Mode ON.\n");
    fprintf(stderr, " -n       nameLoc [0]        Nth Name to List, 0 for All.\n");
}

// The registry as read, up to and including its first pair of NULs, each
// NUL shown as '@'.
void dump(const std::string &value) {
    for (size_t i = 0; i < value.size(); i++) {
        fputc(value[i] ? value[i] : '@', stderr);
        // The test on i keeps value[i - 1] inside the text. The bytes a, NUL, NUL, b print as a@@
        // and stop there.
        if (!value[i] && i > 0 && !value[i - 1]) break;
    }
    fputc('\n', stderr);
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, ARGCHECK_ENV);
    if (flagLoc(argc, argv, "-help")) {
        usage(argv[0]);
        return -1;
    }
    Settings s;
    // A -display with no word after it is ignored, and the default display is used.
    if (int at = flagLoc(argc, argv, "-display"); at && at + 1 < argc) {
        s.displayName = getNthArg(argc, argv, at + 1);
        s.hasDisplay = true;
    }
    // The words up to the next flag are joined with single spaces, so -name wish #2 -verb looks
    // for "wish #2" without quotes. If nextFlag returns nothing beyond the -name position, the
    // name runs to the end of the command line.
    if (int at = flagLoc(argc, argv, "-name")) {
        int end = nextFlag(argc, argv, at + 1);
        if (end <= at) end = argc;
        for (int i = at + 1; i < end && i < argc; i++) {
            if (i > at + 1) s.name += ' ';
            s.name += getNthArg(argc, argv, i);
        }
        // Longer than any name an interpreter can hold: refused rather than
        // cut into another name.
        if (s.name.size() > MAX_NAME_TEXT) {
            fprintf(stderr, "Vintrebo Error: interpreter name longer than %zu characters.\n", MAX_NAME_TEXT);
            return -1;
        }
        s.hasName = true;
    }
    s.all = flagLoc(argc, argv, "-all") != 0;
    s.noGrab = flagLoc(argc, argv, "-nograb") != 0;
    s.info = flagLoc(argc, argv, "-info") != 0;
    intArgD(argc, argv, "-n", &s.nameLoc);
    if (flagLoc(argc, argv, "-verb")) s.verbose = true;
    if (flagLoc(argc, argv, "-noverb")) s.verbose = false;
    s.debug = flagLoc(argc, argv, "-dbg") != 0;

    // With a null name Xlib takes the display from the DISPLAY variable, which is why the error
    // text below falls back to it as well.
    Display *dpy = XOpenDisplay(s.hasDisplay ? s.displayName.c_str() : nullptr);
    if (!dpy) {
        const char *env = getenv("DISPLAY");
        fprintf(stderr, "Vintrebo Error Opening Display %s\n", s.hasDisplay ? s.displayName.c_str() : env ? env : "");
        return -1;
    }
    // A plain listing goes without the grab, which would hold up all other clients of the server.
    const bool grab = (s.hasName || s.all) && !s.noGrab;
    if (grab) XGrabServer(dpy);
    // Call this once and last, since it closes the display. XSync makes the server work through
    // the pending requests, including a property change, before the connection goes.
    auto finish = [&](int status) {
        if (grab) XUngrabServer(dpy);
        XSync(dpy, False);
        XCloseDisplay(dpy);
        return status;
    };

    Window root = RootWindow(dpy, DefaultScreen(dpy));
    Atom registry = XInternAtom(dpy, "InterpRegistry", False);
    auto value = readStringProperty(dpy, root, registry, REGISTRY_UNITS, false);
    if (!value) {
        if (s.verbose) fprintf(stderr, "Vintrebo Notice: no interpreters found.\n");
        return finish(0);
    }
    if (s.debug) {
        fprintf(stderr, "Vintrebo Initial Registry:\n ");
        dump(*value);
    }

    TalliedBuffer<char> kept;
    // The copy loop below checks no bounds: it relies on the parsed entries, each with one NUL,
    // fitting into the length of the property plus two bytes.
    if (!kept.allocate("vintrebo", static_cast<int64_t>(value->size()) + 2)) {
        fprintf(stderr, "Vintrebo Error allocating memory.\n");
        return finish(-1);
    }
    size_t keptLength = 0;
    int removed = 0, active = 0;
    auto entries = tkipc::parseRegistry(*value);

    // Asking about a window that is gone raises an X error, and the default Xlib handler would end
    // the program on it.
    XErrorHandler previous = XSetErrorHandler(handleWinError);
    for (const auto &entry : entries) {
        XWindowAttributes attributes;
        const bool live = XGetWindowAttributes(dpy, entry.window, &attributes) != 0;
        // Only live entries are counted, so with a dead entry followed by live A and live B, -n 2
        // prints B.
        if (s.info && live) {
            active++;
            if (s.nameLoc == 0 || s.nameLoc == active) printf("%s\n", entry.name.c_str());
        }
        if (!s.hasName && s.verbose)
            fprintf(stderr, "Window: %9lx  Status: %-7s  Name: %s\n", entry.window, live ? "Active" : "Defunct",
                    entry.name.c_str());
        // -all drops entries whose window is gone, while -name drops each entry of that name even
        // if it is live. With both switches, either reason is enough.
        if ((s.all && !live) || (s.hasName && entry.name == s.name)) {
            if (s.verbose) fprintf(stderr, "Vintrebo Removing Interpreter %s\n", entry.name.c_str());
            removed++;
            continue;
        }
        // The extra byte is the NUL that separates entries in the property, so keptLength counts
        // it too.
        memcpy(kept.get() + keptLength, entry.text.c_str(), entry.text.size() + 1);
        keptLength += entry.text.size() + 1;
    }
    // Errors still on their way must arrive while handleWinError is installed, so the sync comes
    // before the old handler returns.
    XSync(dpy, False);
    XSetErrorHandler(previous);

    if (s.debug) {
        fprintf(stderr, "Vintrebo Final Registry:\n ");
        dump(*value);
        if (removed) {
            fprintf(stderr, " %s\n", std::string(keptLength, '-').c_str());
            fprintf(stderr, "Vintrebo updating registry, length %zu.\n", keptLength);
        }
    }
    // A registry without entries is deleted rather than stored with length zero. If entries exist
    // and none was removed, the property is left untouched.
    if (entries.empty() || (removed && keptLength == 0)) {
        if (s.debug) fprintf(stderr, "Vintrebo removing property.\n");
        XDeleteProperty(dpy, root, registry);
    } else if (removed) {
        // Format 8 makes the length a count of bytes, with the NULs between names included.
        XChangeProperty(dpy, root, registry, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(kept.get()), static_cast<int>(keptLength));
    }
    fflush(stdout);
    return finish(removed);
}
