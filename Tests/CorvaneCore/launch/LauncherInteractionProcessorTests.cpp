// The launcher interaction processor on manual queues: which inputs reserve,
// how a reservation is proved, rejected or timed out, what the owner hears
// of it and what is traced.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionProcessor.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "LaunchTestRecords.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/ManualDispatchQueue.hpp"

namespace corvane::testing {
namespace {

using Reason = WorkAreaLauncherInputRejectionReason;
using Phase = WorkAreaLauncherPointingInteraction::Phase;
using Details = std::map<std::string, std::string>;

const Uuid kDestination = launchUuid(100);
const DebugWindowBounds kSpotlightPanel{100, 100, 600, 80};
const DebugWindowBounds kAlfredPanel{800, 100, 400, 80};

DebugWindowSnapshot processorPanelRow(std::int64_t pid, std::int64_t windowID, DebugWindowBounds bounds, std::int64_t layer = 8) {
    return DebugWindowSnapshot{.order = 0, .windowID = windowID, .ownerPID = pid, .ownerName = "", .name = "", .layer = layer, .bounds = bounds};
}

class LauncherInteractionProcessorTest : public ::testing::Test {
protected:
    LauncherInteractionProcessorTest() {
        EXPECT_TRUE(arbiter->publishDestination(launchDestination(kDestination, 10)));
        registry->registerProcess(launchProcess(7), "com.apple.Spotlight", "Spotlight");
        registry->registerProcess(launchProcess(8), "", "Alfred");
        showPanel(7, 70, kSpotlightPanel, 10.0);
    }

    void showPanel(std::int32_t pid, std::int64_t windowID, DebugWindowBounds bounds, double at) {
        windows.push_back(processorPanelRow(pid, windowID, bounds));
        registry->recordPanel(launchWindow(pid, windowID), bounds, 8, at);
    }
    void pressReturn(double at, double eventTime = -1) {
        clock.set(at);
        processor->processKeyboardReturn({eventTime < 0 ? at : eventTime, at, ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor});
    }
    void mouse(Phase phase, double at, Point location, std::int64_t button = 0, double callbackAt = -1) {
        clock.set(at);
        processor->processPointing({phase, button, location, at, callbackAt < 0 ? at : callbackAt});
    }

    std::vector<Details> traced(const std::string& event) const {
        std::vector<Details> found;
        for (const std::string& line : systemLog.traceLines()) {
            if (line.find(" event=" + event + " ") == std::string::npos && !line.ends_with(" event=" + event)) continue;
            Details details;
            for (std::size_t start = line.find(" trace "); start != std::string::npos;) {
                const std::size_t token = start + 1;
                const std::size_t end = line.find(' ', token);
                const std::string pair = line.substr(token, end == std::string::npos ? std::string::npos : end - token);
                if (const std::size_t equals = pair.find('='); equals != std::string::npos) details[pair.substr(0, equals)] = pair.substr(equals + 1);
                start = end;
            }
            details.erase("event");
            found.push_back(std::move(details));
        }
        return found;
    }
    std::vector<Details> rejections() const { return traced("workspace.logical-launch-handoff.launcher-input-rejected"); }
    std::vector<Details> reservations() const { return traced("workspace.logical-launch-handoff.interaction-reserved"); }
    std::vector<Details> proofs() const { return traced("workspace.logical-launch-handoff.interaction-proven"); }

    TestClock clock{10};
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{clock, systemLog, health};
    std::shared_ptr<WorkAreaLaunchArbiter> arbiter = makeLaunchArbiter();
    std::shared_ptr<LockedWorkAreaLauncherProcessRegistry> registry =
        std::make_shared<LockedWorkAreaLauncherProcessRegistry>(LauncherSet{{"com.apple.Spotlight"}, {"Alfred"}});
    std::vector<DebugWindowSnapshot> windows;
    std::map<std::int32_t, ProcessInstanceIdentity> running{{7, launchProcess(7)}, {8, launchProcess(8)}};
    std::shared_ptr<ManualDispatchQueue> queue = std::make_shared<ManualDispatchQueue>("proof");
    std::shared_ptr<ManualDispatchQueue> timeouts = std::make_shared<ManualDispatchQueue>("timeout");

    int closureInvalidations = 0;
    std::vector<WorkAreaLauncherInteractionReservation> reserved;
    std::vector<WorkAreaLauncherPanelProof> accepted;
    bool declineAcceptance = false;
    std::vector<Uuid> rolledBack;
    std::vector<std::pair<Uuid, Reason>> rejected;

