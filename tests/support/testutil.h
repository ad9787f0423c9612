// Helpers shared by the test programs: scratch directories, running the
// suite's programs through the shell, and raw file bytes. Everything here
// stands apart from the suite's libraries, so that tests can check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A shell command that writes the file in pieces of the given size, with a
// pause after each, so that a program reading it finds its records (and
// words) cut across its reads.
std::string inPieces(const std::string &file, int bytes);

// Whether a program's output holds a text.
inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// This machine's name as the server-list search sees it.
std::string thisHost();

// Directory of the suite's programs (VL_BIN) and the path of one of them.
std::string binDir();
std::string program(const std::string &name);

// A path inside ../shared (VL_SHARED): the shared folder may be absent from
// a machine, but where it is there every data set the tests name must be.
struct SharedLookup {
    enum State { FolderAbsent, Missing, Found } state;
    std::filesystem::path path;  // the path looked for (none when absent)
};
SharedLookup findShared(const std::string &relative);

// Quotes a word for /bin/sh.
std::string shellQuote(const std::string &word);

std::vector<uint8_t> readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::string readText(const std::string &path);
void writeText(const std::string &path, const std::string &text);
// Runs `body` in a child process whose address space is capped `headroom`
// bytes above what it uses when it starts: its result (0 to 254) as the
// child's exit status, or -1 when no cap can be set here. What the child
// writes to standard error goes to `err`.
int inCappedChild(const std::function<int()> &body, size_t headroom, std::string &err);

// Writes `before`, `count` copies of `fill` and `after`, without holding
// the whole text in memory (for lines of hundreds of megabytes).
void writeLongText(const std::string &path, const std::string &before, char fill, size_t count,
                   const std::string &after);

}  // namespace vltest

// Skips the current test when ../shared is absent, and fails it when the
// folder is there without the data set.
#define VL_REQUIRE_SHARED(var, relative)                                                           \
    const ::vltest::SharedLookup var##_lookup = ::vltest::findShared(relative);                    \
    if (var##_lookup.state == ::vltest::SharedLookup::FolderAbsent)                                \
        GTEST_SKIP() << "shared folder not present: " << (relative);                               \
    if (var##_lookup.state == ::vltest::SharedLookup::Missing)                                     \
        GTEST_FAIL() << "data set missing from the shared folder: " << var##_lookup.path.string(); \
    const std::filesystem::path var = var##_lookup.path
