// The interpreter link over X window properties.
#include "display/toolkit/tkipc.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vl {

namespace {

// Registry reads while registering, unregistering or listing, and while
// sending; the pieces in which "Comm" values and replies are read (32-bit
// units).
constexpr long REGISTRY_UNITS = 100000;
constexpr long SEND_REGISTRY_UNITS = 0x20000;
// 0x20000 units are 524288 bytes for each read.
constexpr long COMM_UNITS = 0x20000;
// 4096 bytes for each read; a longer reply takes several.
constexpr long REPLY_UNITS = 1024;
constexpr long REPLY_POLL_USEC = 100000;

// valid is true only from a successful openTkIPC until the link is closed or opened anew. dpy and
// commWin are what handleTkIPC needs, while sendTkIPC also requires valid.
struct Link {
    Display *dpy = nullptr;
    Window rootWin = 0;
    Window commWin = 0;
    Atom commAtom = None;
    Atom interpAtom = None;
    Atom appNameAtom = None;
    Atom delWinAtom = None;
    std::string name;
    bool valid = false;
    int verbose = 0;
    int serial = 0;
};

// One link per process (see the header).
Link link;

// Xlib allocated the property data, so XFree must release it, not delete.
struct XFreeDeleter {
    void operator()(unsigned char *p) const {
        if (p) XFree(p);
    }
};

// Needs link.dpy and link.commWin set beforehand. False lets the server create an atom that
// doesn't exist yet.
void internAtoms() {
    link.commAtom = XInternAtom(link.dpy, "Comm", False);
    link.interpAtom = XInternAtom(link.dpy, "InterpRegistry", False);
    link.appNameAtom = XInternAtom(link.dpy, "TK_APPLICATION", False);
    link.delWinAtom = XInternAtom(link.dpy, "WM_DELETE_WINDOW", False);
    Atom protocols = XInternAtom(link.dpy, "WM_PROTOCOLS", False);
    // Format 32 data is passed to Xlib as an array of longs, which is why the Atom can be handed
    // over directly whatever the size of a long.
    if (protocols != None && link.commWin)
        XChangeProperty(link.dpy, link.commWin, protocols, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&link.delWinAtom), 1);
}

// The length goes along explicitly, so the NUL separators inside records and registry values are
// stored like any other byte.
void changeString(Display *display, Window w, Atom property, int mode, const std::string &bytes) {
    XChangeProperty(display, w, property, XA_STRING, 8, mode, reinterpret_cast<const unsigned char *>(bytes.data()),
                    static_cast<int>(bytes.size()));
}
void changeString(Window w, Atom property, int mode, const std::string &bytes) {
    changeString(link.dpy, w, property, mode, bytes);
}

// Appends to another client's window, which may be gone: the error that
// would bring is ignored, and the handler stays until the request is done.
// The connection is the caller's: a script may close the link (the
// program quitting) before its own answer goes out.
void appendToPeer(Display *display, Atom comm, Window w, const std::string &bytes) {
    XErrorHandler previous = XSetErrorHandler(handleIPCError);
    changeString(display, w, comm, PropModeAppend, bytes);
    XSync(display, False);
    XSetErrorHandler(previous);
}

// Removes the first entry carrying the registered name; the caller holds
// the grab.
void removeOwnEntry() {
    // An empty optional stands for both an absent registry and one of another type; the block
    // below tells them apart.
    auto value = readStringProperty(link.dpy, link.rootWin, link.interpAtom, REGISTRY_UNITS, false);
    if (!value) {
        // Absent: nothing to do; present with another type: unusable.
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *p = nullptr;
        // A length of 0 fetches the type without any data.
        if (XGetWindowProperty(link.dpy, link.rootWin, link.interpAtom, 0, 0, False, AnyPropertyType, &type, &format,
                               &n, &after, &p) == Success &&
            type != None)
            XDeleteProperty(link.dpy, link.rootWin, link.interpAtom);
        if (p) XFree(p);
        return;
    }
    for (const auto &entry : tkipc::parseRegistry(*value)) {
        if (entry.name != link.name) continue;
        // The extra 1 takes the entry's NUL along, and min covers a last entry without one. For
        // "1a foo", NUL, "2b bar", NUL, removing foo cuts bytes 0 to 6 and leaves the second entry
        // intact.
        size_t end = std::min(value->size(), entry.offset + entry.text.size() + 1);
        std::string shortened = value->substr(0, entry.offset) + value->substr(end);
        changeString(link.rootWin, link.interpAtom, PropModeReplace, shortened);
        return;
    }
}

