// Message stack of the bounded least-squares solver.
//
// Every solver routine pushes its six-character name on entry and pops it on
// return.  A routine that meets a condition records a typed, coded message
// whose "%(I1)"-style placeholders are filled from parameters stored just
// before; the message travels up as routines return and is printed (on
// standard error, so that it never mixes with data a program writes to
// standard output) at once or when it reaches the routine the caller called.
// TERMINAL messages, and FATAL ones that reach the caller, end the process
// with status 1.
#pragma once

namespace vl {

enum LsfMessageType {
    LsfNote = 1,
    LsfAlert = 2,
    LsfWarning = 3,
    LsfFatal = 4,
    LsfTerminal = 5,
    LsfWarningNow = 6,
    LsfFatalNow = 7,
};

int e1init_();
int e1psh_(const char *name);
int e1pop_(const char *name);
int e1mes_(int type, int code, const char *text);
int e1sti_(int k, long value);
int e1str_(int k, float value);
int e1stl_(int k, const char *text);
int e1usr_(const char *onOff);
int e1prt_();
int n1rcd_(int k);
int n1rty_(int k);
int n1rgb_();

// Stack level (1 is the solver's caller); for tests and assertions.
int e1level();

}  // namespace vl
