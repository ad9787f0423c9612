// The command-line argument library. A flag is one word matched exactly; its
// value is the next word. Plain getters return the value and report absence
// through badFlag; the D getters store into the caller's variable only when
// flag and value are present. Every consumed position (0 to 1022) is marked,
// so that checkArgs can report the words that no getter used.
#pragma once

#include <cstdint>

namespace vl {

// 0 when the last getter found its flag (and value), 1 when it did not.
extern int badFlag;

// Modes of initArgs.
enum ArgCheckMode {
    ARGCHECK_NONE = 0,
    ARGCHECK_FLAGS = 1,
    ARGCHECK_ALL = 2,
    ARGCHECK_DEBUG = 3,
    ARGCHECK_ENV = 4,  // taken from NMR_CHECKARGS
};

// Longest value text (without its terminator) that strArg and strArgD hold.
constexpr int maxArgValueLength = 1023;

// Values refused so far because they were too long to hold. The count only
// grows, so that a command compares it before and after reading its flags
// (ArgRefusalWatch) and fails instead of running as if the flag were absent.
int argRefusalCount();

class ArgRefusalWatch {
public:
    ArgRefusalWatch() : start_(argRefusalCount()) {}
    bool refused() const { return argRefusalCount() != start_; }

private:
    int start_;
};

// Bookkeeping.
int initArgs(int argc, const char *const *argv, int mode);
int checkArgs(int argc, const char *const *argv);
int nullArgs();
int getArgvChecksum(int argc, const char *const *argv);
const char *getProgName();

// Locating words.
int isFlag(const char *word);
int isNumber(const char *text);
int flagLoc(int argc, const char *const *argv, const char *flag);
int nextFlag(int argc, const char *const *argv, int from);
int nextFlagTerminator(int argc, const char *const *argv, int from);
const char *getNthArg(int argc, const char *const *argv, int n);

// Plain getters.
int intArg(int argc, const char *const *argv, const char *flag);
float fltArg(int argc, const char *const *argv, const char *flag);
double dblArg(int argc, const char *const *argv, const char *flag);
const char *strArg(int argc, const char *const *argv, const char *flag);
const char *ptrArg(int argc, const char *const *argv, const char *flag);

// Default getters: 1 and the variable set when the flag (and its value) is
// there, else 0 with the variable unchanged.
int intArgD(int argc, const char *const *argv, const char *flag, int *value);
int nmrIntArgD(int argc, const char *const *argv, const char *flag, int64_t *value);
int fltArgD(int argc, const char *const *argv, const char *flag, float *value);
int dblArgD(int argc, const char *const *argv, const char *flag, double *value);
int strArgD(int argc, const char *const *argv, const char *flag, char *value);
int ptrArgD(int argc, const char *const *argv, const char *flag, const char **value);
int logArgD(int argc, const char *const *argv, const char *flag, int *value);
int notLogArgD(int argc, const char *const *argv, const char *flag, int *value);

// Utilities.
char **copyArgv(int argc, const char *const *argv, const char *name);
int envIsTrue(const char *name);
char *safe_strcpy(char *dst, const char *src);

}  // namespace vl
