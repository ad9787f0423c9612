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
    std::string command = host();
    command.append(mode == Mode::Compiled ? " -c " : " ").append(options);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string file = dir.file(std::string("m").append(std::to_string(i)).append(".M"));
        vltest::writeText(file, texts[i]);
        command.append(" ").append(vltest::shellQuote(file));
    }
    const vltest::RunResult r = vltest::run(command);
    return Output{r.status, r.out, r.err};
}

// The text with every `from` written as `to`.
inline std::string replaced(const std::string &text, const std::string &from, const std::string &to) {
    std::string out;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    return out.append(text, start, std::string::npos);
}

// One macro text as a file named m.M in a fresh directory.
inline Output runMacro(const std::string &text, Mode mode, const std::string &options = "") {
    vltest::TempDir dir;
    const std::string file = dir.file("m.M");
    vltest::writeText(file, text);
    const vltest::RunResult r =
        vltest::run(host() + (mode == Mode::Compiled ? " -c " : " ") + options + " " + vltest::shellQuote(file));
    // Messages name the file when interpreted and the buffer when compiled;
    // expectations write either as "@".
    const std::string out = mode == Mode::Interpreted ? replaced(r.out, " of " + file + "\n", " of @\n")
                                                      : replaced(r.out, " of buffer\n", " of @\n");
    return Output{r.status, out, r.err};
}

inline std::string repeat(const std::string &piece, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += piece;
    return s;
}

// A macro error line as the language writes it.
inline std::string error(const std::string &message, int line) {
    return "M Error: " + message + " \n  Near line " + std::to_string(line) + " of @\n";
}

}  // namespace mtest
