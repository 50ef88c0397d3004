/*
 * Checks on a connected socket pair that the hang-up query tells a closed peer from a silent or a
 * talking one, and consumes no data.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "CorvanePlatform/linux/SocketHangUp.hpp"

namespace corvane {
namespace {

TEST(SocketHangUp, APeerThatClosedIsSeenEvenWithItsLastWordsUnreadAndOneThatSpeaksIsNot) {
    int ends[2];
    // The pair is connected from the start; ends[1] plays the peer.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_FALSE(socketPeerHasClosed(ends[0])) << "connected and silent";
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_FALSE(socketPeerHasClosed(ends[0])) << "something to read is no hang-up";
    ::close(ends[1]);
    EXPECT_TRUE(socketPeerHasClosed(ends[0])) << "closed, its byte still unread";
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), 1) << "asking read nothing";
    ::close(ends[0]);
    EXPECT_FALSE(socketPeerHasClosed(-1)) << "no socket";
}

}  // namespace
}  // namespace corvane
