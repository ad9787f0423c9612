// The M-language machine: symbol records, code words, the value stack and
// call frames, and the interpreter object that owns them together with the
// parser and lexer state. Opcodes, call-table functions and the parser work
// on a Machine directly; hosts use the entry points of macro/mlang.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"

namespace vl::mlang {

// Token numbers of the grammar, which are also the symbol types. The call
// classes that have a grammar rule are listed here; the reserved classes of
// the call table exist only as numbers in its rows.
// clang-format off
#define VL_MLANG_TOKENS(X) \
    X(NUMBER, 258) X(STRING, 259) X(PRINT, 260) X(VAR, 261) X(ARRAY, 262) X(UNDEF, 263) \
    X(WHILE, 264) X(FOR, 265) X(IF, 266) X(ELSE, 267) X(ENDIF, 268) X(FUNCTION, 269) \
    X(PROCEDURE, 270) X(RETURN, 271) X(FUNC, 272) X(PROC, 273) X(QUIT, 274) X(INC, 275) \
    X(DEC, 276) X(ADDEQ, 277) X(SUBEQ, 278) X(MULEQ, 279) X(DIVEQ, 280) X(CALL_T, 281) \
    X(CALL_TT, 282) X(FMIN, 283) X(FMAX, 284) X(FDIV, 285) X(FDIV1, 286) X(FCOND, 287) \
    X(BLTIN, 288) X(CALL_AE, 289) X(CALL_AEE, 290) X(CALL_AAE, 291) X(CALL_EAE, 292) X(CALL_AEEE, 293) \
    X(VOID, 295) X(NULLWORD, 296) X(PRINTF, 297) X(DOPEN, 309) X(DSEEK, 315) X(DCLOSE, 316) \
    X(PHASE, 324) X(VVPHASE, 325) X(LINLS, 369) X(LINLSTP, 370) X(APOD, 374) X(ROTAMER, 375) \
    X(NEAR, 387) X(COPYOFF, 416) X(VVPROD, 417) X(VVBASIS, 422) X(SIM1D, 429) X(GETPARM, 436) \
    X(SETPARM, 437) X(PNT2SPEC, 440) X(SPEC2PNT, 441) X(INT, 442) X(FLOAT, 443) X(CHAR, 444) \
    X(EXIT, 445) X(ARG, 446) X(OR, 447) X(AND, 448) X(NE, 449) X(EQ, 450) \
    X(LE, 451) X(LT, 452) X(GE, 453) X(GT, 454) X(NOT, 455) X(UNARYMINUS, 456)
// clang-format on

enum MTokenType : int {
#define VL_MLANG_TOKEN_ENUM(name, number) name = number,
    VL_MLANG_TOKENS(VL_MLANG_TOKEN_ENUM)
#undef VL_MLANG_TOKEN_ENUM
};

struct MSymbol;
class Machine;
struct CallState;

// An opcode: the machine calls it with the program counter already past its
// own word; it reads its inline words by advancing the counter.
using Opcode = void (*)(Machine &);
// A one-argument built-in function.
using BuiltinFn = double (*)(Machine &, double);

// One word of code. The zero word (no opcode) is STOP. Code positions are
// kept relative to the word that holds them, so that a block of code runs
// wherever it is copied to (saved chunks, function bodies).
union MacroInst {
    Opcode op;
    MSymbol *sym;
    BuiltinFn bltin;
    int64_t off;
    int64_t n;
};

inline MacroInst word(Opcode op) {
    MacroInst w{};
    w.op = op;
    return w;
}

// One name the language knows. Records are never removed while their
// machine lives; the newest record of a name hides the older ones.
struct MSymbol {
    char *name;
    int16_t type;      // an MTokenType
    int16_t elemType;  // INT, FLOAT or CHAR for arrays, else 0
    int64_t size;      // element count of an array's storage
    double val;        // the number of a constant or variable
    void *data;        // an array's storage, or nullptr
    bool borrowed;     // the storage belongs to the host: never released here
    Opcode op;         // function of a vector call or tolerance test
    BuiltinFn bltin;   // function of a built-in
    MacroInst *body;   // code of a user function or procedure
    int64_t bodyWords;
    MSymbol *next;  // the next older symbol

