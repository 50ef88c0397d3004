// Window closure over the layout manager. At step 10 the closure
// transaction: a claimed closure removes the closed window, samples its
// successor, focuses and commits it and settles at its end; a terminal
// reconciliation the closure coordinator hands out brings the model and the
// highlight in line with the focus the system ended up with. At step 10.9 the
// layout manager's closure facet answers the auto-tile controller's
// destroyed windows: a focused window's closure is claimed under its
// reservation and handed to the transaction, a background window is retired
// from its Desktop once window retirement accepts it is gone. Every
// focused-window callback passes the closure's classification first (built
// with step 10, before the observed-focus services that ask it), and the
// activation intake asks whether an activation is a closure's fallback.

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/closure/LayoutManagerTerminalReconciliationModel.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureCorrectionBudget.hpp"
#include "CorvaneCore/closure/WindowClosureFallbackActivationHooks.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbacks.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"
#include "CorvaneCore/focus/WorkAreaFocusResult.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// Builds the closure transaction from the bottom up: successor readiness and resolver, the
// restoration model over them, the terminal reconciler, and last the restoration that drives them.
// The layout manager, the model runtime, the presentation publishers, the operation coordinator
// and the focus transitions are dereferenced or captured here, so they must be built before this
// runs. buildWindowClosureFocusCallbacks and buildWindowClosure copy pointers to the results and
// must come after it.
void CorvaneAppSession::buildWindowClosureRestoration(const std::shared_ptr<WorkspaceFocusExecutor>& focusExecutor) {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    // Held weakly, so that the closure objects built here do not keep the layout manager alive.
    // The callbacks below lock it on each call and do nothing, or answer false, once it is gone.
    const std::weak_ptr<LayoutManager> manager = c.layoutManager;
    std::shared_ptr<WindowServer> windowServer = platform.windowServer;
    // The window list is asked for at each call, so a caller sees the windows of that moment and
    // not those of the start-up. The lambda owns a share of the window server and dereferences it
    // without a check, so the platform must supply one.
    const auto snapshots = [windowServer] { return DebugWindows::snapshots(*windowServer); };
    // The closure's Desktop is still the one on screen, as the closure facet
    // judges it (built at step 10.9, before any window can close).
    const auto closureTargetIsCurrent = [facet = windowClosureFacet_](const DesktopProfile& profile,
                                                                      const std::optional<VisibleDesktopTargetEvidence>& target) {
        // The facet does not exist yet when this lambda is made. What is captured is the shared
        // cell that buildWindowClosure fills later, so the lookup has to happen at call time.
        // Until then, and after the facet is gone, the answer is false: the target counts as no
        // longer current.
        const auto live = facet->lock();
        return live && live->closureTargetIsCurrent(profile, target);
    };
    // A broad update is asked of the model runtime; the marker submitted
    // after it on the same loop runs once the update has run.
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    // The order inside is what makes onRun mean "the update has run": handler(kind) comes first
    // and the marker second. With the two swapped, onRun could run ahead of the update it is meant
    // to follow.
    const auto requestAutomaticUpdate = [session, runtime = std::weak_ptr(c.modelRuntime)](WorkspaceEventKind kind, std::function<void()> onRun) {
        const auto alive = session.lock();
        const auto model = runtime.lock();
        const auto handler = model ? model->automaticUpdateRequestHandler() : nullptr;
        // The loop is read through the live session at call time and not captured, so a loop built
        // after this method is still found. A dead session gives null, as a missing loop does, and
        // both take the branch below.
        const auto loop = alive ? (*alive)->components_.workspaceEventLoop : nullptr;
        if (!handler || !loop) {
            // With no handler or no loop there is no update to wait for, so the continuation runs
            // at once, on the caller's thread and before this call returns. Dropping it instead
            // would leave the caller waiting for a marker that never comes. Callers must therefore
            // accept onRun both inline and later.
            onRun();
            return;
        }
        handler(kind);
        // The event handed to the marker is ignored; only its place in the loop matters. onRun is
        // moved into the marker, so it must not be used again after this line.
        loop->submit(kind, [onRun = std::move(onRun)](const WorkspaceEvent&) { onRun(); });
    };

    // Takes the Accessibility controller and the process services by dereference, so both must
    // outlive it; the release resets the readiness before the Accessibility controller. Without a
    // SkyLight probe the Space snapshot is an empty one and not an error, and the membership
    // source is null.
    auto readiness = std::make_shared<WindowClosureSuccessorReadiness>(WindowClosureSuccessorReadiness::Collaborators{
        .accessibility = *c.accessibility,
        .processes = *platform.processServices,
        .spaceMembership = c.skyLight,
        .spaceSnapshot = [probe = c.skyLight] { return probe ? probe->spaceSnapshot() : NativeSpaceSnapshot{}; },
        .snapshots = snapshots});
    // The resolver takes the readiness by dereference and does not own it. The restoration model
    // below receives both as shared pointers, which keeps the readiness alive as long as the model
    // holds them.
    auto resolver = std::make_shared<WindowClosureSuccessorResolver>(WindowClosureSuccessorResolver::Collaborators{
        .closureFocus = *c.windowClosureFocus,
        .readiness = *readiness,
        .accessibility = *c.accessibility,
        .focusedWindow = [accessibility = c.accessibility] { return accessibility->focusedWindow(); },
        .frontmostPID = [accessibility = c.accessibility]() -> std::optional<std::int32_t> {
            const auto& provider = accessibility->frontmostApplicationProvider();
            // The provider itself may be unset, and an empty function must not be called. An unset
            // provider and a provider that knows no frontmost application both end as an empty
            // PID.
            return provider ? provider() : std::nullopt;
        }});
    // Kept in the components because buildWindowClosure hands the same readiness, focus executor
    // and restoration model to the closure facet. Facet and transaction then work with the same
    // instances instead of two sets with separate state.
    c.windowClosureSuccessorReadiness = readiness;
    c.windowClosureFocusExecutor = focusExecutor;
    // The transaction's side towards the layout manager: the restoration calls this model, and the
    // model reaches the stores, queues and publishers listed here. Most entries that may be absent
    // are wrapped in lambdas that supply a neutral answer, for example generation 0 without
    // Desktop shortcuts or a geometry gate.
    auto restorationModel = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
        .layoutManager = manager,
        .runtime = c.modelRuntime,
        .closureFocus = c.windowClosureFocus,
        .retirement = c.windowRetirement,
        .commitArbitration = c.commitArbitration,
        .operations = *c.operationCoordinator,
        .management = *c.managementState,
        .accessibility = *c.accessibility,
        .focusExecutor = focusExecutor,
        .publishers = c.presentationPublishers,
        .readiness = readiness,
        .resolver = resolver,
        .closureTargetIsCurrent = closureTargetIsCurrent,
        .visibleDesktopTargetIsCurrent = [targets = c.visibleDesktopTargets](const VisibleDesktopTargetEvidence& target) {
            // No target service means not current, so a closure cannot act on a visible Desktop
            // that nobody can confirm.
            return targets && targets->isCurrent(target);
        },
        .rebaseLaunchDestination =
            [destinations = c.launchDestinations](const WindowClosureLease& lease, const std::shared_ptr<ManagedWindow>& successor,
                                                  const DesktopProfile& profile, FocusTransitionID transitionID) {
                // Moves the launch destination on to the successor under the transition that
                // focused it, so that both carry the same transition ID. Without launch
                // destinations there is nothing to move and the closure goes on.
                if (destinations) destinations->rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(lease, successor, profile, transitionID);
            },
        .navigationAnchor = c.workAreaNavigationAnchor,
        .logicalFocus = c.logicalWorkAreaFocus,
        .spaceGeneration = [shortcuts = c.desktopShortcuts]() -> std::uint64_t { return shortcuts ? shortcuts->generation() : 0; },
        .geometryGeneration = [gate = c.geometryGate]() -> std::uint64_t { return gate ? gate->systemLayoutGeneration() : 0; },
        .publishEmptyLaunchDestination =
            [destinations = c.launchDestinations](const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                  const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence) {
                if (destinations) {
                    // The outcome is fixed here to emptyWorkAreaSelected, since this callback
                    // serves only a closure that leaves its WorkArea empty. The window focused
                    // before and the source evidence come from the caller unchanged.
                    destinations->publishActiveWorkAreaLaunchDestination(profile, workAreaID, WorkAreaFocusOutcome::emptyWorkAreaSelected, preFocusWindow,
                                                                         nullptr, sourceEvidence);
                }
            },
        .modelQueue = c.modelRuntime->queue(),
        .snapshots = snapshots,
        .automaticOwnershipUptime = [this] { return runtime_.uptime(); },
        .processes = *platform.processServices,
        .log = log_,
        .restoreSelectedEmptyCollateralFront = [facet = windowClosureFacet_](const WindowClosureLease& lease,
                                                                            FocusTransitionID transitionID) -> std::optional<WindowClosureFailureCode> {
            const auto live = facet->lock();
            // The lease is wrapped as the authority for the repair, so the facet acts for this
            // closure and no other. An empty result carries no failure code, and it is also what
            // comes back when the facet is not there.
            return live ? live->restoreSelectedEmptyClosureCollateralFront(WindowClosureCollateralFocusAuthority{lease}, transitionID) : std::nullopt;
        }});

    c.windowClosureRestorationModel = restorationModel;
    // Authorizations are checked against the live layout manager each time they are used, not once
    // when they are issued. After the manager is gone none of them passes.
    const DesktopPresentationAuthorization::Validation isCurrent = [manager](const DesktopPresentationAuthorization& authorization) {
        const auto live = manager.lock();
        return live && live->isCurrent(authorization);
    };
    auto visibleAuthorizations = std::make_shared<VisibleAcceptedFocusAuthorizations>(VisibleAcceptedFocusAuthorizations::Collaborators{
        .targets = c.visibleDesktopTargets,
        .checks = c.visibleTargetChecks,
        .closureFocus = c.windowClosureFocus,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .windowSpaceMembership = c.skyLight,
        .accessibility = *c.accessibility,
        .authorityIDs = std::make_shared<RandomUuidGenerator>(),
        .isCurrent = isCurrent});
    // The reconciliation model shares closureTargetIsCurrent with the restoration model, so both
    // judge by the same rule whether a closure's Desktop is still on screen. The publishers are
    // dereferenced here without a check and must already be built.
    auto reconciliationModel = std::make_shared<LayoutManagerTerminalReconciliationModel>(LayoutManagerTerminalReconciliationModel::Collaborators{
        .layoutManager = manager,
        .runtime = c.modelRuntime,
        .closureFocus = c.windowClosureFocus,
        .presentationSnapshots = c.presentationPublishers->presentationSnapshots(),
        .visibleAuthorizations = visibleAuthorizations,
        .accessibility = *c.accessibility,
        .closureTargetIsCurrent = closureTargetIsCurrent,
        .requestAutomaticUpdate = requestAutomaticUpdate});
    // Must be built before the restoration, which copies a weak pointer to it a few lines below.
    // It runs on the model queue, the same queue the restoration is given.
    c.windowClosureTerminalReconciler = std::make_shared<WindowClosureTerminalReconciler>(WindowClosureTerminalReconciler::Collaborators{
        .modelQueue = c.modelRuntime->queue(), .closureFocus = c.windowClosureFocus, .model = reconciliationModel, .log = log_});

    std::weak_ptr<WindowClosureTerminalReconciler> reconciler = c.windowClosureTerminalReconciler;
    // The correction budget is derived from the focus executor's pacing deadlines, so a change to
    // that pacing also changes how long a correction may take. Without an executor the deadline
    // list is empty. The idle queue is the transaction's own serial queue, separate from the model
    // queue.
    c.windowClosureRestoration = std::make_shared<WindowClosureRestoration>(WindowClosureRestoration::Collaborators{
        .modelQueue = c.modelRuntime->queue(),
        .idleQueue = runtime_.makeSerialQueue("corvane.window-closure.idle", QualityOfService::userInitiated),
        .closureFocus = c.windowClosureFocus,
        .focusTransitions = *c.focusTransitions,
        .operations = *c.operationCoordinator,
        .model = restorationModel,
        .finishFocusTransition =
            [manager](FocusTransitionID id) {
                if (const auto live = manager.lock()) live->modelFocusTransitions().finishFocusTransition(id);
            },
        .beginTerminalReconciliation =
            [reconciler](const WindowClosureTerminalReconciliationToken& token, bool broad) {
                // The restoration does not own the reconciler. If the reconciler has already been
                // released, the token is dropped and no reconciliation starts.
                if (const auto live = reconciler.lock()) live->beginTerminalWindowClosureReconciliation(token, broad);
            },
        .log = log_,
        .minimumCorrectionBudget = windowClosureMinimumCorrectionBudget(focusExecutor ? focusExecutor->pacing().deadlines : std::vector<double>{})});
}

