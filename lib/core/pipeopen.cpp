#include "core/pipeopen.h"

#include "core/text2argv.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vl {

namespace {

constexpr size_t kCommandLimit = 1023;

// The soft open-file limit a generated script starts with (csh keeps its
// own descriptors at 15 to 19), and the variable that carries the limit the
// stages restore.
constexpr rlim_t kScriptOpenFiles = 64;
constexpr const char *kOpenFilesVariable = "NMR_OPEN_FILES";

// The command line split into words of its own: the caller may be running
// the words of another split (a received script's line) around this one.
class SplitCommand {
public:
    explicit SplitCommand(const char *command) {
        if (!command) {
            std::fputs("Error creating argv list.\n", stderr);
            return;
        }
        if (std::strlen(command) > kCommandLimit) {
            std::fprintf(stderr, "Pipe Error: command line longer than %zu characters.\n", kCommandLimit);
            return;
        }
        std::strcpy(line_, command);
        char *lines[] = {line_, nullptr};
        char **next = nullptr;
        if (splitCommandLines(lines, words_, &next) != 0 || words_.size() < 2) {
            std::fputs("Error creating argv list.\n", stderr);
            words_.clear();
        }
    }
    SplitCommand(const SplitCommand &) = delete;
    SplitCommand &operator=(const SplitCommand &) = delete;

    bool ok() const { return !words_.empty(); }

    // In a child: becomes the command (with the environment given, else
    // this one's), or ends the child.
    [[noreturn]] void exec(char *const *environment = nullptr) const {
        char *const *argv = words_.data();
        if (environment)
            execvpe(argv[0], argv, environment);
        else
            execvp(argv[0], argv);
        std::perror("Two-Way Pipe Failed");
        _exit(127);
    }

private:
    char line_[kCommandLimit + 1];
    std::vector<char *> words_;  // ended by NULL
};

// Puts a descriptor on a standard one in a child. The parent's ends carry
// close-on-exec; a descriptor that already is the standard one keeps it
// unless it is cleared here.
bool moveTo(int fd, int target) {
    if (fd == target) return fcntl(target, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

void closePair(int ends[2]) {
    close(ends[0]);
    close(ends[1]);
}

// How a script child starts: with a small soft open-file limit, so that
// csh's walk over every descriptor up to the limit is short, and with the
// limit it would have had in its stages' environment.
struct ScriptStart {
    rlimit limit{};
    std::vector<std::string> texts;
    std::vector<char *> environment;

    // False when the limit is small already: the script then starts as any
    // other command.
    bool prepare() {
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= kScriptOpenFiles) return false;
        const std::string name = std::string(kOpenFilesVariable) + "=";
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, name.c_str(), name.size()) != 0) texts.emplace_back(*e);
        texts.push_back(name +
                        (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur)));
        for (std::string &t : texts) environment.push_back(t.data());
        environment.push_back(nullptr);
        return true;
    }

    // In the child, before the script is run. The descriptors above the
    // standard ones go at the exec, as csh would close them itself: the
    // smaller limit must not let one through to the stages.
    void apply() const {
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (rlim_t fd = 3; fd < limit.rlim_cur && fd < (rlim_t{1} << 20); ++fd)
                fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        const rlimit small{kScriptOpenFiles, limit.rlim_max};
        setrlimit(RLIMIT_NOFILE, &small);
    }
};

// In the child, between vfork and the exec: system calls only, as the child
// still runs in this process's memory. A signal caught there must not run one
// of this process's handlers, so those go back to their defaults before the
// signals blocked around vfork are let through again.
[[noreturn]] void runChild(const SplitCommand &split, int input[2], int output[2], const sigset_t &mask,
                           const ScriptStart *script) {
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(number, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (!moveTo(input[0], STDIN_FILENO)) {
        std::perror("Input Duplication Failed");
        _exit(127);
    }
    if (!moveTo(output[1], STDOUT_FILENO)) {
        std::perror("Output Duplication Failed");
        _exit(127);
    }
    if (script) script->apply();
    split.exec(script ? script->environment.data() : nullptr);
}

// Starts the command with two pipes; returns the id, or -1 with nothing left
// open. The child is made with vfork: a fork would copy the page tables of
// this process (a pipeline stage holding whole planes, say) only for the
// exec to throw them away, and each of its pages written afterwards would be
// copied once more.
int startChild(const char *command, int *readFd, int *writeFd, const ScriptStart *script = nullptr) {
    *readFd = *writeFd = -1;
    const SplitCommand split(command);
    if (!split.ok()) return -1;

    // Close-on-exec keeps these pipes out of every later child, so that a
    // child sees the end of its input when this parent closes its side.
    int output[2], input[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::perror("Pipe 1 Creation failed");
        return -1;
    }
    if (pipe2(input, O_CLOEXEC) != 0) {
        std::perror("Pipe 2 Creation failed");
        closePair(output);
        return -1;
    }
    sigset_t all, mask;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &mask);
    const pid_t pid = vfork();
    if (pid == 0) runChild(split, input, output, mask, script);
    const int forkErrno = errno;
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (pid < 0) {
        errno = forkErrno;
        std::perror("Fork failed");
        closePair(output);
        closePair(input);
        return -1;
    }
    close(output[1]);
    close(input[0]);
    *readFd = output[0];
    *writeFd = input[1];
    return pid;
}