// The atoms, the root window and the serial stay. The serial goes on counting, so a link opened
// later doesn't reuse the numbers of earlier sends.
void forgetLink() {
    link.dpy = nullptr;
    link.commWin = 0;
    link.name.clear();
    link.valid = false;
}

}  // namespace

// An absent property, another type or another format gives nullopt; a present but empty string
// gives an empty text. At most maxUnits * 4 bytes come back.
std::optional<std::string> readStringProperty(Display *display, Window window, Atom property, long maxUnits,
                                              bool deleteIt) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int rc = XGetWindowProperty(display, window, property, 0, maxUnits, deleteIt ? True : False, XA_STRING, &type,
                                &format, &count, &after, &data);
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (rc != Success || type != XA_STRING || format != 8) return std::nullopt;
    if (!data) return std::string();
    return std::string(reinterpret_cast<const char *>(data), count);
}

// Reads a value piece by piece, up to maxBytes. Past that limit the loop goes on reading without
// keeping anything, because the server deletes the property only with the read that reaches its
// end. nullopt means that not even the first piece could be read.
std::optional<WholeProperty> readWholeStringProperty(Display *display, Window window, Atom property, long pieceUnits,
                                                     bool deleteIt, size_t maxBytes) {
    WholeProperty value;
    // Another client replacing the value under the reads makes a later
    // offset fail: what was read so far is kept, and the error costs nothing.
    XErrorHandler previous = XSetErrorHandler(handleIPCError);
    bool found = false;
    for (long offset = 0;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const int rc = XGetWindowProperty(display, window, property, offset, pieceUnits, deleteIt ? True : False,
                                          XA_STRING, &type, &format, &count, &after, &data);
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (rc != Success || type != XA_STRING || format != 8) {
            // A value of another type is never read, and every record
            // appended to it fails: it would end the link for good.
            if (rc == Success && type != None && deleteIt) XDeleteProperty(display, window, property);
            break;
        }
        found = true;
        // The kept data never exceeds maxBytes, so this can't wrap below zero.
        const size_t room = maxBytes - value.data.size();
        if (count > room) value.whole = false;
        if (data) value.data.append(reinterpret_cast<const char *>(data), std::min<size_t>(count, room));
        // The piece that reaches the end is the one that deletes.
        if (after == 0 || count == 0) break;
        // Offsets count 32-bit units and count is in bytes. A piece with more behind it is full,
        // so 4096 bytes advance the offset by exactly 1024.
        offset += static_cast<long>(count / 4);
    }
    XSetErrorHandler(previous);
    if (!found) return std::nullopt;
    return value;
}

// Xlib's default error handler ends the program. These let a request to a vanished window fail
// quietly, and Xlib ignores the value they return.
int handleWinError(Display *, XErrorEvent *) { return 0; }
int handleIPCError(Display *, XErrorEvent *) { return 0; }

bool tkIPCRegistered() { return link.valid; }
const std::string &tkIPCName() { return link.name; }

