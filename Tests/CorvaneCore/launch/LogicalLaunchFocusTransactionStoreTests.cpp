// The launch focus leases per focus transition: each presentation attempt
// is retried at most once and only from the attempt it was reserved for,
// and the locked write of a completed launch, which consults the arbiter
// under the store's lock, never meets the arbiter's callers in the wrong
// lock order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchPostCommitLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationObservation.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "LaunchTestRecords.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane::testing {
namespace launch_focus_store_tests {

// The tests follow one lease from arming through reservation and retry to removal, then check the
// two listings, and finally run forty seeded interleavings of four queues that share one store and
// one arbiter. The first two tests call the store directly, while the last relies on the
// deterministic runtime to report faults. A lease has to be armed before a retry can be reserved,
// and the retry has to be reserved before it can begin.
const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const FocusTransitionID kTransition{5};

// Sets nothing but the window identity. The attempt number keeps its default, which arming accepts
// and raises to 1.
LogicalLaunchFocusTransactionLease freshLease(const NativeWindowIdentity& window = launchWindow(60, 8)) {
    LogicalLaunchFocusTransactionLease lease;
    lease.launchClaim.candidate.nativeIdentity = window;
    return lease;
}

TEST(LogicalLaunchFocusTransactionStore, eachAttemptIsRetriedOnceAndOnlyFromItself) {
    DeterministicRuntime runtime(deterministicTestOptions());
    LogicalLaunchFocusTransactionStore store(runtime);
    // A lease that already counts an attempt is refused and not stored, so the lookup and the
    // reservation that follow find nothing under this transition.
    auto attempted = freshLease();
    attempted.presentationAttempt = 1;
    EXPECT_FALSE(store.armInitialPresentation(attempted, kTransition)) << "a lease already at attempt 1";
    EXPECT_FALSE(store.lease(kTransition));
    EXPECT_FALSE(store.reservePresentationRetry(kTransition, 1)) << "no lease";

    ASSERT_TRUE(store.armInitialPresentation(freshLease(), kTransition));
    // The second arming names window 9. The stored lease must still name window 8 afterwards, so a
    // refused call overwrites nothing.
    EXPECT_FALSE(store.armInitialPresentation(freshLease(launchWindow(60, 9)), kTransition)) << "arming twice";
    EXPECT_EQ(store.lease(kTransition)->presentationAttempt, 1u);
    EXPECT_EQ(store.lease(kTransition)->launchClaim.candidate.nativeIdentity, launchWindow(60, 8));

    EXPECT_FALSE(store.beginReservedPresentationRetry(kTransition, 1)) << "no reservation";
    // A reservation records the attempt it follows, here 1, and does not raise the attempt number
    // yet.
    const auto reserved = store.reservePresentationRetry(kTransition, 1);
    ASSERT_TRUE(reserved);
    EXPECT_EQ(reserved->retryScheduledAfterAttempt, 1u);
    EXPECT_FALSE(store.reservePresentationRetry(kTransition, 1)) << "reserving twice";
    // Beginning uses up the reservation and moves the attempt from 1 to 2. Repeating either call
    // with 1 then fails, because 1 is no longer the current attempt, while attempt 2 can get a
    // reservation of its own.
    const auto started = store.beginReservedPresentationRetry(kTransition, 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->attempt, 2u);
    EXPECT_FALSE(started->lease.retryScheduledAfterAttempt);
    EXPECT_FALSE(store.beginReservedPresentationRetry(kTransition, 1)) << "beginning twice";
    EXPECT_FALSE(store.reservePresentationRetry(kTransition, 1)) << "a passed attempt";
    EXPECT_TRUE(store.reservePresentationRetry(kTransition, 2));

    // Attempt 2 has a retry reserved at this point. Removing the lease drops that reservation too,
    // so neither listing may still show it.
    store.removeLease(kTransition);
    EXPECT_FALSE(store.lease(kTransition));
    EXPECT_FALSE(store.beginReservedPresentationRetry(kTransition, 2));
    EXPECT_FALSE(store.reservePresentationRetry(kTransition, 2));
    EXPECT_TRUE(store.pendingPresentationRetries().empty());
    EXPECT_TRUE(store.activePresentationContinuations().empty());
    EXPECT_TRUE(store.armInitialPresentation(freshLease(), kTransition)) << "a removed transition starts afresh";
}

// Both transitions are armed but only 6 has a retry reserved. It appears in both listings, and 5
// only among the active continuations.
TEST(LogicalLaunchFocusTransactionStore, listsPendingRetriesAndEveryActiveContinuation) {
    DeterministicRuntime runtime(deterministicTestOptions());
    LogicalLaunchFocusTransactionStore store(runtime);
    ASSERT_TRUE(store.armInitialPresentation(freshLease(launchWindow(60, 8)), FocusTransitionID{5}));
    ASSERT_TRUE(store.armInitialPresentation(freshLease(launchWindow(61, 2)), FocusTransitionID{6}));
    ASSERT_TRUE(store.reservePresentationRetry(FocusTransitionID{6}, 1));
    using Pending = LogicalLaunchFocusTransactionStore::PendingRetry;
    using Active = LogicalLaunchFocusTransactionStore::ActiveContinuation;
    EXPECT_EQ(store.pendingPresentationRetries(), std::vector<Pending>({{FocusTransitionID{6}, 1, launchWindow(61, 2)}}));
    auto active = store.activePresentationContinuations();
    // Sorted by transition so that the exact comparison does not depend on the order in which the
    // store lists its leases.
    std::ranges::sort(active, {}, [](const Active& entry) { return entry.transactionID; });
    // The third value tells whether a retry is reserved: false for transition 5, true for
    // transition 6.
    EXPECT_EQ(active, std::vector<Active>({{FocusTransitionID{5}, 1, false, launchWindow(60, 8)}, {FocusTransitionID{6}, 1, true, launchWindow(61, 2)}}));
    EXPECT_FALSE(store.logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID{5})) << "judged by the handoff, not yet built";
}