// Ends a child whose streams could not be set up.
void abandonChild(int pid) {
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

int waitChild(int pid) {
    if (pid <= 0) {
        std::fprintf(stderr, "Pipe Error: no child process %d.\n", pid);
        return -1;
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        std::perror("Pipe Error waiting for child");
        return -1;
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code != 0) std::fprintf(stderr, "Pipe Error: child %d exited with status %d.\n", pid, code);
        return code;
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::fprintf(stderr, "Pipe Error: child %d ended by signal %d.\n", pid, signal);
    return 128 + signal;
}

// Writes the three script lines through a descriptor that was just created
// for this purpose, and makes the file runnable by its owner. A failure
// removes the half-written file.
int writeScript(int fd, const char *path, const char *commandLine) {
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        std::fprintf(stderr, "Script Error: cannot write %s: %s\n", path, std::strerror(errno));
        close(fd);
        unlink(path);
        return 1;
    }
    errno = 0;
    std::fprintf(fp, "%s\n", "#!/bin/csh");
    std::fprintf(fp, "%s\n", commandLine);
    std::fprintf(fp, "%s\n", "exit 0");
    struct stat st;
    bool ok = std::fflush(fp) == 0 && !std::ferror(fp);
    ok = ok && fstat(fileno(fp), &st) == 0 && fchmod(fileno(fp), st.st_mode | S_IXUSR) == 0;
    const int savedErrno = errno;
    ok = std::fclose(fp) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "Script Error: cannot write %s: %s\n", path,
                     std::strerror(savedErrno ? savedErrno : errno));
        unlink(path);
        return 1;
    }
    return 0;
}

}  // namespace

int pipeOpen(const char *command, FILE **fromChild, FILE **toChild, int unbufferedIn, int unbufferedOut) {
    if (fromChild) *fromChild = nullptr;
    if (toChild) *toChild = nullptr;
    int readFd = -1, writeFd = -1;
    const int pid = startChild(command, &readFd, &writeFd);
    if (pid < 0) return -1;

    FILE *in = fdopen(readFd, "r");
    if (!in) {
        std::perror("Creation of input descriptor failed");
        close(readFd);
        close(writeFd);
        abandonChild(pid);
        return -1;
    }
    FILE *out = fdopen(writeFd, "w");
    if (!out) {
        std::perror("Creation of output descriptor failed");
        std::fclose(in);
        close(writeFd);
        abandonChild(pid);
        return -1;
    }
    if (unbufferedIn) setvbuf(in, nullptr, _IONBF, 0);
    if (unbufferedOut) setvbuf(out, nullptr, _IONBF, 0);
    if (fromChild)
        *fromChild = in;
    else
        std::fclose(in);
    if (toChild)
        *toChild = out;
    else
        std::fclose(out);
    return pid;
}

int pipeOpenU(const char *command, int *fromChild, int *toChild, int, int) {
    int readFd = -1, writeFd = -1;
    const int pid = startChild(command, &readFd, &writeFd);
    if (fromChild) *fromChild = pid > 0 ? readFd : 0;
    if (toChild) *toChild = pid > 0 ? writeFd : 0;
    return pid;
}

int pipeOpenScriptU(const char *command, int *fromChild, int *toChild) {
    ScriptStart script;
    int readFd = -1, writeFd = -1;
    const int pid = startChild(command, &readFd, &writeFd, script.prepare() ? &script : nullptr);
    if (fromChild) *fromChild = pid > 0 ? readFd : 0;
    if (toChild) *toChild = pid > 0 ? writeFd : 0;
    return pid;
}

void restoreOpenFileLimit() {
    const char *text = std::getenv(kOpenFilesVariable);
    if (!text) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        char *end = nullptr;
        errno = 0;
        const unsigned long long wanted = std::strtoull(text, &end, 10);
        if (std::strcmp(text, "unlimited") == 0)
            limit.rlim_cur = limit.rlim_max;
        else if (end != text && *end == '\0' && errno == 0)
            limit.rlim_cur = std::min<rlim_t>(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    unsetenv(kOpenFilesVariable);
}

int pipeClose(int pid, FILE *fromChild, FILE *toChild) {
    if (toChild) std::fclose(toChild);
    if (fromChild) std::fclose(fromChild);
    return waitChild(pid);
}

int pipeCloseU(int pid, int fromChild, int toChild) {
    if (toChild > 0) close(toChild);
    if (fromChild > 0) close(fromChild);
    return waitChild(pid);
}

int sysCall(const char *command) {
    const SplitCommand split(command);
    if (!split.ok()) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("Fork failed");
        return -1;
    }
    if (pid == 0) split.exec();
    return pid;
}

int winSysCall(const char *command, int, int) {
    if (!command) return -1;
    std::fflush(nullptr);
    const int status = std::system(command);
    if (status == -1) {
        std::perror("System Call Error");
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int createPipeScript(const char *path, const char *commandLine) {
    if (!path || !commandLine) return 1;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int savedErrno = errno;
        std::fprintf(stderr, "Script Error: cannot create %s: %s\n", path, std::strerror(savedErrno));
        errno = savedErrno;
        return 1;
    }
    return writeScript(fd, path, commandLine);
}

int createPipeScriptTemp(char *pathTemplate, const char *commandLine, int suffixLength) {
    if (!pathTemplate || !commandLine || suffixLength < 0) return 1;
    const int fd = mkostemps(pathTemplate, suffixLength, O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "Script Error: cannot create %s: %s\n", pathTemplate, std::strerror(errno));
        return 1;
    }
    return writeScript(fd, pathTemplate, commandLine);
}

std::string shQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Inside csh's single quotes '!' still starts a history reference and a
// newline ends the command unless a backslash precedes it.
std::string cshQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else if (c == '!')
            quoted += "\\!";
        else if (c == '\n')
            quoted += "\\\n";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool isHostWord(std::string_view host) {
    if (host.empty() || host.front() == '-') return false;
    for (unsigned char c : host)
        if (c == '/' || c <= ' ' || c == 0x7f) return false;
    return true;
}

int matherr() { return 0; }
int initNmrTime() { return 0; }
int showNmrTime() { return 0; }

}  // namespace vl
