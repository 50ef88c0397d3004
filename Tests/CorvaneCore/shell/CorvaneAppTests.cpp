/*
 * Checks how the program starts, turns away a second instance and ends, against simulated platform
 * services and a scratch settings folder. One test calls the hand-over by itself; the others go
 * through CorvaneApp::run. Since a successful run returns after its main loop has stopped,
 * whatever should happen during it is put on the main queue beforehand. The lock file, the run
 * marker, the log and the desktop's recorded effects show how far a start-up got.
 */
#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "CorvanePlatform/DisplayClaim.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/dispatch/MainRunLoopObserverList.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimStackSampler.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/shell/DrawNothingHostServices.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

using testing::ScratchFolder;

// Stands for this process in the hand-over cases alone; the runs further down use the real process
// id.
constexpr ProcessID kOwnPID = 500;
const std::string kBundle = "com.halvorne.corvane";

// Picks the requests to bring a process forward out of the recorded effects, in the order they
// were recorded.
std::vector<ProcessID> activationRequests(const SimDesktop& desktop) {
    std::vector<ProcessID> pids;
    for (const SimEffect& effect : desktop.effects()) {
        if (effect.kind == SimEffectKind::activationRequest) pids.push_back(effect.pid);
    }
    return pids;
}

TEST(CorvaneAppHandOverTest, ActivatesOnlyAnotherInstanceOfThisProgram) {
    struct Application {
        ProcessID pid;
        const char* bundleIdentifier;
    };
    struct Case {
        const char* name;
        std::vector<Application> running;
        std::optional<ProcessID> owner;
        std::vector<ProcessID> activated;
    };
    // With 700 and 812 both running this program, the owner id decides for 812. When 812 turns out
    // to be the editor, or the owner id is this process's own 500, the id is passed over and 900
    // is found by its bundle identifier. With no such process left, nothing is activated.
    const Case cases[] = {
        {"the owner named in the lock file", {{700, "com.halvorne.corvane"}, {812, "com.halvorne.corvane"}}, 812, {812}},
        {"an owner id reused by another program", {{812, "com.example.editor"}, {900, "com.halvorne.corvane"}}, 812, {900}},
        {"an owner id that is this process", {{kOwnPID, "com.halvorne.corvane"}, {900, "com.halvorne.corvane"}}, kOwnPID, {900}},
        {"no owner id", {{kOwnPID, "com.halvorne.corvane"}, {900, "com.halvorne.corvane"}}, std::nullopt, {900}},
        {"no other instance", {{kOwnPID, "com.halvorne.corvane"}, {812, "com.example.editor"}}, 812, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeterministicRuntime runtime{deterministicTestOptions()};
        SimDesktopOptions options;
        options.ownPID = kOwnPID;
        auto desktop = SimDesktop::make(runtime, options);
        for (const Application& application : c.running) {
            SimApplicationSpec spec;
            spec.pid = application.pid;
            spec.bundleIdentifier = application.bundleIdentifier;
            desktop->launchApplication(spec);
        }
        // Drops whatever the launches above recorded, so that the comparison sees the hand-over's
        // requests alone.
        desktop->clearEffects();

        CorvaneApp::activateExistingInstance(*desktop->services().applications, c.owner, kOwnPID, kBundle);

        EXPECT_EQ(activationRequests(*desktop), c.activated);
    }
}

// The members build on one another in the order they are declared: the desktop needs the runtime
// and the notification centers, and the services need the desktop and the scratch folder. Moving
// one up would use another before it exists.
class CorvaneAppRunTest : public ::testing::Test {
protected:
    // Supplies the window hosts that run() insists on; a test that wants one missing takes it away
    // again.
    CorvaneAppRunTest() { testing::supplyDrawNothingHosts(services); }

    ScratchFolder applicationSupport;
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<SimDesktop> desktop = makeDesktop();
    MainRunLoopObserverList runLoopObservers;
    SimStackSampler stackSampler;
    CorvaneAppServices services{runtime, platformWithFolder(), &runLoopObservers, &stackSampler};
    std::filesystem::path marker = AppRunStateStore::markerURL(applicationSupport.path());
    std::filesystem::path lockFile = ApplicationInstanceLock::lockFileURL(applicationSupport.path());

    std::shared_ptr<SimDesktop> makeDesktop() {
        SimDesktopOptions options;
        // The real id, because the lock file records the process that took the lock, and in these
        // tests that is the test process.
        options.ownPID = static_cast<ProcessID>(::getpid());
        options.environment = {{"CORVANE_PRIVATE_AX_WINDOW_ID", "0"}};
        // The same centers go into the platform services below, so a notification that a test
        // posts there reaches the simulated desktop's side too.
        options.workspaceCenter = centers.workspace;
        options.defaultCenter = centers.defaultCenter;
        return SimDesktop::make(runtime, options);
    }

    PlatformServices platformWithFolder() {
        PlatformServices platform = desktop->services();
        platform.applicationSupportDirectory = applicationSupport.path();
        platform.workspaceNotifications = centers.workspace;
        platform.defaultNotifications = centers.defaultCenter;
        platform.distributedNotifications = centers.distributed;
        platform.darwinNotifications = centers.darwin;
        platform.input = std::make_shared<SimInput>(runtime);
        auto defaults = std::make_shared<SimUserDefaults>();
        // Getting Started counts as finished: these runs manage from the start.
        defaults->setInteger("onboardingCompletedVersion", 4);
        platform.userDefaults = defaults;
        return platform;
    }

    // Reads the log of the runtime's whole life, so a test that runs the program more than once
    // has to set aside the earlier messages itself.
    std::vector<std::string> messages(const std::string& category) const {
        std::vector<std::string> result;
        for (const LogEntry& entry : runtime.logEntries()) {
            if (entry.category == category) result.push_back(entry.message);
        }
        return result;
    }
};

TEST_F(CorvaneAppRunTest, ARunHoldsTheLockAndItsMarkerUntilTheMainLoopStops) {
    // Starts empty, so a probe that never ran fails the comparison with true just as a wrong
    // answer does.
    std::optional<bool> markerWhileRunning;
    std::optional<bool> lockHeldWhileRunning;
    // Has to be queued before run(), which does not return until this block stops the main loop.
    runtime.mainQueue()->asyncAfter(5, [&] {
        markerWhileRunning = std::filesystem::exists(marker);
        // Tries to take the lock a second time from within the same process; the running program's
        // hold must refuse even that.
        lockHeldWhileRunning = std::holds_alternative<ApplicationInstanceLock::HeldByAnotherInstance>(ApplicationInstanceLock::acquire(lockFile));
        runtime.stopMainLoop();
    });

    CorvaneApp::run(services);

    EXPECT_EQ(markerWhileRunning, true);
    EXPECT_EQ(lockHeldWhileRunning, true);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The lock can be taken again once run() has returned, so it was released and not merely left
    // behind.
    EXPECT_TRUE(std::holds_alternative<ApplicationInstanceLock::Acquired>(ApplicationInstanceLock::acquire(lockFile)));
    const auto desktopLines = messages("desktop");
    ASSERT_FALSE(desktopLines.empty());
    // Compares the end of the line, since what stands before the event is not part of this check.
    // The false matches the 0 that makeDesktop puts in the environment.
    EXPECT_TRUE(desktopLines[0].ends_with(" trace event=identity.private-ax-window-id available=true enabled=false")) << desktopLines[0];
}

TEST_F(CorvaneAppRunTest, APowerOffRemovesTheMarkerAndACancelledOneWritesItAgainAfterNinetySeconds) {
    std::vector<bool> markerSeen;
    // Notes whether the marker exists at a given second of the run; the notes arrive in time
    // order.
    auto look = [&](double at) { runtime.mainQueue()->asyncAfter(at, [&] { markerSeen.push_back(std::filesystem::exists(marker)); }); };
    look(1);
    // The ninety seconds count from here, second 2, and end at 92. The look at 91 therefore still
    // finds no marker and the one at 93 finds it again.
    runtime.mainQueue()->asyncAfter(2, [&] { services.platform.workspaceNotifications->post(std::string(workspace_notification::kWillPowerOff)); });
    look(3);
    look(91);
    look(93);
    runtime.mainQueue()->asyncAfter(100, [&] { runtime.stopMainLoop(); });

    CorvaneApp::run(services);

    EXPECT_EQ(markerSeen, (std::vector<bool>{true, false, false, true}));
    // The marker written again at 92 is removed by the normal end of the run at 100.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A second instance with the same settings is refused as one on a display
// another manages: in one sentence naming the first one's process, with a
// failure, after bringing the first one forward.
TEST_F(CorvaneAppRunTest, ADuplicateLaunchHandsOverWithoutWritingAMarker) {
    // Plays the first instance on the desktop under process 4711, while the lock is really held by
    // this test process. The owner id in the lock file is then the launching process's own, so the
    // hand-over has to find 4711 by its bundle identifier.
    SimApplicationSpec running;
    running.pid = 4711;
    running.bundleIdentifier = kBundle;
    desktop->launchApplication(running);
    desktop->clearEffects();
    // Must stay in scope until run() has returned, as this object is what holds the lock.
    auto heldByFirstInstance = ApplicationInstanceLock::acquire(lockFile);
    ASSERT_TRUE(std::holds_alternative<ApplicationInstanceLock::Acquired>(heldByFirstInstance));

    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kRefusedSecondInstance);

    // The lock file names the process that holds it: this test's.
    EXPECT_EQ(messages("app"), std::vector<std::string>{"Another Corvane (process " + std::to_string(::getpid()) + ") already uses the settings folder " +
                                                        lockFile.parent_path().string() + "; this one quits."});
    EXPECT_EQ(activationRequests(*desktop), std::vector<ProcessID>{4711});
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(messages("desktop").empty());
}

// A display another process manages already: in one sentence that names
// the holder, the run quits with a failure before anything is read or
// written, and leaves the lock free again.
TEST_F(CorvaneAppRunTest, ADisplayManagedByAnotherProcessIsRefusedBeforeAnythingIsWritten) {
    // Answers every claim with the refusal set by the test, in place of a real display held
    // elsewhere.
    struct HeldDisplay final : DisplayClaim {
        std::optional<DisplayClaimRefusal> refusal;
        std::optional<DisplayClaimRefusal> claim() override { return refusal; }
    };
    const struct {
        std::optional<ProcessID> holder;
        std::string said;
    } cases[] = {
        {4711, "Another Corvane (process 4711) already manages the display :3; this one quits."},
        {std::nullopt, "Another Corvane already manages the display :3; this one quits."},
    };
    for (const auto& c : cases) {
        auto held = std::make_shared<HeldDisplay>();
        held->refusal = DisplayClaimRefusal{":3", c.holder};
        services.platform.displayClaim = held;
        // Both passes write to the same log, so the messages already there are counted first and
        // skipped in the comparison.
        const auto before = messages("app").size();

        EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kRefusedSecondInstance);

        const auto said = messages("app");
        EXPECT_EQ(std::vector<std::string>(said.begin() + static_cast<std::ptrdiff_t>(before), said.end()), std::vector<std::string>{c.said});
        EXPECT_FALSE(std::filesystem::exists(marker));
        EXPECT_TRUE(messages("desktop").empty());
        // Taking the lock here shows that the refused run did not keep it, and the next pass needs
        // it free as well.
        EXPECT_TRUE(std::holds_alternative<ApplicationInstanceLock::Acquired>(ApplicationInstanceLock::acquire(lockFile)));
    }
}

// A composition that forgot a window would run with part of the program
// silently gone; the start-up refuses it before it takes the lock.
TEST_F(CorvaneAppRunTest, AMissingWindowStopsTheStartUpBeforeAnythingIsWritten) {
    // Takes away a factory and a window object, two different kinds of entry that the constructor
    // had filled in.
    services.makeResizeModeWindows = {};
    services.alertWindows = nullptr;

    EXPECT_THROW(CorvaneApp::run(services), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(CorvaneAppRunTest, ALockPathThatIsNotAFileStopsTheStartUp) {
    // Puts a directory where the lock file belongs. Taking the lock then fails outright, which
    // must surface as an exception and not be mistaken for another instance holding it.
    std::filesystem::create_directories(lockFile);

    EXPECT_THROW(CorvaneApp::run(services), ApplicationInstanceLockError);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace corvane
