// Signals: every fatal signal ends the run through the one shutdown path,
// harmless ones are ignored, and the user signals set a flag that
// long-running functions can poll.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/cmndargs.h"
#include "pipeline/nmraux.h"

namespace vl {

namespace {

// Process-wide on purpose: signal dispositions belong to the process, and
// the handler can reach nothing but file-level state. Only the vorlund
// program installs the handlers (the interpreter shell does not), so this is
// the state of its one run. The label and the two message prefixes are made
// once: the handler must not allocate.
char label[64] = "Vorlund";
char systemPrefix[96] = "Vorlund System Message";
char signalPrefix[96] = "Vorlund Signal Message";
volatile sig_atomic_t userSignal = 0;
volatile sig_atomic_t shutdownStarted = 0;

// Deferred endings: the signal, its code and errno as they were, kept until
// the program reaches a wait or its shutdown.
volatile sig_atomic_t deferEnding = 0;
volatile sig_atomic_t waiting = 0;
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t pendingCode = 0;
volatile sig_atomic_t pendingErrno = 0;

bool isAbortSignal(int sig) {
    switch (sig) {
    case SIGHUP:
    case SIGQUIT:
    case SIGILL:
    case SIGABRT:
    case SIGFPE:
    case SIGBUS:
    case SIGSEGV:
    case SIGTERM:
#ifdef __APPLE__
    case SIGSYS:
#endif
        return true;
    default: return false;
    }
}

// Returning from these re-runs the faulting instruction.
bool isFaultSignal(int sig) { return sig == SIGILL || sig == SIGFPE || sig == SIGBUS || sig == SIGSEGV; }

// Raised by the program's own code (a fault, abort()): it cannot wait.
bool isSynchronous(int sig) {
#ifdef __APPLE__
    if (sig == SIGSYS) return true;
#endif
    return isFaultSignal(sig) || sig == SIGABRT;
}

bool isCaught(int sig) {
    return sig != SIGKILL && sig != SIGSTOP && sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH;
}

void install(int sig);

void endRun(int sig, int code, int savedErrno) {
    if (sig != SIGINT) {
        fprintf(stderr, "%s Abort Signal: %d %d\n", label, sig, code);
        errno = savedErrno;
        perror(systemPrefix);
        psignal(sig, signalPrefix);
    }
    shutDownProc(1);
    // Back here only when a shutdown was already running.
    if (isFaultSignal(sig)) _exit(1);
}

void handle(int sig, int code) {
    if (isAbortSignal(sig) || sig == SIGINT) {
        if (shutdownStarted) {
            fprintf(stderr, "%s: Skipping Redundant Signal %d.\n", label, sig);
            // The shutdown was itself interrupted by a fault: it cannot go on.
            if (isFaultSignal(sig)) _exit(1);
            return;
        }
        shutdownStarted = 1;
        if (sig == SIGINT)
            if (DataInfo *d = glbDataInfoPtr()) d->quietFlag = 1;
        if (deferEnding && !waiting && !isSynchronous(sig)) {
            pendingCode = code;
            pendingErrno = errno;
            pendingSignal = sig;
            return;
        }
        endRun(sig, code, errno);
        return;
    }

    if (sig == SIGUSR1 || sig == SIGUSR2) {
        install(sig);
        const int which = sig == SIGUSR1 ? 1 : 2;
        fprintf(stderr, "%s: User Signal %d.\n", label, which);
        userSignal = which;
        return;
    }

    DataInfo *d = glbDataInfoPtr();
    if (d && d->debugLevel) {
        fprintf(stderr, "%s Signal: %d %d\n", label, sig, code);
        psignal(sig, signalPrefix);
    }
}

void handler(int sig, siginfo_t *info, void *) { handle(sig, info ? info->si_code : 0); }

void install(int sig) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    // A shutdown run from the handler must still hear the same signal
    // again, so that it reports the redundant one (or, for a fault, ends).
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

int initSignal(int, int argCount, char **argList, const char *programLabel) {
    snprintf(label, sizeof label, "%s", programLabel ? programLabel : "");
    snprintf(systemPrefix, sizeof systemPrefix, "%s System Message", label);
    snprintf(signalPrefix, sizeof signalPrefix, "%s Signal Message", label);
    userSignal = 0;
    if (flagLoc(argCount, argList, "-noSig")) return 0;
    alarm(0);
    for (int sig = 1; sig <= 31; sig++)
        if (isCaught(sig)) install(sig);
    return 0;
}

void getSignal(int sig) { handle(sig, 0); }

int getUserSignal() { return userSignal; }

void deferEndingSignals(int on) { deferEnding = on ? 1 : 0; }

bool endingSignalArrived() { return shutdownStarted != 0; }

// The flag is raised before the pending signal is looked at: a signal that
// comes in between finds the window open and acts itself.
WaitWindow::WaitWindow() : outer_(waiting) {
    waiting = 1;
    actOnPendingSignal();
}

WaitWindow::~WaitWindow() { waiting = outer_; }

void actOnPendingSignal() {
    const int sig = pendingSignal;
    if (!sig) return;
    pendingSignal = 0;
    endRun(sig, pendingCode, pendingErrno);
}

int setUserSignal(int value) {
    const int previous = userSignal;
    userSignal = value;
    return previous;
}

}  // namespace vl
