// Helpers shared by the test programs: scratch directories, running the
// suite's programs through the shell, and raw file bytes. Everything here
// stands apart from the suite's libraries, so that tests can check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "words.h"

namespace vltest {

// A fresh directory under TMPDIR, removed with everything in it at scope end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a /bin/sh command line with VL_BIN first on PATH; stdin is /dev/null
// unless the command redirects it.
RunResult run(const std::string &command);

// The same in the directory `dir`.
RunResult runIn(const TempDir &dir, const std::string &command);

// Whether a program's output holds a text.
inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// This machine's name as the server-list search sees it.
std::string thisHost();

// Directory of the suite's programs (VL_BIN) and the path of one of them.
std::string binDir();
std::string program(const std::string &name);

// A path inside ../shared (VL_SHARED), or nothing when it is not there.
std::optional<std::filesystem::path> sharedPath(const std::string &relative);

// Quotes a word for /bin/sh.
std::string shellQuote(const std::string &word);

std::vector<uint8_t> readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::string readText(const std::string &path);
void writeText(const std::string &path, const std::string &text);

}  // namespace vltest

// Skips the current test when ../shared is absent.
#define VL_REQUIRE_SHARED(var, relative)                                       \
    auto var##_opt = ::vltest::sharedPath(relative);                           \
    if (!var##_opt) GTEST_SKIP() << "shared data not present: " << (relative); \
    const std::filesystem::path var = *var##_opt
