// The surroundings that the display's generated scripts run in: a working
// directory of the test's own, the suite's programs (and the test's stand-in
// scripts) first on the search path, and stand-in scripts that record the
// words they were given.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace vltest {

// Changes into a directory for the life of the object.
class InDir {
public:
    explicit InDir(const std::filesystem::path &dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDir() { std::filesystem::current_path(saved_); }
    InDir(const InDir &) = delete;
    InDir &operator=(const InDir &) = delete;

private:
    std::filesystem::path saved_;
};

// Puts directories before the search path for the life of the object.
class PathFirst {
public:
    explicit PathFirst(const std::vector<std::string> &dirs) {
        const char *path = std::getenv("PATH");
        saved_ = path ? path : "";
        std::string value;
        for (const std::string &dir : dirs) value += dir + ":";
        setenv("PATH", (value + saved_).c_str(), 1);
    }
    ~PathFirst() { setenv("PATH", saved_.c_str(), 1); }
    PathFirst(const PathFirst &) = delete;
    PathFirst &operator=(const PathFirst &) = delete;

private:
    std::string saved_;
};

// An executable /bin/sh script.
inline void writeScript(const std::string &path, const std::string &body) {
    writeText(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// A stand-in that writes its words, one a line, to "<name>.args" in the
// directory given.
inline void writeRecorder(const std::string &binDir, const std::string &name, const std::string &recordDir) {
    // Written under another name and moved into place, so a test that waits
    // for the record never reads it half-written.
    const std::string record = shellQuote(recordDir + "/" + name + ".args");
    writeScript(binDir + "/" + name, "for w in \"$@\"; do printf '%s\\n' \"$w\"; done > " + record + ".part && mv " +
                                         record + ".part " + record + "\n");
}

// The lines of a text file.
inline std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace vltest
