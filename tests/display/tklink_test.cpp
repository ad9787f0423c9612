// The link under a private X server: registration in the registry, records
// read and answered, and the exchange with Tk's own send in wish.
// GoogleTest comes before Xlib, whose macros (None, Bool, Status) would
// clash with its names.
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "display/toolkit/tkipc.h"
#include "testutil.h"
#include "tkpeer.h"
#include "xdisplay.h"

namespace {

using namespace std::string_literals;
using namespace vl;

// A connection to a private server with a registered-able window.
class LinkTest : public vltest::XServerTest {
protected:
    void SetUp() override {
        vltest::XServerTest::SetUp();
        if (HasFatalFailure()) return;
        root = DefaultRootWindow(dpy);
        registry = XInternAtom(dpy, "InterpRegistry", False);
        comm = XInternAtom(dpy, "Comm", False);
        win = createIPCWin(dpy);
        ASSERT_NE(win, 0ul);
    }
    void TearDown() override {
        closeTkIPC();
        vltest::XServerTest::TearDown();
    }

    void setRegistry(const std::string &bytes) {
        XChangeProperty(dpy, root, registry, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(dpy, False);
    }
    std::optional<std::string> registryValue() { return readStringProperty(dpy, root, registry, 100000, false); }
    std::string hex(Window w) {
        char text[32];
        snprintf(text, sizeof text, "%lx", w);
        return text;
    }

    Window root = 0, win = 0;
    Atom registry = None, comm = None;
};

TEST_F(LinkTest, RegistrationTakesTheFirstFreeName) {
    Window other = createIPCWin(dpy);
    const std::string h = hex(other);
    setRegistry(h + " disp001\0"s + h + " lumsket\0"s);

    int serial = 0;
    std::string name;
    ASSERT_EQ(openTkIPC("disp%03d", dpy, win, &serial, &name, 0), 0);
    EXPECT_EQ(name, "disp002");
    EXPECT_EQ(serial, 2);
    EXPECT_EQ(*registryValue(), h + " disp001\0"s + h + " lumsket\0"s + hex(win) + " disp002\0"s);
    EXPECT_EQ(readStringProperty(dpy, win, XInternAtom(dpy, "TK_APPLICATION", False), 100, false), "disp002\0"s);

    // Registering again replaces the old entry: one entry per process.
    ASSERT_EQ(openTkIPC("lumsket", dpy, win, &serial, &name, 0), 0);
    EXPECT_EQ(name, "lumsket #2");
    EXPECT_EQ(serial, 2);
    EXPECT_EQ(*registryValue(), h + " disp001\0"s + h + " lumsket\0"s + hex(win) + " lumsket #2\0"s);

    // Unregistering removes only the own entry and keeps the others' order.
    std::string later = h + " later\0"s;
    XChangeProperty(dpy, root, registry, XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char *>(later.data()), static_cast<int>(later.size()));
    XSync(dpy, False);
    closeTkIPC();
    EXPECT_EQ(*registryValue(), h + " disp001\0"s + h + " lumsket\0"s + h + " later\0"s);
    EXPECT_FALSE(tkIPCRegistered());
}

TEST_F(LinkTest, FullAbsentAndMalformedRegistries) {
    // All 32 names taken: refused, the registry untouched.
    std::string full;
    for (int n = 1; n <= 32; n++) full += "1 p" + std::to_string(n) + '\0';
    setRegistry(full);
    int serial = -5;
    std::string name = "x";
    EXPECT_EQ(openTkIPC("p%d", dpy, win, &serial, &name, 0), 1);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(tkIPCRegistered());
    EXPECT_EQ(*registryValue(), full);

    // A registry of another type is replaced; the only entry leaves an
    // empty property behind.
    int one = 1;
    XChangeProperty(dpy, root, registry, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&one), 1);
    ASSERT_EQ(openTkIPC("solo", dpy, win, &serial, &name, 0), 0);
    EXPECT_EQ(*registryValue(), hex(win) + " solo\0"s);
    closeTkIPC();
    EXPECT_EQ(registryValue(), ""s);

