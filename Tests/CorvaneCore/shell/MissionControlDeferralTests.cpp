/*
 * Checks how work is held back while Mission Control is open, and how its presence is read from
 * the window list. The deferral asks a lambda over the `presented` flag; work then runs at once,
 * or waits under its key until a poll on the main loop finds the overview closed or the wait
 * expired. Tests change the flag and run the loop in virtual time, then read the order of the work
 * and the traces. The presence tests feed windows and displays to the decision directly, and then
 * through a simulated desktop.
 */
#include "CorvaneCore/shell/MissionControlDeferral.hpp"
#include "CorvaneCore/system/MissionControlPresence.hpp"

#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;

class MissionControlDeferralTest : public ::testing::Test {
protected:
    static DeterministicRuntime::Options options() {
        auto options = deterministicTestOptions();
        // Starting at 100 makes the times below easy to read, with expiry at 130, and leaves 0
        // free to mean that work has not run yet.
        options.initialUptime = 100;
        return options;
    }

    std::vector<std::string> started() const { return traceEvents(systemLog, "mission-control.deferral.started"); }
    std::vector<std::string> released() const { return traceEvents(systemLog, "mission-control.deferral.released"); }
    // The returned work appends its name to `ran`, so that list shows both which work ran and in
    // what order.
    MissionControlDeferral::Work record(std::string name) {
        return [this, name] { ran.push_back(name); };
    }

    DeterministicRuntime runtime{options()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    bool presented = false;
    double lastPresenceCheckAt = 0;
    // The check notes when it was last asked, which lets a test tell a release decided by presence
    // from one decided by time alone.
    std::shared_ptr<MissionControlDeferral> deferral = MissionControlDeferral::make(runtime, log, [this] {
        lastPresenceCheckAt = runtime.uptime();
        return presented;
    });
    std::vector<std::string> ran;
};

TEST_F(MissionControlDeferralTest, WorkRunsAtOnceWhileMissionControlIsAway) {
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("space"));

    EXPECT_EQ(ran, std::vector<std::string>{"space"});
    EXPECT_TRUE(started().empty());
    EXPECT_FALSE(deferral->isPolling());
}

TEST_F(MissionControlDeferralTest, OnlyTheLatestWorkOfAKeyRunsOnceMissionControlCloses) {
    presented = true;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("first space change"));
    // Same key as before, so this replaces the first work and starts no second deferral: one trace
    // is expected for two calls.
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("second space change"));
    runtime.runMainLoopFor(1.0);

    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(started(), std::vector<std::string>{"event=mission-control.deferral.started key=active-space"});
    EXPECT_EQ(deferral->pendingKeys(), std::vector<std::string>{"active-space"});

    presented = false;
    // A change of the flag is not seen until the next poll, and 0.2 s of main loop time is enough
    // to reach it.
    runtime.runMainLoopFor(0.2);

    EXPECT_EQ(ran, std::vector<std::string>{"second space change"});
    EXPECT_EQ(released(), std::vector<std::string>{"event=mission-control.deferral.released expired=false keys=active-space"});
    EXPECT_TRUE(deferral->pendingKeys().empty());
    EXPECT_FALSE(deferral->isPolling());
}

TEST_F(MissionControlDeferralTest, HeldKeysAreReleasedInFirstDeferredOrderAndLaterWorkQueuesBehindThem) {
    presented = true;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("space"));
    // Mission Control closes before the next poll: the selection change
    // still waits behind the Space change instead of overtaking it.
    presented = false;
    deferral->performOrDefer(MissionControlDeferral::kDesktopSelectionKey, record("selection"));
    EXPECT_TRUE(ran.empty());

    runtime.runMainLoopFor(0.2);

    EXPECT_EQ(ran, (std::vector<std::string>{"space", "selection"}));
    // The second key joined the deferral already under way, so there is one start and one release
    // naming both keys.
    EXPECT_EQ(started().size(), 1u);
    EXPECT_EQ(released(),
              std::vector<std::string>{"event=mission-control.deferral.released expired=false keys=\"active-space,desktop-selection\""});
}

