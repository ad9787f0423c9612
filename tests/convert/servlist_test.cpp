// Server lists: reading, CPU numbers, the share of planes per slot and the
// search for this host's slot.
#include <gtest/gtest.h>

#include <string>

#include "convert/servlist.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;
using namespace vl::serverlist;

namespace {

// A table read from list text; frees its texts at scope end.
struct Table {
    ServerInfo slots[MAX_SERVERS];
    int count = 0;
    int status = 0;
    std::string err;

    // The list file lasts only as long as the constructor, while the slots are used until the end
    // of the test. The size argument is just the limit told to rdServers; the array itself always
    // has MAX_SERVERS slots.
    explicit Table(const std::string &text, int size = MAX_SERVERS) {
        TempDir dir;
        writeText(dir.file("list"), text);
        testing::internal::CaptureStderr();
        status = rdServers(dir.file("list").c_str(), slots, size, &count);
        err = testing::internal::GetCapturedStderr();
    }
    // A failed read sets the count too, so the entries read before the error are also given back.
    ~Table() { freeServers(slots, count); }
};

}  // namespace

TEST(ServerList, ReadsHostsSpeedsCommandsAndCpuNumbers) {
    Table t(
        "# hosts for the run\n"
        "hostA   2.5   csh    -f   run.com\n"
        "lonely\n"
        "hostB 0\n"
        "hostC -1 skipped\n"
        "hostA 1\n"
        "hostB 3\n"
        "hostA 1 x\n");
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_EQ(t.count, 4);
    // The comment, the host without a speed and the speeds of zero or below take no slot. Runs of
    // blanks in a command shrink to one. The CPU number counts the earlier kept slots of the same
    // host, so hostA gets 0, 1 and 2 despite the hostB between them, and the skipped hostB line
    // leaves the later one at 0.
    const struct {
        const char *host;
        float speed;
        const char *command;
        int cpu;
    } expected[] = {
        {"hostA", 2.5f, "csh -f run.com", 0}, {"hostA", 1, nullptr, 1}, {"hostB", 3, nullptr, 0}, {"hostA", 1, "x", 2}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(t.slots[i].hostName, expected[i].host);
        EXPECT_EQ(t.slots[i].speed, expected[i].speed);
        // A line without a command leaves a null pointer, not an empty text.
        if (expected[i].command)
            EXPECT_STREQ(t.slots[i].command, expected[i].command);
        else
            EXPECT_EQ(t.slots[i].command, nullptr);
        EXPECT_EQ(t.slots[i].cpu, expected[i].cpu);
    }
}

