/*
 * Checks when the coordinator issues a presentation receipt, when it refuses one, and what each
 * answer does to the focus epoch. Accepted receipts reuse the current epoch, while clears,
 * provisional receipts, terminal receipts and terminal reissues each move it up by one. A refusal
 * is tested by changing one condition at a time on a fresh or freshly adjusted world, and several
 * tests then read the snapshot to prove that the refusal left no record and used no epoch.
 * Terminal receipts also need the token of a running reconciliation, which has to be started
 * first.
 */
#include <gtest/gtest.h>

#include "PresentationReceiptWorld.hpp"

namespace corvane::testing {
namespace {

TEST(FocusPresentationReceiptIssue, acceptedReceiptsShareTheAcceptedFocusEpochAndAClearBetweenRaisesIt) {
    PresentationReceiptWorld world;
    const auto first = world.accepted();
    const auto second = world.accepted();
    ASSERT_TRUE(first && second);
    // Two receipts for the same accepted focus are separate records, so the id tells them apart
    // and the epoch does not.
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->focusEpoch, second->focusEpoch);
    EXPECT_EQ(first->focusEpoch, world.snapshot().focusEpoch) << "the epoch does not move";

    const auto clear = world.clear(kDesktopB);
    ASSERT_TRUE(clear);
    // If the accepted receipts carry epoch 0, the clear takes 1 and the third receipt, issued
    // without an advance of its own, carries 1 as well.
    EXPECT_EQ(clear->focusEpoch, first->focusEpoch + 1);
    const auto third = world.accepted();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->focusEpoch, clear->focusEpoch) << "a later accepted receipt carries the higher epoch";

    // These refusals vary the revision, then the window, then ask for a clear where a window is
    // accepted, so each has its own cause.
    EXPECT_FALSE(world.accepted(kClosed, revision(2))) << "another sequence of the revision";
    EXPECT_FALSE(world.accepted(kSuccessor)) << "not the accepted window";
    EXPECT_FALSE(world.clear(kDesktopA)) << "that revision's accepted focus is a window";
}

TEST(FocusPresentationReceiptIssue, aRunningTerminalReconciliationRefusesEveryOtherReceiptForEveryDesktop) {
    PresentationReceiptWorld world;
    world.terminalReconciliation();
    // Desktop B gets an accepted focus of its own first. Without it the next refusal could be put
    // down to a missing baseline instead of the running reconciliation.
    world.acceptFocus(focusBaseline(kDesktopB, revision(1), 40));
    EXPECT_FALSE(world.coordinator.acceptedFocusPresentationReceipt(kDesktopB, revision(1), window(40), 4)) << "an unrelated Desktop";
    EXPECT_FALSE(world.clear(kDesktopA));
    EXPECT_FALSE(world.clear(kDesktopB));
    // The capability matches window 40 and has not been revoked, so the transition gives no reason
    // for this refusal.
    EXPECT_FALSE(world.coordinator.provisionalFocusPresentationReceipt(kDesktopB, revision(1), window(40), tracking(40),
                                                                       PresentationReceiptWorld::capability(5, 40), 4));
    // A refused request leaves no pending record behind.
    EXPECT_TRUE(world.snapshot().pendingPresentationReceiptsByID.empty());
}