// Builds the classification that focused-window callbacks pass through. Questions about a fallback
// and the provisional focus go to the facet through the shared cell, corrections go to the
// restoration, and the classification itself runs over the model queue and the closure focus
// coordinator.
void CorvaneAppSession::buildWindowClosureFocusCallbacks(const std::shared_ptr<WorkspaceFocusExecutor>& focusExecutor) {
    Components& c = components_;
    const auto facet = windowClosureFacet_;
    // Unlike the facet's cell, this weak pointer is copied now. If the restoration were not yet
    // built it would stay empty for good, and attemptCorrection would silently do nothing.
    std::weak_ptr<WindowClosureRestoration> restoration = c.windowClosureRestoration;
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    c.windowClosureCallbacks = std::make_shared<WindowClosureFocusCallbacks>(WindowClosureFocusCallbacks::Collaborators{
        .modelQueue = c.modelRuntime->queue(),
        .closureFocus = c.windowClosureFocus,
        .operations = *c.operationCoordinator,
        .focusedWindowIdentity = [accessibility]() -> std::optional<NativeWindowIdentity> {
            const auto live = accessibility.lock();
            const auto focused = live ? live->focusedWindow() : nullptr;
            // Three cases end as an empty identity: the controller is gone, no window has the
            // focus, or the focused window has no native identity. The classification cannot tell
            // them apart.
            return focused ? focused->nativeWindowIdentity() : std::nullopt;
        },
        .frontmostPID = [accessibility]() -> std::optional<std::int32_t> {
            const auto live = accessibility.lock();
            // Checks the controller and then the provider before calling it, for the same reason
            // as in the successor resolver.
            return live && live->frontmostApplicationProvider() ? live->frontmostApplicationProvider()() : std::nullopt;
        },
        .fallbackIsEligible =
            [facet](const std::optional<NativeWindowIdentity>& event, const WindowClosureFocusCallbacks::Plan& plan,
                    const WindowClosureFocusCallbacks::Candidate& candidate) {
                const auto live = facet->lock();
                // Before the facet exists the answer is false, so a focus event is not taken for a
                // closure's fallback and is not held back on that ground.
                return live && live->windowClosureFallbackIsEligible(event, plan, candidate);
            },
        .fallbackIsEligibleForCommit =
            [facet](const std::optional<NativeWindowIdentity>& event, const WindowClosureFocusCallbacks::Plan& plan,
                    const WindowClosureFocusCallbacks::Candidate& candidate, const DesktopProfile& profile) {
                const auto live = facet->lock();
                // The question is asked a second time for the commit, now with the profile to be
                // committed, because the Desktop may have changed since the event was first
                // classified.
                return live && live->windowClosureFallbackIsEligibleForCommit(event, plan, candidate, profile);
            },
        .focusVerificationDeadlines = focusExecutor ? focusExecutor->pacing().deadlines : std::vector<double>{},
        .attemptProvisionalFocus =
            [facet](const Uuid& planID) {
                // Only the plan's ID is passed on, as with the transaction, reservation and
                // displacement IDs below, so a late call carries no stale copy of the plan.
                if (const auto live = facet->lock()) live->attemptWindowClosureProvisionalFocus(planID);
            },
        .attemptCorrection =
            [restoration](const Uuid& transactionID) {
                if (const auto live = restoration.lock()) live->attemptWindowClosureCorrection(transactionID);
            },
        .repairReservationCollateralFront =
            [facet](const Uuid& reservationID, const Uuid& displacementID) {
                if (const auto live = facet->lock()) live->performReservationCollateralFrontRepair(reservationID, displacementID);
            },
        .log = log_});
}

