// A hot key typed the moment the window manager shows another desktop is
// heard on the input connection, while the desktop's own connection may
// still have the switch unread: a busy event thread. The press is told
// only once the desktop has read what the server sent it before the press,
// so whoever hears the press reads the desktop it was typed on.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/X11DesktopReadingThrough.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {
namespace {

// Hands out the desktop's events as xcb queues them, except while held:
// then the event thread waits, as on a machine too busy to run it.
class X11HeldDesktopEvents {
public:
    explicit X11HeldDesktopEvents(xcb_connection_t* connection) : connection_(connection) {}

    void hold() {
        std::lock_guard guard(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    X11EventQueue::Reader reader() {
        return [this](bool wait) -> X11Reply<xcb_generic_event_t> {
            std::unique_lock guard(mutex_);
            if (held_ && !wait) return X11Reply<xcb_generic_event_t>(nullptr);
            released_.wait(guard, [&] { return !held_; });
            guard.unlock();
            return X11Reply<xcb_generic_event_t>(wait ? xcb_wait_for_event(connection_) : xcb_poll_for_queued_event(connection_));
        };
    }

private:
    xcb_connection_t* connection_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

constexpr std::uint32_t kDesktopOrderKeyJ = 0x26;
constexpr std::uint32_t kDesktopOrderLeftControl = 0x3B;

TEST(X11HotKeyAfterDesktopSwitch, aPressIsToldOnlyOnceTheDesktopHasReadTheSwitchTypedBeforeIt) {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    display.showDesktop(0);
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    const xcb_atom_t currentDesktop = connection->ewmh()._NET_CURRENT_DESKTOP;
    auto events = std::make_unique<X11HeldDesktopEvents>(connection->raw());
    auto desktop = testing::startX11DesktopReadingThrough(runtime, std::move(connection), centers, events->reader());
    auto input = X11InputSystem::start(runtime, display.displayName(), nullptr, {});
    ASSERT_NE(input, nullptr);
    // As the platform joins the two connections.
    input->setPressBarrier([&desktop](std::function<void()> deliver) { desktop->afterEarlierEvents(std::move(deliver)); });
    std::vector<std::optional<std::uint32_t>> readAtPress;
    ASSERT_EQ(input->installPressHandler([&](HotKeyID) { readAtPress.push_back(desktop->rootCardinal(currentDesktop)); }), hot_key_status::kSuccess);
    ASSERT_TRUE(input->grab(kDesktopOrderKeyJ, hot_key_modifier::kControl, {0x44534B54, 1}).has_value());
    ASSERT_EQ(desktop->rootCardinal(currentDesktop), std::optional<std::uint32_t>(0));

    events->hold();
    display.showDesktop(1);
    display.typeKey(x11KeyCode(kDesktopOrderKeyJ).value(), {x11KeyCode(kDesktopOrderLeftControl).value()});
    EXPECT_FALSE(runtime.runMainLoopUntil([&] { return !readAtPress.empty(); }, 0.3)) << "told before the desktop read the switch";
    events->release();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !readAtPress.empty(); }, 15));
    EXPECT_EQ(readAtPress, (std::vector<std::optional<std::uint32_t>>{1}));

    input->stop();
    desktop->stop();
    display.showDesktop(0);
}

}  // namespace
}  // namespace corvane
