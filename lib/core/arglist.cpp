/*
 * Reads flags that are followed by several words. Lookups go through findRun, which turns a flag
 * into a half-open range of argv positions; the getters then walk that range, take its first word
 * alone or go on to the end of argv, and give back numbers, copies, joined text or a pointer into
 * argv. Token lists are built in two passes: a count that marks nothing, then a fill that marks
 * the words through getNthArg so that checkArgs does not report them. After a lookup, badFlag
 * tells an absent flag from one without values.
 */
#include "core/arglist.h"

#include "core/cmndargs.h"
#include "core/memory.h"
#include "core/token.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vl {

namespace {

// The positions [first, end) of the words after a flag up to the next flag.
struct ValueRun {
    int first = 0;
    int end = 0;
    int size() const { return end - first; }
};

// Locates the flag and its value run; false with badFlag 1 when it is absent.
bool findRun(int argc, const char *const *argv, const char *flag, ValueRun *run) {
    // flagLoc gives 0 both for an absent flag and for a match on the program name, so only
    // positions above 0 count as found. badFlag is set again below because a match at 0 has
    // cleared it.
    const int position = argc >= 0 && argv ? flagLoc(argc, argv, flag) : 0;
    if (position <= 0) {
        badFlag = 1;
        return false;
    }
    run->first = position + 1;
    // For the words "prog -x 3 -5 -y" and the flag -x, position is 1 and the run is [2, 4), since
    // -5 is no flag. A flag that is the last word gives the empty run [argc, argc).
    run->end = nextFlag(argc, argv, position);
    badFlag = 0;
    return true;
}

const char *wordAt(const char *const *argv, int position) { return argv[position] ? argv[position] : ""; }

// Counts without marking, so that an array can be sized before eachToken consumes the words.
int tokenCount(const char *const *argv, const ValueRun &run) {
    int total = 0;
    for (int i = run.first; i < run.end; i++) total += cntToken(wordAt(argv, i));
    return total;
}

// Stores the tokens of the run's words through 'store' (index, word, token
// number), marking every word; at most 'limit' tokens are stored.
template <typename Store>
int eachToken(int argc, const char *const *argv, const ValueRun &run, int limit, Store store) {
    int stored = 0;
    for (int i = run.first; i < run.end; i++) {
        // The word is fetched, and so marked, even when the limit is already reached: surplus
        // values are left out of the result but not reported as unused.
        const char *word = getNthArg(argc, argv, i);
        const int tokens = cntToken(word ? word : "");
        // Token numbers start at 1, while the slot index passed to 'store' starts at 0 and runs on
        // across words.
        for (int t = 1; t <= tokens && stored < limit; t++) store(stored++, word, t);
    }
    return stored;
}

template <typename T, typename Read>
int readIntoArray(int argc, const char *const *argv, const char *flag, T *values, int n, Read read) {
    // This return comes before the lookup, so the flag stays unmarked and badFlag keeps its
    // earlier value.
    if (!values || n <= 0) return -1;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run)) return -1;
    return eachToken(argc, argv, run, n, [&](int k, const char *word, int t) { values[k] = read(t, word); });
}

template <typename T, typename Allocate, typename Read>
T *newTokenArray(int argc, const char *const *argv, const char *flag, int *count, Allocate allocate, Read read) {
    *count = 0;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run)) return nullptr;
    const int total = tokenCount(argv, run);
    // A flag without tokens gives the same null and count 0 as an absent flag; badFlag is 0 here
    // and 1 there.
    if (total == 0) return nullptr;
    T *values = allocate(total);
    if (!values) {
        *count = -1;
        return nullptr;
    }
    *count = eachToken(argc, argv, run, total, [&](int k, const char *word, int t) { values[k] = read(t, word); });
    return values;
}

