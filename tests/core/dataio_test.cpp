/*
 * Checks the low-level reading, writing, opening and positioning calls on real files, pipes,
 * sockets and shell commands. Where a transfer needs a partner, a forked child plays the other end
 * and passes its verdict back as an exit status, which waitExit collects. The fixture restores the
 * library's process-wide swap and select switches after each test. Settings that come from the
 * environment are read once per process, so the last tests run a separate program through probe
 * and compare what it prints.
 */
#include "core/dataio.h"
#include "core/memory.h"

#include "capture.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vltest::StreamCapture;

// The i / 251 term breaks the period of 256 that i * 7 alone would have: byte 0 is 0, but byte 256
// is (1792 + 1) & 255 = 1. A block lost, repeated or moved by 256 bytes therefore shows up in the
// comparison.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Runs 'body' in a child process that owns 'fd'; returns the child's pid.
template <typename Body>
pid_t inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A gtest failure recorded in the child would not reach the parent, so a body signals
        // failure by calling _exit with another status. Using _exit also keeps the child from
        // flushing stdio buffers copied from the parent.
        body();
        _exit(0);
    }
    return pid;
}

// Death by signal is mapped to 128 plus its number, for example 137 for signal 9, so a child that
// crashed cannot be mistaken for one that returned 0.
int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every test leaves the process-wide switches as it found them.
class DataIO : public ::testing::Test {
protected:
    void TearDown() override {
        // Auto-swap 1 and select 0 are also the values that the settings probe reports under an
        // empty environment.
        vl::setByteSwapFlag(0);
        vl::setAutoSwapFlag(1);
        vl::setIOSelect(0);
    }
    vltest::TempDir dir;
};

TEST_F(DataIO, ExactCountReadCollectsShortDeliveriesAndStopsAtEndOfData) {
    // The writer delivers 10 bytes, waits until they have been taken, then
    // delivers 6: the read of 16 needs two tries and gets them all.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t writer = inChild([&] {
        if (write(ends[1], "0123456789", 10) != 10) _exit(1);
        // FIONREAD gives the number of bytes still unread in the pipe. Waiting until it is 0 makes
        // sure that the first 10 bytes have left the pipe before the other 6 are written, which
        // forces the split delivery.
        int pending = 1;
        while (ioctl(ends[0], FIONREAD, &pending) == 0 && pending > 0) usleep(1000);
        if (write(ends[1], "abcdef", 6) != 6) _exit(1);
        // Then 3 bytes more and the end: a request of 8 cannot be met.
        if (write(ends[1], "xyz", 3) != 3) _exit(1);
    });
    // The end of data arrives only when no process holds the write end. With this copy open, the
    // request for 8 bytes below would wait without end.
    close(ends[1]);
    char buffer[16] = {};
    EXPECT_EQ(vl::dataReadCB(ends[0], buffer, 16, 0, 0), 0);
    EXPECT_EQ(std::string(buffer, 16), "0123456789abcdef");

    char rest[8] = {};
    // The result is -1, yet the 3 bytes that did arrive are already in the buffer.
    EXPECT_EQ(vl::dataReadCB(ends[0], rest, 8, 0, 10), -1);
    EXPECT_EQ(std::string(rest, 3), "xyz");
    EXPECT_EQ(waitExit(writer), 0);
    close(ends[0]);
}

TEST_F(DataIO, SocketTransfersMoveEveryByteInOrder) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // About 3 MiB is far more than a socket usually buffers, so both sides need many partial
    // transfers; the extra 5 bytes keep the length from being a multiple of 4.
    const std::vector<uint8_t> sent = pattern(3 * 1024 * 1024 + 5);
    const pid_t sender = inChild([&] {
        close(pair[0]);
        _exit(vl::DataSendCB(pair[1], sent.data(), static_cast<int64_t>(sent.size()), 0, 0) == 0 ? 0 : 1);
    });
    // Without this close the parent would hold the peer's end open itself, and the receive after
    // the transfer would not see the connection end.
    close(pair[1]);
    std::vector<uint8_t> got(sent.size());
    EXPECT_EQ(vl::DataRecvCB(pair[0], got.data(), static_cast<int64_t>(got.size()), 0, 0), 0);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(waitExit(sender), 0);

    // The peer has closed: a further receive ends with -1 instead of waiting.
    char more[4];
    EXPECT_EQ(vl::DataRecvB(pair[0], more, 4, 0, 0), -1);
    close(pair[0]);
}

