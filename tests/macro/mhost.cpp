// A small host of the M-language for the tests: it runs macro files as a
// pipeline stage or a table query would, and writes the macros' output and
// messages on standard output.
//
//   mhost [-c] [-n count] [-var name value] [-str name text] file...
//
// Each file is run in turn on one interpreter ("-" is standard input).
// Without -c a file is interpreted; with -c its text is compiled once and
// the compiled program run `count` times. A run that ends by "quit" stops
// the host after a note on standard error. The status is 1 when a compile
// or a compiled run failed, or a file could not be run, else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "macro/mlang.h"

namespace {

bool readFile(const char *path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    using namespace vl::mlang;
    if (!startM(argc, argv)) return 1;

    bool compiled = false;
    long count = 1;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-c") == 0) {
            compiled = true;
        } else if (std::strcmp(arg, "-n") == 0 && i + 1 < argc) {
            count = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(arg, "-var") == 0 && i + 2 < argc) {
            if (setOrAddVar(argv[i + 1], argv[i + 2]) != 0) status = 1;
            i += 2;
        } else if (std::strcmp(arg, "-str") == 0 && i + 2 < argc) {
            if (setOrAddStr(argv[i + 1], argv[i + 2]) != 0) status = 1;
            i += 2;
        } else if (!compiled) {
            if (execMAC(arg, stdout) != 0) status = 1;
        } else {
            std::string text;
            if (!readFile(arg, text)) {
                std::fprintf(stderr, "mhost: cannot read %s\n", arg);
                status = 1;
                continue;
            }
            if (compileMACBuff(text.data(), static_cast<int64_t>(text.size()), stdout) != 0) {
                std::fprintf(stderr, "mhost: compile failed\n");
                status = 1;
            }
            for (long run = 0; run < count && !quitRequestedM(); ++run)
                if (execMACProg() != 0) {
                    std::fprintf(stderr, "mhost: run failed\n");
                    status = 1;
                    break;
                }
        }
        if (quitRequestedM()) {
            std::fprintf(stderr, "mhost: macro quit\n");
            break;
        }
    }
    std::fflush(stdout);
    return status;
}
