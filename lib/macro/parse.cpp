// The parser's side of the machine: emitting words, definitions of user
// functions and procedures, syntax errors, and one parse per top-level item.
#include <cstdlib>
#include <cstring>

#include "macro/grammar.h"
#include "macro/machine.h"

namespace vl::mlang {

int64_t Machine::codeSym(MSymbol *sym) {
    MacroInst w{};
    w.sym = sym;
    return code(w);
}

int64_t Machine::codeN(int64_t n) {
    MacroInst w{};
    w.n = n;
    return code(w);
}

void Machine::defonly(const char *text) const {
    if (!inFnDef) execerror("Item used outside of definition:", text);
}

void Machine::beginDefinition(MSymbol *sym, int type) {
    defining = sym;
    definingType = sym->type;
    sym->type = static_cast<int16_t>(type);
    inFnDef = 1;
}

// A body lives in a block of its own, so that later items, a new start of
// the interpreter or a definition made again on every run of a macro never
// run out of code space or overwrite a body still in use.
void Machine::define(MSymbol *sym) {
    // The body ends with a return; a STOP word after it keeps any run of
    // the block inside it.
    const int64_t words = progp - progBase + 1;
    auto *body = static_cast<MacroInst *>(voidMallocNull64("M", words * static_cast<int64_t>(sizeof(MacroInst))));
    if (!body) execerror("Code allocation error.");
    std::memcpy(body, prog.get() + progBase, static_cast<size_t>(words - 1) * sizeof(MacroInst));
    if (sym->body) unAlloc64("M", sym->body, sym->bodyWords * static_cast<int64_t>(sizeof(MacroInst)));
    sym->body = body;
    sym->bodyWords = words;
    progp = progBase;
    defining = nullptr;
}

void Machine::discardItem() {
    // A name whose definition broke off goes back to what it was, so that no
    // call reaches a body that was never made.
    if (defining) defining->type = definingType;
    defining = nullptr;
    inFnDef = 0;
    inTypeDef = 0;
}

void *Machine::parseStackAlloc(size_t bytes) {
    void *block = std::malloc(bytes);
    if (block) parseStacks.push_back(block);
    return block;
}

void Machine::parseStackFree(void *block) {
    for (auto it = parseStacks.begin(); it != parseStacks.end(); ++it)
        if (*it == block) {
            parseStacks.erase(it);
            break;
        }
    std::free(block);
}

int Machine::parseItem() {
    struct ReleaseStacks {
        Machine &m;
        ~ReleaseStacks() {
            for (void *block : m.parseStacks) std::free(block);
            m.parseStacks.clear();
        }
    } release{*this};
    itemReady = false;
    mlang_yyparse(*this);
    // Input that ended inside a broken item leaves nothing of it behind.
    if (!itemReady) discardItem();
    return itemReady ? 1 : 0;
}

void Machine::syntaxError(const char *message) {
    ++syntaxErrors;
    warning(message, nullptr);
    if (debugLevel) dumpSymbols();
}

}  // namespace vl::mlang