    // A string constant's text lives in its name, after the "_$" prefix.
    const char *text() const { return name + 2; }
};

// A value-stack slot: a number, or a symbol that an opcode consumes at once.
union Datum {
    double val;
    MSymbol *sym;
};

struct Frame {
    MSymbol *sym;            // the function or procedure called
    const MacroInst *retpc;  // where the caller goes on
    int64_t argn;            // stack slot of the last argument
    int64_t nargs;
};

// An execution error: message and detail as the error line shows them.
struct MacroError {
    std::string message;
    std::string detail;
};

// "quit" unwinds the run without a message; the host is told through
// Machine::quitRequested.
struct MacroQuit {};

// A stop asked for by the host (an ending signal) unwinds the run without a
// message and without going on to the next item; the host is told through
// Machine::stopRequested.
struct MacroStop {};

[[noreturn]] void execerror(const char *message, const char *detail = nullptr);
[[noreturn]] inline void execerror(const char *message, const std::string &detail) {
    execerror(message, detail.c_str());
}

// The parser's semantic value: a symbol for names and constants, a count
// for argument lists and argument references, and the code position where
// a construct's code starts.
struct ParseValue {
    MSymbol *sym;
    int64_t n;
    int64_t pos;
};

// Truncation of a double toward zero to a 64-bit integer, as x86-64
// converts: NaN and values outside the 64-bit range give the most negative
// integer.
inline int64_t truncToInt64(double value) {
    // 2^63 is exactly representable: from there up, below -2^63, and NaN
    // have no 64-bit value.
    constexpr double limit = 9223372036854775808.0;
    if (!(value < limit && value >= -limit)) return INT64_MIN;
    return static_cast<int64_t>(value);
}

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // ---- Symbol table.
    MSymbol *lookup(const char *name) const;
    MSymbol *install(const char *name, int type, double value);
    void setOrAddVar(const char *name, const char *text);
    void setOrAddVar2(const char *name, double value);
    void setOrAddStr(const char *name, const char *text);
    void setOrAddStr264(const char *name, char *storage, int64_t count);
    int newAdr64(MSymbol *sym, int64_t count, int elemType);
    int freeAdr(MSymbol *sym);
    // Binds an array to storage the host owns; the machine never releases it.
    void bindArray(MSymbol *sym, void *storage, int64_t count, int elemType);
    void dumpSymbols() const;

    // ---- Set-up.
    MSymbol *startM(int argc, char **argv);
    int codeAlloc(int64_t progSize, int64_t frameSize, int64_t stackSize, int64_t parseSize);
    int initM();
    int initFit64(int64_t xyCount, int64_t pCount, int64_t aCount, int64_t aDataCount);
    void initcode() {
        progp = progBase;
        stackp = 1;
        fp = frames.get();
        returning = 0;
    }
    double ydbug(double level);

    // ---- Input and output.
    int getCharM();
    int ungetCharM(int ch);
    int yylex2(ParseValue &value);
    void traceToken(int token) const;
    void prompt();
    void fastForward();
    int putStrM(const char *text);
    FILE *getOutUnitM() const { return outUnitM; }

    // ---- Code generation (the parser's side).
    int64_t code(MacroInst w) {
        if (progp >= maxProgSize) execerror("Program too big.");
        prog[progp] = w;
        return progp++;
    }
    int64_t code(Opcode op) { return code(word(op)); }
    int64_t codeSym(MSymbol *sym);
    int64_t codeN(int64_t n);
    // Stores at `at` the position `target` relative to the opcode word `owner`.
    void patch(int64_t at, int64_t owner, int64_t target) { prog[at].off = target - owner; }
    void defonly(const char *text) const;
    void beginDefinition(MSymbol *sym, int type);
    void define(MSymbol *sym);
    // Forgets a broken item: the definition or declaration it was in, and the
    // name it was defining.
    void discardItem();
    // One top-level item: 1 when its code is ready, 0 at the end of input.
    int parseItem();
    void syntaxError(const char *message);

    // ---- Execution.
    void execute(const MacroInst *start) {
        pc = start;
        for (;;) {
            const Opcode op = pc->op;
            if (!op || returning) break;
#ifdef VL_MLANG_FUZZ_LIMITS
            if (budget > 0 && --budgetLeft < 0) execerror("Instruction budget exhausted.");
#endif
            if (--untilStopCheck == 0) [[unlikely]]
                pollStop();
            ++pc;
            op(*this);
        }
    }
    void push(double v) {
        if (stackp >= maxStackSize) execerror("Stack overflow.");
        stack[stackp++].val = v;
        if (debugLevel > 2) traceStack("PUSH");
    }
    void pushSym(MSymbol *sym) {
        if (stackp >= maxStackSize) execerror("Stack overflow.");
        stack[stackp++].sym = sym;
        if (debugLevel > 2) traceStack("PUSH");
    }
    Datum pop() {
        if (stackp <= 0) execerror("Stack underflow.");
        const Datum d = stack[--stackp];
        if (debugLevel > 2) traceStack("POP ");
        return d;
    }
    double popVal() { return pop().val; }
    // Opcodes that replace their operands in place use these when no stack
    // trace is being written.
    bool tracing() const { return debugLevel > 2; }
    Datum &top() {
        if (stackp <= 0) execerror("Stack underflow.");
        return stack[stackp - 1];
    }
    MSymbol *popSym() { return pop().sym; }
    int setReturning(int flag) { return returning = flag; }