    std::shared_ptr<WorkAreaLauncherInteractionProcessor> processor = WorkAreaLauncherInteractionProcessor::make(
        {.arbiter = arbiter,
         .registry = registry,
         .invalidateClosureFocusForNewIntent = [this] { ++closureInvalidations; },
         .snapshotsProvider = [this] { return windows; },
         .uptime = [this] { return clock.uptime(); },
         .currentProcessIdentity = [this](std::int32_t pid) -> std::optional<ProcessInstanceIdentity> {
             const auto found = running.find(pid);
             return found == running.end() ? std::nullopt : std::optional(found->second);
         },
         .queue = queue,
         .timeoutQueue = timeouts,
         .log = log},
        {.onReserved = [this](const WorkAreaLauncherInteractionReservation& reservation) { reserved.push_back(reservation); },
         .onAccepted = [this](const WorkAreaLauncherPanelProof& proof, WorkAreaLauncherSessionProvenance, Uuid id) -> std::optional<Uuid> {
             accepted.push_back(proof);
             return declineAcceptance ? std::nullopt : std::optional(id);
         },
         .onAcceptedRollback = [this](Uuid id) { rolledBack.push_back(id); },
         .onRejected = [this](const WorkAreaLauncherInteractionReservation& reservation, Reason reason) { rejected.emplace_back(reservation.id, reason); }},
        0.75, 3.0);
};

TEST_F(LauncherInteractionProcessorTest, aReturnInAPanelIsReservedAtOnceAndProvenOnTheProofQueue) {
    pressReturn(10.2);
    ASSERT_EQ(reserved.size(), 1u);
    EXPECT_EQ(closureInvalidations, 1);
    ASSERT_EQ(reservations().size(), 1u);
    EXPECT_EQ(reservations()[0].at("source"), "global-nsevent-monitor");
    EXPECT_EQ(reservations()[0].at("provenance"), "launcherReturn");
    EXPECT_EQ(reservations()[0].at("destinationRevision"), kDestination.uuidString());
    EXPECT_EQ(timeouts->delayOfDelayed(), 0.75 + 0.005);

    clock.set(10.3);
    queue->runAll();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].nativeIdentity, launchWindow(7, 70));
    ASSERT_EQ(proofs().size(), 1u);
    EXPECT_EQ(proofs()[0].at("windowID"), "70");
    EXPECT_EQ(proofs()[0].at("layer"), "8");
    EXPECT_EQ(proofs()[0].at("bundleIdentifier"), "com.apple.Spotlight");
    EXPECT_EQ(proofs()[0].at("provenDeadline"), "13.3");
    EXPECT_TRUE(arbiter->stateSnapshot().session);

    // The upgraded reservation's timeout neither rejects nor traces.
    clock.set(11.0);
    timeouts->runDelayed();
    EXPECT_TRUE(rejected.empty());
    EXPECT_TRUE(rejections().empty());
}

TEST_F(LauncherInteractionProcessorTest, inputsThatCannotConcernALauncherAreDroppedSilently) {
    pressReturn(10.2);
    pressReturn(10.2000005);
    EXPECT_EQ(reserved.size(), 1u) << "the same press reaching the processor twice";
    pressReturn(10.202);
    EXPECT_EQ(reserved.size(), 2u) << "2 microseconds apart";

    mouse(Phase::down, 10.3, {50, 50});
    EXPECT_EQ(reserved.size(), 2u) << "a click outside every panel";
    registry->clearPanelHints();
    pressReturn(10.4);
    EXPECT_EQ(reserved.size(), 2u);
    EXPECT_TRUE(rejections().empty());
    EXPECT_EQ(reservations().size(), 2u);
}

TEST_F(LauncherInteractionProcessorTest, aReturnStampedAfterItsProcessingHasNoDestinationAndRepeatedRejectionsAreCoalesced) {
    pressReturn(10.2, 10.26);
    ASSERT_EQ(rejections().size(), 1u);
    EXPECT_EQ(rejections()[0], (Details{{"destinationRevision", "none"}, {"reason", "no-current-destination"}, {"source", "global-nsevent-monitor"},
                                        {"suppressedCount", "0"}}));
    pressReturn(10.3, 10.36);
    pressReturn(10.6, 10.66);
    EXPECT_EQ(rejections().size(), 1u) << "three rejections within 0.4 s";
    pressReturn(10.7, 10.76);
    ASSERT_EQ(rejections().size(), 2u);
    EXPECT_EQ(rejections()[1].at("suppressedCount"), "2");
    EXPECT_TRUE(reserved.empty());
}

