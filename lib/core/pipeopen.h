// Child processes: a command connected by two pipes, a command started in
// the background, a command run through the system shell, generated csh
// script files, and quoting for texts that go into shell command lines.
//
// Command lines for pipeOpen, pipeOpenU and sysCall are split as text2argv
// splits them (at most 1023 characters) and run with execvp, without a shell.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vl {

// Starts the command with its standard output readable through *fromChild
// and its standard input writable through *toChild; returns the child's
// process id, or -1. unbufferedIn makes the read side unbuffered,
// unbufferedOut the write side. The caller ends it with pipeClose.
int pipeOpen(const char *command, FILE **fromChild, FILE **toChild, int unbufferedIn, int unbufferedOut);
// The same with the two descriptors (both 0 unless the id is above 0); the
// two flags are not read, as a descriptor has no buffer.
int pipeOpenU(const char *command, int *fromChild, int *toChild, int unbufferedIn, int unbufferedOut);
// As pipeOpenU (both sides unbuffered) for a generated csh script: the
// script starts with a small soft open-file limit, as csh walks every
// descriptor up to the limit when it starts; its stages get the limit back
// through restoreOpenFileLimit. Descriptors above the standard three do not
// reach the script, as csh would close them.
int pipeOpenScriptU(const char *command, int *fromChild, int *toChild);
// Puts back the soft open-file limit a script child was started without
// (at the start of a pipeline stage; nothing otherwise).
void restoreOpenFileLimit();
// Closes both sides (the input first, so that the child sees its end) and
// waits for the child. 0 when it exited with status 0; otherwise its exit
// status, 128 + the signal that ended it, or -1, after a message.
int pipeClose(int pid, FILE *fromChild, FILE *toChild);
int pipeCloseU(int pid, int fromChild, int toChild);

// Starts the command and returns its process id at once, or -1.
int sysCall(const char *command);
// Runs the command through the system shell and waits: its exit status,
// 128 + a signal number, or -1 when it could not be run. The two flags are
// not read.
int winSysCall(const char *command, int windowFlag, int waitFlag);

// Creates a new csh script ("#!/bin/csh", the command line, "exit 0") that
// its owner may run. The file must not exist yet: an existing path, even a
// link, is refused. 0, or 1 with a message (errno tells why).
int createPipeScript(const char *path, const char *commandLine);
// As createPipeScript under a fresh unique name: the template's "XXXXXX",
// followed by suffixLength more characters (".com"), is replaced in place,
// as mkstemps does.
int createPipeScriptTemp(char *pathTemplate, const char *commandLine, int suffixLength = 0);

// A text as one word of a /bin/sh command line (for system and popen).
std::string shQuote(std::string_view text);
// A text as one word of a csh script line.
std::string cshQuote(std::string_view text);

// Whether a host name from a list may be handed to a remote shell as its
// host word: not empty, not taken for an option (a leading '-'), and free of
// '/', blanks and control characters (it also names files such as logs).
bool isHostWord(std::string_view host);

// Hooks that do nothing: the mathematics library's error hook and the
// timing hooks called at the start and end of a pipeline run.
int matherr();
int initNmrTime();
int showNmrTime();

}  // namespace vl
