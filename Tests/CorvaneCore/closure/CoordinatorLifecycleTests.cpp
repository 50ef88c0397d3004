/*
 * Runs the events that affect the closure coordinator as a whole: a fresh start, shutdown,
 * destruction and a topology change. Tests put records in through calls or straight into the state
 * with change, trigger the event and compare snapshots taken before and after it. Release and
 * terminal callbacks append to a string vector, which shows which ones ran, how often and in what
 * order. Advancing the world's runtime gives pending expiries their chance to fire.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"

namespace corvane::testing {
namespace {

// The release callback keeps a reference to calls, so the vector must outlive any call of it; name
// is captured by value because the parameter ends with this function. For the name "open handoff"
// the callback logs "release open handoff".
WindowClosureCallbackHandoffEntry handoff(const Uuid& id, bool acknowledged, std::vector<std::string>& calls, std::string name) {
    WindowClosureCallbackHandoffEntry entry{.token = {.id = id, .profileID = kDesktopA},
                                            .destroyedNativeIdentity = window(30),
                                            .releaseGenericWork = [&calls, name] { calls.push_back("release " + name); },
                                            .acknowledged = acknowledged};
    return entry;
}

// Logs the reason along with the name, so a test notices a transaction ended for the wrong cause:
// "running" ended as superseded gives "running superseded", any other reason gives "running
// other".
WindowClosureTransactionRecord transaction(const Uuid& id, bool signalled, std::vector<std::string>& calls, std::string name) {
    WindowClosureTransactionRecord record;
    record.lease = WindowClosureLease{.transactionID = id, .profileID = kDesktopA, .workAreaID = 1, .deadlineUptime = 100};
    record.terminalSignaled = signalled;
    record.onTerminal = [&calls, name](WindowClosureTerminalReason reason) {
        calls.push_back(name + (reason == WindowClosureTerminalReason::superseded ? " superseded" : " other"));
    };
    return record;
}

TEST(ClosureCoordinatorLifecycle, aFreshCoordinatorHasNoRecordsAndEveryCounterAtZero) {
    ClosureCoordinatorWorld world;
    const CoordinatorState state = world.snapshot();
    EXPECT_FALSE(state.focusBaseline || state.explicitIntentAuthority || state.isShuttingDown);
    EXPECT_TRUE(state.reservationsByIdentity.empty() && state.displacementsByTrackingID.empty() && state.transactionsByID.empty() &&
                state.preflightPlansByID.empty() && state.ownedFocusMutationRequestsByID.empty() && state.terminalReconciliationsByID.empty());
    // The counters are unsigned, so none can offset another with a negative value and one sum of 0
    // covers all three.
    EXPECT_EQ(state.knownIntentRevision + state.focusEpoch + state.focusOwnershipGeneration, 0u);
    EXPECT_EQ(world.coordinator.configuration().transactionLifetime, 1.25);
    EXPECT_EQ(world.coordinator.configuration().eventOrderingTolerance, 0.05);
}

TEST(ClosureCoordinatorLifecycle, shutdownReleasesHeldWorkOnceAndSupersedesRunningTransactions) {
    ClosureCoordinatorWorld world;
    std::vector<std::string> calls;
    world.coordinator.reserveDestruction(window(8), false, std::nullopt, 4, std::nullopt, [&calls] { calls.push_back("release reservation"); }, {});
    world.change([&](CoordinatorState& state) {
        // Handoffs and transactions are each seeded as a pair, one still open and one already
        // acknowledged or signalled; only the open one has a callback left to run.
        state.callbackHandoffsByID[tracking(1)] = handoff(tracking(1), false, calls, "open handoff");
        state.callbackHandoffsByID[tracking(2)] = handoff(tracking(2), true, calls, "acknowledged handoff");
        state.transactionsByID[tracking(3)] = transaction(tracking(3), false, calls, "running");
        state.transactionsByID[tracking(4)] = transaction(tracking(4), true, calls, "signalled");
        state.focusEpoch = 9;
    });
    const CoordinatorState before = world.snapshot();

    world.coordinator.shutdown();
    // The comparison fixes the order as well: reservations first, then open handoffs, then running
    // transactions.
    EXPECT_EQ(calls, (std::vector<std::string>{"release reservation", "release open handoff", "running superseded"}));
    const CoordinatorState after = world.snapshot();
    EXPECT_TRUE(after.isShuttingDown);
    EXPECT_EQ(after.knownIntentRevision, before.knownIntentRevision + 1);
    EXPECT_EQ(after.focusOwnershipGeneration, before.focusOwnershipGeneration + 1);
    EXPECT_EQ(after.focusEpoch, 9u) << "the epoch keeps its value";
    EXPECT_TRUE(after.reservationsByIdentity.empty() && after.callbackHandoffsByID.empty() && after.transactionsByID.empty());

    calls.clear();
    world.coordinator.shutdown();
    // Five seconds go well past the reservation's 1.5 s life, so an expiry still able to release
    // the work would show up here.
    world.runtime.advance(5);
    EXPECT_TRUE(calls.empty()) << "a second shutdown and the reservation's expiry run nothing";
    EXPECT_EQ(world.snapshot().knownIntentRevision, after.knownIntentRevision);
}

TEST(ClosureCoordinatorLifecycle, workThatFiresAfterTheCoordinatorIsGoneDoesNothing) {
    ClosureCoordinatorWorld world;
    // A second coordinator on the same runtime can be destroyed by the test while the clock keeps
    // going; the world's own lives as long as the world.
    auto coordinator = std::make_unique<WindowClosureFocusCoordinator>(
        world.runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(world.runtime, world.log));
    int releases = 0;
    coordinator->reserveDestruction(window(8), false, std::nullopt, 4, std::nullopt, [&releases] { ++releases; }, {});
    coordinator->recordFocusDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, std::nullopt, std::nullopt));
    coordinator.reset();
    world.runtime.advance(5);
    EXPECT_EQ(releases, 0) << "the expiry and the clean-up found the coordinator gone";
}

TEST(ClosureCoordinatorLifecycle, aTopologyChangeAbandonsReconciliationsAndClearsAcceptedFocusButKeepsClearRecords) {
    ClosureCoordinatorWorld world;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 5));
    world.suppress(kDesktopA, 6, revision(1));
    std::vector<std::string> calls;
    world.change([&](CoordinatorState& state) {
        state.acceptedFocusClearBaselinesByProfileID[kDesktopB] = {kDesktopB, revision(2)};
        WindowClosureTerminalReconciliationRecord record{.token = {.id = tracking(40), .profileID = kDesktopA},
                                                         .displacementTrackingID = tracking(8),
                                                         .releaseGenericWork = [&calls] { calls.push_back("release reconciliation"); }};
        state.terminalReconciliationsByID[tracking(40)] = record;
        state.exactPointerAuthoritiesByID[tracking(41)] = ExactPointerFocusAuthority{.id = tracking(41)};
    });
    // The reconciliation owns this displacement, so abandoning the record has to take the
    // displacement with it; otherwise its owner would name a record that no longer exists.
    world.seedDisplacement(
        ClosureCoordinatorWorld::displacement(kDesktopA, 8, 6, FocusDisplacementOwner::terminalReconciliation(tracking(40)), std::nullopt));
    const auto before = world.snapshot();

    world.coordinator.invalidateForTopologyOrManagementChange();
    const auto after = world.snapshot();
    EXPECT_EQ(calls, (std::vector<std::string>{"release reconciliation"}));
    EXPECT_FALSE(after.focusBaseline);
    EXPECT_TRUE(after.terminalReconciliationsByID.empty() && after.displacementsByTrackingID.empty());
    EXPECT_TRUE(after.passiveFallbackSuppressionsByProfileID.empty() && after.exactPointerAuthoritiesByID.empty());
    EXPECT_TRUE(after.acceptedFocusClearBaselinesByProfileID.contains(kDesktopB));
    EXPECT_EQ(after.knownIntentRevision, before.knownIntentRevision + 1);
    // The intent revision must move by exactly one, while the ownership generation only has to
    // grow, however many steps the change takes.
    EXPECT_GT(after.focusOwnershipGeneration, before.focusOwnershipGeneration);
}

}  // namespace
}  // namespace corvane::testing
