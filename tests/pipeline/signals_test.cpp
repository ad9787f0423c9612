// Signals arriving at a running stage: an interrupt ends it quietly with
// status 1, a termination with the abort report, a user signal only sets
// the flag and the run goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pipeline/nmraux.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

extern char **environ;

namespace {

const Shape shape{16, 4, 1, true};
std::vector<uint8_t> firstPart() {
    const auto stream = makeStream(shape);
    return {stream.begin(), stream.begin() + 2048 + 16 * 8};
}

// A vorlund stage fed and drained through pipes by the test.
class Stage {
public:
    explicit Stage(const vltest::TempDir &dir, std::vector<std::string> words = {}, const char *function = "NULL")
        : errPath_(dir.file("err")) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        const std::string program = vltest::program("vorlund");
        words.insert(words.begin(), {"vorlund", "-fn", function});
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toStage_ = in[1];
        fromStage_ = out[0];
    }
    ~Stage() {
        if (toStage_ >= 0) close(toStage_);
        if (fromStage_ >= 0) close(fromStage_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void send(const std::vector<uint8_t> &bytes) {
        ASSERT_EQ(write(toStage_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void endInput() {
        close(toStage_);
        toStage_ = -1;
    }
    // Up to the byte count, or less when nothing comes for a minute.
    std::vector<uint8_t> receive(size_t bytes) {
        std::vector<uint8_t> got(bytes);
        size_t have = 0;
        while (have < bytes) {
            pollfd ready{fromStage_, POLLIN, 0};
            if (poll(&ready, 1, 60000) != 1) break;
            const ssize_t n = read(fromStage_, got.data() + have, bytes - have);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        got.resize(have);
        return got;
    }
    // Sends the header and the first vector and waits for the output header,
    // which comes after the handlers are in place: from then on the stage
    // is in its vector loop.
    bool startStream() {
        send(firstPart());
        return receive(2048).size() == 2048u;
    }
    void signal(int sig) { kill(pid_, sig); }
    // The exit status, or 128 + the signal that ended it; -1 when the stage
    // is still running after a minute (it is then killed).
    int waitAtMost() {
        for (int i = 0; i < 6000; i++) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            usleep(10000);
        }
        return -1;
    }
    int wait() {
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    std::string errors() const { return vltest::readText(errPath_); }
    // Waits (up to a minute) until standard error holds the text.
    bool errorsReach(const std::string &text) const {
        for (int i = 0; i < 6000; i++) {
            if (errors().find(text) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }

private:
    std::string errPath_;
    pid_t pid_ = -1;
    int toStage_ = -1, fromStage_ = -1;
};

TEST(Signals, InterruptEndsQuietlyWithStatusOne) {
    vltest::TempDir dir;
    Stage stage(dir);
    ASSERT_TRUE(stage.startStream());
    stage.signal(SIGINT);
    EXPECT_EQ(stage.wait(), 1);
    EXPECT_EQ(stage.errors(), "");
}

TEST(Signals, TerminationReportsAndEndsWithStatusOne) {
    vltest::TempDir dir;
    Stage stage(dir);
    ASSERT_TRUE(stage.startStream());
    stage.signal(SIGTERM);
    EXPECT_EQ(stage.wait(), 1);
    const std::string err = stage.errors();
    EXPECT_EQ(err.rfind("Vorlund Abort Signal: 15 ", 0), 0u) << err;
    EXPECT_NE(err.find("Vorlund Signal Message: Terminated\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Vorlund Error Status: 1\nVorlund Function NULL\n"), std::string::npos) << err;
}

// The shutdown's exit delay keeps it running; the second termination,
// sent once the shutdown reports, cuts the delay short.
TEST(Signals, SecondSignalDuringShutdownOnlyReportsTheSkip) {
    vltest::TempDir dir;
    Stage stage(dir, {"-dbg", "1", "-delay", "30000000"});
    ASSERT_TRUE(stage.startStream());
    stage.signal(SIGTERM);
    ASSERT_TRUE(stage.errorsReach("Vorlund Exiting, Status: 1\n")) << stage.errors();
    stage.signal(SIGTERM);
    EXPECT_EQ(stage.wait(), 1);
    const std::string err = stage.errors();
    EXPECT_EQ(err.substr(err.find("Vorlund Exiting")),
              "Vorlund Exiting, Status: 1\nVorlund: Skipping Redundant Signal 15.\n");
}

// A transpose writes its plane straight to the output; a termination that
// comes while that write waits for a reader must still end the stage.
TEST(Signals, TerminationEndsATransposeWaitingToWriteItsPlane) {
    vltest::TempDir dir;
    const Shape plane{256, 256, 1, true};
    Stage stage(dir, {"-nohyper"}, "TP");
    stage.send(makeStream(plane));
    // The header and the plane's first bytes: from here the stage is in the
    // plane's write, which the test does not drain.
    ASSERT_EQ(stage.receive(2048 + 4096).size(), 2048u + 4096u);
    stage.signal(SIGTERM);
    EXPECT_EQ(stage.waitAtMost(), 1);
    EXPECT_NE(stage.errors().find("Vorlund Signal Message: Terminated\n"), std::string::npos) << stage.errors();
}

// A macro that never ends reads and writes nothing, so it never reaches a
// wait: the machine itself must hear the ending signal.
TEST(Signals, EndingSignalsStopAnEndlessMacro) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("loop.M"), "x = 1;\nwhile (x < 10) x *= 0;\n");
    const struct {
        int sig;
        const char *flags;
        const char *report;  // "" for a quiet ending
    } cases[] = {
        {SIGTERM, "", "Vorlund Signal Message: Terminated\n"},
        {SIGINT, "", ""},
        {SIGTERM, "-buff", "Vorlund Signal Message: Terminated\n"},
        {SIGINT, "-all", ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = {"-macro", dir.file("loop.M")};
        if (*c.flags) words.push_back(c.flags);
        Stage stage(dir, words, "MAC");
        stage.send(firstPart());
        usleep(300000);
        stage.signal(c.sig);
        EXPECT_EQ(stage.waitAtMost(), 1) << c.sig << c.flags;
        const std::string err = stage.errors();
        if (*c.report)
            EXPECT_NE(err.find(c.report), std::string::npos) << err;
        else
            EXPECT_EQ(err, "") << c.flags;
        EXPECT_EQ(err.find("MACRO Error"), std::string::npos) << err;
    }
}

TEST(Signals, WithoutCatchingAnInterruptKillsTheStage) {
    vltest::TempDir dir;
    Stage stage(dir, {"-noSig"});
    ASSERT_TRUE(stage.startStream());
    stage.signal(SIGINT);
    EXPECT_EQ(stage.wait(), 128 + SIGINT);
    EXPECT_EQ(stage.errors(), "");
}

TEST(Signals, UserSignalLeavesTheRunGoing) {
    vltest::TempDir dir;
    Stage stage(dir);
    const auto stream = makeStream(shape);
    ASSERT_TRUE(stage.startStream());
    stage.signal(SIGUSR1);
    stage.send({stream.begin() + 2048 + 16 * 8, stream.end()});
    stage.endInput();
    EXPECT_EQ(stage.receive(stream.size()), dataOf(shape));
    EXPECT_EQ(stage.wait(), 0);
    EXPECT_EQ(stage.errors(), "Vorlund: User Signal 1.\n");
}

// A stage fed one vector at a time, as in a round trip, answers each one
// before the next is sent.
TEST(RoundTrip, EachVectorAnsweredBeforeTheNext) {
    vltest::TempDir dir;
    Stage stage(dir);
    const auto stream = makeStream(shape);
    const size_t vectorBytes = 16 * 8;
    stage.send({stream.begin(), stream.begin() + 2048});
    ASSERT_EQ(stage.receive(2048).size(), 2048u);
    for (int v = 0; v < vectorCount(shape); v++) {
        const auto at = stream.begin() + 2048 + v * vectorBytes;
        stage.send({at, at + vectorBytes});
        EXPECT_EQ(stage.receive(vectorBytes), std::vector<uint8_t>(at, at + vectorBytes)) << "vector " << v;
    }
    stage.endInput();
    EXPECT_EQ(stage.wait(), 0);
}

TEST(Signals, ClosedOutputEndsTheRunByItsWriteError) {
    vltest::TempDir dir;
    vltest::writeBytes(dir.file("in.fid"), makeStream(Shape{4096, 64, 1, true}));
    auto p = runIn(dir, "(vorlund -fn NULL < in.fid; echo $? > status) | head -c 10 > /dev/null");
    EXPECT_EQ(vltest::readText(dir.file("status")), "1\n") << p.err;
    EXPECT_NE(p.err.find("Vorlund Error processing stream.\n"), std::string::npos) << p.err;
}

// A shutdown that crashes: the fault must end the process, not return to
// the faulting instruction again and again.
int shutdownCalls = 0;
volatile int *nowhere = nullptr;
int crashingShutdown(int) {
    if (++shutdownCalls == 1) *nowhere = 1;
    return 0;
}

TEST(Signals, FaultDuringShutdownEndsTheProcess) {
    vltest::TempDir dir;
    const std::string errPath = dir.file("err");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        vl::FuncInfo funcInfo;
        vl::DataInfo dataInfo;
        vl::initNMRAux(0, nullptr, &funcInfo, &dataInfo, crashingShutdown);
        char word0[] = "vorlund";
        char *argv[] = {word0, nullptr};
        vl::initSignal(0, 1, argv, "Vorlund");
        vl::shutDownProc(0);
        _exit(0);
    }
    int raw = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &raw, WNOHANG) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &raw, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        FAIL() << "the process went on after the fault";
    }
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(vltest::readText(errPath).rfind("Vorlund Abort Signal: 11 ", 0), 0u) << vltest::readText(errPath);
}

// A termination that arrives while the stage is busy outside a wait (in an
// allocation, say) must not run the shutdown there: it is held until the next
// wait, and a wait that is already open lets it act at once.
int recordingShutdown(int status) {
    fprintf(stderr, "shutdown %d\n", status);
    _exit(status);
}

std::string childErrors(const vltest::TempDir &dir, void (*body)(), int *status) {
    const std::string errPath = dir.file("err");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        static vl::FuncInfo funcInfo;
        static vl::DataInfo dataInfo;
        vl::initNMRAux(0, nullptr, &funcInfo, &dataInfo, recordingShutdown);
        char word0[] = "vorlund";
        char *argv[] = {word0, nullptr};
        vl::initSignal(0, 1, argv, "Vorlund");
        vl::deferEndingSignals(1);
        body();
        _exit(0);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return vltest::readText(errPath);
}

TEST(Signals, EndingSignalOutsideAWaitIsHeldUntilTheNextWait) {
    vltest::TempDir dir;
    int status = 0;
    const std::string err = childErrors(
        dir,
        [] {
            raise(SIGTERM);
            fprintf(stderr, "still running\n");
            vl::WaitWindow wait;
            fprintf(stderr, "past the wait\n");
        },
        &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.rfind("still running\nVorlund Abort Signal: 15 ", 0), 0u) << err;
    EXPECT_NE(err.find("Vorlund Signal Message: Terminated\nshutdown 1\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("past the wait"), std::string::npos) << err;
}

TEST(Signals, EndingSignalInsideAWaitActsAtOnce) {
    vltest::TempDir dir;
    int status = 0;
    const std::string err = childErrors(
        dir,
        [] {
            vl::WaitWindow wait;
            raise(SIGINT);
            fprintf(stderr, "went on\n");
        },
        &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "shutdown 1\n");
}

TEST(Signals, HeldSignalStillFailsAShutdownThatFollows) {
    vltest::TempDir dir;
    int status = 0;
    const std::string err = childErrors(
        dir,
        [] {
            raise(SIGHUP);
            vl::actOnPendingSignal();
        },
        &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.rfind("Vorlund Abort Signal: 1 ", 0), 0u) << err;
}

}  // namespace
