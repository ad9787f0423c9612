// The socket layer of the pipeline: TCP connections between stages, and the
// client/server form of a stage, in which a client spreads its vectors over
// servers that it starts through the remote shell on the hosts of a server
// list.
//
// The meeting of a client and one server:
//   1. The client creates a port file in the shared directory, exclusively
//      and readable by its owner only, holding "pid <client id> <address>":
//      the address from which it will connect to that server's host.
//   2. It starts "rsh -n <host> <program> -server <port file> -sID <n>
//      -buff <batch> <the stage's other words>", every word quoted for the
//      shell that reads it, and does not wait for it.
//   3. The server reads the client's address, listens on a port chosen by
//      the system, writes "<port> <server id>" into the port file and creates
//      the marker (the port file's name and ".", holding "READY").
//   4. The client waits for the marker, reads the port, deletes both files
//      and connects; the server accepts only a connection from the address
//      in the port file.
// Both waits end after a time limit: -smt polls of 10 milliseconds when
// given, otherwise a minute. After a failure the client kills every server
// that has told its process id.
#pragma once

#include "pipeline/nmraux.h"

namespace vl {

// Connects a TCP stream socket to the port on the named host; 0, or 1 after
// a message.
int nmrConnect(const char *hostName, int port, int *sock);

// Client: reads the server list, then starts and connects every server.
int nmrInitServers(DataInfo *dataInfo, const char *serverListName, const char *pathName);
// Starts the server of slot `serverNumber - 1` and connects to it.
int nmrStartServer(DataInfo *dataInfo, const char *pathName, int serverNumber);

// Server: the meeting with the client named in the port file.
int nmrAcceptClient(const char *portFileName, int *listenSock, int *clientSock, int verbose, int maxTries);

// Socket buffer sizes and keep-alive of a connection; always 0.
int setServerIO(int sock, int64_t sendWords, int64_t receiveWords);

// Client: the vector loop when the vectors go to the servers.
int procDistribute(DataInfo *dataInfo, FuncInfo *funcInfo);
// Whether the client deals its vectors to the servers; otherwise it
// processes them itself and the servers get none.
bool clientDistributes(const DataInfo *dataInfo);

// End of a run: closes the sockets (an orderly close delivers what was
// written), removes a port file still waited for; kills the servers that
// told their process id. Both give 0.
int nmrCloseServers(DataInfo *dataInfo, int orderly);
int nmrKillServers(DataInfo *dataInfo);

// Empties a slot.
void nullServer(ServerInfo *server);

}  // namespace vl
