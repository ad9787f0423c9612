/*
 * Looks up flags and their values in argv and keeps a record of which positions were used.
 * initArgs clears the marks and notes a checksum, the getters mark words as they find them through
 * flagLoc, valueWord or getNthArg, and checkArgs reports what is left and then resets the state
 * through nullArgs. That order matters, because initArgs wipes marks made before it. Marks, mode,
 * value buffer and badFlag are process-wide and have no locking, so calls from several threads
 * would disturb one another.
 */
#include "core/cmndargs.h"

#include "core/memory.h"

#include <strings.h>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vl {

// Overwritten by the next lookup, so a caller must read it before asking for another flag.
int badFlag = 0;

namespace {

// One mark per position 0 to 1022; the last character ends the marks as text.
constexpr int markedPositions = 1023;
// Starts as zero bytes and holds '0' or '1' after clearMarks; isMarked tests for '1' alone, so
// both starting states mean unused.
std::array<char, markedPositions + 1> argMap{};

// Borrowed from argv[0], not copied: argv must outlive its use in messages, until nullArgs or the
// next initArgs.
const char *currentProgName = nullptr;
int currentCheckMode = ARGCHECK_NONE;
int currentArgc = 0;
int currentChecksum = 0;

// Holds the text that strArg returns, so a second strArg call overwrites the first result. Callers
// that need both must copy, as strArgD does.
std::array<char, maxArgValueLength + 1> valueBuffer{};

// Process-wide like badFlag: the argument library is one instance per process.
int refusalCount = 0;

void clearMarks() {
    argMap.fill('0');
    argMap[markedPositions] = '\0';
}

// Has no range check, unlike mark; callers must keep the position below markedPositions.
bool isMarked(int position) { return argMap[position] == '1'; }

// Positions beyond the map are ignored, so long command lines still work and only their tail goes
// unchecked.
void mark(int position) {
    if (position >= 0 && position < markedPositions) argMap[position] = '1';
}

const char *recordedName() { return currentProgName ? currentProgName : "program"; }

const char *word(const char *const *argv, int position) { return argv[position] ? argv[position] : ""; }

// A null word counts as blank. The cast is needed because isspace is undefined for negative
// character values.
bool isBlank(const char *text) {
    if (!text) return true;
    for (; *text; text++)
        if (!std::isspace(static_cast<unsigned char>(*text))) return false;
    return true;
}

// Case is ignored. An unset variable turns checking off, while any value other than the two named
// ones, the empty text included, selects the full check.
int modeFromEnvironment() {
    const char *value = std::getenv("NMR_CHECKARGS");
    if (!value) return ARGCHECK_NONE;
    if (strcasecmp(value, "FLAGS") == 0) return ARGCHECK_FLAGS;
    if (strcasecmp(value, "DEBUG") == 0) return ARGCHECK_DEBUG;
    return ARGCHECK_ALL;
}

// The value word of a flag, marked consumed, or nullptr (badFlag 1) when the
// flag is absent or is the last word.
const char *valueWord(int argc, const char *const *argv, const char *flag) {
    const int position = argc >= 0 && argv ? flagLoc(argc, argv, flag) : 0;
    // Position 0 is the program name and argc - 1 leaves no room for a value. In the latter case
    // flagLoc has already marked the flag itself, so checkArgs does not report it.
    if (position <= 0 || position >= argc - 1) {
        badFlag = 1;
        return nullptr;
    }
    // The next word is taken as the value whatever it looks like: in "-a -b", asking for -a gives
    // "-b".
    mark(position + 1);
    badFlag = 0;
    return word(argv, position + 1);
}

// Copies a value into the shared buffer; a value too long for it is refused.
const char *holdValue(const char *flag, const char *value) {
    // A text of exactly 1023 characters still fits, as the buffer has one more place for the
    // terminator.
    if (std::strlen(value) > static_cast<size_t>(maxArgValueLength)) {
        std::fprintf(stderr, "Argument Error: value of %s is longer than %d characters.\n", flag, maxArgValueLength);
        badFlag = 1;
        // badFlag alone would make a refusal look like an absent flag; the count is what lets
        // ArgRefusalWatch tell them apart.
        refusalCount++;
        return nullptr;
    }
    std::strcpy(valueBuffer.data(), value);
    return valueBuffer.data();
}

// Writes through 'value' only after the flag and its word are found, so a default set by the
// caller survives otherwise.
template <typename T, typename Convert>
int storeValue(int argc, const char *const *argv, const char *flag, T *value, Convert convert) {
    const char *text = valueWord(argc, argv, flag);
    if (!text) return 0;
    *value = convert(text);
    return 1;
}

int setSwitch(int argc, const char *const *argv, const char *flag, int *value, int setting) {
    // A switch takes no value, so it may be the last word, and the word after it is left unmarked.
    const int position = argc >= 0 && argv ? flagLoc(argc, argv, flag) : 0;
    if (position <= 0) {
        badFlag = 1;
        return 0;
    }
    *value = setting;
    return 1;
}

// Prints the listing of every word with its mark.
void debugListing(int argc, const char *const *argv, int checksum) {
    std::fprintf(stderr, "Debug Info from %s. Original Checksum: %d Final Checksum: %d.\n", recordedName(),
                 currentChecksum, checksum);
    // argMap has no marks beyond this limit, so later words are not listed.
    const int limit = argc < markedPositions ? argc : markedPositions;
    for (int j = 0; j < limit; j++) {
        const char *text = argv[j];
        std::fprintf(stderr, "%3d. %c %3d Characters: '%s'\n", j, argMap[j],
                     text ? static_cast<int>(std::strlen(text)) : -1, text ? text : "(None)");
    }
}

}  // namespace

