// The arbiter's bookkeeping: which operations advance authority or step the
// state revision, the counters' ceiling, once-only terminal resolutions,
// the expiry of reservations and sessions, and the full reset.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace {

const Uuid kStateRevision = launchUuid(100);

struct CounterStep {
    std::uint64_t epoch = 0;
    std::uint64_t revision = 0;
    friend bool operator==(const CounterStep&, const CounterStep&) = default;
};

// Both counters come from one snapshot, so they describe the same moment.
CounterStep countersOf(const WorkAreaLaunchArbiter& arbiter) {
    const LaunchArbiterState state = arbiter.stateSnapshot();
    return {state.authorityEpoch, state.stateRevision};
}

// A destination published at 10 and a click reserved at 10.2 (proof by 10.95).
std::unique_ptr<WorkAreaLaunchArbiter> arbiterWithReservation(WorkAreaLauncherInteractionReservation& reservation) {
    // The destination goes in before the click because a reservation carries the revision of the
    // destination it was made for. The reservation is handed back through the parameter so that a
    // test can upgrade or reject exactly the one the arbiter holds.
    auto arbiter = makeLaunchArbiter();
    arbiter->publishDestination(launchDestination(kStateRevision, 10));
    reservation = *arbiter->reserveLauncherInteraction(10.2, 10.2, WorkAreaLauncherSessionProvenance::launcherClick, 1, 0.75, std::nullopt);
    return arbiter;
}