TEST(FocusPresentationReceiptIssue, aTerminalReceiptIsIssuedOnceForTheReconciledRevisionOrTheNextOne) {
    // The reconciliation starts at revision 1, so a model that is unchanged or one sequence ahead
    // is accepted. Revision 3 is two ahead and is refused, and a sequence of 2 from another
    // incarnation does not count as the next one.
    const struct {
        const char* name;
        WorkspaceProfileRevision reconciled;
        bool issued;
    } cases[] = {
        {"the source revision", revision(1), true},
        {"one change published", revision(2), true},
        {"two changes published", revision(3), false},
        {"another incarnation", revision(2, kOtherIncarnation), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresentationReceiptWorld world;
        const auto token = world.terminalReconciliation();
        // Read after the reconciliation has started, so the differences below measure the receipt
        // request alone.
        const auto epoch = world.snapshot().focusEpoch;
        const auto receipt = world.coordinator.terminalFocusPresentationReceipt(token, c.reconciled, std::nullopt);
        ASSERT_EQ(receipt.has_value(), c.issued);
        if (!receipt) {
            EXPECT_EQ(world.snapshot().focusEpoch, epoch);
            continue;
        }
        EXPECT_EQ(receipt->focusEpoch, epoch + 1);
        // With no successor the receipt clears Desktop A, and the clear is conditional on the
        // owner that is presented there.
        EXPECT_EQ(receipt->action, (FocusPresentationReceipt::Action{FocusPresentationReceipt::ClearIfPresentedOwnerMatches{kDesktopA, std::nullopt}}));
        // Revision 3 would be refused as a first request, as the table shows. The answer here
        // therefore comes from the receipt already recorded on the reconciliation, and neither its
        // id nor its epoch changes.
        const auto again = world.coordinator.terminalFocusPresentationReceipt(token, revision(3), std::nullopt);
        ASSERT_TRUE(again) << "asked again, the same receipt, whatever the revision";
        EXPECT_EQ(again->id, receipt->id);
        EXPECT_EQ(again->focusEpoch, receipt->focusEpoch);
        EXPECT_EQ(world.snapshot().focusEpoch, epoch + 1) << "the epoch advanced once";
        const auto record = world.snapshot().terminalReconciliationsByID.at(token.id);
        EXPECT_TRUE(record.modelReconciliationCompleted);
        // The reconciliation names its receipt by id. Consumption and acknowledgement of a
        // terminal receipt depend on this link.
        EXPECT_EQ(record.pendingPresentationReceiptID, receipt->id);
    }
}

TEST(FocusPresentationReceiptIssue, aTerminalReceiptNeedsItsDisplacementAndTheAcceptedFocusItNames) {
    {
        PresentationReceiptWorld world;
        const auto token = world.terminalReconciliation();
        // The displacement stays in the table and only its owner changes, which shows that
        // ownership is checked and not mere presence.
        world.change([](CoordinatorState& state) { state.displacementsByTrackingID.at(tracking(kClosed)).owner = FocusDisplacementOwner::reservation(tracking(66)); });
        EXPECT_FALSE(world.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt)) << "the displacement moved to another owner";
    }
    {
        PresentationReceiptWorld world;
        const auto token = world.terminalReconciliation();
        // The accepted focus is now the successor at revision 2, so a request that names no
        // successor contradicts the state.
        world.acceptFocus(focusBaseline(kDesktopA, revision(2), kSuccessor));
        EXPECT_FALSE(world.coordinator.terminalFocusPresentationReceipt(token, revision(2), std::nullopt)) << "the Desktop has an accepted focus again";
        // The copy is completed one field at a time: the native identity alone is refused, then
        // the tracking id is added but the revision is wrong, and only the full match with
        // revision 2 is issued.
        auto withSuccessor = token;
        withSuccessor.knownSuccessorNativeIdentity = window(kSuccessor);
        EXPECT_FALSE(world.coordinator.terminalFocusPresentationReceipt(withSuccessor, revision(2), window(kSuccessor))) << "no successor tracking id";
        withSuccessor.knownSuccessorTrackingID = tracking(kSuccessor);
        EXPECT_FALSE(world.coordinator.terminalFocusPresentationReceipt(withSuccessor, revision(1), window(kSuccessor))) << "the baseline is of revision 2";
        const auto receipt = world.coordinator.terminalFocusPresentationReceipt(withSuccessor, revision(2), window(kSuccessor));
        ASSERT_TRUE(receipt);
        // With a named successor the terminal receipt publishes that window instead of clearing
        // the Desktop.
        EXPECT_EQ(receipt->action, FocusPresentationReceipt::Action{FocusPresentationReceipt::PublishAccepted{window(kSuccessor)}});
    }
    {
        PresentationReceiptWorld world;
        const auto token = world.terminalReconciliation();
        world.coordinator.invalidateForKnownIntent(std::nullopt);
        EXPECT_FALSE(world.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt)) << "an explicit intent ended it";
    }
}

TEST(FocusPresentationReceiptIssue, aProvisionalReceiptNeedsACurrentCapabilityAndAWindowClosureDoesNotWithhold) {
    PresentationReceiptWorld world;
    const auto capability = PresentationReceiptWorld::capability(5, kSuccessor);
    // The window is the successor's but the tracking id is the fallback's, so the request
    // disagrees with the capability, which is for the successor.
    EXPECT_FALSE(world.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kFallback), capability, 4))
        << "the transition aims at another window";
    const auto provisional = world.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor), capability, 4);
    ASSERT_TRUE(provisional);
    // An epoch of 1 after one refusal and one issue also shows that the refused request used none.
    EXPECT_EQ(provisional->focusEpoch, 1u) << "a provisional receipt advances the epoch";

    // From here the fallback window is withheld on Desktop A by a displacement that a reservation
    // owns.
    world.seedDisplacement(PresentationReceiptWorld::displacement(kDesktopA, 20, kFallback, FocusDisplacementOwner::reservation(tracking(61)),
                                                                  FocusDisplacementProvenance::withheldCallback));
    // This capability does match the fallback window, which leaves the withholding as the reason
    // for the refusal.
    const auto fallbackTransition = PresentationReceiptWorld::capability(6, kFallback);
    EXPECT_FALSE(world.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kFallback), tracking(kFallback), fallbackTransition, 4))
        << "the fallback a closure withholds is never highlighted";
    EXPECT_EQ(world.snapshot().focusEpoch, 1u);
}