int argRefusalCount() { return refusalCount; }

int initArgs(int argc, const char *const *argv, int mode) {
    clearMarks();
    currentChecksum = 0;
    mark(0);
    currentProgName = argc > 0 && argv ? argv[0] : nullptr;
    currentArgc = argc;
    currentCheckMode = mode;

    // Without checking, no checksum is taken; the marks and the program name are still set up.
    if (mode == ARGCHECK_NONE) return 0;
    if (mode == ARGCHECK_ENV) {
        currentCheckMode = modeFromEnvironment();
        if (currentCheckMode == ARGCHECK_NONE) return 0;
    }
    if (argc < 0 || !argv) return 0;

    // This lookup also marks -help as used and changes badFlag. Only a position of 1 or more
    // counts, since 0 means absent or the program name.
    if (flagLoc(argc, argv, "-help") >= 1)
        std::fprintf(stderr, "Program %s, argument checking enabled.\n", recordedName());
    if (argc > markedPositions)
        std::fprintf(stderr, "Warning from %s: not all arguments will be checked.\n", recordedName());
    // Kept so that checkArgs can notice an argv that changed in between, when marks may no longer
    // belong to the same words.
    currentChecksum = getArgvChecksum(argc, argv);
    return 0;
}

int checkArgs(int argc, const char *const *argv) {
    int warnings = 0;
    if (currentCheckMode != ARGCHECK_NONE && argc >= 2 && argv) {
        const int checksum = getArgvChecksum(argc, argv);
        if (currentCheckMode == ARGCHECK_DEBUG) {
            // Debug mode is the full check with a listing in front, so from here on it is handled
            // as ARGCHECK_ALL.
            currentCheckMode = ARGCHECK_ALL;
            debugListing(argc, argv, checksum);
        }
        if (checksum != currentChecksum || argc != currentArgc)
            std::fprintf(stderr, "Warning from %s: argument checking may not be valid.\n", recordedName());

        const int limit = argc < markedPositions ? argc : markedPositions;
        // Blank and null words are marked so they are not reported. This also guarantees that the
        // words printed below are not null.
        for (int p = 1; p < limit; p++)
            if (isBlank(argv[p])) mark(p);

        const bool all = currentCheckMode == ARGCHECK_ALL;
        for (int p = 1; p < limit;) {
            // The flags mode passes over unused words that are not flags; the full mode stops at
            // any unmarked word.
            if (isMarked(p) || (!all && !isFlag(argv[p]))) {
                p++;
                continue;
            }
            int q = p;
            // Full mode joins neighbours into one report. With positions 1 to 5 and only 2 marked,
            // it reports 1, then 3 to 5, and returns 2: the result counts reports, not words.
            if (all)
                while (q + 1 < limit && !isMarked(q + 1)) q++;
            std::fprintf(stderr, "Warning from %s:\n", recordedName());
            if (q == p)
                std::fprintf(stderr, "  Argument %d may be unknown or unused:\n", p);
            else
                std::fprintf(stderr, "  Arguments %d to %d may be unknown or unused:\n", p, q);
            std::fprintf(stderr, "  '");
            for (int i = p; i <= q; i++) std::fprintf(stderr, " %s", argv[i]);
            std::fprintf(stderr, " '\n");
            warnings++;
            // The word right after a report is not examined.
            p = q + 2;
        }
    }
    // Runs on every path, so a second checkArgs without a new initArgs finds checking off and
    // returns 0.
    nullArgs();
    return warnings;
}

