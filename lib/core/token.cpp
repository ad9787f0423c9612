/*
 * Cuts text into tokens by whitespace, by whitespace with quotes, or by delimiters, and builds
 * number reading, trimming and joining on top. Each lookup scans the text afresh into spans, picks
 * one by its number counted from 1, and copies it into a buffer or converts it. The char pointers
 * returned by the token functions point into process-wide buffers: getToken and getTokenS share
 * one, while getTokenC, leftToken and rightToken each have their own, so a result must be copied
 * before the next call that uses the same buffer. Failures show in badToken, which has to be read
 * before another token call resets it.
 */
#include "core/token.h"

#include "core/memory.h"
#include "core/stralloc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

int badToken = 0;

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Half open: end is one past the last character, so the length is end - begin.
struct Span {
    size_t begin = 0, end = 0;
};

// The whitespace-separated tokens of a text.
std::vector<Span> plainTokens(const char *text) {
    std::vector<Span> spans;
    if (!text) return spans;
    size_t i = 0;
    while (text[i]) {
        while (text[i] && isWhite(text[i])) i++;
        if (!text[i]) break;
        Span s{i, i};
        while (text[i] && !isWhite(text[i])) i++;
        s.end = i;
        spans.push_back(s);
    }
    return spans;
}

// A quote-aware token: `whole` is what counts as the token when splitting,
// `inner` the text it stands for (the part between the quotes).
struct QuotedToken {
    Span whole, inner;
};

std::vector<QuotedToken> quotedTokens(const char *text) {
    std::vector<QuotedToken> tokens;
    if (!text) return tokens;
    const size_t len = std::strlen(text);
    size_t i = 0;
    while (i < len) {
        while (i < len && isWhite(text[i])) i++;
        if (i >= len) break;
        QuotedToken t;
        t.whole.begin = i;
        // A quote counts only at the start of a token: ab"c d" splits into ab"c and d".
        if (isQuote(text[i])) {
            const char quote = text[i];
            t.inner.begin = i + 1;
            const char *close = std::strchr(text + i + 1, quote);
            if (close) {
                t.inner.end = static_cast<size_t>(close - text);
                // Text stuck to the closing quote is part of whole but not of inner, so 'a b'xy z
                // yields "a b" and "z".
                i = t.inner.end + 1;
                while (i < len && !isWhite(text[i])) i++;
            } else {
                // Without a closing quote the token takes the rest of the text, blanks included.
                t.inner.end = len;
                i = len;
            }
        } else {
            t.inner.begin = i;
            while (i < len && !isWhite(text[i])) i++;
            t.inner.end = i;
        }
        t.whole.end = i;
        tokens.push_back(t);
    }
    return tokens;
}

// Where the fields of a delimited text begin: at the start and after every
// delimiter outside quotes that is not the text's last character.
std::vector<size_t> fieldStarts(const char *text, const char *delimiters) {
    std::vector<size_t> starts;
    const size_t len = std::strlen(text);
    if (len == 0) return starts;
    starts.push_back(0);
    char quote = 0;
    for (size_t i = 0; i < len; i++) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (isQuote(c)) {
            quote = c;
        } else if (std::strchr(delimiters, c) && i + 1 < len) {
            // "a,,b" gives starts 0, 2 and 3, so neighbouring delimiters enclose an empty field;
            // "a,b," gives 0 and 2, as the last comma opens no field.
            starts.push_back(i + 1);
        }
    }
    return starts;
}

// Quotes are dropped wherever they stand and protect delimiters between them: with a comma as
// delimiter, x"a,b"y becomes xa,by. The start must lie outside quotes, as those from fieldStarts
// do.
std::string copyField(const char *text, size_t start, const char *delimiters) {
    std::string field;
    char quote = 0;
    for (size_t i = start; text[i]; i++) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                field += c;
        } else if (isQuote(c)) {
            quote = c;
        } else if (std::strchr(delimiters, c)) {
            break;
        } else {
            field += c;
        }
    }
    return field;
}

// A result buffer that starts in a static area and moves to tallied storage
// (tag "token") sized by the text being split once that text is at least as
// long as the current buffer.
class ResultBuffer {
public:
    char *empty() {
        if (!data_) data_ = area_;
        data_[0] = '\0';
        return data_;
    }

