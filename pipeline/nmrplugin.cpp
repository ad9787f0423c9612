// Functions served by plug-in programs: NMR_PLUGIN_FN names them,
// NMR_PLUGIN_EXE gives the program for each name, NMR_PLUGIN_INFO an
// optional description. A stage asked for such a function becomes that
// program, with the same command line.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/inquire.h"
#include "core/token.h"
#include "pipeline/nmraux.h"

namespace vl {

namespace {

// The words of a list separated by colons or white space.
std::vector<std::string> splitList(const char *text, bool upper) {
    // Runs of separators give no empty words, because a word is stored only when it holds
    // something: "A::B" yields two words, not three. An entry therefore can't be left blank to
    // keep its place in a list.
    std::vector<std::string> words;
    std::string word;
    for (const char *c = text;; c++) {
        const auto ch = static_cast<unsigned char>(*c);
        // The terminating null counts as a separator too, so the last word is stored before the
        // return.
        if (ch == '\0' || ch == ':' || isspace(ch)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (ch == '\0') return words;
            continue;
        }
        word += static_cast<char>(upper ? toupper(ch) : ch);
    }
}

// Takes the first occurrence of the flag. The scan stops one short of the end, so a flag that is
// the last argument has no value and gives null.
const char *wordAfter(int argc, char **argv, const char *flag) {
    for (int i = 1; i + 1 < argc; i++)
        if (std::string(argv[i]) == flag) return argv[i + 1];
    return nullptr;
}

}  // namespace

// Returns 0 when no plug-in serves the requested function, so the caller can carry on, and 1 when
// one should but can't be started. Success never returns, since the process has become the other
// program.
int nmrPlugin(int argc, char **argv) {
    const char *fnList = getenv("NMR_PLUGIN_FN");
    const char *fnValue = wordAfter(argc, argv, "-fn");
    if (!fnList || !fnValue || !*fnValue) return 0;

    std::string wanted = fnValue;
    for (char &c : wanted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Both sides are upper-cased, so the match ignores case. If a name is listed twice, the first
    // entry wins.
    const std::vector<std::string> names = splitList(fnList, true);
    size_t position = 0;
    while (position < names.size() && names[position] != wanted) position++;
    if (position == names.size()) return 0;

    const char *exeList = getenv("NMR_PLUGIN_EXE");
    if (!exeList) {
        fprintf(stderr, "Vorlund Plugin Error: EXE Environment is Missing.\n");
        return 1;
    }
    const std::vector<std::string> programs = splitList(exeList, false);
    // Names and programs are paired by position alone, so unequal counts would make the pairing
    // meaningless. With names "ABC:DEF", -fn def gives position 1 and so the second program.
    if (programs.size() != names.size()) {
        fprintf(stderr, "Vorlund Plugin Error: FN/EXE Environment Mismatch.\n");
        return 1;
    }

    const std::string &program = programs[position];
    char **words = copyArgv(argc, argv, fileTail(program.c_str()));
    if (!words) {
        fprintf(stderr, "Vorlund Plugin Error Creating Argument List.\n");
        return 1;
    }
    const char *dbg = wordAfter(argc, argv, "-dbg");
    if (dbg && atoi(dbg) != 0) fprintf(stderr, "Vorlund Plugin Executing %s -fn %s\n", program.c_str(), fnValue);

    // execvp comes back only on failure, and searches PATH when the program name has no slash.
    execvp(program.c_str(), words);
    fprintf(stderr, "Vorlund Plugin Error Executing %s -fn %s\n", program.c_str(), fnValue);
    return 1;
}

int showPluginInfo() {
    const char *fnList = getenv("NMR_PLUGIN_FN");
    if (!fnList) return 0;
    std::vector<std::string> names;
    // The names keep the case they were written in, unlike the upper-cased copies used for
    // matching.
    for (const std::string &word : splitList(fnList, false)) names.push_back(word);
    if (names.empty()) return 0;

    const char *infoList = getenv("NMR_PLUGIN_INFO");
    // Descriptions are split at colons only, so they may contain spaces, while the names are also
    // split at white space.
    const int infoCount = infoList ? cntTokenC(infoList, ":") : 0;
    fprintf(stderr, "Available Plugin Functions:\n");
    for (size_t i = 0; i < names.size(); i++) {
        std::string info;
        // The index is shifted by one because tokens are asked for by numbers starting at 1. A
        // name beyond the last description is listed with a blank one.
        if (static_cast<int>(i) < infoCount) info = getTokenC(static_cast<int>(i) + 1, infoList, ":");
        fprintf(stderr, " -fn %-8s %s\n", names[i].c_str(), info.c_str());
    }
    return 0;
}

}  // namespace vl
