// Signals: every fatal signal ends the run through the one shutdown path,
// harmless ones are ignored, and the user signals set a flag that
// long-running functions can poll.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "pipeline/nmraux.h"

namespace vl {

namespace {

std::string programLabel = "Vorlund";
volatile sig_atomic_t userSignal = 0;
volatile sig_atomic_t shutdownStarted = 0;

bool isAbortSignal(int sig) {
    switch (sig) {
    case SIGHUP: case SIGQUIT: case SIGILL: case SIGABRT: case SIGFPE: case SIGBUS: case SIGSEGV: case SIGTERM:
#ifdef __APPLE__
    case SIGSYS:
#endif
        return true;
    default:
        return false;
    }
}

// Returning from these re-runs the faulting instruction.
bool isFaultSignal(int sig) { return sig == SIGILL || sig == SIGFPE || sig == SIGBUS || sig == SIGSEGV; }

bool isCaught(int sig) {
    return sig != SIGKILL && sig != SIGSTOP && sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH;
}

void install(int sig);

void handle(int sig, int code) {
    const char *label = programLabel.c_str();

    if (isAbortSignal(sig) || sig == SIGINT) {
        if (shutdownStarted) {
            fprintf(stderr, "%s: Skipping Redundant Signal %d.\n", label, sig);
            // The shutdown was itself interrupted by a fault: it cannot go on.
            if (isFaultSignal(sig)) _exit(1);
            return;
        }
        if (sig == SIGINT) {
            if (DataInfo *d = glbDataInfoPtr()) d->quietFlag = 1;
        } else {
            fprintf(stderr, "%s Abort Signal: %d %d\n", label, sig, code);
            perror((programLabel + " System Message").c_str());
            psignal(sig, (programLabel + " Signal Message").c_str());
        }
        shutdownStarted = 1;
        shutDownProc(1);
        // Back here only when a shutdown was already running.
        if (isFaultSignal(sig)) _exit(1);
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
        psignal(sig, (programLabel + " Signal Message").c_str());
    }
}

void handler(int sig, siginfo_t *info, void *) { handle(sig, info ? info->si_code : 0); }

void install(int sig) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

int initSignal(int, int argCount, char **argList, const char *label) {
    programLabel = label ? label : "";
    userSignal = 0;
    if (flagLoc(argCount, argList, "-noSig")) return 0;
    alarm(0);
    for (int sig = 1; sig <= 31; sig++)
        if (isCaught(sig)) install(sig);
    return 0;
}

void getSignal(int sig) { handle(sig, 0); }

int getUserSignal() { return userSignal; }

int setUserSignal(int value) {
    const int previous = userSignal;
    userSignal = value;
    return previous;
}

}  // namespace vl
