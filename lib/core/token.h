// Tokens of a text line and small text tests.
//
// A token is a maximal run of characters that are not white space (blank,
// tab, newline, vertical tab, form feed, carriage return); n counts from 1.
// Texts returned by the token readers live in process-wide buffers that the
// next call of the same reader overwrites.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vl {

// Set by the token readers when the requested token or field is missing or
// does not read as a number; cleared when it is found.
extern int badToken;

int cntToken(const char *text);
// As cntToken, but a token that begins with ' or " runs to the matching mark.
int cntTokenS(const char *text);
// Fields split at any character of delimiters; quoted parts do not split.
int cntTokenC(const char *text, const char *delimiters);

// Every quote-aware token at once, as the texts they stand for (quotes
// removed): views into the text.
void splitTokenS(const char *text, std::vector<std::string_view> &tokens);

char *getToken(int n, const char *text);
char *getTokenS(int n, const char *text);
char *getTokenC(int n, const char *text, const char *delimiters);
float getTokenR(int n, const char *text);
int getTokenI(int n, const char *text);
int64_t getTokenN(int n, const char *text);

// Tokens 1..n, or n..last, joined by single blanks.
char *leftToken(int n, const char *text);
char *rightToken(int n, const char *text);
// Position of the first token equal to name, 0 when absent.
int findToken(const char *text, const char *name);
int getTokenMaxLength(const char *text);
// Length of the n-th (quote-aware) token's text and its first and last
// character positions, quotes excluded.
int getTokenLoc(int n, const char *text, int *first, int *last);
int freeToken();

int strTrimLoc(const char *text, int *first, int *last);
int isInteger(const char *text);
int isFloat(const char *text);
int istrlen(const char *text);
// ELF string hash mapped into [min(a,b), max(a,b)].
int str2hash(const char *text, int a, int b);
int raiseStr(char *text);
// The destination may be the text itself.
void trimString(char *destination, const char *text);
double Atof2(const char *text);

}  // namespace vl
