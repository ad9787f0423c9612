// The opcodes that compute: arithmetic, comparison and logic on doubles,
// assignments and updates of variables and array elements, declared arrays,
// the small numeric calls, and printing.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "macro/machine.h"
#include "macro/opcodes.h"

namespace vl::mlang {

namespace {

// Pops the right operand, then the left, and pushes the result; without a
// stack trace the result takes the left operand's slot directly.
template <typename F>
inline void binary(Machine &m, F f) {
    if (m.tracing() || m.stackp < 2) {
        const double r = m.popVal();
        const double l = m.popVal();
        m.push(f(l, r));
        return;
    }
    Datum *slots = m.stack.get() + m.stackp;
    slots[-2].val = f(slots[-2].val, slots[-1].val);
    --m.stackp;
}

inline double flag(bool b) { return b ? 1.0 : 0.0; }

}  // namespace

void add(Machine &m) {
    binary(m, [](double l, double r) { return l + r; });
}
void sub(Machine &m) {
    binary(m, [](double l, double r) { return l - r; });
}
void mul(Machine &m) {
    binary(m, [](double l, double r) { return l * r; });
}

void div2(Machine &m) {
    binary(m, [](double l, double r) {
        if (r == 0.0) execerror("Division by zero.");
        return l / r;
    });
}

// The remainder of the truncated operands as 64-bit integers, sign of the
// left one. A divisor that truncates to 0, and the one quotient that does
// not fit (the most negative integer by -1), are refused here rather than
// left to fault.
void mod2(Machine &m) {
    binary(m, [](double l, double r) {
        if (r == 0.0) execerror("Modulus Division by zero.");
        const int64_t li = truncToInt64(l);
        const int64_t ri = truncToInt64(r);
        if (ri == 0 || (ri == -1 && li == std::numeric_limits<int64_t>::min())) execerror("Floating point exception.");
        return static_cast<double>(li % ri);
    });
}

double errcheck(const char *name, double value) {
    if (errno == EDOM) {
        errno = 0;
        execerror(name, "Argument out of function domain.");
    }
    if (errno == ERANGE) {
        errno = 0;
        execerror(name, "Result out of range.");
    }
    return value;
}

double Pow(double base, double exponent) {
    errno = 0;
    return errcheck("power", std::pow(base, exponent));
}

void power(Machine &m) { binary(m, Pow); }

void negate(Machine &m) { m.push(-m.popVal()); }

void gt(Machine &m) {
    binary(m, [](double l, double r) { return flag(l > r); });
}
void ge(Machine &m) {
    binary(m, [](double l, double r) { return flag(l >= r); });
}
void lt(Machine &m) {
    binary(m, [](double l, double r) { return flag(l < r); });
}
void le(Machine &m) {
    binary(m, [](double l, double r) { return flag(l <= r); });
}
void eq(Machine &m) {
    binary(m, [](double l, double r) { return flag(l == r); });
}
void ne(Machine &m) {
    binary(m, [](double l, double r) { return flag(l != r); });
}
void andOp(Machine &m) {
    binary(m, [](double l, double r) { return flag(l != 0.0 && r != 0.0); });
}
void orOp(Machine &m) {
    binary(m, [](double l, double r) { return flag(l != 0.0 || r != 0.0); });
}

void notOp(Machine &m) { m.push(flag(m.popVal() == 0.0)); }

namespace {

// The target of an assignment: a variable, or a name not yet assigned.
MSymbol *assignable(Machine &m) {
    MSymbol *sp = m.popSym();
    if (sp->type != VAR && sp->type != UNDEF) execerror("Assignment to non-variable:", sp->name);
    return sp;
}

template <typename F>
void update(Machine &m, F f) {
    MSymbol *sp = assignable(m);
    const double v = m.popVal();
    sp->val = f(sp->type == VAR ? sp->val : 0.0, v);
    sp->type = VAR;
    m.push(v);
}

// The target of an increment: only a variable with a value.
MSymbol *counter(Machine &m) {
    MSymbol *sp = m.popSym();
    if (sp->type == VAR) return sp;
    if (sp->type == UNDEF) execerror("Undefined variable:", sp->name);
    execerror("Attempt to reference non-variable:", sp->name);
}

}  // namespace

void assign(Machine &m) {
    update(m, [](double, double v) { return v; });
}
void plusEq(Machine &m) {
    update(m, [](double x, double v) { return x + v; });
}
void minusEq(Machine &m) {
    update(m, [](double x, double v) { return x - v; });
}
void mulEq(Machine &m) {
    update(m, [](double x, double v) { return x * v; });
}
void divEq(Machine &m) {
    update(m, [](double x, double v) {
        if (v == 0.0) execerror("Division by zero.");
        return x / v;
    });
}

void preIncr(Machine &m) {
    MSymbol *sp = counter(m);
    m.push(sp->val += 1.0);
}
void preDecr(Machine &m) {
    MSymbol *sp = counter(m);
    m.push(sp->val -= 1.0);
}
void postIncr(Machine &m) {
    MSymbol *sp = counter(m);
    const double old = sp->val;
    sp->val = old + 1.0;
    m.push(old);
}
void postDecr(Machine &m) {
    MSymbol *sp = counter(m);
    const double old = sp->val;
    sp->val = old - 1.0;
    m.push(old);
}

namespace {

// One element of an array: every element is a 32-bit float in storage,
// whatever the declared type; a character array has as many as it has whole
// 4-byte words. Storage a host lends need not be aligned, so elements move
// through memcpy.
struct Element {
    unsigned char *at;

