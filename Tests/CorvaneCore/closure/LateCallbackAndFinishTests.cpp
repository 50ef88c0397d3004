/*
 * Follows a closure from its lease to its end and checks what becomes of focus callbacks that
 * arrive late. A reservation leads to a plan or a lease, the lease to a registered transaction,
 * and the transaction to a verified commit, a finish, a supersession or a watchdog expiry. The
 * tests feed callbacks at chosen times into that chain and read the disposition, the record left
 * in the snapshot and the terminal reasons collected by the world. The last test pins the written
 * names of the failure codes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using Reason = WindowClosureTerminalReason;
using LateKind = WindowClosureFocusCallbackDisposition::Kind;

// A transaction whose successor 9 was focused and verified `verifiedAfter`
// seconds after the lease began, without moving the model's focus.
struct VerifiedTransactionWorld : ClosureFlowWorld {
    // The steps build on each other: the successor is named, then an attempt to focus it is noted,
    // then time passes, then the commit confirms it. The commit is checked with EXPECT because a
    // fatal gtest assertion cannot be used in a constructor, so a failure here does not stop the
    // test that follows.
    explicit VerifiedTransactionWorld(double verifiedAfter) {
        lease = transaction("t");
        coordinator.setSuccessor(lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        coordinator.noteFocusAttempt(lease.transactionID);
        runtime.advance(verifiedAfter);
        EXPECT_EQ(coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, plainCommit()), WindowClosureVerifiedCommitResult::committed());
    }
    // The system moved focus on to window 10 of the frontmost process.
    WindowClosureFocusCallbackDisposition fallbackReported(double at) {
        // One instant fills both time arguments, as if the callback were handled the moment it was
        // observed. The final 0.55 is the time a correction needs before the lease's deadline:
        // with 0.6 seconds left it is ordered, with 0.5 it is not.
        return coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 4, at, at, 0.55);
    }
    // Reads a fresh snapshot on each call, so it shows the effect of the callback just reported.
    // The lookup throws once the transaction has been removed.
    WindowClosureTransactionRecord record() const { return snapshot().transactionsByID.at(lease.transactionID); }

    WindowClosureLease lease;
};

TEST(WindowClosureLateCallback, aCallbackBelongsToTheTransactionFromJustBeforeItsLeaseBegan) {
    ClosureFlowWorld world;
    const auto lease = world.transaction("t");
    // No successor is recorded yet, so these callbacks are judged by time and generation alone.
    // The margin before the lease's start takes in 0.05 seconds but not 0.06, which leaves a
    // callback reported just ahead of the lease with its closure.
    const auto classify = [&](double at) { return world.coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 4, at, std::nullopt, 0.55); };
    EXPECT_EQ(classify(lease.startedAtUptime - 0.05).kind, LateKind::withheld);
    EXPECT_EQ(classify(lease.startedAtUptime - 0.06).kind, LateKind::ordinary);
    EXPECT_EQ(world.coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 5, lease.startedAtUptime, std::nullopt, 0.55).kind,
              LateKind::ordinary)
        << "another generation's callback";
    // From here on the same call can answer differently by window: once window 9 is the recorded
    // successor, a callback naming it counts as evidence for the closure and is not merely held
    // back.
    world.coordinator.setSuccessor(lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
    EXPECT_EQ(world.coordinator.callbackDisposition(window(kSuccessor), window(kSuccessor), 501, 4, world.now(), std::nullopt, 0.55).kind,
              LateKind::successorEvidence);
    // With the first window missing the callback proves nothing, even though the second argument
    // names the successor. It is withheld, and the record remembers that a broad reconciliation is
    // needed.
    EXPECT_EQ(world.coordinator.callbackDisposition(std::nullopt, window(kSuccessor), 501, 4, world.now(), std::nullopt, 0.55).kind, LateKind::withheld);
    EXPECT_TRUE(world.snapshot().transactionsByID.at(lease.transactionID).requiresBroadReconciliation) << "a callback without a window";
}

TEST(WindowClosureLateCallback, aVerifiedTransactionCorrectsALostFocusOnceWhenTimeIsLeft) {
    VerifiedTransactionWorld world(0.5);
    // This leaves 0.6 seconds before the deadline against the 0.55 required. The second report
    // still leaves 0.59, so time is not what refuses it: the correction already in flight is.
    const double at = world.lease.deadlineUptime - 0.6;
    EXPECT_EQ(world.fallbackReported(at), WindowClosureFocusCallbackDisposition::correctiveFocus(world.lease.transactionID));
    EXPECT_TRUE(world.record().correctionInFlight);
    EXPECT_FALSE(world.record().requiresBroadReconciliation);
    EXPECT_EQ(world.fallbackReported(at + 0.01).kind, LateKind::withheld) << "one correction only";
    EXPECT_TRUE(world.record().requiresBroadReconciliation);
}

// A window mapped and activated after the close (the user opened it) is the
// user's latest action: the closure leaves it the keyboard and ends
// superseded, whether its successor was verified yet or not, where a window
// tracked at the close is still taken back. So is a window activated after
// another program asked for an activation since the close (a pager, a
// script). A closure with no record of the windows at its close corrects as
// before.
TEST(WindowClosureLateCallback, aWindowMappedAfterTheCloseSupersedesTheClosureInsteadOfBeingTakenBack) {
    struct Case {
        const char* name;
        bool reserved;
        bool verified;
        NativeWindowIdentity focused;
        LateKind expected;
        bool superseded;
        // Defaults to false so that only the last row has to name it. That row differs from the
        // first in this flag alone, and both its disposition and its ending flip.
        bool anotherProgramAskedSinceTheClose = false;
    };
    // Window 31 belongs to process 888 and appears in no setup step, so a reservation made at the
    // close cannot have recorded it.
    const NativeWindowIdentity mappedSince = window(31, 888);
    const Case cases[] = {
        {"the window manager's fallback, tracked at the close", true, true, window(kFallback), LateKind::correctiveFocus, false},
        {"a window mapped since, successor verified", true, true, mappedSince, LateKind::ordinary, true},
        {"a window mapped since, successor not yet verified", true, false, mappedSince, LateKind::ordinary, true},
        {"no record of the windows at the close", false, true, mappedSince, LateKind::correctiveFocus, false},
        {"the fallback after another program asked for it, successor verified", true, true, window(kFallback), LateKind::ordinary, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        std::optional<WindowClosureLease> lease;
        // Only the reserved path leaves a record of the windows at the close. The other path
        // creates its transaction directly, and its row therefore expects a correction even for
        // window 31.
        if (c.reserved) {
            const auto reservation = world.reserveWindow();
            ASSERT_EQ(world.report(kFallback, world.now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
            lease = world.coordinator.claimLeaseInternal(world.leaseRequest(reservation, world.authorize(reservation)));
            ASSERT_TRUE(lease);
            ASSERT_TRUE(world.coordinator.registerTransaction(*lease, FocusTransitionID{4}, world.recordTerminal("t")));
        } else {
            lease = world.transaction("t");
        }
        world.coordinator.setSuccessor(lease->transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        world.coordinator.noteFocusAttempt(lease->transactionID);
        world.runtime.advance(0.1);
        if (c.verified) {
            ASSERT_EQ(world.coordinator.commitVerifiedIfCurrent(*lease, 4, kReady, std::nullopt, world.plainCommit()),
                      WindowClosureVerifiedCommitResult::committed());
        }
        if (c.anotherProgramAskedSinceTheClose) {
            // Both counters move together: the input revision shows that something happened since
            // the close, and the activation count that it was another program's request.
            world.userInput.revision += 1;
            world.userInput.requestedActivations += 1;
        }
        const double at = world.now();
        EXPECT_EQ(world.coordinator.callbackDisposition(c.focused, c.focused, c.focused.process.pid, 4, at, at, 0.55).kind, c.expected);
        // Short of the lease's watchdog.
        static_cast<void>(world.runtime.runUntilIdle(0.05));
        const std::vector<std::pair<std::string, Reason>> superseded{{"t", Reason::superseded}};
        EXPECT_EQ(world.transactionTerminals == superseded, c.superseded);
    }
}

// The focus of a closure's successor asks, under its focus transition,
// whether the keyboard went to a window mapped since the close: a plan
// answers from its reservation's record, a transaction from its lease's;
// the window manager's fallback, a transition of no closure and a closure
// with no record answer no.
TEST(WindowClosureLateCallback, aClosuresFocusTransitionTellsAWindowMappedSinceTheCloseFromTheWindowManagersFallback) {
    struct Case {
        const char* name;
        // The owner decides which focus transition the setup binds: 77 for a plan, 91 for a
        // transaction made from a reservation. A row asking for 92 after a setup with 91 therefore
        // asks about a transition that no closure holds.
        enum class Owner { plan, transaction, unreservedTransaction } owner;
        NativeWindowIdentity focused;
        std::uint64_t asked;
        bool expected;
    };
    using Owner = Case::Owner;
    const NativeWindowIdentity mappedSince = window(31, 888);
    const Case cases[] = {
        {"a plan, a window mapped since", Owner::plan, mappedSince, 77, true},
        {"a plan, the window manager's fallback", Owner::plan, window(kFallback), 77, false},
        {"a transaction, a window mapped since", Owner::transaction, mappedSince, 91, true},
        {"a transaction, the window manager's fallback", Owner::transaction, window(kFallback), 91, false},
        {"another focus transition", Owner::transaction, mappedSince, 92, false},
        {"a transaction with no record of the windows at the close", Owner::unreservedTransaction, mappedSince, 91, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        if (c.owner == Owner::unreservedTransaction) {
            static_cast<void>(world.transaction("t"));
        } else {
            const auto reservation = world.reserveWindow();
            const auto plan = world.claimedPlan(reservation);
            if (c.owner == Owner::plan) {
                // The plan's execution is claimed before a transition is bound to it, and the
                // binding is what lets the later question find the plan by transition 77.
                ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(plan.id));
                ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(plan.id, FocusTransitionID{77}));
            } else {
                // The first plan is cancelled and the Desktop reserved again, so that the
                // transaction's answer comes from its own lease's record and no plan is left to
                // answer in its place.
                static_cast<void>(world.coordinator.cancelPreflightFocusPlan(plan.id, WindowClosureFailureCode::superseded));
                const auto again = world.reserveWindow();
                ASSERT_EQ(world.report(kFallback, world.now() + 0.02, again).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
                const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(again, world.authorize(again)));
                ASSERT_TRUE(lease);
                ASSERT_TRUE(world.coordinator.registerTransaction(*lease, FocusTransitionID{91}, world.recordTerminal("t")));
            }
        }
        EXPECT_EQ(world.coordinator.keyboardIsWithAWindowMappedSinceTheClose(FocusTransitionID{c.asked}, c.focused, c.focused.process.pid), c.expected);
        // The same question with a frontmost process that does not own the window must be denied
        // in each row, including those that just answered yes. Holding a window mapped since the
        // close is not enough if its process is not in front.
        EXPECT_FALSE(world.coordinator.keyboardIsWithAWindowMappedSinceTheClose(FocusTransitionID{c.asked}, c.focused, 4242)) << "its process not in front";
    }
}

TEST(WindowClosureLateCallback, tooLittleTimeForACorrectionHoldsTheDrainUntilTheWatchdogExpiresTheTransaction) {
    VerifiedTransactionWorld world(0.6);
    // Half a second is less than the 0.55 a correction needs, so none is ordered. The record is
    // still marked as having one in flight, which holds the transaction open until its watchdog
    // ends it.
    const double at = world.lease.deadlineUptime - 0.5;
    EXPECT_EQ(world.fallbackReported(at).kind, LateKind::withheld);
    EXPECT_TRUE(world.record().correctionInFlight);
    EXPECT_TRUE(world.record().requiresBroadReconciliation);
    // No limit is given this time, so the runtime goes on through the watchdog, whose expiry is
    // the result wanted here.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"t", Reason::expired}}));
}

TEST(WindowClosureLateCallback, aVerifiedPlanClaimsItsOneLateCorrectionOnlyWithinItsDrainAndBudget) {
    struct Case {
        const char* name;
        // Both times are offsets from a verification at 10, with the deadline at 11 and a drain of
        // 0.25. In the first row the callback is seen at 10.05 and handled at 10.1, leaving 0.9
        // seconds against a budget of 0.55, so the correction is claimed.
        double observed;  // after the verification
        double now;
        int attempts;
        double budget;
        bool claimed;
    };
    // Each refused row breaks one condition. At 10.25 the drain is already over, since its end is
    // exclusive, and a budget of 1.5 exceeds the 0.9 seconds left. A negative budget does not
    // block a claim, while an infinite clock does.
    const Case cases[] = {
        {"inside the drain", 0.05, 0.1, 0, 0.55, true},
        {"observed before the verification", -0.01, 0.1, 0, 0.55, false},
        {"at the end of the drain", 0.05, 0.25, 0, 0.55, false},
        {"after one correction", 0.05, 0.1, 1, 0.55, false},
        {"without the budget", 0.05, 0.1, 0, 1.5, false},
        {"a negative budget", 0.05, 0.1, 0, -1, true},
        {"now not finite", 0.05, std::numeric_limits<double>::infinity(), 0, 0.55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double verifiedAt = 10;
        WindowClosureFocusProgress progress{.phase = WindowClosureFocusProgress::Phase::verified, .verifiedAtUptime = verifiedAt,
                                            .correctiveAttempts = c.attempts};
        // Kept to show that a refusal changes nothing, so a failed claim does not use up the one
        // correction. A successful claim takes the phase from verified back to claimed and counts
        // the attempt.
        const auto before = progress;
        EXPECT_EQ(progress.claimLateCorrection(verifiedAt + c.observed, verifiedAt + c.now, verifiedAt + 1.0, 0.25, c.budget), c.claimed);
        if (c.claimed) {
            EXPECT_EQ(progress.phase, WindowClosureFocusProgress::Phase::claimed);
            EXPECT_EQ(progress.correctiveAttempts, 1);
        } else {
            EXPECT_EQ(progress, before);
        }
    }
}

TEST(WindowClosureFinish, finishingSettlesTheOwnedDisplacementByHowTheClosureEnded) {
    struct Case {
        const char* name;
        bool positive;
        // The successor recorded: none, window 9, the fallback window 10, or
        // a tracking id without an identity.
        enum class Successor { none, other, fallback, trackingOnly } successor;
        // True when finishing hands back a terminal reconciliation. The displacement of the closed
        // window is kept in just those rows, because the reconciliation takes it over, and is
        // dropped in the others.
        bool token;
        // True when finishing files a suppression of the passive fallback for the Desktop. It
        // stays off after a positive end and when the fallback window is itself the successor,
        // where suppressing it would work against the closure's own choice.
        bool suppressed;
    };
    using S = Case::Successor;
    const Case cases[] = {
        {"positively reconciled", true, S::other, false, false},
        {"no successor", false, S::none, true, true},
        {"another successor", false, S::other, true, true},
        {"the fallback is the successor", false, S::fallback, true, false},
        {"a successor known by tracking id alone", false, S::trackingOnly, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const auto reservation = world.reserveWindow();
        ASSERT_EQ(world.report(kFallback, world.now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(reservation, world.authorize(reservation)));
        ASSERT_TRUE(lease);
        ASSERT_TRUE(world.coordinator.registerTransaction(*lease, FocusTransitionID{4}, world.recordTerminal("t")));
        const Uuid id = lease->transactionID;
        // A successor known by tracking id alone cannot be set through this call, so it is
        // recorded in full here and loses its native identity in the state change below.
        if (c.successor == S::other || c.successor == S::trackingOnly) world.coordinator.setSuccessor(id, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        if (c.successor == S::fallback) world.coordinator.setSuccessor(id, tracking(kFallback), window(kFallback), 501, kReady);
        world.change([&](CoordinatorState& state) {
            auto& record = state.transactionsByID.at(id);
            // Set beforehand so that the positive row has something to clear. With the flag left
            // false, its expectation would hold without finish doing anything.
            record.requiresBroadReconciliation = true;
            if (c.successor == S::trackingOnly) record.successorNativeIdentity.reset();
        });
        // Taken after the edits above, so the ownership generation compared below reflects finish
        // alone. It rises by one exactly when the displacement passes to a reconciliation.
        const auto before = world.snapshot();

        const auto outcome = world.coordinator.finish(id, c.positive);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->requiresBroadReconciliation, !c.positive) << "a positive end never asks for a broad reconciliation";
        EXPECT_EQ(outcome->terminalReconciliation.has_value(), c.token);
        const auto after = world.snapshot();
        EXPECT_EQ(after.passiveFallbackSuppressionsByProfileID.contains(kDesktopA), c.suppressed);
        EXPECT_EQ(after.displacementsByTrackingID.contains(tracking(kClosed)), c.token);
        EXPECT_EQ(after.focusOwnershipGeneration, before.focusOwnershipGeneration + (c.token ? 1 : 0));
        EXPECT_FALSE(after.transactionsByID.contains(id));
        EXPECT_FALSE(world.coordinator.isCurrent(*lease, 4, std::nullopt, 0)) << "its lease went with it";
        EXPECT_TRUE(world.transactionTerminals.empty()) << "finishing calls no terminal handler";
        EXPECT_FALSE(world.coordinator.finish(id, c.positive)) << "finished once";
    }
}

TEST(WindowClosureFinish, aSupersededTransactionsFinishLeavesTheNewerLeaseAndItsWatchdogDoesNothing) {
    ClosureFlowWorld world;
    const auto older = world.transaction("older");
    const auto newer = world.transaction("newer", 1, 92);
    ASSERT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"older", Reason::superseded}}));
    // Supersession has already reported the older transaction's end, yet its record remains until
    // finish removes it, so this call still returns an outcome. It must not release the lease that
    // now belongs to the newer one.
    ASSERT_TRUE(world.coordinator.finish(older.transactionID, false));
    EXPECT_TRUE(world.coordinator.isCurrent(newer, 4, std::nullopt, 0));
    // The older record is gone, so a watchdog that fires late for it finds nothing and adds no
    // second ending.
    world.coordinator.signalWatchdog(older.transactionID);
    EXPECT_EQ(world.transactionTerminals.size(), 1u);
    // The first signal expires the newer transaction and releases its lease without any call to
    // finish. The second checks that an ending is reported once however often the watchdog fires.
    world.coordinator.signalWatchdog(newer.transactionID);
    world.coordinator.signalWatchdog(newer.transactionID);
    EXPECT_EQ(world.transactionTerminals.back(), (std::pair<std::string, Reason>{"newer", Reason::expired}));
    EXPECT_EQ(world.transactionTerminals.size(), 2u) << "a second watchdog finds it ended";
    EXPECT_FALSE(world.coordinator.isCurrent(newer, 4, std::nullopt, 0)) << "the watchdog released the lease";
}

TEST(WindowClosureFailureCodes, everyCodeIsWrittenAsItsCaseNameAndReadBackOnlyExactly) {
    // The order matters, because the loop turns each index into a code by a plain cast. A code
    // added, removed or moved in the enumeration needs the same change here. The size check comes
    // first so that a missing name fails outright instead of going untested.
    const std::vector<std::string> names{"authorizationDeclined",    "activeSpaceChanged",   "canonicalOwnershipChanged", "destroyedWindowBecameLive",
                                         "focusTransitionBusy",      "generationChanged",    "managementUnavailable",     "processEpochChanged",
                                         "successorForeignSpace",    "successorMultiSpace",  "successorUnavailable",      "focusNotVerified",
                                         "frontmostProcessMismatch", "zOrderNotVerified",    "expired",                   "superseded"};
    ASSERT_EQ(CaseNames<WindowClosureFailureCode>::names.size(), names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto code = static_cast<WindowClosureFailureCode>(index);
        EXPECT_EQ(caseName(code), names[index]);
        EXPECT_EQ(caseNamed<WindowClosureFailureCode>(names[index]), code);
        EXPECT_EQ(WindowClosureFailure(code).what(), names[index]);
    }
    // Reading back forgives neither a capital letter nor a trailing space, so text that differs
    // from the written name yields no code instead of a near match.
    EXPECT_FALSE(caseNamed<WindowClosureFailureCode>("Expired"));
    EXPECT_FALSE(caseNamed<WindowClosureFailureCode>("expired "));
}

}  // namespace
}  // namespace corvane::testing