TEST_F(DataIO, ExactCountWriteWaitsOutAFullNonBlockingPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::vector<uint8_t> sent = pattern(1024 * 1024);
    const pid_t reader = inChild([&] {
        // The child must drop its inherited write end, or its read could not reach the end of data
        // should the parent stop early.
        close(ends[1]);
        std::vector<uint8_t> got(sent.size());
        size_t total = 0;
        ssize_t n;
        // Small reads keep the pipe full for the writer. When everything has arrived the remaining
        // room is 0, read is asked for 0 bytes and returns 0, and the loop ends.
        while ((n = read(ends[0], got.data() + total, std::min<size_t>(1000, got.size() - total))) > 0)
            total += static_cast<size_t>(n);
        _exit(total == sent.size() && got == sent ? 0 : 1);
    });
    close(ends[0]);
    // Set on the write end alone; the reader's end is a separate open description and keeps
    // blocking. With 1 MiB to send, the writer soon meets a full pipe and has to try again instead
    // of failing.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(vl::dataWriteCB(ends[1], sent.data(), static_cast<int64_t>(sent.size()), 0, 0), 0);
    close(ends[1]);
    EXPECT_EQ(waitExit(reader), 0);
}

// An empty handler is needed: the default action of SIGUSR1 would end the process, and an ignored
// signal would not interrupt the read.
void noteSignal(int) {}

TEST_F(DataIO, InterruptedReadIsTriedAgain) {
    struct sigaction quiet {};
    quiet.sa_handler = noteSignal;  // no SA_RESTART: the read sees EINTR
    struct sigaction old {};
    sigaction(SIGUSR1, &quiet, &old);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t parent = getpid();
    const pid_t writer = inChild([&] {
        // The first pause gives the parent time to block in its read. The second keeps the pipe
        // empty after the signal, so the read is interrupted before any data can satisfy it.
        usleep(50000);
        kill(parent, SIGUSR1);
        usleep(50000);
        _exit(write(ends[1], "12345678", 8) == 8 ? 0 : 1);
    });
    close(ends[1]);
    char buffer[8];
    EXPECT_EQ(vl::dataReadCB(ends[0], buffer, 8, 0, 0), 0);
    EXPECT_EQ(std::string(buffer, 8), "12345678");
    EXPECT_EQ(waitExit(writer), 0);
    close(ends[0]);
    sigaction(SIGUSR1, &old, nullptr);
}

// A select set usually covers descriptors below 1024. The ends are moved to 2000 and 2001 to show
// that select mode also serves higher ones.
TEST_F(DataIO, SelectModeServesDescriptorsBeyondTheSelectSet) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The soft limit must exceed 2001 for dup2 to succeed. It is raised no further than the hard
    // limit allows; if that is too low, the test is skipped.
    if (files.rlim_cur < 2100) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int readEnd = 2000, writeEnd = 2001;
    if (dup2(ends[0], readEnd) < 0 || dup2(ends[1], writeEnd) < 0)
        GTEST_SKIP() << "cannot open descriptors above 2000 here";
    // The low-numbered originals have to go, since a second open write end would hide the end of
    // data.
    close(ends[0]);
    close(ends[1]);

    // Set before the fork, so the child's reads run in select mode too.
    vl::setIOSelect(1);
    // More than the 65536 bytes a Linux pipe holds by default, so the writer has to wait for the
    // reader.
    const std::vector<uint8_t> sent = pattern(200000);
    const pid_t reader = inChild([&] {
        close(writeEnd);
        std::vector<uint8_t> got(sent.size());
        _exit(vl::dataReadCB(readEnd, got.data(), static_cast<int64_t>(got.size()), 0, 0) == 0 && got == sent ? 0 : 1);
    });
    close(readEnd);
    EXPECT_EQ(vl::dataWriteCB(writeEnd, sent.data(), static_cast<int64_t>(sent.size()), 0, 0), 0);
    close(writeEnd);
    EXPECT_EQ(waitExit(reader), 0);
}

