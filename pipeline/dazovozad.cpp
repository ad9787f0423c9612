// The socket layer of the pipeline: TCP connections between stages.
#include "pipeline/dazovozad.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vl {

int nmrConnect(const char *hostName, int port, int *sock) {
    *sock = socket(AF_INET, SOCK_STREAM, 0);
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

}  // namespace vl