    // Stores a token taken from a text of textLength characters. When no
    // larger storage can be had, a token that does not fit the static area is
    // refused rather than copied past its end.
    char *store(std::string_view token, size_t textLength) {
        empty();
        // Sized by the whole text, not the token, so walking through one long text allocates once:
        // 3000 characters get 3001 bytes, and the next call finds 3000 below size_ and reuses
        // them.
        if (static_cast<int64_t>(textLength) >= size_) {
            release();
            const int64_t want = static_cast<int64_t>(textLength) + 1;
            char *heap = charMalloc64("token", want);
            if (heap) {
                data_ = heap;
                size_ = want;
            } else {
                std::fputs("GetToken: Memory Allocation Failure.\n", stderr);
            }
        }
        // After a failed allocation size_ is back at 1024, so tokens of up to 1023 characters are
        // still served and only longer ones are refused.
        if (static_cast<int64_t>(token.size()) >= size_) {
            badToken = 1;
            return empty();
        }
        std::memcpy(data_, token.data(), token.size());
        data_[token.size()] = '\0';
        return data_;
    }

    void release() {
        // size_ must still be the size the block was allocated with, so it is reset only after the
        // block is returned.
        if (data_ && data_ != area_) unAlloc64("token", data_, size_);
        data_ = area_;
        size_ = sizeof area_;
        data_[0] = '\0';
    }

private:
    char area_[1024];
    char *data_ = nullptr;
    int64_t size_ = sizeof area_;
};

// A joined text: a growing string over a static 1024-byte area.
class JoinedText {
public:
    char *clear() {
        strAllocFree(&str_, area_, sizeof area_, &capacity_);
        return str_;
    }
    // Keeps any heap storage: only the text is emptied.
    char *reset() {
        // str_ is null until the first use, so reset has to run before append or text.
        if (!str_) strAllocInit(&str_, area_, sizeof area_, &capacity_);
        str_[0] = '\0';
        return str_;
    }
    void append(std::string_view piece) {
        // A piece is a view into the middle of a text with no terminator of its own, while
        // strcatAlloc is handed a C string.
        const std::string copy(piece);
        strcatAlloc(&str_, copy.c_str(), area_, sizeof area_, &capacity_);
    }
    char *text() { return str_; }

private:
    char area_[1024];
    char *str_ = nullptr;
    int capacity_ = 0;
};

ResultBuffer tokenBuffer;
ResultBuffer fieldBuffer;
JoinedText leftText;
JoinedText rightText;

std::string_view view(const char *text, Span s) { return std::string_view(text + s.begin, s.end - s.begin); }

// Shared lookup for the numeric readers: the start of the n-th token, or
// nullptr with the flag set.
const char *numberToken(int n, const char *text) {
    const auto spans = plainTokens(text);
    if (n < 1 || static_cast<size_t>(n) > spans.size()) {
        badToken = 1;
        return nullptr;
    }
    badToken = 0;
    // The pointer leads into the caller's text and is not cut at the token's end; the readers stop
    // by themselves at the first character that cannot belong to the number.
    return text + spans[n - 1].begin;
}

template <typename T>
T readNumber(int n, const char *text, const char *format) {
    const char *token = numberToken(n, text);
    T value{};
    if (!token) return T{};
    if (std::sscanf(token, format, &value) != 1) {
        badToken = 1;
        return T{};
    }
    return value;
}

// An integer token, refused (the bad-token flag, 0) when it does not fit T.
template <typename T>
T readInteger(int n, const char *text) {
    const char *token = numberToken(n, text);
    if (!token) return T{};
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    // "12abc" reads as 12, while "abc" leaves end at token and is refused. 3000000000 fits long
    // long but is refused for a 32-bit int by the limits below.
    const long long value = std::strtoll(token, &end, 10);
    if (end == token || errno == ERANGE || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max()) {
        badToken = 1;
        return T{};
    }
    return static_cast<T>(value);
}

std::string_view trimmed(const char *text) {
    if (!text) return {};
    int first = 0, last = 0;
    const int len = strTrimLoc(text, &first, &last);
    // Null and empty texts leave first at -1, so this return must come before first is added to
    // the pointer.
    if (len <= 0) return {};
    return std::string_view(text + first, static_cast<size_t>(len));
}

}  // namespace

int cntToken(const char *text) {
    badToken = 0;
    return static_cast<int>(plainTokens(text).size());
}

// The views point into text, which must outlive them. badToken is left alone, unlike in cntTokenS.
void splitTokenS(const char *text, std::vector<std::string_view> &tokens) {
    tokens.clear();
    for (const QuotedToken &t : quotedTokens(text)) tokens.push_back(view(text, t.inner));
}

int cntTokenS(const char *text) {
    badToken = 0;
    return static_cast<int>(quotedTokens(text).size());
}