// With the swap flag on, DataReadB reverses each group of 4 bytes: 1 2 3 4 becomes 4 3 2 1. Of 10
// bytes the last two form no whole word and stay as they are.
TEST_F(DataIO, SwappingReadsReverseWholeWordsOnly) {
    const std::string path = dir.file("words");
    vltest::writeBytes(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    vl::setByteSwapFlag(1);

    int fd = 0;
    ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 1), 0);
    uint8_t got[10];
    EXPECT_EQ(vl::DataReadB(fd, got, 10, 0, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 9, 10}));

    // The character readers never reverse.
    ASSERT_EQ(vl::DataPos(fd, 0), 0);
    EXPECT_EQ(vl::dataReadCB(fd, got, 10, 0, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    vl::dataClose(fd);

    // A short single-call read reports the shortfall and still reverses the
    // whole request.
    vltest::writeBytes(path, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 1), 0);
    // The file fills the first 6 bytes, and the two marks stay behind them. The second word is
    // then 5, 6, 0xaa, 0xbb and comes out as 0xbb, 0xaa, 6, 5, which proves that the reversal
    // covers the requested 8 bytes and not just the 6 that were read.
    uint8_t eight[8] = {0, 0, 0, 0, 0, 0, 0xaa, 0xbb};
    StreamCapture err;
    EXPECT_EQ(vl::DataRead(fd, eight, 8), 1);
    const std::string text = err.text();
    EXPECT_EQ(text.substr(0, text.find("SYSREAD")), "DATAIO File Read Error 0.\nRequest: 8 Actual: 6.\n");
    EXPECT_NE(text.find("SYSREAD Message"), std::string::npos);
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 8), (std::vector<uint8_t>{4, 3, 2, 1, 0xbb, 0xaa, 6, 5}));
    vl::dataClose(fd);

    // Verbose auto-swap announces each reversal.
    vl::setAutoSwapFlag(2);
    float word = 1.0f;
    StreamCapture note;
    vl::byteSwapV(&word, 1);
    EXPECT_EQ(note.text(), " Byte Swap Data:   1\n");
    // A little-endian host stores 1.0f as 00 00 80 3f, so the reversal yields this order.
    const uint8_t expected[4] = {0x3f, 0x80, 0x00, 0x00};  // 1.0f, big-endian
    EXPECT_EQ(std::memcmp(&word, expected, 4), 0);
}

TEST_F(DataIO, OpeningByAccessCode) {
    const std::string path = dir.file("data");
    int fd = 99;

    {  // 6 on a missing file creates it empty and opens it read-write
        ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 6), 0);
        // F_GETFL also returns status flags; the mask leaves just the access mode.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
        EXPECT_EQ(vl::dataWriteC(fd, "abcdef", 6), 0);
        vl::dataClose(fd);
        EXPECT_EQ(vltest::readText(path), "abcdef");
    }
    {  // 2 writes in place without truncating; 5 keeps the contents
        ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 2), 0);
        // Two bytes replace the start of "abcdef" and the other four survive, giving "XYcdef".
        EXPECT_EQ(vl::DataWrite(fd, "XY", 2), 0);
        vl::dataClose(fd);
        ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 5), 0);
        vl::dataClose(fd);
        EXPECT_EQ(vltest::readText(path), "XYcdef");
    }
    {  // 4 empties an existing file
        ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 4), 0);
        vl::dataClose(fd);
        EXPECT_EQ(vltest::readText(path), "");
    }
    {  // 5 creates a missing file private to its owner
        const std::string fresh = dir.file("fresh");
        ASSERT_EQ(vl::dataOpen(fresh.c_str(), &fd, 5), 0);
        vl::dataClose(fd);
        struct stat info {};
        ASSERT_EQ(stat(fresh.c_str(), &info), 0);
        // The mask leaves the permission bits. The usual umask clears only group and other bits,
        // so it does not change 0600.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    const std::string missing = dir.file("missing");
    struct Refusal {
        int access;
        const char *name;
        bool systemMessage;
    };
    for (const Refusal &r : {Refusal{1, "Read", true}, Refusal{2, "Write", true}, Refusal{3, "Read/Write", true},
                             Refusal{7, "???", false}}) {
        SCOPED_TRACE(r.access);
        // Reset for every case, so that the 0 found afterwards must have been stored by the failed
        // dataOpen.
        fd = 99;
        StreamCapture err;
        EXPECT_EQ(vl::dataOpen(missing.c_str(), &fd, r.access), 1);
        const std::string text = err.text();
        EXPECT_EQ(fd, 0);
        // Codes 1 to 3 fail in the system with ENOENT, as the file does not exist. Code 7 is no
        // known access code; it is refused with error 0 and without a system message.
        const std::string head = std::string("DATAIO SYSOPEN Error ") + std::to_string(r.systemMessage ? ENOENT : 0) +
                                 ":\nFile: " + missing + " Access: " + r.name + "\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(text.find("SYSOPEN Message") != std::string::npos, r.systemMessage);
    }
}

