#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "SimDesktopFixture.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane::testing {
namespace {

TEST_F(SimDesktopTest, ScreensAreFlippedAtTheFirstScreensTopWithTheMenuBarScreenFirst) {
    const auto second = world().addDisplay({.bounds = Rect(1440, -200, 1920, 1080), .visibleFrame = Rect(1440, -176, 1920, 1000)});
    auto screens = services.screens->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (ScreenDescription{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 876), desktop.displayID(0)}));
    EXPECT_EQ(screens[1], (ScreenDescription{Rect(1440, 20, 1920, 1080), Rect(1440, 76, 1920, 1000), second}));

    EXPECT_EQ(services.screens->mainScreen()->displayNumber, desktop.displayID(0));
    const auto secondDesktop = world().addSpace(second);
    world().showSpace(secondDesktop);
    EXPECT_EQ(services.screens->mainScreen()->displayNumber, second);

    world().configure([](SimDesktopState& state) { state.displays[1].reportsScreenNumber = false; });
    EXPECT_EQ(services.screens->screens()[1].displayNumber, std::nullopt);
}

TEST_F(SimDesktopTest, StartTimesAreStablePerProcessAndAbsentForDeadOrInvalidPids) {
    auto& processes = *services.processServices;
    const auto safari = pid("Safari");
    const auto own = processes.currentProcessID();
    ASSERT_TRUE(processes.startTime(own));
    EXPECT_EQ(processes.startTime(safari), processes.startTime(safari));
    EXPECT_NE(processes.startTime(safari), processes.startTime(pid("TextEdit")));
    EXPECT_EQ(processes.startTime(0), std::nullopt);
    EXPECT_EQ(processes.startTime(-3), std::nullopt);
    EXPECT_EQ(processes.startTime(77777), std::nullopt);
    EXPECT_DOUBLE_EQ(*services.applications->application(safari)->launchDate(), processes.startTime(safari)->secondsSince1970());
}

TEST_F(SimDesktopTest, SignalZeroTellsLiveDeadAndForbiddenProcessesApart) {
    auto& processes = *services.processServices;
    const auto textEdit = pid("TextEdit");
    world().configure([&](SimDesktopState& state) { state.signalNotPermitted = {pid("Safari")}; });
    world().quitApplication(textEdit);
    const std::vector<std::pair<ProcessID, SignalProbeResult>> cases{
        {processes.currentProcessID(), SignalProbeResult::delivered},
        {pid("Safari"), SignalProbeResult::notPermitted},
        {textEdit, SignalProbeResult::noSuchProcess},
        {77777, SignalProbeResult::noSuchProcess},
    };
    for (const auto& [target, result] : cases) EXPECT_EQ(processes.sendSignalZero(target), result) << target;
}

TEST_F(SimDesktopTest, DetachedHelperIsRecordedWithItsArgumentVector) {
    auto& processes = *services.processServices;
    const std::vector<std::string> arguments{"-c", "script \"$1\"; rm -rf /", "corvane-permission-recovery", "500", "/Applications/Corvane.app"};
    auto spawned = processes.spawnDetached("/bin/sh", arguments);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(processes.sendSignalZero(*spawned), SignalProbeResult::delivered);
    const auto effect = world().effects().back();
    EXPECT_EQ(effect.kind, SimEffectKind::helperSpawn);
    EXPECT_EQ(effect.name, "/bin/sh");
    EXPECT_EQ(effect.arguments, arguments);

    world().configure([](SimDesktopState& state) { state.spawnError = 11; });
    EXPECT_EQ(processes.spawnDetached("/bin/sh", arguments).error(), 11);
}

TEST_F(SimDesktopTest, ThisProcessAppearsAsAnApplicationWithItsOwnStartTime) {
    auto& processes = *services.processServices;
    const auto own = processes.currentProcessID();
    const auto started = processes.startTime(own);
    ASSERT_EQ(world().launchApplication({.pid = own, .name = "Corvane", .activationPolicy = ActivationPolicy::accessory}), own);
    const auto panel = world().openWindow({.pid = own, .title = "", .frame = Rect(0, 24, 400, 300), .layer = 3, .focused = false});
    EXPECT_EQ(processes.startTime(own), started);
    EXPECT_EQ(services.applications->application(own)->launchDate(), started->secondsSince1970());
    EXPECT_EQ(world().onScreenOrder().front(), panel);
    EXPECT_THROW(world().launchApplication({.pid = own}), std::invalid_argument);
}

TEST(SimDesktopComposition, ProcessFactsComeFromTheOptions) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    auto world = SimDesktop::make(runtime, {.ownPID = 321, .arguments = {"corvane", "--resume-accessibility-setup"}, .environment = {{"CORVANE_HOTKEYS", "0"}}});
    auto processes = world->services().processServices;
    EXPECT_EQ(processes->currentProcessID(), 321);
    EXPECT_EQ(processes->arguments(), (std::vector<std::string>{"corvane", "--resume-accessibility-setup"}));
    EXPECT_EQ(processes->environment().at("CORVANE_HOTKEYS"), "0");
    EXPECT_EQ(processes->mainBundle().identifier, "com.halvorne.corvane");
    EXPECT_TRUE(processes->bootSessionUUID());
    EXPECT_TRUE(world->services().screens->screens().empty());
    EXPECT_EQ(world->services().screens->mainScreen(), std::nullopt);
}

TEST(SimDesktopComposition, ProductionCompositionStartsEmpty) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    auto platform = makeSimulatedPlatform(runtime, {.arguments = {"corvane"}});
    ASSERT_TRUE(platform.accessibility && platform.windowServer && platform.spaceFramework && platform.applications && platform.screens &&
                platform.processServices && platform.workspaceNotifications && platform.defaultNotifications);
    EXPECT_TRUE(platform.applications->runningApplications().empty());
    EXPECT_EQ(platform.windowServer->copyWindowList(window_list_option::kAll), PlistValue(PlistList{}));
    EXPECT_EQ(platform.processServices->arguments(), (std::vector<std::string>{"corvane"}));
}

TEST(SimDesktopComposition, DisplayPreferencesStartOffAndFollowTheTest) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    auto platform = makeSimulatedPlatform(runtime, {});
    auto* preferences = dynamic_cast<SimAccessibilityDisplayPreferences*>(platform.displayPreferences.get());
    ASSERT_NE(preferences, nullptr);
    EXPECT_FALSE(preferences->reducesMotion());
    EXPECT_FALSE(preferences->reducesTransparency());
    preferences->setReducesMotion(true);
    EXPECT_TRUE(platform.displayPreferences->reducesMotion());
    EXPECT_FALSE(platform.displayPreferences->reducesTransparency()) << "the two settings are independent";
    preferences->setReducesTransparency(true);
    preferences->setReducesMotion(false);
    EXPECT_FALSE(platform.displayPreferences->reducesMotion());
    EXPECT_TRUE(platform.displayPreferences->reducesTransparency());
}

}  // namespace
}  // namespace corvane::testing
