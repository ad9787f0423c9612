// The client side of a client/server stage: the server list, starting the
// servers, and the loop that deals batches of vectors to them and writes
// the results back in input order.
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "core/memory.h"
#include "core/pipeopen.h"
#include "core/stralloc.h"
#include "core/token.h"
#include "pipeline/dazovozad.h"
#include "pipeline/vorlundio.h"

namespace vl {

namespace {

// One line "host speed" into the next slot; comment lines, lines of other
// word counts and speeds of 0 or less are passed over.
int readServerLine(DataInfo *d, const char *line) {
    if (line[0] == '#' || cntToken(line) != 2) return 0;
    char host[NAME_BUFF_SIZE];
    float speed = 0.0f;
    if (sscanf(line, "%1023s %f", host, &speed) != 2) {
        fprintf(stderr, "DAZOvozad Client Error in Server List.\n");
        return 1;
    }
    if (speed <= 0.0f) return 0;
    // The name becomes the remote shell's host word.
    if (!isHostWord(host)) {
        fprintf(stderr, "DAZOvozad Client Error: bad host name %s in Server List.\n", host);
        return 1;
    }
    if (d->serverCount >= MAX_SERVERS) {
        fprintf(stderr, "DAZOvozad Client Error: more than %d servers in Server List.\n", MAX_SERVERS);
        return 1;
    }
    ServerInfo &server = d->servers[d->serverCount];
    server.hostName = strDup2("sock", host);
    if (!server.hostName) {
        fprintf(stderr, "DAZOvozad Client Name Memory Error.\n");
        return 1;
    }
    server.speed = speed;
    d->serverCount++;
    return 0;
}

int readServerList(DataInfo *d, const char *listName) {
    int lines = 0, error = 0;
    TextLineList text = rdText(listName, &lines, &error);
    if (!text) {
        fprintf(stderr, "DAZOvozad Client Error reading server list %s\n", listName);
        return 1;
    }
    int status = 0;
    for (int i = 0; i < lines && status == 0; i++) status = readServerLine(d, text[i]);
    freeText(text);
    if (status) return status;
    if (d->serverCount == 0) {
        fprintf(stderr, "DAZOvozad Client Error: Null Server List.\n");
        return 1;
    }
    return 0;
}

int sendSlice(DataInfo *d, int serverIndex) {
    const int sock = d->servers[serverIndex].sock;
    const int64_t bytes = int64_t{d->xSize} * 4;
    WaitWindow window;
    if (DataSendB(sock, d->rdata, bytes, d->serverMaxTries, d->serverTimeout) != 0) return 1;
    if (d->quadState == 2 && DataSendB(sock, d->idata, bytes, d->serverMaxTries, d->serverTimeout) != 0) return 1;
    return 0;
}

int receiveSlice(DataInfo *d, int serverIndex) {
    const int sock = d->servers[serverIndex].sock;
    const int64_t bytes = int64_t{d->outSize} * 4;
    WaitWindow window;
    // The servers send in this machine's order: never swapped here.
    if (DataRecvCB(sock, d->rdata, bytes, d->serverMaxTries, d->serverTimeout) == 0 &&
        (d->outQuadState != 2 || DataRecvCB(sock, d->idata, bytes, d->serverMaxTries, d->serverTimeout) == 0))
        return 0;
    perror("Vorlund Client Read Error");
    return 1;
}

// One cycle: a batch to every server, then every batch back in the same
// order. Gives the number of vectors moved, or -1 after a failure.
int64_t distributeCycle(DataInfo *d, FuncInfo *funcInfo) {
    int64_t moved = 0;
    for (int i = 0; i < d->serverCount; i++) {
        const int n = std::min(d->servers[i].partition, d->servers[i].bufferCount);
        for (int k = 0; k < n; k++) {
            if (showSlice(funcInfo, d)) {
                fprintf(stderr, "Vorlund Display Error.\n");
                return -1;
            }
            if (getSlice(d)) {
                fprintf(stderr, "Vorlund Read Error.\n");
                return -1;
            }
            if (sendSlice(d, i)) {
                fprintf(stderr, "Vorlund Send Error.\n");
                return -1;
            }
            d->sliceCode++;
        }
    }
    for (int i = 0; i < d->serverCount; i++) {
        ServerInfo &server = d->servers[i];
        const int n = std::min(server.partition, server.bufferCount);
        for (int k = 0; k < n; k++) {
            if (receiveSlice(d, i)) {
                fprintf(stderr, "Vorlund Receive Error.\n");
                return -1;
            }
            if (pipePutSlice(d)) {
                fprintf(stderr, "Vorlund Write Error.\n");
                return -1;
            }
        }
        server.partition -= n;
        moved += n;
    }
    return moved;
}

}  // namespace

int nmrInitServers(DataInfo *d, const char *serverListName, const char *pathName) {
    if (d->inputBuffCount < 1) d->inputBuffCount = 1;
    if (d->outputBuffCount < 1) d->outputBuffCount = 1;
    if (int status = readServerList(d, serverListName)) return status;

    float slowest = d->servers[0].speed;
    for (int i = 1; i < d->serverCount; i++) slowest = std::min(slowest, d->servers[i].speed);
    for (int i = 0; i < d->serverCount; i++) {
        ServerInfo &server = d->servers[i];
        server.bufferCount = std::max(1, static_cast<int>(d->outputBuffCount * server.speed / slowest));
        if (int status = nmrStartServer(d, pathName, i + 1)) {
            fprintf(stderr, "DAZOvozad Client Error starting server.\n");
            return status;
        }
    }
    return 0;
}

bool clientDistributes(const DataInfo *d) {
    // A stream of unknown length cannot be shared out, and a selected
    // region needs each vector's true position, which a server never sees.
    return d->serverMode == 1 && d->canDistribute && !d->varCount && d->selectMode == 0;
}

int procDistribute(DataInfo *d, FuncInfo *funcInfo) {
    for (int i = 0; i < d->serverCount; i++)
        setServerIO(d->servers[i].sock, int64_t{d->xSize} * d->servers[i].bufferCount * d->quadState,
                    int64_t{d->outSize} * d->servers[i].bufferCount * d->outQuadState);
    // The partitions, not the vectors left to read, tell the end: the input
    // is read in blocks that need not match the batches.
    int64_t left = 0;
    for (int i = 0; i < d->serverCount; i++) left += d->servers[i].partition;
    d->sliceCode = 1;
    while (left > 0) {
        const int64_t moved = distributeCycle(d, funcInfo);
        if (moved < 0) return 1;
        left -= moved;
    }
    return 0;
}

}  // namespace vl