// Revokes the transition while the receipt is being issued, as a newer
// transition beginning on another thread would: the capability still
// authorized the receipt but no longer takes its revocation callback.
struct RevokingWhileIssuing : WindowClosureFocusCoordinator {
    using WindowClosureFocusCoordinator::WindowClosureFocusCoordinator;
    // The override serves as a hook into the middle of issuing, as the coordinator asks this
    // question on the way to a provisional receipt. It revokes first and then returns the real
    // answer, so the decision itself is unchanged. The method is const, but it may still revoke
    // through the shared pointer.
    bool nativeIdentityIsWithheldFallback(const NativeWindowIdentity& identity, const std::string& profileID, const WorkspaceProfileRevision& revision,
                                          const State& state) const override {
        if (revoking) revoking->revoke();
        return WindowClosureFocusCoordinator::nativeIdentityIsWithheldFallback(identity, profileID, revision, state);
    }
    // Left null, the hook does nothing and the coordinator behaves as its base class does.
    std::shared_ptr<FocusTransitionPresentationCapability> revoking;
};

TEST(FocusPresentationReceiptIssue, aReceiptWhoseTransitionEndsBeforeItsRevocationIsRegisteredIsCancelledAtOnce) {
    PresentationReceiptWorld world;
    // A separate coordinator is built because the hook needs the derived type. It uses the world's
    // runtime and log but keeps its own state, so the snapshot below is taken from it and not from
    // the world.
    RevokingWhileIssuing coordinator{world.runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(world.runtime, world.log),
                                     std::make_shared<FocusPresentationApplicationGate>(world.runtime, world.log), std::make_shared<SeededUuidGenerator>(8)};
    coordinator.revoking = PresentationReceiptWorld::capability(5, kSuccessor);
    // The capability passed in is the same object that the hook revokes. It is current when the
    // call begins and ended before the call returns.
    EXPECT_FALSE(coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor), coordinator.revoking, 4));
    EXPECT_TRUE(coordinator.state().snapshot().pendingPresentationReceiptsByID.empty());
}

TEST(FocusPresentationReceiptIssue, aTerminalReceiptIsReissuedUnconsumedOrOnceReportedUndeliveredNeverWhileItMayStillShow) {
    PresentationReceiptWorld world;
    const auto token = world.terminalReconciliation();
    const auto first = *world.coordinator.terminalFocusPresentationReceipt(token, revision(1), std::nullopt);
    const auto second = world.coordinator.reissueTerminalFocusPresentationReceipt(token, first);
    ASSERT_TRUE(second) << "an unconsumed receipt";
    // A reissue takes a new epoch and drops the old record, but the action stays the same, so the
    // same change is presented under a newer receipt.
    EXPECT_EQ(second->focusEpoch, first.focusEpoch + 1);
    EXPECT_FALSE(world.isPending(first));
    EXPECT_EQ(second->action, first.action);
    EXPECT_FALSE(world.coordinator.reissueTerminalFocusPresentationReceipt(token, first)) << "the replaced receipt is gone";

    // The token goes along with the consumption, since a terminal receipt is consumed on behalf of
    // its reconciliation.
    const auto consumed = world.consume(*second, nullptr, token);
    ASSERT_TRUE(consumed.authorized());
    // Ends the attempt without running an application. That alone does not allow a reissue,
    // because no outcome has been reported yet.
    consumed.authorized()->finishDeliveryAttempt();
    EXPECT_FALSE(world.coordinator.reissueTerminalFocusPresentationReceipt(token, *second)) << "consumed: it may still be shown";
    // The refusal has a lasting effect: the report of an undelivered receipt is what lets the
    // reissue two steps below succeed, where the same call failed just before.
    EXPECT_FALSE(world.acknowledge(*second, Outcome::abandonedWithoutPresentationTarget)) << "undelivered is refused";
    EXPECT_TRUE(world.isPending(*second)) << "and the reconciliation keeps running";
    const auto third = world.coordinator.reissueTerminalFocusPresentationReceipt(token, *second);
    ASSERT_TRUE(third);
    // The reconciliation survives both reissues and ends only when a receipt settles it.
    EXPECT_TRUE(world.coordinator.hasTerminalReconciliation(token));
}

}  // namespace
}  // namespace corvane::testing