    // Stray bytes after an empty entry would hide an appended entry.
    setRegistry("1 a\0\0junk"s);
    ASSERT_EQ(openTkIPC("b", dpy, win, &serial, &name, 0), 0);
    EXPECT_EQ(*registryValue(), "1 a\0"s + hex(win) + " b\0"s);

    // A name that is no integer format registers as itself.
    ASSERT_EQ(openTkIPC("bad%s%n", dpy, win, &serial, &name, 0), 0);
    EXPECT_EQ(name, "bad%s%n");
}

TEST_F(LinkTest, ReceivedRecordsRunAndAreAnswered) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("me", dpy, win, &serial, &name, 0), 0);
    Window sender = createIPCWin(dpy);
    const std::string s = hex(sender);
    const std::string records = "\0c\0-r "s + s + " 7\0-n me\0-s first\0\0"s +  // answered with its result
                                "\0c\0-r "s + s + " 8\0-s second\0\0"s +        // answered "okay"
                                "\0c\0-r 0 9\0-s third\0\0"s +                  // nobody to answer
                                "\0c\0-r "s + s + " 10\0\0"s;                   // no script: nothing
    XChangeProperty(dpy, win, comm, XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char *>(records.data()), static_cast<int>(records.size()));
    XSync(dpy, False);

    std::vector<std::string> ran;
    auto handler = [&](const std::string &script, std::optional<std::string> &result) {
        ran.push_back(script);
        if (script == "first") result = "R1";
        return script == "third" ? 3 : 0;
    };
    EXPECT_EQ(handleTkIPC(handler), 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "\0r\0-r R1\0-s 7\0\0r\0-r okay\0-s 8\0"s);
    // The value was read and deleted: a second call finds nothing.
    EXPECT_EQ(handleTkIPC(handler), 1);

    // The older form: no bar, no run, answered with status 1; with a bar,
    // answered with the result.
    const std::string older = "C" + s + " 1f x\0"s;
    XChangeProperty(dpy, win, comm, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(older.data()), static_cast<int>(older.size()));
    EXPECT_EQ(handleTkIPC(handler), 1);
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "R 1f 0 1\0"s);
    const std::string older2 = "C" + s + " 20 x|first\0"s;
    XChangeProperty(dpy, win, comm, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(older2.data()), static_cast<int>(older2.size()));
    EXPECT_EQ(handleTkIPC(handler), 0);
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "R 20 0 R1\0"s);

    // An answer to a window that is gone costs nothing.
    const std::string gone = "\0c\0-r 7fffff0 3\0-s second\0\0"s;
    XChangeProperty(dpy, win, comm, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char *>(gone.data()),
                    static_cast<int>(gone.size()));
    EXPECT_EQ(handleTkIPC(handler), 0);
}

// Appends bytes to a window's "Comm" in requests the server takes.
void appendComm(Display *dpy, Window w, Atom comm, const std::string &bytes) {
    long most = XExtendedMaxRequestSize(dpy);
    if (most == 0) most = XMaxRequestSize(dpy);
    const size_t piece = static_cast<size_t>(most - 64) * 4;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        XChangeProperty(dpy, w, comm, XA_STRING, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char *>(bytes.data() + at), static_cast<int>(n));
    }
    XSync(dpy, False);
}