TEST(LaunchArbiterState, eachOperationAdvancesAuthorityOrStepsTheRevisionAsItShould) {
    struct Row {
        const char* name;
        std::function<void(WorkAreaLaunchArbiter&, const WorkAreaLauncherInteractionReservation&)> operation;
        // The expected change in the two counters, not their values after the operation.
        CounterStep step;
    };
    // A step of {1, 1} is an advance of authority, which also steps the revision. {0, 1} changes
    // the state under the same authority, and {0, 0} leaves both counters alone, as when the
    // revision to clear is not the held one.
    const std::vector<Row> rows{
        {"publishing a valid destination", [](auto& a, auto&) { a.publishDestination(launchDestination(launchUuid(101), 10.5)); }, {1, 1}},
        {"publishing an invalid destination resets",
         [](auto& a, auto&) {
             auto invalid = launchDestination(launchUuid(101), 10.5);
             invalid.sourceBundleIdentifier.clear();
             a.publishDestination(invalid);
         },
         {1, 1}},
        {"the full reset", [](auto& a, auto&) { a.clearDestination(); }, {1, 1}},
        {"user-authored focus", [](auto& a, auto&) { a.beginUserAuthoredFocus(); }, {1, 1}},
        {"clearing the held revision", [](auto& a, auto&) { a.clearDestinationIfRevision(kStateRevision); }, {1, 1}},
        {"clearing another revision", [](auto& a, auto&) { a.clearDestinationIfRevision(launchUuid(9)); }, {0, 0}},
        {"a new reservation", [](auto& a, auto&) { a.reserveLauncherInteraction(10.3, 10.3, WorkAreaLauncherSessionProvenance::launcherReturn, 1, 0.75, {}); }, {1, 1}},
        {"upgrading the reservation", [](auto& a, auto& r) { a.upgradeLauncherInteractionReservation(r, 10.4, 1, 10.4, 3.0); }, {0, 0}},
        {"rejecting the reservation", [](auto& a, auto& r) { a.rejectLauncherInteractionReservation(r, 10.4); }, {0, 0}},
        {"an event context", [](auto& a, auto&) { a.eventContext(10.3, 10.3, 3.0); }, {0, 0}},
        {"a session expiring",
         [](auto& a, auto& r) {
             // The upgrade turns the reservation into a session at 10.3, and the context asked for
             // at 20 is far past the 3.0 s age limit. The upgrade alone counts {0, 0}, as its own
             // row shows, so the one step here comes from the expiry.
             a.upgradeLauncherInteractionReservation(r, 10.3, 1, 10.3, 3.0);
             a.eventContext(20, 20, 3.0);
         },
         {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh arbiter for each row keeps the rows independent of their order.
        WorkAreaLauncherInteractionReservation reservation;
        const auto arbiter = arbiterWithReservation(reservation);
        // Read after the setup, so that the publish and the reservation made there are not counted
        // in the row's step.
        const CounterStep before = countersOf(*arbiter);
        row.operation(*arbiter, reservation);
        const CounterStep after = countersOf(*arbiter);
        // The extra parentheses keep the macro from splitting the braced value at its comma.
        EXPECT_EQ((CounterStep{after.epoch - before.epoch, after.revision - before.revision}), row.step);
    }
}

TEST(LaunchArbiterState, atTheLargestEpochAnAdvanceChangesNothingAndTheQuarantineStays) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    LaunchArbiterState state;
    state.authorityEpoch = kLargest;
    state.stateRevision = 41;
    state.quarantineReason = LaunchQuarantineReason::candidateOverflow;
    // A wrap to 0 would let old epochs match again, so the advance is refused as a whole: the
    // revision stays at 41 and the quarantine is not lifted.
    launch_state::advanceAuthority(state);
    EXPECT_EQ(state.authorityEpoch, kLargest);
    EXPECT_EQ(state.stateRevision, 41u);
    EXPECT_EQ(state.quarantineReason, LaunchQuarantineReason::candidateOverflow);

    // Below the ceiling the same call goes from 3 to 4 and lifts the quarantine.
    state.authorityEpoch = 3;
    launch_state::advanceAuthority(state);
    EXPECT_EQ(state.authorityEpoch, 4u);
    EXPECT_EQ(state.quarantineReason, std::nullopt);

    // The revision has the same ceiling and stays there instead of wrapping to 0.
    state.stateRevision = kLargest;
    launch_state::stepRevision(state);
    EXPECT_EQ(state.stateRevision, kLargest);
}

TEST(LaunchArbiterState, aKeyIsResolvedOnceAndAResolutionWithoutHandlerIsLost) {
    const auto arbiter = makeLaunchArbiter();
    const LaunchAuthorityKey lost{launchUuid(1), launchUuid(1), kStateRevision};
    // No handler is set yet, but the key still counts as resolved. The discard published for it
    // after the handler is set is therefore not delivered.
    arbiter->publishTerminalResolution(LaunchTerminalResolution::release(lost));

    std::vector<LaunchTerminalResolution> delivered;
    arbiter->setTerminalResolutionHandler([&](const LaunchTerminalResolution& resolution) { delivered.push_back(resolution); });
    arbiter->publishTerminalResolution(LaunchTerminalResolution::discard(lost));
    const LaunchAuthorityKey key{launchUuid(2), launchUuid(2), kStateRevision};
    arbiter->publishTerminalResolution(LaunchTerminalResolution::release(key));
    // The key alone decides what is a repeat: a discard or an invalidation after the release is
    // dropped although its kind differs.
    arbiter->publishTerminalResolution(LaunchTerminalResolution::discard(key));
    arbiter->publishTerminalResolution(LaunchTerminalResolution::invalidate(key));
    EXPECT_EQ(delivered, std::vector<LaunchTerminalResolution>{LaunchTerminalResolution::release(key)});
}

TEST(LaunchArbiterState, onlyTheNewestKeysAreRememberedSoAnOldKeyCanResolveAgain) {
    const auto arbiter = makeLaunchArbiter();
    int deliveries = 0;
    arbiter->setTerminalResolutionHandler([&](const LaunchTerminalResolution&) { ++deliveries; });
    const auto key = [](int n) { return LaunchAuthorityKey{launchUuid(n), launchUuid(n), kStateRevision}; };
    // One key more than the 256 that are remembered, so publishing key 257 pushes out key 1 and
    // leaves keys 2 to 257.
    for (int n = 1; n <= 257; ++n) arbiter->publishTerminalResolution(LaunchTerminalResolution::release(key(n)));
    EXPECT_EQ(deliveries, 257);
    EXPECT_EQ(arbiter->stateSnapshot().publishedTerminalAuthorities.size(), 256u);

    // Key 2 has to be tried before key 1. Resolving key 1 again stores it as a new key, which
    // would push out the oldest one left, key 2.
    arbiter->publishTerminalResolution(LaunchTerminalResolution::release(key(2)));
    EXPECT_EQ(deliveries, 257) << "the second key is among the newest 256";
    arbiter->publishTerminalResolution(LaunchTerminalResolution::release(key(1)));
    EXPECT_EQ(deliveries, 258) << "the first key was dropped";
}

TEST(LaunchArbiterState, aReservationLivesUntilItsProofDeadlineAndTakesItsEvidenceWithIt) {
    WorkAreaLauncherInteractionReservation reservation;
    const auto arbiter = arbiterWithReservation(reservation);
    const WorkAreaLaunchEventContext context = *arbiter->eventContext(10.3, 10.3, 3.0);
    // No session exists yet, so this observation rests on the reservation alone and has to go when
    // the reservation does.
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(60, 1), 10.3), 10.3, 3.0));
    const double deadline = reservation.proofDeadlineUptime;

    // The deadline itself is still in time; a millisecond later the reservation is gone. The query
    // does the expiring, so asking for the deadline can change the state.
    EXPECT_EQ(arbiter->unprovenLauncherInteractionDeadline(deadline), deadline);
    EXPECT_EQ(arbiter->stateSnapshot().creationObservations.size(), 1u);
    EXPECT_EQ(arbiter->unprovenLauncherInteractionDeadline(deadline + 0.001), std::nullopt);
    const LaunchArbiterState after = arbiter->stateSnapshot();
    EXPECT_FALSE(after.reservation);
    EXPECT_TRUE(after.creationObservations.empty());
}

