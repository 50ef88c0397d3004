/*
 * Carries out a Desktop-shortcut route: admits the plan, begins a focus transition, focuses the
 * destination from a serial queue and finishes on the main queue. The transition's id ties these
 * stages together, from the stored management lease through the currency checks to the final
 * finish. Capture methods supply the Spaces, generations and source window that a plan is built
 * on, while cancelling or an authoritative change can end the transition from outside. The layout
 * manager is held weakly and locked again at each entry, so a call made after it is gone ends
 * quietly with an empty, zero or false answer.
 */
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/desktops/LayoutManagerConfiguredDesktopShortcut.hpp"

#include <exception>
#include <stdexcept>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/desktops/WorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"

namespace corvane {

namespace {

// The WorkArea the Desktop's model last selected, else its primary one.
std::int64_t shortcutRouteWorkAreaID(const DesktopProfile& profile) {
    const auto layer = profile.activeLayer();
    const auto& workAreas = layer->workAreas();
    // The selected ID can name a WorkArea that no longer exists: with selected 4, areas 1 and 2
    // and primary 1, the answer is 1.
    if (!workAreas.empty() && workAreas.contains(layer->selectedWorkAreaID())) return layer->selectedWorkAreaID();
    return layer->primaryWorkAreaID();
}

// Callers may pass no callback; calling an empty std::function would throw.
void completeShortcutRoute(const std::function<void(bool)>& onCompleted, bool committed) {
    if (onCompleted) onCompleted(committed);
}

}  // namespace

std::shared_ptr<LayoutManagerConfiguredDesktopShortcut> LayoutManagerConfiguredDesktopShortcut::make(Collaborators collaborators) {
    const auto layout = collaborators.layoutManager.lock();
    // The route queue comes from the layout manager's dispatch, so nothing can be built without
    // it. This is the one place where a missing manager is an error.
    if (!layout) throw std::logic_error("the Desktop shortcut route needs its layout manager");
    // Being serial, the queue runs routes one after another in the order they were started, so two
    // destination focuses never overlap on it.
    auto routeQueue = layout->collaborators().dispatch.makeSerialQueue("corvane.desktop-shortcut-route", QualityOfService::userInteractive);
    return std::shared_ptr<LayoutManagerConfiguredDesktopShortcut>(
        new LayoutManagerConfiguredDesktopShortcut(std::move(collaborators), std::move(routeQueue)));
}

LayoutManagerConfiguredDesktopShortcut::LayoutManagerConfiguredDesktopShortcut(Collaborators collaborators, std::shared_ptr<DispatchQueue> routeQueue)
    : collaborators_(std::move(collaborators)), routeQueue_(std::move(routeQueue)) {}

ConfiguredDesktopShortcutSnapshot LayoutManagerConfiguredDesktopShortcut::captureConfiguredDesktopShortcutSnapshot() {
    const auto layout = collaborators_.layoutManager.lock();
    if (!layout) return {};
    const NativeSpaceSnapshot spaces = layout->spaceSnapshot();
    const double uptime = layout->collaborators().runtime->clock().uptime();
    // The route generation first, then the system layout's, each under its own lock.
    const std::uint64_t spaceGeneration = configuredRouteGeneration();
    const std::uint64_t geometryGeneration = systemLayoutGeneration();
    return {.capturedAtUptime = uptime,
            .allSpaces = spaces.allSpaces,
            .currentSpaces = spaces.currentSpaces,
            .selectedSpace = spaces.selectedSpace,
            .spaceGeneration = spaceGeneration,
            .geometryGeneration = geometryGeneration};
}

std::optional<WorkAreaLaunchSourceEvidence> LayoutManagerConfiguredDesktopShortcut::captureConfiguredDesktopShortcutSourceWindowEvidence() {
    const auto layout = collaborators_.layoutManager.lock();
    if (!layout) return std::nullopt;
    // Read before the window: the evidence must not look younger than it is.
    const double uptime = layout->collaborators().runtime->clock().uptime();
    const std::shared_ptr<ManagedWindow> window = focusedWindowOrNone(*layout);
    if (!window) return std::nullopt;
    // Evidence must name both the exact window and its application, so a window lacking either one
    // yields none rather than a partial record.
    const std::optional<NativeWindowIdentity> identity = window->nativeWindowIdentity();
    if (!identity || window->bundleIdentifier().empty() || !layout->collaborators().processServices) return std::nullopt;
    // A relaunched or vanished process is not the window that had focus.
    if (ProcessInstanceIdentity::current(window->pid(), *layout->collaborators().processServices) != identity->process) return std::nullopt;
    return WorkAreaLaunchSourceEvidence{*identity, window->bundleIdentifier(), uptime};
}

std::uint64_t LayoutManagerConfiguredDesktopShortcut::configuredRouteGeneration() const {
    const auto layout = collaborators_.layoutManager.lock();
    // A missing authority gives the same 0 as a missing layout manager, so callers cannot tell the
    // two apart.
    return layout && layout->collaborators().desktopShortcutAuthority ? layout->collaborators().desktopShortcutAuthority->generation() : 0;
}

std::uint64_t LayoutManagerConfiguredDesktopShortcut::systemLayoutGeneration() const {
    const auto layout = collaborators_.layoutManager.lock();
    return layout ? layout->collaborators().geometryGate.systemLayoutGeneration() : 0;
}

// The callback gets false at once, on the calling thread, when the route is refused. Otherwise it
// runs later on the main queue, and gets true only if the focus work succeeded and the transition
// was still current at its end.
void LayoutManagerConfiguredDesktopShortcut::routeConfiguredDesktopShortcut(const ConfiguredDesktopShortcutRoutePlan& plan,
                                                                            std::function<void(bool)> onCompleted) {
    const auto layout = collaborators_.layoutManager.lock();
    if (!layout) return completeShortcutRoute(onCompleted, false);
    // Admission comes before the pending launch is ended and the transition begun, so a refused
    // route has neither to undo.
    const std::optional<DesktopManagementLease> managementLease = admitRoute(*layout, plan);
    if (!managementLease) return completeShortcutRoute(onCompleted, false);

    // A focus command of the user's own ends any launch that was pending.
    if (layout->collaborators().launchArbiter) layout->collaborators().launchArbiter->beginUserAuthoredFocus();
    // The source is the Space selected now; the plan's snapshot was taken earlier and serves only
    // the trace below.
    const NativeSpaceSnapshot spaces = layout->spaceSnapshot();
    const std::optional<std::string> source = spaces.selectedSpace ? std::optional(spaces.selectedSpace->key()) : std::nullopt;
    const FocusTransitionSnapshot transition =
        layout->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::configuredDesktopShortcut, source, plan.targetSpace.key(), std::nullopt);
    // Stored before the work is queued, so the main-queue step, which removes by the same id,
    // cannot run ahead of it.
    collaborators_.transactions->set({plan, *managementLease}, transition.id);
    const AppLog& log = layout->collaborators().log;
    log.trace("workspace.desktop-shortcut-intent.focus-begin", TraceTransactionID(transition.id.rawValue),
              {{"desktopNumber", std::to_string(plan.intent.desktopNumber)},
               {"destinationSpace", plan.targetSpace.key()},
               {"sourceDisplay", plan.snapshot.selectedSpace ? plan.snapshot.selectedSpace->displayIdentifier : "unknown"},
               {"targetDisplay", plan.targetSpace.displayIdentifier}},
              log.desktop());