int cntTokenC(const char *text, const char *delimiters) {
    if (!text || !delimiters) {
        badToken = 1;
        return 0;
    }
    badToken = 0;
    return static_cast<int>(fieldStarts(text, delimiters).size());
}

char *getToken(int n, const char *text) {
    // The shared buffer is emptied before the text is scanned, so text must not be an earlier
    // result of getToken or getTokenS.
    tokenBuffer.empty();
    // Set in advance so that each early return reports failure; it is cleared once the token is
    // known to exist, and store may set it again.
    badToken = 1;
    if (!text || n < 1) return tokenBuffer.empty();
    const auto spans = plainTokens(text);
    if (static_cast<size_t>(n) > spans.size()) return tokenBuffer.empty();
    badToken = 0;
    return tokenBuffer.store(view(text, spans[n - 1]), std::strlen(text));
}

char *getTokenS(int n, const char *text) {
    tokenBuffer.empty();
    badToken = 1;
    if (!text || n < 1) return tokenBuffer.empty();
    const auto tokens = quotedTokens(text);
    if (static_cast<size_t>(n) > tokens.size()) return tokenBuffer.empty();
    badToken = 0;
    return tokenBuffer.store(view(text, tokens[n - 1].inner), std::strlen(text));
}

char *getTokenC(int n, const char *text, const char *delimiters) {
    fieldBuffer.empty();
    badToken = 1;
    if (!text || !delimiters || n < 1) return fieldBuffer.empty();
    const auto starts = fieldStarts(text, delimiters);
    if (static_cast<size_t>(n) > starts.size()) return fieldBuffer.empty();
    badToken = 0;
    // The copy is needed because a field with its quotes removed need not be a contiguous piece of
    // the text. It is never longer than the text, whose length sizes the buffer.
    const std::string field = copyField(text, starts[n - 1], delimiters);
    return fieldBuffer.store(field, std::strlen(text));
}

float getTokenR(int n, const char *text) { return readNumber<float>(n, text, "%f"); }
int getTokenI(int n, const char *text) { return readInteger<int>(n, text); }
int64_t getTokenN(int n, const char *text) { return readInteger<int64_t>(n, text); }

char *leftToken(int n, const char *text) {
    badToken = 0;
    leftText.reset();
    // Asking for no tokens is not an error: the result is empty and the flag stays 0.
    if (n <= 0) return leftText.text();
    if (!text) {
        badToken = 1;
        return leftText.text();
    }
    const auto spans = plainTokens(text);
    // With too few tokens the result holds those there are, and the flag is set below. Runs of
    // blanks shrink to one space, so the first 2 tokens of "a   b c" give "a b".
    const size_t take = std::min(static_cast<size_t>(n), spans.size());
    for (size_t i = 0; i < take; i++) {
        if (i > 0) leftText.append(" ");
        leftText.append(view(text, spans[i]));
    }
    if (spans.size() < static_cast<size_t>(n)) badToken = 1;
    return leftText.text();
}

char *rightToken(int n, const char *text) {
    rightText.reset();
    if (!text) {
        badToken = 1;
        return rightText.text();
    }
    badToken = 0;
    const auto spans = plainTokens(text);
    // Any n below 1 means the whole text. An n past the last token gives an empty result without
    // setting the flag, unlike leftToken.
    const size_t from = static_cast<size_t>(n < 1 ? 1 : n);
    for (size_t i = from; i <= spans.size(); i++) {
        if (i > from) rightText.append(" ");
        rightText.append(view(text, spans[i - 1]));
    }
    return rightText.text();
}

// Returns the position counted from 1, or 0 when absent. The comparison is exact and minds letter
// case; since plain tokens are neither empty nor contain whitespace, such a name is never found.
int findToken(const char *text, const char *name) {
    badToken = 0;
    if (!text || !name) return 0;
    const auto spans = plainTokens(text);
    for (size_t i = 0; i < spans.size(); i++)
        if (view(text, spans[i]) == name) return static_cast<int>(i + 1);
    return 0;
}

int getTokenMaxLength(const char *text) {
    badToken = 0;
    size_t longest = 0;
    for (const Span &s : plainTokens(text)) longest = std::max(longest, s.end - s.begin);
    return static_cast<int>(longest);
}

