// Programs of the suite started in the background by the tests, and
// descriptors read to their end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testutil.h"

namespace vltest {

// A program of the suite (words[0] names it) started without waiting for
// it, its standard error into a file when one is named; ended by force if
// the test stops before it has.
class Spawned {
public:
    explicit Spawned(std::vector<std::string> words, const std::string &errorFile = "") {
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string path = program(words[0]);
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Spawned(const Spawned &) = delete;
    Spawned &operator=(const Spawned &) = delete;

    // Waits for the end: the exit status, or 128 + the signal that ended it.
    int finish() {
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

private:
    pid_t pid_ = -1;
};

inline std::vector<uint8_t> readAll(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + n);
    return bytes;
}

}  // namespace vltest
