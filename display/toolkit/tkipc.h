// The link to Tcl interpreters over X window properties: registration under
// a name in the root window's "InterpRegistry" property, scripts received in
// the "Comm" property of the communication window and answered with result
// records, and scripts appended to the "Comm" properties of other registered
// interpreters. Interpreters of the shell (through their own send command),
// display instances and carmudet are the peers.
//
// The link is one per process: an X connection has one registry entry per
// program, so its state lives here and not in any instance record.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Runs one received script. The status goes back to the caller of
// handleTkIPC; a result text set here is sent back to the sender, no text
// answers "okay".
using TkIPCCallback = std::function<int(const std::string &script, std::optional<std::string> &result)>;

// Registers the communication window under the name or name pattern (one
// '%' formatted with 1..32, otherwise the name itself and then "name #2"
// .. "name #32"). 0 registered, 1 when all 32 names are taken. serial gets
// the attempt that succeeded, registeredName the name (empty on failure).
int openTkIPC(const char *name, Display *display, Window commWin, int *serial, std::string *registeredName,
              int verbose);

// Removes this program's entry when registered, then forgets display,
// window and name.
int closeTkIPC();

// Reads and deletes the own "Comm" property, whatever its length, and runs
// its scripts, each once. 1 when there is no readable value, or when the X
// server's access control is off (or admits other hosts): then no script
// runs, a message goes to standard error and each sender gets the error
// REFUSED_TEXT. Otherwise the status of the last script run (0 when none
// ran). Of a value over COMM_MAX_BYTES only that much is kept: the script
// cut there is not run and its sender gets the error TOO_LONG_TEXT.
int handleTkIPC(const TkIPCCallback &handler);
inline constexpr const char *REFUSED_TEXT = "X server insecure (must use xauth-style authorization); command ignored";
inline constexpr size_t COMM_MAX_BYTES = size_t{64} << 20;
inline constexpr const char *TOO_LONG_TEXT = "script too long for the display (over 64 MiB); command ignored";

// Whether only this user's clients can reach the display: access control
// on, and no host but local users and groups in its list.
bool xServerSecure(Display *display);

// Appends the script to the "Comm" property of the interpreter registered
// as target. With a reply place and a time-out other than 0 it waits for a
// reply (a negative time-out waits without limit). 0 done (also when the
// target is not registered), 1 on failure or time-out.
int sendTkIPC(const char *target, const char *script, std::string *reply, int timeOutSec);

// The names of the live registered interpreters in registry order, leaving
// out `omit` (may be null). 0 done (an absent or malformed registry gives
// an empty list), 1 without a display.
int getTkIPCList(Display *display, std::vector<std::string> *names, const char *omit, int grab);

// An unmapped override-redirect window for a program without one of its
// own; 0 on failure.
Window createIPCWin(Display *display);

// X error handlers that ignore every error.
int handleWinError(Display *display, XErrorEvent *error);
int handleIPCError(Display *display, XErrorEvent *error);

// A STRING format 8 property's value, read from offset 0 up to maxUnits
// 32-bit units (deleting it when asked); none when the read fails or the
// value has another type or format (an absent property included).
std::optional<std::string> readStringProperty(Display *display, Window window, Atom property, long maxUnits,
                                              bool deleteIt);

// The whole value of a STRING format 8 property, read from offset 0 in
// pieces of pieceUnits 32-bit units until none remain. The X server deletes
// a property only when a read reaches its end, so with deleteIt the last
// piece deletes it in the same request, and bytes that a sender appends
// between the pieces are read too. Bytes past maxBytes are read but not
// kept, and `whole` is false. None when the first read fails or the value
// has another type or format (an absent property included); with deleteIt
// a value of another type or format is deleted too.
struct WholeProperty {
    std::string data;
    bool whole = true;
};
std::optional<WholeProperty> readWholeStringProperty(Display *display, Window window, Atom property, long pieceUnits,
                                                     bool deleteIt, size_t maxBytes);

// Takes every entry registered under the name out of the registry (under
// a server grab); 0 done, 1 without a display.
int removeRegistryName(Display *display, const std::string &name);

// Whether this process is registered, and under which name.
bool tkIPCRegistered();
const std::string &tkIPCName();

// ---- Record and registry texts (no X needed) --------------------------------
namespace tkipc {

inline constexpr int MAX_NAME = 63;
inline constexpr int MAX_TRIES = 32;

// One registry entry: the window id read from its hexadecimal start, the
// name after its first blank (empty without a blank) and the entry's text.
struct RegistryEntry {
    size_t offset = 0;  // where the entry starts in the value
    unsigned long window = 0;
    std::string name;
    std::string text;
};

// The entries of a registry value, up to an empty entry or the end of the
// data; a last entry without its NUL ends at the end of the data.
std::vector<RegistryEntry> parseRegistry(std::string_view data);

// The registry value made of entries, each with its NUL.
std::string joinRegistry(const std::vector<RegistryEntry> &entries);

// "%x %s" with its NUL.
std::string registryEntryText(unsigned long window, std::string_view name);

// The n-th name tried for a request (n from 1 to 32); empty when it would
// be longer than MAX_NAME.
std::string candidateName(const std::string &request, int n);

// Whether the text is a name pattern: exactly one '%', which starts an
// integer conversion. Only such a pattern is ever formatted.
bool isNamePattern(const std::string &text);

// The pattern formatted with n, or the text itself when it is no pattern.
std::string formatNamePattern(const std::string &pattern, int n);

// The command record sent to a peer and the result record of an answer.
std::string commandRecord(unsigned long window, int serial, std::string_view target, std::string_view script);
// A non-zero status marks the result as an error (Tcl code 1).
std::string resultRecord(std::string_view result, int serial, int status = 0);

// One command found in a "Comm" value.
struct ReceivedCommand {
    bool older = false;  // 'C' form
    bool hasScript = false;
    std::string script;
    bool cut = false;  // the value ended inside the script
    unsigned long window = 0;
    int serial = 0;
};

// What a "Comm" value asks: its commands in order, and for an older result
// ('R' form) its text.
struct CommContent {
    std::vector<ReceivedCommand> commands;
    std::optional<std::string> olderResult;
};
CommContent parseComm(std::string_view data);

// The older form's answer: "R %x %d %s" (or the status when no text).
std::string olderResultRecord(int serial, const std::optional<std::string> &result, int status);

}  // namespace tkipc

}  // namespace vl
