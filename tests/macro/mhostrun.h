// Runs macro texts through the test host, interpreted or compiled, as a
// macro writer would run a file.
#pragma once

#include <string>
#include <vector>

#include "testutil.h"

namespace mtest {

enum class Mode { Interpreted, Compiled };

inline const char *modeName(Mode mode) { return mode == Mode::Interpreted ? "interpreted" : "compiled"; }

struct Output {
    int status = -1;
    std::string out;  // the macro's output and messages
    std::string err;  // the host's own notes
};

inline std::string host() { return vltest::shellQuote(VL_MHOST); }

// Runs the host on files holding the texts, one after the other on one
// interpreter; `options` go before the files.
inline Output runFiles(const std::vector<std::string> &texts, Mode mode, const std::string &options = "") {
    vltest::TempDir dir;
    std::string command = host() + (mode == Mode::Compiled ? " -c " : " ") + options;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string file = dir.file("m" + std::to_string(i) + ".M");
        vltest::writeText(file, texts[i]);
        command += " " + vltest::shellQuote(file);
    }
    const vltest::RunResult r = vltest::run(command);
    return Output{r.status, r.out, r.err};
}

// One macro text as a file named m.M in a fresh directory.
inline Output runMacro(const std::string &text, Mode mode, const std::string &options = "") {
    vltest::TempDir dir;
    const std::string file = dir.file("m.M");
    vltest::writeText(file, text);
    const vltest::RunResult r =
        vltest::run(host() + (mode == Mode::Compiled ? " -c " : " ") + options + " " + vltest::shellQuote(file));
    Output o{r.status, r.out, r.err};
    // Messages name the file when interpreted and the buffer when compiled;
    // expectations write either as "@".
    if (mode == Mode::Interpreted)
        for (size_t at = o.out.find(file); at != std::string::npos; at = o.out.find(file, at + 1))
            o.out.replace(at, file.size(), "@");
    else
        for (size_t at = o.out.find("of buffer\n"); at != std::string::npos; at = o.out.find("of buffer\n", at + 1))
            o.out.replace(at + 3, 6, "@");
    return o;
}

// A macro error line as the language writes it.
inline std::string error(const std::string &message, int line) {
    return "M Error: " + message + " \n  Near line " + std::to_string(line) + " of @\n";
}

}  // namespace mtest
