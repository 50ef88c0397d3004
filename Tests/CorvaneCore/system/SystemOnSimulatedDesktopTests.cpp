// The system-access readers against the simulated desktop, driven as a user
// and the operating system would drive a real one.

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two displays: Desktops 1 to 3 and a full-screen Space on the first,
// Desktops 4 and 5 on the second. TextEdit has "Notes" on Desktop 1 and
// "Draft" on Desktop 2; Safari has "Start" on Desktop 4.
class SystemOnSimulatedDesktopTest : public ::testing::Test {
protected:
    SystemOnSimulatedDesktopTest() {
        desktop.display(Rect(0, 0, 1440, 900), 3).display(Rect(1440, 0, 1920, 1080), 2);
        fullScreen = world().addSpace(desktop.displayID(0), {.type = kSpaceTypeFullScreen});
        desktop.app("TextEdit")
            .window("Notes", Rect(40, 60, 600, 500), 1)
            .window("Draft", Rect(40, 60, 600, 500), 2)
            .app("Safari")
            .window("Start", Rect(1500, 40, 800, 600), 4)
            .frontmost("TextEdit");
        services = desktop.services();
    }

    SimDesktop& world() { return *desktop.world(); }

    std::shared_ptr<ManagedWindow> managedWindow(const std::string& title, std::uint32_t number) {
        const WindowNumber windowNumber = desktop.windowNumber(title);
        const ProcessID pid = world().snapshot().windows.at(windowNumber).pid;
        const auto process = ProcessInstanceIdentity::current(pid, *services.processServices);
        return ManagedWindow::make({
            .element = world().element(windowNumber),
            .appElement = AXElement::application(pid),
            .pid = pid,
            .appName = "",
            .bundleIdentifier = "",
            .title = title,
            .role = "AXWindow",
            .subrole = "AXStandardWindow",
            .windowID = windowNumber,
            .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber,
            .isModal = false,
            .processLaunchDate = process ? std::optional(process->launchDate) : std::nullopt,
            .trackingID = testing::trackingIDNumber(number),
            .identityMismatch = std::nullopt,
        });
    }

    NativeWindowIdentity identity(const std::string& title) {
        const auto window = managedWindow(title, 99);
        return *window->nativeWindowIdentity();
    }

    bool confirmsDetachedBacking(const std::string& title) {
        const AXPrivateWindowIdentity privateIdentity(*services.accessibility);
        const DetachedWindowBackingVerifier verifier({runtime.clock(), *services.processServices, *services.applications,
                                                      *services.accessibility, *services.windowServer, *services.spaceFramework},
                                                     privateIdentity, true);
        return verifier.confirmsDetachedBacking(identity(title), runtime.uptime() + 0.75);
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices services;
    SpaceID fullScreen = 0;
};

TEST_F(SystemOnSimulatedDesktopTest, SpacesAreNumberedAcrossDisplaysAndFollowTheUsersSwitches) {
    const SkyLightProbe probe(*services.spaceFramework);
    auto snapshot = probe.spaceSnapshot();

    std::vector<int> indexes;
    for (const auto& space : snapshot.allSpaces) indexes.push_back(space.desktopIndex);
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(snapshot.allSpaces.front().uuid, "00000000-0000-0000-0000-000000000001");
    ASSERT_TRUE(snapshot.selectedSpace);
    EXPECT_EQ(snapshot.selectedSpace->id64, desktop.desktop(1));

    world().showSpace(desktop.desktop(5));
    snapshot = probe.spaceSnapshot();
    EXPECT_EQ(snapshot.selectedSpace->desktopIndex, 5);
    EXPECT_EQ(snapshot.currentSpaces.size(), 2u);

    world().showSpace(fullScreen);
    snapshot = probe.spaceSnapshot();
    EXPECT_EQ(snapshot.selectedSpace->kind, NativeSpaceKind::fullScreen());
    EXPECT_EQ(snapshot.selectedSpace->desktopIndex, 0);
    EXPECT_EQ(snapshot.currentSpaces.front().id64, fullScreen);
    EXPECT_EQ(probe.spaceIDs(desktop.windowNumber("Start")), (std::set<std::uint64_t>{desktop.desktop(4)}));
}

TEST_F(SystemOnSimulatedDesktopTest, SpaceDetectionSurvivesAMissingFrameworkOnlyThroughTheProcessImage) {
    world().configure([](SimDesktopState& state) { state.spaceFrameworkLoad = SimSpaceFrameworkLoad::processImageOnly; });
    EXPECT_TRUE(SkyLightProbe(*services.spaceFramework).capability().isAvailable());

    world().configure([](SimDesktopState& state) { state.spaceFrameworkLoad = SimSpaceFrameworkLoad::unavailable; });
    const SkyLightProbe probe(*services.spaceFramework);
    EXPECT_EQ(probe.capability(), NativeSpaceCapability::unavailable("SkyLight could not be loaded"));
    EXPECT_EQ(probe.spaceSnapshot(), NativeSpaceSnapshot{});
    EXPECT_EQ(probe.spaceIDs(desktop.windowNumber("Start")), std::nullopt);
}

TEST_F(SystemOnSimulatedDesktopTest, OnlyWindowsOfShownSpacesAreOnTheCurrentDesktop) {
    const auto notes = managedWindow("Notes", 1);
    const auto draft = managedWindow("Draft", 2);
    const std::vector<WindowVisibilityCandidate> candidates{{notes, Rect(40, 60, 600, 500)}, {draft, Rect(40, 60, 600, 500)}};

    auto snapshots = DebugWindows::snapshots(*services.windowServer);
    EXPECT_TRUE(DebugWindows::isOnCurrentDesktop(*notes, candidates, snapshots));
    EXPECT_FALSE(DebugWindows::isOnCurrentDesktop(*draft, candidates, snapshots));

    world().showSpace(desktop.desktop(2));
    snapshots = DebugWindows::snapshots(*services.windowServer);
    EXPECT_FALSE(DebugWindows::isOnCurrentDesktop(*notes, candidates, snapshots));
    EXPECT_TRUE(DebugWindows::isOnCurrentDesktop(*draft, candidates, snapshots));
}

TEST_F(SystemOnSimulatedDesktopTest, AClosedWindowIsGoneAndABusyApplicationLeavesItUndecided) {
    const AccessibilityWindowReaders readers(*services.accessibility, *services.applications);
    const auto notes = managedWindow("Notes", 1);
    EXPECT_EQ(readers.liveness(*notes), WindowLiveness::valid);

    world().injectWindowFault(desktop.windowNumber("Notes"), {.call = AXCall::read, .name = "AXRole", .timesOut = true, .remainingUses = 1});
    EXPECT_EQ(readers.liveness(*notes), WindowLiveness::unknown);

    world().closeWindow(desktop.windowNumber("Notes"));
    EXPECT_EQ(readers.liveness(*notes), WindowLiveness::invalid);
}

TEST_F(SystemOnSimulatedDesktopTest, ABackingLeftBehindByAClosedWindowIsConfirmedDetached) {
    EXPECT_FALSE(confirmsDetachedBacking("Notes"));  // still the application's window, on screen

    world().detachWindowBacking(desktop.windowNumber("Notes"));
    EXPECT_TRUE(confirmsDetachedBacking("Notes"));

    world().setApplicationHidden(desktop.pid("TextEdit"), true);
    EXPECT_FALSE(confirmsDetachedBacking("Notes"));
}

}  // namespace
}  // namespace corvane
