#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/closure/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/ObservedFocusPresentationPublisher.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "VisibleTargetWorld.hpp"

namespace corvane {
namespace {

// "Draft", the accepted focus of WorkArea 1 (system, model and closure
// baseline), "Notes" behind it in the same stack; the active Desktop's
// authorization and its currency are the test's to set.
struct ObservedFocusWorld {
    ObservedFocusWorld() {
        world.layout(testing::halves());
        draft = world.open("Editor", "Draft");
        notes = world.open("Editor", "Notes");
        world.stack(1, {draft, notes});
        world.profile->setFocusedWindowTrackingID(draft->trackingID());
        world.profile->setFocusedWorkAreaID(1);
        world.profile->setRestorationState(WorkAreaRestorationState::verifiedFocused, 1);
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        acceptFocus(*draft);
        active = DesktopPresentationAuthorization{world.profile->nativeSpaceID(), {}, DesktopPresentationScope::ActiveDesktop{}, nullptr};
    }
    void acceptFocus(const ManagedWindow& window) {
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline = WindowClosureFocusBaselineSnapshot{world.profile->nativeSpaceID(), world.profile->revision(), window.trackingID(),
                                                                     window.nativeWindowIdentity(), 1};
        });
    }
    void installFocusHandler() {
        controller->setFocusHandler([this](const FocusOverlayContent& content, std::uint64_t, const DesktopPresentationAuthorization&,
                                           const FocusPresentationApplication& application, WorkspacePresentationController::PresentationReply reply) {
            handled.push_back(content);
            applications.push_back(application);
            replies.push_back(std::move(reply));
        });
    }
    bool publish(FocusPresentationKind kind = FocusPresentationKind::workAreaFocus, int index = 0, std::shared_ptr<ManagedWindow> window = nullptr) {
        const FocusedWindowLocation location{1, world.workArea(1), index};
        return publisher.publishObservedFocusPresentation(window ? window : draft, location, std::nullopt, *world.profile, FocusTransitionID{7}, kind,
                                                          [this](const FocusPresentationOutcome& outcome, bool acknowledged) {
                                                              completions.emplace_back(outcome, acknowledged);
                                                          });
    }
    std::size_t pendingReceipts() {
        return closure->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.pendingPresentationReceiptsByID.size(); });
    }

    testing::LayoutWorld world;
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> notes;
    // Issues receipts: it has the presentation application gate.
    std::shared_ptr<FakeWindowClosureFocusCoordinator> closure = std::make_shared<FakeWindowClosureFocusCoordinator>(
        world.runtime, world.gate, std::make_shared<FocusPresentationApplicationGate>(world.runtime, world.log), std::make_shared<SeededUuidGenerator>(3));
    testing::RecordingParkedFrontRestoration parked;
    WorkspacePresentationSnapshots snapshots{{world.applier(), *closure, parked, [](const Uuid&) { return false; }}};
    std::shared_ptr<WorkspacePresentationController> controller = std::make_shared<WorkspacePresentationController>();
    std::shared_ptr<VisibleDesktopTargetCurrency> targetCurrency = testing::visibleTargetCurrency(world);
    std::optional<DesktopPresentationAuthorization> active;
    bool authorizationsAreCurrent = true;
    ObservedFocusPresentationPublisher publisher{{
        .closureFocus = closure,
        .operations = world.operations,
        .transitions = world.focusTransitions.coordinator(),
        .snapshots = snapshots,
        .controller = controller,
        .targets = std::make_shared<VisiblePresentationTargets>(VisiblePresentationTargets::Collaborators{
            .targets = targetCurrency,
            .explicitVisibleProfileFocusTransactions = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>(),
            .explicitUndoCaptureLeaseIsCurrent = [](const ExplicitUndoTransactionLease&) { return true; }}),
        // No Space membership: the accepted baseline is never proven on screen here.
        .acceptedFocus = std::make_shared<VisibleAcceptedFocusAuthorizations>(VisibleAcceptedFocusAuthorizations::Collaborators{
            .targets = targetCurrency,
            .checks = std::make_shared<testing::FakeVisibleTargetPresentationChecks>(),
            .closureFocus = closure,
            .logicalWorkAreaFocus = world.logicalFocus,
            .windowSpaceMembership = nullptr,
            .accessibility = world.windows,
            .authorityIDs = std::make_shared<SeededUuidGenerator>(9),
            .isCurrent = [](const DesktopPresentationAuthorization&) { return true; }}),
        .activeDesktopPresentationAuthorization = [this] { return active; },
        .isCurrent = [this](const DesktopPresentationAuthorization&) { return authorizationsAreCurrent; },
        .rows = [this] { return world.applier().snapshots(); },
        .accessibility = world.windows,
        .isObservedFocusedWindow =
            [this](const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                   const WorkspacePresentationSnapshots::Snapshots& rows) { return world.manager->isObservedFocusedWindow(observed, tracked, profile, rows); },
        .workAreaLocation = [this](const ManagedWindow& window, const DesktopProfile& profile,
                                   const WorkspacePresentationSnapshots::Snapshots& rows) { return world.manager->workAreaLocation(window, profile, rows); },
        .log = world.log,
    }};
    std::vector<FocusOverlayContent> handled;
    std::vector<FocusPresentationApplication> applications;
    std::vector<WorkspacePresentationController::PresentationReply> replies;
    std::vector<std::pair<FocusPresentationOutcome, bool>> completions;
};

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
