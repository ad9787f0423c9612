/*
 * Starts real child processes through vl and checks what they receive, print and return. In the
 * piped cases the command line is split into words, the child runs with its input and output on
 * pipes, and the caller gets a process id and its two pipe ends. A test then writes, closes the
 * writing end so that the child sees the end of its input, reads to the end and has the close call
 * collect the exit status. Later cases cover starts without pipes, generated csh scripts, and the
 * quoting that carries text unchanged through a shell. They need a Unix system with csh and, in
 * places, /proc.
 */
#include "core/pipeopen.h"
#include "core/text2argv.h"

#include "tally.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Outside text with every character that shells treat specially.
const std::string kAwkward = "it's a \"test\" $HOME `date` \\ ; | & * ? ~ ! {a,b} [x] #\ttab\nsecond line";

// Returns at end of file, which a pipe reaches once no process holds its writing end. For a child
// that reads its input to the end, the caller must therefore close that input first, or both sides
// wait for each other.
std::string readAll(FILE *fp) {
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0) text.append(buffer, n);
    return text;
}

// Collects the child and folds both ways of ending into one number, as shells do: an exit status
// as it is, a signal as 128 plus its number, so SIGTERM (15) gives 143. A wait interrupted by a
// signal is started again.
int waitFor(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PipeOpen, TwoWayConversationWithAChild) {
    FILE *from = nullptr, *to = nullptr;
    const int pid = vl::pipeOpen("tr a-z A-Z", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    std::fputs("hello pipes\n", to);
    // tr ends at the end of its input, and closing the stream also flushes the line still in the
    // stdio buffer. Without this the read below would not return.
    std::fclose(to);
    EXPECT_EQ(readAll(from), "HELLO PIPES\n");
    // Null stands for the stream that was closed above.
    EXPECT_EQ(vl::pipeClose(pid, from, nullptr), 0);
}

TEST(PipeOpen, QuotedWordsReachTheProgramWhole) {
    FILE *from = nullptr, *to = nullptr;
    const int pid = vl::pipeOpen("printf '[%s]' 'my file' x", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    std::fclose(to);
    // printf repeats its format while arguments remain, so the brackets show where each word
    // begins and ends. A split at every blank would print three groups instead of two.
    EXPECT_EQ(readAll(from), "[my file][x]");
    EXPECT_EQ(vl::pipeClose(pid, from, nullptr), 0);
}

// A command line split by the caller and still in use (a received line
// whose command starts children) is left as it is: each start splits its
// own command into words of its own.
TEST(PipeOpen, LeavesTheCallersSplitAlone) {
    // A writable array, not a literal, held in a list that ends with a null pointer.
    char text[] = "cmndKey p";
    char *lines[] = {text, nullptr};
    int argc = 0;
    char **argv = nullptr, **next = nullptr;
    ASSERT_EQ(vl::text2argv(lines, &argc, &argv, &next), 0);
    // Taken while the split is held. The same reading after both starts shows that they released
    // what they took and left the caller's words allocated.
    const long held = vltest::inUse();
    FILE *from = nullptr, *to = nullptr;
    const int pid = vl::pipeOpen("printf '[%s]' 'my file' x", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    std::fclose(to);
    EXPECT_EQ(readAll(from), "[my file][x]");
    EXPECT_EQ(vl::pipeClose(pid, from, nullptr), 0);
    const int child = vl::sysCall("true");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitFor(child), 0);
    // Still held, so its words may be read.
    ASSERT_EQ(vltest::inUse(), held);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[0], "cmndKey");
    EXPECT_STREQ(argv[1], "p");
    EXPECT_EQ(argv[2], nullptr);
    // Ends the split, so argv must not be read after this.
    vl::text2argvFree();
}

TEST(PipeOpen, MegabyteThroughTheChild) {
    int from = 0, to = 0;
    const int pid = vl::pipeOpenU("wc -c", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    ASSERT_GT(from, 0);
    const std::string block(1 << 20, 'b');
    size_t sent = 0;
    // A megabyte is more than a pipe holds by default, so write may take part of the block and the
    // loop goes on from there. Writing it all before reading cannot lock up, because wc replies
    // after its input has ended.
    while (sent < block.size()) {
        const ssize_t n = write(to, block.data() + sent, block.size() - sent);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    close(to);
    // Zero-filled, and the reads below stop one byte short of the end, so the reply is a
    // terminated string for stol.
    char reply[64] = {};
    ssize_t got = 0, n;
    while ((n = read(from, reply + got, sizeof reply - 1 - got)) > 0) got += n;
    EXPECT_EQ(std::stol(reply), 1 << 20);
    EXPECT_EQ(vl::pipeCloseU(pid, from, 0), 0);
}

TEST(PipeOpen, FailedCommandsAreReportedWhenClosed) {
    FILE *from = nullptr, *to = nullptr;
    int pid = vl::pipeOpen("sh -c 'exit 3'", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    // The capture has to begin before a child whose own messages are wanted, as the child inherits
    // standard error when it is made. Here the message comes from pipeClose in this process, so
    // starting it after pipeOpen is enough.
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::pipeClose(pid, from, to), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Pipe Error: child " + std::to_string(pid) + " exited with status 3.\n");

    // A program that does not exist: the child reports and ends itself.
    testing::internal::CaptureStderr();
    // The program is looked up in the child, after the process has been made, so the caller still
    // gets a valid id. The failure shows as empty output and a nonzero status at the close.
    pid = vl::pipeOpen("/nonexistent/program arg", &from, &to, 1, 1);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(readAll(from), "");
    EXPECT_NE(vl::pipeClose(pid, from, to), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Two-Way Pipe Failed: No such file or directory"), std::string::npos);
}

TEST(PipeOpen, RefusesCommandsItCannotSplit) {
    // The pointers are never followed; they start non-null so that the nulls checked below must
    // come from the failed call.
    FILE *from = reinterpret_cast<FILE *>(1), *to = reinterpret_cast<FILE *>(1);
    // 512 one-character words fill exactly 1023 characters, one word more
    // than the argument vector holds.
    std::string many = "w";
    // One "w" and 511 times " w" make 1 + 2 * 511 = 1023 characters, so the length limit is met
    // exactly and the number of words is what fails.
    for (int i = 1; i < 512; i++) many += " w";
    ASSERT_EQ(many.size(), 1023u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::pipeOpen(many.c_str(), &from, &to, 1, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error creating argv list.\n");
    EXPECT_EQ(from, nullptr);
    EXPECT_EQ(to, nullptr);

    // 5 + 1100 = 1105 characters in just two words, so this time the length is refused, with a
    // message of its own. The descriptors come back as 0.
    const std::string tooLong = "echo " + std::string(1100, 'x');
    int fromFd = 7, toFd = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::pipeOpenU(tooLong.c_str(), &fromFd, &toFd, 1, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pipe Error: command line longer than 1023 characters.\n");
    EXPECT_EQ(fromFd, 0);
    EXPECT_EQ(toFd, 0);

    testing::internal::CaptureStderr();
    // Blanks give no words at all, which is reported like too many words.
    EXPECT_EQ(vl::sysCall("   "), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error creating argv list.\n");
}

TEST(PipeOpen, LaterChildrenDoNotHoldEarlierPipes) {
    FILE *fromA = nullptr, *toA = nullptr, *fromB = nullptr, *toB = nullptr;
    const int a = vl::pipeOpen("cat", &fromA, &toA, 1, 1);
    // The second child is made while this process still holds toA. If it kept a copy of that end,
    // closing toA below would not end the first child's input and cat would go on waiting.
    const int b = vl::pipeOpen("cat", &fromB, &toB, 1, 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    std::fputs("x", toA);
    std::fclose(toA);
    // The first child ends once its input is closed, although the second is
    // still running; wait for its output to end, with a generous bound.
    pollfd p{fileno(fromA), POLLIN, 0};
    std::string got;
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fileno(fromA), &c, 1) == 1) got += c;
    EXPECT_EQ(got, "x");
    EXPECT_EQ(vl::pipeClose(a, fromA, nullptr), 0);
    EXPECT_EQ(vl::pipeClose(b, fromB, toB), 0);
}

// A child keeps the signals its caller blocks (an exec keeps the mask) and no
// more, though every signal is blocked while it is being made; the caller's
// mask is as it was afterwards. A child with everything blocked could not be
// interrupted or ended.
TEST(PipeOpen, ChildGetsTheCallersSignalMask) {
    sigset_t usr1, saved, after;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    // The old mask goes into saved and is put back before the first assertion that could leave the
    // test early.
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &usr1, &saved), 0);
    FILE *from = nullptr, *to = nullptr;
    const int pid = vl::pipeOpen("grep SigBlk /proc/self/status", &from, &to, 1, 1);
    // With a null set the call changes nothing and just reports the mask as pipeOpen left it.
    sigprocmask(SIG_SETMASK, nullptr, &after);
    const bool usr1Kept = sigismember(&after, SIGUSR1) == 1, termFree = sigismember(&after, SIGTERM) == 0;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_GT(pid, 0);
    std::fclose(to);
    // SIGUSR1 (10) is bit 9 of the mask.
    EXPECT_EQ(readAll(from), "SigBlk:\t0000000000000200\n");
    EXPECT_EQ(vl::pipeClose(pid, from, nullptr), 0);
    EXPECT_TRUE(usr1Kept);
    EXPECT_TRUE(termFree);
}

TEST(ChildProcess, BackgroundStart) {
    vltest::TempDir dir;
    const std::string path = dir.file("made by child");
    int pid = vl::sysCall(("touch '" + path + "'").c_str());
    ASSERT_GT(pid, 0);
    // sysCall returns without waiting, so the file may not exist until the child has been
    // collected here.
    EXPECT_EQ(waitFor(pid), 0);
    EXPECT_TRUE(fs::exists(path));

    testing::internal::CaptureStderr();
    pid = vl::sysCall("/nonexistent/program");
    ASSERT_GT(pid, 0);
    EXPECT_NE(waitFor(pid), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Two-Way Pipe Failed"), std::string::npos);
}

TEST(ChildProcess, SystemShellStatusAndQuotedTexts) {
    EXPECT_EQ(vl::winSysCall("true", 0, 0), 0);
    EXPECT_EQ(vl::winSysCall("exit 5", 1, 1), 5);
    // $$ is the shell's own id: the shell ends itself by SIGTERM, and the result follows the same
    // 128 + signal rule as waitFor.
    EXPECT_EQ(vl::winSysCall("kill -TERM $$", 0, 0), 128 + 15);
    EXPECT_EQ(vl::winSysCall(nullptr, 0, 0), -1);

    vltest::TempDir dir;
    const std::string path = dir.file("odd name 'q' $x");
    // The path needs quoting as much as the text does: it holds blanks, single quotes and a $ that
    // sh would expand.
    const std::string command = "printf %s " + vl::shQuote(kAwkward) + " > " + vl::shQuote(path);
    EXPECT_EQ(vl::winSysCall(command.c_str(), 0, 0), 0);
    EXPECT_EQ(vltest::readText(path), kAwkward);
}

TEST(PipeScript, WritesARunnableCshScript) {
    vltest::TempDir dir;
    const std::string script = dir.file("thread script.com");
    const std::string out = dir.file("out 'file'!");
    // csh has quoting rules of its own: it acts on ! even inside single quotes and does not let a
    // quoted string run over a bare line end. The text has both, so the sh form would not do here.
    const std::string line = "printf '%s\\n' " + vl::cshQuote(kAwkward) + " > " + vl::cshQuote(out);

    // The mask can be read only by setting it, so a temporary value goes in and the old one
    // straight back.
    const mode_t mask = umask(027);
    umask(mask);
    ASSERT_EQ(vl::createPipeScript(script.c_str(), line.c_str()), 0);
    EXPECT_EQ(vltest::readText(script), "#!/bin/csh\n" + line + "\nexit 0\n");
    struct stat st;
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // Ordinary file permissions plus execution for the owner: with a mask of 022, 0666 becomes
    // 0644 and the script 0744.
    EXPECT_EQ(st.st_mode & 0777, (0666 & ~mask) | S_IXUSR);

    const auto r = vltest::run(vltest::shellQuote(script));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vltest::readText(out), kAwkward + "\n");
}

// A script child starts with a small soft open-file limit (csh walks every
// descriptor up to it) and hands the limit it would have had to its stages,
// which put it back; a descriptor left open without close-on-exec reaches
// the stages no more than it did when csh closed it.
TEST(PipeScript, ScriptStartsWithASmallLimitItsStagesRestore) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // With 64 or fewer there would be no larger limit to lower and restore.
    if (saved.rlim_cur <= 64) GTEST_SKIP() << "the open-file limit is small already";
    vltest::TempDir dir;
    const std::string script = dir.file("s.com");
    ASSERT_EQ(
        vl::createPipeScript(script.c_str(),
                             "sh -c 'ulimit -Sn; echo \"$NMR_OPEN_FILES\"; test -e /proc/self/fd/100 && echo open "
                             "|| echo closed'"),
        0);
    // Gives the lowest free descriptor from 100 up, without close-on-exec. It must be exactly 100,
    // because the script looks for that number.
    const int stray = fcntl(STDERR_FILENO, F_DUPFD, 100);
    ASSERT_EQ(stray, 100);
    int from = 0, to = 0;
    const int pid = vl::pipeOpenScriptU(vltest::shellQuote(script).c_str(), &from, &to);
    close(stray);
    ASSERT_GT(pid, 0);
    close(to);
    FILE *in = fdopen(from, "r");
    const std::string said = readAll(in);
    std::fclose(in);
    // fclose above has closed from as well, so zeros are passed and only the child is left to
    // collect.
    EXPECT_EQ(vl::pipeCloseU(pid, 0, 0), 0);
    // With a usual limit of 1024, for example, the stage prints 64, 1024 and closed.
    EXPECT_EQ(said, "64\n" + std::to_string(saved.rlim_cur) + "\nclosed\n");
    // This process still has its own limit and no such variable.
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, saved.rlim_cur);
    EXPECT_EQ(std::getenv("NMR_OPEN_FILES"), nullptr);

    // A stage puts the limit back and drops the variable; without it, or
    // with a word that is no number, nothing changes.
    const rlimit small{64, saved.rlim_max};
    const std::string savedText = std::to_string(saved.rlim_cur);
    struct Case {
        const char *value;
        rlim_t want;
    };
    for (const Case &c :
         {Case{nullptr, 64}, Case{"junk", 64}, Case{"100", 100}, Case{savedText.c_str(), saved.rlim_cur}}) {
        // Set again in each round, because a case such as "100" leaves the limit raised.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
        if (c.value) setenv("NMR_OPEN_FILES", c.value, 1);
        vl::restoreOpenFileLimit();
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(now.rlim_cur, c.want) << (c.value ? c.value : "(none)");
        EXPECT_EQ(std::getenv("NMR_OPEN_FILES"), nullptr);
    }
    // The limit belongs to the whole process, so later tests would run with the last case's value.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST(PipeScript, NeverOverwritesOrFollowsLinks) {
    vltest::TempDir dir;
    const std::string script = dir.file("s.com");
    vltest::writeText(script, "keep");
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::createPipeScript(script.c_str(), "echo hi"), 1);
    // errno must still tell the reason after the call has printed its own message.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Script Error: cannot create " + script), std::string::npos);
    EXPECT_EQ(vltest::readText(script), "keep");

    const std::string target = dir.file("target");
    // The link's target does not exist. An open that followed the link would create it, which the
    // check below would see.
    fs::create_symlink(target, dir.file("link.com"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::createPipeScript(dir.file("link.com").c_str(), "echo hi"), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(target));

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::createPipeScript(dir.file("no/such/dir.com").c_str(), "echo hi"), 1);
    testing::internal::GetCapturedStderr();
}

TEST(PipeScript, UniqueNames) {
    vltest::TempDir dir;
    std::string first = dir.file("threadXXXXXX"), second = first;
    // The chosen name is written over the template in the caller's buffer, hence data() and not
    // c_str(). Both calls begin with the same template and must still end with different files.
    ASSERT_EQ(vl::createPipeScriptTemp(first.data(), "echo one"), 0);
    ASSERT_EQ(vl::createPipeScriptTemp(second.data(), "echo two"), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
    EXPECT_EQ(vltest::readText(second), "#!/bin/csh\necho two\nexit 0\n");
    const auto r = vltest::run(vltest::shellQuote(first));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "one\n");
}

TEST(PipeScript, UniqueNameKeepsItsSuffix) {
    vltest::TempDir dir;
    std::string name = dir.file("threadXXXXXX.com");
    // The 4 is the length of ".com", the part behind the six X's. They are replaced in place, so
    // the name keeps its length.
    ASSERT_EQ(vl::createPipeScriptTemp(name.data(), "echo one", 4), 0);
    EXPECT_EQ(name.size(), dir.file("threadXXXXXX.com").size());
    EXPECT_EQ(name.substr(name.size() - 4), ".com");
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
    EXPECT_EQ(vltest::readText(name), "#!/bin/csh\necho one\nexit 0\n");
}

TEST(HostWord, OptionsPathsAndBlanksAreNoHosts) {
    for (const char *host : {"localhost", "node-7.lab.example", "user@node7", "10.0.0.1", "fe80::1"})
        EXPECT_TRUE(vl::isHostWord(host)) << host;
    // A leading dash would make the word an option to a program that gets it as an argument, while
    // the dash inside node-7 is accepted. Slashes, blanks, tabs and line ends are refused, as is
    // an empty word.
    for (const char *host : {"", "-oProxyCommand=x", "../log", "a/b", "a b", "a\tb", "a\nb"})
        EXPECT_FALSE(vl::isHostWord(host)) << host;
}

TEST(ShellQuote, RoundTripThroughSh) {
    // A single quote cannot stand inside a single-quoted sh word, so the last two texts test how
    // the quoting closes and reopens around one.
    for (const std::string &text : {kAwkward, std::string(), std::string("''"), std::string("a'b")}) {
        SCOPED_TRACE(text);
        const auto r = vltest::run("printf %s " + vl::shQuote(text));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, text);
    }
}

TEST(Hooks, DoNothing) {
    EXPECT_EQ(vl::matherr(), 0);
    EXPECT_EQ(vl::initNmrTime(), 0);
    EXPECT_EQ(vl::showNmrTime(), 0);
}

}  // namespace