    std::shared_ptr<DispatchQueue> mainQueue = layout->collaborators().dispatch.mainQueue();
    // The plan and id are copied because the work outlives this call. The route object and layout
    // manager are captured weakly, so a waiting route does not keep them alive, while the
    // transaction store and main queue are captured strongly: the lease must be dropped and the
    // callback answered even when both others are gone.
    routeQueue_->async([weakSelf = weak_from_this(), weakLayout = collaborators_.layoutManager, transactions = collaborators_.transactions, mainQueue,
                        plan, id = transition.id, onCompleted = std::move(onCompleted)]() mutable {
        // Stays false when either object has gone before the work starts.
        bool committed = false;
        if (const auto self = weakSelf.lock()) {
            if (const auto working = weakLayout.lock()) committed = self->runDestinationFocus(*working, plan, id);
        }
        // Queued after success and failure alike, since a failed route must also end its
        // transition, drop its lease and answer its caller.
        mainQueue->async([weakLayout, transactions, plan, id, committed, onCompleted = std::move(onCompleted)] {
            const auto finishing = weakLayout.lock();
            // Tested and finished in one operation of the transition
            // coordinator; a superseded route only drops its own lease.
            const bool stillCurrent = finishing && finishing->modelFocusTransitions().finishFocusTransition(id);
            // The lease goes before the callback runs, so a callback that looks at the store no
            // longer finds this route.
            transactions->remove(id);
            completeShortcutRoute(onCompleted, stillCurrent && committed);
            // Placed after the callback, so the caller gets its answer even if the layout manager
            // has gone.
            if (!finishing) return;
            // A window search may have staged an arrival into a back layer of this Desktop.
            if (const auto navigation = finishing->spaceChangeServices().navigation) navigation->consumePendingBackLayerArrival(plan.targetSpace.key());
        });
    });
}

