/*
 * Checks how an observed window focus becomes a highlight, from the receipt through the overlay's
 * handler to the acknowledgement. `publish` offers "Draft" to the publisher; with a handler
 * installed, `handled`, `applications` and `replies` record the delivery, and `completions`
 * records how the receipt ended. A refused focus must leave all of this empty. The second part
 * seeds the closure coordinator with a transaction that awaits its highlight, and checks that a
 * highlight owned by it passes while others are held back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "ObservedFocusWorld.hpp"

namespace corvane {
namespace {

using testing::ObservedFocusWorld;

// The world is a base of its own, so that the table of refusals can build a new one for each case.
struct ObservedFocusTest : ::testing::Test, ObservedFocusWorld {};

// No handler is installed, which differs from a refusal: the receipt is completed as abandoned and
// traced instead of vanishing without a completion.
TEST_F(ObservedFocusTest, WithoutAFocusHandlerTheReceiptIsAbandonedAcknowledgedAndTraced) {
    EXPECT_FALSE(publish());
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_EQ(completions[0].first, FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    const auto traces = world.traces("focus.presentation.receipt-acknowledged");
    ASSERT_EQ(traces.size(), 1U);
    // The epoch is read under the coordinator's lock after publishing, so the trace is compared
    // with the state the publication left behind.
    const std::string epoch = std::to_string(closure->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.focusEpoch; }));
    // Each detail is searched for on its own, so the order of the fields and any further ones do
    // not matter. The acknowledgement is taken from the completion, which checks that the trace
    // and the callback agree.
    for (const std::string& detail : std::vector<std::string>{"cause=observed-focus", "focusEpoch=" + epoch,
                                     std::string("presentationAcknowledged=") + (completions[0].second ? "true" : "false"),
                                     "presentationOutcome=abandonedWithoutPresentationHandler",
                                     "profileRevision=" + world.profile->revision().diagnosticValue()}) {
        EXPECT_NE(traces[0].find(detail), std::string::npos) << detail << " in " << traces[0];
    }
}

TEST_F(ObservedFocusTest, TheHighlightReachesTheOverlayAppliesOnceAndIsAcknowledgedOnce) {
    installFocusHandler();
    ASSERT_TRUE(publish());
    ASSERT_EQ(handled.size(), 1U);
    EXPECT_EQ(handled[0].activeWorkAreaID(), 1);
    EXPECT_FALSE(handled[0].activeStackTrackingIDOverride());
    int drawn = 0;
    // The first application runs the drawing and the second does not, so `drawn` ends at 1 even
    // though the overlay tried twice.
    EXPECT_EQ(applications[0].applyOnMain([&] { ++drawn; }), FocusPresentationOutcome::applied);
    EXPECT_NE(applications[0].applyOnMain([&] { ++drawn; }), FocusPresentationOutcome::applied);
    EXPECT_EQ(drawn, 1);
    // The reply is sent twice on purpose: the second must add neither a completion nor a trace.
    replies[0](FocusPresentationOutcome::applied);
    replies[0](FocusPresentationOutcome::applied);
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_EQ(completions[0], std::make_pair(FocusPresentationOutcome::applied, true));
    EXPECT_EQ(world.traces("focus.presentation.receipt-acknowledged").size(), 1U);
}

TEST_F(ObservedFocusTest, AStackCycleMarksTheChipAtItsIndexUnlessTheIndexIsPastTheStack) {
    installFocusHandler();
    ASSERT_TRUE(publish(FocusPresentationKind::stackCycle, 0));
    // An index past the stack is not a refusal. The highlight is still delivered, just without a
    // marked chip.
    ASSERT_TRUE(publish(FocusPresentationKind::stackCycle, 5));
    ASSERT_EQ(handled.size(), 2U);
    EXPECT_EQ(handled[0].activeStackTrackingIDOverride(), draft->trackingID());
    EXPECT_FALSE(handled[1].activeStackTrackingIDOverride());
}

TEST(ObservedFocusPresentation, EveryRefusalAnswersFalseAndLeavesNoReceiptBehind) {
    struct Case {
        const char* name;
        std::function<void(ObservedFocusWorld&)> arrange;
        // The launch row replaces this default; the other rows use it.
        FocusPresentationKind kind = FocusPresentationKind::workAreaFocus;
    };
    // The rows start from a world where Draft could be presented. Accepting the focus of Notes
    // takes that acceptance away from Draft, and the last three rows disturb the active Desktop's
    // authorization instead.
    const std::vector<Case> cases{
        {"the WorkArea awaits its restoration",
         [](ObservedFocusWorld& t) { t.world.profile->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1); }},
        {"closure work suppresses unverified focus", [](ObservedFocusWorld& t) { t.closure->setFocusOwner(t.world.profile->nativeSpaceID(), true); }},
        {"no accepted receipt and no current transition", [](ObservedFocusWorld& t) { t.acceptFocus(*t.notes); }},
        {"a launch without an accepted receipt",
         [](ObservedFocusWorld& t) {
             // Transition 7 is running here, yet it does not make up for the missing acceptance
             // when the focus comes from a launch.
             t.acceptFocus(*t.notes);
             t.world.makeFocusTransitionCurrent(7);
         },
         FocusPresentationKind::logicalLaunch},
        {"the active Desktop is another", [](ObservedFocusWorld& t) { t.active->nativeSpaceID = "display:any|space-uuid:ELSEWHERE"; }},
        {"no active Desktop authorization", [](ObservedFocusWorld& t) { t.active.reset(); }},
        {"the authorization is no longer current", [](ObservedFocusWorld& t) { t.authorizationsAreCurrent = false; }},
    };
    for (const auto& c : cases) {
        ObservedFocusWorld t;
        // Without a handler the publication would also answer false, but it would complete its
        // receipt, so the handler has to be there for these checks to mean a refusal.
        t.installFocusHandler();
        c.arrange(t);
        EXPECT_FALSE(t.publish(c.kind)) << c.name;
        // Pending receipts and completions are both checked: a refused receipt must not be left
        // waiting, nor be reported as finished.
        EXPECT_EQ(t.pendingReceipts(), 0U) << c.name;
        EXPECT_TRUE(t.handled.empty()) << c.name;
        EXPECT_TRUE(t.completions.empty()) << c.name;
    }
}

TEST_F(ObservedFocusTest, WithoutAnAcceptedReceiptTheRunningTransitionPresentsProvisionally) {
    installFocusHandler();
    // Accepting Notes leaves Draft without an accepted receipt of its own, so the running
    // transition has to supply the grounds.
    acceptFocus(*notes);
    // The transition is made current first, as the call returns the ID whose target is then set to
    // Draft.
    world.manager->modelFocusTransitions().updateFocusTransitionTarget(world.makeFocusTransitionCurrent(7), *draft);
    ASSERT_TRUE(publish());
    ASSERT_EQ(applications.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<FocusPresentationReceipt::PublishAccepted>(applications[0].receipt.action));
}

TEST_F(ObservedFocusTest, PublishesAConfirmedFocusOnlyWhileTheSystemFocusesThatWindow) {
    installFocusHandler();
    // Notes belongs to the same application as Draft, so a check of the application alone would
    // wrongly confirm Draft.
    world.world().focusWindow(world.windowNumbers.at("Notes"));
    EXPECT_FALSE(publisher.publishObservedFocusPresentationIfConfirmed(draft, *world.profile, FocusTransitionID{7}, FocusPresentationKind::workAreaFocus))
        << "another window of the same application holds focus";
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    EXPECT_TRUE(publisher.publishObservedFocusPresentationIfConfirmed(draft, *world.profile, FocusTransitionID{7}, FocusPresentationKind::workAreaFocus));
    // A single delivery after two calls: the refused one handed nothing to the overlay.
    EXPECT_EQ(handled.size(), 1U);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A closure transaction has committed "Draft" as its verified successor and
// waits for its highlight, while closure work still holds back focus nobody
// verified on this Desktop.
struct ClosureOwnedFocusTest : ::testing::Test, testing::ObservedFocusWorld {
    // The withheld focus and the waiting transaction are entered under one lock, so the
    // coordinator never shows one without the other. Both carry `transactionID`, which is already
    // set when this body runs.
    ClosureOwnedFocusTest() {
        installFocusHandler();
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            // The system's fallback the closure withheld.
            WindowClosureFocusCoordinator::FocusDisplacement withheld{.profileID = world.profile->nativeSpaceID(),
                                                                      .previousTrackingID = *Uuid::fromString("77777777-7777-4777-8777-777777777777"),
                                                                      .fallbackNativeIdentity = notes->nativeWindowIdentity()};
            withheld.owner = FocusDisplacementOwner::closureTransaction(transactionID);
            withheld.provenance = FocusDisplacementProvenance::withheldCallback;
            // Stored under the same ID that the entry itself holds as its previous window, so key
            // and content have to be changed together.
            state.displacementsByTrackingID[withheld.previousTrackingID] = withheld;
            WindowClosureTransactionRecord record;
            record.lease.transactionID = transactionID;
            record.lease.profileID = world.profile->nativeSpaceID();
            record.lease.workAreaID = 1;
            record.lease.deadlineUptime = world.now() + 1;
            // Copied from the state and the profile as they are now, so the record does not count
            // as outdated when the highlight arrives.
            record.knownIntentRevision = state.knownIntentRevision;
            record.currentProfileRevision = world.profile->revision();
            record.successorNativeIdentity = draft->nativeWindowIdentity();
            record.verifiedAtUptime = world.now();
            // Puts the closure at the point where the highlight is due but not yet acknowledged.
            // No drain deadline is set, so one found later was set by the acknowledgement.
            record.awaitingVerifiedPresentationAcknowledgement = true;
            state.transactionsByID[transactionID] = record;
        });
    }
    // Calls the publisher directly in order to name an owner; apart from the owner's ID, the two
    // tests send the same request.
    bool publishOwnedBy(const Uuid& owner) {
        return publisher.publishObservedFocusPresentation(draft, {1, world.workArea(1), 0}, std::nullopt, *world.profile, FocusTransitionID{7},
                                                          FocusPresentationKind::workAreaFocus, nullptr,
                                                          VisibleTargetPresentationOwner::ClosureTransaction{owner});
    }
    // Returns a copy taken under the lock, so a test has to call it again to see a change. It
    // throws if the transaction is no longer in the table.
    WindowClosureTransactionRecord record() {
        return closure->state().withLock([&](const WindowClosureFocusCoordinator::State& state) { return state.transactionsByID.at(transactionID); });
    }

    Uuid transactionID = *Uuid::fromString("55555555-5555-4555-8555-555555555555");
};

TEST_F(ClosureOwnedFocusTest, TheClosuresVerifiedHighlightIsShownBoundToItAndItsAcknowledgementStartsTheDrain) {
    // The same focus is refused without an owner and accepted with one, so the owner is what gets
    // it past the closure.
    EXPECT_FALSE(publish()) << "a highlight nobody owns is held back";
    ASSERT_TRUE(publishOwnedBy(transactionID));
    ASSERT_EQ(handled.size(), 1U);
    // The closure remembers the receipt it waits for, which ties the acknowledgement below to this
    // very highlight.
    EXPECT_EQ(record().pendingVerifiedPresentationReceiptID, applications[0].receipt.id);
    // Being delivered is not enough to start the drain; that takes the reply below.
    EXPECT_FALSE(record().drainDeadlineUptime);

    EXPECT_EQ(applications[0].applyOnMain([] {}), FocusPresentationOutcome::applied);
    replies[0](FocusPresentationOutcome::applied);
    EXPECT_FALSE(record().awaitingVerifiedPresentationAcknowledgement);
    EXPECT_TRUE(record().drainDeadlineUptime) << "the closure drains now";
}

TEST_F(ClosureOwnedFocusTest, AHighlightOfAClosureThatNoLongerWaitsForItIsWithdrawn) {
    // The ID matches no transaction in the table. The seeded one is still waiting for Draft, so
    // the refusal rests on the owner and not on the window.
    EXPECT_FALSE(publishOwnedBy(*Uuid::fromString("66666666-6666-4666-8666-666666666666")));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(pendingReceipts(), 0U);
}

}  // namespace
}  // namespace corvane
