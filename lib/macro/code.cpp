// The stack machine's core opcodes: constants and variables on the stack,
// loops and branches, user function and procedure calls with their
// arguments, built-in calls, exit and quit.
#include "macro/machine.h"
#include "macro/opcodes.h"

namespace vl::mlang {

void constpush(Machine &m) { m.push((m.pc++)->sym->val); }

void varpush(Machine &m) { m.pushSym((m.pc++)->sym); }

void eval(Machine &m) {
    if (!m.tracing()) {
        Datum &slot = m.top();
        if (slot.sym->type == VAR) {
            slot.val = slot.sym->val;
            return;
        }
    }
    const MSymbol *sp = m.popSym();
    if (sp->type == VAR) return m.push(sp->val);
    if (sp->type == UNDEF) execerror("Undefined variable:", sp->name);
    execerror("Attempt to reference non-variable:", sp->name);
}

void pop2(Machine &m) { m.pop(); }

void bltin(Machine &m) {
    const BuiltinFn fn = (m.pc++)->bltin;
    const double x = m.popVal();
    m.push(fn(m, x));
}

void call(Machine &m) {
    MSymbol *sp = m.pc[0].sym;
    const int64_t nargs = m.pc[1].n;
    if (m.fp - m.frames.get() >= m.maxFrameSize - 1) execerror("Call nested too deeply:", sp->name);
    if (!sp->body) execerror("Undefined variable:", sp->name);
    if (nargs > m.stackp - 1) execerror("Stack underflow.");
    Frame *f = ++m.fp;
    f->sym = sp;
    f->retpc = m.pc + 2;
    f->argn = m.stackp - 1;
    f->nargs = nargs;
    m.execute(sp->body);
    // A body left by "exit" made no return: its frame is dropped here and
    // the caller's statement goes on after the call.
    if (m.fp == f) {
        m.pc = f->retpc;
        --m.fp;
    }
    m.returning = 0;
}

namespace {

// The frame of the call in progress; the top level has none.
Frame &callFrame(Machine &m, const char *what) {
    if (m.fp == m.frames.get()) execerror("Item used outside of definition:", what);
    return *m.fp;
}

void leaveCall(Machine &m) {
    for (int64_t i = 0; i < m.fp->nargs; ++i) m.pop();
    m.pc = m.fp->retpc;
    --m.fp;
    m.returning = 1;
}

int64_t argSlot(Machine &m, int64_t n) {
    const Frame &f = callFrame(m, "$");
    if (n > f.nargs) execerror(f.sym->name, "Not enough arguments.");
    return f.argn + n - f.nargs;
}

}  // namespace

void funcret(Machine &m) {
    const Frame &f = callFrame(m, "return");
    if (f.sym->type == PROCEDURE) execerror(f.sym->name, "PROC should not return a value.");
    const double value = m.popVal();
    leaveCall(m);
    m.push(value);
}

// Every body ends here, so a function that reaches its end without
// returning a value is caught.
void procret(Machine &m) {
    const Frame &f = callFrame(m, "return");
    if (f.sym->type == FUNCTION) execerror(f.sym->name, "FUNC returns no value.");
    leaveCall(m);
}

void argitem(Machine &m) {
    const int64_t n = (m.pc++)->n;
    m.push(m.stack[argSlot(m, n)].val);
}

void argassign(Machine &m) {
    const int64_t n = (m.pc++)->n;
    const double value = m.popVal();
    m.push(value);
    m.stack[argSlot(m, n)].val = value;
}

// Layouts after the opcode word w: while and for keep the body start and the
// position after the loop in w+1 and w+2, if keeps then, else (or STOP) and
// after in w+1 to w+3; the conditions and expressions follow, each ended by
// STOP. A value is true when it is not 0 (NaN included).
namespace {

// Runs the body while the condition holds, and for a "for" the step after
// each pass; its code follows the condition's STOP. A return or exit in the
// body stops the loop where it stands.
void loop(Machine &m, const MacroInst *w, const MacroInst *condition, bool withStep) {
    m.execute(condition);
    if (m.returning) return;
    double d = m.popVal();
    const MacroInst *step = withStep ? m.pc + 1 : nullptr;
    while (d != 0.0) {
        m.execute(w + w[1].off);
        if (m.returning) return;
        if (step) {
            m.execute(step);
            m.pop();
        }
        m.execute(condition);
        d = m.popVal();
    }
    if (!m.returning) m.pc = w + w[2].off;
}

}  // namespace

void whilecode(Machine &m) {
    const MacroInst *w = m.pc - 1;
    loop(m, w, w + 3, false);
}

void forcode(Machine &m) {
    const MacroInst *w = m.pc - 1;
    m.execute(w + 3);
    if (m.returning) return;
    m.pop();
    loop(m, w, m.pc + 1, true);
}

void ifcode(Machine &m) {
    const MacroInst *w = m.pc - 1;
    m.execute(w + 4);
    const double d = m.popVal();
    if (d != 0.0)
        m.execute(w + w[1].off);
    else if (w[2].off)
        m.execute(w + w[2].off);
    if (!m.returning) m.pc = w + w[3].off;
}

void macretOp(Machine &m) { m.macret(); }

int Machine::macret() {
    endOfMac = 1;
    returning = 1;
    return 0;
}

void shutDown(Machine &) { throw MacroQuit{}; }

}  // namespace vl::mlang