TEST_F(MissionControlDeferralTest, AnOverviewLeftOpenIsReleasedAsExpiredAtTheFirstPollAfterThirtySeconds) {
    presented = true;
    double releasedAt = 0;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, [&] { releasedAt = runtime.uptime(); });

    // The loop is given 40 s, enough for the 30 s limit and the poll after it; `releasedAt` stays
    // 0 until the work runs.
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return releasedAt > 0; }, 40));

    // Deferred at 100, the work is due at 130 and runs at the first poll from then on, at most 0.2
    // s later. The tiny margin absorbs floating-point error.
    EXPECT_GE(releasedAt, 130.0 - 1e-9);
    EXPECT_LT(releasedAt, 130.2 + 1e-9);
    EXPECT_EQ(released(), std::vector<std::string>{"event=mission-control.deferral.released expired=true keys=active-space"});

    // The overview is still open: the next change starts a deferral of its own.
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("later"));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(started().size(), 2u);
    EXPECT_TRUE(deferral->isPolling());
}

TEST_F(MissionControlDeferralTest, AnExpiredReleaseDoesNotAskWhetherMissionControlIsPresent) {
    presented = true;
    double releasedAt = 0;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, [&] { releasedAt = runtime.uptime(); });
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return releasedAt > 0; }, 40));

    // Checks went on until shortly before the end, but the last one is strictly earlier than the
    // release. Had the releasing poll asked as well, both times would be equal.
    EXPECT_GT(lastPresenceCheckAt, 129.0);
    EXPECT_LT(lastPresenceCheckAt, releasedAt);
}

TEST_F(MissionControlDeferralTest, WorkThatDefersAgainWhileReleasedStartsANewDeferral) {
    presented = true;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, [&] {
        ran.push_back("space");
        // Reopens the overview from within the released work, so the call below has to defer. The
        // new work must neither run in this release nor be lost when the old keys are cleared.
        presented = true;
        deferral->performOrDefer(MissionControlDeferral::kDesktopSelectionKey, record("selection"));
    });
    presented = false;
    runtime.runMainLoopFor(0.2);

    EXPECT_EQ(ran, std::vector<std::string>{"space"});
    EXPECT_EQ(started().size(), 2u);
    EXPECT_EQ(deferral->pendingKeys(), std::vector<std::string>{"desktop-selection"});
    EXPECT_TRUE(deferral->isPolling());

    // The second deferral has to poll by itself for this to release it.
    presented = false;
    runtime.runMainLoopFor(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"space", "selection"}));
}

TEST_F(MissionControlDeferralTest, ADeferralThatIsGoneStopsPolling) {
    presented = true;
    deferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, record("space"));
    // Drops the test's only reference while work is still held. The flag is then cleared, so a
    // poll that survived would run the work and show up in `ran`.
    deferral.reset();
    presented = false;

    runtime.runMainLoopFor(1.0);

    EXPECT_TRUE(ran.empty());
    // The runtime can go idle only if no repeating poll is left behind.
    EXPECT_TRUE(runtime.runUntilIdle(60));
}

// --- Presence ---

constexpr ProcessID kDockPID = 40;
const Rect kMainDisplay(0, 0, 1440, 900);
const Rect kSideDisplay(1440, 0, 1920, 1080);

// Builds a window that is named "Dock" whoever owns it. Cases with another owner therefore show
// that the process ID decides and not the name.
DebugWindowSnapshot dockWindow(std::int64_t layer, DebugWindowBounds bounds, std::int64_t ownerPID = kDockPID) {
    DebugWindowSnapshot snapshot;
    snapshot.windowID = 7;
    snapshot.ownerPID = ownerPID;
    snapshot.ownerName = "Dock";
    snapshot.layer = layer;
    snapshot.bounds = bounds;
    return snapshot;
}

