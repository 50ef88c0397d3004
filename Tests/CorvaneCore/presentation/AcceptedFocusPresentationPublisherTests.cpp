/*
 * Exercises the publisher that brings an already accepted focus, or its clearing, to the overlay.
 * A publish call that succeeds hands a receipt to a recording handler together with an application
 * and a reply; the test then runs the application and answers the reply itself, and checks the
 * completion, the acknowledgement and the trace that follow. The publisher shares the closure
 * state, the controller and the authorization with the fixture, so a test arranges those before it
 * publishes. A refusal shows as a false result with no receipt left pending.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/presentation/AcceptedFocusPresentationPublisher.hpp"
#include "ObservedFocusWorld.hpp"

namespace corvane {
namespace {

// The observed-focus world, whose publisher carries the deliveries, with
// the accepted-focus publisher on top and a recording clear handler.
struct AcceptedFocusPresentationWorld : testing::ObservedFocusWorld {
    // The handler only records; it neither applies nor replies, so a receipt stays open until the
    // test settles it. The three lists grow together, so in a test with only this handler the same
    // index in each belongs to one clear.
    void installClearHandler() {
        controller->setClearHandler([this](const DesktopPresentationAuthorization& authorization, const FocusPresentationApplication& application,
                                           WorkspacePresentationController::PresentationReply reply) {
            clearAuthorizations.push_back(authorization);
            applications.push_back(application);
            replies.push_back(std::move(reply));
        });
    }
    // Publishes the draft window for WorkArea 1. Snapshots, profile and generation are read at the
    // moment of the call, so whatever a test rearranged beforehand is what the publisher has to
    // judge.
    bool publishAutomatic(std::uint64_t transactionID = 77, const std::string& cause = "automatic-focused-enrollment") {
        return accepted.publishAcceptedAutomaticFocusPresentation(draft->trackingID(), *draft->nativeWindowIdentity(), 1, world.applier().snapshots(),
                                                                  *world.profile, transactionID, world.operations.currentGeneration(), cause);
    }
    // The Desktop's accepted focus was cleared.
    void clearAcceptedFocus() {
        // The profile changes first, so that the clear baseline written below holds the revision
        // read after the change. Without this whole step publishClear returns false, as the last
        // test shows.
        world.profile->setFocusedWindowTrackingID(std::nullopt);
        // As a commit leaves it: no focus baseline, a clear baseline at
        // the revision.
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline.reset();
            state.acceptedFocusClearBaselinesByProfileID[world.profile->nativeSpaceID()] = {world.profile->nativeSpaceID(), world.profile->revision()};
        });
    }
    // The default target is empty, so such a clear can rest only on the active Desktop's
    // authorization. Every call of the two callbacks is kept, the first as a count and the second
    // as an outcome with its acknowledged flag, so a repeated one would show.
    bool publishClear(const AcceptedFocusClearTarget& target = {}) {
        return accepted.publishAcceptedFocusClearPresentation(*world.profile, world.operations.currentGeneration(), target, [this] { ++acknowledged; },
                                                              [this](const FocusPresentationOutcome& outcome, bool wasAcknowledged) {
                                                                  completions.emplace_back(outcome, wasAcknowledged);
                                                              });
    }
    // The epoch lives in the coordinator's shared state and is read under that state's lock. The
    // refusal test compares it before and after a publish.
    std::uint64_t focusEpoch() {
        return closure->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.focusEpoch; });
    }
    // The visible Desktop's evidence, as a closure would have captured it.
    VisibleDesktopTargetEvidence visibleTarget() { return *targetCurrency->capture(*world.profile); }

    // The base class is constructed first, so its members can be handed over here. The deliveries
    // pointer has an empty owner: it points at the base's publisher without owning it and never
    // deletes it, so it is valid only as long as this world. The two lambdas read active and
    // authorizationsAreCurrent on each call, which lets a test change them after construction.
    AcceptedFocusPresentationPublisher accepted{{
        .closureFocus = closure,
        .controller = controller,
        .acceptedFocus = acceptedFocus,
        .deliveries = std::shared_ptr<const ObservedFocusPresentationPublisher>(std::shared_ptr<void>{}, &publisher),
        .activeDesktopPresentationAuthorization = [this] { return active; },
        .isCurrent = [this](const DesktopPresentationAuthorization&) { return authorizationsAreCurrent; },
    }};
    std::vector<DesktopPresentationAuthorization> clearAuthorizations;
    // A count and not a flag, so that a second acknowledgement of the same clear would be noticed.
    int acknowledged = 0;
};

struct AcceptedFocusPresentationTest : ::testing::Test, AcceptedFocusPresentationWorld {};

TEST_F(AcceptedFocusPresentationTest, AnAutomaticFocusIsHighlightedAndTracedUnderItsCauseAndTransaction) {
    // The second row uses transaction 0, which must still be written into the trace as
    // transaction=0 and not be left out.
    const struct {
        std::string cause;
        std::uint64_t transactionID;
    } causes[] = {{"automatic-focused-enrollment", 77}, {"window-closure-terminal-reconciliation", 0}};
    installFocusHandler();
    for (const auto& expected : causes) {
        SCOPED_TRACE(expected.cause);
        // Both rounds run in one world and the records of the first remain, hence the use of
        // back() for everything checked below.
        ASSERT_TRUE(publishAutomatic(expected.transactionID, expected.cause));
        ASSERT_FALSE(handled.empty());
        EXPECT_EQ(handled.back().activeWorkAreaID(), 1);
        EXPECT_FALSE(handled.back().activeStackTrackingIDOverride());
        // The application comes first and the reply afterwards; the acknowledgement trace is
        // looked for once both are done.
        EXPECT_EQ(applications.back().applyOnMain([] {}), FocusPresentationOutcome::applied);
        replies.back()(FocusPresentationOutcome::applied);
        const auto traces = world.traces("focus.presentation.receipt-acknowledged");
        ASSERT_FALSE(traces.empty());
        // The last two details are wrapped in std::string because a braced list in a range-for
        // needs a single element type, and the first two are already strings.
        for (const std::string& detail : {"transaction=" + std::to_string(expected.transactionID), "cause=" + expected.cause,
                                          std::string("presentationAcknowledged=true"), std::string("presentationOutcome=applied")}) {
            EXPECT_NE(traces.back().find(detail), std::string::npos) << detail << " in " << traces.back();
        }
    }
    EXPECT_EQ(pendingReceipts(), 0U);
}

// Each row spoils one condition of a publish that succeeds in the test above, and each gets a
// world of its own so that no row inherits the change of another. That is why this is a plain TEST
// without the fixture.
TEST(AcceptedAutomaticFocusPresentation, EveryRefusalAnswersFalseAndLeavesNoReceiptBehind) {
    const struct {
        const char* name;
        std::function<void(AcceptedFocusPresentationWorld&)> arrange;
    } cases[] = {
        {"the Desktop focuses another window", [](auto& t) { t.world.profile->setFocusedWindowTrackingID(t.notes->trackingID()); }},
        {"the registry focuses another window of the WorkArea", [](auto& t) { t.world.stack(1, {t.draft, t.notes}, 1); }},
        {"the layer focuses another WorkArea", [](auto& t) { t.world.profile->setFocusedWorkAreaID(2); }},
        {"the WorkArea awaits its restoration",
         [](auto& t) { t.world.profile->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1); }},
        {"closure work suppresses unverified focus", [](auto& t) { t.closure->setFocusOwner(t.world.profile->nativeSpaceID(), true); }},
        {"the coordinator accepted another window", [](auto& t) { t.acceptFocus(*t.notes); }},
        {"only another Desktop's authorization", [](auto& t) { t.active->nativeSpaceID = "display:any|space-uuid:ELSEWHERE"; }},
        {"no authorization at all", [](auto& t) { t.active.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptedFocusPresentationWorld t;
        t.installFocusHandler();
        c.arrange(t);
        // Read after the arrangement, so that an epoch moved by arranging is not blamed on the
        // publish.
        const auto epoch = t.focusEpoch();
        EXPECT_FALSE(t.publishAutomatic());
        EXPECT_EQ(t.focusEpoch(), epoch) << "an accepted receipt, issued or not, shares the accepted focus's epoch";
        EXPECT_EQ(t.pendingReceipts(), 0U);
        EXPECT_TRUE(t.handled.empty());
        EXPECT_TRUE(t.world.traces("focus.presentation.receipt-acknowledged").empty());
    }
}

TEST_F(AcceptedFocusPresentationTest, AClearUnderTheActiveDesktopReachesTheOverlayAndIsAcknowledgedOnce) {
    installClearHandler();
    clearAcceptedFocus();
    ASSERT_TRUE(publishClear());
    ASSERT_EQ(applications.size(), 1U);
    // No target was passed, so the authorization can only be the active Desktop's.
    EXPECT_TRUE(clearAuthorizations[0].scope.as<DesktopPresentationScope::ActiveDesktop>());
    EXPECT_TRUE(std::holds_alternative<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(applications[0].receipt.action));
    // The first reply carries the outcome of the application. The second is a deliberate repeat,
    // and the completion, the acknowledgement and the trace must each still be there just once.
    replies[0](applications[0].applyOnMain([] {}));
    replies[0](FocusPresentationOutcome::applied);
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_TRUE(completions[0].second);
    EXPECT_EQ(acknowledged, 1);
    const auto traces = world.traces("focus.presentation.receipt-acknowledged");
    ASSERT_EQ(traces.size(), 1U);
    // publishClear takes no transaction, and the trace gives 0 in its place.
    EXPECT_NE(traces[0].find("transaction=0 "), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("cause=accepted-focus-clear"), std::string::npos) << traces[0];
}

TEST_F(AcceptedFocusPresentationTest, AClearOfAnotherProfilesHighlightLeavesTheOverlayAndIsAcknowledgedAsSuch) {
    installClearHandler();
    clearAcceptedFocus();
    // Another Desktop's highlight is the one presented.
    const FocusPresentationReceipt otherHighlight{.id = testing::trackingIDNumber(902),
                                                  .focusEpoch = 0,
                                                  .profileID = "display:any|space-uuid:OTHER",
                                                  .profileRevision = {},
                                                  .knownIntentRevision = 0,
                                                  .operationGeneration = 0,
                                                  .action = FocusPresentationReceipt::PublishAccepted{*notes->nativeWindowIdentity()}};
    // The highlight is put straight into the controller's arbiter, past the publisher. It has to
    // be registered before it is applied, because the arbiter refuses a receipt it does not know.
    auto& arbiter = *controller->focusArbiter();
    ASSERT_TRUE(arbiter.registerReceipt(otherHighlight));
    ASSERT_EQ(arbiter.apply(otherHighlight, [] {}), FocusPresentationOutcome::applied);

    ASSERT_TRUE(publishClear());
    ASSERT_EQ(applications.size(), 1U);
    int removed = 0;
    // The arbiter finds the other profile presented and returns without running the operation, so
    // removed stays 0.
    const auto outcome = applications[0].applyOnMain([&] { ++removed; });
    EXPECT_EQ(outcome, FocusPresentationOutcome::alreadyAbsentOrDifferentOwner);
    EXPECT_EQ(removed, 0) << "the other Desktop's highlight stays";
    replies[0](outcome);
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_EQ(completions[0], std::make_pair(FocusPresentationOutcome::alreadyAbsentOrDifferentOwner, true));
    // Nothing was removed, yet the clear counts as acknowledged: this Desktop's highlight is not
    // on the overlay, which is the state the clear was after.
    EXPECT_EQ(acknowledged, 1) << "a settled outcome";
    const auto traces = world.traces("focus.presentation.receipt-acknowledged");
    ASSERT_EQ(traces.size(), 1U);
    EXPECT_NE(traces[0].find("presentationOutcome=alreadyAbsentOrDifferentOwner"), std::string::npos) << traces[0];
}

TEST_F(AcceptedFocusPresentationTest, WithoutTheActiveDesktopAClearNeedsItsVisibleTargetOwnerAndWorkArea) {
    installClearHandler();
    clearAcceptedFocus();
    // With the active authorization gone, a clear can be authorized only through the visible
    // target passed in. The first call below leaves out the WorkArea and the second the target's
    // evidence, and either gap is enough for a refusal.
    active.reset();
    const VisibleTargetPresentationOwner owner = VisibleTargetPresentationOwner::ClosureTransaction{testing::trackingIDNumber(904)};
    EXPECT_FALSE(publishClear({.visibleTarget = visibleTarget(), .owner = owner, .workAreaID = std::nullopt}));
    EXPECT_FALSE(publishClear({.visibleTarget = std::nullopt, .owner = owner, .workAreaID = 2}));
    EXPECT_EQ(pendingReceipts(), 0U);
    EXPECT_TRUE(applications.empty());

    // Consumed only while the closure transaction still owns the clear.
    EXPECT_FALSE(publishClear({.visibleTarget = visibleTarget(), .owner = owner, .workAreaID = 2}));
    // The call just above had the same complete target and was refused. Only this flag differs for
    // the next one, so it is the closure's hold on the presentation that decides.
    closure->setClosureVisiblePresentationIsCurrent(true);
    ASSERT_TRUE(publishClear({.visibleTarget = visibleTarget(), .owner = owner, .workAreaID = 2}));
    ASSERT_EQ(clearAuthorizations.size(), 1U);
    // The authorization is narrower than the active Desktop's: it names the claim on WorkArea 2,
    // the closure transaction as owner and the id of the very receipt handed over, so it does not
    // stand for any other clear.
    const auto* scope = clearAuthorizations[0].scope.as<DesktopPresentationScope::VisibleAcceptedFocus>();
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->authority.claim, VisibleTargetPresentationClaim{VisibleTargetPresentationClaim::AcceptedFocusClear{2}});
    EXPECT_EQ(scope->authority.owner, owner);
    EXPECT_EQ(scope->authority.focusReceiptID, applications[0].receipt.id);
}

TEST_F(AcceptedFocusPresentationTest, AClearWithoutACurrentAuthorizationOrReceiptHandsNothingOver) {
    installClearHandler();
    // The active authorization is present here, so what is missing is the receipt; further down
    // the accepted focus is cleared and the authorization is what fails.
    EXPECT_FALSE(publishClear()) << "the coordinator's accepted focus is still a window: no clear receipt";
    clearAcceptedFocus();
    authorizationsAreCurrent = false;
    EXPECT_FALSE(publishClear({.visibleTarget = visibleTarget(), .owner = VisibleTargetPresentationOwner::ClosureTransaction{testing::trackingIDNumber(904)},
                               .workAreaID = 2}));
    // A refusal at the authorization must not leave a receipt waiting for a reply that will never
    // come.
    EXPECT_EQ(pendingReceipts(), 0U);
    EXPECT_TRUE(applications.empty());
    // Neither callback runs for a refused clear, so the false result is all the caller gets.
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(acknowledged, 0);
}

}  // namespace
}  // namespace corvane
