// carmudet's send functions.
#include "display/carmudet.h"

#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/toolkit/tkipc.h"

namespace vl::carmudet {

namespace {

// The send state of one instance; the X link itself is the process's.
struct SendState {
    std::string fromName;
    std::string toName;
    std::string message;
    bool hasMessage = false;
    std::string reply = "0";
    bool recv = false;
    bool standAlone = false;
    bool noFormat = false;
    // The member defaults of -1 hold only until carmudetParms sets both time-outs: -1 for
    // stand-alone use, 0 for SEND, before the flags can override them.
    int sendTimeOutSec = -1;
    int recvTimeOutSec = -1;
    std::string serverName;
    bool hasServerName = false;
    Display *display = nullptr;
    Window window = 0;
    int interpLoc = -1;
    std::string interpName;
    // 0 while waiting, 1 once a script has come in, -1 when the time-out struck first.
    int gotRecv = 0;

    // SEND's progress.
    int fromPID = 0;
    int fromID = 0;
    int sendCount = 0;
    // Percent between progress messages. A negative value keeps SEND from opening the display at
    // all; 0 opens it and sends the first message, but none per vector.
    float msgInc = 1.0f;
    float thisPct = 0.0f;
    float nextPct = 0.0f;
    std::string title;

    ~SendState() { disconnect(); }

