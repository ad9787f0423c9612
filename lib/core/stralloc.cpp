#include "core/stralloc.h"

#include "core/memory.h"

#include <strings.h>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vl {

namespace {

// Points a string variable that is still unset at its empty initial buffer.
void startAtBuffer(char **str, char *buffer, int size, int *capacity) {
    if (*str) return;
    *str = buffer;
    *capacity = size;
    if (buffer && size > 0) buffer[0] = '\0';
}

// Makes room for a text of `need` characters. The new capacity grows in
// steps of 1024 so that a string built a little at a time is not copied on
// every append; a failure leaves the string on its old, intact storage.
// With `doubling` it grows to at least twice its size as well: a line read
// in pieces of a thousand characters would otherwise be copied once per
// piece wherever the re-allocator moves the block, and a long line would
// cost time that grows with its square.
bool reserve(char **str, size_t need, char *buffer, int *capacity, bool doubling = false) {
    const int64_t cap = *capacity;
    if (static_cast<int64_t>(need) + 2 < cap) return true;
    int64_t grown = static_cast<int64_t>(need) <= cap + 1020 ? cap + 1024 : static_cast<int64_t>(need) + 1026;
    if (doubling) grown = std::max(grown, std::min<int64_t>(2 * cap, INT_MAX));
    if (grown > INT_MAX) {
        std::fputs("StrCatAlloc Error: alloc failed.\n", stderr);
        return false;
    }
    if (*str == buffer) {
        char *heap = charMalloc64("str", grown);
        if (!heap) {
            std::fputs("StrCatAlloc Error: alloc failed.\n", stderr);
            return false;
        }
        std::memcpy(heap, *str, std::strlen(*str) + 1);
        *str = heap;
    } else {
        char *heap = charReMalloc64("str", *str, grown, cap);
        if (!heap) {
            std::fputs("StrCatAlloc Error: realloc failed.\n", stderr);
            return false;
        }
        *str = heap;
    }
    *capacity = static_cast<int>(grown);
    return true;
}

// Reads the next piece of a line as fgets() does, at most size - 1
// characters up to and including a newline, and returns its length, NUL
// bytes in it counted; none when the stream is at its end. fgets() tells no
// length, and strlen() stops at a NUL byte, which would hide the rest of the
// piece and its newline. The stream is locked once for the piece, as
// fgets() locks it.
std::optional<size_t> readPiece(char *scratch, int size, FILE *stream) {
    const auto most = static_cast<size_t>(size) - 1;
    size_t length = 0;
    flockfile(stream);
    while (length < most) {
        const int c = getc_unlocked(stream);
        if (c == EOF) break;
        scratch[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    funlockfile(stream);
    scratch[length] = '\0';
    if (length == 0) return std::nullopt;
    return length;
}

void chopLineEnd(char *line) {
    const size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
}

void setOut(int *target, int value) {
    if (target) *target = value;
}

// Opens a text file for reading as lines; a failure sets the error to -1.
FILE *openText(const char *path, int *error) {
    FILE *fp = path ? std::fopen(path, "r") : nullptr;
    if (!fp) setOut(error, -1);
    return fp;
}

// The temporary buffer starts in a static area; one byte beyond its stated
// length leaves room for the terminator of a text that fills it.
constexpr int kTempStaticLength = 1024;
char tempStatic[kTempStaticLength + 1];
char *tempBuffer = nullptr;
int tempLength = 0;

}  // namespace

int strAllocInit(char **str, char *buffer, int size, int *capacity) {
    if (!str || !capacity) return 0;
    *str = nullptr;
    startAtBuffer(str, buffer, size, capacity);
    return 0;
}

namespace {

// Puts the text after the string's contents, or in front of them.
char *addText(char **str, const char *text, char *buffer, int size, int *capacity, bool inFront) {
    if (!str || !capacity) {
        std::fputs("StrCatAlloc Error: Null pointer.\n", stderr);
        return nullptr;
    }
    startAtBuffer(str, buffer, size, capacity);
    if (!text) return *str;
    const size_t have = std::strlen(*str), add = std::strlen(text);
    if (!reserve(str, have + add, buffer, capacity)) return nullptr;
    if (inFront) {
        std::memmove(*str + add, *str, have + 1);
        std::memcpy(*str, text, add);
    } else {
        std::memcpy(*str + have, text, add + 1);
    }
    return *str;
}

}  // namespace

char *strcatAlloc(char **str, const char *text, char *buffer, int size, int *capacity) {
    return addText(str, text, buffer, size, capacity, false);
}

char *strpcatAlloc(char **str, const char *text, char *buffer, int size, int *capacity) {
    return addText(str, text, buffer, size, capacity, true);
}

char *strcpyAlloc(char **str, const char *text, char *buffer, int size, int *capacity) {
    if (!str || !capacity) {
        std::fputs("StrCpyAlloc Error: Null pointer.\n", stderr);
        return nullptr;
    }
    startAtBuffer(str, buffer, size, capacity);
    (*str)[0] = '\0';
    return strcatAlloc(str, text, buffer, size, capacity);
}

namespace {

enum class LineRead { Line, End, Failed };

// One whole line into a growing string, as fgetsAlloc gives it. Failed when
// the string cannot grow to hold it or the stream reports an error: the
// line is then not whole, and the end of the file is not reached either.
LineRead readLine(char **str, int *capacity, FILE *stream, char *scratch, int scratchSize, char *buffer, int size) {
    if (!str || !capacity || !stream || !scratch) {
        std::fputs("FGetSAlloc Error: Null pointer.\n", stderr);
        return LineRead::Failed;
    }
    if (scratchSize <= 2) {
        std::fputs("FGetSAlloc Error: Buffer too small.\n", stderr);
        return LineRead::Failed;
    }
    startAtBuffer(str, buffer, size, capacity);
    (*str)[0] = '\0';
    // The line's length is kept, so that each piece goes straight to its end
    // instead of the line being scanned again for every piece.
    size_t length = 0;
    bool readAny = false;
    // A NUL byte ends the line's text: what follows it up to the newline is
    // passed over, and the newline kept, so that the next line stays a line
    // of its own.
    bool cut = false;
    while (const std::optional<size_t> piece = readPiece(scratch, scratchSize - 1, stream)) {
        readAny = true;
        const bool ends = *piece > 0 && scratch[*piece - 1] == '\n';
        size_t keep = cut ? 0 : std::strlen(scratch);
        if (keep < *piece) {
            cut = true;
            if (ends) scratch[keep++] = '\n';
        }
        if (!reserve(str, length + keep, buffer, capacity, true)) return LineRead::Failed;
        std::memcpy(*str + length, scratch, keep);
        length += keep;
        (*str)[length] = '\0';
        if (ends) return LineRead::Line;
    }
    if (std::ferror(stream)) return LineRead::Failed;
    return readAny ? LineRead::Line : LineRead::End;
}

}  // namespace

char *fgetsAlloc(char **str, int *capacity, FILE *stream, char *scratch, int scratchSize, char *buffer, int size) {
    return readLine(str, capacity, stream, scratch, scratchSize, buffer, size) == LineRead::Line ? *str : nullptr;
}

int strAllocFree(char **str, char *buffer, int size, int *capacity) {
    if (!str) return 0;
    if (*str && *str != buffer && capacity) unAlloc64("str", *str, *capacity);
    *str = buffer;
    if (capacity) *capacity = size;
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

char *ctempAlloc(int n) {
    if (!tempBuffer) {
        tempBuffer = tempStatic;
        tempLength = kTempStaticLength;
    }
    if (n > tempLength) {
        std::fprintf(stderr, "Expanding to %d\n", n);
        if (tempBuffer != tempStatic) unAlloc64("str", tempBuffer, static_cast<int64_t>(tempLength) + 1);
        tempBuffer = tempStatic;
        tempLength = kTempStaticLength;
        char *heap = charMalloc64("str", static_cast<int64_t>(n) + 1);
        if (!heap) {
            // The static area is too small for this request: handing it out
            // would invite an overflow, so the caller gets nothing.
            std::fputs("CTempAlloc memory allocation error.\n", stderr);
            return nullptr;
        }
        tempBuffer = heap;
        tempLength = n;
    }
    tempBuffer[0] = '\0';
    return tempBuffer;
}

int ctempFree() {
    if (tempBuffer && tempBuffer != tempStatic) unAlloc64("str", tempBuffer, static_cast<int64_t>(tempLength) + 1);
    tempBuffer = nullptr;
    tempLength = 0;
    return 0;
}

LineReader::LineReader() { strAllocInit(&line_, initial_, sizeof initial_, &capacity_); }

LineReader::~LineReader() { strAllocFree(&line_, initial_, sizeof initial_, &capacity_); }

char *LineReader::next(FILE *stream, bool chop) {
    if (failed_) return nullptr;
    switch (readLine(&line_, &capacity_, stream, scratch_, sizeof scratch_, initial_, sizeof initial_)) {
    case LineRead::Line:
        if (chop) chopLineEnd(line_);
        return line_;
    case LineRead::Failed: failed_ = true; return nullptr;
    case LineRead::End: break;
    }
    return nullptr;
}

namespace {

// Gives back a list of lines being built: the texts stored so far and the
// room for `slots` pointers.
void dropLines(char **list, int stored, int64_t slots) {
    if (!list) return;
    for (int i = 0; i < stored; i++) strFree(list[i]);
    unAlloc64("rdText", list, slots * static_cast<int64_t>(sizeof(char *)));
}

// A read that failed part-way gives no lines at all: the caller would take
// the ones before the failure for the whole file.
std::nullptr_t failedRead(FILE *fp, int *error) {
    setOut(error, -1);
    if (fp) std::fclose(fp);
    return nullptr;
}

}  // namespace

TextLineList rdText(const char *path, int *count, int *error) {
    setOut(count, 0);
    setOut(error, 0);
    FILE *fp = openText(path, error);
    if (!fp) return nullptr;
    LineReader reader;
    int lines = 0;
    while (reader.next(fp)) lines++;
    if (reader.failed()) return failedRead(fp, error);

    const int64_t slots = static_cast<int64_t>(lines) + 1;
    auto list = static_cast<char **>(voidMalloc64("rdText", slots * sizeof(char *)));
    if (!list) return failedRead(fp, error);
    std::rewind(fp);
    int stored = 0;
    while (stored < lines) {
        char *line = reader.next(fp, true);
        if (!line) break;
        char *copy = strDup(line);
        if (!copy) {
            dropLines(list, stored, slots);
            return failedRead(fp, error);
        }
        list[stored++] = copy;
    }
    if (reader.failed()) {
        dropLines(list, stored, slots);
        return failedRead(fp, error);
    }
    list[stored] = nullptr;
    setOut(count, stored);
    std::fclose(fp);
    return list;
}

TextLineList rdText2(FILE *stream, int *count, const char *stopText, int echo, int *error) {
    setOut(count, 0);
    setOut(error, 0);
    if (!stream) return nullptr;

    LineReader reader;
    char **list = nullptr;
    int64_t slots = 0;
    int stored = 0;
    while (char *line = reader.next(stream)) {
        if (echo) std::fprintf(stderr, "%s", line);
        chopLineEnd(line);
        if (slots - stored < 2) {
            constexpr int64_t kStep = 256;
            auto grown = static_cast<char **>(
                voidReMalloc64("rdText", list, (slots + kStep) * sizeof(char *), slots * sizeof(char *)));
            if (!grown) {
                dropLines(list, stored, slots);
                return failedRead(nullptr, error);
            }
            list = grown;
            slots += kStep;
        }
        char *copy = strDup(line);
        if (!copy) {
            dropLines(list, stored, slots);
            return failedRead(nullptr, error);
        }
        list[stored++] = copy;
        if (stopText && strcasecmp(line, stopText) == 0) break;
    }
    if (reader.failed()) {
        dropLines(list, stored, slots);
        return failedRead(nullptr, error);
    }
    if (!list) return nullptr;
    list[stored] = nullptr;
    auto shrunk = static_cast<char **>(
        voidReMalloc64("rdText", list, (static_cast<int64_t>(stored) + 1) * sizeof(char *), slots * sizeof(char *)));
    if (shrunk) list = shrunk;
    setOut(count, stored);
    return list;
}

char *rdTextC(const char *path, int *count, int *bytes, int *error) {
    setOut(count, 0);
    setOut(bytes, 0);
    setOut(error, 0);
    FILE *fp = openText(path, error);
    if (!fp) return nullptr;
    LineReader reader;
    int lines = 0;
    int64_t total = 1;
    while (char *line = reader.next(fp)) {
        total += static_cast<int64_t>(std::strlen(line)) + 1;
        lines++;
    }
    if (reader.failed()) return failedRead(fp, error);
    auto text = static_cast<char *>(voidMallocNull64("rdText", total));
    if (!text) return failedRead(fp, error);
    std::rewind(fp);
    int64_t used = 0;
    for (int i = 0; i < lines; i++) {
        char *line = reader.next(fp);
        if (!line) break;
        const int64_t len = static_cast<int64_t>(std::strlen(line));
        if (used + len + 1 > total - 1) break;  // the file grew between the passes
        std::memcpy(text + used, line, len);
        used += len + 1;
    }
    if (reader.failed()) {
        unAlloc64("rdText", text, total);
        return failedRead(fp, error);
    }
    setOut(count, lines);
    setOut(bytes, static_cast<int>(total));
    std::fclose(fp);
    return text;
}

int cntText(const char *path, int *count) {
    setOut(count, 0);
    FILE *fp = path ? std::fopen(path, "r") : nullptr;
    if (!fp) return 1;
    char piece[1023];
    int lines = 0;
    while (const std::optional<size_t> length = readPiece(piece, sizeof piece, fp))
        if (*length > 0 && piece[*length - 1] == '\n') lines++;
    // A read error is no end of the file: the lines after it are not counted.
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed) return 1;
    setOut(count, lines);
    return 0;
}

TextLineList buildList(int n) {
    if (n < 0) return nullptr;
    constexpr int64_t kLineBytes = 1024;
    auto list = static_cast<char **>(voidMalloc64("rdText", (static_cast<int64_t>(n) + 1) * sizeof(char *)));
    if (!list) return nullptr;
    for (int i = 0; i < n; i++) {
        list[i] = charMalloc64("rdText", kLineBytes);
        if (!list[i]) {
            for (int j = 0; j < i; j++) unAlloc64("rdText", list[j], kLineBytes);
            unAlloc64("rdText", list, (static_cast<int64_t>(n) + 1) * sizeof(char *));
            return nullptr;
        }
        list[i][0] = '\0';
    }
    list[n] = nullptr;
    return list;
}

int freeText(TextLineList list) {
    if (!list) return 0;
    int64_t entries = 0;
    for (; list[entries]; entries++) strFree(list[entries]);
    unAlloc64("rdText", list, (entries + 1) * static_cast<int64_t>(sizeof(char *)));
    return 0;
}

}  // namespace vl