// Registers the window under the first free name and returns 0, or 1 when each try fails. A link
// that is already registered gives up its old entry first, so the process holds one name at a
// time.
int openTkIPC(const char *name, Display *display, Window commWin, int *serial, std::string *registeredName,
              int verbose) {
    if (serial) *serial = 0;
    if (registeredName) registeredName->clear();
    link.verbose = verbose;
    // Must come before link.dpy and link.name are overwritten, since removeOwnEntry works from
    // them.
    if (link.valid && link.dpy) {
        XGrabServer(link.dpy);
        removeOwnEntry();
        XUngrabServer(link.dpy);
        XFlush(link.dpy);
    }

    link.dpy = display;
    link.commWin = commWin;
    link.rootWin = RootWindow(display, DefaultScreen(display));
    link.valid = false;
    link.name.clear();
    internAtoms();

    const std::string request = name ? name : "";
    // The grab makes reading the registry, choosing a name and writing the entry one step;
    // otherwise two programs starting together could both find the same name free.
    XGrabServer(display);
    auto value = readStringProperty(display, link.rootWin, link.interpAtom, REGISTRY_UNITS, false);
    std::vector<tkipc::RegistryEntry> entries;
    if (value) entries = tkipc::parseRegistry(*value);

    std::string chosen;
    int chosenN = 0;
    for (int n = 1; n <= tkipc::MAX_TRIES && chosenN == 0; n++) {
        std::string candidate = tkipc::candidateName(request, n);
        // candidateName returns an empty text for a name that is too long. That try is skipped,
        // whereas an empty request is itself a valid candidate.
        if (candidate.empty() && !request.empty()) continue;
        bool taken = false;
        for (const auto &entry : entries)
            if (entry.name == candidate) {
                taken = true;
                break;
            }
        if (!taken) {
            chosen = candidate;
            chosenN = n;
        }
    }
    // No try succeeded. The old entry is already gone by now, so the link is cleared as a whole.
    if (chosenN == 0) {
        XUngrabServer(display);
        XFlush(display);
        forgetLink();
        return 1;
    }

    const std::string entry = tkipc::registryEntryText(commWin, chosen);
    // A well-formed registry gets the entry appended; an unreadable one is
    // replaced, and one whose entries are followed by stray bytes is
    // rewritten with its entries, so that the new entry is never hidden
    // behind them.
    if (!value) {
        changeString(link.rootWin, link.interpAtom, PropModeReplace, entry);
    } else if (tkipc::joinRegistry(entries) == *value) {
        changeString(link.rootWin, link.interpAtom, PropModeAppend, entry);
    } else {
        changeString(link.rootWin, link.interpAtom, PropModeReplace, tkipc::joinRegistry(entries) + entry);
    }
    link.name = chosen;
    link.valid = true;
    // The number of the try that succeeded: 1 for the plain name, 2 for "demo #2".
    if (serial) *serial = chosenN;
    if (registeredName) *registeredName = chosen;
    // Tk's own send reads this property on a registered window to check that the registry entry
    // still belongs to it.
    changeString(commWin, link.appNameAtom, PropModeReplace, chosen + std::string(1, '\0'));
    XUngrabServer(display);
    XFlush(display);
    return 0;
}

// Repeated calls do no harm: once valid is false, only the fields are cleared again.
int closeTkIPC() {
    if (link.valid && link.dpy) {
        XGrabServer(link.dpy);
        removeOwnEntry();
        XUngrabServer(link.dpy);
        // Waits for the server, so the entry is gone from the registry when this returns, even if
        // the caller closes the display next.
        XSync(link.dpy, False);
    }
    forgetLink();
    return 0;
}

// Works on any display without an open link and leaves the link's state alone. Unlike
// removeOwnEntry it drops every entry of that name, and it writes only when the value changes.
int removeRegistryName(Display *display, const std::string &name) {
    if (!display) return 1;
    const Window root = RootWindow(display, DefaultScreen(display));
    const Atom registry = XInternAtom(display, "InterpRegistry", False);
    XGrabServer(display);
    if (auto value = readStringProperty(display, root, registry, REGISTRY_UNITS, false)) {
        std::vector<tkipc::RegistryEntry> kept;
        for (auto &entry : tkipc::parseRegistry(*value))
            if (entry.name != name) kept.push_back(std::move(entry));
        const std::string shortened = tkipc::joinRegistry(kept);
        if (shortened != *value)
            XChangeProperty(display, root, registry, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(shortened.data()),
                            static_cast<int>(shortened.size()));
    }
    XUngrabServer(display);
    XFlush(display);
    return 0;
}

