// The socket layer of the pipeline: connections, the port-file meeting of a
// client and its servers, starting and killing servers through the remote
// shell, and the end of a client or server run.
#include "pipeline/dazovozad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/pipeopen.h"

namespace vl {

namespace {

constexpr int POLL_MSEC = 10;
// A minute of polls when -smt does not set the limit.
constexpr int DEFAULT_POLLS = 6000;
constexpr int MAX_PORT_FILES = 999;
constexpr size_t MAX_COMMAND = NAME_BUFF_SIZE - 1;

int pollLimit(int maxTries) { return maxTries > 0 ? maxTries : DEFAULT_POLLS; }

std::string markerName(const char *portFileName) { return std::string(portFileName) + "."; }

// The port file that a client waits for, among its driver records: removed
// at the end of the run if the wait is cut short (a signal, a failure).
struct PendingPort {
    char name[NAME_BUFF_SIZE] = "";
};

PendingPort &pendingOf(DataInfo *d) { return d->driverRecords.get<PendingPort>(); }

// Also called on the way out after a signal: nothing is allocated here.
void removePortFiles(const char *portFileName) {
    char marker[NAME_BUFF_SIZE + 2];
    snprintf(marker, sizeof marker, "%s.", portFileName);
    unlink(marker);
    unlink(portFileName);
}

// A file of the meeting: created here and now (never an existing file or a
// link), readable by its owner only.
int createExclusive(const char *name, const char *text) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const size_t length = strlen(text);
    const bool written = write(fd, text, length) == static_cast<ssize_t>(length);
    if (close(fd) != 0 || !written) {
        unlink(name);
        return 1;
    }
    return 0;
}

// The address from which this host reaches the named host (no packet is
// sent): the one a connection to it will come from.
int localAddressToward(const char *hostName, char *address, size_t size) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(hostName, "9", &hints, &found) != 0 || !found) return 1;
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const bool ok = probe >= 0 && connect(probe, found->ai_addr, found->ai_addrlen) == 0 &&
                    getsockname(probe, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
                    inet_ntop(AF_INET, &local.sin_addr, address, size) != nullptr;
    if (probe >= 0) close(probe);
    freeaddrinfo(found);
    return ok ? 0 : 1;
}

// Creates the first free port file "<directory>/<prefix><pid>.<nnn>" with
// the client's id and address; 0, or 1 when none can be made.
int uniqName(const char *directory, const char *prefix, const char *clientAddress, char *name) {
    char text[128];
    snprintf(text, sizeof text, "pid %d %s\n", static_cast<int>(getpid()), clientAddress);
    for (int n = 1; n <= MAX_PORT_FILES; n++) {
        if (snprintf(name, NAME_BUFF_SIZE, "%s/%s%d.%03d", directory, prefix, static_cast<int>(getpid()), n) >=
            NAME_BUFF_SIZE)
            return 1;
        const int status = createExclusive(name, text);
        if (status == 0) return 0;
        if (status > 0 || errno != EEXIST) return 1;
    }
    return 1;
}

// Waits for the server's marker, then reads its port and process id and
// removes both files. The wait is one where an ending signal acts at once.
int getPort(const char *portFileName, int *port, int *pid, int maxTries) {
    const std::string marker = markerName(portFileName);
    const int polls = pollLimit(maxTries);
    bool ready = false;
    {
        WaitWindow window;
        for (int i = 0; i < polls && !(ready = fileExists(marker.c_str())); i++) uSleep(POLL_MSEC * 1000);
    }
    if (!ready) {
        fprintf(stderr, "DAZOvozad Client Error: no port from server after %d seconds.\n", polls * POLL_MSEC / 1000);
        removePortFiles(portFileName);
        return 1;
    }
    FILE *fp = fopen(portFileName, "re");
    if (!fp) {
        perror("DAZOvozad Client Error opening port file");
        removePortFiles(portFileName);
        return 1;
    }
    const int got = fscanf(fp, "%d %d", port, pid);
    fclose(fp);
    removePortFiles(portFileName);
    // The id is what a failed run kills: never a group or the init process.
    if (got != 2 || *port < 1 || *port > 65535 || *pid < 2) {
        fprintf(stderr, "DAZOvozad Client Error reading port ID.\n");
        return 1;
    }
    return 0;
}

// The server's half: its port and id into the client's port file, then the
// marker that says they are there.
int putPort(const char *portFileName, int port) {
    const int fd = open(portFileName, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        perror("DAZOvozad Server Error opening port file 1");
        return 1;
    }
    char text[64];
    const int length = snprintf(text, sizeof text, "%d %d\n", port, static_cast<int>(getpid()));
    const bool written = write(fd, text, length) == length;
    if (close(fd) != 0 || !written) {
        perror("DAZOvozad Server Error writing port file 1");
        return 1;
    }
    const int status = createExclusive(markerName(portFileName).c_str(), "READY\n");
    if (status < 0) perror("DAZOvozad Server Error opening port file 2");
    if (status > 0) perror("DAZOvozad Server Error writing port file 2");
    return status != 0 ? 1 : 0;
}