// Positions are those of the text between the quotes, both ends included: token 2 of x "ab c"
// gives first 3, last 6 and length 4. An empty quoted token gives -1, -1 and 0 with the flag
// clear, whereas a missing token gives the same values with the flag set.
int getTokenLoc(int n, const char *text, int *first, int *last) {
    int firstPos = -1, lastPos = -1, length = 0;
    badToken = 1;
    if (text && n >= 1) {
        const auto tokens = quotedTokens(text);
        if (static_cast<size_t>(n) <= tokens.size()) {
            badToken = 0;
            const Span inner = tokens[n - 1].inner;
            length = static_cast<int>(inner.end - inner.begin);
            if (length > 0) {
                firstPos = static_cast<int>(inner.begin);
                lastPos = static_cast<int>(inner.end) - 1;
            }
        }
    }
    if (first) *first = firstPos;
    if (last) *last = lastPos;
    return length;
}

int freeToken() {
    tokenBuffer.release();
    leftText.clear();
    rightText.clear();
    return 0;
}

// For "  ab " first is 2, last is 3 and the result 2. A text of three blanks ends with first 3 and
// last 2, which makes the length 0; null and empty texts give -1, -1 and 0.
int strTrimLoc(const char *text, int *first, int *last) {
    int firstPos = -1, lastPos = -1;
    if (text && text[0]) {
        const int len = static_cast<int>(std::strlen(text));
        firstPos = 0;
        while (firstPos < len && isWhite(text[firstPos])) firstPos++;
        lastPos = len - 1;
        while (lastPos >= firstPos && isWhite(text[lastPos])) lastPos--;
    }
    if (first) *first = firstPos;
    if (last) *last = lastPos;
    return firstPos < 0 ? 0 : lastPos - firstPos + 1;
}

// Tests the form only, after trimming: one sign and then digits. The size is not checked, so a
// text accepted here can still be refused by getTokenI.
int isInteger(const char *text) {
    std::string_view t = trimmed(text);
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
    if (t.empty()) return 0;
    for (char c : t)
        if (!isDigit(c)) return 0;
    return 1;
}

int isFloat(const char *text) {
    const std::string_view t = trimmed(text);
    int mantissaDigits = 0, exponentDigits = 0;
    bool point = false, exponent = false;
    for (size_t i = 0; i < t.size(); i++) {
        const char c = t[i];
        if (c == '+' || c == '-') {
            // A sign may stand first or directly behind the exponent letter, so "1e-3" passes and
            // "1-3" does not.
            const bool afterExponent = i > 0 && (t[i - 1] == 'e' || t[i - 1] == 'E');
            if (i != 0 && !afterExponent) return 0;
        } else if (c == '.') {
            if (point || exponent) return 0;
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent || mantissaDigits == 0) return 0;
            exponent = true;
        } else if (isDigit(c)) {
            (exponent ? exponentDigits : mantissaDigits)++;
        } else {
            return 0;
        }
    }
    // Digits are required in the mantissa and, after an exponent letter, in the exponent too: ".5"
    // and "5." pass, while ".", "e5" and "1e" fail.
    return mantissaDigits > 0 && (!exponent || exponentDigits > 0) ? 1 : 0;
}

int istrlen(const char *text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int str2hash(const char *text, int a, int b) {
    uint32_t h = 0;
    for (const char *p = text ? text : ""; *p; p++) {
        // Going through signed char gives the same hash whether or not plain char is signed on the
        // platform.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and cleared, so h stays below 2^28 and the
        // next shift loses nothing.
        if (g) h = (h & ~0xF0000000u) ^ (g >> 24);
    }
    const int lo = std::min(a, b), hi = std::max(a, b);
    const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    // The full int range holds 2^32 values, which wraps to 0 and would divide by zero below.
    if (range == 0) return 0;
    // For "ab" h is 97 * 16 + 98 = 1650; with bounds 0 and 100 the range is 101 and the result 34.
    // Both bounds can occur, and their order does not matter.
    return static_cast<int>(static_cast<uint32_t>(lo) + h % range);
}

int raiseStr(char *text) {
    if (!text) return 0;
    for (char *p = text; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return 0;
}

void trimString(char *destination, const char *text) {
    if (!destination) return;
    const std::string_view t = trimmed(text);
    // memmove allows destination to be text itself, for trimming in place. The destination needs
    // room for the trimmed length plus the terminator, which is written even when nothing is left.
    if (!t.empty()) std::memmove(destination, t.data(), t.size());
    destination[t.size()] = '\0';
}

double Atof2(const char *text) {
    double value = 0;
    // Reads a leading number and ignores what follows, so "3.5abc" gives 3.5. Null or unreadable
    // text gives 0, which cannot be told from a real zero because badToken is not touched.
    if (!text || std::sscanf(text, "%lf", &value) != 1) return 0;
    return value;
}

}  // namespace vl