    // ---- Runners.
    int execMAC(const char *fileName, FILE *out);
    int execMACBuff(const char *buffer, int64_t length, FILE *out);
    int compileMACBuff(const char *buffer, int64_t length, FILE *out);
    int execMACProg();
    int macret();
    void setEndOfMac(int flag) { endOfMac = flag; }
    bool quitRequested() const { return quit; }
    // Writes an execution error and resets the machine and input.
    void reportError(const MacroError &e);
    void warning(const char *message, const char *detail);

#ifdef VL_MLANG_FUZZ_LIMITS
    // A fuzzing harness bounds what one input may do: the opcodes one run
    // executes, and the elements of one array (0: no bound, as every
    // program runs its macros). Only the fuzz build has these bounds: a
    // test on every opcode costs every macro time.
    void setLimits(int64_t instructions, int64_t elements) {
        budget = instructions;
        arrayLimit = elements;
    }
#endif
    // A host that must stay stoppable while a macro runs (a pipeline stage
    // asked to end by a signal) gives a check that the machine polls every
    // few thousand opcodes; when it answers true the run ends at once.
    void setStopCheck(bool (*check)()) { stopCheck = check; }
    bool stopRequested() const { return stopped; }

    // ---- State (opcodes read and write it directly).
    MSymbol *symlist = nullptr;
    int32_t symCnt = 0;

    TalliedBuffer<MacroInst> prog;
    TalliedBuffer<Frame> frames;
    TalliedBuffer<Datum> stack;
    std::vector<TalliedBuffer<MacroInst>> progList;
    std::vector<int32_t> progSizeList;
    std::vector<int32_t> progLineList;  // the line each saved item ended on
    int64_t maxProgSize = 0, maxFrameSize = 0, maxStackSize = 0, maxParseSize = 0;
    int64_t parseCount = 0;

    int64_t progBase = 0;
    int64_t progp = 0;
    const MacroInst *pc = nullptr;
    int64_t stackp = 1;
    Frame *fp = nullptr;
    int returning = 0;
    int endOfMac = 0;
    int errorCountM = 0;
    int debugLevel = 0;
    bool quit = false;

    int thisArgc = 0;
    char **thisArgv = nullptr;

    // Parser state.
    int inFnDef = 0;
    int inTypeDef = 0;
    bool itemReady = false;
    int syntaxErrors = 0;
    MSymbol *defining = nullptr;  // the name a definition in progress turned into a function
    int16_t definingType = 0;     // and the type it had before

    // Input state.
    FILE *inUnitM = nullptr;
    bool ownsInUnit = false;
    bool useInUnit = false;
    const char *inBuffM = nullptr;
    int64_t inBuffCount = 0;
    int64_t inBuffLoc = 0;
    bool charBuffM = false;
    int cBuff = 0;
    std::string inNameM = "buffer";
    int lineno = 1;
    int c = 0;
    FILE *outUnitM = stderr;

    MSymbol *resultSym = nullptr;  // `_result`, found on first use

    // What the calls keep between calls (work storage, transform set-ups,
    // file units), made on first use.
    std::unique_ptr<CallState> calls;

    // Parser stack blocks, released when a parse is abandoned by an error.
    std::vector<void *> parseStacks;
    void *parseStackAlloc(size_t bytes);
    void parseStackFree(void *block);

private:
    void traceStack(const char *what) const;
    void closeInput();
    void beginRun(FILE *out);
    void beginBufferRun(const char *buffer, int64_t length, FILE *out);
    void run();
    bool compile();
    void saveProg();
    MSymbol *checkedVar(const char *name, int wantType);
    void releaseStorage(MSymbol *sym);
    bool codeAllocated = false;
    bool initialized = false;
    bool fitInitialized = false;
    // The fuzzing bounds (see setLimits); they stay 0, no bound, in every
    // other build, whose machines have the same layout.
    int64_t budget = 0, budgetLeft = 0;
    int64_t arrayLimit = 0;
    // The opcode loop counts down whether or not a host gave a check, so
    // that it tests one counter per opcode.
    static constexpr int64_t stopCheckInterval = 4096;
    bool (*stopCheck)() = nullptr;
    int64_t untilStopCheck = stopCheckInterval;
    bool stopped = false;
    void pollStop() {
        untilStopCheck = stopCheckInterval;
        if (stopCheck && stopCheck()) throw MacroStop{};
    }
};

// The process's machine, which the entry points of macro/mlang.h use.
Machine &processMachine();

}  // namespace vl::mlang