TEST(MissionControlPresenceTest, ADockWindowCoveringADisplayBetweenTheDesktopAndTheSystemLayersIsTheOverview) {
    struct Case {
        const char* name;
        DebugWindowSnapshot window;
        bool presented;
    };
    // Layers 1 and 19 are the outermost ones accepted, with 0 and 20 just outside. The size cases
    // use layer 18, which is within range, so they fail on coverage alone: 1439 points leave a
    // strip of the 1440 wide display free, and starting at y = 1 leaves the top row free.
    const Case cases[] = {
        {"layer 1 over the main display", dockWindow(1, {0, 0, 1440, 900}), true},
        {"layer 19 over the side display", dockWindow(19, {1440, 0, 1920, 1080}), true},
        {"layer 0", dockWindow(0, {0, 0, 1440, 900}), false},
        {"layer 20", dockWindow(20, {0, 0, 1440, 900}), false},
        {"layer 25", dockWindow(25, {0, 0, 1440, 900}), false},
        {"one point narrower", dockWindow(18, {0, 0, 1439, 900}), false},
        {"one point lower", dockWindow(18, {0, 1, 1440, 900}), false},
        {"another application's window", dockWindow(18, {0, 0, 1440, 900}, kDockPID + 1), false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(MissionControlPresence::isPresented({entry.window}, {kDockPID}, {kMainDisplay, kSideDisplay}), entry.presented) << entry.name;
    }
}

TEST(MissionControlPresenceTest, WithoutADockNothingIsTheOverview) {
    EXPECT_FALSE(MissionControlPresence::isPresented({dockWindow(18, {0, 0, 1440, 900})}, {}, {kMainDisplay}));
}

TEST(MissionControlPresenceTest, ALaterRowStillCountsWhenEarlierOnesDoNot) {
    // The first row covers a display but lies on layer 0. The search has to go on past it to the
    // second, on layer 3 over the side display.
    const std::vector<DebugWindowSnapshot> rows{dockWindow(0, {0, 0, 1440, 900}), dockWindow(3, {1440, 0, 1920, 1080})};
    EXPECT_TRUE(MissionControlPresence::isPresented(rows, {kDockPID}, {kMainDisplay, kSideDisplay}));
}

class MissionControlPresenceSamplingTest : public ::testing::Test {
protected:
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    std::vector<DebugWindowSnapshot> windowList;

    // The services are kept in members because the presence is given the objects themselves and
    // not the shared pointers; the local `services` is gone once this returns.
    MissionControlPresence presence() {
        PlatformServices services = desktop.services();
        applications = services.applications;
        windowServer = services.windowServer;
        return MissionControlPresence(*applications, *windowServer, [this] { return windowList; });
    }

    std::shared_ptr<ApplicationWorkspace> applications;
    std::shared_ptr<WindowServer> windowServer;
};

TEST_F(MissionControlPresenceSamplingTest, SamplesTheRunningDockTheDisplaysAndTheWindowList) {
    desktop.display(kMainDisplay).display(kSideDisplay).app("Dock", "com.apple.dock");
    // The process ID comes from the simulated desktop, so the application has to be added before
    // its window is described.
    windowList = {dockWindow(18, {1440, 0, 1920, 1080}, desktop.pid("Dock"))};

    EXPECT_TRUE(presence().isPresented());
}

TEST_F(MissionControlPresenceSamplingTest, NoRunningDockOrAnUnreadableDisplayListMeansNotPresented) {
    desktop.display(kMainDisplay).app("Finder", "com.apple.finder");
    // Layer and bounds would both qualify, so the result depends only on no Dock running.
    windowList = {dockWindow(18, {0, 0, 1440, 900}, desktop.pid("Finder"))};
    EXPECT_FALSE(presence().isPresented()) << "no Dock";

    desktop.app("Dock", "com.apple.dock");
    windowList = {dockWindow(18, {0, 0, 1440, 900}, desktop.pid("Dock"))};
    // Establishes that this window does count, so the false result after the next step is due to
    // the display list error.
    ASSERT_TRUE(presence().isPresented());
    desktop.world()->configure([](SimDesktopState& state) { state.activeDisplayListError = 1001; });
    EXPECT_FALSE(presence().isPresented()) << "display list error";
}

TEST_F(MissionControlPresenceSamplingTest, OnlyTheFirstSixteenDisplaysAreConsidered) {
    // Displays stand side by side, 1000 points wide, so the one at index 15 begins at x = 15000
    // and is the sixteenth, and index 16 begins at 16000.
    for (int index = 0; index < 17; ++index) desktop.display(Rect(index * 1000.0, 0, 1000, 800));
    desktop.app("Dock", "com.apple.dock");

    windowList = {dockWindow(18, {15000, 0, 1000, 800}, desktop.pid("Dock"))};
    EXPECT_TRUE(presence().isPresented()) << "sixteenth display";
    // The same window one display further on. It covers a display that exists, yet beyond the
    // sixteenth it no longer matters.
    windowList = {dockWindow(18, {16000, 0, 1000, 800}, desktop.pid("Dock"))};
    EXPECT_FALSE(presence().isPresented()) << "seventeenth display";
}

}  // namespace
}  // namespace corvane
