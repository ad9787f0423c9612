// Every command of the shell, given argument sets that are wrong in the ways
// scripts get them wrong (numbers where handles belong, nan, inf and 1e308,
// negative and huge sizes, objects that do not exist), must answer with a
// result or an error and leave the shell running: no signal, no hang, and,
// in a sanitizer build, no sanitizer report. The commands are the shell's
// own: those of a fresh brannel less those of a plain Tcl interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "format/fdatap.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The wrong argument sets, each given to every command.
const char *const kBadArguments[] = {
    // plain numbers where handles belong
    "12345678",
    "12345678 4",
    "flt004_12345678 4",
    "12345678 12345678 12345678 12345678 12345678",
    "2147483648 0 1",
    // numbers that no float or int holds
    "nan inf 1e308 -Inf",
    "1e308 1e308 1e308",
    // negative and huge sizes with a live buffer
    "$a -1 -1 -1",
    "$a 2147483647 2147483647",
    "$a $a 9223372036854775807",
    "$h -1",
    // missing objects and bad option values
    "-roi 99 -in nosuch -out x.out -src 12345678 -mol 12345678 -xSize -1 -ySize -1",
    "-ptr 12345678 -src 12345678 -dest 12345678 -a 12345678 -b 12345678 -fdata 12345678 -rdata 12345678 "
    "-xPtr 12345678 -yPtr 12345678 -aPtr 12345678 -ePtr 12345678 -in 12345678 -hdr 12345678",
    "-src $a -dest $a -xSize 2147483647 -ySize 2147483647 -eCount 2147483647 -vCount 2147483647 -n 2147483647",
    "-eCount 2147483647 -vCount -1 -size 1e308 -n nan -x -Inf -y inf -xSize 2147483647 -ySize 2147483647 "
    "-plev 9999 -nlev 9999",
    "-roi 1 -x 1e308 -Inf -y nan 1e308 -plev 300 -nlev 300 -hi nan -mult inf",
};

// Commands that act on the machine or the interpreter rather than on data:
// a shell command line, and the interpreter's nesting limit.
const char *const kSkipped[] = {"system", "setRecursion"};

// A ROI of 8 x 4 points read from p.dat, a buffer of four floats and a
// header buffer, so that the sets meet live objects too.
const char *const kSetup = R"tcl(
set done [open done.txt w]
set a [sysMalloc 4 float]
set h [sysMalloc 512 float]
catch {readROI -roi 1 -in p.dat -x X_AXIS -y Y_AXIS}
catch {plotOpen -plotName page.ps}
)tcl";

void writePlane(const TempDir &dir) {
    std::vector<float> h = baseHeader(2);
    h[vl::FDSIZE] = 8;
    h[vl::FDSPECNUM] = 4;
    putText(h, vl::FDF2LABEL, "HN");
    putText(h, vl::FDF1LABEL, "N");
    for (int k = 0; k < 32; k++) h.push_back(static_cast<float>(k % 7) - 2.0f);
    std::vector<uint8_t> bytes(h.size() * sizeof(float));
    std::memcpy(bytes.data(), h.data(), bytes.size());
    vltest::writeBytes(dir.file("p.dat"), bytes);
}

std::vector<std::string> shellCommands() {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
interp create plain
set own {}
foreach c [lsort [info commands]] { if {[plain eval [list info commands $c]] eq ""} { lappend own $c } }
puts $own
)tcl");
    std::vector<std::string> commands;
    std::istringstream words(r.out);
    for (std::string c; words >> c;)
        if (std::find(std::begin(kSkipped), std::end(kSkipped), c) == std::end(kSkipped)) commands.push_back(c);
    return commands;
}

// The script for one command: every set under catch, then a clean end.
std::string sweepScript(const std::string &command) {
    std::string script = kSetup;
    for (const char *args : kBadArguments) script += "catch {" + command + " " + args + "}\n";
    // The end is marked in a file opened at the start: a set may close the
    // interpreter's standard output (sysClose 1e308 closes descriptor 1).
    return script + "catch {plotClose}\nputs $done end\nclose $done\nexit 0\n";
}

// Why a run is a failure, or empty when it is none.
std::string verdict(const vltest::RunResult &r, bool ended) {
    if (r.status == 124) return "no answer within 60 s";
    if (r.status != 0 || !ended) return "ended with status " + std::to_string(r.status);
    for (const char *report : {"runtime error", "Sanitizer"})
        if (r.err.find(report) != std::string::npos) return "sanitizer report";
    return "";
}

TEST(CommandSweep, NoCommandFailsOnBadArguments) {
    const std::vector<std::string> commands = shellCommands();
    // The shell's families: the sweep must see all of them.
    for (const char *known : {"sysMalloc", "vSum", "readROI", "drawROI", "gdbCreate", "dynRead", "hsv2rgb", "nmrInit"})
        ASSERT_NE(std::find(commands.begin(), commands.end(), known), commands.end()) << known;

    std::atomic<size_t> next{0};
    std::mutex guard;
    std::vector<std::string> failures;
    auto worker = [&] {
        for (size_t i = next++; i < commands.size(); i = next++) {
            TempDir dir;
            writePlane(dir);
            vltest::writeText(dir.file("sweep.tcl"), sweepScript(commands[i]));
            const auto r = vltest::runIn(
                dir, "timeout 60 env -u DISPLAY " + vltest::shellQuote(vltest::program("brannel")) + " sweep.tcl");
            const std::string why = verdict(r, vltest::readText(dir.file("done.txt")) == "end\n");
            if (why.empty()) continue;
            std::lock_guard<std::mutex> lock(guard);
            failures.push_back(commands[i] + ": " + why + "\n" + r.err.substr(0, 2000));
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++) threads.emplace_back(worker);
    for (std::thread &t : threads) t.join();

    std::sort(failures.begin(), failures.end());
    std::string report;
    for (const std::string &f : failures) report += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << commands.size() << " commands failed:\n" << report;
}

}  // namespace
