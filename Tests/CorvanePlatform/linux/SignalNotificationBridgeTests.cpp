/*
 * Sends real signals to the test process and checks that a bridge turns them into named
 * notifications. The handler's work reaches the observer through the production runtime, so the
 * tests run the main loop until the fixture's counter moves. Signal handling belongs to the whole
 * process, so each bridge lives in a scope and its end is part of what is tested.
 */
#include "CorvanePlatform/linux/SignalNotificationBridge.hpp"

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace corvane {
namespace {

// A real signal needs real threads: the production runtime, waiting on the
// notification's arrival rather than on time.
class SignalNotificationBridgeTest : public ::testing::Test {
protected:
    ProductionRuntime runtime;
    // Built from the runtime's main queue, so it has to be declared after the runtime; it is also
    // destroyed before it.
    std::shared_ptr<SimNamedNotificationCenter> center = std::make_shared<SimNamedNotificationCenter>(runtime.mainQueue());
    int received = 0;

    void observe(const std::string& name) {
        center->addObserver(name, [this](const std::string&) { ++received; });
    }
};

TEST_F(SignalNotificationBridgeTest, ASignalFromThisUserPostsTheNotification) {
    observe("com.halvorne.corvane.dump-traces");
    SignalNotificationBridge bridge(runtime, SIGUSR1, "com.halvorne.corvane.dump-traces", center);

    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return received > 0; }, 10));
    // The exact list shows that one signal gives one post, under the name the bridge was given.
    EXPECT_EQ(center->postedNames(), std::vector<std::string>{"com.halvorne.corvane.dump-traces"});
}

TEST_F(SignalNotificationBridgeTest, ASignalCanBeBridgedOnceAtATimeAndAgainAfterwards) {
    {
        SignalNotificationBridge bridge(runtime, SIGUSR2, "first", center);
        // The throwing constructor must leave the first bridge's claim alone; the claim ends with
        // the scope, and the third bridge can then be made.
        EXPECT_THROW(SignalNotificationBridge(runtime, SIGUSR2, "second", center), std::runtime_error);
    }
    observe("third");
    SignalNotificationBridge bridge(runtime, SIGUSR2, "third", center);
    ASSERT_EQ(::kill(::getpid(), SIGUSR2), 0);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return received > 0; }, 10));
}

TEST_F(SignalNotificationBridgeTest, AfterTheBridgeTheSignalHasItsPreviousHandlingBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Keeps the handling from before the test, which is put back at the end so that later tests do
    // not inherit SIG_IGN.
    struct sigaction original {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &original), 0);
    { SignalNotificationBridge bridge(runtime, SIGUSR1, "x", center); }

    struct sigaction current {};
    ::sigaction(SIGUSR1, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    ::sigaction(SIGUSR1, &original, nullptr);
}

}  // namespace
}  // namespace corvane
