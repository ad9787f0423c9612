// Server lists: the hosts (with speeds and optional commands) over which a
// plane series is processed in parallel, the share of planes each slot
// takes, and this instance's own slot.
#pragma once

namespace vl::serverlist {

// Slots in the tables of the programs that read server lists.
constexpr int MAX_SERVERS = 64;

// One line of a server list. The process and socket fields belong to the
// pipeline client's use of the same record; this module only clears the
// process id.
struct ServerInfo {
    char *hostName = nullptr;  // tallied under "server"
    char *command = nullptr;   // words from the third on, or none
    int cpu = 0;               // earlier slots with the same host name
    int pid = 0;
    int sock = 0;
    int partition = 0;   // units (planes) given to this slot
    int capacity = 0;    // vectors per exchange
    float speed = 0.0f;  // above 0 in a filled slot
};

// Empties the table and reads the list file into it; an empty name reads
// nothing. 0, or non-zero after a message (the slots read so far stay
// filled and counted).
int rdServers(const char *listName, ServerInfo *table, int tableSize, int *count);

// Empties one slot without freeing anything; the socket is left alone.
int nullServer(ServerInfo *server);

// Vectors per exchange in proportion to speed, the slowest slot taking
// bufferCount; 0, or 1 when no speed is positive.
int setCapacity(ServerInfo *table, int count, int bufferCount);

// Shares `total` units among the slots in proportion to their speeds, the
// first slot taking what truncation leaves over; 0 or 1.
int setPartition(ServerInfo *table, int count, int total);

// Index of the slot of `hostName` (this machine when null) and `cpu`;
// 0, or 1 without a message when there is none.
int getServerLoc(const ServerInfo *table, int count, const char *hostName, int cpu, int *location, int verbose);

// The 1-based first and last unit of the slot at `location`.
int getServerRange(const ServerInfo *table, int location, int *first, int *last);

// One line per filled slot on standard error.
int showServers(const ServerInfo *table, int count);

// Frees the texts of the filled slots and empties them.
int freeServers(ServerInfo *table, int count);

}  // namespace vl::serverlist