// Builds the facet last and so closes the circle: the facet starts the restoration, while the
// restoration's model and the callbacks ask the facet. The circle holds because they reach it
// through the cell filled at the end, and the facet reaches the restoration and the reconciler
// weakly.
void CorvaneAppSession::buildWindowClosure() {
    Components& c = components_;
    std::shared_ptr<WindowServer> windowServer = services_.platform.windowServer;
    c.windowClosure = LayoutManagerWindowClosure::make({
        .layoutManager = c.layoutManager,
        .modelRuntime = c.modelRuntime,
        .closureFocus = c.windowClosureFocus,
        .operations = c.operationCoordinator,
        .management = c.managementState,
        .managementStore = c.desktopManagementStore,
        .visibleTargets = c.visibleDesktopTargets,
        .desktopTracking = c.desktopTracking,
        .spaces = c.skyLight,
        .launchArbiter = c.launchArbiter,
        .accessibility = c.accessibility,
        .processes = services_.platform.processServices,
        .canonicalIdentityEnabled = configuration_.canonicalIdentityEnabled,
        .mayLeaveTheFallbackAfterACloseUntold = services_.platform.mayLeaveTheFallbackAfterACloseUntold,
        .snapshots = [windowServer] { return DebugWindows::snapshots(*windowServer); },
        .closureCallbacks = c.windowClosureCallbacks,
        .focusTransitions = *c.focusTransitions,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .presentation = c.presentation,
        .commitArbitration = *c.commitArbitration,
        .automaticOwnershipUptime = [&runtime = runtime_] { return runtime.clock().uptime(); },
        .systemUptime = [&runtime = runtime_] { return runtime.uptime(); },
        .terminalWindowClosure =
            [restoration = std::weak_ptr(c.windowClosureRestoration)](const Uuid& transactionID, std::optional<WindowClosureFailureCode> reason) {
                if (const auto live = restoration.lock()) live->terminalWindowClosure(transactionID, reason);
            },
        .beginWindowClosureRestoration =
            [restoration = std::weak_ptr(c.windowClosureRestoration)](const WindowClosureLease& lease,
                                                                      const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                      const std::optional<WindowClosurePromotedFocusState>& adopting)
            -> std::optional<std::string> {
                const auto live = restoration.lock();
                // Passes the lease, the reservation and the adopted focus state through unchanged
                // and returns the restoration's own answer. With the restoration gone nothing is
                // started and the result is empty.
                return live ? live->beginWindowClosureRestoration(lease, reservation, adopting) : std::nullopt;
            },
        .log = log_,
        .successorReadiness = c.windowClosureSuccessorReadiness,
        .restorationModel = c.windowClosureRestorationModel,
        .focusExecutor = c.windowClosureFocusExecutor,
        .publishSuccessorHighlight =
            [publishers = std::weak_ptr(c.presentationPublishers)](
                const std::shared_ptr<ManagedWindow>& successor, const FocusedWindowLocation& location, const std::vector<DebugWindowSnapshot>& snapshots,
                const DesktopProfile& profile, FocusTransitionID transitionID, const VisibleTargetPresentationOwner& owner) {
                const auto live = publishers.lock();
                // The presentation kind is fixed to workAreaFocus for a closure's successor. False
                // also covers publishers that are already gone, so the caller must not take the
                // highlight as shown.
                return live && live->publishClosureOwnedFocusPresentation(successor, location, snapshots, profile, transitionID,
                                                                          FocusPresentationKind::workAreaFocus, owner);
            },
        .beginTerminalReconciliation =
            [reconciler = std::weak_ptr(c.windowClosureTerminalReconciler)](const WindowClosureTerminalReconciliationToken& token, bool broad) {
                // The same reconciler the restoration uses, so a closure that ends in the facet
                // and one that ends in the transaction are reconciled in one place.
                if (const auto live = reconciler.lock()) live->beginTerminalWindowClosureReconciliation(token, broad);
            },
        .spaceOwnership = c.spaceOwnership,
        .spaceMembership = c.skyLight,
        .syntheticTrackingIDs = std::make_shared<RandomUuidGenerator>(),
    });
    *windowClosureFacet_ = c.windowClosure;
    // With the cell set just above, the callbacks made by the two earlier methods find the facet
    // from here on. It has to be set before windows can close, or their closures would get the
    // answers meant for a missing facet.
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    // Answers the activation intake's question whether an activation is a closure's fallback. Its
    // logicalFocus is the directional intent, not the logical WorkArea focus that the facet was
    // given above. The focus transitions are captured as an owning pointer and used without a null
    // check.
    c.windowClosureActivationHooks = std::make_shared<WindowClosureFallbackActivationHooks>(WindowClosureFallbackActivationHooks::Collaborators{
        .currentTransition = [transitions = c.focusTransitions] { return transitions->currentSnapshot(); },
        .focusedWindowIdentity = [accessibility]() -> std::optional<NativeWindowIdentity> {
            const auto live = accessibility.lock();
            const auto focused = live ? live->focusedWindow() : nullptr;
            return focused ? focused->nativeWindowIdentity() : std::nullopt;
        },
        .operations = *c.operationCoordinator,
        .closureFocus = c.windowClosureFocus,
        .logicalFocus = c.directionalIntent,
        .log = log_});
}

}  // namespace corvane
