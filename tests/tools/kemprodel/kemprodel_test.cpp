// kemprodel under a pseudo-terminal (util-linux script) with a stand-in
// remote shell that runs each host's command here: every host's output in
// its log, the command lines quoted for each shell on the way, the end once
// no command is left, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "standinrsh.h"
#include "testutil.h"

using namespace vltest;

namespace {

// A script with a quote and a blank in its name, writing its arguments and
// twenty numbered lines.
const std::string SCRIPT = "job's run.sh";

void writeJob(const TempDir &dir) {
    writeText(dir.file(SCRIPT),
              "echo \"start $*\"\n"
              "i=1; while [ $i -le 20 ]; do echo \"line $i\"; i=$((i+1)); done\n");
}

std::string expectedOutput(const std::string &arguments) {
    std::string text = "start " + arguments + "\n";
    for (int i = 1; i <= 20; i++) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Runs kemprodel on a terminal of 25 lines and 80 columns.
RunResult onTerminal(const TempDir &dir, const StandInRsh &rsh, const std::string &flags) {
    const std::string command = "kemprodel -sh " + shellQuote(SCRIPT) + " -to 100000 " + flags;
    return run("cd " + shellQuote(dir.path().string()) + " && " + rsh.env() +
               "TERM=vt100 LINES=25 COLUMNS=80 script -qec " + shellQuote(command) + " /dev/null");
}

std::string log(const TempDir &dir, const std::string &name) {
    return std::filesystem::exists(dir.file(name)) ? readText(dir.file(name)) : "(no " + name + ")";
}

TEST(Kemprodel, EveryHostsOutputInItsLog) {
    TempDir dir;
    StandInRsh rsh(dir);
    writeJob(dir);
    writeText(dir.file("servers.txt"), "alpha 1\nalpha 2\ngamma 1 !sh\n");
    const auto r = onTerminal(dir, rsh, "-par servers.txt -log");
    EXPECT_EQ(r.status, 0) << r.out;

    const std::string here = std::filesystem::canonical(dir.path()).string();
    const std::string remote0 = "cd " + shellQuote(here) + "; sh " + shellQuote(SCRIPT) + " 0; sleep 4";
    const std::string remote1 = "cd " + shellQuote(here) + "; sh " + shellQuote(SCRIPT) + " 1; sleep 4";
    EXPECT_EQ(log(dir, "alpha.0.log"),
              "Command: 'rsh' 'alpha' -n " + shellQuote(remote0) + " 2>&1\n" + expectedOutput("0"));
    EXPECT_EQ(log(dir, "alpha.1.log"),
              "Command: 'rsh' 'alpha' -n " + shellQuote(remote1) + " 2>&1\n" + expectedOutput("1"));
    // A command that begins with "!" runs here, given script, directory,
    // host and CPU number.
    EXPECT_EQ(log(dir, "gamma.0.log"), "Command: sh " + shellQuote(SCRIPT) + " " + shellQuote(here) +
                                           " 'gamma' 0 2>&1\n" + expectedOutput(here + " gamma 0"));
    // The commands run at once: the calls come in either order.
    auto calls = rsh.calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"alpha|" + remote0, "alpha|" + remote1}));
}

// A command that ends at once still has all it wrote shown and logged.
TEST(Kemprodel, OutputOfEndedCommandsKeptAndLogsOnlyWhenAsked) {
    TempDir dir;
    StandInRsh rsh(dir);
    writeJob(dir);
    writeText(dir.file("servers.txt"), "gamma 1 !sh\n");
    auto r = onTerminal(dir, rsh, "-par servers.txt");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("gamma.0.log")));
    EXPECT_TRUE(has(r.out, "line 20")) << r.out;

    r = onTerminal(dir, rsh, "-par servers.txt -log");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string logged = log(dir, "gamma.0.log");
    EXPECT_TRUE(logged.size() > 1 && logged.substr(logged.find('\n') + 1) ==
                                         expectedOutput(std::filesystem::canonical(dir.path()).string() + " gamma 0"))
        << logged;
}

TEST(Kemprodel, RefusalsWithMessages) {
    const struct {
        std::string flags;
        std::vector<std::string> messages;
    } cases[] = {
        {"-par servers.txt -log", {"Kemprodel Log Error: ", "alpha.0.log", "Kemprodel Error starting shell."}},
        {"-par badhosts.txt",
         {"Kemprodel Error: bad host name -oProxyCommand=touch_pwned", "Kemprodel Error starting shell."}},
        {"-par empty.txt", {"Server Error: Null Server List.", "Kemprodel Error reading server list."}},
        {"-log", {"Kemprodel Error: missing file name arguments.", "Kemprodel Error extracting arguments."}},
        {"-par servers.txt -help",
         {" -log                     Save Output to Logfile.", "Kemprodel Error extracting arguments."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        TempDir dir;
        StandInRsh rsh(dir);
        writeJob(dir);
        writeText(dir.file("servers.txt"), "alpha 1\n");
        writeText(dir.file("badhosts.txt"), "-oProxyCommand=touch_pwned 1\n");
        writeText(dir.file("empty.txt"), "# none\n");
        // A log that cannot be written: its name is taken by a directory.
        std::filesystem::create_directory(dir.file("alpha.0.log"));
        const auto r = onTerminal(dir, rsh, c.flags);
        EXPECT_EQ(r.status, 1);
        for (const std::string &m : c.messages) EXPECT_TRUE(has(r.out, m)) << m << "\n" << r.out;
        EXPECT_TRUE(rsh.calls().empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("touch_pwned")));
    }
}

}  // namespace
