#include "convert/reshuffle.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "convert/convopen.h"

namespace vl {

namespace {

struct Child {
    pid_t pid;
    std::string text;  // the program's words, for messages
};

// The running programs of each open stream, by the stream's descriptor.
std::map<int, std::vector<Child>> running;

std::string joinWords(const std::vector<std::string> &words) {
    std::string line;
    for (const std::string &word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// Runs in the child: takes `in` and `out` as standard input and output and
// becomes the program. Every pipe end is close-on-exec, so no program holds
// another's input open and each sees the end of its stream.
[[noreturn]] void becomeProgram(const std::vector<std::string> &words, int in, int out) {
    // The converter ignores SIGPIPE for itself; the programs get the usual
    // behaviour back.
    std::signal(SIGPIPE, SIG_DFL);
    if (dup2(in, 0) < 0 || (out != 1 && dup2(out, 1) < 0)) _exit(127);
    std::vector<char *> argv;
    for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "%s Error: cannot start %s: %s\n", getConverterName(), argv[0], std::strerror(errno));
    _exit(127);
}

// Waits for one child; 0 when it exited with status 0, else 1 after a message.
int waitChild(const Child &child) {
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(child.pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        std::fprintf(stderr, "%s Error: cannot wait for '%s': %s\n", getConverterName(), child.text.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    if (WIFEXITED(status))
        std::fprintf(stderr, "%s Error: '%s' exit status %d.\n", getConverterName(), child.text.c_str(),
                     WEXITSTATUS(status));
    else
        std::fprintf(stderr, "%s Error: '%s' ended by signal %d.\n", getConverterName(), child.text.c_str(),
                     WTERMSIG(status));
    return 1;
}

int waitAll(const std::vector<Child> &children) {
    int failed = 0;
    for (const Child &child : children) failed |= waitChild(child);
    return failed;
}

}  // namespace

std::string Reshuffle::text() const {
    std::string line;
    for (const auto &words : programs) line += (line.empty() ? "" : " | ") + joinWords(words);
    return line;
}

int reshuffleOpen(const Reshuffle &command, int *fd) {
    int stream[2];
    if (command.empty() || pipe2(stream, O_CLOEXEC)) {
        std::fprintf(stderr, "%s Error: cannot start reshuffling command: %s\n", getConverterName(),
                     command.empty() ? "no programs" : std::strerror(errno));
        return 1;
    }
    std::vector<Child> children;
    int input = stream[0];  // standard input of the next program
    const char *failure = nullptr;
    for (size_t i = 0; i < command.programs.size(); i++) {
        const std::vector<std::string> &words = command.programs[i];
        const bool last = i + 1 == command.programs.size();
        int link[2] = {-1, 1};  // the last program writes to standard output
        if (!last && pipe2(link, O_CLOEXEC)) {
            failure = std::strerror(errno);
            close(input);
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) becomeProgram(words, input, link[1]);
        const int forkError = errno;
        close(input);
        if (!last) close(link[1]);
        if (pid < 0) {
            failure = std::strerror(forkError);
            if (!last) close(link[0]);
            break;
        }
        children.push_back({pid, joinWords(words)});
        input = link[0];
    }
    if (failure) {
        std::fprintf(stderr, "%s Error: cannot start reshuffling command: %s\n", getConverterName(), failure);
        close(stream[1]);
        waitAll(children);
        return 1;
    }
    *fd = stream[1];
    running[*fd] = std::move(children);
    return 0;
}

int reshuffleClose(int fd) {
    auto found = running.find(fd);
    if (found == running.end()) return 1;
    const std::vector<Child> children = std::move(found->second);
    running.erase(found);
    close(fd);
    return waitAll(children);
}

}  // namespace vl