TEST(LaunchArbiterState, aSessionEndsAtTheEarlierOfItsAgeLimitAndItsDeadlineUnlessItIsClaimed) {
    LaunchArbiterState state;
    state.destination = launchDestination(kStateRevision, 10);
    // Started at 10 with a deadline of 20, so in the first part the age limit of 3.0 s is the one
    // that comes first.
    state.session = LaunchSession{.id = launchUuid(5), .destinationRevision = kStateRevision, .startedAtUptime = 10, .deadlineUptime = 20};

    LaunchArbiterState young = state;
    // The limit has a small tolerance: an age of 3.1 s still passes against 3.0, while 3.11 s does
    // not.
    launch_state::purgeExpiredSession(young, 13.1, 3.0);
    EXPECT_TRUE(young.session) << "3.1 s after its start";
    launch_state::purgeExpiredSession(young, 13.11, 3.0);
    EXPECT_FALSE(young.session) << "3.11 s after its start";

    LaunchArbiterState claimed = state;
    // At 22 the session is 12 s old and 10 s past this deadline, so either limit would end it if
    // the claim did not name its id.
    claimed.session->deadlineUptime = 12;
    claimed.claim = WorkAreaLaunchClaimLease{.id = launchUuid(6), .sessionID = launchUuid(5), .destination = *state.destination};
    launch_state::purgeExpiredSession(claimed, 22, 3.0);
    EXPECT_TRUE(claimed.session) << "10 s past its deadline, its claim keeps it";

    // With the claim of another session held, the session expires and that
    // claim stays for its rollback.
    claimed.claim->sessionID = launchUuid(7);
    // Time and limits are the same as in the call before. Only the session named by the claim has
    // changed, which shows that a claim protects no session but its own.
    launch_state::purgeExpiredSession(claimed, 22, 3.0);
    EXPECT_FALSE(claimed.session);
    EXPECT_TRUE(claimed.claim);
}

TEST(LaunchArbiterState, theFullResetKeepsThePublishedKeysAndStalesAnEarlierClaim) {
    LaunchArbiterState initial;
    initial.destination = launchDestination(kStateRevision, 10);
    initial.authorityEpoch = 4;
    initial.claim = WorkAreaLaunchClaimLease{.id = launchUuid(6), .destination = *initial.destination, .authorityEpoch = 4};
    initial.publishedTerminalAuthorities.insert({launchUuid(8), launchUuid(8), kStateRevision});
    const auto arbiter = makeLaunchArbiter(initial);
    // The lease is kept as a caller would hold it, to compare its epoch of 4 with the arbiter's
    // after the reset.
    const WorkAreaLaunchClaimLease lease = *initial.claim;

    arbiter->clearDestination();
    const LaunchArbiterState after = arbiter->stateSnapshot();
    EXPECT_FALSE(after.destination);
    EXPECT_FALSE(after.claim);
    EXPECT_NE(after.authorityEpoch, lease.authorityEpoch) << "a lease of the earlier epoch is no longer current";
    // If the reset forgot the published keys, a key resolved before it could be delivered a second
    // time.
    EXPECT_TRUE(after.publishedTerminalAuthorities.contains({launchUuid(8), launchUuid(8), kStateRevision}));
    EXPECT_EQ(arbiter->traceSnapshot(), WorkAreaLaunchCoordinatorTraceSnapshot{});
}

}  // namespace
}  // namespace corvane::testing