int nullArgs() {
    // badFlag and the refusal count are not part of this reset, so an ArgRefusalWatch stays valid
    // across it.
    clearMarks();
    currentProgName = nullptr;
    currentCheckMode = ARGCHECK_NONE;
    currentArgc = 0;
    currentChecksum = 0;
    return 0;
}

// Adds up character values: "-a" gives 45 + 97 = 142. The order of words has no influence, so
// swapped arguments keep the same sum. Going through signed char gives equal sums whether or not
// plain char is signed.
int getArgvChecksum(int argc, const char *const *argv) {
    uint32_t sum = 0;  // wraps as the signed 32-bit sum does
    for (int i = 0; argv && i < argc; i++)
        for (const char *c = argv[i]; c && *c; c++)
            sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return static_cast<int32_t>(sum);
}

const char *getProgName() { return recordedName(); }

int isFlag(const char *word) {
    if (!word || word[0] != '-') return 0;
    // "-5" and "-.5" are values, while "-", "--" and "-x" are flags. The range of a multi-word
    // flag in nextFlag depends on this test.
    return std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.' ? 0 : 1;
}

// A leading number is enough, so "3abc" passes too.
int isNumber(const char *text) {
    float value = 0;
    return text && std::sscanf(text, "%f", &value) == 1 ? 1 : 0;
}

// Finds the first exact match and marks only that one; a repeated flag stays unmarked. Since 0 is
// also returned for absence, badFlag is what separates it from a match at position 0.
int flagLoc(int argc, const char *const *argv, const char *flag) {
    if (argc < 0 || !argv) return 0;
    for (int i = 0; i < argc; i++) {
        if (argv[i] && flag && std::strcmp(argv[i], flag) == 0) {
            mark(i);
            badFlag = 0;
            return i;
        }
    }
    badFlag = 1;
    return 0;
}

int nextFlag(int argc, const char *const *argv, int from) {
    badFlag = 0;
    // The search starts after 'from', so a flag's own position can be passed in; a negative value
    // starts at 0. Finding nothing is no failure: argc then serves as the end of the range.
    for (int i = from < 0 ? 0 : from + 1; argv && i < argc; i++)
        if (isFlag(argv[i])) return i;
    return argc;
}

int nextFlagTerminator(int argc, const char *const *argv, int from) {
    badFlag = 0;
    for (int i = from < 0 ? 0 : from + 1; argv && i < argc; i++)
        if (argv[i] && std::strcmp(argv[i], "--") == 0) return i;
    return argc;
}

const char *getNthArg(int argc, const char *const *argv, int n) {
    // Gives null out of range, but also when the entry itself is null; badFlag is left alone.
    if (!argv || n < 0 || n >= argc) return nullptr;
    mark(n);
    return argv[n];
}