// True when access control is on and the host list holds nothing but localuser and localgroup
// entries; an empty list passes too.
bool xServerSecure(Display *display) {
    int count = 0;
    Bool enabled = False;
    XHostAddress *hosts = XListHosts(display, &count, &enabled);
    // Only local users and groups may stand in the host list: any other
    // entry admits clients from elsewhere.
    bool secure = enabled;
    for (int i = 0; secure && hosts && i < count; i++) {
        if (hosts[i].family != FamilyServerInterpreted) {
            secure = false;
            break;
        }
        // A server-interpreted address is a pair of type and value. The type comes with its
        // length, so the string is built from that and not from a terminating NUL.
        const auto *address = reinterpret_cast<const XServerInterpretedAddress *>(hosts[i].address);
        const std::string type(address->type, static_cast<size_t>(address->typelength));
        secure = type == "localuser" || type == "localgroup";
    }
    if (hosts) XFree(hosts);
    return secure;
}

// Takes the whole "Comm" value, runs its scripts in order and answers each sender. The result is
// the status of the last command handled, 0 when there was none to run, and 1 when there is no
// link, nothing to read or the scripts are refused.
int handleTkIPC(const TkIPCCallback &handler) {
    if (!link.dpy || !link.commWin) return 1;
    // Held for the answers: a script may close the link (the program
    // quitting), and its sender still gets its answer.
    Display *const display = link.dpy;
    const Atom comm = link.commAtom;
    // Reading also deletes, so records appended afterwards form a new value and bring a property
    // event of their own.
    auto value = readWholeStringProperty(display, link.commWin, comm, COMM_UNITS, true, COMM_MAX_BYTES);
    if (!value) {
        XFlush(display);
        return 1;
    }
    tkipc::CommContent content = tkipc::parseComm(value->data);
    if (content.olderResult && link.verbose)
        fprintf(stderr, "Tk Handler got Tk Result %s\n", content.olderResult->c_str());
    // An older command is always answered. A newer one is answered only when it names a window and
    // a nonzero serial; without them its sender expects no reply.
    auto answer = [&](const tkipc::ReceivedCommand &command, const std::optional<std::string> &result, int status) {
        if (command.older)
            appendToPeer(display, comm, command.window, tkipc::olderResultRecord(command.serial, result, status));
        else if (command.window && command.serial)
            appendToPeer(display, comm, command.window,
                         tkipc::resultRecord(result ? *result : "okay", command.serial, status));
    };

    // A script may run shell commands: while any client of the server may
    // have sent it, none is run, and each sender is told why.
    bool anyScript = false;
    for (const auto &command : content.commands) anyScript = anyScript || command.hasScript;
    // Listing the hosts takes a round trip, so it is done only when there is a script to run.
    if (anyScript && !xServerSecure(display)) {
        fprintf(stderr, "%s Error: X server access control is off; received script refused.\n",
                link.name.empty() ? "Tk IPC" : link.name.c_str());
        for (const auto &command : content.commands)
            if (command.older || command.hasScript) answer(command, REFUSED_TEXT, 1);
        XFlush(display);
        return 1;
    }

    int status = 0;
    for (const auto &command : content.commands) {
        if (!command.hasScript && !command.older) continue;
        std::optional<std::string> result;
        // Both conditions count: a script without its closing NUL still runs when the value was
        // read whole.
        if (!value->whole && command.cut) {
            // Only the first part of a value this long was kept: its last
            // script is not whole and is not run.
            fprintf(stderr, "%s Error: %s\n", link.name.empty() ? "Tk IPC" : link.name.c_str(), TOO_LONG_TEXT);
            status = 1;
            answer(command, TOO_LONG_TEXT, status);
            continue;
        }
        // An older command without a bar has no script. It gets status 1, and with no result text
        // its answer is "1".
        status = command.hasScript ? handler(command.script, result) : 1;
        answer(command, result, status);
    }
    XFlush(display);
    return status;
}

