// Macro text to tokens: the character reader over a stream or a buffer,
// numbers, names, strings, argument references, comments and operators.
#include <clocale>
#include <cstdlib>
#include <string>

#include <locale.h>

#include "macro/machine.h"

namespace vl::mlang {

namespace {

constexpr size_t maxName = 255;    // characters of a name or a number's text
constexpr size_t maxString = 253;  // characters of a string constant

bool isLetter(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }

// Numbers read the same whatever locale the host has chosen.
double readDecimal(const std::string &text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

int Machine::getCharM() {
    if (useInUnit) {
        charBuffM = false;
        return std::getc(inUnitM);
    }
    if (charBuffM) {
        charBuffM = false;
        return cBuff;
    }
    if (!inBuffM || inBuffLoc >= inBuffCount) return EOF;
    // Buffer bytes are signed: 0xFF reads as the end of the input.
    return static_cast<signed char>(inBuffM[inBuffLoc++]);
}

int Machine::ungetCharM(int ch) {
    if (useInUnit) {
        std::ungetc(ch, inUnitM);
    } else {
        charBuffM = true;
        cBuff = ch;
    }
    return static_cast<signed char>(ch);
}

void Machine::prompt() {
    if (useInUnit && inUnitM == stdin) putStrM("|-> ");
}

void Machine::fastForward() {
    if (useInUnit) {
        if (!inUnitM || inUnitM == stdin) return;
        // A pipe cannot seek: the rest is read and dropped instead.
        if (std::fseek(inUnitM, 0, SEEK_END) != 0)
            while (std::getc(inUnitM) != EOF) {}
        return;
    }
    inBuffLoc = inBuffCount;
    charBuffM = false;
}

int Machine::putStrM(const char *text) {
    std::fputs(text, outUnitM);
    std::fflush(outUnitM);
    return 0;
}

namespace {

// The character after a backslash: the control characters of b f n r t,
// anything else stands for itself.
int backslash(Machine &m, int ch) {
    if (ch != '\\') return ch;
    ch = m.getCharM();
    switch (ch) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return ch;
    }
}

int follow(Machine &m, int expected, int yes, int no) {
    const int ch = m.getCharM();
    if (ch == expected) return yes;
    m.ungetCharM(ch);
    return no;
}

// Digits, an optional fraction and an optional exponent; the first
// character that does not fit goes back to the input.
double getNumM(Machine &m, std::string &text) {
    auto take = [&](int ch) {
        if (text.size() >= maxName) execerror("Name too long:", text);
        text += static_cast<char>(ch);
        return m.getCharM();
    };
    int ch = m.getCharM();
    while (isDigit(ch)) ch = take(ch);
    if (ch == '.') {
        ch = take(ch);
        while (isDigit(ch)) ch = take(ch);
    }
    if (ch == 'e' || ch == 'E') {
        ch = take(ch);
        if (ch == '+' || ch == '-') ch = take(ch);
        while (isDigit(ch)) ch = take(ch);
    }
    m.ungetCharM(ch);
    return readDecimal(text);
}

void skipComment(Machine &m) {
    int previous = 0;
    for (;;) {
        const int ch = m.getCharM();
        if (ch == EOF) execerror("Missing Comment Terminator.");
        if (ch == '\n') ++m.lineno;
        if (previous == '*' && ch == '/') return;
        previous = ch;
    }
}

}  // namespace

int Machine::yylex2(ParseValue &value) {
    if (endOfMac) return 0;
    for (;;) {
        c = getCharM();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\0') continue;
        if (c != '\n') break;
        ++lineno;
        prompt();
    }
    // A closing brace ends a statement by itself.
    if (c == '}') {
        ungetCharM(';');
        return '}';
    }
    if (c == EOF) return 0;

    if (isDigit(c) || c == '.') {
        ungetCharM(c);
        std::string text;
        const double number = getNumM(*this, text);
        MSymbol *sp = lookup(text.c_str());
        if (!sp) sp = install(text.c_str(), NUMBER, number);
        value.sym = sp;
        return NUMBER;
    }

    if (isLetter(c) || c == '_') {
        std::string name;
        do {
            if (name.size() >= maxName) execerror("Name too long:", name);
            name += static_cast<char>(c);
            c = getCharM();
        } while (isLetter(c) || isDigit(c) || c == '_');
        ungetCharM(c);
        MSymbol *sp = lookup(name.c_str());
        if (!sp && c == '[') {
            // A new name written as an array becomes one at once, sized as
            // a declaration in progress asks or as a float array.
            sp = install(name.c_str(), ARRAY, 0.0);
            if (newAdr64(sp, 0, inTypeDef ? inTypeDef : static_cast<int>(FLOAT)) != 0)
                execerror("Allocating memory:", name);
        } else if (!sp) {
            sp = install(name.c_str(), UNDEF, 0.0);
        }
        value.sym = sp;
        return sp->type == UNDEF ? static_cast<int>(VAR) : sp->type;
    }

    if (c == '"' || c == '\'' || c == '`') {
        const int quote = c;
        std::string name = "_$";
        for (;;) {
            c = getCharM();
            if (c == quote) break;
            if (c == '\n' || c == EOF) execerror("Missing quote.");
            if (name.size() - 2 >= maxString) execerror("String too long:", name.substr(2));
            name += static_cast<char>(backslash(*this, c));
        }
        MSymbol *sp = lookup(name.c_str());
        if (!sp) sp = install(name.c_str(), STRING, 0.0);
        value.sym = sp;
        return STRING;
    }

    if (c == '$') {
        int64_t n = 0;
        bool digits = false;
        while (isDigit(c = getCharM())) {
            digits = true;
            n = std::min<int64_t>(n * 10 + (c - '0'), INT32_MAX);
        }
        ungetCharM(c);
        if (!digits || n == 0) execerror("Bad $...");
        value.n = n;
        return ARG;
    }

    switch (c) {
    case '/': {
        const int next = getCharM();
        if (next == '*') {
            skipComment(*this);
            return ';';
        }
        if (next == '=') return DIVEQ;
        ungetCharM(next);
        return '/';
    }
    case '+':
    case '-': {
        const int next = getCharM();
        const bool plus = c == '+';
        if (next == c) return plus ? INC : DEC;
        if (next == '=') return plus ? ADDEQ : SUBEQ;
        ungetCharM(next);
        return c;
    }
    case '!': return follow(*this, '=', NE, NOT);
    case '&': return follow(*this, '&', AND, '&');
    case '*': return follow(*this, '=', MULEQ, '*');
    case '<': return follow(*this, '=', LE, LT);
    case '=': return follow(*this, '=', EQ, '=');
    case '>': return follow(*this, '=', GE, GT);
    case '|': return follow(*this, '|', OR, '|');
    default: return c;
    }
}

void Machine::traceToken(int token) const {
    if (!debugLevel) return;
    if (token >= ' ' && token < 127)
        std::fprintf(stderr, "Token %c\n", token);
    else
        std::fprintf(stderr, "Token %d\n", token);
}

}  // namespace vl::mlang
