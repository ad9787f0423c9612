/*
 * Runs Tcl scripts and Python programs for the shell tests and takes their output apart. A test
 * writes its script into a temporary directory and runs it there, often with the buffer procedures
 * in front, and a Python program run in the same directory can then read the files it saved. Other
 * helpers build headers to feed in and split or search the text that comes back. An Xvfb object
 * keeps a virtual display server alive for as long as it exists.
 */
#include "shellrun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "format/fdatap.h"

extern char **environ;

namespace shelltest {

using vltest::shellQuote;

// With an empty display the variable is removed from the environment, so the script cannot pick up
// the one of the caller. args is appended unquoted, so the shell splits it into words.
vltest::RunResult runScript(const vltest::TempDir &dir, const std::string &script, const std::string &args,
                            const std::string &display) {
    vltest::writeText(dir.file("script.tcl"), script);
    const std::string env = display.empty() ? "env -u DISPLAY" : "env DISPLAY=" + shellQuote(display);
    return vltest::run("cd " + shellQuote(dir.path().string()) + " && " + env + " " +
                       shellQuote(vltest::program("brannel")) + " script.tcl " + args);
}

// vec allocates at least one element, so an empty list still gives a pointer. zeros needs two hex
// digits for each byte: 35 floats take 140 pairs.
const char *const kBufferProcs = R"tcl(
proc vec {values {type float}} {
    set p [sysMalloc [expr {max(1, [llength $values])}] $type]
    set k 0
    foreach v $values { setPtrVal $p $k $v; incr k }
    return $p
}
proc save {name p n {type float}} {
    set fd [sysOpen $name w]
    sysWrite $fd $p $n [set ::sizeof($type)]
    sysClose $fd
}
proc load {name n {type float}} {
    set p [sysMalloc [expr {$n + 1}] $type]
    set fd [sysOpen $name r]
    sysReadNS $fd $p $n [set ::sizeof($type)]
    sysClose $fd
    return $p
}
proc zeros {n {type float}} {
    set p [sysMalloc $n $type]
    setBinary $p $n [string repeat 00 [expr {$n * [set ::sizeof($type)]}]]
    return $p
}
)tcl";

vltest::RunResult runPython(const vltest::TempDir &dir, const std::string &program) {
    vltest::writeText(dir.file("check.py"), program);
    return vltest::run("cd " + shellQuote(dir.path().string()) + " && /usr/bin/python3 check.py");
}

std::vector<float> baseHeader(int dimCount) {
    std::vector<float> h(vl::FDATASIZE, 0.0f);
    h[vl::FDFLTFORMAT] = vl::IEEECONS;
    h[vl::FDFLTORDER] = vl::ORDERCONS;
    h[vl::FDDIMCOUNT] = float(dimCount);
    h[vl::FDDIMORDER1] = 2;
    h[vl::FDDIMORDER2] = 1;
    h[vl::FDDIMORDER3] = 3;
    h[vl::FDDIMORDER4] = 4;
    for (int loc : {vl::FDQUADFLAG, vl::FDF2QUADFLAG, vl::FDF1QUADFLAG, vl::FDF3QUADFLAG, vl::FDF4QUADFLAG}) h[loc] = 1;
    return h;
}

// Text takes up two floats, so loc + 1 must lie inside the header. Shorter text is padded with
// zero bytes, and longer text is cut to 8 with no terminator.
void putText(std::vector<float> &header, int loc, const char *text) {
    char bytes[8] = {};
    memcpy(bytes, text, std::min(strlen(text), sizeof bytes));
    memcpy(&header[loc], bytes, sizeof bytes);
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Reading stops at the first word that is not a number: "1 2 x 3" gives 1 and 2.
std::vector<double> numbers(const std::string &text) {
    std::vector<double> values;
    std::istringstream in(text);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

bool contains(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

Xvfb::Xvfb() {
    // The server writes the display number it chose to the descriptor it is
    // given, once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fdText = std::to_string(fds[1]);
    const char *argv[] = {"Xvfb",    "-displayfd", fdText.c_str(), "-nolisten", "tcp",
                          "-screen", "0",          "640x480x24",   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither output goes to the test's own: a server left behind by a crash
    // must not hold the pipe that the test runner reads.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read below would wait for ever if the server
    // failed to start or died early.
    close(fds[1]);
    char text[32] = "";
    ssize_t n = 0, got = 0;
    while (got < static_cast<ssize_t>(sizeof text) - 1 && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0) {
        got += n;
        if (memchr(text, '\n', got)) break;
    }
    close(fds[0]);
    text[got] = '\0';
    // "99\n" becomes ":99"; without any output the name is left as it was.
    if (got > 0) display_.append(":").append(text, strcspn(text, "\n"));
}

Xvfb::~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting collects the ended process, which would otherwise remain as a zombie.
    waitpid(pid_, nullptr, 0);
}

}  // namespace shelltest
