/*
 * Forwards host calls to the process's single Machine and turns a MacroError from the set-up and
 * most symbol calls into a result the host can test. The runners are passed straight through,
 * because Machine catches MacroError inside them. Compiled items stay in the Machine, so
 * compileMACBuff has to come before execMACProg, which replays them.
 */
#include "macro/mlang.h"

namespace vl::mlang {

namespace {

Machine &pm() { return processMachine(); }

// Host calls run outside any macro: an error they raise is written here and
// turned into a failure result.
template <typename F>
int guarded(F f) {
    try {
        f();
        return 0;
    } catch (const MacroError &e) {
        // Also gives a name whose definition broke off its former type back, so later calls do not
        // meet it half defined.
        pm().reportError(e);
        return 1;
    }
}

}  // namespace

MSymbol *startM(int argc, char **argv) {
    MSymbol *argcSym = nullptr;
    guarded([&] { argcSym = pm().startM(argc, argv); });
    return argcSym;
}

int codeAlloc(int64_t progSize, int64_t frameSize, int64_t stackSize, int64_t parseSize) {
    return guarded([&] { pm().codeAlloc(progSize, frameSize, stackSize, parseSize); });
}

int initM() {
    return guarded([] { pm().initM(); });
}

int initFit64(int64_t xyCount, int64_t pCount, int64_t aCount, int64_t aDataCount) {
    return guarded([&] { pm().initFit64(xyCount, pCount, aCount, aDataCount); });
}

double ydbug(double level) { return pm().ydbug(level); }

MSymbol *lookup(const char *name) { return pm().lookup(name); }

MSymbol *install(const char *name, int type, double value) {
    // Stays nullptr if the call throws, as the assignment is then never reached.
    MSymbol *sym = nullptr;
    guarded([&] { sym = pm().install(name, type, value); });
    return sym;
}

int setOrAddVar(const char *name, const char *text) {
    return guarded([&] { pm().setOrAddVar(name, text); });
}

int setOrAddVar2(const char *name, double value) {
    return guarded([&] { pm().setOrAddVar2(name, value); });
}

int setOrAddStr(const char *name, const char *text) {
    return guarded([&] { pm().setOrAddStr(name, text); });
}

int setOrAddStr264(const char *name, char *storage, int64_t count) {
    return guarded([&] { pm().setOrAddStr264(name, storage, count); });
}

int newAdr64(MSymbol *sym, int64_t count, int elemType) { return pm().newAdr64(sym, count, elemType); }

int freeAdr(MSymbol *sym) { return pm().freeAdr(sym); }

void dumpSymbols() { pm().dumpSymbols(); }

int execMAC(const char *fileName, FILE *out) { return pm().execMAC(fileName, out); }

int execMACBuff(const char *buffer, int64_t length, FILE *out) { return pm().execMACBuff(buffer, length, out); }

int compileMACBuff(const char *buffer, int64_t length, FILE *out) { return pm().compileMACBuff(buffer, length, out); }

// Output goes to the stream set by the latest run or compile, which must still be open. With no
// saved items the result is 0.
int execMACProg() { return pm().execMACProg(); }

// Starting another run or compile clears the flag, so read it first.
int quitRequestedM() { return pm().quitRequested() ? 1 : 0; }

}  // namespace vl::mlang
