// Work areas and vocabulary of the interpreter: the code array, frames,
// stack and saved-item lists, the keywords, predefined variables, header
// parameter names, slice arrays and call tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format/fdatap.h"
#include "macro/machine.h"
#include "macro/opcodes.h"

namespace vl::mlang {

namespace {

// Prepares an interpreter before any macro runs and takes it down afterwards. startM allocates the
// code, frame and stack areas through codeAlloc, then initM fills the symbol list with keywords,
// predefined variables, header locations and built-in calls. Both do their work once per machine,
// guarded by flags, and initFit64 adds the names and arrays of a fit in the same way. The
// destructor walks the same symbol list to give back array storage, compiled bodies and the
// symbols.
struct Keyword {
    const char *name;
    int token;
};

// The token is stored as the symbol's type, so finding the name also tells which keyword it is.
// The loop takes the array's own length, so no end row is needed here.
const Keyword keywords[] = {
    {"exit", EXIT},   {"proc", PROC},   {"func", FUNC},     {"return", RETURN}, {"if", IF},       {"else", ELSE},
    {"endif", ENDIF}, {"while", WHILE}, {"for", FOR},       {"print", PRINT},   {"float", FLOAT}, {"char", CHAR},
    {"int", INT},     {"void", VOID},   {"NULL", NULLWORD}, {"quit", QUIT},
};

// Rows are read until one with a null name, so that row must stay last: a row added after it would
// never be installed.
struct Special {
    const char *name;
    double value;
};

// Predefined variables: slice values bound by the pipeline, constants, and
// the codes of dimensions, window functions and processing stages.
const Special _special[] = {
    {"_result", 0},
    {"_entry", 0},
    {"i", 0},
    {"size", 0},
    {"specnum", 0},
    {"xSize", 0},
    {"ySize", 0},
    {"zSize", 0},
    {"aSize", 0},
    {"quadSize", 0},
    {"dimCount", 0},
    {"maxSize", 0},
    {"quadState", 0},
    {"sliceCode", 0},
    {"sliceCount", 0},
    {"yLoc", 0},
    {"zLoc", 0},
    {"aLoc", 0},
    {"outSize", 0},
    {"outQuadState", 0},
    {"transposed", 0},
    {"dataMin", 0},
    {"dataMax", 0},
    {"scaleFlag", 0},
    {"inUnit", -1},
    {"outUnit", -1},
    {"wordLen", 4},
    {"BUFLEN", 1024},
    {"EPS", 0.00001},
    {"PI", 3.141592653589793},
    {"E", 2.718281828459045},
    {"GAMMA", 0.5772156649015329},
    {"DEG", 57.29577951308232},
    {"PHI", 1.618033988749895},
    {"NULL_DIM", 0},
    {"CUR_XDIM", 1},
    {"CUR_YDIM", 2},
    {"CUR_ZDIM", 3},
    {"CUR_ADIM", 4},
    {"FD_REAL", 1},
    {"FD_COMPLEX", 0},
    {"APOD_SP", 1},
    {"APOD_EM", 2},
    {"APOD_GM", 3},
    {"FDATASIZE", 512},
    {"CODE_ARGS", -2},
    {"CODE_INIT", -3},
    {"CODE_DONE", -4},
    {nullptr, 0},
};

// Symbol blocks are allocated in symbol.cpp under the same tag, so the destructor must release
// them under this one.
const char *const tag = "M";

}  // namespace

Machine::Machine() = default;

Machine::~Machine() {
    closeInput();
    MSymbol *sp = symlist;
    while (sp) {
        // The link is read first, because the symbol's own block is gone by the end of this pass.
        MSymbol *next = sp->next;
        releaseStorage(sp);
        if (sp->body) unAlloc64(tag, sp->body, sp->bodyWords * static_cast<int64_t>(sizeof(MacroInst)));
        // The name lies in the same block as the record, so it is not released separately, and the
        // size must repeat the sum that install used.
        unAlloc64(tag, sp, static_cast<int64_t>(sizeof(MSymbol) + std::strlen(sp->name) + 1));
        sp = next;
    }
    // These blocks go to std::free and not to unAlloc64, so they must come from the malloc family.
    for (void *block : parseStacks) std::free(block);
}

MSymbol *Machine::startM(int argc, char **argv) {
    codeAlloc(3000, 100, 256, 512);
    thisArgc = argc;
    thisArgv = argv;
    progBase = 0;
    errorCountM = 0;
    initM();
    // install does not look for an existing name. A second startM therefore puts a new argc at the
    // head of the list, where it hides the older one.
    return install("argc", VAR, argc);
}

// The sizes count only on the first successful call. codeAllocated is set after all three areas
// exist, so a call that leaves through execerror can be tried again.
int Machine::codeAlloc(int64_t progSize, int64_t frameSize, int64_t stackSize, int64_t parseSize) {
    if (codeAllocated) return 0;
    if (!prog.allocate(tag, progSize)) execerror("Code allocation error.");
    if (!frames.allocate(tag, frameSize)) execerror("Frame allocation error.");
    if (!stack.allocate(tag, stackSize)) execerror("Stack allocation error.");
    // Clearing before the resize makes every entry a fresh one instead of keeping old contents.
    progList.clear();
    progList.resize(static_cast<size_t>(parseSize));
    progSizeList.assign(static_cast<size_t>(parseSize), 0);
    progLineList.assign(static_cast<size_t>(parseSize), 0);
    maxProgSize = progSize;
    maxFrameSize = frameSize;
    maxStackSize = stackSize;
    maxParseSize = parseSize;
    codeAllocated = true;
    initcode();
    return 0;
}

// Order matters when tables share a name: lookup finds the newest symbol, so a later table hides
// an earlier one.
int Machine::initM() {
    if (initialized) return 0;
    initialized = true;
    for (const Keyword &k : keywords) install(k.name, k.token, 0.0);
    for (const Special *s = _special; s->name; ++s) install(s->name, VAR, s->value);
    for (const KeywordList *row = fdataLocList; row->name; ++row) install(row->name, VAR, row->value);
    // These start without storage; bindArray or newAdr64 has to attach some before they hold data.
    for (const char *name : {"rdata", "idata", "fdata"}) install(name, ARRAY, 0.0);
    for (const auto *row = _builtins; row->name; ++row) install(row->name, row->token, 0.0)->bltin = row->function;
    for (const auto *row = _vCalls; row->name; ++row) install(row->name, row->token, 0.0)->op = row->function;
    return 0;
}

// Needs initM to have run if a count may be zero, since newAdr64 then takes the length from
// BUFLEN. Later calls ignore their counts.
int Machine::initFit64(int64_t xyCount, int64_t pCount, int64_t aCount, int64_t aDataCount) {
    if (fitInitialized) return 0;
    fitInitialized = true;
    install("xyCount", VAR, static_cast<double>(xyCount));
    install("pCount", VAR, static_cast<double>(pCount));
    install("aDataCount", VAR, static_cast<double>(aDataCount));
    install("aCount", VAR, static_cast<double>(aCount));
    for (const char *name : {"reportFlag", "confid", "lsRes", "id"}) install(name, VAR, 0.0);
    const struct {
        const char *name;
        int64_t count;
    } arrays[] = {{"xList", xyCount}, {"yList", xyCount}, {"qList", xyCount}, {"dList", xyCount},   {"nList", xyCount},
                  {"pList", pCount},  {"eList", pCount},  {"aList", aCount},  {"aData", aDataCount}};
    // A zero count does not give an empty array: with BUFLEN at its starting value, an aCount of 0
    // makes aList 1024 floats long.
    for (const auto &a : arrays)
        if (newAdr64(install(a.name, ARRAY, 0.0), a.count, FLOAT) != 0) execerror("Allocating memory:", a.name);
    return 0;
}

// Gives back 1 or 0 for whether debugging was on before, not the previous level. The report
// depends on the level passed in, not on the one stored.
double Machine::ydbug(double level) {
    if (level > 1) {
        long inUse = 0, reused = 0;
        getMemUsed(&inUse, &reused);
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "Stack Location: %9ld\n", static_cast<long>(stackp));
        std::fprintf(stderr, "Frame Location: %9ld\n", static_cast<long>(fp ? fp - frames.get() : 0));
        std::fprintf(stderr, "Symbol Count:   %9d\n", symCnt);
        std::fprintf(stderr, "Memory Used:    %9ld\n", inUse);
        std::fprintf(stderr, "Memory ReUsed:  %9ld\n", reused);
        std::fprintf(stderr, "\n");
        dumpSymbols();
    }
    const int previous = debugLevel;
    const int64_t wanted = truncToInt64(level);
    // The clamp comes before the narrowing to int, so a level of 5000 is stored as 1000.
    debugLevel = static_cast<int>(std::clamp<int64_t>(wanted, -1000, 1000));
    return previous != 0 ? 1.0 : 0.0;
}

void Machine::traceStack(const char *what) const { std::fprintf(stderr, "%s %ld\n", what, static_cast<long>(stackp)); }

// The machine is built on the first call, once even when threads race to it, and destroyed at
// normal process exit.
Machine &processMachine() {
    // The language is one interpreter per process: every host of this
    // process shares its names, definitions and compiled program.
    static Machine machine;
    return machine;
}

}  // namespace vl::mlang