// The letter r opens read-only and w read-write; t empties the file and a appends. A failed open
// stores -1 here, whereas dataOpen stores 0 for a missing file. The steps build on each other:
// "WT" removes "hello", so the append at the end starts from an empty file.
TEST_F(DataIO, OpeningByModeLetters) {
    const std::string path = dir.file("moded");
    int fd = 0;

    StreamCapture err;
    EXPECT_EQ(vl::dataOpen2(path.c_str(), &fd, "wt"), 1);  // w and t do not create
    EXPECT_EQ(fd, -1);
    EXPECT_NE(err.text().find("DataOpen2 File Error"), std::string::npos);

    ASSERT_EQ(vl::dataOpen2(path.c_str(), &fd, "w"), 0);  // "w" alone creates
    EXPECT_EQ(vl::dataWriteC(fd, "hello", 5), 0);
    vl::dataClose(fd);

    ASSERT_EQ(vl::dataOpen2(path.c_str(), &fd, "WT"), 0);  // truncates, any case
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
    vl::dataClose(fd);
    EXPECT_EQ(vltest::readText(path), "");

    ASSERT_EQ(vl::dataOpen2(path.c_str(), &fd, "r"), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    vl::dataClose(fd);

    ASSERT_EQ(vl::dataOpen2(path.c_str(), &fd, "wa"), 0);
    EXPECT_EQ(vl::dataWriteC(fd, "ab", 2), 0);
    EXPECT_EQ(vl::DataPos(fd, 0), 0);
    EXPECT_EQ(vl::dataWriteC(fd, "cd", 2), 0);  // appended despite the seek
    vl::dataClose(fd);
    EXPECT_EQ(vltest::readText(path), "abcd");
}

TEST_F(DataIO, CommandPathsRunAndCloseWaitsForTheCommand) {
    const std::string out = dir.file("out");
    int fd = 0;

    // A "!" path opened with any mode letters is written to; closing waits,
    // so the command's output is complete when dataClose returns.
    const std::string writer = "!cat > " + vltest::shellQuote(out);
    // The letter r does not make this a reading command; the leading "!" decides that the data
    // flows into cat.
    ASSERT_EQ(vl::dataOpen2(writer.c_str(), &fd, "r"), 0);
    EXPECT_EQ(vl::dataWriteCB(fd, "piped words", 11, 0, 0), 0);
    EXPECT_EQ(vl::dataClose(fd), 0);
    EXPECT_EQ(vltest::readText(out), "piped words");

    ASSERT_EQ(vl::dataOpen("!printf abc", &fd, 1), 0);
    char got[3];
    EXPECT_EQ(vl::dataReadCB(fd, got, 3, 0, 0), 0);
    EXPECT_EQ(std::string(got, 3), "abc");
    EXPECT_EQ(vl::dataReadCB(fd, got, 1, 0, 0), -1);  // the command's end
    EXPECT_EQ(vl::dataClose(fd), 0);

    // A command that fails is a failed close.
    ASSERT_EQ(vl::dataOpen("!exit 3", &fd, 1), 0);
    StreamCapture err;
    EXPECT_EQ(vl::dataClose(fd), 1);
    EXPECT_EQ(err.text(), "DATAIO Command Error: 'exit 3' exit status 3.\n");

    // Leaving a command's output unread is the reader's choice, not a failure.
    ASSERT_EQ(vl::dataOpen("!yes", &fd, 1), 0);
    EXPECT_EQ(vl::dataReadCB(fd, got, 2, 0, 0), 0);
    EXPECT_EQ(vl::dataClose(fd), 0);

    // Read-write access to a command is refused.
    StreamCapture refused;
    EXPECT_EQ(vl::dataOpen("!cat", &fd, 3), 1);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(refused.text().substr(0, 31), "DATAIO POPEN Error 0:\nCmnd: cat");
}

// A failed dataOpen stores 0 in the descriptor, so closing that value must not shut standard
// input. Zero and a negative number both return success without closing anything, and F_GETFD
// would give -1 if descriptor 0 were gone.
TEST_F(DataIO, CloseLeavesStandardInputAlone) {
    EXPECT_EQ(vl::dataClose(0), 0);
    EXPECT_EQ(vl::dataClose(-4), 0);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST_F(DataIO, PositioningFilesAndStreams) {
    const std::string path = dir.file("pos");
    vltest::writeBytes(path, pattern(100));
    int fd = 0;
    ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 3), 0);
    // Offsets count from 0 at the start of the file, so the next byte read is pattern byte 40,
    // which is 280 & 255 = 24.
    ASSERT_EQ(vl::DataPos(fd, 40), 0);
    uint8_t b = 0;
    ASSERT_EQ(vl::dataReadC(fd, &b, 1), 0);
    EXPECT_EQ(b, pattern(100)[40]);
    // The new length is independent of the current position, which is 41 after the read.
    EXPECT_EQ(vl::DataTruncU(fd, 30), 0);
    vl::dataClose(fd);
    EXPECT_EQ(vltest::readBytes(path).size(), 30u);

    // A pipe cannot seek, but can be skipped through a scratch buffer.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::vector<uint8_t> sent = pattern(50);
    // 50 bytes fit into the pipe, so this write returns although nobody is reading yet.
    ASSERT_EQ(write(ends[1], sent.data(), sent.size()), 50);
    close(ends[1]);
    {
        StreamCapture err;
        // Error 29 is ESPIPE on Linux. The failed seek consumes nothing, so the skip below still
        // starts at the first byte.
        EXPECT_EQ(vl::DataPos(ends[0], 10), 1);
        EXPECT_EQ(err.text().substr(0, 41), "DATAIO File Seek error 29.\nSYSTEM Message");
    }
    uint8_t scratch[4];
    // Ten bytes go through a 4-byte buffer as 4, 4 and 2, and the next byte read is sent[10].
    EXPECT_EQ(vl::DataPos2(ends[0], 10, scratch, 4), 0);
    ASSERT_EQ(vl::dataReadC(ends[0], &b, 1), 0);
    EXPECT_EQ(b, sent[10]);
    StreamCapture err;
    // 11 of the 50 bytes are gone by now, so a skip of 100 meets the end of data and fails.
    EXPECT_EQ(vl::DataPos2(ends[0], 100, scratch, 4), 1);
    EXPECT_EQ(err.text(), "DATAPOS2 Error positioning stream.\n");
    close(ends[0]);
}

