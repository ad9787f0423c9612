// The display's TCP helpers on the local host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "display/sockio.h"

namespace {

using namespace vl;

TEST(SockIO, ListenConnectAndTellSockets) {
    int listener = 0, port = 0;
    ASSERT_EQ(sockCreate(&listener, &port), 0);
    EXPECT_GT(port, 0);

    // Nobody connects: the wait gives up.
    int client = 7;
    EXPECT_EQ(sockListen(listener, &client, 200000), -1);
    EXPECT_EQ(client, -1);

    int outgoing = -1;
    ASSERT_EQ(sockConnect("localhost", port, &outgoing), 0);
    ASSERT_EQ(sockListen(listener, &client, 2500000), 0);
    ASSERT_GE(client, 0);
    ASSERT_EQ(write(outgoing, "hi", 2), 2);
    char got[3] = {};
    ASSERT_EQ(read(client, got, 2), 2);
    EXPECT_STREQ(got, "hi");

    int file = open("/dev/null", O_RDONLY);
    EXPECT_EQ(isSock(client), 1);
    EXPECT_EQ(isSock(file), 0);
    EXPECT_EQ(isSock(-1), 0);
    close(file);
    EXPECT_EQ(isSock(file), -1);  // closed: no status
    close(client);
    close(outgoing);
    close(listener);

    // A port with no listener, and a host that does not resolve.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sockConnect("localhost", port, &outgoing), 1);
    EXPECT_EQ(outgoing, -1);
    EXPECT_EQ(sockConnect("no-such-host.invalid", port, &outgoing), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SockIO Client Error connecting to socket"), std::string::npos) << err;
    EXPECT_NE(err.find("SockIO Client Error finding host no-such-host.invalid\n"), std::string::npos) << err;
}

}  // namespace