TEST(ServerList, RefusesBadLists) {
    const struct {
        const char *name;
        std::string text;
        const char *message;
        // Entries accepted before the faulty line stay counted: hostA is slot 0 when the speed of
        // hostB cannot be read, so the count is 1.
        int count;
    } cases[] = {
        {"nothing usable", "# only\none\nhostA 0\nhostB -2\n", "Server Error: Null Server List.\n", 0},
        {"speed not a number", "hostA 1\nhostB fast\n", "Server Error in Server List.\n", 1},
        {"host word too long", std::string(1024, 'h') + " 1\n", "Server Error in Server List.\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Table t(c.text);
        EXPECT_NE(t.status, 0);
        EXPECT_EQ(t.err, c.message);
        EXPECT_EQ(t.count, c.count);
    }

    ServerInfo slots[4];
    // Starts away from zero, so that the check below proves the failing call resets it.
    int count = 7;
    testing::internal::CaptureStderr();
    EXPECT_NE(rdServers("/nonexistent/servers", slots, 4, &count), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Server Error reading server list /nonexistent/servers\n");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rdServers("", slots, 4, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(ServerList, TableHoldsOneSlotLessThanItsSize) {
    std::string lines;
    for (int i = 0; i < 3; i++) lines += "host" + std::to_string(i) + " 1\n";
    Table fits(lines, 4);
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(fits.count, 3);
    // The fourth host is counted before the call fails, so the count is 4 here although only three
    // hosts fit.
    Table full(lines + "host3 1\n", 4);
    EXPECT_NE(full.status, 0);
    EXPECT_EQ(full.err, "Server Error in List Length.\n");
    EXPECT_EQ(full.count, 4);
}

TEST(ServerList, PartitionsUnitsBySpeed) {
    // The exact shares of 10 units at speeds 1, 1 and 2 are 2.5, 2.5 and 5; they become 3, 2 and
    // 5, so the total is kept. Ranges count from 1 and include both ends, and an empty share reads
    // as 1 to 0.
    const struct {
        std::vector<float> speeds;
        int total;
        std::vector<int> partitions;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {{1, 1, 2}, 10, {3, 2, 5}, {{1, 3}, {4, 5}, {6, 10}}},
        {{7}, 7, {7}, {{1, 7}}},
        {{1, 2, 3}, 0, {0, 0, 0}, {{1, 0}, {1, 0}, {1, 0}}},
        {{1, 1}, 64, {32, 32}, {{1, 32}, {33, 64}}},
        {{0.3f, 0.3f, 0.3f}, 100, {34, 33, 33}, {{1, 34}, {35, 67}, {68, 100}}},
    };
    for (const auto &c : cases) {
        ServerInfo slots[MAX_SERVERS];
        const int n = static_cast<int>(c.speeds.size());
        for (int i = 0; i < n; i++) slots[i].speed = c.speeds[i];
        ASSERT_EQ(setPartition(slots, n, c.total), 0);
        int sum = 0;
        for (int i = 0; i < n; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i].partition, c.partitions[i]);
            int first = -1, last = -1;
            // The range follows from the partitions, so setPartition has to come first. In the
            // first case slot 1 starts after the 3 units of slot 0, at 4, and its 2 units end at
            // 5.
            getServerRange(slots, i, &first, &last);
            EXPECT_EQ(first, c.ranges[i].first);
            EXPECT_EQ(last, c.ranges[i].second);
            sum += slots[i].partition;
        }
        EXPECT_EQ(sum, c.total);
    }

    ServerInfo none[2];
    testing::internal::CaptureStderr();
    EXPECT_NE(setPartition(none, 0, 5), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Server Error in Server Speeds.\n");
}

// The slowest slot, at 0.5, gets the 4 buffers. Speed 2 is four times as fast and gets 16, while
// speed 0.6 would get 4.8 and is cut to 4. With no buffers the slowest slot still gets a capacity
// of 1.
TEST(ServerList, CapacityFollowsSpeedWithTheSlowestAtTheBufferCount) {
    ServerInfo slots[3];
    const float speeds[] = {2, 0.5f, 0.6f};
    for (int i = 0; i < 3; i++) slots[i].speed = speeds[i];
    ASSERT_EQ(setCapacity(slots, 3, 4), 0);
    EXPECT_EQ(slots[0].capacity, 16);
    EXPECT_EQ(slots[1].capacity, 4);
    EXPECT_EQ(slots[2].capacity, 4);
    ASSERT_EQ(setCapacity(slots, 3, 0), 0);
    EXPECT_EQ(slots[1].capacity, 1);
}

TEST(ServerList, FindsThisHostByNameAndCpu) {
    const std::string me = thisHost();
    Table t("other 1\n" + me + " 1\n" + me + " 1\n");
    ASSERT_EQ(t.status, 0) << t.err;
    int location = -1;
    // A null host name stands for this machine. Its two slots have CPU numbers 0 and 1, so CPU 1
    // is at location 2.
    EXPECT_EQ(getServerLoc(t.slots, t.count, nullptr, 1, &location, 0), 0);
    EXPECT_EQ(location, 2);
    EXPECT_EQ(getServerLoc(t.slots, t.count, "other", 0, &location, 0), 0);
    EXPECT_EQ(location, 0);

    // A CPU number that the host does not have and a table of no slots both give status 1, and
    // with the last argument at 0 nothing is printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(getServerLoc(t.slots, t.count, me.c_str(), 2, &location, 0), 1);
    EXPECT_EQ(getServerLoc(t.slots, 0, "other", 0, &location, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // The last argument turns on the search trace. The match is in the first slot, so just one
    // host is tested.
    getServerLoc(t.slots, t.count, "other", 0, &location, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Searching for host other CPU 0:\n Testing host other CPU 0:\n"
              " Identified host other CPU 0 at Location 0:\n");

    ASSERT_EQ(setPartition(t.slots, t.count, 7), 0);
    testing::internal::CaptureStderr();
    // Seven units over three equal speeds give 3, 2 and 2, and only the first two slots are shown.
    // Names are set right-aligned in ten columns, so the expected text pads this machine's name
    // unless it is longer.
    showServers(t.slots, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Host  1:      other CPU=0 Partition=3 Speed=1\n"
              "Host  2: " +
                  std::string(me.size() < 10 ? 10 - me.size() : 0, ' ') + me + " CPU=0 Partition=2 Speed=1\n");
}
