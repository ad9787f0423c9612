// zastrova against real running scripts, each in a process group of its
// own: the named script's whole group ends, the others stay; the name must
// match as a word; its own group is never signalled; remote kills go
// through a stand-in remote shell that runs the command here.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "standinrsh.h"
#include "testutil.h"

using namespace vltest;

extern char **environ;

namespace {

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Processes of a group that have not ended (zombies have).
int liveInGroup(int group) {
    int live = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z') live++;
    }
    return live;
}

bool groupEnds(int group) {
    for (int i = 0; i < 200; i++) {
        if (liveInGroup(group) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A script run by sh in a new process group, with a child of its own; it
// counts as started once both are there. Ended by force if still running.
class Job {
public:
    Job(const TempDir &dir, const std::string &name, const std::string &body = "sleep 300 & sleep 300; wait\n") {
        const std::string path = dir.file(name);
        if (!std::filesystem::exists(path)) writeText(path, body);
        std::vector<std::string> words = {"sh", path};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        EXPECT_EQ(posix_spawn(&pid_, "/bin/sh", nullptr, &attr, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attr);
        for (int i = 0; i < 200 && liveInGroup(pid_) < 3; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Job() {
        kill(-pid_, SIGKILL);
        reap();
    }
    int group() const { return pid_; }
    bool running() const { return liveInGroup(pid_) > 0; }
    void reap() {
        if (!reaped_) waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
    // Ended by the test's own hand: the leader is reaped here.
    bool ends() {
        for (int i = 0; i < 200; i++) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
            if (reaped_ && groupEnds(pid_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Script names of this test alone: the process table is shared with every
// other test that runs at the same time.
std::string named(const TempDir &dir, const std::string &name) { return dir.path().filename().string() + "-" + name; }

TEST(Zastrova, EndsTheWholeGroupOfTheNamedScriptOnly) {
    TempDir dir;
    const std::string name = named(dir, "job.sh");
    Job other(dir, named(dir, "other.sh")), longer(dir, "my" + name), job(dir, name);
    ASSERT_EQ(liveInGroup(job.group()), 3);
    const auto r = runIn(dir, "zastrova " + name);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Sending Signal 9 to Process Group " + std::to_string(job.group()) + ".\n")) << r.err;
    EXPECT_TRUE(job.ends());
    EXPECT_TRUE(other.running());
    EXPECT_TRUE(longer.running());
}

TEST(Zastrova, SignalNumberAndNothingToFind) {
    TempDir dir;
    const std::string name = named(dir, "job.sh");
    Job job(dir, name);
    // A part of the name is not the name.
    auto r = runIn(dir, "zastrova " + named(dir, "job"));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.err, "Sending Signal"));
    EXPECT_TRUE(job.running());

    r = runIn(dir, "zastrova " + name + " -sig 15");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, "Sending Signal 15 to Process Group " + std::to_string(job.group()) + ".\n")) << r.err;
    EXPECT_TRUE(job.ends());
}

// A script that runs zastrova on its own name finds only its own group. It
// runs in a session of its own, started through a second script whose line
// does not hold the name, so that a fault here cannot reach the test.
TEST(Zastrova, NeverItsOwnGroup) {
    TempDir dir;
    const std::string name = named(dir, "self.sh");
    writeText(dir.file(name), "zastrova " + name + " > self.out 2>&1; echo \"status $?\" >> self.out\n");
    writeText(dir.file("start.sh"), "sh " + name + "\n");
    const auto r = runIn(dir, "setsid -w sh start.sh");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readText(dir.file("self.out")), "status 0\n");
}

TEST(Zastrova, AskTakesTheProcessAnsweredYes) {
    TempDir dir;
    const std::string name = named(dir, "job.sh");
    Job first(dir, name), second(dir, name);
    writeText(dir.file("answers"), "n\ny\n");
    const auto r = runIn(dir, "zastrova " + name + " -ask < answers");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, " Kill this process (y/n)? ")) << r.err;
    EXPECT_TRUE(has(r.err, "Process Group " + std::to_string(second.group()) + ".\n")) << r.err;
    EXPECT_TRUE(second.ends());
    EXPECT_TRUE(first.running());
}

TEST(Zastrova, RemoteKillOnEveryListedHost) {
    TempDir dir;
    StandInRsh rsh(dir);
    const std::string name = named(dir, "job.sh");
    Job job(dir, name);
    writeText(dir.file("hosts"), "# hosts\nalpha 1\n\nalpha 2\nbeta 1 csh -f\n");
    const auto r = runIn(dir, rsh.env() + "zastrova " + name + " -sig 9 -par hosts");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "Host alpha\n"), 2) << r.err;
    EXPECT_EQ(count(r.err, "Host beta\n"), 1) << r.err;
    const auto calls = rsh.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "alpha|'zastrova' '" + name + "' -sig 9");
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_EQ(calls[2], "beta|'zastrova' '" + name + "' -sig 9");
    EXPECT_TRUE(job.ends());
}

TEST(Zastrova, RefusalsWithMessages) {
    const struct {
        std::string args;
        std::vector<std::string> messages;
        bool remoteCalled;
    } cases[] = {
        {"", {"Zastrova: kill process group of a shell script.\n", "Zastrova Error extracting arguments.\n"}, false},
        {"nosuch-job.sh -help", {" -par sList       Server List File of Remote Hosts.\n"}, false},
        {"nosuch-job.sh -par nolist",
         {"Zastrova Error Opening Server List nolist.Zastrova Remote Kill Error.\n"},
         false},
        {"nosuch-job.sh -par badhosts",
         {"Zastrova Error: bad host name -oProxyCommand=touch_pwned.\n", "Zastrova Remote Kill Error.\n"},
         true},
        {std::string(1100, 'j') + ".sh", {"Zastrova Error: name longer than 1023 characters.\n"}, false},
        // A read error (a folder opened as the list) is no end of the list.
        {"nosuch-job.sh -par folder",
         {"Zastrova Error reading server list folder.\n", "Zastrova Remote Kill Error.\n"},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.substr(0, 40));
        TempDir dir;
        StandInRsh rsh(dir);
        writeText(dir.file("badhosts"), "-oProxyCommand=touch_pwned 1\ngamma 1\n");
        std::filesystem::create_directory(dir.file("folder"));
        const auto r = runIn(dir, rsh.env() + "zastrova " + c.args);
        EXPECT_EQ(r.status, 1);
        for (const std::string &m : c.messages) EXPECT_TRUE(has(r.err, m)) << m << r.err;
        // The good host is still reached; the bad one never is.
        EXPECT_EQ(rsh.calls().size(), c.remoteCalled ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(dir.file("touch_pwned")));
    }
}

}  // namespace
