#include "format/rdtable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string firstToken(const char *line) {
    std::string token = getToken(1, line);
    if (token.size() > 1023) token.resize(1023);
    return token;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first word of a line, in place; empty for a blank line.
std::string_view firstWord(const char *line) {
    while (*line && isWhite(*line)) ++line;
    size_t n = 0;
    while (line[n] && !isWhite(line[n])) ++n;
    return {line, n};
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

struct TableLines {
    std::string vars, format, tolerance;
    bool hasVars = false, hasFormat = false, hasTolerance = false;
    std::string nullText;
    bool hasNullString = false;
    int nullValue = DEFAULT_NULL;
    bool hasNullValue = false;
    int rows = 0;
};

void scanConfiguration(std::FILE *stream, TableLines &t) {
    LineReader reader;
    while (const char *line = reader.next(stream, true)) {
        const std::string_view key = firstWord(line);
        if (key.empty()) continue;
        if (key == "FORMAT") {
            if (!t.hasFormat) t.format = line, t.hasFormat = true;
        } else if (key == "VARS") {
            if (!t.hasVars) t.vars = line, t.hasVars = true;
        } else if (key == "TOLERANCE") {
            if (!t.hasTolerance) t.tolerance = line, t.hasTolerance = true;
        } else if (key == "NULLSTRING") {
            t.nullText = getToken(2, line);
            if (t.nullText.size() > 1023) t.nullText.resize(1023);
            t.hasNullString = true;
        } else if (key == "NULLVALUE") {
            t.nullValue = getTokenI(2, line);
            t.hasNullValue = true;
        } else if (isDataLine(line)) {
            ++t.rows;
        }
    }
}

// Splits a copy of a data row into its words once: each word ends in a
// terminator put where the blank after it was.
void splitRow(std::string &row, std::vector<const char *> &words) {
    words.clear();
    char *p = row.data();
    while (*p) {
        while (*p && isWhite(*p)) ++p;
        if (!*p) break;
        words.push_back(p);
        while (*p && !isWhite(*p)) ++p;
        if (*p) *p++ = '\0';
    }
}

// A number cell, as the token readers read it: 0 and the bad flag for a
// missing word or one that does not read as a number.
int64_t readInteger(const char *word, bool &bad) {
    if (word == nullptr) {
        bad = true;
        return 0;
    }
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(word, &end, 10);
    if (end == word || errno == ERANGE) {
        bad = true;
        return 0;
    }
    return value;
}

float readFloat(const char *word, bool &bad) {
    float value = 0.0f;
    if (word == nullptr || std::sscanf(word, "%f", &value) != 1) {
        bad = true;
        return 0.0f;
    }
    return value;
}

// The texts of one text column while a table is read: the codes in the
// order the texts were first met, with an index beside the list (open
// addressing on the texts' hashes), so that a cell costs one look-up however
// many distinct texts the column holds.
class TextDictionary {
public:
    TextDictionary() = default;
    TextDictionary(const TextDictionary &) = delete;
    TextDictionary &operator=(const TextDictionary &) = delete;
    TextDictionary(TextDictionary &&) = default;
    ~TextDictionary() {
        for (char *text : texts_) strFree(text);
    }

    // The code of a text, a new one for a text not met before; -1 when
    // memory is short.
    int code(std::string_view text) {
        const size_t hash = std::hash<std::string_view>{}(text);
        if (2 * (texts_.size() + 1) > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            const size_t k = slots_[i] - 1;
            if (hashes_[k] == hash && lengths_[k] == text.size() &&
                std::memcmp(texts_[k], text.data(), text.size()) == 0)
                return static_cast<int>(k);
        }
        const std::string whole(text);
        char *copy = strDup2("mapText", whole.c_str());
        if (copy == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv text.\n");
            return -1;
        }
        texts_.push_back(copy);
        hashes_.push_back(hash);
        lengths_.push_back(text.size());
        slots_[i] = static_cast<uint32_t>(texts_.size());
        return static_cast<int>(texts_.size()) - 1;
    }

    // Hands the texts to a column as its list (none ending it); false when
    // memory is short, the column then keeps none.
    bool moveTo(TabVarInfo &col) {
        if (texts_.empty()) return true;
        const int64_t count = static_cast<int64_t>(texts_.size());
        auto list = static_cast<char **>(voidMalloc64("mapText", (count + 1) * static_cast<int64_t>(sizeof(char *))));
        if (list == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv list.\n");
            return false;
        }
        std::copy(texts_.begin(), texts_.end(), list);
        list[count] = nullptr;
        col.textList = list;
        col.textCount = static_cast<int>(count);
        texts_.clear();
        return true;
    }

private:
    // Twice the slots, every text put back by its hash.
    void grow() {
        std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
        const size_t mask = slots.size() - 1;
        for (size_t k = 0; k < texts_.size(); ++k) {
            size_t i = hashes_[k] & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = static_cast<uint32_t>(k + 1);
        }
        slots_.swap(slots);
    }

    std::vector<char *> texts_;
    std::vector<size_t> hashes_;
    std::vector<size_t> lengths_;
    std::vector<uint32_t> slots_;  // code + 1, 0 for a free slot
};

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

// Called on every line of large tables: reads the first word in place.
int isDataLine(const char *line) {
    if (line == nullptr) return 0;
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (*line && white(*line)) line++;
    size_t n = 0;
    while (line[n] && !white(line[n])) n++;
    if (n == 0 || line[0] == '#') return 0;
    static const char *const keywords[] = {"REMARK",     "FORMAT",    "VARS", "TOLERANCE",
                                           "NULLSTRING", "NULLVALUE", "DATA", "END"};
    for (const char *k : keywords) {
        if (std::strlen(k) != n) continue;
        size_t i = 0;
        while (i < n && std::toupper(static_cast<unsigned char>(line[i])) == k[i]) i++;
        if (i == n) return 0;
    }
    return 1;
}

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
    return 0;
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
    TabVarInfo *info = nullptr;
    float *mat = nullptr;
    int n = 0;
    int64_t matFloats = 0;
    auto fail = [&]() {
        if (mat) unAlloc64("table", mat, matFloats * static_cast<int64_t>(sizeof(float)));
        freeVars(info, n);
        freeToken();
        std::fclose(stream);
        return 1;
    };

    TableLines t;
    scanConfiguration(stream, t);
    if (t.rows == 0) {
        freeToken();
        std::fclose(stream);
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

    const int rows = t.rows;
    if (readData == 1) {
        matFloats = int64_t{rows} * columns;
        mat = fltMalloc64("table", matFloats);
        if (mat == nullptr) {
            std::fprintf(stderr, "RdTable error allocating data matrix.\n");
            return fail();
        }
    }

    std::rewind(stream);
    {
        std::vector<TextDictionary> dictionaries(static_cast<size_t>(columns));
        std::string row;
        std::vector<const char *> words;
        LineReader reader;
        float *cell = mat;
        int filled = 0;
        while (const char *line = reader.next(stream, true)) {
            if (isDataLine(line)) {
                // Rows added to the file after the first pass have no room.
                if (readData != 1 || filled == rows) continue;
                ++filled;
                row.assign(line);
                splitRow(row, words);
                for (int j = 0; j < columns; ++j, ++cell) {
                    TabVarInfo &col = info[j];
                    const char *word = static_cast<size_t>(j) < words.size() ? words[static_cast<size_t>(j)] : nullptr;
                    if (col.type == TAB_TEXT) {
                        const bool bad = word == nullptr;
                        std::string_view text = bad ? std::string_view() : std::string_view(word);
                        if (text.size() > 1023) text = text.substr(0, 1023);
                        if (t.hasNullString && !bad && text == t.nullText) {
                            *cell = static_cast<float>(t.nullValue);
                        } else {
                            const int code = dictionaries[static_cast<size_t>(j)].code(text);
                            if (code < 0) {
                                std::fprintf(stderr, "RdTable Error mapping text.\n");
                                return fail();
                            }
                            *cell = static_cast<float>(code);
                        }
                        if (bad) std::fprintf(stderr, "RdTable Warning: Bad T-Item %d:\n%s\n", j + 1, line);
                        continue;
                    }
                    // Integers are read whole; one beyond the int range stays as it is,
                    // for the readers of identifiers to refuse.
                    bool bad = false;
                    *cell = col.type == TAB_INT ? static_cast<float>(readInteger(word, bad)) : readFloat(word, bad);
                    if (bad)
                        std::fprintf(stderr, "RdTable Warning: Bad %c-Item %d:\n%s\n", col.type == TAB_INT ? 'I' : 'F',
                                     j + 1, line);
                    if (t.hasNullValue && *cell == static_cast<float>(t.nullValue)) *cell = static_cast<float>(nullSub);
                }
            } else if (hdrList && line[0] != '\0' && cntToken(line) > 0 && isKeptHeaderLine(firstToken(line))) {
                if (addHdrLine(line, hdrList) != 0) return fail();
            }
        }
        for (int j = 0; j < columns; ++j) {
            if (!dictionaries[static_cast<size_t>(j)].moveTo(info[j])) {
                std::fprintf(stderr, "RdTable Error mapping text.\n");
                return fail();
            }
        }
    }

    freeToken();
    std::fclose(stream);
    *matrix = mat;
    *vars = info;
    *nVars = columns;
    *nRows = rows;
    return 0;
}

}  // namespace vl