TEST_F(LauncherInteractionProcessorTest, aClickIsProvenOnlyByItsOwnReleaseInTheSamePanel) {
    showPanel(8, 80, kAlfredPanel, 10.0);
    struct Row {
        const char* name;
        std::int64_t releaseButton;
        Point releaseAt;
        double releaseCallbackAt;
        std::optional<std::pair<Reason, std::string>> rejection;
    };
    const std::vector<Row> rows{
        {"release in the same panel", 0, {300, 120}, 10.25, std::nullopt},
        {"release of another button", 1, {300, 120}, 10.25, std::pair{Reason::interactionProofTimeout, std::string("mouse")}},
        {"release seen after the deadline", 0, {300, 120}, 10.96, std::pair{Reason::interactionProofTimeout, std::string("mouse")}},
        {"release on another launcher's panel", 0, {900, 120}, 10.25, std::pair{Reason::ambiguousLauncherWindows, std::string("mouse-click")}},
    };
    double at = 10.2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rejected.clear();
        systemLog.clear();
        mouse(Phase::down, at, {150, 120});
        ASSERT_EQ(reservations().size(), 1u);
        EXPECT_EQ(reservations()[0].at("source"), "mouse-down");
        EXPECT_EQ(reservations()[0].at("provenance"), "launcherClick");
        const Uuid id = reserved.back().id;
        queue->runAll();
        mouse(Phase::up, at + 0.05, row.releaseAt, row.releaseButton, row.releaseCallbackAt - 10.2 + at);
        queue->runAll();
        clock.set(at + 0.8);
        timeouts->runDelayed();
        if (!row.rejection) {
            EXPECT_EQ(proofs().size(), 1u);
            EXPECT_EQ(proofs()[0].at("source"), "mouse-click");
            EXPECT_TRUE(rejected.empty());
        } else {
            EXPECT_TRUE(proofs().empty());
            EXPECT_EQ(rejected, (std::vector<std::pair<Uuid, Reason>>{{id, row.rejection->first}}));
            ASSERT_EQ(rejections().size(), 1u);
            EXPECT_EQ(rejections()[0].at("reason"), rawValue(row.rejection->first));
            EXPECT_EQ(rejections()[0].at("source"), row.rejection->second);
        }
        // Each round opens a new destination for the next click.
        at += 1;
        arbiter->clearDestination();
        ASSERT_TRUE(arbiter->publishDestination(launchDestination(launchUuid(static_cast<int>(at * 10)), at - 0.1)));
    }
}

TEST_F(LauncherInteractionProcessorTest, theOwnerHearsOfARejectionOnlyWhenTheArbiterStillHeldTheReservation) {
    declineAcceptance = true;
    pressReturn(10.2);
    queue->runAll();
    EXPECT_EQ(rejected, (std::vector<std::pair<Uuid, Reason>>{{reserved[0].id, Reason::destinationSessionValidationFailure}}));
    ASSERT_EQ(rejections().size(), 1u);
    EXPECT_EQ(rejections()[0].at("reason"), "destination-session-validation-failure");

    // A second Return replaces the first reservation before its proof fails.
    declineAcceptance = false;
    rejected.clear();
    running.clear();
    pressReturn(10.3);
    pressReturn(10.35);
    queue->run();
    EXPECT_TRUE(rejected.empty()) << "the replaced reservation is rejected silently";
    EXPECT_EQ(rejections().back().at("reason"), "launcher-process-epoch-mismatch");
    queue->run();
    EXPECT_EQ(rejected, (std::vector<std::pair<Uuid, Reason>>{{reserved[2].id, Reason::launcherProcessEpochMismatch}}));
}

TEST_F(LauncherInteractionProcessorTest, aRefusedUpgradeIsRolledBackAndAChangedLauncherListRejectsTheProof) {
    pressReturn(10.2);
    ASSERT_TRUE(arbiter->publishDestination(launchDestination(launchUuid(101), 10.25)));
    queue->runAll();
    EXPECT_EQ(rolledBack, std::vector<Uuid>{reserved[0].id});
    EXPECT_EQ(rejections().back().at("reason"), "destination-revision-changed");
    EXPECT_TRUE(rejected.empty()) << "the arbiter decides what becomes of the reservation";

    pressReturn(10.4);
    registry->updateConfiguration(LauncherSet{{"com.apple.Spotlight"}, {}});
    queue->runAll();
    EXPECT_EQ(rejections().back().at("reason"), "launcher-configuration-changed");
    EXPECT_EQ(rejected.back().second, Reason::launcherConfigurationChanged);
}

TEST_F(LauncherInteractionProcessorTest, aPanelHiddenWithoutBeingDestroyedLetsNoLaterReturnThrough) {
    windows.clear();
    pressReturn(12.0);
    ASSERT_EQ(reserved.size(), 1u) << "the hint is 2 s old";
    queue->runAll();
    EXPECT_EQ(rejected, (std::vector<std::pair<Uuid, Reason>>{{reserved[0].id, Reason::launcherPanelNotOnscreen}}));
    EXPECT_EQ(rejections().size(), 1u);
    EXPECT_TRUE(registry->snapshot().panelHints.empty());

    pressReturn(12.5);
    EXPECT_EQ(reserved.size(), 1u);
    EXPECT_EQ(rejections().size(), 1u);
}

