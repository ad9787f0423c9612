// Growing strings, a shared temporary buffer, and whole text files read as
// lists of lines.
//
// A growing string is four things the caller keeps together: the string
// variable, an initial buffer, that buffer's size and the current capacity.
// The string lives in the initial buffer until it outgrows it, then in
// tallied heap storage (tag "str"); strAllocFree sends it back.
#pragma once

#include <cstdio>

namespace vl {

// A NULL-ended array of line texts (strDup copies, line ends removed).
using TextLineList = char **;

int strAllocInit(char **str, char *buffer, int size, int *capacity);
char *strcatAlloc(char **str, const char *text, char *buffer, int size, int *capacity);
char *strpcatAlloc(char **str, const char *text, char *buffer, int size, int *capacity);
char *strcpyAlloc(char **str, const char *text, char *buffer, int size, int *capacity);
// Reads one whole line (line end kept); NULL when the stream is at its end,
// and also when the line cannot be held whole (its storage cannot grow, it
// is longer than an int counts) or the stream reports a read error: a
// LineReader tells the two apart. A NUL byte in the line ends its text; the
// line end is still kept.
char *fgetsAlloc(char **str, int *capacity, FILE *stream, char *scratch, int scratchSize, char *buffer, int size);
int strAllocFree(char **str, char *buffer, int size, int *capacity);

// Reads whole lines of any length from a stream through one growing string
// over a 1024-byte buffer; the storage is released with the reader.
class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line, with its line end unless chop is set; NULL at the end of
    // the stream or after a failed read. Valid until the next call.
    char *next(FILE *stream, bool chop = false);

    // Whether the lines stopped at a read that failed (a line that could not
    // be held whole, a read error) rather than at the end of the stream; the
    // reader then gives no more lines.
    bool failed() const { return failed_; }

private:
    char initial_[1024];
    char scratch_[1024];
    char *line_ = nullptr;
    int capacity_ = 0;
    bool failed_ = false;
};

// One process-wide scratch text of at least n characters, returned empty.
char *ctempAlloc(int n);
int ctempFree();

// The whole-file readers give nothing, with the error set to -1, when a read
// fails part-way (see LineReader::failed) or memory is short.
TextLineList rdText(const char *path, int *count, int *error);
// Reads an open stream up to its end, or up to and including the first line
// equal to stopText without regard to case.
TextLineList rdText2(FILE *stream, int *count, const char *stopText, int echo, int *error);
// All lines in one buffer, each with its line end and a NUL after it.
char *rdTextC(const char *path, int *count, int *bytes, int *error);
// The count of line ends; 1 when the file cannot be opened or read.
int cntText(const char *path, int *count);
TextLineList buildList(int n);
int freeText(TextLineList list);

}  // namespace vl