// Allocates count + 1 pointers, computed in 64 bits so that the extra one cannot overflow an int.
// All start as null, which also supplies the closing entry.
char **newTextList(const char *tag, int count) {
    auto **list = static_cast<char **>(
        voidMalloc64(tag, (static_cast<int64_t>(count) + 1) * static_cast<int64_t>(sizeof(char *))));
    if (list)
        for (int i = 0; i <= count; i++) list[i] = nullptr;
    return list;
}

// Fields of a position token split at '-': a leading '-' gives an empty first
// field, a trailing one adds none.
std::vector<std::string> positionFields(const std::string &token) {
    // "7-9" gives "7" and "9", "-5" gives an empty field and "5", and "7-" gives "7" alone. At
    // least one field remains, even for an empty token or a lone "-", so callers may read
    // fields[0].
    std::vector<std::string> fields(1);
    for (char c : token) {
        if (c == '-')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (!token.empty() && token.back() == '-') fields.pop_back();
    return fields;
}

// Text that does not start with a number, the empty field included, reads as 0, which lets an open
// start such as "-5" begin below the first position.
int scanInt(const std::string &field) {
    int value = 0;
    return std::sscanf(field.c_str(), "%d", &value) == 1 ? value : 0;
}

void markPositions(const std::string &token, int *list, int n, int onValue) {
    const std::vector<std::string> fields = positionFields(token);
    int low = scanInt(fields[0]);
    // A single field is a range of one position; fields after the second are ignored.
    int high = fields.size() > 1 ? scanInt(fields[1]) : low;
    if (high < low) std::swap(low, high);
    // Clips the range to 1..n before writing. "-5" is read as 0 to 5 and marks slots 0 to 4; "9-7"
    // has been swapped to 7 to 9; a lone "0" marks nothing.
    for (int k = low < 1 ? 1 : low; k <= high && k <= n; k++) list[k - 1] = onValue;
}

}  // namespace

int intArgDN(int argc, const char *const *argv, const char *flag, int *values, int n) {
    return readIntoArray(argc, argv, flag, values, n, getTokenI);
}

int fltArgDN(int argc, const char *const *argv, const char *flag, float *values, int n) {
    return readIntoArray(argc, argv, flag, values, n, getTokenR);
}

int *iListArg(int argc, const char *const *argv, const char *flag, int *count) {
    return newTokenArray<int>(
        argc, argv, flag, count, [](int n) { return intMalloc64("listArg", n); }, getTokenI);
}

float *rListArg(int argc, const char *const *argv, const char *flag, int *count) {
    return newTokenArray<float>(
        argc, argv, flag, count, [](int n) { return fltMalloc64("listArg", n); }, getTokenR);
}

float *rListArg2(int argc, const char *const *argv, const char *flag, int *count) {
    *count = 0;
    ValueRun run;
    // Only the start of the run is used, so a word that looks like a flag is still read as the
    // value. The position must lie inside argv, as the flag may be the last word.
    if (!findRun(argc, argv, flag, &run) || run.first >= argc) return nullptr;
    const char *word = getNthArg(argc, argv, run.first);
    const int total = cntToken(word ? word : "");
    if (total == 0) return nullptr;
    float *values = fltMalloc64("listArg", total);
    if (!values) {
        *count = -1;
        return nullptr;
    }
    for (int t = 1; t <= total; t++) values[t - 1] = getTokenR(t, word);
    *count = total;
    return values;
}

char **sListArg(int argc, const char *const *argv, const char *flag, int *count) {
    *count = 0;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run)) return nullptr;
    const int total = tokenCount(argv, run);
    if (total == 0) return nullptr;
    // The list has room for one pointer per counted token plus the closing null, and the fill
    // below uses the same total as its limit.
    char **list = newTextList("strDup", total);
    if (!list) {
        *count = -1;
        return nullptr;
    }
    *count =
        eachToken(argc, argv, run, total, [&](int k, const char *word, int t) { list[k] = strDup(getToken(t, word)); });
    return list;
}

