/*
 * Follows a change of the Accessibility permission from the simulated desktop to the application's
 * reactions. The health monitor polls the trust, keeps the safety pause in step with it, logs a
 * change and calls its change handler. That handler first lets the recovery try to start a fresh
 * process, and runs the other reactions only when no relaunch took place. PermissionWorld holds
 * the whole chain on a simulated clock, so a test changes the trust, runs the main loop for one
 * poll of two seconds and then reads pauses, messages, spawns and reactions.
 */
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityPermissionChangeHandler.hpp"
#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"

#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvane {
namespace {

// Held as an optional so that it compares directly with the current pause reason, where nullopt
// means no pause.
const std::optional<std::string> kPauseReason = std::string("Accessibility permission is not enabled");

// The process (pid 500 of the simulated desktop) with its permission, the
// management pauses, and the monitor, recovery and change handler wired as
// the application wires them.
struct PermissionWorld {
    // Static because it supplies the first member's initializer, when the rest of the object
    // doesn't exist yet.
    static DeterministicRuntime::Options runtimeOptions() {
        auto options = deterministicTestOptions();
        options.initialUptime = 100;
        return options;
    }

    explicit PermissionWorld(bool startsTrusted, SimDesktopOptions desktopOptions = {}) : desktop(runtime, std::move(desktopOptions)) {
        // Set before any monitor exists, since a monitor reads the trust while it is being
        // constructed and the recovery takes its starting health from that.
        world().setTrusted(startsTrusted);
    }

    SimDesktop& world() const { return *desktop.world(); }

    // Builds the monitor without starting its polling. The trust callback counts its calls, which
    // lets a test tell a real poll from a remembered answer.
    AccessibilityHealthMonitor& makeMonitor() {
        monitor.emplace(runtime, log, management, [this] {
            ++trustChecks;
            return platform.accessibility->isProcessTrusted();
        });
        return *monitor;
    }

    // The monitor, a recovery that really starts the helper, and the change
    // handler, installed.
    void wireApplication() {
        // The order matters: the recovery needs the monitor's starting health, the handler needs
        // the recovery, and install needs both. Polling still waits for the test to call start.
        makeMonitor();
        recovery.emplace(monitor->health(), [this] {
            // Termination is only counted here, so the test process survives a relaunch and can
            // look at what happened around it.
            return AccessibilityPermissionRecovery::relaunchCurrentApp(
                {.processes = *platform.processServices, .runtime = runtime, .log = log, .terminateApplication = [this] { ++terminations; }});
        });
        // Each reaction records a label, which makes the order of the calls visible as well as
        // their number.
        handler.emplace(*recovery, AccessibilityPermissionChangeHandler::Reactions{
                                       .restartSelectionMonitorIfRunning = [this] { reactions.push_back("restart selection monitor"); },
                                       .accessibilityPermissionDidChange = [this] { reactions.push_back("auto-tile"); },
                                       .reconcileManagementRuntime = [this] { reactions.push_back("reconcile management"); },
                                       .refreshStatus = [this] { reactions.push_back("refresh menu"); },
                                   });
        handler->install(*monitor);
    }

    std::vector<SimEffect> helperSpawns() const {
        std::vector<SimEffect> spawns;
        for (const auto& effect : world().effects()) {
            if (effect.kind == SimEffectKind::helperSpawn) spawns.push_back(effect);
        }
        return spawns;
    }

    std::vector<std::string> appMessages() const { return systemLog.messages("app"); }

