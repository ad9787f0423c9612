// Splitting text into argument vectors, and the one stored regular
// expression of the simple pattern tests.
#pragma once

#include <vector>

namespace vl {

// The most words that a command line splits into.
inline constexpr int kCommandWords = 511;

// Splits a NULL-ended list of command-line texts in place into one
// process-wide argument vector (at most kCommandWords arguments). Blanks
// separate arguments; '...' groups blanks into one argument; a backslash
// where an argument would begin is skipped, and at the end of a line it
// continues the command on the next line (as does an empty line). Returns
// 0, 1 when the vector cannot be allocated, 2 when it is full; *nextLine is
// the first line not used.
int text2argv(char **lines, int *argc, char ***argv, char ***nextLine);
int text2argvFree();

// The same split into the caller's own vector, ended by NULL (the words
// stay in the lines): no other split touches it, so a command's words
// outlive the commands it runs. 0, or 2 with the first kCommandWords words
// when there are more.
int splitCommandLines(char **lines, std::vector<char *> &words, char ***nextLine);

// New vectors of tallied copies of the text's quote-aware tokens (quotes
// removed), ended by NULL; str2argvC puts command first. 0, or 1 when storage
// fails. str2argvFree releases such a vector.
int str2argv(const char *text, int *argc, char ***argv);
int str2argvC(const char *command, const char *text, int *argc, char ***argv);
int str2argvFree(int argc, char **argv);

// One stored POSIX basic expression. re_comp returns NULL, or "error" when
// the pattern does not compile; re_exec returns 1 on a match, 0 without,
// -1 when no valid pattern is stored. The 2-forms share the same store.
const char *re_comp(const char *pattern);
int re_exec(const char *text);
const char *re_comp2(const char *pattern);
int re_exec2(const char *text);

}  // namespace vl
