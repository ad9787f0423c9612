#include "format/rdtable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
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

// The lines of a table file, each as a line reader gives it (line end
// taken off), read through one buffer that grows only for a line longer
// than it. A NUL byte ends its line's text: the rest up to the line end is
// passed over, so that lines are never joined.
class LineStream {
public:
    explicit LineStream(std::FILE *stream) : stream_(stream) { grow(size_t{1} << 16); }

    // The next line into `line`, valid until the next call; false at the
    // end of the stream and after a failed read (failed() tells which).
    bool next(std::string_view &line) {
        if (failed_) return false;
        size_t scanned = 0;
        const char *newline = nullptr;
        while ((newline = find('\n', begin_ + scanned, end_)) == nullptr) {
            scanned = end_ - begin_;
            if (!fill()) break;
        }
        if (failed_ || begin_ == end_) return false;
        const char *start = buffer_.data() + begin_;
        const size_t length = newline ? static_cast<size_t>(newline - start) : end_ - begin_;
        const char *nul = find('\0', begin_, begin_ + length);
        line = std::string_view(start, nul ? static_cast<size_t>(nul - start) : length);
        begin_ += newline ? length + 1 : length;
        return true;
    }

    // Whether the lines ended at a read that failed (a line longer than
    // memory can hold, a read error) rather than at the end of the stream.
    bool failed() const { return failed_; }

private:
    const char *find(char c, size_t from, size_t to) const {
        return static_cast<const char *>(std::memchr(buffer_.data() + from, c, to - from));
    }

    // Room for `size` bytes; false when memory is short (a vector throws
    // length_error for a size beyond its bound, bad_alloc for one that the
    // system refuses).
    bool grow(size_t size) {
        try {
            buffer_.resize(size);
            return true;
        } catch (const std::exception &) {
            failed_ = true;
            return false;
        }
    }

    // Moves the unread bytes to the front and reads more after them (into
    // a larger buffer when they fill it); false when nothing more came,
    // failed_ set when that was no end of the stream.
    bool fill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size() && !grow(2 * buffer_.size())) {
            std::fprintf(stderr, "RdTable Error: no memory to read a line of more than %zu bytes.\n", end_);
            return false;
        }
        const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
        end_ += n;
        if (n == 0 && std::ferror(stream_)) failed_ = true;
        return n > 0;
    }

    std::FILE *stream_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool failed_ = false;
};

// The configuration of a table (the first VARS, FORMAT and TOLERANCE lines
// count, the last NULLSTRING and NULLVALUE) and the number of its rows.
struct TableLines {
    std::string vars, format, tolerance;
    bool hasVars = false, hasFormat = false, hasTolerance = false;
    std::string nullText;
    bool hasNullString = false;
    int nullValue = DEFAULT_NULL;
    bool hasNullValue = false;
    int rows = 0;
};

