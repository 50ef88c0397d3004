// The window gap chosen in the Appearance pane, end to end: corvane runs in
// this process on the X11 backend against a private display, tiles two
// terminals into the halves of the screen, and a gap typed into the real
// pane moves them. Frames are read back from the server; every wait ends
// on the frame it waits for, with a deadline.

#include <gtest/gtest.h>

#include <QSpinBox>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneLive/InProcessSession.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LinuxStackSampler.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/shell/DrawNothingHostServices.hpp"

namespace corvane {
namespace {

using testing::X11TestDisplay;
using testing::X11TestWindow;

constexpr double kPollInterval = 0.05;
// The window manager places a terminal's frame to within a few points of
// what corvane asks (decoration and whole character cells).
constexpr double kPlacementTolerance = 4;

bool near(Point actual, Point expected) {
    return std::abs(actual.x - expected.x) <= kPlacementTolerance && std::abs(actual.y - expected.y) <= kPlacementTolerance;
}

// Checks `condition` on the main queue until it holds (then `next`) or the
// deadline passes (then `failed`).
void pollUntil(ProductionRuntime& runtime, double deadline, std::function<bool()> condition, std::function<void()> next,
               std::function<void()> failed) {
    runtime.mainQueue()->asyncAfter(kPollInterval, [&runtime, deadline, condition, next, failed] {
        if (condition()) return next();
        if (runtime.uptime() > deadline) return failed();
        pollUntil(runtime, deadline, condition, next, failed);
    });
}

TEST(GapSettingLive, AGapTypedIntoThePaneMovesTheTiledTerminals) {
    X11TestDisplay display(Size{1600, 1000});
    testing::ScratchFolder home;
    testing::stageCompletedOnboarding(home.path());
    std::filesystem::create_directories(home / "data" / "Corvane");
    std::ofstream(home.path() / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "left", .className = "CorvaneGapLeft", .frame = Rect(60, 60, 360, 260)},
        {.title = "right", .className = "CorvaneGapRight", .frame = Rect(900, 60, 360, 260)},
    });

    ProductionRuntime runtime;
    LinuxStackSampler stackSampler;
    SimulatedPlatformOptions options;
    options.environment = testing::inProcessSessionEnvironment(display.displayName(), home.path());
    QtMainLoop qtMainLoop(runtime, options.environment, false);
    auto platform = makeX11Platform(runtime, options, display.displayName());
    ASSERT_TRUE(platform);
    CorvaneAppServices services{runtime, std::move(*platform)};
    services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
    services.stackSampler = &stackSampler;
    QtSettingsWindow* window = nullptr;
    testing::keepSettingsWindow(services, window);
    CorvaneAppSession* session = nullptr;
    services.onComponentsBuilt = [&session](CorvaneAppSession& built) { session = &built; };

    // Frames as corvane reads and writes them, decoration included.
    const auto frameOf = [&services](const X11TestWindow& window) { return testing::accessibleFrameOf(services, window); };
    const auto left = [&] { return frameOf(terminals[0]); };
    const auto right = [&] { return frameOf(terminals[1]); };
    std::optional<Rect> leftBefore;
    std::optional<Rect> rightBefore;
    std::string failure;
    const auto quit = [&] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
    const auto fail = [&](std::string what) {
        return [&, what] {
            failure = what + ": left " + std::to_string(left().minX()) + "," + std::to_string(left().minY()) + ", right " + std::to_string(right().minX()) +
                      "," + std::to_string(right().minY());
            quit();
        };
    };
    const double deadline = testing::testDeadlineSeconds(20);
    runtime.mainQueue()->async([&] {
        pollUntil(
            runtime, runtime.uptime() + deadline,
            [&] { return session && near(left().origin, {8, 8}) && near(right().origin, {800 + 4, 8}); },
            [&] {
                leftBefore = left();
                rightBefore = right();
                auto settings = session->components().unifiedSettings;
                settings->setSelectedPage(SettingsPage::appearance);
                settings->show();
                auto* pane = window ? dynamic_cast<AppearancePaneView*>(window->contentView()) : nullptr;
                if (!pane) return fail("no Appearance pane")();
                pane->gapField()->setValue(24);
                pollUntil(
                    runtime, runtime.uptime() + deadline,
                    [&] {
                        return near(left().origin, {leftBefore->minX() + 16, leftBefore->minY() + 16}) &&
                               near(right().origin, {rightBefore->minX() + 8, rightBefore->minY() + 16});
                    },
                    quit,
                    fail("the gap did not move the terminals"));
            },
            fail("the terminals were not tiled with the default gap"));
    });
    corvane::testing::supplyDrawNothingHosts(services);
    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kExitedNormally);

    EXPECT_EQ(failure, "");
    ASSERT_TRUE(leftBefore && rightBefore);
    // With the default gap the left frame sits at (8, 8); with 24 at (24, 24);
    // the right one's moves by half the change across.
    EXPECT_TRUE(near(leftBefore->origin, {8, 8}));
    EXPECT_TRUE(near(left().origin, {24, 24}));
    EXPECT_TRUE(near(right().origin, {rightBefore->minX() + 8, rightBefore->minY() + 16}));
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane
