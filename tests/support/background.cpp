/*
 * Starts a shell command in a forked child and follows it with waitpid. Once done_ is set the
 * child has been reaped, so neither ended nor the destructor waits for that pid again.
 */
#include "background.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vltest {

Background::Background(const TempDir &dir, const std::string &display, const std::string &command,
                       const std::string &tag)
    : out_(dir.file(tag + ".out")), err_(dir.file(tag + ".err")) {
    pid_ = fork();
    if (pid_ == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        // The exec replaces the shell with the program, so pid_ names the program itself and
        // SIGTERM reaches it.
        const std::string line = "PATH=" + binDir() + ":$PATH; cd " + shellQuote(dir.path().string()) + " && exec " +
                                 command + " >" + shellQuote(out_) + " 2>" + shellQuote(err_) + " </dev/null";
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
}

Background::~Background() {
    if (pid_ > 0 && !done_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool Background::ended(bool wait) {
    for (int i = 0; !done_ && i < (wait ? 2000 : 1); i++) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            done_ = true;
            // Death by a signal is reported as shells do: SIGTERM, number 15, gives 143.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        } else if (wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return done_;
}

}  // namespace vltest