int intArg(int argc, const char *const *argv, const char *flag) {
    const char *text = valueWord(argc, argv, flag);
    // 0 may mean an absent flag, a text that is no number or a real 0; badFlag identifies only the
    // first.
    return text ? std::atoi(text) : 0;
}

float fltArg(int argc, const char *const *argv, const char *flag) {
    const char *text = valueWord(argc, argv, flag);
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

double dblArg(int argc, const char *const *argv, const char *flag) {
    const char *text = valueWord(argc, argv, flag);
    return text ? std::atof(text) : 0.0;
}

const char *strArg(int argc, const char *const *argv, const char *flag) {
    const char *text = valueWord(argc, argv, flag);
    return text ? holdValue(flag, text) : nullptr;
}

// Returns the argv word itself, without the length limit or the shared buffer of strArg.
const char *ptrArg(int argc, const char *const *argv, const char *flag) { return valueWord(argc, argv, flag); }

int intArgD(int argc, const char *const *argv, const char *flag, int *value) {
    return storeValue(argc, argv, flag, value, [](const char *t) { return std::atoi(t); });
}

int nmrIntArgD(int argc, const char *const *argv, const char *flag, int64_t *value) {
    return storeValue(argc, argv, flag, value, [](const char *t) { return static_cast<int64_t>(std::atol(t)); });
}

int fltArgD(int argc, const char *const *argv, const char *flag, float *value) {
    return storeValue(argc, argv, flag, value, [](const char *t) { return static_cast<float>(std::atof(t)); });
}

int dblArgD(int argc, const char *const *argv, const char *flag, double *value) {
    return storeValue(argc, argv, flag, value, [](const char *t) { return std::atof(t); });
}

int strArgD(int argc, const char *const *argv, const char *flag, char *value) {
    const char *text = strArg(argc, argv, flag);
    if (!text) return 0;
    // The caller's array needs maxArgValueLength + 1 = 1024 characters, since strArg lets through
    // texts up to that limit.
    std::strcpy(value, text);
    return 1;
}

int ptrArgD(int argc, const char *const *argv, const char *flag, const char **value) {
    return storeValue(argc, argv, flag, value, [](const char *t) { return t; });
}

int logArgD(int argc, const char *const *argv, const char *flag, int *value) {
    return setSwitch(argc, argv, flag, value, 1);
}

int notLogArgD(int argc, const char *const *argv, const char *flag, int *value) {
    return setSwitch(argc, argv, flag, value, 0);
}

char **copyArgv(int argc, const char *const *argv, const char *name) {
    if (argc < 0) return nullptr;
    // One extra slot for a closing null, as in the argv of main. Clearing all slots first means
    // that null entries and failed copies also stay null.
    auto **copy = static_cast<char **>(voidMalloc64("copyarg", (static_cast<int64_t>(argc) + 1) * sizeof(char *)));
    if (!copy) return nullptr;
    for (int i = 0; i <= argc; i++) copy[i] = nullptr;
    // The first entry comes from 'name', not from argv[0], and stays null without a name.
    if (argc > 0 && name) copy[0] = strDup(name);
    for (int i = 1; i < argc; i++)
        if (argv && argv[i]) copy[i] = strDup(argv[i]);
    return copy;
}

// Only the three listed words count, in any case; an unset variable or another text such as "on"
// gives 0.
int envIsTrue(const char *name) {
    const char *value = name ? std::getenv(name) : nullptr;
    if (!value) return 0;
    for (const char *word : {"1", "true", "yes"})
        if (strcasecmp(value, word) == 0) return 1;
    return 0;
}

// A null source gives an empty string and a null target is returned as null. The length is not
// checked, so dst must have room for the source and its terminator.
char *safe_strcpy(char *dst, const char *src) {
    if (!dst) return nullptr;
    if (src)
        std::strcpy(dst, src);
    else
        dst[0] = '\0';
    return dst;
}

}  // namespace vl