    // The members depend on those above them: the log uses the runtime's clock, the desktop uses
    // the runtime and the services come from the desktop. The optionals stand last, so they are
    // destroyed before the counters, lists and services that their callbacks use.
    DeterministicRuntime runtime{runtimeOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimDesktopBuilder desktop;
    PlatformServices platform = desktop.services();
    ManagementStateController management{nullptr, log};
    int trustChecks = 0;
    int terminations = 0;
    std::vector<std::string> reactions;
    std::optional<AccessibilityHealthMonitor> monitor;
    std::optional<AccessibilityPermissionRecovery> recovery;
    std::optional<AccessibilityPermissionChangeHandler> handler;
};

// One complete round of reactions in the order the handler must run them.
const std::vector<std::string> kAllReactions{"restart selection monitor", "auto-tile", "reconcile management", "refresh menu"};

TEST(AccessibilityHealthMonitor, StartsWithThePauseMatchingTheTrustAndTellsNobody) {
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        PermissionWorld world(trusted);
        int handlerCalls = 0;
        auto& monitor = world.makeMonitor();
        monitor.changeHandler().set([&](AccessibilityHealth) { ++handlerCalls; });

        // The monitor is never started here, so health and pause both come from its construction.
        EXPECT_EQ(monitor.health(), trusted ? AccessibilityHealth::trusted : AccessibilityHealth::unavailable);
        EXPECT_EQ(world.management.currentSafetyPauseReason(), trusted ? std::nullopt : kPauseReason);
        EXPECT_TRUE(world.appMessages().empty());
        EXPECT_EQ(handlerCalls, 0);
    }
}

TEST(AccessibilityHealthMonitor, ARevokeIsNoticedWithinOnePollAndLoggedOnce) {
    PermissionWorld world(true);
    std::vector<AccessibilityHealth> changes;
    auto& monitor = world.makeMonitor();
    monitor.changeHandler().set([&](AccessibilityHealth health) { changes.push_back(health); });
    monitor.start();

    world.world().setTrusted(false);
    // Two seconds cover one poll, which is enough for the revoke to be noticed.
    world.runtime.runMainLoopFor(2.0);
    EXPECT_EQ(world.management.currentSafetyPauseReason(), kPauseReason);
    EXPECT_EQ(monitor.health(), AccessibilityHealth::unavailable);

    // Later polls see the same answer: no second message, no second call.
    world.runtime.runMainLoopFor(6.0);
    EXPECT_EQ(world.appMessages(), std::vector<std::string>{"Accessibility permission was revoked; management entered a safety pause."});

    world.world().setTrusted(true);
    world.runtime.runMainLoopFor(2.0);
    EXPECT_EQ(world.management.currentSafetyPauseReason(), std::nullopt);
    EXPECT_EQ(world.appMessages().back(), "Accessibility permission is available again.");
    // Exactly two calls for about five polls: the handler hears of changes, not of answers.
    EXPECT_EQ(changes, (std::vector<AccessibilityHealth>{AccessibilityHealth::unavailable, AccessibilityHealth::trusted}));
}

TEST(AccessibilityHealthMonitor, EveryPollPutsThePauseBackEvenWithoutAChange) {
    PermissionWorld world(false);
    auto& monitor = world.makeMonitor();
    monitor.start();

    // Something else lifts the pause while the permission is still missing.
    world.management.setSafetyPause("accessibility", std::nullopt);
    world.runtime.runMainLoopFor(2.0);

    EXPECT_EQ(world.management.currentSafetyPauseReason(), kPauseReason);
    // The health stayed unavailable throughout, so putting the pause back must not look like a new
    // revoke in the log.
    EXPECT_TRUE(world.appMessages().empty());
}

TEST(AccessibilityHealthMonitor, StartingTwiceKeepsOneTimerAndStopEndsPollingAndTheHandler) {
    PermissionWorld world(true);
    int handlerCalls = 0;
    auto& monitor = world.makeMonitor();
    monitor.changeHandler().set([&](AccessibilityHealth) { ++handlerCalls; });
    const int checksAtConstruction = world.trustChecks;

    monitor.start();
    monitor.start();
    // The first start polls at once and the second adds nothing. Four seconds then bring two timer
    // polls, which makes three; a second timer would have made five.
    EXPECT_EQ(world.trustChecks, checksAtConstruction + 1);
    world.runtime.runMainLoopFor(4.0);
    EXPECT_EQ(world.trustChecks, checksAtConstruction + 3);

    monitor.stop();
    world.world().setTrusted(false);
    world.runtime.runMainLoopFor(6.0);
    EXPECT_EQ(world.trustChecks, checksAtConstruction + 3);

    // A poll on request still works, but nobody is told any more.
    monitor.refresh();
    EXPECT_EQ(monitor.health(), AccessibilityHealth::unavailable);
    // The refresh did see the trust go from granted to missing, so the silence comes from stop
    // having ended the handler.
    EXPECT_EQ(handlerCalls, 0);

    // Starting again after a stop polls again.
    monitor.start();
    world.runtime.runMainLoopFor(2.0);
    // Three checks before the stop, one from refresh, one from the new start and one from the
    // timer make six.
    EXPECT_EQ(world.trustChecks, checksAtConstruction + 6);
}

TEST(AccessibilityPermissionRecovery, AGrantToAProcessThatStartedWithoutItStartsTheHelperAndQuits) {
    PermissionWorld world(false);
    world.wireApplication();
    world.monitor->start();

    world.world().setTrusted(true);
    world.runtime.runMainLoopFor(2.0);

    const auto spawns = world.helperSpawns();
    // Has to stop the test on failure, because the next lines index the first spawn.
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].name, "/bin/sh");
    // With sh -c, the argument after the script becomes $0, so the script receives the pid 500 as
    // $1 and the executable's path as $2.
    EXPECT_EQ(spawns[0].arguments, (std::vector<std::string>{"-c", AccessibilityPermissionRecovery::relaunchScript(),
                                                             "corvane-permission-recovery", "500",
                                                             "/Applications/Corvane.app/Contents/MacOS/Corvane"}));
    EXPECT_EQ(world.appMessages(), (std::vector<std::string>{"Accessibility permission is available again.",
                                                             "Restarting Corvane to finish Accessibility setup."}));
    EXPECT_EQ(world.terminations, 1);
    // An accepted relaunch clears the need, so a later grant doesn't start a second helper.
    EXPECT_FALSE(world.recovery->needsFreshProcess());
    // The process is on its way out: nothing else reacts.
    EXPECT_TRUE(world.reactions.empty());
    EXPECT_EQ(world.management.currentSafetyPauseReason(), std::nullopt);
}