// A reply is waited for only when reply is given and the time-out isn't 0; a negative time-out
// waits without limit.
int sendTkIPC(const char *target, const char *script, std::string *reply, int timeOutSec) {
    // Counted before use, so the first send carries 1. A serial of 0 would tell handleTkIPC that
    // no answer is wanted.
    ++link.serial;
    if (reply) reply->clear();
    if (!link.valid || !link.dpy) {
        fprintf(stderr, "SendTkIPC Error: IPC has not been initialized.\n");
        return 1;
    }
    auto value = readStringProperty(link.dpy, link.rootWin, link.interpAtom, SEND_REGISTRY_UNITS, false);
    if (!value) {
        fprintf(stderr, "SendTkIPC Error: no interpreters found.\n");
        return 1;
    }
    const std::string targetName = target ? target : "";
    const std::string text = script ? script : "";
    for (const auto &entry : tkipc::parseRegistry(*value)) {
        // Only the first entry of that name receives the record, as the loop ends after it.
        if (entry.name != targetName) continue;
        const std::string record = tkipc::commandRecord(link.commWin, link.serial, targetName, text);
        if (link.verbose)
            fprintf(stderr, "Send %lx %s -> %lx %s: %s\n", link.commWin, link.name.c_str(), entry.window,
                    targetName.c_str(), text.c_str());
        appendToPeer(link.dpy, link.commAtom, entry.window, record);
        break;
    }
    XSync(link.dpy, False);

    if (reply && timeOutSec != 0) {
        long waited = 0;
        XEvent event;
        // The check doesn't block, so the loop sleeps a tenth of a second between tries. With a
        // time-out of 1 the tenth sleep reaches exactly 1000000, which isn't over the limit, and
        // the eleventh ends the wait with 1.
        while (!XCheckWindowEvent(link.dpy, link.commWin, PropertyChangeMask, &event)) {
            usleep(REPLY_POLL_USEC);
            waited += REPLY_POLL_USEC;
            if (timeOutSec > 0 && waited > timeOutSec * 1000000L) return 1;
        }
        auto answer = readWholeStringProperty(link.dpy, link.commWin, link.commAtom, REPLY_UNITS, true, COMM_MAX_BYTES);
        if (answer) *reply = answer->data.substr(0, answer->data.find('\0'));
        if (link.verbose) fprintf(stderr, "TkSend got reply: %s\n", reply->c_str());
    }
    XSync(link.dpy, False);
    return 0;
}

// Lists the names whose windows still exist, leaving out omit. Dead entries are only passed over;
// the registry isn't changed.
int getTkIPCList(Display *display, std::vector<std::string> *names, const char *omit, int grab) {
    if (names) names->clear();
    if (!display || !names) return 1;
    if (grab) XGrabServer(display);
    Window root = link.dpy == display && link.rootWin ? link.rootWin : RootWindow(display, DefaultScreen(display));
    Atom registry = XInternAtom(display, "InterpRegistry", False);
    auto value = readStringProperty(display, root, registry, REGISTRY_UNITS, false);
    if (value) {
        // Asking about a dead window raises an X error that would otherwise end the program. With
        // it ignored, XGetWindowAttributes just returns 0.
        XErrorHandler previous = XSetErrorHandler(handleWinError);
        for (const auto &entry : tkipc::parseRegistry(*value)) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, entry.window, &attributes)) continue;
            if (omit && entry.name == omit) continue;
            names->push_back(entry.name);
        }
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    if (grab) {
        XUngrabServer(display);
        XFlush(display);
    }
    return 0;
}

// The window is never mapped here; it exists to carry properties. The caller passes it on to
// openTkIPC as commWin.
Window createIPCWin(Display *display) {
    Window root = RootWindow(display, DefaultScreen(display));
    link.rootWin = root;
    if (!root) {
        fprintf(stderr, "SendTkIPC IPC Error Finding Root Window.\n");
        return 0;
    }
    Window w = XCreateSimpleWindow(display, root, 0, 0, 100, 100, 1, 0, 0);
    if (!w) return 0;
    XSetWindowAttributes attributes;
    // Tells a window manager to leave this window alone.
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, w, CWOverrideRedirect, &attributes);
    return w;
}

