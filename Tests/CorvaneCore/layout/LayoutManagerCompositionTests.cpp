/*
 * Checks how LayoutManager drives its collaborators: the order in which shutdown stops them, what
 * a system layout change refreshes, how undo and explicit operations are bound, and how handlers
 * and layouts are stored. A LayoutWorld supplies the manager together with the fakes and recorders
 * around it. Several tests hang a probe on a fake that runs in the middle of a manager call,
 * because the end state alone cannot show the order of the steps. The assertions after the call
 * then read the counters and state it left behind.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/presentation/RecordingFocusPresentationArbiter.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Counts the automatic updates asked of the manager, by kind.
struct UpdateRequests {
    // Shared, because the handler captures this pointer by value: copies of the handler write to
    // the same list, and they stay valid even if they outlive this object.
    std::shared_ptr<std::vector<WorkspaceEventKind>> kinds = std::make_shared<std::vector<WorkspaceEventKind>>();
    std::function<void(WorkspaceEventKind)> handler() const {
        return [kinds = kinds](WorkspaceEventKind kind) { kinds->push_back(kind); };
    }
};

// Operations and the full-screen return stop before the closure work. The launch destination, the
// presentations, then the model runtime and the current transition follow. The setup gives
// shutdown something to stop: a current transition and a full-screen return with a pending
// completion.
TEST(LayoutManagerShutdown, StopsItsCollaboratorsInOrderThenIgnoresHandlersAndDropsUpdateRequests) {
    LayoutWorld world;
    UpdateRequests requests;
    world.manager->setAutomaticUpdateRequestHandler(requests.handler());
    const FocusTransitionID transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, 7).id;
    bool completionCalled = false;
    const NativeSpaceInfo fullScreen = testing::fullScreenSpace(9, "FULL-9", world.displayIdentifier);
    // Both steps are asserted, because without a return in progress the later check that its
    // completion is dropped would prove nothing.
    ASSERT_TRUE(world.fullScreenFocusReturn->reserve(world.space, fullScreen, world.space.key(), {}, 1, testing::trackingIDNumber(1), {}, std::nullopt));
    ASSERT_TRUE(world.fullScreenFocusReturn->beginReturn(fullScreen, world.space, transition,
                                                         {[&](bool) { completionCalled = true; }, [&](bool) { completionCalled = true; }}));

    // Each probe sees what the steps before it did and what those after it did not yet.
    std::vector<std::string> seen;
    const auto fullScreenShuttingDown = [&] {
        return world.fullScreenFocusReturn->snapshot().isShuttingDown;
    };
    // Runs inside the closure step. Automatic and explicit operations must already be refused, and
    // a count of 0 clears shows that the launch step has not run yet.
    world.closure.onShutdown = [&] {
        EXPECT_FALSE(world.operations.automaticOperationLease()) << "operations stop first";
        EXPECT_FALSE(world.operations.beginExplicitOperation());
        EXPECT_TRUE(fullScreenShuttingDown()) << "the full-screen return stops before closure work";
        EXPECT_EQ(world.launchArbiter->destinationClears, 0);
        seen.push_back("closure");
    };
    world.launchArbiter->onClear = [&] {
        EXPECT_TRUE(world.closure.state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; }));
        EXPECT_EQ(world.presentationArbiter->abandonments, 0);
        seen.push_back("launch");
    };
    // The runtime is still running and the transition still current at this point; both end only
    // after the presentations are abandoned.
    world.presentationArbiter->onAbandon = [&] {
        EXPECT_FALSE(world.modelRuntime->isShuttingDown()) << "presentations are abandoned before the runtime stops";
        EXPECT_EQ(world.focusTransitions.currentTransitionID(), transition);
        seen.push_back("presentation");
    };

    world.manager->shutdown();

    // The exact list also catches a probe that never ran or ran twice, which the expectations
    // inside the probes could not show.
    EXPECT_EQ(seen, (std::vector<std::string>{"closure", "launch", "presentation"}));
    EXPECT_TRUE(world.modelRuntime->isShuttingDown());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "the current transition is finished last";
    const auto returns = world.fullScreenFocusReturn->snapshot();
    EXPECT_EQ(returns.generation, 2u);
    // The reservation, claim and completion are all cleared, and neither callback given to
    // beginReturn is called, so whoever starts a return must not count on hearing back across a
    // shutdown.
    EXPECT_FALSE(returns.reservation || returns.claim || returns.awaitingTransitionID || returns.completion);
    EXPECT_FALSE(returns.attemptInFlight || returns.materializationWakePending || returns.cancellationPending);
    EXPECT_FALSE(completionCalled) << "the completion is dropped, not called";

    // A handler is set again after shutdown so that the empty list covers both cases: the manager
    // uses neither the old handler nor a new one.
    world.manager->setAutomaticUpdateRequestHandler(requests.handler());
    world.manager->handleSystemLayoutDidChange(WorkspaceEventKind::displayChanged);
    world.manager->retrySystemLayoutReconciliation(WorkspaceEventKind::displayChanged);
    EXPECT_TRUE(requests.kinds->empty()) << "no update is asked for after shutdown";
}

// Two pauses can hold the update back: the user's own and the safety pause for missing Space
// detection. The safety pause is refreshed before the decision, so a stale one does not block an
// update and a newly found one does.
TEST(LayoutManagerSystemLayoutChanges, RefreshTheSpacePauseWakeLaunchesAndAskForAnUpdateOnlyWithoutAPause) {
    struct Case {
        const char* name;
        bool userPaused;
        bool spaceDetectionWorks;
        WorkspaceEventKind kind;
        bool updateRequested;
    };
    const Case cases[] = {
        {"a display change, nothing paused", false, true, WorkspaceEventKind::displayChanged, true},
        {"a display change while the user paused", true, true, WorkspaceEventKind::displayChanged, false},
        {"a wake whose refresh finds no Space detection", false, false, WorkspaceEventKind::wake, false},
        {"a wake that lifts an earlier Space pause", false, true, WorkspaceEventKind::wake, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world because the counters below are compared with absolute
        // values.
        LayoutWorld world;
        UpdateRequests requests;
        world.manager->setAutomaticUpdateRequestHandler(requests.handler());
        world.managementState->setPaused(c.userPaused);
        // A stale Space pause is present in each case. With detection working it must be gone
        // afterwards; without it, its reason must be replaced by the new one.
        world.managementState->setSafetyPause(safety_pause_source::kNativeSpace, "left over from before");
        world.spaces->setCapability(c.spaceDetectionWorks ? NativeSpaceCapability::available()
                                                          : NativeSpaceCapability::unavailable("SkyLight could not be loaded"));
        int reconciled = 0;

        // The callback runs once even when a pause holds the update back, so it does not tell the
        // caller that an update was asked for.
        world.manager->handleSystemLayoutDidChange(c.kind, [&] {
            EXPECT_EQ(requests.kinds->size(), c.updateRequested ? 1u : 0u) << "the update is asked for before the callback";
            ++reconciled;
        });

        EXPECT_EQ(reconciled, 1);
        // Waiting launches are woken whether or not an update is requested.
        EXPECT_EQ(world.launchPresentations->wakes, 1);
        EXPECT_EQ(world.managementState->currentSafetyPauseReason(),
                  c.spaceDetectionWorks ? std::nullopt : std::optional<std::string>("SkyLight could not be loaded"));
        EXPECT_EQ(*requests.kinds, c.updateRequested ? std::vector<WorkspaceEventKind>{c.kind} : std::vector<WorkspaceEventKind>{});
        // Desktop tracking hears only of a wake; a display change leaves this count at 0.
        EXPECT_EQ(world.desktopTracking->wakesNoted, c.kind == WorkspaceEventKind::wake ? 1 : 0);
    }
}

// The launch destination is cleared before the undo is tried, and also when there is nothing to
// undo: the second call throws, yet the count goes from 1 to 2.
TEST(LayoutManagerUndo, ClearsTheLaunchDestinationBeforeUndoingAndFindsNothingOnceInvalidated) {
    LayoutWorld world;
    world.explicitController->storedUndo = ExplicitUndoOperation{};
    world.explicitController->onUndo = [&] { EXPECT_EQ(world.launchArbiter->destinationClears, 1) << "cleared first"; };
    EXPECT_EQ(world.manager->undoLastWindowOperation(), "Done.");

    // The probe expects a count of 1, which no longer holds during the second undo.
    world.explicitController->onUndo = nullptr;
    world.manager->invalidateUndoOperation();
    EXPECT_THROW(world.manager->undoLastWindowOperation(), std::runtime_error);
    EXPECT_EQ(world.launchArbiter->destinationClears, 2);
}

// Performing an explicit operation moves the known intent from revision 6 to 7 and puts the result
// into the capability beside its workspace operation. Looking that operation up in the closure
// coordinator must give the same intent back.
TEST(LayoutManagerComposition, ExplicitOperationsAreBoundToTheClosureArbitersKnownIntent) {
    LayoutWorld world;
    world.closure.state().withLock([](WindowClosureFocusCoordinator::State& state) { state.knownIntentRevision = 6; });

    world.explicitController->perform([](const ExplicitWorkspaceOperationCapability&) {});
    const ExplicitWorkspaceOperationCapability capability = world.explicitController->capabilities.at(0);
    EXPECT_EQ(capability.closureIntent.workspaceAuthority, capability.workspaceOperation);
    EXPECT_EQ(capability.closureIntent.knownIntentRevision, 7u) << "the known intent moves the revision on";
    EXPECT_EQ(world.closure.explicitIntentAuthority(capability.workspaceOperation), capability.closureIntent);

    // Once the coordinator is shut down the binding fails, and perform throws instead of going on
    // without an intent.
    world.closure.shutdown();
    EXPECT_THROW(world.explicitController->perform([](const ExplicitWorkspaceOperationCapability&) {}), std::runtime_error)
        << "a shut-down arbiter binds no operation";
}

// The two setters differ in effect: the notice handler leaves waiting launches alone, while the
// focus handler wakes them once. Both fill their own slot only, so the clear and structural slots
// stay empty.
TEST(LayoutManagerComposition, PresentationHandlersAreStoredAndTheFocusHandlerWakesWaitingLaunches) {
    LayoutWorld world;
    world.manager->setWorkspaceNoticeHandler([](const WorkspaceNoticeState&, const DesktopPresentationAuthorization&) {});
    EXPECT_EQ(world.launchPresentations->wakes, 0);
    world.manager->setFocusPresentationHandler(
        [](const FocusOverlayContent&, std::uint64_t, const DesktopPresentationAuthorization&, const FocusPresentationApplication&,
           WorkspacePresentationController::PresentationReply) {});
    EXPECT_EQ(world.launchPresentations->wakes, 1);
    const auto slots = world.presentation->state().snapshot();
    EXPECT_TRUE(slots.noticeHandler && slots.focusHandler);
    EXPECT_FALSE(slots.clearHandler || slots.structuralHandler);
}

// The second argument of saveLayout names the layout being edited. With nullopt the layout counts
// as new and its id must be free. With the same id the stored layout is replaced, and with another
// id it is renamed, after which the old id is gone.
TEST(LayoutManagerLayouts, ReportEachChangeAndRefuseANewLayoutWhoseIdIsTaken) {
    LayoutWorld world;
    LayoutManager& manager = *world.manager;
    const auto layouts = manager.layoutDefinitions();
    // Looked up by title, which the message below repeats, because setDefaultLayout itself takes
    // the id.
    const auto split = std::find_if(layouts.begin(), layouts.end(), [](const LayoutDefinition& layout) { return layout.title == "30/70"; });
    ASSERT_NE(split, layouts.end());
    EXPECT_EQ(manager.setDefaultLayout(split->id), "New Desktops will use 30/70.");
    EXPECT_EQ(manager.defaultLayoutID(), split->id);

    LayoutDefinition x{"x", "Columns", 1, {{1, 0, 0, 0.4, 1}, {2, 0.4, 0, 0.6, 1}}};
    EXPECT_EQ(manager.saveLayout(x, std::nullopt), "Saved layout x.");
    LayoutDefinition again = x;
    again.title = "Other";
    // Caught by hand rather than with EXPECT_THROW so that the error's code and text can be read.
    // Reaching the line after the call means that no exception was thrown.
    try {
        manager.saveLayout(again, std::nullopt);
        ADD_FAILURE() << "a taken id was saved over";
    } catch (const LayoutStoreError& error) {
        EXPECT_EQ(error.code(), LayoutStoreError::Code::invalidLayout);
        EXPECT_STREQ(error.what(), "Invalid layout: layout id 'x' already exists.");
    }
    // The refused layout has the title Other, so reading Columns here shows that the stored one
    // was not touched.
    EXPECT_EQ(world.layoutStore.definition("x").title, "Columns") << "nothing changed";

    EXPECT_EQ(manager.saveLayout(again, "x"), "Saved layout x.");
    EXPECT_EQ(world.layoutStore.definition("x").title, "Other");

    LayoutDefinition renamed = again;
    renamed.id = "b";
    EXPECT_EQ(manager.saveLayout(renamed, "x"), "Renamed layout x to b.");
    EXPECT_TRUE(manager.isCustomLayout("b"));
    EXPECT_FALSE(manager.isCustomLayout("x"));
    EXPECT_TRUE(LayoutManager::isBuiltInLayout("full"));
}

}  // namespace
}  // namespace corvane
