/*
 * Gives tests their scratch directories, shell runs, file access and a memory-capped child
 * process. Commands run through the shell with their output sent to files in a temporary
 * directory, which are read back before it is removed. Paths pass through shellQuote before they
 * enter a command line. Readers return empty content for a file that cannot be opened, whereas
 * writers throw.
 */
#include "testutil.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vltest {

TempDir::TempDir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, hence the writable,
    // null-terminated copy below.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vltest.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string binDir() {
    const char *bin = std::getenv("VL_BIN");
    return bin ? bin : "";
}

std::string program(const std::string &name) { return binDir() + "/" + name; }

SharedLookup findShared(const std::string &relative) {
    const char *shared = std::getenv("VL_SHARED");
    if (!shared || !*shared || !std::filesystem::is_directory(shared)) return {SharedLookup::FolderAbsent, {}};
    std::filesystem::path p = std::filesystem::path(shared) / relative;
    return {std::filesystem::exists(p) ? SharedLookup::Found : SharedLookup::Missing, p};
}

// Inside single quotes only the quote itself is special: it closes the string, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string &word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

RunResult run(const std::string &command) {
    TempDir dir;
    std::string outFile = dir.file("out"), errFile = dir.file("err");
    // Commands that redirect their own input keep it: the outer redirection
    // only applies where the command names none.
    std::string full = "PATH=" + shellQuote(binDir()) + ":\"$PATH\"; export PATH; { " + command + "\n} </dev/null >" +
                       shellQuote(outFile) + " 2>" + shellQuote(errFile);
    int raw = std::system(full.c_str());
    RunResult r;
    // When system itself fails, status keeps its initial -1. A signal that kills a command inside
    // the shell usually arrives as the shell's own exit status of 128 + signal; the second branch
    // covers the shell being killed.
    if (raw != -1) {
        if (WIFEXITED(raw))
            r.status = WEXITSTATUS(raw);
        else if (WIFSIGNALED(raw))
            r.status = 128 + WTERMSIG(raw);
    }
    r.out = readText(outFile);
    r.err = readText(errFile);
    return r;
}

RunResult runIn(const TempDir &dir, const std::string &command) {
    return run("cd " + shellQuote(dir.path().string()) + " && " + command);
}

// The size is read once, before the loop, so later growth is not followed. Ten bytes in pieces of
// 4 take three rounds, the last yielding 2 bytes.
std::string inPieces(const std::string &file, int bytes) {
    const std::string b = std::to_string(bytes), f = shellQuote(file);
    return "{ n=$(stat -c %s " + f + "); i=0; while [ $((i * " + b + ")) -lt $n ]; do dd if=" + f + " bs=" + b +
           " skip=$i count=1 2>/dev/null; sleep 0.002; i=$((i + 1)); done; }";
}

std::string thisHost() {
    // The zeroed array and the withheld last byte keep the name terminated even if gethostname
    // truncates it.
    char name[1024] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

std::vector<uint8_t> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeLongText(const std::string &path, const std::string &before, char fill, size_t count,
                   const std::string &after) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << before;
    // One reused piece of 1 MiB bounds the memory; a count of 2.5 MiB writes it twice whole and
    // once by half.
    const std::string piece(size_t{1} << 20, fill);
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, piece.size());
        out.write(piece.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << after;
    if (!out) throw std::runtime_error("cannot write " + path);
}

int inCappedChild(const std::function<int()> &body, size_t headroom, std::string &err) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Standard error must point at the pipe before the original descriptors are closed.
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        close(channel[1]);
        rlimit cap{};
        long pages = 0;
        std::FILE *statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1 || getrlimit(RLIMIT_AS, &cap) != 0) _exit(255);
        std::fclose(statm);
        // The first statm field is the total address space in pages, so the cap is the present
        // size plus headroom. Only the soft limit changes.
        cap.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(255);
        // _exit skips the exit handlers and stdio buffers inherited from the parent. Results are
        // held to 254 because 255 reports that no cap could be set.
        _exit(std::min(body(), 254));
    }
    // While the parent held this write end open, the read loop would never see end of file.
    // Reading comes before waitpid, since a child blocked on a full pipe could not exit.
    close(channel[1]);
    err.clear();
    char chunk[256];
    ssize_t got;
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0) err.append(chunk, static_cast<size_t>(got));
    close(channel[0]);
    int status = 0;
    // A child ended by a signal also counts as 254.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 254;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace vltest
