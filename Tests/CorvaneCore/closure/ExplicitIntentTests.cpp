/*
 * Exercises how an explicit workspace operation takes precedence over closure work.
 * invalidateForKnownIntent with a binding checks the revision the operation read, then issues one
 * authority and supersedes pending closure records; without a binding it ends the current
 * authority. From an authority the arbitration issues effect leases for a set of Desktops, and a
 * performed effect yields a compensation lease. Tests follow that chain and cut it at different
 * points, by a later invalidation or by closure work taking the Desktop.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ClosureCoordinatorWorld.hpp"

namespace corvane::testing {
namespace {

TEST(ClosureExplicitIntent, twoOperationsThatReadOneRevisionGetOneAuthority) {
    ClosureCoordinatorWorld world;
    const ExplicitWorkspaceOperationAuthority first{{1}, 1};
    const ExplicitWorkspaceOperationAuthority second{{2}, 2};
    const std::uint64_t read = world.coordinator.knownIntentRevision();
    // The binding's revision must equal the current one to be accepted. With read = 0 the first
    // call moves it to 1, so the second binding, still holding 0, no longer matches.
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{first, read});
    const auto firstIntent = world.coordinator.explicitIntentAuthority(first);
    ASSERT_TRUE(firstIntent);
    EXPECT_EQ(firstIntent->knownIntentRevision, read + 1);

    const auto before = world.snapshot();
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{second, read});
    EXPECT_FALSE(world.coordinator.explicitIntentAuthority(second)) << "the stale binding issues nothing";
    const auto after = world.snapshot();
    EXPECT_EQ(after.knownIntentRevision, before.knownIntentRevision) << "and changes nothing";
    EXPECT_EQ(after.focusEpoch, before.focusEpoch);
    EXPECT_TRUE(world.arbitration.explicitIntentIsCurrent(first, *firstIntent));
    EXPECT_FALSE(world.arbitration.explicitIntentIsCurrent(second, *firstIntent)) << "another operation's parts";
}

TEST(ClosureExplicitIntent, anUnboundInvalidationEndsTheAuthorityItsEffectLeasesAndItsCompensations) {
    ClosureCoordinatorWorld world;
    const ExplicitWorkspaceOperationAuthority operation{{1}, 1};
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, 0});
    const auto intent = *world.coordinator.explicitIntentAuthority(operation);
    EXPECT_FALSE(world.arbitration.issueExplicitEffectLease(intent, {})) << "an empty Desktop set";
    const auto lease = world.arbitration.issueExplicitEffectLease(intent, {kDesktopA});
    ASSERT_TRUE(lease);
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    int effects = 0;
    // The compensation lease comes back through the reference argument once the effect has run, so
    // the effect has to succeed here before the invalidation below can be shown to void its
    // compensation.
    ASSERT_TRUE(world.arbitration.performExplicitEffectIfAuthorized(*lease, compensation,
                                                                    WindowClosureExplicitEffectOperation<int>([&effects] { return ++effects; })));
    ASSERT_TRUE(compensation);

    world.coordinator.invalidateForKnownIntent(std::nullopt);
    EXPECT_FALSE(world.arbitration.explicitIntentIsCurrent(operation, intent));
    EXPECT_FALSE(world.arbitration.isCurrent(*lease));
    EXPECT_FALSE(world.arbitration.issueExplicitEffectLease(intent, {kDesktopA}));
    int compensations = 0;
    EXPECT_FALSE(world.arbitration.performExplicitCompensationIfAuthorized(*compensation,
                                                                           WindowClosureExplicitEffectOperation<int>([&] { return ++compensations; })));
    // A refused result alone would not prove the callback was skipped; the count does.
    EXPECT_EQ(compensations, 0);
}

TEST(ClosureExplicitIntent, aReservationInALeasesDesktopEndsTheLease) {
    ClosureCoordinatorWorld world;
    const ExplicitWorkspaceOperationAuthority operation{{1}, 1};
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, 0});
    const auto intent = *world.coordinator.explicitIntentAuthority(operation);
    // Window 8 has to hold Desktop A's accepted focus: reserving a window without it changes no
    // ownership, so it would give the lease no reason to end.
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8));
    const auto lease = world.arbitration.issueExplicitEffectLease(intent, {kDesktopA});
    ASSERT_TRUE(lease);
    world.reserve(8);
    EXPECT_FALSE(world.arbitration.isCurrent(*lease)) << "closure work owns the Desktop now";
    EXPECT_TRUE(world.arbitration.explicitIntentIsCurrent(operation, intent)) << "the operation itself still outranks closure work";
}

TEST(ClosureExplicitIntent, aBindingSupersedesEveryClosureRecordInOrder) {
    ClosureCoordinatorWorld world;
    std::vector<std::string> calls;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8));
    world.coordinator.reserveDestruction(window(8), false, std::nullopt, 4, std::nullopt, [&] { calls.push_back("release reservation"); }, {});
    world.change([&](CoordinatorState& state) {
        WindowClosurePreflightFocusPlan plan;
        plan.token = {.id = tracking(70), .reservationID = tracking(71), .profileID = kDesktopA, .deadlineUptime = 100,
                      .destroyedNativeIdentity = window(40)};
        // Logs the failure code, so the test also sees that the plan ended as superseded and not
        // for some other reason.
        plan.onTerminal = [&](const WindowClosurePreflightFocusPlanToken&, const WindowClosurePreflightTerminalOutcome&, WindowClosureFailureCode reason) {
            calls.push_back(std::string("plan ") + std::string(caseName(reason)));
        };
        state.preflightPlansByID[plan.token.id] = plan;
        state.callbackHandoffsByID[tracking(72)] = {.token = {.id = tracking(72), .profileID = kDesktopA},
                                                    .releaseGenericWork = [&] { calls.push_back("release handoff"); }};
        // An acknowledged handoff has already been dealt with; its callback is seeded so that a
        // wrong release would appear in calls.
        state.callbackHandoffsByID[tracking(73)] = {.token = {.id = tracking(73), .profileID = kDesktopA},
                                                    .releaseGenericWork = [&] { calls.push_back("release acknowledged handoff"); },
                                                    .acknowledged = true};
        WindowClosureTransactionRecord record;
        record.lease = {.transactionID = tracking(74), .profileID = kDesktopA, .deadlineUptime = 100};
        record.onTerminal = [&](WindowClosureTerminalReason) { calls.push_back("transaction superseded"); };
        state.transactionsByID[tracking(74)] = record;
    });
    const auto epoch = world.snapshot().focusEpoch;
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{{{1}, 1}, 0});
    // The comparison is order-sensitive: preflight plans end first, then reservations, open
    // handoffs and finally transactions.
    EXPECT_EQ(calls, (std::vector<std::string>{"plan superseded", "release reservation", "release handoff", "transaction superseded"}));
    const auto state = world.snapshot();
    EXPECT_EQ(state.focusEpoch, epoch + 1);
    // Unlike shutdown, which empties the transaction map, a known intent keeps the record and
    // marks it, so that its terminal callback is not due a second time.
    EXPECT_TRUE(state.transactionsByID.at(tracking(74)).terminalSignaled) << "the record stays, signalled";
    EXPECT_TRUE(state.focusBaseline) << "a known intent leaves the accepted focus";
}

}  // namespace
}  // namespace corvane::testing
