// Captures what the code under test writes on standard error (and optionally
// standard output), through the descriptors, so that C stdio and raw writes
// are both caught.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

namespace vltest {

class StreamCapture {
public:
    explicit StreamCapture(int fd = STDERR_FILENO) : fd_(fd) {
        flushAll();
        saved_ = dup(fd_);
        std::FILE *file = std::tmpfile();
        file_ = file;
        dup2(fileno(file), fd_);
    }
    ~StreamCapture() { restore(); }
    StreamCapture(const StreamCapture &) = delete;
    StreamCapture &operator=(const StreamCapture &) = delete;

    // Ends the capture and gives back everything written meanwhile.
    std::string text() {
        restore();
        return captured_;
    }

private:
    static void flushAll() {
        std::fflush(stdout);
        std::fflush(stderr);
    }

    void restore() {
        if (!file_) return;
        flushAll();
        dup2(saved_, fd_);
        close(saved_);
        std::rewind(file_);
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) captured_.append(chunk, got);
        std::fclose(file_);
        file_ = nullptr;
    }

    int fd_;
    int saved_ = -1;
    std::FILE *file_ = nullptr;
    std::string captured_;
};

}  // namespace vltest
