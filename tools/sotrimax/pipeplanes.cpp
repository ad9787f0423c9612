/*
 * Settles the plane range to write, from this host's share of a server list or from the limits the
 * caller passes in. With a list name, the table is read, the total partitioned, this host's entry
 * found and its range taken, each step running only if the one before succeeded. A failure there
 * returns at once; otherwise the limits are filled in, clamped and put in order.
 */
#include <cstdio>

#include "convert/servlist.h"
#include "sotrimax.h"

namespace vl {

namespace {

// This host's share of `total` units under the server list.
int serverShare(const char *listName, int cpu, int *first, int *last, int total, int debug) {
    using namespace serverlist;
    ServerInfo table[MAX_SERVERS];
    int count = 0;
    int status = rdServers(listName, table, MAX_SERVERS, &count);
    if (status) {
        std::fprintf(stderr, "Sotrimax Error reading server list.\n");
    } else if ((status = setPartition(table, count, total))) {
        std::fprintf(stderr, "Sotrimax Error setting partitions.\n");
    } else {
        int location = -1;
        if ((status = getServerLoc(table, count, nullptr, cpu, &location, debug != 0))) {
            std::fprintf(stderr, "Sotrimax Error finding server entry.\n");
        } else if ((status = getServerRange(table, location, first, last))) {
            std::fprintf(stderr, "Sotrimax Error finding server range.\n");
        } else if (debug) {
            showServers(table, count);
        }
    }
    freeServers(table, count);
    return status;
}

}  // namespace

int getPipePlanes(const char *listName, int cpu, int *first, int *last, int total, int verbose, int debug) {
    if (listName && *listName) {
        int status = serverShare(listName, cpu, first, last, total, debug);
        if (status) return status;
    }
    // Zero means a limit was not given: with total 64, 0 and 0 become 1 and 64.
    if (*first == 0) *first = 1;
    if (*last == 0) *last = total;
    auto clamp = [total](int v) { return v < 1 ? 1 : (v > total ? total : v); };
    *first = clamp(*first);
    *last = clamp(*last);
    // The swap follows the clamp, so 90 and 10 with total 64 end as 10 and 64.
    if (*last < *first) {
        int t = *first;
        *first = *last;
        *last = t;
    }
    if (verbose) std::fprintf(stderr, "Sotrimax Partition: Plane %d to %d of %d\n", *first, *last, total);
    return 0;
}

}  // namespace vl