// False when the lines ended at a failed read.
bool scanConfiguration(std::FILE *stream, TableLines &t) {
    LineStream lines(stream);
    std::string_view line;
    while (lines.next(line)) {
        const std::string_view key = firstWord(line);
        if (key.empty()) continue;
        if (key == "FORMAT") {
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
            ++t.rows;
        }
    }
    return !lines.failed();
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

// The texts of one text column while a table is read: the list of codes in
// the order the texts were first met, which the column takes over at the
// end, with an index beside it (open addressing on the texts' hashes; a
// slot holds a code and half the bits of its text's hash), so that a cell
// costs one look-up however many distinct texts the column holds.
class TextDictionary {
public:
    // Room from the start for `most` texts (as many as the column has
    // cells, up to a bound), so that neither the list nor its index is
    // copied as they grow; the system hands the memory out only as it is
    // used.
    explicit TextDictionary(int most) : most_(std::min<size_t>(static_cast<size_t>(std::max(most, 0)), kPresize)) {}
    TextDictionary(const TextDictionary &) = delete;
    TextDictionary &operator=(const TextDictionary &) = delete;
    TextDictionary(TextDictionary &&other) noexcept
        : most_(other.most_),
          list_(std::exchange(other.list_, nullptr)),
          count_(std::exchange(other.count_, 0)),
          room_(std::exchange(other.room_, 0)),
          slots_(std::move(other.slots_)),
          slotCount_(std::exchange(other.slotCount_, 0)) {}
    TextDictionary &operator=(TextDictionary &&) = delete;
    ~TextDictionary() {
        for (size_t k = 0; k < count_; ++k) strFree(list_[k]);
        if (list_) unAlloc64("mapText", list_, listBytes(room_));
    }

    // The code of a text, a new one for a text not met before; -1 when
    // memory is short.
    int code(std::string_view text) {
        const size_t hash = std::hash<std::string_view>{}(text);
        if (2 * (count_ + 1) > slotCount_ && !grow()) {
            std::fprintf(stderr, "MapText error allocating equiv list.\n");
            return -1;
        }
        uint64_t *slots = slots_.get();
        const size_t mask = slotCount_ - 1;
        const uint64_t tag = hash >> 32;
        size_t i = hash & mask;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            if (slots[i] >> 32 != tag) continue;
            const size_t k = (slots[i] & 0xffffffffu) - 1;
            // The texts hold no NUL: strncmp stops within the stored one. An
            // empty text (a missing cell) may have no storage to compare.
            const bool same = text.empty() || std::strncmp(list_[k], text.data(), text.size()) == 0;
            if (same && list_[k][text.size()] == '\0') return static_cast<int>(k);
        }
        if (count_ == room_ && !widen()) {
            std::fprintf(stderr, "MapText error allocating equiv list.\n");
            return -1;
        }
        char *copy = strDupN("mapText", text.data(), static_cast<int64_t>(text.size()));
        if (copy == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv text.\n");
            return -1;
        }
        list_[count_++] = copy;
        slots[i] = tag << 32 | count_;
        return static_cast<int>(count_) - 1;
    }

    // Hands the texts to a column as its list (none ending it); false when
    // memory is short, the column then keeps none.
    bool moveTo(TabVarInfo &col) {
        if (count_ == 0) return true;
        auto list = static_cast<char **>(voidReMalloc64("mapText", list_, listBytes(count_), listBytes(room_)));
        if (list == nullptr) {
            std::fprintf(stderr, "MapText error allocating equiv list.\n");
            return false;
        }
        list[count_] = nullptr;
        col.textList = list;
        col.textCount = static_cast<int>(count_);
        list_ = nullptr;
        count_ = room_ = 0;
        return true;
    }

private:
    static constexpr size_t kPresize = size_t{1} << 20;

    struct FreeSlots {
        void operator()(uint64_t *slots) const { std::free(slots); }
    };

    // The bytes of a list of n texts and the null pointer that ends it.
    static int64_t listBytes(size_t n) { return static_cast<int64_t>((n + 1) * sizeof(char *)); }

    // Room in the list for `most` texts at first, twice as many later.
    bool widen() {
        const size_t room = room_ ? 2 * room_ : std::max<size_t>(most_, 16);
        auto list =
            static_cast<char **>(voidReMalloc64("mapText", list_, listBytes(room), list_ ? listBytes(room_) : 0));
        if (list == nullptr) return false;
        list_ = list;
        room_ = room;
        return true;
    }

    // The first index takes twice the room the column may need; later ones
    // twice the slots of the last, every text put back by its hash. Fresh
    // slots are zero without being written. False when memory is short.
    bool grow() {
        size_t count = slotCount_ ? 2 * slotCount_ : 64;
        while (slotCount_ == 0 && count < 2 * most_) count *= 2;
        std::unique_ptr<uint64_t[], FreeSlots> slots(static_cast<uint64_t *>(std::calloc(count, sizeof(uint64_t))));
        if (slots == nullptr) return false;
        const size_t mask = count - 1;
        for (size_t k = 0; k < count_; ++k) {
            const size_t hash = std::hash<std::string_view>{}(list_[k]);
            size_t i = hash & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = (hash >> 32) << 32 | (k + 1);
        }
        slots_ = std::move(slots);
        slotCount_ = count;
        return true;
    }

    size_t most_;
    char **list_ = nullptr;  // tallied, room_ + 1 pointers
    size_t count_ = 0, room_ = 0;
    std::unique_ptr<uint64_t[], FreeSlots> slots_;  // hash bits and code + 1, 0 for a free slot
    size_t slotCount_ = 0;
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
    bool failed = false;
    {
        LineReader reader;
        while (const char *line = reader.next(stream, true))
            if (isDataLine(line)) ++*count;
        failed = reader.failed();
    }
    std::fclose(stream);
    if (failed) {
        std::fprintf(stderr, "CntDataLine Error reading %s\n", path);
        *count = 0;
        return 1;
    }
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

    // A read that fails part-way leaves no table: the rows before it would
    // pass for the whole file.
    auto readFailed = [&]() {
        std::fprintf(stderr, "RdTable Error reading %s.\n", path);
        return fail();
    };

    // Memory that runs short for a copy of a line (a header line of many
    // megabytes) fails the read as a line that cannot be held does.
    try {
        TableLines t;
        if (!scanConfiguration(stream, t)) return readFailed();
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
            std::fprintf(stderr, "RdTable Error: VARS/TOLERANCE mismatch:\n%s\n%s\n", t.vars.c_str(),
                         t.tolerance.c_str());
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
            std::vector<TextDictionary> dictionaries;
            dictionaries.reserve(static_cast<size_t>(columns));
            for (int j = 0; j < columns; ++j) dictionaries.emplace_back(info[j].type == TAB_TEXT ? rows : 0);
            std::vector<std::string_view> words;
            words.reserve(static_cast<size_t>(columns));
            TabHdrLine *lastHdr = hdrList;
            while (lastHdr && lastHdr->next) lastHdr = lastHdr->next;
            LineStream lines(stream);
            std::string_view line;
            float *cell = mat;
            int filled = 0;
            while (lines.next(line)) {
                if (!isData(line)) {
                    if (hdrList == nullptr) continue;
                    const std::string whole(line);
                    if (whole[0] != '\0' && cntToken(whole.c_str()) > 0 &&
                        isKeptHeaderLine(firstToken(whole.c_str())) && appendHdrLine(whole.c_str(), lastHdr) != 0)
                        return fail();
                    continue;
                }
                // Rows added to the file after the first pass have no room.
                if (readData != 1 || filled == rows) continue;
                ++filled;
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
            if (lines.failed()) return readFailed();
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
    } catch (const std::bad_alloc &) {
        return readFailed();
    }
}

}  // namespace vl