// ---- Texts ------------------------------------------------------------------
namespace tkipc {

namespace {

// strtoul stops at the first character that isn't a hex digit, so "1a00003 demo" gives 0x1a00003.
unsigned long hexValue(const std::string &text, size_t from = 0) {
    if (from >= text.size()) return 0;
    return strtoul(text.c_str() + from, nullptr, 16);
}

}  // namespace

// Splits the value at its NULs. "1a foo", NUL, "2b bar", NUL gives entries at offsets 0 and 7, and
// removeOwnEntry cuts by those offsets.
std::vector<RegistryEntry> parseRegistry(std::string_view data) {
    std::vector<RegistryEntry> entries;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\0', pos);
        if (end == std::string_view::npos) end = data.size();
        // An empty entry ends the list; whatever follows isn't parsed. openTkIPC notices this
        // because the joined entries then differ from the value.
        if (end == pos) break;
        RegistryEntry entry;
        entry.offset = pos;
        entry.text = std::string(data.substr(pos, end - pos));
        entry.window = hexValue(entry.text);
        size_t blank = entry.text.find(' ');
        // Only the first blank separates, so a name such as "demo #2" keeps its own. An entry
        // without a blank has an empty name.
        if (blank != std::string::npos) entry.name = entry.text.substr(blank + 1);
        entries.push_back(std::move(entry));
        pos = end + 1;
    }
    return entries;
}

// Ends each entry with a NUL, so the result equals the parsed value only if that value was well
// formed.
std::string joinRegistry(const std::vector<RegistryEntry> &entries) {
    std::string value;
    for (const auto &entry : entries) {
        value += entry.text;
        value += '\0';
    }
    return value;
}

std::string registryEntryText(unsigned long window, std::string_view name) {
    char head[32];
    // 32 bytes suffice: a 64-bit window id takes 16 hex digits, plus the blank and the NUL.
    snprintf(head, sizeof head, "%lx ", window);
    std::string text = head;
    text += name;
    text += '\0';
    return text;
}

// Accepts a text with exactly one % that begins an int conversion with optional flags, width and
// precision: "demo%02d" passes, while "%s", "%ld", "%*d" and "%%" don't. formatNamePattern depends
// on this, since it passes one int.
bool isNamePattern(const std::string &text) {
    size_t at = text.find('%');
    if (at == std::string::npos || text.find('%', at + 1) != std::string::npos) return false;
    size_t i = at + 1;
    while (i < text.size() && strchr("-+ #0", text[i])) i++;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) i++;
    if (i < text.size() && text[i] == '.') {
        i++;
        while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) i++;
    }
    // strchr also finds the terminating NUL of its list, so a NUL in the text has to be excluded
    // separately.
    return i < text.size() && strchr("diouxX", text[i]) && text[i] != '\0';
}

std::string formatNamePattern(const std::string &pattern, int n) {
    if (!isNamePattern(pattern)) return pattern;
    // The single conversion reads an int, so the text is a safe format.
    int length = snprintf(nullptr, 0, pattern.c_str(), n);
    if (length < 0) return pattern;
    // snprintf needs room for a NUL that its returned length leaves out; the resize below drops it
    // again.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    snprintf(out.data(), out.size(), pattern.c_str(), n);
    out.resize(static_cast<size_t>(length));
    return out;
}

// For "demo" the tries are "demo", "demo #2", "demo #3"; for "demo%02d" they are "demo01",
// "demo02". A pattern is thus numbered from the first try on.
std::string candidateName(const std::string &request, int n) {
    std::string candidate;
    if (isNamePattern(request))
        candidate = formatNamePattern(request, n);
    else if (n == 1)
        candidate = request;
    else
        candidate = request + " #" + std::to_string(n);
    if (candidate.size() > static_cast<size_t>(MAX_NAME)) return std::string();
    return candidate;
}

// Builds NUL, "c", NUL and then the options, each ended by a NUL. The leading NUL marks the newer
// format for parseComm and sets the record off from one appended before it. The window is written
// in hex but the serial in decimal.
std::string commandRecord(unsigned long window, int serial, std::string_view target, std::string_view script) {
    char head[64];
    snprintf(head, sizeof head, "-r %lx %d", window, serial);
    std::string record;
    record += '\0';
    record += 'c';
    record += '\0';
    record += head;
    record += '\0';
    record += "-n ";
    record += target;
    record += '\0';
    record += "-s ";
    record += script;
    record += '\0';
    // The second NUL leaves an empty string after the options, which ends parseComm's option loop.
    record += '\0';
    return record;
}