char **strListArg(int argc, const char *const *argv, const char *flag, int *count) {
    *count = 0;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run) || run.size() == 0) return nullptr;
    char **list = newTextList("strListArg", run.size());
    if (!list) {
        *count = -1;
        return nullptr;
    }
    for (int i = run.first; i < run.end; i++) {
        const char *word = getNthArg(argc, argv, i);
        // Whole words are copied, so blanks inside a quoted argument stay in one entry and a null
        // argv entry becomes an empty string.
        list[i - run.first] = strDup(word ? word : "");
        if (!list[i - run.first]) std::fprintf(stderr, "StrList Error allocating string.\n");
    }
    *count = run.size();
    return list;
}

int charListArg(int argc, const char *const *argv, const char *flag, char *buffer, int size) {
    ValueRun run;
    if (!findRun(argc, argv, flag, &run)) return -1;
    if (buffer && size > 0) buffer[0] = '\0';
    int64_t length = 0;
    for (int i = run.first; i < run.end; i++) {
        const char *word = wordAt(argv, i);
        // Counts the joining blank for all words but the first. With size 6, "ab" and "cd" make 5
        // characters and fit with the terminator; a further "ef" would make 8, so the result is 2.
        const int64_t grown = length + static_cast<int64_t>(std::strlen(word)) + (i > run.first ? 1 : 0);
        if (!buffer || grown >= size) return i - run.first;
        // Marked only once the word is known to fit, so words left out can still be reported by
        // checkArgs.
        getNthArg(argc, argv, i);
        if (i > run.first) std::strcat(buffer, " ");
        std::strcat(buffer, word);
        length = grown;
    }
    return run.size();
}

int strListArgDEnd(int argc, const char *const *argv, const char *flag, char *buffer, int size) {
    if (!buffer) return 0;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run) || run.first >= argc) return 0;
    int64_t length = 0;
    // The full length is measured before anything is written or marked, so a text that is too long
    // leaves the buffer and the marks of its words untouched.
    for (int i = run.first; i < argc; i++)
        length += static_cast<int64_t>(std::strlen(wordAt(argv, i))) + (i > run.first ? 1 : 0);
    if (length >= size) {
        std::fprintf(stderr, "Argument Error: the words after %s are longer than %d characters.\n", flag, size - 1);
        return 0;
    }
    buffer[0] = '\0';
    for (int i = run.first; i < argc; i++) {
        if (i > run.first) std::strcat(buffer, " ");
        std::strcat(buffer, wordAt(argv, i));
        getNthArg(argc, argv, i);
    }
    // The run starts one past the flag, so this is the flag's own position.
    return run.first - 1;
}

const char *const *ptrListArg(int argc, const char *const *argv, const char *flag, int *count) {
    *count = 0;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run)) return nullptr;
    for (int i = run.first; i < run.end; i++) getNthArg(argc, argv, i);
    *count = run.size();
    // Points into the caller's argv, so it must not be freed and lasts only as long as argv does.
    // The words go on past the run; *count is what bounds it.
    return argv + run.first;
}

int parseLocList(int argc, const char *const *argv, const char *flag, int *list, int n, int onValue, int offValue) {
    if (!list || n <= 0) return 0;
    // Filled before the lookup, so the list is defined even when the flag is absent.
    for (int i = 0; i < n; i++) list[i] = offValue;
    ValueRun run;
    if (!findRun(argc, argv, flag, &run) || run.first >= argc) return 0;
    for (int i = run.first; i < run.end; i++) {
        const std::string word = getNthArg(argc, argv, i) ? argv[i] : "";
        const int tokens = cntToken(word.c_str());
        for (int t = 1; t <= tokens; t++) markPositions(getToken(t, word.c_str()), list, n, onValue);
    }
    // Counting the slots afterwards makes overlapping ranges count once: "1-3 2-4" gives 4. If
    // onValue equals offValue, all n slots are counted.
    int on = 0;
    for (int i = 0; i < n; i++)
        if (list[i] == onValue) on++;
    return on;
}

}  // namespace vl
