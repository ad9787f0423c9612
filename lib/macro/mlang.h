// The M-language for its hosts: set-up, variables and arrays shared with a
// macro, and the runners. Every call works on the process's one
// interpreter, so a host's names, definitions and compiled program persist
// from run to run. Errors are written to the run's output stream in the
// language's own form; the calls report failure through their results.
#pragma once

#include <cstdint>
#include <cstdio>

#include "macro/machine.h"

namespace vl::mlang {

// Set-up: work areas and vocabulary (once per process), then a new "argc".
// nullptr when the work areas cannot be made.
MSymbol *startM(int argc, char **argv);
int codeAlloc(int64_t progSize, int64_t frameSize, int64_t stackSize, int64_t parseSize);
int initM();
int initFit64(int64_t xyCount, int64_t pCount, int64_t aCount, int64_t aDataCount);
double ydbug(double level);

// Symbols. The set-or-add calls give 0, or 1 after writing the message when
// the name exists with another type or memory is short.
MSymbol *lookup(const char *name);
MSymbol *install(const char *name, int type, double value);
int setOrAddVar(const char *name, const char *text);
int setOrAddVar2(const char *name, double value);
int setOrAddStr(const char *name, const char *text);
int setOrAddStr264(const char *name, char *storage, int64_t count);
int newAdr64(MSymbol *sym, int64_t count, int elemType);
int freeAdr(MSymbol *sym);
void dumpSymbols();

// Runners. execMAC and execMACBuff give 1 when there is nothing to run (no
// name, a file that cannot be opened, no buffer), else 0 whatever the macro
// did. compileMACBuff gives 1 when the text reported an error; execMACProg
// gives 1 when the run ended with an execution error.
int execMAC(const char *fileName, FILE *out);
int execMACBuff(const char *buffer, int64_t length, FILE *out);
int compileMACBuff(const char *buffer, int64_t length, FILE *out);
int execMACProg();

// 1 when the last run ended by "quit": the host decides how to stop.
int quitRequestedM();

}  // namespace vl::mlang
