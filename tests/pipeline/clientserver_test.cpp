// Client/server stages run end to end on this host: servers started through
// a stand-in remote shell that runs the command here, their output against a
// plain stage byte for byte, the server list's refusals, the meeting's time
// limit and the killing of servers after a failed client, and a server
// driven by hand to check whom it accepts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "funcfixture.h"
#include "spawned.h"
#include "standinrsh.h"

using namespace functest;
using vltest::StandInRsh;
using vltest::TempDir;

namespace {

// Port files and markers that a meeting could have left behind.
std::vector<std::string> portFilesLeft(const TempDir &dir) {
    std::vector<std::string> left;
    // A marker is named after its port file with a dot added, so the one prefix finds both.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("pipe", 0) == 0) left.push_back(entry.path().filename().string());
    return left;
}

bool processGone(int pid) {
    // Polls for up to 200 x 50 ms = 10 seconds, since a killed process need not vanish at once.
    for (int i = 0; i < 200; i++) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // A zombie has ended; only its parent has not yet noticed.
        const size_t close = line.rfind(')');
        // The state letter follows the command name, which stands in parentheses and may itself
        // hold spaces or parentheses. Hence the search for the last one and the step of two
        // characters past it.
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The process ids that the client had killed, from the stand-in's log,
// once `servers` starts and `kills` kills are there.
std::vector<int> killedPids(const StandInRsh &rsh, size_t servers = 0, size_t kills = 0) {
    std::vector<int> pids;
    // Starts and kills share one log, so the number to wait for is their sum. The defaults ask for
    // no calls, which suits a run where no kill is expected.
    for (const std::string &call : rsh.callsOnceThere(servers + kills)) {
        const size_t at = call.find("|kill -9 ");
        // The marker text is 9 characters long, so the process id starts right behind it.
        if (at != std::string::npos) pids.push_back(std::stoi(call.substr(at + 9)));
    }
    return pids;
}

struct ClientCase {
    const char *name;
    // Lets GoogleTest print the case's name in its messages instead of the raw bytes of the
    // struct.
    friend void PrintTo(const ClientCase &c, std::ostream *os) { *os << c.name; }
    std::string servers;  // the server list
    std::string stage;    // function and flags
    std::string buffers;  // the client's block flags
};

class ClientOutput : public ::testing::TestWithParam<ClientCase> {};

TEST_P(ClientOutput, ByteIdenticalToPlainStage) {
    const ClientCase &c = GetParam();
    TempDir dir;
    StandInRsh rsh(dir);
    // 37 vectors divide evenly neither among two or three servers nor into blocks of 2, 3, 4 or 5,
    // so the last round of work is a partial one.
    writeData(dir, "fid", varyingFid({64, 37}));
    vltest::writeText(dir.file("servers.txt"), c.servers);
    RUN_OK(dir, "vorlund " + c.stage + " < fid > want");
    // -smt counts hundredths of a second, as the time limit messages checked further down show:
    // 3000 allows 30 seconds for the meeting.
    const auto r =
        RUN_OK(dir, rsh.env() + "vorlund " + c.stage + " " + c.buffers + " -client servers.txt -smt 3000 < fid > got");
    const auto want = vltest::readBytes(dir.file("want"));
    // The header takes 2048 bytes. Without this check two outputs holding no data could compare
    // equal.
    ASSERT_GT(want.size(), 2048u);
    EXPECT_EQ(vltest::readBytes(dir.file("got")), want);
    // Servers end by themselves after an orderly run.
    EXPECT_FALSE(vltest::has(r.err, "Error")) << r.err;
    // Only a failed client kills its servers, so a kill in the log here would mean that an orderly
    // end was taken for a failure.
    EXPECT_TRUE(killedPids(rsh).empty());
    EXPECT_TRUE(portFilesLeft(dir).empty());
}

// Speeds may be fractions. Comment lines, blank lines and hosts of speed 0 add no server, so the
// second list gives two. The block flags are chosen so that input blocks, output blocks and the
// servers' shares do not line up.
INSTANTIATE_TEST_SUITE_P(
    Stages, ClientOutput,
    ::testing::Values(ClientCase{"FT", "localhost 1\nlocalhost 1\n", "-fn FT", ""},
                      ClientCase{"WindowUnequalSpeeds", "# two hosts\nlocalhost 1\n\nlocalhost 2.5\nlocalhost 0\n",
                                 "-fn SP -off 0.4 -end 0.95 -pow 2 -c 0.5", "-obuff 3"},
                      ClientCase{"ThreeServersBlocksNotBatches", "localhost 1\nlocalhost 1.5\nlocalhost 1\n",
                                 "-fn FT -inv", "-ibuff 5 -obuff 2"},
                      ClientCase{"DoubledRows", "localhost 1\nlocalhost 1\n", "-fn FT -ad", "-buff 4"},
                      // A transpose needs whole planes: the client does the work.
                      ClientCase{"Transpose", "localhost 1\nlocalhost 1\n", "-fn TP", ""}));

// Deleting imaginaries changes the rows that go out: the client drops them
// (real Y) or pairs them (hypercomplex data), the servers see every row.
TEST(ClientOutput, DeletedImaginariesAsThePlainStageWritesThem) {
    DataSet hyper = varyingFid({32, 16});
    // These two header values make the rows of Y count as real and imaginary pairs. Without them
    // the same data has a real Y, as in the third case.
    hyper.set(vl::NDQUADFLAG, 2, 0.0);
    hyper.hdr[vl::FD2DPHASE] = 2;
    const struct {
        const char *name;
        DataSet fid;
        const char *stage;
    } cases[] = {
        {"hypercomplex -di pairs rows", hyper, "-fn FT -di"},
        {"hypercomplex -dt pairs rows", hyper, "-fn FT -dt"},
        {"real Y -dt drops rows", varyingFid({32, 16}), "-fn FT -dt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps the files and the log of one case from satisfying
        // the checks of the next.
        TempDir dir;
        StandInRsh rsh(dir);
        writeData(dir, "fid", c.fid);
        vltest::writeText(dir.file("servers.txt"), "localhost 1\nlocalhost 2\n");
        RUN_OK(dir, std::string("vorlund ") + c.stage + " < fid > want");
        // Three is odd, so pairs of rows do not fit evenly into the blocks and the client has to
        // match them up across block borders.
        RUN_OK(dir, rsh.env() + "vorlund " + c.stage + " -obuff 3 -client servers.txt -smt 3000 < fid > got");
        const auto want = vltest::readBytes(dir.file("want"));
        ASSERT_GT(want.size(), 2048u);
        EXPECT_EQ(vltest::readBytes(dir.file("got")), want);
    }
}

TEST(ClientCommand, ServersGetTheStageWithoutItsInputAndOutput) {
    TempDir dir;
    StandInRsh rsh(dir);
    writeData(dir, "fid", varyingFid({32, 12}));
    vltest::writeText(dir.file("servers.txt"), "localhost 1\nlocalhost 2\n");
    // A word that the shells must not read as syntax.
    const std::string title = "a;touch pwned'$HOME";
    // The quoting here is for the local shell only. The client must quote the title again for the
    // remote one, which is what the expected command line below checks.
    RUN_OK(dir, rsh.env() + "vorlund -in fid -fn FT -noWr -obuff 3 -ibuff 2 -title " + vltest::shellQuote(title) +
                    " -client servers.txt -smt 3000 -out got");
    // The file would exist if either shell had run the title's second half as a command.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    const auto calls = rsh.calls();
    // One call for each server and none for a kill.
    ASSERT_EQ(calls.size(), 2u);
    const std::string pipeDir = vltest::shellQuote(dir.path().string());
    // Servers are numbered from 1 in list order, and each block is -obuff times the speed: 3 x 1 =
    // 3 and 3 x 2 = 6.
    for (int i = 0; i < 2; i++) {
        const std::string &call = calls[i];
        SCOPED_TRACE(call);
        EXPECT_EQ(call.rfind("localhost|'vorlund' -server ", 0), 0u);
        EXPECT_TRUE(
            vltest::has(call, " -sID " + std::to_string(i + 1) + " -buff " + std::to_string(3 * (i + 1)) + " "));
        // Every word arrives in single quotes. A quote inside a word closes the string, adds an
        // escaped quote and opens it again, so $HOME stays unexpanded.
        EXPECT_TRUE(vltest::has(call, " '-fn' 'FT' '-title' 'a;touch pwned'\\''$HOME' '-smt' '3000'"));
        // Input, output and block flags belong to the client. The last two entries are searched
        // without quotes, so they are found however they were passed.
        for (const char *gone :
             {"'-in'", "'fid'", "'-out'", "'got'", "'-noWr'", "'-obuff'", "'-ibuff'", "-client", "servers.txt"})
            EXPECT_FALSE(vltest::has(call, gone)) << gone;
    }
    // -noWr is the client's own: it writes the header only.
    EXPECT_EQ(vltest::readBytes(dir.file("got")).size(), 2048u);
}

TEST(ClientServerList, RefusedWithMessages) {
    // The first list has lines but no usable server: a comment, a speed of 0 and a host without a
    // speed. In the third, a name starting with a dash could be read by the remote shell as an
    // option.
    const struct {
        const char *list;
        const char *message;
    } cases[] = {
        {"# only a comment\nhost 0\nsingle\n", "DAZOvozad Client Error: Null Server List.\n"},
        {"localhost fast\n", "DAZOvozad Client Error in Server List.\n"},
        {"-oProxyCommand=touch_pwned 1\n",
         "DAZOvozad Client Error: bad host name -oProxyCommand=touch_pwned in "
         "Server List.\n"},
        {nullptr, "DAZOvozad Client Error reading server list servers.txt\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        StandInRsh rsh(dir);
        writeData(dir, "fid", varyingFid({16, 4}));
        // The null entry leaves the file unwritten, to get the message for a list that cannot be
        // read.
        if (c.list) vltest::writeText(dir.file("servers.txt"), c.list);
        const auto r = runIn(dir, rsh.env() + "vorlund -fn FT -client servers.txt < fid");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(vltest::has(r.err, c.message)) << r.err;
        EXPECT_TRUE(vltest::has(r.err, "Vorlund Error starting servers.\n"));
        // Even on refusal stdout carries one header's length of zero bytes.
        EXPECT_EQ(r.out, std::string(2048, '\0'));
        // The list is checked before the first server is started, so there is nothing to kill.
        EXPECT_TRUE(rsh.calls().empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("touch_pwned")));
    }
}

TEST(ClientFailure, NoPortInTimeKillsTheServersStarted) {
    TempDir dir;
    StandInRsh rsh(dir);
    writeData(dir, "fid", varyingFid({16, 8}));
    vltest::writeText(dir.file("servers.txt"), "localhost 1\n" + std::string(StandInRsh::DOWN_HOST) + " 1\n");
    // 100 hundredths make the limit of 1 second that the message names.
    const auto r = runIn(dir, rsh.env() + "vorlund -fn FT -client servers.txt -smt 100 < fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(vltest::has(r.err, "DAZOvozad Client Error: no port from server after 1 seconds.\n")) << r.err;
    EXPECT_TRUE(vltest::has(r.err, "DAZOvozad Client Error reading port file "));
    EXPECT_TRUE(vltest::has(r.err, "DAZOvozad Client Error starting server.\n"));
    // Three log entries are awaited: two starts and one kill. Only the localhost server came up
    // and reported a process id, so it alone can be killed.
    const auto killed = killedPids(rsh, 2, 1);
    ASSERT_EQ(killed.size(), 1u) << r.err;
    EXPECT_TRUE(processGone(killed[0]));
    EXPECT_TRUE(portFilesLeft(dir).empty());
}

TEST(ClientFailure, ShortInputKillsEveryServer) {
    TempDir dir;
    StandInRsh rsh(dir);
    auto bytes = streamBytes(varyingFid({16, 20}));
    // A row is 16 complex points of 8 bytes, 128 bytes in all. Cutting five rows removes 640
    // bytes, so the header promises 20 rows and only 15 follow.
    bytes.resize(bytes.size() - 16 * 8 * 5);
    vltest::writeBytes(dir.file("fid"), bytes);
    vltest::writeText(dir.file("servers.txt"), "localhost 1\nlocalhost 1\n");
    const auto r = runIn(dir, rsh.env() + "vorlund -fn FT -client servers.txt -smt 3000 < fid > got");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(vltest::has(r.err, "Vorlund Read Error.\n")) << r.err;
    // Both servers met the client before the input ran out, so two starts and two kills are
    // awaited.
    const auto killed = killedPids(rsh, 2, 2);
    ASSERT_EQ(killed.size(), 2u) << r.err;
    for (int pid : killed) EXPECT_TRUE(processGone(pid)) << pid;
    EXPECT_TRUE(portFilesLeft(dir).empty());
}

TEST(ClientCommand, OverlongCommandRefusedNotCut) {
    TempDir dir;
    StandInRsh rsh(dir);
    writeData(dir, "fid", varyingFid({16, 4}));
    vltest::writeText(dir.file("servers.txt"), "localhost 1\n");
    // The title alone would fit into 1023 characters; with the rest of the command it does not.
    // The refusal must come before any server starts.
    const auto r = runIn(
        dir, rsh.env() + "vorlund -fn FT -title " + std::string(1000, 'x') + " -nocheckArgs -client servers.txt < fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(vltest::has(r.err, "DAZOvozad Client Error: remote command longer than 1023 characters.\n")) << r.err;
    EXPECT_TRUE(rsh.calls().empty());
    EXPECT_TRUE(portFilesLeft(dir).empty());
}

// A vorlund server started by hand with a port file written here.
class HandStartedServer {
public:
    // The port file has to exist before the server starts, since its name is on the command line
    // and its content names the client. The limit of 300 is 3 seconds.
    HandStartedServer(const TempDir &dir, const std::string &clientAddress)
        : port_(writePortFile(dir, clientAddress)),
          server_({"vorlund", "-server", port_, "-sID", "1", "-buff", "2", "-smt", "300", "-fn", "FT"},
                  dir.file("server.err")) {}
    // The port once the marker is there (-1 if it never comes).
    int port() {
        // Waits up to 600 x 10 ms = 6 seconds. The marker tells that the server has put its port
        // and process id into the file, so reading earlier could find the line written at the
        // start.
        for (int i = 0; i < 600 && !std::filesystem::exists(marker()); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(port_);
        int port = -1, pid = 0;
        in >> port >> pid;
        return port;
    }
    std::string marker() const { return port_ + "."; }
    int finish() { return server_.finish(); }

private:
    // Static because it runs while the members are still being initialised. Its result becomes
    // port_.
    static std::string writePortFile(const TempDir &dir, const std::string &clientAddress) {
        const std::string name = dir.file("pipe1.001");
        // The last word is the address from which the server will accept its client.
        vltest::writeText(name, "pid 1 " + clientAddress + "\n");
        return name;
    }
    // Must stay declared before server_: members are initialised in this order, and starting the
    // server needs the finished port file.
    std::string port_;
    vltest::Spawned server_;
};

// Returns a connected socket for the caller to close, or -1 if the connection fails.
int connectLoopback(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? sock : -1;
}

TEST(ServerMeeting, AcceptsTheClientAddressOnlyAndSendsNoHeader) {
    TempDir dir;
    {
        // A connection from elsewhere is turned away; the server gives up
        // after its time limit.
        HandStartedServer server(dir, "192.0.2.7");
        const int port = server.port();
        ASSERT_GT(port, 0);
        struct stat marker;
        ASSERT_EQ(stat(server.marker().c_str(), &marker), 0);
        // Only the owner may read or write the marker.
        EXPECT_EQ(marker.st_mode & 0777, 0600u);
        const int sock = connectLoopback(port);
        ASSERT_GE(sock, 0);
        // The connection itself succeeds, because the server can judge the peer only after
        // accepting it. The refusal shows as an end of stream without a single byte.
        EXPECT_TRUE(vltest::readAll(sock).empty());
        close(sock);
        EXPECT_EQ(server.finish(), 1);
        const std::string err = vltest::readText(dir.file("server.err"));
        EXPECT_TRUE(vltest::has(err, " Warning: refused connection from 127.0.0.1.\n")) << err;
        EXPECT_TRUE(vltest::has(err, " Error: no connection from the client after 3 seconds.\n")) << err;
        // The second server uses the same port file name. A leftover marker would end its wait at
        // once, before the new port is written.
        std::filesystem::remove(server.marker());
    }
    // From the client's address: the header with its share, the vectors,
    // and back the results alone.
    HandStartedServer server(dir, "127.0.0.1");
    const int sock = connectLoopback(server.port());
    ASSERT_GE(sock, 0);
    DataSet data = varyingFid({16, 6});
    // The header describes 6 rows but gives this server a share of 3, so 2048 + 3 x 128 = 2432
    // bytes are sent. The server must stop at its share, not at the full size.
    data.set(vl::FDPARTITION, 0, 3);
    auto bytes = streamBytes(data);
    bytes.resize(2048 + 3 * 16 * 8);
    ASSERT_EQ(write(sock, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closes the sending side only: the server sees the end of its input while the results can
    // still come back.
    shutdown(sock, SHUT_WR);
    const auto results = vltest::readAll(sock);
    close(sock);
    EXPECT_EQ(server.finish(), 0);

    // The comparison relies on varyingFid giving the same first three rows whether 3 or 6 are
    // asked for.
    writeData(dir, "three", varyingFid({16, 3}));
    RUN_OK(dir, "vorlund -fn FT < three > want");
    const auto want = vltest::readBytes(dir.file("want"));
    // The plain stage writes a header and the server does not, so the first 2048 bytes are
    // skipped.
    EXPECT_EQ(results, std::vector<uint8_t>(want.begin() + 2048, want.end()));
}

}  // namespace