// The address that the client wrote into the port file.
int readClientAddress(const char *portFileName, in_addr *client) {
    FILE *fp = fopen(portFileName, "re");
    int pid = 0;
    char address[64] = "";
    const int got = fp ? fscanf(fp, "pid %d %63s", &pid, address) : 0;
    if (fp) fclose(fp);
    if (got != 2 || inet_pton(AF_INET, address, client) != 1) {
        fprintf(stderr, "DAZOvozad Server Error reading port file %s\n", portFileName);
        return 1;
    }
    return 0;
}

// Waits for a connection from the client's address; others are turned away.
int acceptFrom(int listenSock, const in_addr &client, int maxTries, const char *host) {
    const int polls = pollLimit(maxTries);
    for (int i = 0; i < polls; i++) {
        pollfd ready{listenSock, POLLIN, 0};
        if (poll(&ready, 1, POLL_MSEC) != 1) continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int sock = accept4(listenSock, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        if (sock < 0) continue;
        if (peer.sin_family == AF_INET && peer.sin_addr.s_addr == client.s_addr) return sock;
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        fprintf(stderr, "DAZOvozad Server %s Warning: refused connection from %s.\n", host, address);
        close(sock);
    }
    fprintf(stderr, "DAZOvozad Server %s Error: no connection from the client after %d seconds.\n", host,
            polls * POLL_MSEC / 1000);
    return -1;
}

void ownHostName(char *host, size_t size) {
    if (gethostname(host, size) != 0) snprintf(host, size, "?");
    host[size - 1] = '\0';
}

// The command line that runs a command on a host through the remote shell
// without waiting for it; its output goes to standard error, as standard
// output carries only the stream. 1 after a message when it is too long.
int remoteLine(const char *host, const std::string &remoteCommand, std::string *line) {
    *line = "rsh -n " + shQuote(host) + " " + shQuote(remoteCommand) + " >&2 &";
    if (line->size() <= MAX_COMMAND) return 0;
    fprintf(stderr, "DAZOvozad Client Error: remote command longer than %zu characters.\n", MAX_COMMAND);
    return 1;
}

int runLine(const std::string &line) {
    fflush(nullptr);
    return system(line.c_str());
}

// Words of the stage that a server does not get: its input and output are
// the client's connection, and its blocks are the batch size.
bool droppedWithValue(const char *word) {
    for (const char *flag : {"-in", "-out", "-buff", "-ibuff", "-obuff", "-client", "-inHdr", "-outHdr"})
        if (strcmp(word, flag) == 0) return true;
    return false;
}

bool droppedAlone(const char *word) {
    for (const char *flag : {"-inSwap", "-outSwap", "-noRd", "-noWr", "-inPlace"})
        if (strcmp(word, flag) == 0) return true;
    return false;
}

std::string serverCommand(const DataInfo *d, const char *portFileName, int serverNumber, int bufferCount) {
    std::string command = shQuote(d->argList[0]) + " -server " + shQuote(portFileName) + " -sID " +
                          std::to_string(serverNumber) + " -buff " + std::to_string(bufferCount);
    for (int i = 1; i < d->allArgCount; i++) {
        const char *word = d->argList[i];
        if (droppedWithValue(word)) {
            i++;
            continue;
        }
        if (droppedAlone(word)) continue;
        command += ' ';
        command += shQuote(word);
    }
    return command;
}

}  // namespace

