// Output, argument and text calls: the formatted-output family, shell
// commands, the macro's own argument words, text copies, comparisons and
// searches, and the rotamer test.
#include <strings.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/cmndargs.h"
#include "core/strmatch.h"
#include "core/text2argv.h"
#include "core/token.h"
#include "format/nmrio.h"
#include "macro/calls.h"
#include "macro/opcodes.h"

namespace vl::mlang {

namespace {

// Runs the text and output calls of the macro language, which pop their arguments from the
// machine's stack and push one number as the result. textOf copies text out of a symbol, and
// storeText writes it back, cut to the array's size. The three printing calls share popValues and
// formatText and differ in where the finished text goes: the output stream, a data unit or an
// array. Because they work on copies, source and destination may be the same array.
constexpr int VALUE_SLOTS = 16;
// A width or precision beyond this is no layout but a request for memory.
constexpr long FIELD_LIMIT = 4096;

// String constants pass here as well as arrays; storeText is what refuses to write to a constant.
MSymbol *popText(Machine &m) {
    MSymbol *sp = m.popSym();
    if (sp->type != STRING && sp->type != ARRAY) execerror("Attempt to reference non-array:", sp->name);
    return sp;
}

// One conversion of a format: the text from '%' to its letter.
struct Conversion {
    std::string spec;
    bool literalPercent = false;
};

// The format as alternating literal runs and conversions. The values are
// numbers, so only the floating-point conversions are taken (with flags,
// width and precision written out, never "*"); anything else, which would
// read a number as a text, a pointer or a store address, is refused.
void formatText(const std::string &format, const float *slots, std::string &out) {
    size_t at = 0;
    int used = 0;
    while (at < format.size()) {
        const size_t percent = format.find('%', at);
        out.append(format, at, percent == std::string::npos ? std::string::npos : percent - at);
        if (percent == std::string::npos) break;
        size_t p = percent + 1;
        // A doubled percent sign prints one and uses up no value.
        if (p < format.size() && format[p] == '%') {
            out += '%';
            at = p + 1;
            continue;
        }
        while (p < format.size() && std::strchr("-+ #0", format[p])) ++p;
        auto digits = [&] {
            long value = 0;
            while (p < format.size() && format[p] >= '0' && format[p] <= '9') {
                value = value * 10 + (format[p++] - '0');
                // Tested after each digit, so a long run of digits is refused before the number
                // can overflow: "%5000f" stops at its fourth digit.
                if (value > FIELD_LIMIT) execerror("Bad printf format:", format);
            }
        };
        digits();
        if (p < format.size() && format[p] == '.') {
            ++p;
            digits();
        }
        if (p < format.size() && format[p] == 'l') ++p;
        // A format that ends before its letter is refused here too.
        if (p >= format.size() || !std::strchr("eEfFgGaA", format[p])) execerror("Bad printf format:", format);
        std::string spec = format.substr(percent, p + 1 - percent);
        // The values are passed as double, for which the "l" changes nothing, so "%8.3lf" is
        // handed on as "%8.3f".
        if (spec.size() > 2 && spec[spec.size() - 2] == 'l') spec.erase(spec.size() - 2, 1);
        // The callers zero the slots first, so a conversion without a matching value prints 0,
        // whether the macro gave too few or the conversion lies past the sixteenth.
        const double value = used < VALUE_SLOTS ? slots[used] : 0.0;
        ++used;
        // The first call only measures and the second writes. The buffer has one byte more for the
        // ending zero, which is not appended.
        const int length = std::snprintf(nullptr, 0, spec.c_str(), value);
        if (length > 0) {
            std::string piece(static_cast<size_t>(length) + 1, '\0');
            std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
            out.append(piece.data(), static_cast<size_t>(length));
        }
        at = p + 1;
    }
}

// Pops the count of values that the instruction carries into the slots,
// first value first; values past the slots are dropped. Gives the count
// kept.
int64_t popValues(Machine &m, int64_t count, float *slots) {
    // The last value is on top, so the index runs downwards. With 20 values all 20 leave the
    // stack, slots 0 to 15 are filled and 16 is returned.
    for (int64_t i = count - 1; i >= 0; --i) {
        const double v = m.popVal();
        if (i < VALUE_SLOTS) slots[i] = single(v);
    }
    return count < VALUE_SLOTS ? count : VALUE_SLOTS;
}

void writeStream(FILE *stream, const std::string &text) {
    // Text for a unit without an open stream is dropped, and the printing call still pushes its
    // count.
    if (!stream) return;
    std::fwrite(text.data(), 1, text.size(), stream);
    // Flushing each time puts this text ahead of later raw writes to the same descriptor.
    std::fflush(stream);
}

}  // namespace

std::string textOf(const MSymbol *sp) {
    if (sp->type == STRING) return sp->text();
    if (!sp->data) return {};
    const size_t bytes = static_cast<size_t>(sp->elemType == CHAR ? sp->size : 4 * sp->size);
    const auto *text = static_cast<const char *>(sp->data);
    // Reading ends at the first zero byte or at the end of the storage, so an array without an
    // ending zero is not read past its end.
    return std::string(text, strnlen(text, bytes));
}

void storeText(MSymbol *dest, const std::string &text) {
    if (dest->type == STRING) execerror("Attempt to write to string constant:", dest->text());
    if (dest->type != ARRAY) execerror("Attempt to reference non-array:", dest->name);
    if (!dest->data || dest->size < 1) execerror("Attempt to dereference null pointer:", dest->name);
    // One place is kept for the ending zero: an array of 8 characters given "abcdefghij" holds
    // "abcdefg".
    const size_t keep = std::min(text.size(), static_cast<size_t>(dest->size - 1));
    auto *storage = static_cast<char *>(dest->data);
    // memmove allows the text to overlap the destination.
    std::memmove(storage, text.data(), keep);
    storage[keep] = '\0';
}

void prntf(Machine &m) {
    // The number of values sits in the code array right after the instruction; stepping pc over it
    // keeps it from being run as an instruction.
    const int64_t count = (m.pc++)->n;
    const std::string format = textOf(popText(m));
    float slots[VALUE_SLOTS] = {};
    const int64_t kept = popValues(m, count, slots);
    std::string out;
    formatText(format, slots, out);
    writeStream(m.outUnitM, out);
    // The result is the number of values kept, at most 16, not the number of characters printed.
    m.push(static_cast<double>(kept));
}

void fprntf(Machine &m) {
    const int64_t count = (m.pc++)->n;
    const std::string format = textOf(popText(m));
    float slots[VALUE_SLOTS] = {};
    const int64_t kept = popValues(m, count, slots);
    // The unit lies beneath the values on the stack, so it can be popped only after them.
    const double unit = m.popVal();
    std::string out;
    formatText(format, slots, out);
    writeStream(dUnit(m, unit), out);
    m.push(static_cast<double>(kept));
}

void sprntf(Machine &m) {
    const int64_t count = (m.pc++)->n;
    const std::string format = textOf(popText(m));
    MSymbol *dest = popText(m);
    float slots[VALUE_SLOTS] = {};
    const int64_t kept = popValues(m, count, slots);
    std::string out;
    formatText(format, slots, out);
    storeText(dest, out);
    m.push(static_cast<double>(kept));
}

void sysM(Machine &m) {
    const std::string command = textOf(popText(m));
    // What the macro printed so far comes before what the command prints.
    std::fflush(nullptr);
    // This is the raw status from std::system; on POSIX an exit code of 1 arrives as 256.
    m.push(std::system(command.c_str()));
}

void argtest(Machine &m) {
    const std::string flag = textOf(popText(m));
    m.push(flagLoc(m.thisArgc, m.thisArgv, flag.c_str()));
}

void argval(Machine &m) {
    const std::string flag = textOf(popText(m));
    m.push(fltArg(m.thisArgc, m.thisArgv, flag.c_str()));
}

void getFmtCountM(Machine &m) { m.push(getFmtCount(textOf(popText(m)).c_str())); }

void strcpyM(Machine &m) {
    const std::string source = textOf(popText(m));
    storeText(popText(m), source);
    m.push(0.0);
}

void strcatM(Machine &m) {
    const std::string source = textOf(popText(m));
    MSymbol *dest = popText(m);
    // The joined text is complete before the store begins, so appending an array to itself works,
    // cut to the array's size.
    storeText(dest, textOf(dest) + source);
    m.push(0.0);
}

void strcmpM(Machine &m) {
    const std::string b = textOf(popText(m));
    const std::string a = textOf(popText(m));
    // Only the sign or zero carries meaning; the C library does not fix the size of the number.
    m.push(std::strcmp(a.c_str(), b.c_str()));
}

void strcacmpM(Machine &m) {
    const std::string b = textOf(popText(m));
    const std::string a = textOf(popText(m));
    m.push(strcasecmp(a.c_str(), b.c_str()));
}

void strexprM(Machine &m) {
    const std::string pattern = textOf(popText(m));
    const std::string text = textOf(popText(m));
    // A pattern that re_comp rejects gives 0, the same as no match. re_exec takes no pattern
    // itself and relies on the re_comp just before it.
    if (re_comp(pattern.c_str())) return m.push(0.0);
    m.push(re_exec(text.c_str()) == 1 ? 1.0 : 0.0);
}

void strmatchM(Machine &m) {
    const std::string pattern = textOf(popText(m));
    const std::string text = textOf(popText(m));
    m.push(strMatch(text.c_str(), pattern.c_str(), 3, 1));
}

void atomMatchM(Machine &m) {
    const std::string list = textOf(popText(m));
    const std::string name = textOf(popText(m));
    const int words = cntToken(list.c_str());
    // Words are numbered from 1, and the first match ends the search; an empty list gives 0.
    for (int i = 1; i <= words; ++i) {
        const std::string word = getToken(i, list.c_str());
        if (atomMatch(name.c_str(), word.c_str())) return m.push(1.0);
    }
    m.push(0.0);
}

void strstrM(Machine &m) {
    const std::string part = textOf(popText(m));
    const std::string text = textOf(popText(m));
    const size_t at = text.find(part);
    // Positions count from 0, so "12" in "GLY12" gives 3. An empty part is found at 0.
    m.push(at == std::string::npos ? -1.0 : static_cast<double>(at));
}

namespace {

bool isGlycine(const std::string &name) {
    return strcasecmp(name.c_str(), "G") == 0 || strcasecmp(name.c_str(), "GLY") == 0;
}

// Far-off angles are folded first: steps of 360 would never reach them.
double foldAngle(double d) {
    // fmod keeps the sign: 1000 becomes 280 here and -80 in the loops below. Infinity becomes NaN,
    // which fails both loop tests and so ends them.
    if (std::fabs(d) > 720.0) d = std::fmod(d, 360.0);
    while (d < -180.0) d += 360.0;
    while (d > 180.0) d -= 360.0;
    return d;
}

}  // namespace

void rotamerTestM(Machine &m) {
    const std::string r2 = textOf(popText(m));
    const std::string r1 = textOf(popText(m));
    // This argument plays no part in the test, but must leave the stack to reach the angles
    // beneath it.
    m.popVal();
    const float a2 = single(m.popVal());
    const float a1 = single(m.popVal());
    // Comes before the angle test, so a glycine on either side gives 1 whatever the angles are.
    if (isGlycine(r1) || isGlycine(r2)) return m.push(1.0);
    if (a1 > 999.0f || a2 > 999.0f) return m.push(0.0);
    // Both angles must lie less than 60 degrees from the same centre. For -170 and 150 the centre
    // 180 fits: the differences are 350, folded to -10, and 30.
    for (double centre : {-60.0, 0.0, 60.0, 120.0, 180.0}) {
        const double e1 = foldAngle(centre - a1);
        const double e2 = foldAngle(centre - a2);
        if (std::fabs(e1) < 60.0 && std::fabs(e2) < 60.0) return m.push(1.0);
    }
    m.push(0.0);
}

}  // namespace vl::mlang
