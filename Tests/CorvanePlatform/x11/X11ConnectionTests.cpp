// Waits on one X connection from several threads when its server goes away.
// The thread that was reading the connection is not always the one whose
// request came first: an earlier request's waiter may have sat behind it.
// Every wait must still end, or the threads behind it and the quit that
// waits for them never would.

#include "CorvanePlatform/x11/X11Connection.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace corvane {

namespace {

constexpr double kAnswerDeadlineSeconds = 5;

// A thread that waits for the reply to one request on the shared connection.
// It holds the connection itself: on a failure it may never end, and the
// test must not free what it still waits on.
struct ReplyWaiter {
    std::atomic<long> threadID{0};
    std::promise<bool> answered;
};

std::future<bool> waitForReplyOnAThread(std::shared_ptr<X11Connection> connection, xcb_get_input_focus_cookie_t cookie,
                                        const std::shared_ptr<ReplyWaiter>& waiter) {
    auto answered = waiter->answered.get_future();
    std::thread([connection, cookie, waiter] {
        waiter->threadID = ::syscall(SYS_gettid);
        const bool hasReply = connection->reply(xcb_get_input_focus_reply, cookie) != nullptr;
        waiter->answered.set_value(hasReply);
    }).detach();
    return answered;
}

// The system call the thread is blocked in, from what the kernel shows;
// -1 while it runs.
long blockingSystemCall(long threadID) {
    std::ifstream file("/proc/self/task/" + std::to_string(threadID) + "/syscall");
    std::string first;
    file >> first;
    if (first.empty() || first == "running") return -1;
    return std::stol(first);
}

bool isPolling(long threadID) {
    const long call = blockingSystemCall(threadID);
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
}

bool isWaitingOnALock(long threadID) { return blockingSystemCall(threadID) == SYS_futex; }

}  // namespace

TEST(X11ConnectionOnALostServer, everyThreadWaitingForAReplyEndsWithoutOneWhoeverWasReading) {
    testing::X11TestDisplay display;
    std::shared_ptr<X11Connection> connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    display.pauseServer();
    const auto earlier = xcb_get_input_focus(connection->raw());
    const auto later = xcb_get_input_focus(connection->raw());

    // The later request's waiter comes first and reads the connection; the
    // earlier one's waits behind it.
    auto laterWaiter = std::make_shared<ReplyWaiter>();
    auto laterAnswer = waitForReplyOnAThread(connection, later, laterWaiter);
    ASSERT_TRUE(display.waitUntil([&] { return laterWaiter->threadID != 0 && isPolling(laterWaiter->threadID); }, 10));
    auto earlierWaiter = std::make_shared<ReplyWaiter>();
    auto earlierAnswer = waitForReplyOnAThread(connection, earlier, earlierWaiter);
    ASSERT_TRUE(display.waitUntil([&] { return earlierWaiter->threadID != 0 && isWaitingOnALock(earlierWaiter->threadID); }, 10));

    display.stopServer();
    const auto deadline = std::chrono::duration<double>(testing::testDeadlineSeconds(kAnswerDeadlineSeconds));
    ASSERT_EQ(laterAnswer.wait_for(deadline), std::future_status::ready) << "the reading thread still waits";
    ASSERT_EQ(earlierAnswer.wait_for(deadline), std::future_status::ready) << "the thread behind it still waits";
    EXPECT_FALSE(laterAnswer.get());
    EXPECT_FALSE(earlierAnswer.get());
    EXPECT_TRUE(connection->hasFailed());
}

}  // namespace corvane