// Returns the lease the route runs under, or none. The checks narrow from the whole model to the
// plan, then the target Space, then its profile. The profile lookup can create a profile, so it
// comes last and is reached only for a Space that is available for management.
std::optional<DesktopManagementLease> LayoutManagerConfiguredDesktopShortcut::admitRoute(LayoutModelAccess& layout,
                                                                                        const ConfiguredDesktopShortcutRoutePlan& plan) const {
    WorkspaceModelRuntime& model = *layout.collaborators().runtime;
    if (model.isShuttingDown()) return std::nullopt;
    if (!collaborators_.leases || !collaborators_.leases->planIsCurrent(plan)) return std::nullopt;
    const EffectiveManagementAvailability availability = layout.effectiveManagementAvailability(plan.targetSpace);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    // Being available is not enough: the Space must still be described as it was when the plan was
    // made, otherwise the route would act on outdated details.
    if (!available || available->info != plan.targetSpace) return std::nullopt;
    // Creates the Desktop's profile when it has none.
    const bool modelMatches = model.queue()->syncResult([&] {
        const auto profile = model.components().profileStore->profile(plan.targetSpace);
        // Key, UUID and display must all agree. A profile with the right key but another display
        // is refused, because the records written on arrival carry the plan's display.
        if (profile->nativeSpaceID() != plan.targetSpace.key() || profile->nativeSpaceUUID() != plan.targetSpace.uuid ||
            profile->displayIdentifier() != plan.targetSpace.displayIdentifier) {
            return false;
        }
        const auto layer = profile->activeLayer();
        // A model with areas 1 and 2 but 3 selected is refused here. The fallback to the primary
        // WorkArea covers only what changes after admission.
        return !layer->workAreas().empty() && layer->workAreas().contains(layer->selectedWorkAreaID());
    });
    if (!modelMatches) return std::nullopt;
    return available->lease;
}

