/*
 * Checks when the coordinator lets focus be drawn: redraws of existing state, highlights tied to
 * closure work, and highlights whose receipt was already consumed. Each test builds a world around
 * one coordinator, obtains or hand-builds an authority, changes the coordinator's state, and asks
 * again. Structural authorizations are weighed both when issued and when applied, so a change
 * between the two steps must stop the drawing. The visible authorities are plain values compared
 * against the current state, which lets a test alter one field and expect a refusal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PresentationReceiptWorld.hpp"

namespace corvane::testing {
namespace {

using FocusedClaim = VisibleTargetPresentationClaim::FocusedWindow;
using ClearClaim = VisibleTargetPresentationClaim::AcceptedFocusClear;

// Captures the number by value, so the returned check stays valid after this call ends. The tests
// pass 4 both here and as the requested generation, which makes the generation agree and leaves
// the other conditions to decide.
std::function<bool(std::uint64_t)> generationIs(std::uint64_t current) {
    return [current](std::uint64_t generation) { return generation == current; };
}

TEST(FocusStructuralPresentationAuthority, aRedrawRestsOnTheAcceptedFocusOfItsRevisionAndNoTerminalReconciliation) {
    PresentationReceiptWorld world;
    // A fresh world already has an accepted focus on Desktop A at revision 1, so revision 1 is
    // authorized with no setup and revision 2 has nothing to rest on.
    EXPECT_TRUE(world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(1), 4, generationIs(4)));
    EXPECT_FALSE(world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(2), 4, generationIs(4)))
        << "the focus baseline is of an older revision and no clear baseline is this one's";
    // The clear baseline is written straight into the state. It gives Desktop B a second kind of
    // ground for a redraw, and the authorization must then carry Clear instead of a window.
    world.change([](CoordinatorState& state) { state.acceptedFocusClearBaselinesByProfileID[kDesktopB] = {kDesktopB, revision(3)}; });
    const auto clear = world.coordinator.structuralPresentationAuthorization(kDesktopB, revision(3), 4, generationIs(4));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->baseline.acceptedFocus, FocusStructuralPresentationBaseline::AcceptedFocus{FocusStructuralPresentationBaseline::Clear{}});

    // A terminal reconciliation of Desktop A holds back Desktop B too.
    world.change([](CoordinatorState& state) { state.terminalReconciliationsByID[tracking(90)] = WindowClosureTerminalReconciliationRecord{}; });
    EXPECT_FALSE(world.coordinator.structuralPresentationAuthorization(kDesktopB, revision(3), 4, generationIs(4)));
    bool drawn = false;
    // The same authorization is applied twice. While the reconciliation record exists it is
    // refused and the callback does not run; once the records are gone it succeeds. A refusal
    // therefore does not use the authorization up.
    EXPECT_FALSE(clear->apply([&] { drawn = true; })) << "an existing one fails its claim while it runs";
    world.change([](CoordinatorState& state) { state.terminalReconciliationsByID.clear(); });
    EXPECT_TRUE(clear->apply([&] { drawn = true; }));
    EXPECT_TRUE(drawn);
}

TEST(FocusStructuralPresentationAuthority, aRedrawIsNotAppliedOnceItsEpochIntentOrGenerationMoved) {
    // Each row changes the coordinator after the authorization was issued. The last row keeps
    // Desktop A and revision 1 and names another window, so matching desktop and revision alone
    // must not be enough.
    const struct {
        const char* name;
        std::function<void(PresentationReceiptWorld&)> change;
    } cases[] = {
        {"the focus epoch moved", [](PresentationReceiptWorld& w) { w.clear(kDesktopB); }},
        {"a known intent arrived", [](PresentationReceiptWorld& w) { w.coordinator.invalidateForKnownIntent(std::nullopt); }},
        {"another window was accepted", [](PresentationReceiptWorld& w) { w.acceptFocus(focusBaseline(kDesktopA, revision(1), kSuccessor)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per row keeps one row's change from causing the next row's refusal.
        PresentationReceiptWorld world;
        const auto structural = world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(1), 4, generationIs(4));
        ASSERT_TRUE(structural);
        // The change has to come between issuing and applying. Made earlier, it would test whether
        // an authorization is issued, not whether an issued one goes stale.
        c.change(world);
        bool drawn = false;
        EXPECT_FALSE(structural->apply([&] { drawn = true; }));
        EXPECT_FALSE(drawn);
    }

    PresentationReceiptWorld world;
    int asked = 0;
    // This check answers false, yet the authorization is still issued: the generation is judged
    // when the redraw is applied. The lambda refers to the world and the counter, so both are
    // declared before the authorization that holds it.
    const auto structural = world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(1), 4, [&](std::uint64_t) {
        ++asked;
        // Asked outside the state lock: reading the coordinator here would
        // deadlock otherwise.
        EXPECT_EQ(world.coordinator.knownIntentRevision(), 0u);
        return false;
    });
    ASSERT_TRUE(structural);
    EXPECT_FALSE(structural->apply([] { ADD_FAILURE() << "the redraw ran"; }));
    // The count covers issuing and applying together, so one call in total is expected.
    EXPECT_EQ(asked, 1);
}

TEST(FocusStructuralPresentationAuthority, applyingOffTheMainThreadIsAProgrammingErrorAndRunsNothing) {
    PresentationReceiptWorld world;
    const auto structural = world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(1), 4, generationIs(4));
    ASSERT_TRUE(structural);
    // The revocation is built from the accepted receipt and the coordinator's own gate, so both
    // kinds of authorization are put through the same thread rule.
    const FocusProvisionalPresentationRevocationAuthorization revocation{*world.accepted(), world.coordinator.presentationApplicationGate()};
    bool ran = false;
    auto queue = world.runtime.makeSerialQueue("test.off-main");
    queue->async([&] {
        EXPECT_THROW(structural->applyOnMain([&] { ran = true; }), std::logic_error);
        // The callback's assignment also yields true, its return value. The flag would show if
        // either callback had run before the exception.
        EXPECT_THROW(revocation.applyOnMain([&] { return ran = true; }), std::logic_error);
    });
    // The queued block must finish before the flag is read. Otherwise the check that nothing ran
    // could pass merely because the block had not started, and its references could outlive the
    // locals.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_FALSE(ran);
    // The authorization that threw on the queue still works on the test's own thread, so the
    // failed attempt did not spend it.
    EXPECT_TRUE(structural->applyOnMain([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// A closure transaction over WorkArea 1 of Desktop A whose successor 9 is
// the accepted focus at revision 2, made by hand so each test can bend one
// part of it.
struct VisibleAuthorityWorld : PresentationReceiptWorld {
    // Sets up the matching state: a lease for WorkArea 1 ending 1.25 seconds from now, a
    // transaction at revision 2, and the successor as accepted focus at that same revision. Tests
    // rely on these agreeing, so that one altered part explains a refusal.
    VisibleAuthorityWorld() {
        lease = WindowClosureLease{.transactionID = tracking(80),
                                   .profileID = kDesktopA,
                                   .workAreaID = 1,
                                   .operationGeneration = 4,
                                   .destroyedTrackingID = tracking(kClosed),
                                   .destroyedNativeIdentity = window(kClosed),
                                   .deadlineUptime = now() + 1.25,
                                   .visibleTarget = visibleTargetA()};
        storeTransaction(lease, std::nullopt);
        acceptFocus(focusBaseline(kDesktopA, revision(2), kSuccessor));
    }
    // Writes the transaction and the lease of its scope in one change, so the two agree. Storing
    // again under the same transaction ID replaces the record instead of adding one, which is how
    // a test attaches a promoted plan later.
    void storeTransaction(const WindowClosureLease& stored, std::optional<Uuid> promotedFrom) {
        change([&](CoordinatorState& state) {
            WindowClosureTransactionRecord record{.lease = stored, .currentProfileRevision = revision(2)};
            record.successorTrackingID = tracking(kSuccessor);
            record.successorNativeIdentity = window(kSuccessor);
            record.promotedPreflightPlanID = promotedFrom;
            state.transactionsByID[stored.transactionID] = record;
            state.leasesByScope[WindowClosureScope::of(stored)] = stored;
        });
    }
    // The default claim names the successor in WorkArea 1, as the stored transaction does. The IDs
    // and the revision are fixed, so two authorities made here differ only in owner and claim.
    VisibleTargetPresentationAuthority authority(VisibleTargetPresentationOwner owner,
                                                 VisibleTargetPresentationClaim claim = FocusedClaim{tracking(kSuccessor), window(kSuccessor), 1}) const {
        return {.id = tracking(81), .target = visibleTargetA(), .profileRevision = revision(2), .claim = claim, .owner = owner, .focusReceiptID = tracking(82)};
    }
    bool isCurrent(const VisibleTargetPresentationAuthority& visible) const { return coordinator.closureVisiblePresentationAuthorityIsCurrent(visible); }
    // A separate copy of what was stored: editing it leaves the coordinator's state alone until it
    // is stored again.
    WindowClosureLease lease;
};

TEST(FocusVisiblePresentationAuthority, aClosureTransactionOwnsItsHighlightUpToItsLeaseDeadlineWhileItHoldsItsWorkArea) {
    VisibleAuthorityWorld world;
    const auto owned = world.authority(VisibleTargetPresentationOwner::ClosureTransaction{world.lease.transactionID});
    EXPECT_TRUE(world.isCurrent(owned));
    auto elsewhere = owned;
    elsewhere.claim = FocusedClaim{tracking(kSuccessor), window(kSuccessor), 2};
    EXPECT_FALSE(world.isCurrent(elsewhere)) << "another WorkArea";
    EXPECT_FALSE(world.isCurrent(world.authority(owned.owner, ClearClaim{1}))) << "no clear baseline at that revision";

    // Moves the clock by exactly the time left, 1.25 seconds in a fresh world, to land on the
    // deadline. That instant still counts as valid; 0.001 seconds more does not.
    world.runtime.advance(world.lease.deadlineUptime - world.now());
    EXPECT_TRUE(world.isCurrent(owned)) << "at the deadline";
    world.runtime.advance(0.001);
    EXPECT_FALSE(world.isCurrent(owned)) << "after it";

    // A second world is needed because the first one's lease has now run out. The authority from
    // the first world still fits, since both worlds use the same fixed IDs.
    VisibleAuthorityWorld superseded;
    auto newer = superseded.lease;
    newer.transactionID = tracking(83);
    // Only the scope's lease is replaced; the record of transaction 80 stays in the map. Having a
    // transaction record is thus not enough without also holding the WorkArea.
    superseded.change([&](CoordinatorState& state) { state.leasesByScope[WindowClosureScope::of(newer)] = newer; });
    EXPECT_FALSE(superseded.isCurrent(owned)) << "a newer lease holds the WorkArea";
}

TEST(FocusVisiblePresentationAuthority, aPromotedPlanOwnsItsHighlightThroughExactlyOneTransactionAndNeverAClear) {
    VisibleAuthorityWorld world;
    const Uuid planID = tracking(84);
    const auto owned = world.authority(VisibleTargetPresentationOwner::ClosurePreflight{planID});
    EXPECT_FALSE(world.isCurrent(owned)) << "no transaction carries the plan on";
    // Replaces the record of transaction 80 with one that names the plan, so exactly one
    // transaction carries it.
    world.storeTransaction(world.lease, planID);
    EXPECT_TRUE(world.isCurrent(owned));
    EXPECT_FALSE(world.isCurrent(world.authority(owned.owner, ClearClaim{1}))) << "a preflight never owns a clear";
    auto twin = world.lease;
    twin.transactionID = tracking(85);
    twin.workAreaID = 1;
    // The copied record keeps the promoted plan ID, giving transactions 80 and 85 the same plan.
    // The lease by scope is left untouched, so the refusal comes from the ambiguity and not from a
    // lost WorkArea.
    world.change([&](CoordinatorState& state) {
        auto record = state.transactionsByID.at(world.lease.transactionID);
        record.lease = twin;
        state.transactionsByID[twin.transactionID] = record;
    });
    EXPECT_FALSE(world.isCurrent(owned)) << "two transactions carry it on";
    // The duplicate that blocks the plan's owner does not affect a focus transition. Its claim is
    // still weighed, though: the same owner with a clear claim is refused on the next line.
    EXPECT_TRUE(world.isCurrent(world.authority(VisibleTargetPresentationOwner::FocusTransition{FocusTransitionID{3}}))) << "not closure work";
    EXPECT_FALSE(world.isCurrent(world.authority(VisibleTargetPresentationOwner::FocusTransition{FocusTransitionID{3}}, ClearClaim{1})));
}

TEST(FocusVisiblePresentationAuthority, unverifiedFocusIsSuppressedOnlyWhileClosureWorkIsInFlightOnThatDesktop) {
    // The question is always put for Desktop A. Neighbouring rows differ in one condition where
    // possible, so each pair shows what decides the answer.
    const struct {
        const char* name;
        std::function<void(PresentationReceiptWorld&)> arrange;
        bool suppressed;
    } cases[] = {
        {"nothing in flight", [](PresentationReceiptWorld&) {}, false},
        {"an armed plan", [](PresentationReceiptWorld& w) { w.armedPlan(w.reserveWindow()); }, true},
        {"a verified plan",
         [](PresentationReceiptWorld& w) {
             const auto token = w.claimedPlan(w.reserveWindow());
             w.verifyPlan(token);
             // An owned withheld displacement suppresses by itself, as a later row shows. Emptying
             // the map leaves the verified plan as the thing being judged.
             w.change([](CoordinatorState& state) { state.displacementsByTrackingID.clear(); });
         },
         false},
        {"a passive suppression", [](PresentationReceiptWorld& w) { w.suppress(kDesktopA, kFallback, revision(1)); }, true},
        {"an owned withheld displacement",
         [](PresentationReceiptWorld& w) {
             // This row has both an owner and withheld provenance. The next two rows each change
             // one of them, and either change ends the suppression.
             w.seedDisplacement(PresentationReceiptWorld::displacement(kDesktopA, 20, kFallback, FocusDisplacementOwner::reservation(tracking(61)),
                                                                       FocusDisplacementProvenance::withheldCallback));
         },
         true},
        {"a displacement reconciled ordinarily",
         [](PresentationReceiptWorld& w) {
             w.seedDisplacement(PresentationReceiptWorld::displacement(kDesktopA, 20, kFallback, FocusDisplacementOwner::reservation(tracking(61)),
                                                                       FocusDisplacementProvenance::reconciledOrdinarily));
         },
         false},
        {"a withheld displacement without owner",
         [](PresentationReceiptWorld& w) {
             w.seedDisplacement(PresentationReceiptWorld::displacement(kDesktopA, 20, kFallback, std::nullopt, FocusDisplacementProvenance::withheldCallback));
         },
         false},
        {"an unverified transaction", [](PresentationReceiptWorld& w) { w.transaction("t"); }, true},
        {"an unverified transaction past its deadline",
         [](PresentationReceiptWorld& w) {
             w.transaction("t");
             // Sets the deadline of every stored transaction to zero, which puts it in the past
             // without moving the clock.
             w.change([](CoordinatorState& state) {
                 for (auto& [id, record] : state.transactionsByID) record.lease.deadlineUptime = 0;
             });
         },
         false},
        {"another Desktop's suppression", [](PresentationReceiptWorld& w) { w.suppress(kDesktopB, 40, revision(1)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresentationReceiptWorld world;
        c.arrange(world);
        EXPECT_EQ(world.coordinator.shouldSuppressFocusPresentation(kDesktopA), c.suppressed);
    }
}

TEST(FocusVisiblePresentationAuthority, aConsumedAuthorityIsCurrentOnlyWhileItsReceiptIsPendingUnderExactlyThatAuthority) {
    PresentationReceiptWorld world;
    // Keeps a copy of the receipt, because the authority below must carry its ID and the same
    // receipt is consumed afterwards.
    const auto receipt = *world.accepted();
    const VisibleTargetPresentationAuthority visible{.id = tracking(86),
                                                     .target = visibleTargetA(),
                                                     .profileRevision = revision(1),
                                                     .claim = FocusedClaim{tracking(kClosed), window(kClosed), 1},
                                                     .owner = VisibleTargetPresentationOwner::FocusTransition{FocusTransitionID{3}},
                                                     .focusReceiptID = receipt.id};
    EXPECT_FALSE(world.coordinator.consumedVisiblePresentationAuthorityIsCurrent(visible)) << "not consumed yet";
    // Consuming the receipt records which authority it was consumed under. The test stops here on
    // failure, since the checks below depend on it.
    ASSERT_TRUE(world.coordinator.consumeFocusPresentationReceipt(receipt, 4, nullptr, world.desktop(kDesktopA, DesktopPresentationScope::VisibleAcceptedFocus{visible}),
                                                                  std::nullopt)
                    .authorized());
    EXPECT_TRUE(world.coordinator.consumedVisiblePresentationAuthorityIsCurrent(visible));
    auto differing = visible;
    // Only the ID differs, so agreeing on target, claim and owner is not enough. The next
    // variation keeps the ID and changes the owner, and is refused as well.
    differing.id = tracking(87);
    EXPECT_FALSE(world.coordinator.consumedVisiblePresentationAuthorityIsCurrent(differing)) << "another authority";
    auto launch = visible;
    launch.owner = VisibleTargetPresentationOwner::LogicalLaunch{};
    EXPECT_FALSE(world.coordinator.consumedVisiblePresentationAuthorityIsCurrent(launch));
    // Accepts another window on the same desktop at the same revision, which ends the consumed
    // authority even though its own fields have not changed.
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), kSuccessor));
    EXPECT_FALSE(world.coordinator.consumedVisiblePresentationAuthorityIsCurrent(visible)) << "the accepted focus moved on";
}

}  // namespace
}  // namespace corvane::testing
