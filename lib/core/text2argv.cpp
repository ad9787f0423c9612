/*
 * Cuts command text into argument vectors in two ways and keeps one compiled POSIX expression.
 * splitCommandLines writes terminators into the caller's lines and collects pointers into them;
 * text2argv copies those pointers into a single process-wide array, so its result lasts only as
 * long as the lines and until the next call. str2argv and str2argvC instead duplicate each
 * quote-aware token, which makes their vectors independent of the text and leaves the caller to
 * return them through str2argvFree. re_exec and re_exec2 test against whatever re_comp or re_comp2
 * stored last.
 */
#include "core/text2argv.h"

#include "core/memory.h"
#include "core/token.h"

#include <regex.h>
#include <algorithm>
#include <cstring>

namespace vl {

namespace {

constexpr int kArgSlots = kCommandWords + 1;  // the words and the closing NULL
char **argStore = nullptr;

regex_t storedPattern;
bool storedValid = false;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isBlankLine(const char *line) {
    for (; *line; line++)
        if (!isWhite(*line)) return false;
    return true;
}

int buildVector(const char *command, const char *text, int *argc, char ***argv) {
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (!text || !argc || !argv) return 0;
    const int tokens = cntTokenS(text);
    const int count = tokens + (command ? 1 : 0);
    auto vector =
        static_cast<char **>(voidMallocNull64("str2argv", (static_cast<int64_t>(count) + 1) * sizeof(char *)));
    if (!vector) return 1;
    *argc = count;
    *argv = vector;
    int k = 0;
    if (command) {
        if (!(vector[k++] = strDup(command))) return 1;
    }
    // Tokens count from 1, and getTokenS answers from a shared buffer that its next call
    // overwrites, hence the copy.
    for (int t = 1; t <= tokens; t++)
        if (!(vector[k++] = strDup(getTokenS(t, text)))) return 1;
    return 0;
}

}  // namespace

int splitCommandLines(char **lines, std::vector<char *> &words, char ***nextLine) {
    words.clear();
    char **line = lines;
    // Every way out adds the closing NULL, so words.size() is the argument count plus one.
    auto finish = [&](int result) {
        words.push_back(nullptr);
        if (nextLine) *nextLine = line;
        return result;
    };
    while (line && *line) {
        char *p = *line;
        // A blank line, or one that ends in a backslash, lets the command go
        // on with the next line.
        bool goOn = isBlankLine(p);
        size_t i = 0;
        while (p[i]) {
            const char c = p[i];
            if (isWhite(c)) {
                p[i++] = '\0';
                continue;
            }
            // A backslash is special only where a word would begin; inside a word it is kept as
            // text.
            if (c == '\\') {
                if (p[i + 1] == '\n' || p[i + 1] == '\0') {
                    p[i] = '\0';
                    goOn = true;
                    break;
                }
                i++;  // skipped: the next character is scanned as usual
                continue;
            }
            // Tested before the word is stored and before line advances, so after a 2 nextLine
            // names the line holding word 512.
            if (words.size() == static_cast<size_t>(kArgSlots - 1)) return finish(2);
            if (c == '\'') {
                words.push_back(p + i + 1);
                char *close = std::strchr(p + i + 1, '\'');
                if (close) {
                    *close = '\0';
                    // Scanning resumes right behind the quote, so 'a b'c gives two words, "a b"
                    // and "c".
                    i = static_cast<size_t>(close - p) + 1;
                } else {
                    i = std::strlen(p);
                }
                continue;
            }
            // The word gets its terminator on the next pass, when the blank behind it is
            // overwritten.
            words.push_back(p + i);
            while (p[i] && !isWhite(p[i])) i++;
        }
        line++;
        if (!goOn) break;
    }
    return finish(0);
}

int text2argv(char **lines, int *argc, char ***argv, char ***nextLine) {
    auto finish = [&](int count, char **vector, char **next) {
        if (argc) *argc = count;
        if (argv) *argv = vector;
        if (nextLine) *nextLine = next;
    };
    if (!argStore) {
        argStore = static_cast<char **>(voidMalloc64("argv", kArgSlots * static_cast<int64_t>(sizeof(char *))));
        if (!argStore) {
            finish(0, nullptr, lines);
            return 1;
        }
    }
    std::vector<char *> words;
    char **next = nullptr;
    const int result = splitCommandLines(lines, words, &next);
    // At most 511 words and the NULL arrive here, which is exactly kArgSlots.
    std::copy(words.begin(), words.end(), argStore);
    finish(static_cast<int>(words.size()) - 1, argStore, next);
    return result;
}

int text2argvFree() {
    if (argStore) unAlloc64("argv", argStore, kArgSlots * static_cast<int64_t>(sizeof(char *)));
    argStore = nullptr;
    return 0;
}

int str2argv(const char *text, int *argc, char ***argv) { return buildVector(nullptr, text, argc, argv); }

int str2argvC(const char *command, const char *text, int *argc, char ***argv) {
    return buildVector(command ? command : "", text, argc, argv);
}

int str2argvFree(int argc, char **argv) {
    if (!argv) return 0;
    for (int i = 0; i < argc; i++) {
        strFree(argv[i]);
        argv[i] = nullptr;
    }
    // The size is rebuilt from argc, so it must be the count that came with this vector.
    unAlloc64("str2argv", argv, (static_cast<int64_t>(argc) + 1) * static_cast<int64_t>(sizeof(char *)));
    return 0;
}

const char *re_comp(const char *pattern) {
    // The old expression goes first: a pattern that fails to compile leaves nothing stored, and
    // re_exec then answers -1.
    if (storedValid) regfree(&storedPattern);
    storedValid = pattern && regcomp(&storedPattern, pattern, REG_NOSUB) == 0;
    return storedValid ? nullptr : "error";
}

int re_exec(const char *text) {
    if (!storedValid) return -1;
    if (!text) return 0;
    return regexec(&storedPattern, text, 0, nullptr, 0) == 0 ? 1 : 0;
}

const char *re_comp2(const char *pattern) { return re_comp(pattern); }

int re_exec2(const char *text) { return re_exec(text); }

}  // namespace vl
