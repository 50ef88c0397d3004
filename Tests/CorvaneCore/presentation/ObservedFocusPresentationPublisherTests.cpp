#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ObservedFocusWorld.hpp"

namespace corvane {
namespace {

using testing::ObservedFocusWorld;

struct ObservedFocusTest : ::testing::Test, ObservedFocusWorld {};

TEST_F(ObservedFocusTest, WithoutAFocusHandlerTheReceiptIsAbandonedAcknowledgedAndTraced) {
    EXPECT_FALSE(publish());
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_EQ(completions[0].first, FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    const auto traces = world.traces("focus.presentation.receipt-acknowledged");
    ASSERT_EQ(traces.size(), 1U);
    const std::string epoch = std::to_string(closure->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.focusEpoch; }));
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
    EXPECT_EQ(applications[0].applyOnMain([&] { ++drawn; }), FocusPresentationOutcome::applied);
    EXPECT_NE(applications[0].applyOnMain([&] { ++drawn; }), FocusPresentationOutcome::applied);
    EXPECT_EQ(drawn, 1);
    replies[0](FocusPresentationOutcome::applied);
    replies[0](FocusPresentationOutcome::applied);
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_EQ(completions[0], std::make_pair(FocusPresentationOutcome::applied, true));
    EXPECT_EQ(world.traces("focus.presentation.receipt-acknowledged").size(), 1U);
}

TEST_F(ObservedFocusTest, AStackCycleMarksTheChipAtItsIndexUnlessTheIndexIsPastTheStack) {
    installFocusHandler();
    ASSERT_TRUE(publish(FocusPresentationKind::stackCycle, 0));
    ASSERT_TRUE(publish(FocusPresentationKind::stackCycle, 5));
    ASSERT_EQ(handled.size(), 2U);
    EXPECT_EQ(handled[0].activeStackTrackingIDOverride(), draft->trackingID());
    EXPECT_FALSE(handled[1].activeStackTrackingIDOverride());
}

TEST(ObservedFocusPresentation, EveryRefusalAnswersFalseAndLeavesNoReceiptBehind) {
    struct Case {
        const char* name;
        std::function<void(ObservedFocusWorld&)> arrange;
        FocusPresentationKind kind = FocusPresentationKind::workAreaFocus;
    };
    const std::vector<Case> cases{
        {"the WorkArea awaits its restoration",
         [](ObservedFocusWorld& t) { t.world.profile->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1); }},
        {"closure work suppresses unverified focus", [](ObservedFocusWorld& t) { t.closure->setFocusOwner(t.world.profile->nativeSpaceID(), true); }},
        {"no accepted receipt and no current transition", [](ObservedFocusWorld& t) { t.acceptFocus(*t.notes); }},
        {"a launch without an accepted receipt",
         [](ObservedFocusWorld& t) {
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
        t.installFocusHandler();
        c.arrange(t);
        EXPECT_FALSE(t.publish(c.kind)) << c.name;
        EXPECT_EQ(t.pendingReceipts(), 0U) << c.name;
        EXPECT_TRUE(t.handled.empty()) << c.name;
        EXPECT_TRUE(t.completions.empty()) << c.name;
    }
}

TEST_F(ObservedFocusTest, WithoutAnAcceptedReceiptTheRunningTransitionPresentsProvisionally) {
    installFocusHandler();
    acceptFocus(*notes);
    world.manager->updateFocusTransitionTarget(world.makeFocusTransitionCurrent(7), *draft);
    ASSERT_TRUE(publish());
    ASSERT_EQ(applications.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<FocusPresentationReceipt::PublishAccepted>(applications[0].receipt.action));
}

TEST_F(ObservedFocusTest, PublishesAConfirmedFocusOnlyWhileTheSystemFocusesThatWindow) {
    installFocusHandler();
    world.world().focusWindow(world.windowNumbers.at("Notes"));
    EXPECT_FALSE(publisher.publishObservedFocusPresentationIfConfirmed(draft, *world.profile, FocusTransitionID{7}, FocusPresentationKind::workAreaFocus))
        << "another window of the same application holds focus";
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    EXPECT_TRUE(publisher.publishObservedFocusPresentationIfConfirmed(draft, *world.profile, FocusTransitionID{7}, FocusPresentationKind::workAreaFocus));
    EXPECT_EQ(handled.size(), 1U);
}

}  // namespace
}  // namespace corvane
