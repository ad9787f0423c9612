// Matching names against patterns: exact, glob and regular-expression
// matching with or without regard to case, atom-name wildcards, a prefix test
// and a sliding identity count.
//
// Regular expressions run on a small compiled backtracking matcher of our
// own. Errors never print: they leave a text for strGetRegError.
#pragma once

#include <cstdint>

namespace vl {

// The type argument of strMatch.
enum MatchMode : int { matchExact = 1, matchRegex = 2, matchGlob = 3 };

constexpr int kRegexGroups = 20;

// A compiled expression: one tallied block (tag "strMatch") holding this
// record followed by the program. Free it with
// unAlloc64("strMatch", record, pInfoAllocSize) before compiling the next.
struct RegexProgram {
    const char *startp[kRegexGroups];  // [0] the whole match, [1..19] the groups
    const char *endp[kRegexGroups];
    char regstart;        // every match begins with this character (0: unknown)
    char reganch;         // every match begins at the line start
    const char *regmust;  // a literal every match contains, or NULL
    int regmlen;
    unsigned char *program() { return reinterpret_cast<unsigned char *>(this + 1); }
};

// Byte size of the record most recently compiled by strRegComp.
extern int64_t pInfoAllocSize;

int strbegin(const char *text, const char *prefix);
int strMatch(const char *text, const char *pattern, int mode, int caseSensitive);
// "*" any run of characters, "#" one digit, other characters as in a regular
// expression; unanchored; letter case ignored.
int atomMatch(const char *name, const char *pattern);
int strMaxIdentity(const char *a, const char *b, int *shift);
int strMatchRegex(const char *text, const char *expression);
int strMatchGlob(const char *text, const char *pattern);

RegexProgram *strRegComp(const char *expression);
int strRegExec(RegexProgram *program, const char *text);
// lineStart is where a '^' matches.
int strRegExec2(RegexProgram *program, const char *text, const char *lineStart);
void strRegError(const char *text);
const char *strGetRegError();

}  // namespace vl
