// The socket layer of the pipeline: TCP connections between stages.
#pragma once

namespace vl {

// Connects a TCP stream socket to the port on the named host; 0, or 1 after
// a message.
int nmrConnect(const char *hostName, int port, int *sock);

}  // namespace vl
