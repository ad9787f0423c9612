// The machine's opcodes, which the parser strings into code, and the call
// tables whose rows the set-up installs as names.
#pragma once

#include "macro/machine.h"

namespace vl::mlang {

// Stack, control flow and calls.
void constpush(Machine &m);
void varpush(Machine &m);
void eval(Machine &m);
void pop2(Machine &m);
void bltin(Machine &m);
void call(Machine &m);
void funcret(Machine &m);
void procret(Machine &m);
void argitem(Machine &m);
void argassign(Machine &m);
void whilecode(Machine &m);
void forcode(Machine &m);
void ifcode(Machine &m);
void macretOp(Machine &m);
void shutDown(Machine &m);

// Operators.
void add(Machine &m);
void sub(Machine &m);
void mul(Machine &m);
void div2(Machine &m);
void mod2(Machine &m);
void power(Machine &m);
void negate(Machine &m);
void gt(Machine &m);
void ge(Machine &m);
void lt(Machine &m);
void le(Machine &m);
void eq(Machine &m);
void ne(Machine &m);
void andOp(Machine &m);
void orOp(Machine &m);
void notOp(Machine &m);

// Scalar updates.
void assign(Machine &m);
void plusEq(Machine &m);
void minusEq(Machine &m);
void mulEq(Machine &m);
void divEq(Machine &m);
void preIncr(Machine &m);
void preDecr(Machine &m);
void postIncr(Machine &m);
void postDecr(Machine &m);

// Array elements and declarations.
void eval2(Machine &m);
void assign2(Machine &m);
void plusEq2(Machine &m);
void minusEq2(Machine &m);
void mulEq2(Machine &m);
void divEq2(Machine &m);
void preIncr2(Machine &m);
void preDecr2(Machine &m);
void postIncr2(Machine &m);
void postDecr2(Machine &m);
void iVecAlloc(Machine &m);
void fVecAlloc(Machine &m);
void cVecAlloc(Machine &m);

// Two- and three-argument numeric calls.
void fnMin(Machine &m);
void fnMax(Machine &m);
void fnDiv(Machine &m);
void fnDiv1(Machine &m);
void fnCond(Machine &m);
void nearTest(Machine &m);
void angNearTest(Machine &m);

// Printing.
void prexpr(Machine &m);
void prstr(Machine &m);
void print(Machine &m);
void noprint(Machine &m);

// The formatted-output family, chosen by the shape of its arguments.
void prntf(Machine &m);
void fprntf(Machine &m);
void sprntf(Machine &m);

// The guarded power behind "^": clears errno, calls pow, and turns a domain
// or range error into the execution error under the name "power".
double Pow(double base, double exponent);
// The guard alone, for a caller that cleared errno and made the call.
double errcheck(const char *name, double value);

// One row of a call table: the name a macro uses, a row number nothing
// reads at run time, the function, and the grammar token (call class).
template <typename Fn>
struct MacroCallEntry {
    const char *name;
    int code;
    Fn function;
    int token;
};

extern const MacroCallEntry<BuiltinFn> _builtins[];
extern const MacroCallEntry<Opcode> _vCalls[];

}  // namespace vl::mlang