    // May be called repeatedly: the null display marks a closed link, so the destructor does
    // nothing after an explicit call. The Tk link goes first, while the connection it was opened
    // on is still valid.
    void disconnect() {
        if (!display) return;
        closeTkIPC();
        XCloseDisplay(display);
        display = nullptr;
        window = 0;
    }
};

// Set by the receive time-out's handler; the wait loop acts on it, so that
// no X request is made inside the handler.
volatile sig_atomic_t recvTimedOut = 0;

void nmrRecvAlarm(int signalNumber) {
    if (signalNumber == SIGALRM) recvTimedOut = 1;
}

bool isNone(const std::string &name) { return strcasecmp(name.c_str(), "None") == 0; }

const char *const nullUsage[] = {
    "Carmudet: TCL/TK Send Utility for Vorlund:\n",
    " -send  toName   [brannel] Message Destination, or Keyword None.\n",
    " -from  fromName [carmudet] Name of this Message Source.\n",
    " -msg   mText    [None]    Message Text to Send.\n",
    " Subtitution with Interpreter Name of this Message Source:\n",
    " -fmt                 Substitute %from in Message (Default).\n",
    " -nofmt               No Substition Applied to Message.\n",
    "Send-Only Mode for Stand-Alone Use:\n",
    " -showReply    Show Reply After Sending Message (Default).\n",
    " -noshowReply  Do Not Show Reply After Sending Message.\n",
    "Receieve Mode: Wait for an Incomming Message.\n",
    " -recv                Receive Mode ON.\n",
    " -norecv              Receive Mode OFF (Default).\n",
    " -reply  rText   [0]  Reply to Send After Receiving Message.\n",
    "Time Out Values in Seconds, -1 to Wait Indefinitely:\n",
    " -sendTimeOut sT [-1] Time to Wait for Reply After Send.\n",
    " -recvTimeOut sR [-1] Time to Wait for Incomming Message.\n",
};

const char *const sendUsage[] = {
    "Carmudet: TCL/TK Progress Bar for Vorlund:\n",
    " -send   toName   [velshorn.tcl] Message Destination, or Keyword None.\n",
    " -from   fromName [carmudet]         Name of this Message Source.\n",
    " -msgInc mPct     [1.0]             Progress Message Increment.\n",
};

// The word after the flag, marked as used.
bool wordArg(DataInfo *d, const char *flag, std::string &value) {
    // Position 0 holds the program or function name, so 0 serves as "not found". When the flag is
    // missing or is the last word, value keeps the default the caller put there.
    int at = flagLoc(d->argCount, d->argList, flag);
    if (!at || at + 1 >= d->argCount) return false;
    value = getNthArg(d->argCount, d->argList, at + 1);
    return true;
}

int carmudetParms(DataInfo *d, SendState &s, bool standAlone) {
    // The reset overwrites the display pointer without closing it, so this must run before
    // carmudetInit opens the link.
    s = SendState{};
    s.fromName = getNthArg(d->argCount, d->argList, 0);
    s.standAlone = standAlone;
    s.toName = standAlone ? "brannel" : "velshorn.tcl";
    s.sendTimeOutSec = s.recvTimeOutSec = standAlone ? -1 : 0;
    if (hasFlag(d, "-help")) {
        fputc('\n', stderr);
        if (standAlone)
            for (const char *line : nullUsage) fputs(line, stderr);
        else
            for (const char *line : sendUsage) fputs(line, stderr);
        return 1;
    }
    if (hasFlag(d, "-recv")) s.recv = true;
    // Tested after -recv, so -norecv wins whatever their order on the command line; -nofmt wins
    // over -fmt in the same way.
    if (hasFlag(d, "-norecv")) s.recv = false;
    if (hasFlag(d, "-fmt")) s.noFormat = false;
    if (hasFlag(d, "-nofmt")) s.noFormat = true;
    // No reply is ever awaited: these are accepted and change nothing.
    hasFlag(d, "-showReply");
    hasFlag(d, "-noshowReply");
    s.hasServerName = wordArg(d, "-display", s.serverName);
    s.hasMessage = wordArg(d, "-msg", s.message);
    wordArg(d, "-send", s.toName);
    if (wordArg(d, "-from", s.fromName) && s.fromName.empty()) s.fromName = getNthArg(d->argCount, d->argList, 0);
    wordArg(d, "-reply", s.reply);
    intArgD(d->argCount, d->argList, "-sendTimeOut", &s.sendTimeOutSec);
    intArgD(d->argCount, d->argList, "-recvTimeOut", &s.recvTimeOutSec);
    return 0;
}

// Success does not imply a link: with destination None and no receive mode the display stays null,
// and sendStep and nullArgs test for that. Receive mode needs the link even when nothing is sent.
int carmudetInit(SendState &s) {
    s.display = nullptr;
    s.window = 0;
    s.interpLoc = -1;
    s.interpName.clear();
    if (!s.recv && isNone(s.toName)) return 0;
    // A null name makes Xlib take the DISPLAY environment variable.
    s.display = XOpenDisplay(s.hasServerName ? s.serverName.c_str() : nullptr);
    if (!s.display) {
        fprintf(stderr, "Carmudet Error Opening Display.\n");
        return 1;
    }
    s.window = createIPCWin(s.display);
    if (!s.window) {
        fprintf(stderr, "Carmudet Error Creating Communication Window.\n");
        s.disconnect();
        return 2;
    }
    if (openTkIPC(s.fromName.c_str(), s.display, s.window, &s.interpLoc, &s.interpName, 0)) {
        fprintf(stderr, "Carmudet Error Initializing Communication Window.\n");
        s.disconnect();
        return 3;
    }
    // The server reports property changes only to clients that selected them, and receiveOne acts
    // on nothing else.
    if (s.recv) XSelectInput(s.display, s.window, PropertyChangeMask);
    // Waits until the server has handled the requests above, so the selection is in force before
    // sendStep runs and a message arriving early is queued. False keeps events already queued.
    XSync(s.display, False);
    return 0;
}

// Having nothing to send counts as success. The %from substitution is for stand-alone use only, so
// a SEND title containing %from goes out as written.
int sendStep(SendState &s) {
    if (!s.display || !s.window || !s.hasMessage || isNone(s.toName)) return 0;
    std::string text = s.message;
    if (s.standAlone && !s.noFormat) text = substituteFrom(text, s.interpName);
    return sendTkIPC(s.toName.c_str(), text.c_str(), nullptr, s.sendTimeOutSec);
}

// Waits for one incoming message; runs the link on every property change
// of the own window.
void receiveOne(SendState &s) {
    TkIPCCallback nmrGetRecv = [&s](const std::string &script, std::optional<std::string> &result) {
        printf("%s\n", script.c_str());
        fflush(stdout);
        s.gotRecv = 1;
        result = isNone(s.reply) ? std::string() : s.reply;
        return 0;
    };
    // Only a positive time-out arms the alarm; 0 and -1 both wait without limit.
    if (s.recvTimeOutSec > 0) {
        struct sigaction action = {};
        action.sa_handler = nmrRecvAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // the wait below must be interrupted
        sigaction(SIGALRM, &action, nullptr);
        alarm(static_cast<unsigned>(s.recvTimeOutSec));
    }
    while (!s.gotRecv) {
        // Xlib may already have read events into its own queue, where poll cannot see them, so the
        // queue is emptied before sleeping on the connection.
        while (!s.gotRecv && XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == s.window) handleTkIPC(nmrGetRecv);
        }
        if (s.gotRecv) break;
        // Tested after the queue is drained, so a message already at hand wins over a time-out
        // that has just struck.
        if (recvTimedOut) {
            s.gotRecv = -1;
            break;
        }
        pollfd connection = {ConnectionNumber(s.display), POLLIN, 0};
        // An interrupted poll goes round again so that the flag is tested; any other error ends
        // the wait with gotRecv still 0.
        if (poll(&connection, 1, -1) < 0 && errno != EINTR) break;
    }
    alarm(0);
}

// Does the whole job before any data is processed: sends first, then waits if asked, and on
// success ends the process instead of returning. The link is closed by hand because exit unwinds
// no stack frames.
int nullArgs(DataInfo *d, SendState &s) {
    if (carmudetParms(d, s, true)) return 1;
    if (carmudetInit(s)) return 1;
    if (sendStep(s)) return 1;
    if (s.recv && s.display) receiveOne(s);
    s.disconnect();
    exit(0);
}

int nullInit(DataInfo *, SendState &) { return 0; }
int passVector(DataInfo *d, SendState &) { return putSlice(d); }
int nullDone(DataInfo *, SendState &s) {
    s.disconnect();
    return 0;
}

int sendArgs(DataInfo *d, SendState &s) {
    if (carmudetParms(d, s, false)) return 1;
    s.fromPID = static_cast<int>(getpid());
    // SEND composes its texts later; without this sendStep would skip them all unless -msg was
    // given. Any -msg text is overwritten.
    s.hasMessage = true;
    return 0;
}

// "-title": the words after it up to the next flag, joined by blanks.
std::string titleWords(DataInfo *d) {
    int at = flagLoc(d->argCount, d->argList, "-title");
    if (!at) return "Vorlund";
    std::string title;
    int end = nextFlag(d->argCount, d->argList, at + 1);
    if (end <= at) end = d->argCount;
    for (int i = at + 1; i < end && i < d->argCount; i++) {
        const char *word = getNthArg(d->argCount, d->argList, i);
        // Keeps the title within 1023 characters, the joining blank included, without splitting a
        // word: after 1000 characters a word of 22 still fits, while one of 23 ends the title.
        if (title.size() + strlen(word) + (title.empty() ? 0 : 1) > 1023) break;
        if (!title.empty()) title += ' ';
        title += word;
    }
    return title;
}

int sendInit(DataInfo *d, SendState &s) {
    // The header's value is the default, which -fromID can override.
    s.fromID = static_cast<int>(getParm(d->fdata, FDPIPECOUNT, 0));
    intArgD(d->argCount, d->argList, "-fromID", &s.fromID);
    fltArgD(d->argCount, d->argList, "-msgInc", &s.msgInc);
    s.title = titleWords(d);
    if (s.msgInc < 0) return 0;
    if (carmudetInit(s)) return 1;

    char head[256];
    // The -loc value tells the stages apart: 0 here, the vector's number in sendVector, -1 in
    // sendDone.
    snprintf(head, sizeof head, "velshorn -loc %d -n %ld -fromID %d -pid %d -axis %s -title ", 0,
             static_cast<long>(d->sliceCount), s.fromID, s.fromPID, getParmStr(d->fdata, NDLABEL, 1));
    s.message = head + s.title;
    std::string expName = getParmStr(d->fdata, FDTITLE, 0);
    if (!expName.empty() && !isNone(expName) && strcasecmp(expName.c_str(), "(Null)") != 0)
        s.message += " -expName " + expName;
    // The result is ignored here and in the later stages, so a failed send does not stop the data;
    // failing to open the link does.
    sendStep(s);
    return 0;
}

int sendVector(DataInfo *d, SendState &s) {
    const int64_t n = d->sliceCount, v = d->sliceCode;
    s.thisPct = n == 0 ? 0.0f : static_cast<float>(static_cast<double>(v) * 100.0 / static_cast<double>(n));
    if (s.msgInc > 0) {
        // With 200 vectors and an increment of 1, vector 1 (0.5%) is sent and moves the threshold
        // to 1, vector 2 (1.0%) is sent and moves it to 2, and vector 3 (1.5%) is skipped. The
        // threshold rises one step per vector at most, so with 50 vectors every one is sent.
        if (v == 1 || v == n || s.thisPct >= s.nextPct) {
            char text[256];
            snprintf(text, sizeof text, "velshorn -loc %ld -n %ld -fromID %d -pid %d -pct %.1f", static_cast<long>(v),
                     static_cast<long>(n), s.fromID, s.fromPID, s.thisPct);
            s.message = text;
            sendStep(s);
            s.sendCount++;
        }
        if (s.thisPct >= s.nextPct) {
            s.nextPct += s.msgInc;
            if (s.nextPct > 100.0f) s.nextPct = 100.0f;
        }
    }
    return putSlice(d);
}

int sendDone(DataInfo *d, SendState &s) {
    if (s.msgInc < 0) return 0;
    // True when the increment is 0 or no vector came through. sendCount counts attempts, whether
    // or not they succeeded.
    if (s.sendCount == 0) {
        char head[128];
        snprintf(head, sizeof head, "velshorn -loc %d -n %ld -fromID %d -pid %d -title ", -1,
                 static_cast<long>(d->sliceCount), s.fromID, s.fromPID);
        s.message = head + s.title;
        sendStep(s);
    }
    s.disconnect();
    return 0;
}

}  // namespace

std::string substituteFrom(const std::string &message, const std::string &name) {
    // Only the first %from is replaced: "a %from b %from" with name x gives "a x b %from".
    size_t at = message.find("%from");
    if (at == std::string::npos) return message;
    return message.substr(0, at) + name + message.substr(at + 5);
}

// Widens the range passed in, so the caller must set both limits beforehand and can carry them
// over several calls. A count of 0 changes nothing, and NaN values are passed over because both
// comparisons fail.
int minMax2(const float *values, int count, float *minValue, float *maxValue) {
    for (int i = 0; i < count; i++) {
        if (values[i] < *minValue) *minValue = values[i];
        if (values[i] > *maxValue) *maxValue = values[i];
    }
    return 0;
}

int uNULL(DataInfo *d) { return dispatch<SendState>(d, nullArgs, nullInit, passVector, nullDone); }

int uSEND(DataInfo *d) { return dispatch<SendState>(d, sendArgs, sendInit, sendVector, sendDone); }

}  // namespace vl::carmudet
