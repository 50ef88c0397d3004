// The bridged mover on the live X11 backend: the move is a _NET_WM_DESKTOP
// request to the window manager, and arrival is what _NET_WM_DESKTOP then
// says; a window on every desktop is on several Spaces and never arrives.

#include "CorvaneCore/restore/SkyLightBridgedWindowMover.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// Desktop index n is Space n + 1.
constexpr SpaceID kSecondDesktopSpace = 2;

class X11BridgedWindowMover : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
        probe = std::make_unique<SkyLightProbe>(*services.spaceFramework);
        mover = std::make_unique<SkyLightBridgedWindowMover>(
            runtime, *services.spaceFramework, [this](std::int64_t window) { return probe->spaceIDs(window); }, 1.5);
    }
    void TearDown() override {
        for (const auto& window : windows) display.closeWindow(window);
    }

    testing::X11TestWindow terminal(const std::string& title) {
        windows.push_back(display.openTerminal({title, "MovedTerminal"}));
        return windows.back();
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    PlatformServices services;
    std::unique_ptr<SkyLightProbe> probe;
    std::unique_ptr<SkyLightBridgedWindowMover> mover;
    std::vector<testing::X11TestWindow> windows;
};

TEST_F(X11BridgedWindowMover, sendsATerminalToTheSecondDesktopAndSeesItArrive) {
    const auto window = terminal("to be moved");
    ASSERT_TRUE(mover->canMove());
    EXPECT_TRUE(mover->move(window.id, kSecondDesktopSpace, {}));
    EXPECT_EQ(probe->spaceIDs(window.id), std::set<std::uint64_t>{kSecondDesktopSpace});
}

TEST_F(X11BridgedWindowMover, aTerminalOnEveryDesktopNeverCountsAsArrived) {
    const auto window = terminal("on every desktop");
    display.sendToDesktop(window, kAllDesktops);
    const double start = runtime.uptime();
    EXPECT_FALSE(mover->move(window.id, kSecondDesktopSpace, {}));
    EXPECT_GE(runtime.uptime() - start, 1.5);
}

}  // namespace
}  // namespace corvane
