// Running macros: interpreted runs of a file, standard input or a buffer,
// compiled programs saved item by item and replayed, and the error path
// that every part of the language leaves through.
#include <sys/stat.h>

#include <cstring>

#include "macro/machine.h"

namespace vl::mlang {

namespace {

const char *const progname = "M";
constexpr size_t maxFileName = 1023;

bool isDirectory(const char *path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void execerror(const char *message, const char *detail) {
    throw MacroError{message ? message : "", detail ? detail : ""};
}

void Machine::warning(const char *message, const char *detail) {
    std::fprintf(outUnitM, "%s Error: ", progname);
    if (message && *message) std::fprintf(outUnitM, "%s ", message);
    if (detail && *detail) std::fprintf(outUnitM, "%s ", detail);
    std::fprintf(outUnitM, "\n  Near line %d of %s\n", lineno, inNameM.c_str());
    std::fflush(outUnitM);
}

void Machine::reportError(const MacroError &e) {
    ++errorCountM;
    warning(e.message.c_str(), e.detail.c_str());
    initcode();
    fastForward();
    discardItem();
}

void Machine::closeInput() {
    if (inUnitM && ownsInUnit) std::fclose(inUnitM);
    inUnitM = nullptr;
    ownsInUnit = false;
    useInUnit = false;
}

// The set-up every run shares. The standard work areas and the vocabulary
// are made here too when the host has not started the interpreter.
void Machine::beginRun(FILE *out) {
    outUnitM = out ? out : stderr;
    debugLevel = 0;
    endOfMac = 0;
    lineno = 1;
    quit = false;
    stopped = false;
    syntaxErrors = 0;
    budgetLeft = budget;
    closeInput();
    inBuffM = nullptr;
    inBuffCount = 0;
    inBuffLoc = 0;
    charBuffM = false;
    codeAlloc(3000, 100, 256, 512);
    initM();
}

void Machine::run() {
    for (;;) {
        try {
            initcode();
            if (!parseItem()) break;
            execute(prog.get() + progBase);
        } catch (const MacroError &e) {
            reportError(e);
        } catch (const MacroQuit &) {
            quit = true;
            initcode();
            discardItem();
            break;
        } catch (const MacroStop &) {
            stopped = true;
            initcode();
            discardItem();
            break;
        }
    }
}

void Machine::saveProg() {
    if (parseCount >= maxParseSize) execerror("Compile overflow.");
    TalliedBuffer<MacroInst> &block = progList[static_cast<size_t>(parseCount)];
    if (!block && !block.allocate("M", maxProgSize)) execerror("Code allocation error.");
    const int64_t words = progp - progBase;
    std::memcpy(block.get(), prog.get() + progBase, static_cast<size_t>(words) * sizeof(MacroInst));
    progSizeList[static_cast<size_t>(parseCount)] = static_cast<int32_t>(words);
    progLineList[static_cast<size_t>(parseCount)] = lineno;
    ++parseCount;
}

// True when an error was reported: a syntax error drops its item, an
// execution error empties the whole program.
bool Machine::compile() {
    parseCount = 0;
    bool failed = false;
    for (;;) {
        try {
            initcode();
            if (!parseItem()) break;
            saveProg();
        } catch (const MacroError &e) {
            reportError(e);
            parseCount = 0;
            failed = true;
        }
    }
    return failed || syntaxErrors > 0;
}

int Machine::execMAC(const char *fileName, FILE *out) {
    if (!fileName) return 1;
    try {
        beginRun(out);
        if (std::strcmp(fileName, "-") == 0) {
            inUnitM = stdin;
            inNameM = "stdin";
            std::ungetc('\n', stdin);
        } else {
            // A directory opens for reading but yields no text: it is no macro.
            if (std::strlen(fileName) > maxFileName || isDirectory(fileName) ||
                !(inUnitM = std::fopen(fileName, "r"))) {
                std::fprintf(outUnitM, "%s File error opening %s\n", progname, fileName);
                std::fflush(outUnitM);
                return 1;
            }
            ownsInUnit = true;
            inNameM = fileName;
        }
        useInUnit = true;
        run();
    } catch (const MacroError &e) {
        reportError(e);
    }
    closeInput();
    return stopped ? 1 : 0;
}

void Machine::beginBufferRun(const char *buffer, int64_t length, FILE *out) {
    beginRun(out);
    inBuffM = buffer;
    inBuffCount = length > 0 ? length : 0;
    inNameM = "buffer";
}

int Machine::execMACBuff(const char *buffer, int64_t length, FILE *out) {
    if (!buffer) return 1;
    try {
        beginBufferRun(buffer, length, out);
        run();
    } catch (const MacroError &e) {
        reportError(e);
    }
    return stopped ? 1 : 0;
}

// A text that reported an error while compiling gives 1, so that a host
// never mistakes a partial or empty program for the one it gave.
int Machine::compileMACBuff(const char *buffer, int64_t length, FILE *out) {
    if (!buffer) return 1;
    try {
        beginBufferRun(buffer, length, out);
        return compile() ? 1 : 0;
    } catch (const MacroError &e) {
        reportError(e);
        parseCount = 0;
        return 1;
    }
}

// Replays the saved items in order; each reports errors with the line its
// item ended on. An error ends the replay with status 1.
int Machine::execMACProg() {
    endOfMac = 0;
    quit = false;
    stopped = false;
    budgetLeft = budget;
    try {
        for (int64_t i = 0; i < parseCount; ++i) {
            initcode();
            lineno = progLineList[static_cast<size_t>(i)];
            execute(progList[static_cast<size_t>(i)].get());
            if (endOfMac) break;
        }
    } catch (const MacroError &e) {
        reportError(e);
        return 1;
    } catch (const MacroQuit &) {
        quit = true;
        initcode();
    } catch (const MacroStop &) {
        stopped = true;
        initcode();
        return 1;
    }
    return 0;
}

}  // namespace vl::mlang
