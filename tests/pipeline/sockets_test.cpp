// A stage reading and writing TCP connections on its own host: the
// identification bytes, then the stream in and out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "spawned.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// The stage connects to its own host name; the test only listens on the
// loopback address, so it runs only where the host name is a loopback name.
bool hostIsLoopback() {
    char host[256];
    if (gethostname(host, sizeof host) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    const uint32_t address = ntohl(reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return (address >> 24) == 127;
}

class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 2), 0);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    // A connection, or -1 when none comes within a minute.
    int accept() {
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, 60000) == 1 ? ::accept(fd_, nullptr, nullptr) : -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

const Shape shape{8, 3, 1, true};

TEST(Sockets, SharedConnectionCarriesBothWays) {
    if (!hostIsLoopback()) GTEST_SKIP() << "the host name is not a loopback name";
    Listener listener;
    const std::string port = std::to_string(listener.port());
    Spawned stage({"vorlund", "-fn", "NULL", "-inSock", port, "-outSock", port});
    const int conn = listener.accept();
    ASSERT_GE(conn, 0);
    // The two bytes may come in two pieces.
    char identity[2] = {};
    ASSERT_EQ(read(conn, identity, 1), 1);
    ASSERT_EQ(read(conn, identity + 1, 1), 1);
    EXPECT_EQ(std::string(identity, 2), "br");

    const auto stream = makeStream(shape);
    ASSERT_EQ(write(conn, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    const auto out = readAll(conn);
    close(conn);
    EXPECT_EQ(stage.finish(), 0);
    EXPECT_EQ(afterHeader(out), dataOf(shape));
}

TEST(Sockets, SeparateInputAndOutputConnections) {
    if (!hostIsLoopback()) GTEST_SKIP() << "the host name is not a loopback name";
    Listener in, out;
    Spawned stage(
        {"vorlund", "-fn", "NULL", "-inSock", std::to_string(in.port()), "-outSock", std::to_string(out.port())});
    const int inConn = in.accept();
    const int outConn = out.accept();
    ASSERT_GE(inConn, 0);
    ASSERT_GE(outConn, 0);
    char identity = 0;
    ASSERT_EQ(read(inConn, &identity, 1), 1);
    EXPECT_EQ(identity, 'w');
    ASSERT_EQ(read(outConn, &identity, 1), 1);
    EXPECT_EQ(identity, 'r');

    const auto stream = makeStream(shape);
    ASSERT_EQ(write(inConn, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    const auto received = readAll(outConn);
    close(inConn);
    close(outConn);
    EXPECT_EQ(stage.finish(), 0);
    EXPECT_EQ(afterHeader(received), dataOf(shape));
}

}  // namespace
