/*
 * Reads a list of hosts and speeds into the caller's table and divides work among the slots by
 * speed. rdServers empties the table and turns each usable line into a slot, whose texts are heap
 * copies that freeServers gives back. setCapacity and setPartition derive the slots' shares from
 * the speeds; getServerRange adds up partitions, so setPartition has to run before it.
 * getServerLoc looks a slot up by host name and the duplicate number that rdServers assigned.
 */
#include "convert/servlist.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/stralloc.h"

namespace vl::serverlist {

namespace {

constexpr const char *TAG = "server";
constexpr size_t NAME_LIMIT = 1023;

char *copyText(const std::string &text) {
    char *copy = charMalloc64(TAG, static_cast<int64_t>(text.size()) + 1);
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void releaseText(char *&text) {
    // The size to give back is worked out from the text itself, so a copied text must keep its
    // length until it is released.
    if (text) unAlloc64(TAG, text, static_cast<int64_t>(std::strlen(text)) + 1);
    text = nullptr;
}

std::vector<std::string> splitWords(const char *line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The speed word read as a number the way "%f" reads it: a numeric prefix
// is enough, none at all is an error.
bool readSpeed(const std::string &word, float *speed) {
    char *end = nullptr;
    *speed = std::strtof(word.c_str(), &end);
    return end != word.c_str();
}

// Fills one slot from a line of two or more words; 0, or 1 after a message.
int fillSlot(ServerInfo *slot, const std::vector<std::string> &words, float speed) {
    slot->hostName = copyText(words[0]);
    if (!slot->hostName) {
        std::fprintf(stderr, "Server Name Memory Error.\n");
        return 1;
    }
    slot->speed = speed;
    // With two words the slot keeps the null command that rdServers gave it. Longer commands are
    // joined again with single spaces, so runs of blanks inside them are lost.
    if (words.size() < 3) return 0;
    std::string command = words[2];
    for (size_t i = 3; i < words.size(); i++) command += " " + words[i];
    slot->command = copyText(command);
    if (!slot->command) {
        std::fprintf(stderr, "Server Command Memory Error.\n");
        return 1;
    }
    return 0;
}

// Reads the lines into the table; 0, or non-zero after a message.
int readLines(char **lines, ServerInfo *table, int tableSize, int *count) {
    for (char **line = lines; *line; line++) {
        // Only a # in the first column marks a comment. An indented "# old" is split into two
        // words, and "old" then fails as a speed and ends the read.
        if ((*line)[0] == '#') continue;
        std::vector<std::string> words = splitWords(*line);
        if (words.size() < 2) continue;
        float speed = 0.0f;
        if (words[0].size() > NAME_LIMIT || !readSpeed(words[1], &speed)) {
            std::fprintf(stderr, "Server Error in Server List.\n");
            return 1;
        }
        // A speed of zero or below takes a host out of use without an error; written this way the
        // test also drops a NaN, which strtof accepts.
        if (!(speed > 0.0f)) continue;
        int status = fillSlot(&table[*count], words, speed);
        // A slot whose host name was copied counts even if its command failed, so that
        // freeServers, which goes by the count, still reaches that name.
        if (table[*count].hostName) (*count)++;
        if (status) return status;
        if (*count >= tableSize) {
            std::fprintf(stderr, "Server Error in List Length.\n");
            return 1;
        }
    }
    if (*count == 0) {
        std::fprintf(stderr, "Server Error: Null Server List.\n");
        return 1;
    }
    return 0;
}

}  // namespace

int nullServer(ServerInfo *server) {
    server->hostName = nullptr;
    server->command = nullptr;
    server->cpu = 0;
    server->pid = 0;
    server->partition = 0;
    server->capacity = 0;
    server->speed = 0.0f;
    return 0;
}

int rdServers(const char *listName, ServerInfo *table, int tableSize, int *count) {
    for (int i = 0; i < tableSize; i++) nullServer(&table[i]);
    *count = 0;
    if (!listName || !*listName) return 0;

    int lineCount = 0, error = 0;
    char **lines = rdText(listName, &lineCount, &error);
    if (!lines || error) {
        std::fprintf(stderr, "Server Error reading server list %s\n", listName);
        if (lines) vl::freeText(lines);
        return error ? error : 1;
    }
    int status = readLines(lines, table, tableSize, count);
    vl::freeText(lines);

    // Numbers repeated hosts: the names a, b, a, a get cpu 0, 0, 1, 2. This also runs after a
    // failed read, for the slots filled so far.
    for (int j = 0; j < *count; j++)
        for (int i = 0; i < j; i++)
            if (std::strcmp(table[i].hostName, table[j].hostName) == 0) table[j].cpu++;
    return status;
}

int setCapacity(ServerInfo *table, int count, int bufferCount) {
    // Slot 0 is read before any test, so count must be at least 1.
    float slowest = table[0].speed;
    for (int i = 1; i < count; i++)
        if (table[i].speed < slowest) slowest = table[i].speed;
    if (!(slowest > 0.0f)) {
        std::fprintf(stderr, "Server Error in Server Speeds.\n");
        return 1;
    }
    for (int i = 0; i < count; i++) {
        // With speeds 2 and 5 and a bufferCount of 4, slowest is 2 and the capacities are 4 and
        // 10.
        int capacity = static_cast<int>(table[i].speed * static_cast<float>(bufferCount) / slowest);
        table[i].capacity = capacity < 1 ? 1 : capacity;
    }
    return 0;
}

int setPartition(ServerInfo *table, int count, int total) {
    float sum = 0.0f;
    for (int i = 0; i < count; i++) sum += table[i].speed;
    if (count < 1 || !(sum > 0.0f)) {
        std::fprintf(stderr, "Server Error in Server Speeds.\n");
        return 1;
    }
    int given = 0;
    for (int i = 0; i < count; i++) {
        table[i].partition = static_cast<int>(table[i].speed * static_cast<float>(total) / sum);
        given += table[i].partition;
    }
    // Three equal speeds sharing 10 get 3 each, and the missing 1 makes the first share 4. Float
    // rounding of large totals can also give out too much, which makes the difference negative,
    // hence the test below.
    table[0].partition += total - given;
    if (table[0].partition < 0) {
        std::fprintf(stderr, "Server Error adjusting partitions.\n");
        return 1;
    }
    return 0;
}

int getServerLoc(const ServerInfo *table, int count, const char *hostName, int cpu, int *location, int verbose) {
    char thisHost[NAME_LIMIT + 1] = "";
    if (!hostName) {
        gethostname(thisHost, NAME_LIMIT);
        // POSIX leaves it open whether a truncated name is terminated, so the last byte is set
        // here.
        thisHost[NAME_LIMIT] = '\0';
        hostName = thisHost;
    }
    if (verbose) std::fprintf(stderr, "Searching for host %s CPU %d:\n", hostName, cpu);
    for (int i = 0; i < count; i++) {
        if (verbose) std::fprintf(stderr, " Testing host %s CPU %d:\n", table[i].hostName, table[i].cpu);
        if (std::strcmp(table[i].hostName, hostName) == 0 && table[i].cpu == cpu) {
            *location = i;
            if (verbose) std::fprintf(stderr, " Identified host %s CPU %d at Location %d:\n", hostName, cpu, i);
            return 0;
        }
    }
    return 1;
}

int getServerRange(const ServerInfo *table, int location, int *first, int *last) {
    if (location < 0) {
        *last = 0;
        return 0;
    }
    int start = 1;
    // Partitions 4, 3, 3 give the slot at location 1 the units 5 to 7. A partition of 0 puts the
    // last unit one below the first, an empty range.
    for (int i = 0; i < location; i++) start += table[i].partition;
    *first = start;
    *last = start - 1 + table[location].partition;
    return 0;
}

int showServers(const ServerInfo *table, int count) {
    for (int i = 0; i < count; i++)
        std::fprintf(stderr, "Host %2d: %10s CPU=%d Partition=%d Speed=%g\n", i + 1, table[i].hostName, table[i].cpu,
                     table[i].partition, table[i].speed);
    return 0;
}

int freeServers(ServerInfo *table, int count) {
    for (int i = 0; i < count; i++) {
        releaseText(table[i].hostName);
        releaseText(table[i].command);
        nullServer(&table[i]);
    }
    return 0;
}

}  // namespace vl::serverlist
