// TCP helpers of the display.
#include "display/sockio.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/inquire.h"

namespace vl {

namespace {

// Lingering on with a time of 0 makes close drop unsent data and reset the connection instead of
// shutting it down in order.
int lingerOff(int sock) {
    struct linger l = {1, 0};
    return setsockopt(sock, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace

// Binds a socket without listening yet; sockListen does that. Both outputs stay -1 on failure, and
// on success the caller owns the socket.
int sockCreate(int *sock, int *port) {
    *sock = -1;
    *port = -1;
    char host[256];
    if (int status = gethostname(host, sizeof host)) {
        fprintf(stderr, "SockIO Error Getting Host Name.\n");
        return status;
    }
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        perror("SockIO Error opening socket");
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free port, which getsockname then reads back for the caller.
    address.sin_port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        perror("SockIO Error binding to socket");
        close(s);
        return 1;
    }
    socklen_t length = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) < 0) {
        perror("SockIO Error getting socket name");
        close(s);
        return 1;
    }
    *sock = s;
    *port = ntohs(address.sin_port);
    return 0;
}

// Waits for one client. A timeout of 0 or less skips select and blocks in accept; a timeout that
// runs out returns -1 with the client left at -1.
int sockListen(int sock, int *client, int timeOutUsec) {
    *client = -1;
    listen(sock, 4);
    for (;;) {
        if (timeOutUsec > 0) {
            fd_set readable;
            FD_ZERO(&readable);
            // select only handles descriptors below FD_SETSIZE.
            FD_SET(sock, &readable);
            timeval wait{};
            if (timeOutUsec <= 1000000) {
                wait.tv_usec = timeOutUsec;
                // tv_usec has to stay below 1000000, so exactly one second goes into the seconds
                // field.
                if (timeOutUsec == 1000000) wait = {1, 0};
            } else {
                wait.tv_sec = timeOutUsec / 1000000;
            }
            int n = select(sock + 1, &readable, nullptr, nullptr, &wait);
            if (n == 0) return -1;
            if (n < 0 && errno != EINTR) return -1;
            // A signal restarts the wait with the full timeout.
            if (n < 0) continue;
        }
        int c = accept(sock, nullptr, nullptr);
        if (c >= 0) {
            *client = c;
            break;
        }
        usleep(10000);
    }
    if (lingerOff(sock) < 0) perror("SockIO Server Warning setting SO_LINGER");
    return 0;
}

int sockConnect(const char *host, int port, int *sock) {
    *sock = -1;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        perror("SockIO Client Error opening socket");
        return 1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        fprintf(stderr, "SockIO Client Error finding host %s\n", host);
        close(s);
        return 1;
    }
    sockaddr_in address{};
    // The AF_INET hint ensures an IPv4 address of this size. Only the first result is tried, and
    // it is copied before the list is freed.
    memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    // The lookup named no service, so the port must be filled in here, in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        perror("SockIO Client Error connecting to socket");
        close(s);
        return 1;
    }
    lingerOff(s);
    *sock = s;
    return 0;
}

// Returns -1 when the descriptor can't be examined, so callers should compare with 1 rather than
// test for nonzero.
int isSock(int fd) {
    if (fd < 0) return 0;
    struct stat status;
    if (safe_fstat(fd, &status) != 0) return -1;
    return S_ISSOCK(status.st_mode) ? 1 : 0;
}

}  // namespace vl
