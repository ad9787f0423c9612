#include "format/rdtable.h"

#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "core/stralloc.h"
#include "core/token.h"

namespace vl {

namespace {

constexpr int DEFAULT_NULL = -99999;
constexpr size_t TEXT_MAX = 1023;

std::string firstToken(const char *line) {
    std::string token = getToken(1, line);
    if (token.size() > TEXT_MAX) token.resize(TEXT_MAX);
    return token;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first word of a line, in place; empty for a blank line.
std::string_view firstWord(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isWhite(line[i])) ++i;
    size_t n = 0;
    while (i + n < line.size() && !isWhite(line[i + n])) ++n;
    return line.substr(i, n);
}

// A data row is any line whose first word is none of the keywords (in any
// case) and does not start a comment.
bool isData(std::string_view line) {
    const std::string_view word = firstWord(line);
    if (word.empty() || word[0] == '#') return false;
    static constexpr std::string_view keywords[] = {"REMARK",     "FORMAT",    "VARS", "TOLERANCE",
                                                    "NULLSTRING", "NULLVALUE", "DATA", "END"};
    for (std::string_view k : keywords) {
        if (k.size() != word.size()) continue;
        size_t i = 0;
        while (i < k.size() && std::toupper(static_cast<unsigned char>(word[i])) == k[i]) ++i;
        if (i == k.size()) return false;
    }
    return true;
}

bool isKeptHeaderLine(const std::string &token) {
    if (!token.empty() && token[0] == '#') return true;
    std::string upper = token;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "DATA" || upper == "REMARK";
}

void freeVars(TabVarInfo *vars, int nVars) {
    if (vars == nullptr) return;
    for (int i = 0; i < nVars; ++i) {
        strFree(vars[i].format);
        strFree(vars[i].name);
        if (vars[i].textList) {
            for (int k = 0; k < vars[i].textCount; ++k) strFree(vars[i].textList[k]);
            unAlloc64("mapText", vars[i].textList, (vars[i].textCount + 1) * static_cast<int64_t>(sizeof(char *)));
        }
    }
    unAlloc64("table", vars, nVars * static_cast<int64_t>(sizeof(TabVarInfo)));
}

// A whole table file in memory and its lines, each as a line reader gives
// it (line end taken off). The bytes are read once; a line holding a NUL
// byte is rebuilt as a line reader sees it, which reads in pieces of at
// most 1022 characters and keeps each piece only up to its first NUL, so
// that a line end after a NUL does not end the line.
class TableText {
public:
    // A read error ends the text where it happened, as it ends a line
    // reader's lines.
    void load(std::FILE *stream) {
        struct stat st {};
        if (fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            bytes_.reserve(static_cast<size_t>(st.st_size));
        char chunk[1 << 16];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes_.append(chunk, n);
        hasNul_ = std::memchr(bytes_.data(), '\0', bytes_.size()) != nullptr;
    }

    // The next line into `line` (valid while this text lives); false at
    // the end.
    bool next(std::string_view &line) {
        const size_t size = bytes_.size();
        if (at_ >= size) return false;
        const char *base = bytes_.data();
        const char *start = base + at_;
        const auto *end = static_cast<const char *>(std::memchr(start, '\n', size - at_));
        const size_t length = end ? static_cast<size_t>(end - start) : size - at_;
        if (!hasNul_ || std::memchr(start, '\0', length) == nullptr) {
            line = std::string_view(start, length);
            at_ += end ? length + 1 : length;
            return true;
        }
        std::string &whole = rebuilt_.emplace_back();
        while (at_ < size) {
            const char *piece = base + at_;
            size_t pieceLength = std::min<size_t>(1022, size - at_);
            const auto *newline = static_cast<const char *>(std::memchr(piece, '\n', pieceLength));
            if (newline) pieceLength = static_cast<size_t>(newline - piece) + 1;
            const auto *nul = static_cast<const char *>(std::memchr(piece, '\0', pieceLength));
            whole.append(piece, nul ? static_cast<size_t>(nul - piece) : pieceLength);
            at_ += pieceLength;
            if (newline && (!nul || newline < nul)) break;
        }
        if (!whole.empty() && whole.back() == '\n') whole.pop_back();
        line = whole;
        return true;
    }

private:
    std::string bytes_;
    std::deque<std::string> rebuilt_;
    size_t at_ = 0;
    bool hasNul_ = false;
};

// The first pass over a table: its configuration lines (the first VARS,
// FORMAT and TOLERANCE lines count, the last NULLSTRING and NULLVALUE), its
// data rows and the other lines in the order met.
struct TableLines {
    std::string vars, format, tolerance;
    bool hasVars = false, hasFormat = false, hasTolerance = false;
    std::string nullText;
    bool hasNullString = false;
    int nullValue = DEFAULT_NULL;
    bool hasNullValue = false;
    std::vector<std::string_view> rows;
    std::vector<std::string_view> others;
};

void scanLines(TableText &text, TableLines &t) {
    std::string_view line;
    while (text.next(line)) {
        const std::string_view key = firstWord(line);
        if (key.empty()) {
            continue;
        } else if (key == "FORMAT") {
            if (!t.hasFormat) t.format = line, t.hasFormat = true;
        } else if (key == "VARS") {
            if (!t.hasVars) t.vars = line, t.hasVars = true;
        } else if (key == "TOLERANCE") {
            if (!t.hasTolerance) t.tolerance = line, t.hasTolerance = true;
        } else if (key == "NULLSTRING") {
            t.nullText = getToken(2, std::string(line).c_str());
            if (t.nullText.size() > TEXT_MAX) t.nullText.resize(TEXT_MAX);
            t.hasNullString = true;
        } else if (key == "NULLVALUE") {
            t.nullValue = getTokenI(2, std::string(line).c_str());
            t.hasNullValue = true;
        } else if (isData(line)) {
            t.rows.push_back(line);
        } else {
            t.others.push_back(line);
        }
    }
}

// The first words of a data row, at most `count` of them.
void splitRow(std::string_view row, size_t count, std::vector<std::string_view> &words) {
    words.clear();
    size_t i = 0;
    while (words.size() < count) {
        while (i < row.size() && isWhite(row[i])) ++i;
        if (i == row.size()) break;
        const size_t start = i;
        while (i < row.size() && !isWhite(row[i])) ++i;
        words.emplace_back(row.substr(start, i - start));
    }
}

// A number cell, as the token readers read it: 0 and the bad flag for a
// missing word or one that does not read as a number. A word that is a
// plain number is read in place, to the value the C library gives it; any
// other goes to the C library itself.
int64_t readInteger(const char *word, size_t length, bool &bad) {
    if (word == nullptr) {
        bad = true;
        return 0;
    }
    long long value = 0;
    if (std::from_chars(word, word + length, value).ec == std::errc()) return value;
    const std::string whole(word, length);
    errno = 0;
    char *end = nullptr;
    value = std::strtoll(whole.c_str(), &end, 10);
    if (end == whole.c_str() || errno == ERANGE) {
        bad = true;
        return 0;
    }
    return value;
}

// Digits, signs, a point and exponent letters only: no blanks, no
// hexadecimal, no infinities or NaN.
bool isPlainDecimal(const char *word, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char c = word[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    return true;
}

float readFloat(const char *word, size_t length, bool &bad) {
    float value = 0.0f;
    if (word == nullptr) {
        bad = true;
        return 0.0f;
    }
    if (isPlainDecimal(word, length)) {
        const std::from_chars_result r = std::from_chars(word, word + length, value);
        if (r.ec == std::errc() && r.ptr == word + length) return value;
    }
    const std::string whole(word, length);
    if (std::sscanf(whole.c_str(), "%f", &value) != 1) {
        bad = true;
        return 0.0f;
    }
    return value;
}

// The texts of one text column while a table is read: the codes in the
// order the texts were first met, with an index beside the list (open
// addressing on the texts' hashes; a slot holds a code and half the bits of
// its text's hash), so that a cell costs one look-up however many distinct
// texts the column holds.
class TextDictionary {
public:
    TextDictionary() = default;
    TextDictionary(const TextDictionary &) = delete;
    TextDictionary &operator=(const TextDictionary &) = delete;
    TextDictionary(TextDictionary &&) = default;
    ~TextDictionary() {
        for (const Entry &e : entries_) strFree(e.text);
    }

    // The code of a text, a new one for a text not met before; -1 when
    // memory is short.
    int code(std::string_view text) {
        const size_t hash = std::hash<std::string_view>{}(text);
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        const uint64_t tag = hash >> 32;
        size_t i = hash & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            if (slots_[i] >> 32 != tag) continue;
            const size_t k = (slots_[i] & 0xffffffffu) - 1;
            const Entry &e = entries_[k];
            if (e.length == text.size() && std::memcmp(e.text, text.data(), text.size()) == 0)
                return static_cast<int>(k);
        }
        char *copy = strDupN("mapText", text.data(), static_cast<int64_t>(text.size()));
        if (copy == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv text.\n");
            return -1;
        }
        entries_.push_back(Entry{copy, text.size(), hash});
        slots_[i] = tag << 32 | entries_.size();
        return static_cast<int>(entries_.size()) - 1;
    }

    // Hands the texts to a column as its list (none ending it); false when
    // memory is short, the column then keeps none.
    bool moveTo(TabVarInfo &col) {
        if (entries_.empty()) return true;
        const int64_t count = static_cast<int64_t>(entries_.size());
        auto list = static_cast<char **>(voidMalloc64("mapText", (count + 1) * static_cast<int64_t>(sizeof(char *))));
        if (list == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv list.\n");
            return false;
        }
        for (int64_t k = 0; k < count; ++k) list[k] = entries_[static_cast<size_t>(k)].text;
        list[count] = nullptr;
        col.textList = list;
        col.textCount = static_cast<int>(count);
        entries_.clear();
        return true;
    }

private:
    struct Entry {
        char *text;
        size_t length;
        size_t hash;
    };

    // Twice the slots, every text put back by its hash.
    void grow() {
        std::vector<uint64_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
        const size_t mask = slots.size() - 1;
        for (size_t k = 0; k < entries_.size(); ++k) {
            const size_t hash = entries_[k].hash;
            size_t i = hash & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = (hash >> 32) << 32 | (k + 1);
        }
        slots_.swap(slots);
    }

    std::vector<Entry> entries_;
    std::vector<uint64_t> slots_;  // hash bits and code + 1, 0 for a free slot
};

// Adds a copy of a line after the last text of a header list, whose end
// node `last` is; `last` then points at the new end.
int appendHdrLine(const char *line, TabHdrLine *&last) {
    char *copy = strDup(line);
    if (copy == nullptr) {
        std::fprintf(stderr, "AddHdrLine Error allocating header line.\n");
        return 1;
    }
    TabHdrLine *end = hdrInit();
    if (end == nullptr) {
        strFree(copy);
        std::fprintf(stderr, "AddHdrLine Error allocating header item.\n");
        return 1;
    }
    last->text = copy;
    last->next = end;
    last = end;
    return 0;
}

}  // namespace

int tabFormatType(const char *format) {
    if (format == nullptr) return 0;
    int conversions = 0;
    char letter = '\0';
    const char *end = nullptr;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char *q = p + 1;
        while (*q != '\0' && std::strchr("-+ #0", *q)) ++q;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        if (*q == '.') {
            ++q;
            while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        }
        while (*q != '\0' && std::strchr("hlL", *q)) ++q;
        if (*q == '\0') return 0;
        ++conversions;
        letter = *q;
        end = q;
        p = q;
    }
    if (conversions != 1 || end[1] != '\0') return 0;
    if (std::strchr("efg", letter)) return TAB_FLOAT;
    if (letter == 'd') return TAB_INT;
    if (letter == 's') return TAB_TEXT;
    return 0;
}

int isDataLine(const char *line) { return line != nullptr && isData(line); }

int cntDataLine(const char *path, int *count) {
    *count = 0;
    std::FILE *stream = std::fopen(path, "r");
    if (stream == nullptr) {
        std::fprintf(stderr, "CntDataLine File open error: %s\n", path);
        return 1;
    }
    {
        LineReader reader;
        while (const char *line = reader.next(stream, true))
            if (isDataLine(line)) ++*count;
    }
    std::fclose(stream);
    return 0;
}

int mapText(const char *text, char ***textList, int *textCount, int *error) {
    for (int k = 0; k < *textCount; ++k)
        if (std::strcmp((*textList)[k], text) == 0) return k;
    const int n = *textCount;
    auto grown =
        static_cast<char **>(voidReMalloc64("mapText", *textList, (n + 2) * static_cast<int64_t>(sizeof(char *)),
                                            *textList ? (n + 1) * static_cast<int64_t>(sizeof(char *)) : 0));
    if (grown == nullptr) {
        std::fprintf(stderr, "MapText error allocating equiv list.\n");
        *error = 1;
        return -1;
    }
    *textList = grown;
    grown[n + 1] = nullptr;
    grown[n] = strDup2("mapText", text);
    if (grown[n] == nullptr) {
        std::fprintf(stderr, "MapText error allocating equiv text.\n");
        *error = 1;
        return -1;
    }
    *textCount = n + 1;
    return n;
}

TabHdrLine *hdrInit() {
    auto node = static_cast<TabHdrLine *>(voidMalloc64("table", sizeof(TabHdrLine)));
    if (node) *node = TabHdrLine{nullptr, nullptr};
    return node;
}

int addHdrLine(const char *line, TabHdrLine *list) {
    TabHdrLine *last = list;
    while (last->next) last = last->next;
    return appendHdrLine(line, last);
}

void freeHdr(TabHdrLine *list) {
    while (list) {
        TabHdrLine *next = list->next;
        strFree(list->text);
        unAlloc64("table", list, sizeof(TabHdrLine));
        list = next;
    }
}

int freeTab(float *matrix, TabVarInfo *vars, int nVars, int nRows) {
    if (matrix) unAlloc64("table", matrix, int64_t{nRows} * nVars * static_cast<int64_t>(sizeof(float)));
    freeVars(vars, nVars);
    return 0;
}

int rdTable(const char *path, float **matrix, int *nVars, int *nRows, TabVarInfo **vars, int nullSub) {
    return rdTable2(path, matrix, nVars, nRows, vars, nullptr, nullSub, 0, 1);
}

int rdTable2(const char *path, float **matrix, int *nVars, int *nRows, TabVarInfo **vars, TabHdrLine *hdrList,
             int nullSub, int allowEmpty, int readData) {
    *matrix = nullptr;
    *vars = nullptr;
    *nVars = 0;
    *nRows = 0;

    std::FILE *stream = std::fopen(path, "r");
    if (stream == nullptr) {
        std::fprintf(stderr, "RdTable File open error: %s.\n", path);
        return 1;
    }
    TableText text;
    text.load(stream);
    std::fclose(stream);

    TabVarInfo *info = nullptr;
    float *mat = nullptr;
    int n = 0;
    int64_t matFloats = 0;
    auto fail = [&]() {
        if (mat) unAlloc64("table", mat, matFloats * static_cast<int64_t>(sizeof(float)));
        freeVars(info, n);
        freeToken();
        return 1;
    };

    TableLines t;
    scanLines(text, t);
    if (t.rows.empty()) {
        freeToken();
        if (allowEmpty) return 0;
        std::fprintf(stderr, "RdTable Error: no entries in %s\n", path);
        return 1;
    }

    const int v = t.hasVars ? cntToken(t.vars.c_str()) : 0;
    const int f = t.hasFormat ? cntToken(t.format.c_str()) : 0;
    const int tc = t.hasTolerance ? cntToken(t.tolerance.c_str()) : 0;
    if (v <= 1) {
        std::fprintf(stderr, "RdTable Error: no variables found.\n");
        return fail();
    }
    if (f >= 2 && f != v) {
        std::fprintf(stderr, "RdTable Error: VARS/FORMAT mismatch:\n%s\n%s\n", t.vars.c_str(), t.format.c_str());
        return fail();
    }
    if (tc >= 2 && tc != v) {
        std::fprintf(stderr, "RdTable Error: VARS/TOLERANCE mismatch:\n%s\n%s\n", t.vars.c_str(), t.tolerance.c_str());
        return fail();
    }

    const int columns = v - 1;
    info = static_cast<TabVarInfo *>(voidMalloc64("table", columns * static_cast<int64_t>(sizeof(TabVarInfo))));
    if (info == nullptr) {
        std::fprintf(stderr, "RdTable Error allocating variable info.\n");
        return fail();
    }
    for (int i = 0; i < columns; ++i) info[i] = TabVarInfo{0, 0.0f, nullptr, nullptr, 0, nullptr};
    n = columns;
    for (int i = 0; i < columns; ++i) {
        std::string name = getToken(i + 2, t.vars.c_str());
        info[i].name = strDup(name.c_str());
        if (info[i].name == nullptr) {
            std::fprintf(stderr, "RdTable Error allocating var name.\nName: %s\n", name.c_str());
            return fail();
        }
        std::string format = f >= 2 ? getToken(i + 2, t.format.c_str()) : "%f";
        for (char &c : format)
            if (c == '_') c = ' ';
        info[i].format = strDup(format.c_str());
        if (info[i].format == nullptr) {
            std::fprintf(stderr, "RdTable Error allocating var format.\nFormat: %s\n", format.c_str());
            return fail();
        }
        info[i].type = tabFormatType(info[i].format);
        if (info[i].type == 0) {
            std::fprintf(stderr, "RdTable Error: bad format %s\n", t.format.c_str());
            return fail();
        }
        info[i].tolerance = tc >= 2 ? getTokenR(i + 2, t.tolerance.c_str()) : 0.0f;
    }

    const int rows = static_cast<int>(t.rows.size());
    if (readData == 1) {
        matFloats = int64_t{rows} * columns;
        mat = fltMalloc64("table", matFloats);
        if (mat == nullptr) {
            std::fprintf(stderr, "RdTable error allocating data matrix.\n");
            return fail();
        }
        std::vector<TextDictionary> dictionaries(static_cast<size_t>(columns));
        std::vector<std::string_view> words;
        words.reserve(static_cast<size_t>(columns));
        float *cell = mat;
        for (const std::string_view line : t.rows) {
            splitRow(line, static_cast<size_t>(columns), words);
            const auto warn = [&](char kind, int j) {
                std::fprintf(stderr, "RdTable Warning: Bad %c-Item %d:\n%.*s\n", kind, j + 1,
                             static_cast<int>(line.size()), line.data());
            };
            for (int j = 0; j < columns; ++j, ++cell) {
                const TabVarInfo &col = info[j];
                const bool missing = static_cast<size_t>(j) >= words.size();
                const std::string_view word = missing ? std::string_view() : words[static_cast<size_t>(j)];
                if (col.type == TAB_TEXT) {
                    const std::string_view cellText = word.substr(0, std::min(word.size(), TEXT_MAX));
                    if (t.hasNullString && !missing && cellText == t.nullText) {
                        *cell = static_cast<float>(t.nullValue);
                    } else {
                        const int code = dictionaries[static_cast<size_t>(j)].code(cellText);
                        if (code < 0) {
                            std::fprintf(stderr, "RdTable Error mapping text.\n");
                            return fail();
                        }
                        *cell = static_cast<float>(code);
                    }
                    if (missing) warn('T', j);
                    continue;
                }
                // Integers are read whole; one beyond the int range stays as it is,
                // for the readers of identifiers to refuse.
                bool bad = false;
                const char *start = missing ? nullptr : word.data();
                *cell = col.type == TAB_INT ? static_cast<float>(readInteger(start, word.size(), bad))
                                            : readFloat(start, word.size(), bad);
                if (bad) warn(col.type == TAB_INT ? 'I' : 'F', j);
                if (t.hasNullValue && *cell == static_cast<float>(t.nullValue)) *cell = static_cast<float>(nullSub);
            }
        }
        for (int j = 0; j < columns; ++j) {
            if (!dictionaries[static_cast<size_t>(j)].moveTo(info[j])) {
                std::fprintf(stderr, "RdTable Error mapping text.\n");
                return fail();
            }
        }
    }

    if (hdrList) {
        TabHdrLine *last = hdrList;
        while (last->next) last = last->next;
        for (const std::string_view other : t.others) {
            const std::string line(other);
            if (line[0] != '\0' && cntToken(line.c_str()) > 0 && isKeptHeaderLine(firstToken(line.c_str())) &&
                appendHdrLine(line.c_str(), last) != 0)
                return fail();
        }
    }

    freeToken();
    *matrix = mat;
    *vars = info;
    *nVars = columns;
    *nRows = rows;
    return 0;
}

}  // namespace vl
