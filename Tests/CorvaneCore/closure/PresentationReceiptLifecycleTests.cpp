/*
 * Drives receipts from issue through consumption, application and acknowledgement, and checks
 * which steps each state allows. A receipt must be consumed before it can be applied, and an
 * acknowledgement is accepted only when the recorded state bears out the reported outcome. A false
 * report is refused, though for a terminal receipt it can open the way to a reissue. Further tests
 * bind a receipt to a verified closure, whose drain then follows the acknowledgement, and check
 * that the tables of pending receipts stay bounded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PresentationReceiptWorld.hpp"

namespace corvane::testing {
namespace {

// A receipt's life from issue to its end: each row drives one receipt
// through events and checks the answer of the last one and where the
// receipt then stands.
TEST(FocusPresentationReceiptLifecycle, eachEventMovesAReceiptOnlyAsItsStateAllows) {
    // A row holds its whole scenario in run, and the name is traced so that a failure inside the
    // lambda can be matched to its row.
    struct Row {
        const char* name;
        std::function<void(PresentationReceiptWorld&)> run;
    };
    const std::vector<Row> rows{
        {"issued, consumed twice: the second is already in flight",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             EXPECT_TRUE(w.consume(receipt).authorized());
             // A second consumption gets an answer of its own, distinct from a rejection, and does
             // not disturb the first: the record stays pending.
             EXPECT_TRUE(std::holds_alternative<ConsumeResult::AlreadyConsumedOrInFlight>(w.consume(receipt).value));
             EXPECT_TRUE(w.isPending(receipt));
         }},
        {"issued, consumed for another generation: rejected",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // The receipt was issued for generation 4, the value used by the successful calls
             // here, so 5 does not match.
             EXPECT_TRUE(std::holds_alternative<ConsumeResult::Rejected>(
                 w.coordinator.consumeFocusPresentationReceipt(receipt, 5, nullptr, w.desktop(), std::nullopt).value));
         }},
        {"issued, consumed for another Space or without a supersession authority: rejected and still consumable",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // The copy stays bound to the right Desktop and lacks only the supersession
             // authority, so the two loop passes fail for different reasons.
             auto unbound = w.desktop();
             unbound.supersessionAuthority.reset();
             for (const auto& authorization : {w.desktop(kDesktopB), unbound}) {
                 EXPECT_TRUE(std::holds_alternative<ConsumeResult::Rejected>(
                     w.coordinator.consumeFocusPresentationReceipt(receipt, 4, nullptr, authorization, std::nullopt).value));
             }
             const auto state = w.snapshot().pendingPresentationReceiptsByID.at(receipt.id);
             EXPECT_FALSE(state.consumedForApplication);
             EXPECT_FALSE(state.desktopSupersessionAuthorityID) << "nothing of a rejected consumption is recorded";
             // The same receipt is used again, which proves that neither rejected attempt spent
             // it.
             EXPECT_TRUE(w.consume(receipt).authorized());
         }},
        {"issued under a visible authority for another receipt: rejected",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // The authority fits the receipt's window and revision but names receipt 71, so the
             // mismatch lies in the receipt id.
             const VisibleTargetPresentationAuthority visible{
                 .id = tracking(70),
                 .target = visibleTargetA(),
                 .profileRevision = revision(1),
                 .claim = VisibleTargetPresentationClaim::FocusedWindow{tracking(kClosed), window(kClosed), 1},
                 .owner = VisibleTargetPresentationOwner::FocusTransition{FocusTransitionID{3}},
                 .focusReceiptID = tracking(71)};
             EXPECT_TRUE(std::holds_alternative<ConsumeResult::Rejected>(
                 w.coordinator
                     .consumeFocusPresentationReceipt(receipt, 4, nullptr, w.desktop(kDesktopA, DesktopPresentationScope::VisibleAcceptedFocus{visible}),
                                                      std::nullopt)
                     .value));
             // Only focusReceiptID differs from the rejected authority. The successful consumption
             // then stores the authority in the pending record.
             auto own = visible;
             own.focusReceiptID = receipt.id;
             EXPECT_TRUE(
                 w.coordinator
                     .consumeFocusPresentationReceipt(receipt, 4, nullptr, w.desktop(kDesktopA, DesktopPresentationScope::VisibleAcceptedFocus{own}), std::nullopt)
                     .authorized());
             EXPECT_EQ(w.snapshot().pendingPresentationReceiptsByID.at(receipt.id).visiblePresentationAuthority, own);
         }},
        {"consumed provisional whose transition ended: the claim runs nothing, the record goes, its acknowledgement is refused",
         [](PresentationReceiptWorld& w) {
             const auto capability = PresentationReceiptWorld::capability(5, kSuccessor);
             const auto receipt =
                 *w.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor), capability, 4);
             const auto consumed = w.consume(receipt, capability);
             ASSERT_TRUE(consumed.authorized());
             // The transition ends between consumption and application. The authorization is
             // already in hand, so the claim has to check again when it is applied.
             capability->revoke();
             bool ran = false;
             // The result comes from the failed claim and not from the closure, which would have
             // returned applied.
             EXPECT_EQ(consumed.authorized()->applyIfCurrent([&] {
                 ran = true;
                 return Outcome::applied;
             }),
                       Outcome::supersededByNewerEpoch);
             EXPECT_FALSE(ran);
             EXPECT_FALSE(w.isPending(receipt));
             // Even the outcome that the claim itself returned is refused, because the record it
             // would settle is already gone.
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByNewerEpoch));
         }},
        {"consumed terminal whose claim fails: it stays, a false supersession makes it re-issuable",
         [](PresentationReceiptWorld& w) {
             const auto token = w.terminalReconciliation();
             const auto receipt = *w.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt);
             const auto consumed = w.consume(receipt, nullptr, token);
             ASSERT_TRUE(consumed.authorized());
             // The reconciliation briefly names no receipt: its claim fails.
             w.change([&](CoordinatorState& state) { state.terminalReconciliationsByID.at(token.id).pendingPresentationReceiptID.reset(); });
             EXPECT_EQ(consumed.authorized()->applyIfCurrent([] { return Outcome::applied; }), Outcome::supersededByNewerEpoch);
             // The link is restored before the acknowledgement, so that the refusal below is about
             // the outcome and not about a broken link.
             w.change([&](CoordinatorState& state) { state.terminalReconciliationsByID.at(token.id).pendingPresentationReceiptID = receipt.id; });
             ASSERT_TRUE(w.isPending(receipt));
             // A failed claim still counts as a finished attempt. Without that mark the receipt
             // would look in flight and could not be issued again.
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.at(receipt.id).applicationAttemptFinished);
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByNewerEpoch)) << "no newer receipt, not below the terminal mark";
             // The refused report leaves a mark on the record. The reissue on the next line
             // depends on it.
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.at(receipt.id).terminalReissueAuthorized);
             EXPECT_TRUE(w.coordinator.reissueTerminalFocusPresentationReceipt(token, receipt));
         }},
        {"terminal acknowledged while its attempt runs: refused whatever the outcome",
         [](PresentationReceiptWorld& w) {
             const auto token = w.terminalReconciliation();
             const auto receipt = *w.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt);
             const auto consumed = w.consume(receipt, nullptr, token);
             // The acknowledgements are made from inside the closure, so the attempt has not ended
             // while they are judged.
             consumed.authorized()->applyIfCurrent([&] {
                 // Even applied, the outcome this closure goes on to return, is refused here.
                 // After the attempt returns, the same report is accepted.
                 for (const auto outcome : {Outcome::applied, Outcome::supersededByNewerEpoch, Outcome::abandonedByPresentationHide}) {
                     EXPECT_FALSE(w.acknowledge(receipt, outcome)) << caseName(outcome);
                 }
                 return Outcome::applied;
             });
             EXPECT_TRUE(w.acknowledge(receipt, Outcome::applied)) << "once the attempt is over";
             EXPECT_FALSE(w.coordinator.hasTerminalReconciliation(token)) << "the presented receipt settles the reconciliation";
             EXPECT_EQ(w.released, (std::vector<std::int64_t>{kClosed})) << "and releases the work it held";
         }},
        {"terminal whose attempt found the overlays hidden: settles the reconciliation; another unpresented outcome is issued again",
         [](PresentationReceiptWorld& w) {
             const auto token = w.terminalReconciliation();
             const auto receipt = *w.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt);
             const auto consumed = w.consume(receipt, nullptr, token);
             ASSERT_TRUE(consumed.authorized());
             // The overlays were hidden when it came to be shown.
             consumed.authorized()->applyIfCurrent([] { return Outcome::abandonedByPresentationHide; });
             // The attempt ended with a hide, so this report does not match and is refused. The
             // reconciliation goes on and a reissue is allowed.
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::abandonedWithoutPresentationTarget));
             EXPECT_TRUE(w.coordinator.hasTerminalReconciliation(token));
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.at(receipt.id).terminalReissueAuthorized);
             // The matching report is accepted even after the false one, and it ends the
             // reconciliation although nothing was shown.
             EXPECT_TRUE(w.acknowledge(receipt, Outcome::abandonedByPresentationHide));
             EXPECT_FALSE(w.coordinator.hasTerminalReconciliation(token)) << "it no longer owns the Desktop's focus";
             EXPECT_EQ(w.released, (std::vector<std::int64_t>{kClosed})) << "and releases the work it held";
         }},
        {"claimed, acknowledged abandonedDuringShutdown: never believed",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // The application really ran, so a later claim that it was abandoned contradicts the
             // record and the receipt stays pending.
             EXPECT_EQ(w.present(receipt), Outcome::applied);
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::abandonedDuringShutdown));
             EXPECT_TRUE(w.isPending(receipt));
         }},
        {"unclaimed, acknowledged applied: refused",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // Consumption gives permission to apply but is not a claim. Since no attempt was
             // made, a report of applied has nothing behind it.
             EXPECT_TRUE(w.consume(receipt).authorized());
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::applied));
         }},
        {"the newest receipt acknowledged supersededByNewerEpoch: refused; an older one once a newer is pending: believed",
         [](PresentationReceiptWorld& w) {
             const auto older = *w.accepted();
             // With no newer receipt there is nothing that could have superseded this one, so it
             // is refused and stays pending.
             EXPECT_FALSE(w.acknowledge(older, Outcome::supersededByNewerEpoch));
             // The clear raises the epoch by one, for example from 0 to 1. From then on the older
             // receipt lies below a pending one and the same report is true.
             const auto newer = *w.clear(kDesktopB);
             EXPECT_TRUE(w.acknowledge(older, Outcome::supersededByNewerEpoch));
             EXPECT_FALSE(w.isPending(older));
             EXPECT_TRUE(w.isPending(newer));
         }},
        {"a Desktop change: believed only from the authority it was consumed under, observed",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // The authority is kept in a local because the acknowledgement has to present the
             // very one that was consumed under.
             const auto consumedUnder = w.desktop();
             ASSERT_TRUE(w.coordinator.consumeFocusPresentationReceipt(receipt, 4, nullptr, consumedUnder, std::nullopt).authorized());
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByDesktopChange, consumedUnder.supersessionAuthority)) << "not observed";
             // This one has observed a change but was not used for the consumption, so observation
             // without identity is not enough.
             const auto other = w.desktop();
             other.supersessionAuthority->setSupersessionWasObserved(true);
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByDesktopChange, other.supersessionAuthority)) << "another authority";
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByDesktopChange, nullptr)) << "none";
             // Both conditions now hold: it is the recorded authority and its flag is set.
             consumedUnder.supersessionAuthority->setSupersessionWasObserved(true);
             EXPECT_TRUE(w.acknowledge(receipt, Outcome::supersededByDesktopChange, consumedUnder.supersessionAuthority));
         }},
        // A hot key pressed while the observed focus's receipt is still on
        // its way to the overlay: the user's new intent ends the receipt,
        // and the overlay's late Desktop-change answer finds nothing left.
        {"consumed, then ended by a newer known intent: its observed Desktop change is refused and nothing stays pending",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             const auto consumedUnder = w.desktop();
             ASSERT_TRUE(w.coordinator.consumeFocusPresentationReceipt(receipt, 4, nullptr, consumedUnder, std::nullopt).authorized());
             const auto epoch = w.snapshot().focusEpoch;
             // The intent removes the consumed receipt and raises the epoch, although its outcome
             // has not been reported.
             w.coordinator.invalidateForKnownIntent(std::nullopt);
             EXPECT_FALSE(w.isPending(receipt));
             EXPECT_GT(w.snapshot().focusEpoch, epoch);
             // Setting the flag makes the report valid in itself, so the refusal can come only
             // from the missing record.
             consumedUnder.supersessionAuthority->setSupersessionWasObserved(true);
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByDesktopChange, consumedUnder.supersessionAuthority));
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::supersededByNewerEpoch));
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.empty());
         }},
        // The same hot key a moment later: the overlay has already shown the
        // accepted focus when the new intent arrives, before its answer does.
        {"applied, then ended by a newer known intent before its acknowledgement: refused, nothing pending, nothing withdrawn",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             EXPECT_EQ(w.present(receipt), Outcome::applied);
             w.coordinator.invalidateForKnownIntent(std::nullopt);
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::applied));
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.empty());
             // The queues run before the check, so the empty list means that no withdrawal was
             // waiting to be delivered.
             ASSERT_TRUE(w.runtime.runUntilIdle());
             EXPECT_TRUE(w.revocations.empty()) << "the accepted focus it showed was true when shown";
         }},
        {"claimed provisional cancelled, then acknowledged applied: withdrawn exactly once",
         [](PresentationReceiptWorld& w) {
             const auto capability = PresentationReceiptWorld::capability(5, kSuccessor);
             const auto receipt =
                 *w.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor), capability, 4);
             EXPECT_EQ(w.present(receipt, capability), Outcome::applied);
             // The transition ends after the highlight was applied but before the acknowledgement.
             // The record is marked and kept, because the withdrawal still needs it.
             capability->revoke();
             ASSERT_TRUE(w.runtime.runUntilIdle());
             EXPECT_TRUE(w.snapshot().pendingPresentationReceiptsByID.at(receipt.id).transitionWasRevoked);
             EXPECT_TRUE(w.revocations.empty()) << "withdrawn once its application is acknowledged";
             EXPECT_TRUE(w.acknowledge(receipt, Outcome::applied));
             // The first acknowledgement settles the record and leads to the withdrawal. A repeat
             // is refused, so it cannot cause a second one.
             EXPECT_FALSE(w.acknowledge(receipt, Outcome::applied));
             ASSERT_TRUE(w.runtime.runUntilIdle());
             ASSERT_EQ(w.revocations.size(), 1u);
             EXPECT_EQ(w.revocations[0].id, receipt.id);
         }},
        {"provisional acknowledged applied stays pending until its transition ends, then is withdrawn",
         [](PresentationReceiptWorld& w) {
             const auto capability = PresentationReceiptWorld::capability(5, kSuccessor);
             const auto receipt =
                 *w.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor), capability, 4);
             EXPECT_EQ(w.present(receipt, capability), Outcome::applied);
             EXPECT_TRUE(w.acknowledge(receipt, Outcome::applied));
             // An accepted receipt is finished by its acknowledgement, but a provisional one must
             // stay, since its highlight has to be withdrawn when the transition ends.
             EXPECT_TRUE(w.isPending(receipt));
             // The acknowledged mark moves up even though the record remains.
             EXPECT_EQ(w.snapshot().highestAcknowledgedPresentationEpoch, receipt.focusEpoch);
             // As the application is already acknowledged, the revocation can withdraw the
             // highlight and drop the record without waiting for another event.
             capability->revoke();
             ASSERT_TRUE(w.runtime.runUntilIdle());
             EXPECT_FALSE(w.isPending(receipt));
             EXPECT_EQ(w.revocations.size(), 1u);
         }},
        {"an unconsumed receipt is abandoned; a terminal one never",
         [](PresentationReceiptWorld& w) {
             const auto receipt = *w.accepted();
             // A generation mismatch refuses the abandonment and leaves the receipt in place for
             // the matching call that follows.
             EXPECT_FALSE(w.coordinator.abandonUnconsumedFocusPresentationReceipt(receipt, 5, nullptr)) << "another generation";
             EXPECT_TRUE(w.coordinator.abandonUnconsumedFocusPresentationReceipt(receipt, 4, nullptr));
             EXPECT_FALSE(w.isPending(receipt));
             const auto token = w.terminalReconciliation();
             const auto terminal = *w.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt);
             // The receipt's own generation is passed, so the refusal is due to its being
             // terminal.
             EXPECT_FALSE(w.coordinator.abandonUnconsumedFocusPresentationReceipt(terminal, terminal.operationGeneration, nullptr));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh world for each row keeps epochs, pending receipts and recorded revocations from
        // leaking into the next.
        PresentationReceiptWorld world;
        row.run(world);
    }
}

// Window 8 closes; a transaction verifies window 9, whose accepted receipt
// is bound to it.
struct VerifiedPresentationWorld : PresentationReceiptWorld {
    // The order matters: the transaction provides the lease, the successor is set on it, and the
    // commit then moves the profile from revision 1 to 2 with that successor focused. The check is
    // an EXPECT because the fatal ASSERT macros cannot be used in a constructor.
    VerifiedPresentationWorld() {
        lease = transaction("t");
        coordinator.setSuccessor(lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        EXPECT_EQ(coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, focusCommit(revision(1), revision(2), kSuccessor)),
                  WindowClosureVerifiedCommitResult::committed());
    }
    // Dereferenced without a check, so it may be called only while the successor is the accepted
    // focus at revision 2.
    FocusPresentationReceipt successorReceipt() { return *accepted(kSuccessor, revision(2)); }
    VisibleTargetPresentationOwner owner() const { return VisibleTargetPresentationOwner::ClosureTransaction{lease.transactionID}; }
    // Its transactionID is the key into transactionsByID, and its deadlineUptime is the latest
    // moment at which the drain may end.
    WindowClosureLease lease;
};

TEST(FocusPresentationReceiptLifecycle, aVerifiedHighlightAcknowledgedWithLittleLeaseLeftDrainsAtTheLeaseDeadline) {
    VerifiedPresentationWorld world;
    const auto receipt = world.successorReceipt();
    // The binding comes before the presentation, so that the acknowledgement can find the
    // transaction that waits for it.
    ASSERT_TRUE(world.coordinator.bindVerifiedClosurePresentationReceipt(receipt, world.owner()));
    // Leaves 0.1 s of the lease. A drain of 0.25 s from now would end 0.15 s after the lease
    // deadline, so the deadline has to win.
    world.runtime.advance(world.lease.deadlineUptime - 0.1 - world.now());
    EXPECT_EQ(world.present(receipt), Outcome::applied);
    ASSERT_TRUE(world.acknowledge(receipt, Outcome::applied));
    const auto record = world.snapshot().transactionsByID.at(world.lease.transactionID);
    // The acknowledgement ends the wait and fixes the drain deadline in the same step, before the
    // drain is scheduled.
    EXPECT_FALSE(record.awaitingVerifiedPresentationAcknowledgement);
    EXPECT_EQ(record.drainDeadlineUptime, world.lease.deadlineUptime) << "not now + 0.25 s";
    // Scheduling unbinds the receipt from the transaction. The transaction itself is still there
    // and reaches its terminal once the runtime has run until idle.
    world.coordinator.scheduleAcknowledgedVerifiedClosurePresentationDrain(receipt);
    EXPECT_FALSE(world.snapshot().transactionsByID.at(world.lease.transactionID).pendingVerifiedPresentationReceiptID);
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, WindowClosureTerminalReason>>{{"t", WindowClosureTerminalReason::drainCompleted}}));
}

TEST(FocusPresentationReceiptLifecycle, onlyTheVerifiedSuccessorsReceiptIsBoundAndAVerifiedPlanStoresNothing) {
    {
        VerifiedPresentationWorld world;
        // The fallback is the accepted focus at the right revision, so its receipt is valid in
        // itself. It is refused because the transaction verified another window.
        world.acceptFocus(focusBaseline(kDesktopA, revision(2), kFallback));
        EXPECT_FALSE(world.coordinator.bindVerifiedClosurePresentationReceipt(*world.accepted(kFallback, revision(2)), world.owner()))
            << "another successor";
    }
    {
        VerifiedPresentationWorld world;
        const auto receipt = world.successorReceipt();
        // The flag is set directly in the state, which leaves the receipt and its successor
        // matching and the signal as the one obstacle.
        world.change([&](CoordinatorState& state) { state.transactionsByID.at(world.lease.transactionID).terminalSignaled = true; });
        EXPECT_FALSE(world.coordinator.bindVerifiedClosurePresentationReceipt(receipt, world.owner())) << "a signalled transaction";
        // The refusal must not leave a half-made binding behind.
        EXPECT_FALSE(world.snapshot().transactionsByID.at(world.lease.transactionID).pendingVerifiedPresentationReceiptID);
    }
    {
        PresentationReceiptWorld world;
        const auto reservation = world.reserveWindow();
        const auto token = world.claimedPlan(reservation);
        ASSERT_EQ(world.verifyPlan(token), WindowClosureVerifiedCommitResult::committed());
        const auto receipt = *world.accepted(kSuccessor, revision(2));
        // Taken after the receipt is issued, so the comparison covers the bind call alone.
        const auto before = world.snapshot();
        // For a verified plan the answer is true, yet the number of pending receipts does not
        // change. A caller cannot take true to mean that something was recorded.
        EXPECT_TRUE(world.coordinator.bindVerifiedClosurePresentationReceipt(receipt, VisibleTargetPresentationOwner::ClosurePreflight{token.id}));
        EXPECT_EQ(world.snapshot().pendingPresentationReceiptsByID.size(), before.pendingPresentationReceiptsByID.size());
        // The receipt is the same, but a focus transition is not a closure owner and so has
        // nothing to bind to.
        EXPECT_FALSE(world.coordinator.bindVerifiedClosurePresentationReceipt(receipt, VisibleTargetPresentationOwner::FocusTransition{FocusTransitionID{77}}));
    }
}

TEST(FocusPresentationReceiptBounds, aHundredThousandPresentedReceiptsLeaveNonePendingAndTheOldestGoesBeyondTheBound) {
    PresentationReceiptWorld world;
    // Each round completes the whole cycle of issue, application and acknowledgement. The ASSERTs
    // stop at the first failure instead of repeating it up to 100000 times.
    for (int presented = 0; presented < 100000; ++presented) {
        const auto receipt = world.accepted();
        ASSERT_TRUE(receipt);
        ASSERT_EQ(world.present(*receipt), Outcome::applied);
        ASSERT_TRUE(world.acknowledge(*receipt, Outcome::applied));
    }
    const auto settled = world.snapshot();
    EXPECT_TRUE(settled.pendingPresentationReceiptsByID.empty());
    // The issue order is a separate container and could grow even while the pending table is
    // empty. After 100000 receipts it may hold at most 64 entries, so settled ids have to be
    // pruned from it.
    EXPECT_LE(settled.presentationReceiptIssueOrder.size(), 64u);

    std::vector<FocusPresentationReceipt> issued;
    // The <= issues one receipt more than the bound, and none of them is consumed, so exactly one
    // has to give way.
    for (std::size_t each = 0; each <= Coordinator::kMaximumPendingPresentationReceipts; ++each) issued.push_back(*world.accepted());
    EXPECT_EQ(world.snapshot().pendingPresentationReceiptsByID.size(), Coordinator::kMaximumPendingPresentationReceipts);
    EXPECT_FALSE(world.isPending(issued.front())) << "the oldest went";
    // An evicted receipt is rejected and not reported as already consumed, because no record of it
    // is left. The newest one still works, so the eviction took the oldest end.
    EXPECT_TRUE(std::holds_alternative<ConsumeResult::Rejected>(world.consume(issued.front()).value));
    EXPECT_TRUE(world.consume(issued.back()).authorized());
}

}  // namespace
}  // namespace corvane::testing
