// The display's own small TCP helpers: a listening socket on a free port,
// accepting one client with an optional time-out, connecting to a host and
// port, and telling sockets from other descriptors.
#pragma once

namespace vl {

// A listening IPv4 socket on a port the system picks. Both places are -1
// until it succeeds; 0 done, non-zero on failure.
int sockCreate(int *sock, int *port);

// Listens (backlog 4) and accepts one client. A positive time-out (µs)
// waits for a client before each accept: the time-out itself up to one
// second, its whole seconds above that. 0 accepted, -1 time-out.
int sockListen(int sock, int *client, int timeOutUsec);

// Connects to the host's port. 0 done, 1 on failure.
int sockConnect(const char *host, int port, int *sock);

// 1 an open socket, 0 not a socket (or negative), -1 status unreadable.
int isSock(int fd);

}  // namespace vl