TEST(AccessibilityPermissionRecovery, ChangesThatNeedNoFreshProcessRunTheOtherReactionsInOrder) {
    struct Case {
        std::string name;
        bool startsTrusted;
        SimDesktopOptions desktop;
        std::optional<int> spawnError;
        std::vector<bool> trustChanges;
        std::vector<std::string> expectedMessages;
        bool stillNeedsFreshProcess;
    };
    SimDesktopOptions outsideBundle;
    // The executable lies outside any .app directory. Such a process still needs a fresh start but
    // has nothing to reopen, so no spawn error is logged for it.
    outsideBundle.mainBundle = MainBundle{"/usr/local/bin", "/usr/local/bin/corvane", std::nullopt, {}};
    const std::vector<Case> cases{
        {"started trusted: a revoke and a new grant", true, {}, std::nullopt, {false, true},
         {"Accessibility permission was revoked; management entered a safety pause.", "Accessibility permission is available again."}, false},
        {"the helper cannot be started", false, {}, EACCES, {true},
         {"Accessibility permission is available again.",
          "Could not restart Corvane after permission grant: " + std::generic_category().message(EACCES)},
         true},
        {"not run from an application bundle", false, outsideBundle, std::nullopt, {true},
         {"Accessibility permission is available again."}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PermissionWorld world(testCase.startsTrusted, testCase.desktop);
        // Must be in place before the grant is polled, because that poll is what tries to start
        // the helper.
        if (testCase.spawnError) world.world().configure([&](SimDesktopState& state) { state.spawnError = testCase.spawnError; });
        world.wireApplication();
        world.monitor->start();

        std::vector<std::string> expectedReactions;
        // Each change gets a poll of its own; a revoke and a grant within one interval would go
        // unnoticed. The first case therefore expects two rounds, eight reactions, and the others
        // four.
        for (const bool trusted : testCase.trustChanges) {
            world.world().setTrusted(trusted);
            world.runtime.runMainLoopFor(2.0);
            expectedReactions.insert(expectedReactions.end(), kAllReactions.begin(), kAllReactions.end());
        }

        EXPECT_EQ(world.reactions, expectedReactions);
        EXPECT_EQ(world.appMessages(), testCase.expectedMessages);
        EXPECT_EQ(world.terminations, 0);
        // A relaunch that failed or wasn't possible leaves the need in place, while a process that
        // started trusted never had it.
        EXPECT_EQ(world.recovery->needsFreshProcess(), testCase.stillNeedsFreshProcess);
        EXPECT_EQ(world.management.currentSafetyPauseReason(), std::nullopt);
    }
}

TEST(AccessibilityPermissionRecovery, RelaunchesOnlyForTheFirstGrantThatTheRelaunchAccepts) {
    std::vector<bool> answers{false, true, true};
    int requests = 0;
    // Uses up one answer per request. The third answer is true on purpose: a request after the
    // accepted relaunch would return true and fail the last relaunch check.
    AccessibilityPermissionRecovery recovery(AccessibilityHealth::unavailable, [&] { return answers.at(requests++); });

    EXPECT_FALSE(recovery.relaunchIfNeeded(AccessibilityHealth::unavailable));
    EXPECT_EQ(requests, 0);
    // A relaunch that could not start leaves the process in need of one.
    EXPECT_FALSE(recovery.relaunchIfNeeded(AccessibilityHealth::trusted));
    EXPECT_TRUE(recovery.needsFreshProcess());
    EXPECT_TRUE(recovery.relaunchIfNeeded(AccessibilityHealth::trusted));
    EXPECT_FALSE(recovery.relaunchIfNeeded(AccessibilityHealth::trusted));
    EXPECT_EQ(requests, 2);
}

}  // namespace
}  // namespace corvane
