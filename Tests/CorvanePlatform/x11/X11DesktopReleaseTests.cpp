// The backend's end comes with its owner's release, on the owner's thread,
// whatever its event thread is doing at that moment: an event thread that
// held a reference of its own could be left with the last one, end the
// backend on itself, unable to join itself, and run on in the ended backend
// after the program's runtime and display are gone (a crash as the program
// exits).

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

// Notes, as an application's end is told, how many references keep the
// desktop alive then and on which thread it is told.
class ReferenceCountingCenter final : public NotificationCenter {
public:
    struct Telling {
        long owners = 0;
        std::thread::id thread;
    };

    void watch(std::weak_ptr<X11Desktop> desktop) { desktop_ = std::move(desktop); }

    NotificationObserverToken addObserver(std::string, NotificationBlock) override { return {}; }
    NotificationObserverToken addObserver(std::string, NotificationSender, NotificationBlock) override { return {}; }
    void removeObserver(NotificationObserverToken) override {}

    void post(Notification notification) override {
        if (notification.name != workspace_notification::kApplicationDidTerminate) return;
        std::lock_guard<std::mutex> guard(mutex_);
        if (!telling_) telling_ = Telling{desktop_.use_count(), std::this_thread::get_id()};
    }

    std::optional<Telling> telling() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return telling_;
    }

private:
    std::weak_ptr<X11Desktop> desktop_;
    mutable std::mutex mutex_;
    std::optional<Telling> telling_;
};

// A panel's end waits behind the input barrier, and so does the end of the
// application it was all of; with no input read any more the barrier passes
// at once, on the event thread, which then tells that end. The owner may
// let the desktop go right then: only its own reference may keep it alive.
TEST(X11DesktopRelease, anEventThreadTellingWhatABarrierHeldLeavesTheDesktopsEndToItsOwner) {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    const auto centers = SimNotificationCenters::make(runtime);
    const auto workspace = std::make_shared<ReferenceCountingCenter>();
    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    auto desktop = X11Desktop::make(runtime, std::move(connection),
                                    testing::x11OptionsTakingThisProcessForAnother(workspace, centers.defaultCenter,
                                                                                   [](const std::function<void()>& passed) { passed(); }));
    const std::weak_ptr<X11Desktop> watched = desktop;
    workspace->watch(watched);
    desktop->start();

    const xcb_window_t panel = display.showOverrideRedirectPanel();
    const auto pid = static_cast<ProcessID>(::getpid());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return desktop->panelsOf(pid) == std::vector<xcb_window_t>{panel}; }, 10));
    xcb_destroy_window(display.connection(), panel);
    xcb_flush(display.connection());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return workspace->telling().has_value(); }, 10));

    const auto telling = *workspace->telling();
    EXPECT_NE(telling.thread, std::this_thread::get_id()) << "the end is told on the event thread";
    EXPECT_EQ(telling.owners, 1) << "the event thread keeps the desktop alive while it tells what the barrier held";
    desktop.reset();
    EXPECT_TRUE(watched.expired()) << "the desktop ends with its owner's release";
}

}  // namespace

}  // namespace corvane
