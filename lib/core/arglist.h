// Flags that take several words: every word after the flag up to the next
// flag (a "value run"; words such as -5 are values, not flags). Numeric and
// text lists split the words into white-space tokens. Every word read is
// marked consumed, as the single-value getters do.
#pragma once

namespace vl {

// Up to n integer (float) tokens into the caller's array; slots beyond them
// keep their contents. The number stored, or -1 for an absent array, n <= 0
// or an absent flag.
int intArgDN(int argc, const char *const *argv, const char *flag, int *values, int n);
int fltArgDN(int argc, const char *const *argv, const char *flag, float *values, int n);

// New tallied arrays ("listArg") of every token of the value run, or nullptr
// with *count 0 (no tokens, absent flag) or -1 (no storage).
int *iListArg(int argc, const char *const *argv, const char *flag, int *count);
float *rListArg(int argc, const char *const *argv, const char *flag, int *count);
// The float tokens of the one word after the flag, whatever it looks like.
float *rListArg2(int argc, const char *const *argv, const char *flag, int *count);

// New lists of strDup copies ending in nullptr, released with freeStrList:
// one entry per token (sListArg) or per whole word (strListArg).
char **sListArg(int argc, const char *const *argv, const char *flag, int *count);
char **strListArg(int argc, const char *const *argv, const char *flag, int *count);

// Joins the value run with single blanks into a buffer of 'size' characters,
// stopping before a word that would not fit; the number of words joined, or
// -1 when the flag is absent.
int charListArg(int argc, const char *const *argv, const char *flag, char *buffer, int size);

// Joins every word after the flag, flags included, into a buffer of 'size'
// characters; the flag's position, or 0 (buffer unchanged) when the buffer or
// flag is absent, no word follows, or the words do not fit.
int strListArgDEnd(int argc, const char *const *argv, const char *flag, char *buffer, int size);

// The argument vector from the word after the flag on, with the length of the
// value run in *count; nullptr when the flag is absent.
const char *const *ptrListArg(int argc, const char *const *argv, const char *flag, int *count);

// Sets the n slots to offValue, then the 1-based positions and ranges listed
// after the flag ("3 7-9 12", "-5" is 1 to 5) to onValue; the number of slots
// holding onValue.
int parseLocList(int argc, const char *const *argv, const char *flag, int *list, int n, int onValue, int offValue);

}  // namespace vl