// Two of the queued blocks take the store's lock first and ask the arbiter inside it, while the
// others call the arbiter alone. A path that took the two locks the other way round could deadlock
// with them.
TEST(LogicalLaunchFocusTransactionStore, theLockedCompletionAndTheArbitersOtherCallersNeverFaultInAnyInterleaving) {
    forEachSeed(40, [](DeterministicRuntime& runtime, std::uint64_t) {
        // The terminal's window 8 holds the claim of a session begun at 10.2.
        auto session = launchSession(kSession, kRevision, 10.2);
        session.targetBundleIdentifier = "com.example.terminal";
        session.provisionalProcessIdentities.insert(launchProcess(60));
        session.authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 8));
        auto state = launchStateWith(launchDestination(kRevision, 10), session);
        const auto candidate = launchCandidate(kSession, kRevision, launchWindow(60, 8), 10.5, 10.6, "com.example.terminal");
        state.stagedCandidates = {candidate};
        std::shared_ptr<WorkAreaLaunchArbiter> arbiter = makeLaunchArbiter(state);
        // The candidate has to be among the staged ones before it is claimed. A refused claim
        // would have no lease to dereference here.
        const auto claim = *arbiter->attemptClaim(candidate, {}, {}, 11, 3.0, 3.0).lease();
        LogicalLaunchFocusTransactionStore store(runtime);
        auto lease = freshLease();
        // The stored lease needs the arbiter's own claim, because completeSuccess and isCurrent
        // are later asked about exactly this value.
        lease.launchClaim = claim;
        ASSERT_TRUE(store.armInitialPresentation(lease, kTransition));

        bool completed = false;
        auto model = runtime.makeSerialQueue("corvane.layout");
        auto routing = runtime.makeSerialQueue("test.activation-routing");
        auto events = runtime.makeSerialQueue("test.window-events");
        model->async([&] {
            // The callback runs while the store's lock is held and gets null when the transition
            // has no lease. The new revision is written into the lease inside the same locked step
            // as the completion.
            store.withLockedLease(kTransition, [&](LogicalLaunchFocusTransactionLease* stored) {
                if (!stored) return;
                const LogicalLaunchFocusVerification verification{launchWindow(60, 8), kTransition, 11.2};
                if (const auto post = arbiter->completeSuccess(stored->launchClaim, launchWindow(60, 8), "com.example.terminal", verification, 11.2)) {
                    stored->completedDestinationRevision = post->replacementDestination.revision;
                    completed = true;
                }
            });
        });
        routing->async([&] {
            static_cast<void>(arbiter->parkingStatus({kSession, kSession, kRevision}, 11.1, 3.0, 3.0));
            static_cast<void>(arbiter->activationPolicy({.bundleIdentifier = "com.example.terminal", .processIdentity = launchProcess(60), .observedAtUptime = 11.1},
                                                        kRevision, 3.0, 3.0, 3.0, 1.0));
        });
        events->async([&] {
            // Stages window 9 of the same process while window 8 is claimed. Whichever runs first,
            // the completion for window 8 still has to succeed.
            arbiter->stage(launchCandidate(kSession, kRevision, launchWindow(60, 9), 10.7, 11.1, "com.example.terminal"), 11.1, 3.0, 3.0);
            static_cast<void>(arbiter->isCurrent(claim, 11.1));
        });
        runtime.mainQueue()->async([&] {
            // A currency check: the store's lock outside, the arbiter's inside.
            static_cast<void>(store.withLockedLease(kTransition, [&](const LogicalLaunchFocusTransactionLease* stored) {
                // The answer is thrown away; what matters here is that the two locks are nested in
                // this order.
                return stored && arbiter->isCurrent(stored->launchClaim, 11.15);
            }));
            // Transition 99 was not armed. The call competes for the store's lock but must leave
            // the lease of kTransition in place for the final check.
            store.removeLease(FocusTransitionID{99});
        });
        // All four queues have to be drained before the plain variable completed and the stored
        // lease are read.
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_TRUE(runtime.faults().empty()) << ::testing::PrintToString(runtime.faults());
        EXPECT_TRUE(completed);
        EXPECT_EQ(store.lease(kTransition)->completedDestinationRevision, arbiter->currentDestination()->revision);
    });
}

}  // namespace launch_focus_store_tests
}  // namespace corvane::testing
