#include "xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char **environ;

namespace vltest {

Xvfb::Xvfb(const std::vector<std::string> &options) {
    // The server writes the display number it chose to the descriptor it is
    // given, once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fdText = std::to_string(fds[1]);
    std::vector<const char *> argv = {"Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp"};
    bool screen = false;
    for (const auto &option : options) {
        argv.push_back(option.c_str());
        screen = screen || option == "-screen";
    }
    for (const char *word : {"-screen", "0", "640x480x24"})
        if (!screen) argv.push_back(word);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither output goes to the test's own: a server left behind by a crash
    // must not hold the pipe that the test runner reads.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv.data()), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char text[32] = "";
    ssize_t n = 0, got = 0;
    while (got < static_cast<ssize_t>(sizeof text) - 1 && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0) {
        got += n;
        if (memchr(text, '\n', got)) break;
    }
    close(fds[0]);
    text[got] = '\0';
    if (got > 0) display_.append(":").append(text, strcspn(text, "\n"));
}

Xvfb::~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace vltest
