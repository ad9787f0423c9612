// A program run in the background for tests that talk to it while it runs.
#pragma once

#include <sys/types.h>

#include <string>

#include "testutil.h"

namespace vltest {

// A process started in the background in the directory with DISPLAY set,
// its standard output and error in files there; killed if still running at the end.
class Background {
public:
    Background(const TempDir &dir, const std::string &display, const std::string &command, const std::string &tag);
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    // Whether it has ended; waits up to about 20 s when asked to.
    bool ended(bool wait = false);
    int status() const { return status_; }
    pid_t pid() const { return pid_; }
    std::string output() const { return readText(out_); }
    std::string errors() const { return readText(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

}  // namespace vltest