// Reaching the end of a file is not a system error, so the number is 0. The whole text is
// compared, which shows that no system message follows, unlike the SYSREAD message that DataRead
// prints for a short read.
TEST_F(DataIO, ShortCharacterReadNamesNoSystemErrorAtEndOfFile) {
    const std::string path = dir.file("short");
    vltest::writeText(path, "abc");
    int fd = 0;
    ASSERT_EQ(vl::dataOpen(path.c_str(), &fd, 1), 0);
    char got[8];
    StreamCapture err;
    EXPECT_EQ(vl::dataReadC(fd, got, 8), 1);
    EXPECT_EQ(err.text(), "DATAIO File Read Error 0.\nRequest: 8 Actual: 3.\n");
    vl::dataClose(fd);
}

TEST_F(DataIO, StreamBuffersAreTallied) {
    long before = 0, reused = 0;
    vl::getMemUsed(&before, &reused);
    StreamCapture err;
    // A negative size succeeds without printing a line; the message for stdin below comes from the
    // call with 0.
    EXPECT_EQ(vl::setStdBufIn(-5), 0);
    EXPECT_EQ(vl::setStdBufIn(0), 0);
    EXPECT_EQ(vl::setStdBufOut(16), 0);
    long during = 0;
    vl::getMemUsed(&during, &reused);
    EXPECT_EQ(vl::stdBufFree(), 0);
    EXPECT_EQ(err.text(), "stdin Buffer: 0\nstdout Buffer: 16\n");
    long after = 0;
    vl::getMemUsed(&after, &reused);
    // The size of 16 adds 64 bytes to the tally, 4 for each unit, and stdBufFree takes them off
    // again.
    EXPECT_EQ(during, before + 64);
    EXPECT_EQ(after, before);
}

// The environment is read once per process, so these run a small program.
std::string probe(const std::string &environment, const std::string &action) {
    // Output and messages are joined into one string, standard output first, so a test can search
    // both; a failing program is reported here with its messages.
    const auto result = vltest::run(environment + " " + VL_CORE_PROBE_DIR "/dataio_probe " + action);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out + result.err;
}