// A "Comm" value that is not 8-bit STRING (any client may write one) is
// dropped: while it stood, every record appended to it would fail.
TEST_F(LinkTest, AValueOfAnotherTypeIsDroppedAndTheLinkGoesOn) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("me", dpy, win, &serial, &name, 0), 0);
    Window sender = createIPCWin(dpy);
    std::vector<std::string> ran;
    auto handler = [&](const std::string &script, std::optional<std::string> &) {
        ran.push_back(script);
        return 0;
    };
    struct Case {
        const char *what;
        Atom type;
        int format;
    };
    const Case cases[] = {{"INTEGER/32", XA_INTEGER, 32}, {"UTF8_STRING/8", XInternAtom(dpy, "UTF8_STRING", False), 8}};
    long words[2] = {1, 2};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XChangeProperty(dpy, win, comm, c.type, c.format, PropModeReplace, reinterpret_cast<unsigned char *>(words), 2);
        XSync(dpy, False);
        EXPECT_EQ(handleTkIPC(handler), 1);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(dpy, win, comm, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        ASSERT_EQ(type, static_cast<Atom>(None)) << "the value stayed";
        appendComm(dpy, win, comm, "\0c\0-r "s + hex(sender) + " 5\0-s after\0\0"s);
        EXPECT_EQ(handleTkIPC(handler), 0);
        EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "\0r\0-r okay\0-s 5\0"s);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"after", "after"}));
}

TEST_F(LinkTest, LongValuesAreReadWholeAndTooLongScriptsRefused) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("me", dpy, win, &serial, &name, 0), 0);
    Window sender = createIPCWin(dpy);
    const std::string s = hex(sender);
    std::vector<size_t> ran;
    auto handler = [&](const std::string &script, std::optional<std::string> &result) {
        ran.push_back(script.size());
        result = std::to_string(script.size());
        return 0;
    };

    // Longer than one read of the value: the script runs once, whole, and
    // the value is gone, so the next record runs on its own.
    const std::string big(700000, 'b');
    appendComm(dpy, win, comm, "\0c\0-r "s + s + " 1\0-s "s + big + "\0\0"s);
    EXPECT_EQ(handleTkIPC(handler), 0);
    appendComm(dpy, win, comm, "\0c\0-r "s + s + " 2\0-s small\0\0"s);
    EXPECT_EQ(handleTkIPC(handler), 0);
    EXPECT_EQ(ran, (std::vector<size_t>{big.size(), 5}));
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "\0r\0-r 700000\0-s 1\0\0r\0-r 5\0-s 2\0"s);

    // Past the most that is kept: the whole script before it runs, the one
    // cut there is refused with an error, and the value is gone.
    ran.clear();
    const std::string first = "\0c\0-r "s + s + " 3\0-s first\0\0"s;
    const std::string head = "\0c\0-r "s + s + " 4\0-s "s;
    appendComm(dpy, win, comm,
               first + head + std::string(COMM_MAX_BYTES - first.size() - head.size() + 10, 'x') + "\0\0"s);
    EXPECT_EQ(handleTkIPC(handler), 1);
    EXPECT_EQ(ran, (std::vector<size_t>{5}));
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true),
              "\0r\0-r 5\0-s 3\0\0r\0-c 1\0-r "s + TOO_LONG_TEXT + "\0-s 4\0"s);
    EXPECT_EQ(handleTkIPC(handler), 1);
}

// A script may close the link (the display quitting): its sender is still
// answered.
TEST_F(LinkTest, AScriptThatClosesTheLinkIsAnswered) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("me", dpy, win, &serial, &name, 0), 0);
    Window sender = createIPCWin(dpy);
    appendComm(dpy, win, comm, "\0c\0-r "s + hex(sender) + " 9\0-s quit\0\0"s);
    EXPECT_EQ(handleTkIPC([](const std::string &, std::optional<std::string> &) { return closeTkIPC(); }), 0);
    EXPECT_FALSE(tkIPCRegistered());
    EXPECT_EQ(readStringProperty(dpy, sender, comm, 1000, true), "\0r\0-r okay\0-s 9\0"s);
}