std::string resultRecord(std::string_view result, int serial, int status) {
    std::string record;
    record += '\0';
    record += 'r';
    record += '\0';
    // A script that failed answers with Tcl's error code, so that the
    // sender's send raises the message as an error.
    if (status != 0) {
        // Any nonzero status is sent as 1.
        record += "-c 1";
        record += '\0';
    }
    record += "-r ";
    record += result;
    record += '\0';
    record += "-s " + std::to_string(serial);
    record += '\0';
    return record;
}

// Serial 10 with no result and status 1 gives "R a 0 1" and a NUL. The serial is in hex, as in the
// older command.
std::string olderResultRecord(int serial, const std::optional<std::string> &result, int status) {
    char head[64];
    snprintf(head, sizeof head, "R %x %d ", static_cast<unsigned>(serial), 0);
    std::string record = head;
    record += result ? *result : std::to_string(status);
    record += '\0';
    return record;
}

// The first byte decides the format: C for an older command, R for an older result, NUL for newer
// records; anything else gives empty content. An older value yields one command, a newer one can
// hold several.
CommContent parseComm(std::string_view data) {
    CommContent content;
    if (data.empty()) return content;
    if (data[0] == 'C') {
        // Older command: the window and the serial in hex, the script after
        // the first bar, up to the NUL.
        const size_t nul = data.find('\0');
        // For "C1a 5|ls" and a NUL the text is "1a 5|ls": window 0x1a, serial 5, script "ls".
        std::string_view text = data.substr(1, nul == std::string_view::npos ? data.size() - 1 : nul - 1);
        ReceivedCommand command;
        command.older = true;
        command.cut = nul == std::string_view::npos;
        std::string head(text.substr(0, text.find('|')));
        char *end = nullptr;
        command.window = strtoul(head.c_str(), &end, 16);
        // Continues where the window's digits ended; strtoul skips the blank between the two
        // numbers.
        command.serial = static_cast<int>(strtoul(end, nullptr, 16));
        size_t bar = text.find('|');
        if (bar != std::string_view::npos) {
            command.hasScript = true;
            command.script = std::string(text.substr(bar + 1));
        }
        content.commands.push_back(std::move(command));
        return content;
    }
    if (data[0] == 'R') {
        size_t nul = data.find('\0');
        content.olderResult = std::string(data.substr(0, nul));
        return content;
    }
    if (data[0] != '\0') return content;

    auto stringAt = [&](size_t pos) {
        size_t end = data.find('\0', pos);
        if (end == std::string_view::npos) end = data.size();
        return data.substr(pos, end - pos);
    };
    size_t pos = 1;
    while (pos < data.size()) {
        std::string_view s = stringAt(pos);
        pos += s.size() + 1;
        // Anything but a command's "c" is passed over one string at a time, including result
        // records with their options and the empty strings between records.
        if (s != "c") continue;
        ReceivedCommand command;
        while (pos < data.size()) {
            std::string_view option = stringAt(pos);
            // Leaves pos on the string that isn't an option, so the outer loop looks at it again
            // and can find the next record's "c".
            if (option.empty() || option[0] != '-') break;
            // Moves on before the option is examined, so those not handled here, such as -n, are
            // skipped.
            pos += option.size() + 1;
            if (option.substr(0, 3) == "-r ") {
                std::string text(option.substr(3));
                char *end = nullptr;
                command.window = strtoul(text.c_str(), &end, 16);
                command.serial = static_cast<int>(strtol(end, nullptr, 10));
            } else if (option.substr(0, 3) == "-s ") {
                command.hasScript = true;
                command.script = std::string(option.substr(3));
                // pos has stepped over the script's NUL. If that NUL is the last byte, pos equals
                // data.size(); if the data ended without one, pos is one greater and the script
                // counts as cut.
                command.cut = pos > data.size();
            }
        }
        content.commands.push_back(std::move(command));
    }
    return content;
}

}  // namespace tkipc

}  // namespace vl