// The first mask number grows with each variable that is present, even if its value is not
// understood: NMR_AUTOSWAP=maybe gives 4 but leaves autoswap at 1. Numbers are read from their
// beginning, so 3x counts as 3 and none as 0.
TEST(DataIOSettings, EnvironmentIsReadOnceAtFirstUse) {
    struct Case {
        const char *environment;
        const char *expected;
    };
    const Case cases[] = {
        {"", "mask 0 0 select 0 timeout 0 autoswap 1 fscheck 0 debug 0\n"},
        {"NMR_AUTOSWAP=maybe", "mask 4 0 select 0 timeout 0 autoswap 1 fscheck 0 debug 0\n"},
        {"NMR_AUTOSWAP=verbose", "mask 4 0 select 0 timeout 0 autoswap 2 fscheck 0 debug 0\n"},
        {"NMR_AUTOSWAP=False", "mask 4 0 select 0 timeout 0 autoswap 0 fscheck 0 debug 0\n"},
        {"NMR_BLOCKING_WR=YES NMR_DEBUG_IO=YES", "mask 48 0 select 0 timeout 0 autoswap 1 fscheck 0 debug 1\n"},
        {"NMR_IO_SELECT=3x NMR_IO_TIMEOUT=250 NMR_FSCHECK=true",
         "mask 11 0 select 3 timeout 250 autoswap 1 fscheck 1 debug 0\n"},
        {"NMR_IO_SELECT=none NMR_FSCHECK=perhaps NMR_DEBUG_IO=0",
         "mask 41 0 select 0 timeout 0 autoswap 1 fscheck 0 debug 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment);
        // The six variables are removed first, so that the caller's own environment cannot change
        // the result.
        EXPECT_EQ(probe(std::string("env -u NMR_AUTOSWAP -u NMR_IO_SELECT -u NMR_IO_TIMEOUT "
                                    "-u NMR_FSCHECK -u NMR_BLOCKING_WR -u NMR_DEBUG_IO ") +
                            c.environment,
                        "settings"),
                  c.expected);
    }
    // Settings made by the program before its first I/O: the pause survives
    // the environment, the auto-swap mode does not.
    EXPECT_EQ(probe("NMR_IO_TIMEOUT=100 NMR_AUTOSWAP=YES", "presets"), "timeout 500 autoswap 1\n");
}

TEST(DataIOSettings, StatisticsCountTriesAndRetries) {
    // The 16 bytes arrive in two reads, which the report counts as 2 reads and 1 retry.
    const std::string report = probe("NMR_DEBUG_IO=yes", "splitread");
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), "status 0 data 0123456789abcdef\n");
    EXPECT_NE(report.find("Command:       " VL_CORE_PROBE_DIR "/dataio_probe splitread\n"), std::string::npos);
    EXPECT_NE(report.find("Reads:         2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Read Retries:  1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Writes:        0\n"), std::string::npos) << report;

    // Without NMR_DEBUG_IO there is no report at all.
    EXPECT_EQ(probe("NMR_DEBUG_IO=no", "splitread"), "status 0 data 0123456789abcdef\n");
}

// 262144 bytes are four times the default capacity of a Linux pipe. With NMR_BLOCKING_WR on, a
// single write goes through the retrying loop and the reader gets everything; with it off, one
// call moves what fits and reports the shortfall.
TEST(DataIOSettings, BlockingWritesHandSingleWritesToTheLoop) {
    const std::string blocking = probe("NMR_BLOCKING_WR=1 NMR_DEBUG_IO=1", "bigwrite");
    EXPECT_NE(blocking.find("reader 262144\n"), std::string::npos) << blocking;
    EXPECT_NE(blocking.find("status 0\n"), std::string::npos) << blocking;
    // The retry count depends on timing, so the test asks only that it is not 0.
    EXPECT_EQ(blocking.find("Write Retries: 0\n"), std::string::npos) << blocking;

    // One call into a full non-blocking pipe moves only part of the data.
    const std::string single = probe("NMR_BLOCKING_WR=0", "bigwrite");
    EXPECT_NE(single.find("status 1\n"), std::string::npos) << single;
    EXPECT_NE(single.find("DATAIO File Write Error"), std::string::npos) << single;
    EXPECT_NE(single.find("Request: 262144 Actual: "), std::string::npos) << single;
    EXPECT_EQ(single.find("reader 262144\n"), std::string::npos) << single;
}

}  // namespace