TEST_F(LinkTest, SendingAndListing) {
    std::string reply = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(sendTkIPC("anyone", "x", &reply, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SendTkIPC Error: IPC has not been initialized.\n");
    EXPECT_EQ(reply, "");

    Window peer = createIPCWin(dpy);
    Window dead = createIPCWin(dpy);
    setRegistry(hex(dead) + " dead\0"s + hex(peer) + " peer\0"s);
    XDestroyWindow(dpy, dead);
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("me", dpy, win, &serial, &name, 0), 0);

    // Records carry the serial counted over the process life.
    ASSERT_EQ(sendTkIPC("peer", "hello there", nullptr, 0), 0);
    ASSERT_EQ(sendTkIPC("peer", "again", nullptr, 5), 0);
    ASSERT_EQ(sendTkIPC("nobody", "lost", nullptr, 0), 0);
    auto got = readStringProperty(dpy, peer, comm, 1000, true);
    ASSERT_TRUE(got);
    auto content = tkipc::parseComm(*got);
    ASSERT_EQ(content.commands.size(), 2u);
    EXPECT_EQ(content.commands[0].script, "hello there");
    EXPECT_EQ(content.commands[0].window, win);
    EXPECT_EQ(content.commands[1].serial, content.commands[0].serial + 1);

    std::vector<std::string> names;
    ASSERT_EQ(getTkIPCList(dpy, &names, nullptr, 1), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"peer", "me"}));
    ASSERT_EQ(getTkIPCList(dpy, &names, "me", 0), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"peer"}));
}

// ---- Against Tk's own send -------------------------------------------------

TEST_F(LinkTest, TkSendsToUsAndGetsOurResult) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("disp%03d", dpy, win, &serial, &name, 0), 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    XSync(dpy, False);

    vltest::TempDir dir;
    tkpeer::Wish wish(dir, x.display(), R"tcl(
wm withdraw .
after 20000 exit
puts "interps=[lsort [winfo interps]]"
puts "reply=[send disp001 {getHi}]"
puts "second=[send disp001 {two words}]"
flush stdout
exit
)tcl");
    std::vector<std::string> ran;
    tkpeer::serveUntilEnded(dpy, wish, [&](const std::string &script, std::optional<std::string> &result) {
        ran.push_back(script);
        if (script == "getHi") result = "1.5e+05";
        return 0;
    });
    const std::string out = wish.output();
    EXPECT_TRUE(vltest::has(out, "disp001")) << out;
    EXPECT_TRUE(vltest::has(out, "reply=1.5e+05\n")) << out;
    EXPECT_TRUE(vltest::has(out, "second=okay\n")) << out;
    EXPECT_EQ(ran, (std::vector<std::string>{"getHi", "two words"}));
}

// Tk's send of a script longer than one read of "Comm": it runs once, and
// the sends after it run and are answered.
TEST_F(LinkTest, TkSendsALongScriptThatRunsOnce) {
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("disp", dpy, win, &serial, &name, 0), 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    XSync(dpy, False);

    vltest::TempDir dir;
    tkpeer::Wish wish(dir, x.display(), R"tcl(
wm withdraw .
after 20000 exit
puts "long=[send disp "first\n[string repeat {#padding to make the script long} 20000]"]"
send -async disp second
puts "third=[send disp third]"
exit
)tcl");
    std::vector<std::string> ran;
    tkpeer::serveUntilEnded(dpy, wish, [&](const std::string &script, std::optional<std::string> &result) {
        ran.push_back(script.substr(0, script.find('\n')));
        result = std::to_string(script.size());
        return 0;
    });
    EXPECT_EQ(wish.output(), "long=640006\nthird=5\n");
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(LinkTest, WeSendToTk) {
    vltest::TempDir dir;
    tkpeer::Wish wish(dir, x.display(), R"tcl(
wm withdraw .
tk appname peer
after 20000 exit
proc hello {args} { puts "hello=$args"; flush stdout; return 42 }
proc bye {} { exit }
)tcl");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "peer"));
    std::string name;
    int serial = 0;
    ASSERT_EQ(openTkIPC("carm", dpy, win, &serial, &name, 0), 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    XSync(dpy, False);

    // A waiting send gets Tk's answer (its text up to the first NUL, which
    // the current record form leaves empty).
    std::string reply = "x";
    EXPECT_EQ(sendTkIPC("peer", "hello a {b c}", &reply, 10), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(sendTkIPC("peer", "bye", nullptr, 0), 0);
    wish.ended(true);
    EXPECT_EQ(wish.output(), "hello=a {b c}\n");
}

}  // namespace