// Runs on the route queue and waits there for the explicit operation and, inside it, the model
// queue. A failure becomes a trace, a log entry and false, so the caller can still queue the
// finishing step.
bool LayoutManagerConfiguredDesktopShortcut::runDestinationFocus(LayoutModelAccess& layout, const ConfiguredDesktopShortcutRoutePlan& plan,
                                                                 FocusTransitionID transactionID) const {
    WorkspaceModelRuntime& model = *layout.collaborators().runtime;
    try {
        layout.collaborators().operationControllers.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // Carries an exception across the queue boundary by hand: it is caught inside the
            // block, so it does not unwind through the queue's own code.
            std::exception_ptr failure;
            model.queue()->sync([&] {
                try {
                    focusDestination(layout, plan, transactionID, capability);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            // Rethrown inside the controller's operation, so the controller sees the failure too
            // before it reaches the catch below.
            if (failure) std::rethrow_exception(failure);
        });
        return true;
    } catch (const std::exception& error) {
        const AppLog& log = layout.collaborators().log;
        log.trace("workspace.desktop-shortcut-intent.focus-failed", TraceTransactionID(transactionID.rawValue), {{"reason", error.what()}},
                  log.desktop());
        logCommandFailure(log.desktop(), "[focus] Configured Desktop shortcut route failed: ", error, layout.collaborators().desktopWords);
        return false;
    }
}

// Runs on the model queue. The order matters: check the lease, initialise a new Desktop, choose
// the WorkArea, note the current window, focus, check again, record. An exception from one step
// skips the rest and makes the route report false.
void LayoutManagerConfiguredDesktopShortcut::focusDestination(LayoutModelAccess& layout, const ConfiguredDesktopShortcutRoutePlan& plan,
                                                              FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability) const {
    DesktopTrackingLayoutOperations& tracking = layout.collaborators().desktopTracking;
    const auto profile = layout.collaborators().runtime->components().profileStore->profile(plan.targetSpace);
    // No result is read from this check, so only an exception can stop the route here, before the
    // Desktop's model or focus is touched.
    tracking.validateActiveSpaceLease(*profile, transactionID);

    // A Desktop seen for the first time gets its model from the windows on
    // screen, and its frames at once.
    if (const std::optional<int> enrolled =
            layout.enrollment().initializeVisibleProfileIfNeeded(profile, plan.targetSpace, transactionID, capability, std::nullopt, std::nullopt, std::nullopt)) {
        // The condition tests whether there is a count, not its size, so a Desktop initialised
        // with 0 windows is laid out as well.
        layout.spaceChanges().refreshVisibleLayoutOnVisitTransactionally(profile, transactionID, capability);
        const AppLog& log = layout.collaborators().log;
        log.trace("workspace.desktop-shortcut-intent.destination-initialized", TraceTransactionID(transactionID.rawValue),
                  {{"desktopNumber", std::to_string(plan.intent.desktopNumber)}, {"windowCount", std::to_string(*enrolled)}}, log.desktop());
    }

    // Chosen now: the initialisation may have taken the selected WorkArea away.
    const std::int64_t workAreaID = shortcutRouteWorkAreaID(*profile);
    // Must be read before the focus call, which may move focus; afterwards the window the user
    // arrived with could no longer be told.
    const std::shared_ptr<ManagedWindow> arrivalWindow = focusedWindowOrNone(layout);
    const std::optional<WorkAreaLaunchForegroundEvidence> foreground = foregroundEvidence(layout, arrivalWindow);
    const WorkspaceFocusExecutionResult result =
        collaborators_.focusExecutor->focusActive(workAreaID, profile, transactionID, WindowFocusRestoration::desktopVisit,
                                                  FocusTransitionOwnerMode::explicitOperation(capability), layout);
    // The transition may have been replaced while the focus was moving, so it is checked again
    // before any arrival is recorded.
    tracking.validateActiveSpaceLease(*profile, transactionID);
    // Second reading, to be published as the window that holds focus in a WorkArea with windows;
    // it can be null if the read fails.
    const std::shared_ptr<ManagedWindow> focusedAfterwards = focusedWindowOrNone(layout);

    // Under the transition's lease, so no newer transition can slip in
    // between its currency check and the recording.
    layout.modelFocusTransitions().withFocusTransitionLease(transactionID, FocusTransitionOwnerMode::explicitOperation(capability), {profile->nativeSpaceID()}, [&] {
        recordArrival(plan, profile, workAreaID, result.emptyWorkAreaSelected, arrivalWindow, focusedAfterwards, foreground);
    });
    // Comes after the recording, so the logical focus on the empty WorkArea is already set when
    // its presentation is published. The publisher is optional.
    if (result.emptyWorkAreaSelected && collaborators_.publishLogicalWorkAreaStructuralPresentation) {
        collaborators_.publishLogicalWorkAreaStructuralPresentation(transactionID);
    }
    layout.spaceChanges().scheduleLayoutStabilization(*profile);
}

// Updates up to three records of the arrival. The anchor is set in both cases; the logical focus
// is set for an empty WorkArea and cleared otherwise; the launch destination is published only if
// there is a publisher.
void LayoutManagerConfiguredDesktopShortcut::recordArrival(const ConfiguredDesktopShortcutRoutePlan& plan, const std::shared_ptr<DesktopProfile>& profile,
                                                           std::int64_t workAreaID, bool emptyWorkArea,
                                                           const std::shared_ptr<ManagedWindow>& arrivalWindow,
                                                           const std::shared_ptr<ManagedWindow>& focusedAfterwards,
                                                           const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence) const {
    // Read now instead of taken from the plan's snapshot, since the generations may have moved on
    // between the key press and the arrival.
    const std::uint64_t spaceGeneration = configuredRouteGeneration();
    const std::uint64_t geometryGeneration = systemLayoutGeneration();
    const std::string key = plan.targetSpace.key();
    const std::string& display = plan.targetSpace.displayIdentifier;
    collaborators_.anchor->set({key, display, workAreaID, spaceGeneration, geometryGeneration});
    WorkAreaLaunchDestinationPublishing* launches = collaborators_.launchDestinations.get();
    if (!emptyWorkArea) {
        // A WorkArea with windows needs no logical focus, and one left from an earlier visit would
        // still point at an empty WorkArea.
        collaborators_.logicalFocus->clear();
        if (launches) launches->publishWorkAreaLaunchDestination(plan.targetSpace, profile, workAreaID, focusedAfterwards);
        return;
    }
    // An empty WorkArea keeps the logical focus, and the application the
    // user left stays its launch source: what they open next lands here.
    std::optional<std::int32_t> sourcePID;
    std::optional<std::string> sourceBundle;
    // Evidence captured for the plan wins over the window found on arrival, as focus may have
    // moved in between. With process 410 in the evidence and 522 on arrival, 410 is recorded; with
    // no evidence it is 522, and with neither the source stays empty.
    if (plan.sourceWindowEvidence) {
        sourcePID = plan.sourceWindowEvidence->nativeIdentity.process.pid;
        sourceBundle = plan.sourceWindowEvidence->bundleIdentifier;
    } else if (arrivalWindow) {
        sourcePID = arrivalWindow->pid();
        sourceBundle = arrivalWindow->bundleIdentifier();
    }
    collaborators_.logicalFocus->set(LogicalWorkAreaFocus{.nativeSpaceID = key,
                                                          .displayIdentifier = display,
                                                          .workAreaID = workAreaID,
                                                          .spaceGeneration = spaceGeneration,
                                                          .geometryGeneration = geometryGeneration,
                                                          .sourceProcessIdentifier = sourcePID,
                                                          .sourceBundleIdentifier = sourceBundle});
    if (!launches) return;
    if (plan.sourceWindowEvidence) {
        // Source and foreground evidence are passed separately because they can name different
        // applications: one comes with the plan, the other from the window focused on arrival.
        launches->publishWorkAreaLaunchDestination(plan.targetSpace, profile, workAreaID, *plan.sourceWindowEvidence, foregroundEvidence,
                                                   std::string(kPreSwitchWindowProof));
    } else {
        // Without evidence from the plan the arrival window stands in as the source, and it may be
        // null.
        launches->publishWorkAreaLaunchDestination(plan.targetSpace, profile, workAreaID, arrivalWindow);
    }
}

// Describes the application behind a window, or gives none when the window, its process identity
// or its bundle identifier is missing. No evidence does not stop the route; the publisher just
// receives an empty value.
std::optional<WorkAreaLaunchForegroundEvidence> LayoutManagerConfiguredDesktopShortcut::foregroundEvidence(
    LayoutModelAccess& layout, const std::shared_ptr<ManagedWindow>& window) const {
    if (!window || !layout.collaborators().processServices) return std::nullopt;
    const std::optional<ProcessInstanceIdentity> identity = window->processInstanceIdentity();
    const std::string bundle = window->bundleIdentifier();
    if (!identity || bundle.empty()) return std::nullopt;
    // Compares whole process identities, not just the pid, because the system can give the pid of
    // an ended process to a new one.
    if (ProcessInstanceIdentity::current(identity->pid, *layout.collaborators().processServices) != identity) return std::nullopt;
    return WorkAreaLaunchForegroundEvidence{*identity, bundle, layout.collaborators().runtime->clock().uptime()};
}

// Ends the transition only if a Desktop shortcut began it, leaving those with other causes alone.
// Work already queued is not withdrawn; its main-queue step later drops the lease and answers the
// callback.
void LayoutManagerConfiguredDesktopShortcut::cancelConfiguredDesktopShortcutRoute() {
    const auto layout = collaborators_.layoutManager.lock();
    if (!layout) return;
    const std::optional<FocusTransitionSnapshot> current = layout->collaborators().focusTransitions.currentSnapshot();
    if (current && current->cause == FocusTransitionCause::configuredDesktopShortcut) layout->modelFocusTransitions().finishFocusTransition(current->id);
}

// Tells whether a change reported by the system is the one this route was heading for: the
// descriptors must be equal, or both absent. If the route aims at one Desktop and the system
// reports another, the answer is false, yet the transition still ends.
bool LayoutManagerConfiguredDesktopShortcut::consumeConfiguredDesktopShortcutAuthoritativeChange(const std::optional<ActiveDesktopSelection>& selection) {
    const auto layout = collaborators_.layoutManager.lock();
    if (!layout) return false;
    const std::optional<FocusTransitionSnapshot> current = layout->collaborators().focusTransitions.currentSnapshot();
    if (!current || current->cause != FocusTransitionCause::configuredDesktopShortcut) return false;
    bool owned = false;
    if (!selection) {
        owned = !current->destinationDescriptor.has_value();
    } else {
        owned = current->destinationDescriptor && *current->destinationDescriptor == selection->descriptor;
    }
    // The system's change ends the transition whatever the answer.
    layout->modelFocusTransitions().finishFocusTransition(current->id);
    return owned;
}

// Turns a failed accessibility read into null, so callers treat it like having no focused window
// and the route goes on instead of failing.
std::shared_ptr<ManagedWindow> LayoutManagerConfiguredDesktopShortcut::focusedWindowOrNone(LayoutModelAccess& layout) {
    try {
        return layout.collaborators().accessibility.focusedWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace corvane