    double get() const {
        float f;
        std::memcpy(&f, at, sizeof f);
        return f;
    }
    double set(double v) const {
        const float f = static_cast<float>(v);
        std::memcpy(at, &f, sizeof f);
        return f;
    }
};

Element element(MSymbol *sp, double index, const char *notArray) {
    if (sp->type != ARRAY) execerror(notArray, sp->name);
    if (!sp->data) execerror("Attempt to dereference null pointer:", sp->name);
    const int64_t i = truncToInt64(index);
    const int64_t count = sp->elemType == CHAR ? sp->size / 4 : sp->size;
    if (i < 0 || i >= count) execerror("Array index out of bounds:", sp->name);
    return Element{static_cast<unsigned char *>(sp->data) + 4 * i};
}

template <typename F>
void updateElement(Machine &m, F f) {
    MSymbol *sp = m.popSym();
    const double v = m.popVal();
    const double index = m.popVal();
    const Element e = element(sp, index, "Array Assignment to non-variable:");
    e.set(f(e.get(), v));
    m.push(v);
}

// Pushes the element after (pre) or before (post) adding `step`.
void stepElement(Machine &m, double step, bool pre) {
    MSymbol *sp = m.popSym();
    const double index = m.popVal();
    const Element e = element(sp, index, "Attempt to reference non-array:");
    const double old = e.get();
    const double now = e.set(old + step);
    m.push(pre ? now : old);
}

void vecAlloc(Machine &m, int elemType) {
    MSymbol *sp = m.popSym();
    const double n = m.popVal();
    if (sp->type != ARRAY) execerror("Attempt to reference non-array:", sp->name);
    m.freeAdr(sp);
    if (m.newAdr64(sp, truncToInt64(n), elemType) != 0) execerror("Re-allocating array:", sp->name);
}

}  // namespace

void eval2(Machine &m) {
    MSymbol *sp = m.popSym();
    const double index = m.popVal();
    m.push(element(sp, index, "Attempt to reference non-array:").get());
}

void assign2(Machine &m) {
    updateElement(m, [](double, double v) { return v; });
}
void plusEq2(Machine &m) {
    updateElement(m, [](double x, double v) { return x + v; });
}
void minusEq2(Machine &m) {
    updateElement(m, [](double x, double v) { return x - v; });
}
void mulEq2(Machine &m) {
    updateElement(m, [](double x, double v) { return x * v; });
}
void divEq2(Machine &m) {
    updateElement(m, [](double x, double v) {
        if (v == 0.0) execerror("Division by zero.");
        return x / v;
    });
}

void preIncr2(Machine &m) { stepElement(m, 1.0, true); }
void preDecr2(Machine &m) { stepElement(m, -1.0, true); }
void postIncr2(Machine &m) { stepElement(m, 1.0, false); }
void postDecr2(Machine &m) { stepElement(m, -1.0, false); }

void iVecAlloc(Machine &m) { vecAlloc(m, INT); }
void fVecAlloc(Machine &m) { vecAlloc(m, FLOAT); }
void cVecAlloc(Machine &m) { vecAlloc(m, CHAR); }

void fnMin(Machine &m) {
    binary(m, [](double a, double b) { return b < a ? b : a; });
}
void fnMax(Machine &m) {
    binary(m, [](double a, double b) { return b > a ? b : a; });
}
void fnDiv(Machine &m) {
    binary(m, [](double a, double b) { return b != 0.0 ? a / b : 0.0; });
}
void fnDiv1(Machine &m) {
    binary(m, [](double a, double b) { return b != 0.0 ? a / b : a; });
}

void fnCond(Machine &m) {
    const double c = m.popVal();
    const double b = m.popVal();
    const double a = m.popVal();
    m.push(a == 0.0 ? c : b);
}

namespace {

void tolerance(Machine &m, bool angle) {
    const double c = m.popVal();
    const double b = m.popVal();
    const double a = m.popVal();
    double d = a - b;
    if (angle && std::isfinite(d)) {
        // Far-off differences are folded first, so that the steps of 360
        // below stay few.
        if (std::fabs(d) > 360.0 * 1024.0) d = std::fmod(d, 360.0);
        while (d > 180.0) d -= 360.0;
        while (d < -180.0) d += 360.0;
    }
    m.push(std::fabs(d) > std::fabs(c) ? 0.0 : 1.0);
}

void storeResult(Machine &m, double v) {
    if (!m.resultSym) m.resultSym = m.lookup("_result");
    if (m.resultSym) m.resultSym->val = v;
}

}  // namespace

void nearTest(Machine &m) { tolerance(m, false); }
void angNearTest(Machine &m) { tolerance(m, true); }

void prexpr(Machine &m) {
    char text[1024];
    std::snprintf(text, sizeof text, "%.8g ", m.popVal());
    m.putStrM(text);
}

// A text is a string constant or an array's storage up to its first NUL.
void prstr(Machine &m) {
    const MSymbol *sp = m.popSym();
    if (sp->type == STRING) {
        m.putStrM(sp->text());
    } else if (sp->type == ARRAY && sp->data) {
        const size_t bytes = static_cast<size_t>(sp->elemType == CHAR ? sp->size : 4 * sp->size);
        const auto *text = static_cast<const char *>(sp->data);
        std::fwrite(text, 1, strnlen(text, bytes), m.outUnitM);
        std::fflush(m.outUnitM);
    }
}

void print(Machine &m) {
    const double v = m.popVal();
    char text[1024];
    std::snprintf(text, sizeof text, "\t%.8g\n", v);
    m.putStrM(text);
    storeResult(m, v);
}

void noprint(Machine &m) { storeResult(m, m.popVal()); }

}  // namespace vl::mlang
