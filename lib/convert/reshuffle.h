// The reshuffling programs of a special acquisition mode, started without a
// shell from argument vectors, each one's output feeding the next one's input.
#pragma once

#include <string>
#include <vector>

namespace vl {

struct Reshuffle {
    std::vector<std::vector<std::string>> programs;  // empty: no reshuffling

    bool empty() const { return programs.empty(); }

    // The command as one line (words joined by spaces, programs by " | "),
    // for messages and the length limit.
    std::string text() const;
};

// Starts the programs, found on PATH; *fd is the first program's input.
// 0, or 1 after a message (nothing is left running).
int reshuffleOpen(const Reshuffle &command, int *fd);

// Closes the stream started by reshuffleOpen and waits for every program;
// 0 when all of them exited with status 0, else 1 after a message naming
// each program that failed or was ended by a signal.
int reshuffleClose(int fd);

}  // namespace vl
