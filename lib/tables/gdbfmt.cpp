// Values as text and text as values: the cell formatters, word conversion
// by column type, number trimming and quoting for table files.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cellprint.h"
#include "core/token.h"
#include "tables/gdbfile.h"

namespace vl {

namespace {

// The one conversion of a format: where it starts and ends, its flags,
// width and precision (their digits as written) and its letter.
struct Conversion {
    // Offsets into the format: start is the percent sign, end is one past the letter. In
    // "x=%8.3lf" they are 2 and 8.
    size_t start = 0, end = 0;
    std::string flags;
    std::string width, precision;
    // Kept apart from the digits because "%.f" has a precision without digits, which printf reads
    // as zero.
    bool hasPrecision = false;
    char letter = 0;
};

// Moves the caller's pointer past the digits; an empty result means none were written and is no
// error.
std::string readDigits(const char *&p) {
    const char *from = p;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    return std::string(from, p);
}

// False unless the format holds exactly one conversion that takes one
// value ("%%" is text; "*" and "n" are not accepted).
bool findConversion(const char *format, Conversion &c) {
    // Each "%%" is stepped over as a pair, so "%5.1f%%" counts as one conversion. The output is
    // filled at each conversion met, so it may be used only when the result is true.
    int found = 0;
    for (const char *p = format; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        Conversion here;
        here.start = static_cast<size_t>(p - format);
        const char *q = p + 1;
        while (*q && strchr("-+ #0'", *q)) here.flags += *q++;
        here.width = readDigits(q);
        if (*q == '.') {
            q++;
            here.hasPrecision = true;
            here.precision = readDigits(q);
        }
        while (*q && strchr("hlLqjzt", *q)) q++;
        // The end test comes first because strchr also finds the terminator. A format that breaks
        // off inside a conversion, or has "*" where the width or letter belongs, is refused here.
        if (!*q || !strchr("diouxXeEfFgGaAcsp", *q)) return false;
        here.letter = *q;
        here.end = static_cast<size_t>(q - format) + 1;
        c = here;
        found++;
        p = q;
    }
    return found == 1;
}

// The flags a conversion letter is defined with.
std::string keepFlags(const std::string &flags, const char *allowed) {
    std::string kept;
    for (char f : flags)
        if (strchr(allowed, f)) kept += f;
    return kept;
}

// The format with its conversion rebuilt for a value of the column type.
std::string safeFormat(const char *format, const Conversion &c, int type, char *letterOut) {
    // The conversion is put together anew from its checked parts. Length modifiers in the format
    // are not carried over, since the one needed follows from the argument that apply passes:
    // "%8.3f" in an integer column becomes "%8.3ld", and "%lf" in a double column becomes "%f".
    std::string spec = "%";
    char letter = c.letter;
    const char *modifier = "";
    const char *flags = "-+ #0'";
    bool precision = true;
    switch (type) {
    case GDB_VAR_INT:
        if (!strchr("diouxX", letter)) letter = 'd';
        modifier = "l";
        // C leaves "#" undefined for signed decimal conversions, so it is dropped for them and
        // kept for octal and hexadecimal.
        if (strchr("di", letter)) flags = "-+ 0'";
        break;
    case GDB_VAR_FLOAT:
    case GDB_VAR_DOUBLE:
        if (!strchr("eEfFgGaA", letter)) letter = 'f';
        break;
    case GDB_VAR_PTR:
        // For a pointer conversion C defines only the "-" flag and a width, so the precision goes
        // too.
        if (letter == 'p') {
            flags = "-";
            precision = false;
        } else {
            if (!strchr("ouxX", letter)) letter = 'u';
            modifier = "l";
            flags = "-#0'";
        }
        break;
    default:
        // Whatever letter was written, text is printed as a string: "%05d" becomes "%5s", keeping
        // the width but losing the zero flag.
        letter = 's';
        flags = "-";
        break;
    }
    spec += keepFlags(c.flags, flags);
    spec += c.width;
    if (precision && c.hasPrecision) spec += "." + c.precision;
    spec += modifier;
    spec += letter;
    *letterOut = letter;
    // Text on both sides of the conversion is copied as it stands, including any "%%", which
    // printf later turns into one percent sign.
    return std::string(format, c.start) + spec + (format + c.end);
}

const char *defaultFormat(int type) {
    switch (type) {
    case GDB_VAR_INT: return "%ld";
    case GDB_VAR_FLOAT: return "%f";
    case GDB_VAR_DOUBLE: return "%lf";
    case GDB_VAR_PTR: return "%lu";
    default: return "%s";
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

GdbValueFormat::GdbValueFormat(const char *format, int type) : type_(type) {
    Conversion c;
    if (format && findConversion(format, c)) {
        // Sets letter_ to the letter after substitution, not the one written; apply picks its
        // argument type by it.
        format_ = safeFormat(format, c, type, &letter_);
        // Widths and precisions beyond what a cell text can hold are held
        // to it.
        holdCellFields(format_, GDB_TEXTLEN - 1);
    } else {
        format_ = defaultFormat(type);
        letter_ = format_.back();
    }
    // Must come after format_ is final, since the direct formatter is made from the rebuilt and
    // limited text. Pointer columns get none and go through printInCell.
    switch (type_) {
    case GDB_VAR_INT: direct_ = DirectFormat(format_, DirectFormat::INTEGER); break;
    case GDB_VAR_FLOAT:
    case GDB_VAR_DOUBLE: direct_ = DirectFormat(format_, DirectFormat::REAL); break;
    case GDB_VAR_TEXT: direct_ = DirectFormat(format_, DirectFormat::TEXT); break;
    default: break;
    }
}

bool GdbValueFormat::applyDirect(char *buffer, const GdbValue &value) const {
    // A negative count means that nothing was put directly, either because put declined or because
    // the type has no case here; apply then falls back on printInCell.
    long n = -1;
    switch (type_) {
    case GDB_VAR_INT: n = direct_.put(buffer, GDB_TEXTLEN, static_cast<long long>(value.i)); break;
    case GDB_VAR_FLOAT: n = direct_.put(buffer, GDB_TEXTLEN, static_cast<double>(value.f)); break;
    case GDB_VAR_DOUBLE: n = direct_.put(buffer, GDB_TEXTLEN, value.d); break;
    case GDB_VAR_TEXT: n = direct_.put(buffer, GDB_TEXTLEN, value.text); break;
    default: break;
    }
    return n >= 0;
}

void GdbValueFormat::apply(char *buffer, const GdbValue &value) const {
    if (direct_.usable() && applyDirect(buffer, value)) return;
    const char *f = format_.c_str();
    switch (type_) {
    case GDB_VAR_INT:
        // The argument must match the conversion in signedness as well as size: "%ld" takes a
        // long, while "%lx" and its like take an unsigned long.
        if (strchr("di", letter_))
            printInCell(buffer, GDB_TEXTLEN, f, static_cast<long>(value.i));
        else
            printInCell(buffer, GDB_TEXTLEN, f, static_cast<unsigned long>(value.i));
        break;
    case GDB_VAR_FLOAT: printInCell(buffer, GDB_TEXTLEN, f, static_cast<double>(value.f)); break;
    case GDB_VAR_DOUBLE: printInCell(buffer, GDB_TEXTLEN, f, value.d); break;
    case GDB_VAR_PTR:
        if (letter_ == 'p')
            printInCell(buffer, GDB_TEXTLEN, f, reinterpret_cast<void *>(value.p));
        else
            printInCell(buffer, GDB_TEXTLEN, f, static_cast<unsigned long>(value.p));
        break;
    default: printInCell(buffer, GDB_TEXTLEN, f, value.text ? value.text : ""); break;
    }
}

int gdbFmtValue(char *buffer, const char *format, int type, const GdbValue &value) {
    // Examines and rebuilds the format on each call. For many values of one column, keep a
    // GdbValueFormat and call its apply instead.
    GdbValueFormat(format, type).apply(buffer, value);
    return 0;
}

namespace {

// A word that is one number and nothing else, read as atof and atol read it
// (both round correctly); other words (blanks, plus signs, hexadecimal,
// trailing characters, values out of range) go to the C library.
double wordToDouble(const char *text) {
    double d = 0;
    const char *end = text + strlen(text);
    const auto [stop, error] = std::from_chars(text, end, d);
    // The fast result counts only if the whole word was used. "12abc" stops early and atof still
    // gives 12; an empty word is an error for from_chars and atof gives 0.
    return error == std::errc() && stop == end ? d : atof(text);
}

int64_t wordToInt(const char *text) {
    long n = 0;
    const char *end = text + strlen(text);
    const auto [stop, error] = std::from_chars(text, end, n);
    // "42" is taken directly, while "3.7" stops at the point and atol gives 3.
    return error == std::errc() && stop == end ? n : atol(text);
}

}  // namespace

int64_t gdbStr2Val(const char *text, GdbValue *value, int type) {
    // Cleared first, so that a type without a case below leaves p at zero.
    value->p = 0;
    switch (type) {
    case GDB_VAR_INT: value->i = text ? wordToInt(text) : 0; return 0;
    case GDB_VAR_FLOAT: value->f = text ? static_cast<float>(wordToDouble(text)) : 0.0f; return 0;
    case GDB_VAR_DOUBLE: value->d = text ? wordToDouble(text) : 0.0; return 0;
    case GDB_VAR_PTR: {
        const char *p = text ? text : "";
        while (isspace(static_cast<unsigned char>(*p))) p++;
        // The digit test keeps signed words away from strtoull, which would wrap a negative number
        // to a huge one: " 42" gives 42, "-5" gives 0.
        value->p = isdigit(static_cast<unsigned char>(*p)) ? strtoull(p, nullptr, 10) : 0;
        return 0;
    }
    // Nothing is copied, so the word must outlive the value. "abc" gives size 4; a null word gives
    // size 1 and a null text.
    case GDB_VAR_TEXT: value->text = const_cast<char *>(text); return text ? static_cast<int64_t>(strlen(text)) + 1 : 1;
    default: return 0;
    }
}

int gdbFmtVarType(const char *format) {
    const size_t n = format ? strlen(format) : 0;
    if (n == 0) return GDB_VAR_TEXT;
    const char last = format[n - 1];
    if (last == 'd') return GDB_VAR_INT;
    // An "l" just before the letter marks a double: "%8.3lf" is a double column and "%8.3f" a
    // float one. The length test demands at least one character ahead of the "l".
    if (last == 'e' || last == 'f' || last == 'g')
        return n >= 3 && format[n - 2] == 'l' ? GDB_VAR_DOUBLE : GDB_VAR_FLOAT;
    if (last == 'p' || last == 'u') return GDB_VAR_PTR;
    return GDB_VAR_TEXT;
}

char *gdbFmtCell(const GdbCellNode *cell, char *buffer) {
    if (!cell || !cell->data || !cell->var) {
        strcpy(buffer, "(Null)");
        return buffer;
    }
    const int type = cell->var->type;
    // Relies on the type codes for text and pointer being the two ends of the range of column
    // types.
    if (type < GDB_VAR_TEXT || type > GDB_VAR_PTR) {
        strcpy(buffer, "(?)");
        return buffer;
    }
    gdbFmtValue(buffer, cell->var->format, type, cell->data->value);
    return buffer;
}

char *gdbFmtCell2(const GdbCellNode *cell, char *buffer) {
    if (!cell || !cell->data || !cell->var) {
        strcpy(buffer, "(Null)");
        return buffer;
    }
    const GdbValue &v = cell->data->value;
    switch (cell->var->type) {
    case GDB_VAR_TEXT: {
        const char *text = v.text ? v.text : "";
        while (isspace(static_cast<unsigned char>(*text))) text++;
        // Leading blanks are skipped before the length is limited, so they use up none of the
        // buffer; trailing ones are cut afterwards.
        size_t n = strnlen(text, GDB_TEXTLEN - 1);
        while (n > 0 && isspace(static_cast<unsigned char>(text[n - 1]))) n--;
        memcpy(buffer, text, n);
        buffer[n] = '\0';
        break;
    }
    // The column's format is left out, so padding or a hexadecimal format cannot change what is
    // compared.
    case GDB_VAR_INT: snprintf(buffer, GDB_TEXTLEN, "%ld", static_cast<long>(v.i)); break;
    case GDB_VAR_PTR: snprintf(buffer, GDB_TEXTLEN, "%lu", static_cast<unsigned long>(v.p)); break;
    case GDB_VAR_FLOAT:
    case GDB_VAR_DOUBLE:
        // Reals do keep the column's format, so two values that round to the same digits give the
        // same text: 1.5 through "%8.3f" is padded, then trimmed to "1.500".
        gdbFmtValue(buffer, cell->var->format, cell->var->type, v);
        trimNumber(buffer, buffer);
        break;
    default: strcpy(buffer, "(?)"); break;
    }
    return buffer;
}

char *trimNumber(char *destination, const char *source) {
    if (!source) {
        destination[0] = '\0';
        return destination;
    }
    while (isBlank(*source) || *source == '+') source++;
    size_t n = strlen(source);
    while (n > 0 && isBlank(source[n - 1])) n--;
    // memmove, because source has advanced within what may be the same buffer: " +12 " becomes
    // "12" in place.
    memmove(destination, source, n);
    destination[n] = '\0';
    return destination;
}

// The result may be the argument itself, a constant or the shared buffer, so it must not be freed,
// and a quoted result must be copied before the next call.
const char *addQuotes(const char *text) {
    // Process-wide: the next call reuses it, as the callers expect.
    static char quoted[GDB_TEXTLEN];
    if (!text) return "";
    bool blank = false, single = false, dbl = false;
    for (const char *p = text; *p; p++) {
        blank |= isspace(static_cast<unsigned char>(*p)) != 0;
        single |= *p == '\'';
        dbl |= *p == '"';
    }
    if (!blank && !single && !dbl) return text;
    // A text such as it's is put in double quotes, and say "a" in single ones.
    const char quote = dbl ? '\'' : '"';
    // Leaves room for the two quotes and the terminator.
    const size_t n = strnlen(text, GDB_TEXTLEN - 3);
    quoted[0] = quote;
    memcpy(quoted + 1, text, n);
    quoted[n + 1] = quote;
    quoted[n + 2] = '\0';
    return quoted;
}

}  // namespace vl