TEST_F(LauncherInteractionProcessorTest, aReturnWhosePanelClosedAtThePressIsProvedByTheRecentHint) {
    registry->recordPanel(launchWindow(7, 70), kSpotlightPanel, 8, 10.1);
    windows.clear();
    pressReturn(10.3);
    clock.set(10.35);
    queue->runAll();
    ASSERT_EQ(proofs().size(), 1u);
    EXPECT_EQ(proofs()[0].at("windowID"), "70");
}

// A Return from the tap's thread and a click on the main thread, their
// proofs on the proof queue and their deadlines on the timeout queue, in
// every interleaving: nothing deadlocks or blocks under a lock, every
// refused acceptance is rolled back, and no reservation outlives its timeout.
TEST(LauncherInteractionProcessorConcurrency, inputsOnTwoThreadsAndProofsOnTwoQueuesKeepEveryReservationAccountedFor) {
    forEachSeed(24, [](DeterministicRuntime& runtime, std::uint64_t) {
        RecordingSystemLog systemLog;
        SessionHealthMonitor health;
        AppLog log{runtime.clock(), systemLog, health};
        const double start = runtime.uptime();
        auto arbiter = std::shared_ptr<WorkAreaLaunchArbiter>(makeLaunchArbiter());
        ASSERT_TRUE(arbiter->publishDestination(launchDestination(kDestination, start)));
        auto registry = std::make_shared<LockedWorkAreaLauncherProcessRegistry>(LauncherSet{{"com.apple.Spotlight"}, {}});
        registry->registerProcess(launchProcess(7), "com.apple.Spotlight", "");
        registry->recordPanel(launchWindow(7, 70), kSpotlightPanel, 8, start);
        const std::vector<DebugWindowSnapshot> windows{processorPanelRow(7, 70, kSpotlightPanel)};
        StateLocked<std::vector<std::string>> outcomes;
        auto processor = WorkAreaLauncherInteractionProcessor::make(
            {.arbiter = arbiter,
             .registry = registry,
             .invalidateClosureFocusForNewIntent = {},
             .snapshotsProvider = [windows] { return windows; },
             .uptime = [&runtime] { return runtime.uptime(); },
             .currentProcessIdentity = [](std::int32_t pid) { return std::optional(launchProcess(pid)); },
             .queue = runtime.makeSerialQueue("corvane.launcher-interaction-proof", QualityOfService::userInteractive),
             .timeoutQueue = runtime.makeSerialQueue("corvane.launcher-interaction-timeout", QualityOfService::userInitiated),
             .log = log},
            {.onReserved = [&](const WorkAreaLauncherInteractionReservation&) { outcomes.withLock([](auto& list) { list.push_back("reserved"); }); },
             .onAccepted = [&](const WorkAreaLauncherPanelProof&, WorkAreaLauncherSessionProvenance, Uuid id) -> std::optional<Uuid> {
                 outcomes.withLock([](auto& list) { list.push_back("accepted"); });
                 return id;
             },
             .onAcceptedRollback = [&](Uuid) { outcomes.withLock([](auto& list) { list.push_back("rolled-back"); }); },
             .onRejected = [&](const WorkAreaLauncherInteractionReservation&, Reason) { outcomes.withLock([](auto& list) { list.push_back("rejected"); }); }},
            0.75, 3.0);

        auto tap = runtime.startThread("test.keyboard-tap", QualityOfService::userInteractive, [&] {
            const double now = runtime.uptime();
            processor->processKeyboardReturn({now, now, ActiveDesktopKeyboardDeliverySource::cgEventTap});
        });
        runtime.mainQueue()->async([&] {
            const double now = runtime.uptime();
            processor->processPointing({Phase::down, 0, {150, 120}, now, now});
            processor->processPointing({Phase::up, 0, {150, 120}, now, now});
        });
        ASSERT_TRUE(runtime.runUntilIdle());
        tap->join();
        EXPECT_TRUE(runtime.faults().empty()) << ::testing::PrintToString(runtime.faults());

        const std::vector<std::string> seen = outcomes.snapshot();
        const auto count = [&](const std::string& what) { return std::count(seen.begin(), seen.end(), what); };
        std::size_t proven = 0;
        for (const std::string& line : systemLog.traceLines()) proven += line.find(" event=workspace.logical-launch-handoff.interaction-proven") != std::string::npos;
        EXPECT_GE(count("reserved"), 1) << ::testing::PrintToString(seen);
        EXPECT_EQ(static_cast<std::size_t>(count("accepted")), proven + static_cast<std::size_t>(count("rolled-back"))) << ::testing::PrintToString(seen);
        EXPECT_GE(proven, 1u) << "the later input is proven";
        EXPECT_FALSE(arbiter->stateSnapshot().reservation) << "every reservation was upgraded, replaced or timed out";
    });
}

}  // namespace
}  // namespace corvane::testing