int nmrConnect(const char *hostName, int port, int *sock) {
    *sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*sock < 0) {
        perror("DAZOvozad Client Error opening socket");
        return 1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(hostName, std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        fprintf(stderr, "DAZOvozad Client Error finding host %s\n", hostName);
        close(*sock);
        *sock = -1;
        return 1;
    }
    const int status = connect(*sock, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (status != 0) {
        perror("DAZOvozad Client Error connecting to socket");
        close(*sock);
        *sock = -1;
        return 1;
    }
    linger noLinger{1, 0};
    setsockopt(*sock, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    return 0;
}

int nmrStartServer(DataInfo *d, const char *pathName, int serverNumber) {
    ServerInfo &server = d->servers[serverNumber - 1];
    char clientAddress[INET_ADDRSTRLEN];
    if (localAddressToward(server.hostName, clientAddress, sizeof clientAddress)) {
        fprintf(stderr, "DAZOvozad Client Error finding host %s\n", server.hostName);
        return 1;
    }
    PendingPort &pending = pendingOf(d);
    if (uniqName(pathName, "pipe", clientAddress, pending.name)) {
        pending.name[0] = '\0';
        fprintf(stderr, "DAZOvozad Client Error finding unique port file.\n");
        return 1;
    }

    if (d->debugLevel) fprintf(stderr, "DAZOvozad Client starting server %s.\n", server.hostName);
    std::string line;
    int status = remoteLine(server.hostName, serverCommand(d, pending.name, serverNumber, server.bufferCount), &line);
    if (status == 0) {
        if (d->debugLevel > 2) fprintf(stderr, " Command: %s\n", line.c_str());
        if ((status = runLine(line)) != 0) perror("DAZOvozad Client Error starting shell");
    }
    if (status != 0) {
        removePortFiles(pending.name);
        pending.name[0] = '\0';
        return status;
    }

    int port = 0;
    const int portStatus = getPort(pending.name, &port, &server.pid, d->serverMaxTries);
    if (portStatus) {
        server.pid = -1;
        fprintf(stderr, "DAZOvozad Client Error reading port file %s\n", pending.name);
        pending.name[0] = '\0';
        return portStatus;
    }
    pending.name[0] = '\0';
    if (d->debugLevel) fprintf(stderr, "DAZOvozad Client assigned port %d.\n", port);

    if (nmrConnect(server.hostName, port, &server.sock)) {
        fprintf(stderr, "DAZOvozad Client Error connecting to server %s\n", server.hostName);
        return 1;
    }
    if (d->debugLevel) fprintf(stderr, "DAZOvozad Client connected on port %d.\n\n", port);
    return 0;
}

int nmrAcceptClient(const char *portFileName, int *listenSock, int *clientSock, int verbose, int maxTries) {
    *listenSock = *clientSock = -1;
    char host[256];
    ownHostName(host, sizeof host);
    if (verbose) fprintf(stderr, "DAZOvozad Server %s initializing.\n", host);

    in_addr client{};
    if (readClientAddress(portFileName, &client)) return 1;

    *listenSock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*listenSock < 0) {
        perror("DAZOvozad Server Error opening socket");
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(*listenSock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        perror("DAZOvozad Server Error binding to socket");
        return 1;
    }
    socklen_t length = sizeof address;
    if (getsockname(*listenSock, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        perror("DAZOvozad Server Error getting socket name");
        return 1;
    }
    // Listening before the port is told: the client connects as soon as it
    // reads it.
    if (listen(*listenSock, 1) != 0) {
        perror("DAZOvozad Server Error listening on socket");
        return 1;
    }
    if (putPort(portFileName, ntohs(address.sin_port))) {
        fprintf(stderr, "DAZOvozad Server Error writing port number.\n");
        return 1;
    }

    {
        WaitWindow window;
        *clientSock = acceptFrom(*listenSock, client, maxTries, host);
    }
    if (*clientSock < 0) return 1;
    if (verbose) fprintf(stderr, "DAZOvozad Server %s accepted connection.\n", host);
    linger noLinger{1, 0};
    if (setsockopt(*listenSock, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0)
        perror("DAZOvozad Server Warning setting SO_LINGER");
    return 0;
}

int setServerIO(int sock, int64_t sendWords, int64_t receiveWords) {
    const int on = 1;
    if (setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        perror("DAZOvozad Client Warning setting SO_KEEPALIVE");
    // Each side waits for the other's batch: a batch's tail must not wait
    // for the acknowledgement of its head.
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        perror("DAZOvozad Client Warning setting TCP_NODELAY");
    const int sendBytes = static_cast<int>(std::min<int64_t>(4 * sendWords, 1 << 30));
    if (setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes) != 0)
        perror("DAZOvozad Client Warning setting SO_SNDBUF");
    const int receiveBytes = static_cast<int>(std::min<int64_t>(4 * receiveWords, 1 << 30));
    if (setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes) != 0)
        perror("DAZOvozad Client Warning setting SO_RCVBUF");
    return 0;
}

int nmrCloseServers(DataInfo *d, int orderly) {
    char host[256];
    ownHostName(host, sizeof host);
    if (d->serverMode == 2 && d->verboseLevel)
        fprintf(stderr, "DAZOvozad Server %s waiting to close connection.\n", host);
    if (d->listenSock >= 0) close(d->listenSock);
    d->listenSock = -1;
    if (d->clientSock >= 0) {
        if (!orderly) {
            linger off{0, 0};
            setsockopt(d->clientSock, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        }
        close(d->clientSock);
        d->clientSock = -1;
        if (d->verboseLevel) fprintf(stderr, "DAZOvozad Server %s closed connection.\n", host);
    }
    for (int i = 0; i < d->serverCount; i++) {
        if (d->servers[i].sock >= 0) close(d->servers[i].sock);
        d->servers[i].sock = -1;
    }
    if (d->serverMode == 1) {
        PendingPort &pending = pendingOf(d);
        if (pending.name[0]) removePortFiles(pending.name);
        pending.name[0] = '\0';
    }
    return 0;
}

int nmrKillServers(DataInfo *d) {
    for (int i = 0; i < d->serverCount; i++) {
        ServerInfo &server = d->servers[i];
        if (!server.hostName) continue;
        std::string line;
        if (server.pid >= 0 && remoteLine(server.hostName, "kill -9 " + std::to_string(server.pid), &line) == 0) {
            if (d->verboseLevel > 2) fprintf(stderr, "DAZOvozad Kill Command: %s\n", line.c_str());
            runLine(line);
        }
        unAlloc64("sock", server.hostName, static_cast<int64_t>(strlen(server.hostName)) + 1);
        nullServer(&server);
    }
    return 0;
}

void nullServer(ServerInfo *server) { *server = ServerInfo{}; }

}  // namespace vl
