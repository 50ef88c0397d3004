// What a change of the active native Space means for the model and for
// focus. Each change begins a focus transition; every later hop (main
// thread, the visit queue, main thread again) first checks that its
// transition is still the current one and otherwise ends silently, without
// calling its callbacks.

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include <cstdint>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ExpectedCommandRefusal.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"

namespace corvane {

namespace {

// Seconds until the layer-hiding pass after a Space change: longer while a
// back layer is still arriving, so its windows are not hidden under it.
constexpr double kSpaceChangeLayerHidingDelay = 0.3;
constexpr double kSpaceChangeBackLayerArrivalDelay = 1.5;

// Both callbacks are optional: calling an empty std::function throws std::bad_function_call, so an
// unset one is passed over here rather than at each place that reports.
void spaceChangeReport(const LayoutManagerSpaceChanges::SpaceChangeCallback& callback, bool value) {
    if (callback) callback(value);
}

}  // namespace

// Space changes: the visit queue, and the Space selected now as the one
// the first handled change leaves.
LayoutManagerSpaceChanges::LayoutManagerSpaceChanges(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {
    // A serial queue runs one visit at a time, so the visit of a later change starts only after
    // the earlier one has returned or thrown.
    spaceVisitQueue_ = collaborators_.dispatch.makeSerialQueue("corvane.space-visit", QualityOfService::userInteractive);
    replaceLastObservedSpace(model_.selectedSpace());
}

// Copies the value out under the lock. Two calls, this one and the one below, may straddle a
// change; code that needs descriptor and info of the same Space takes one snapshot of the whole
// struct instead, as takeInActiveSpaceChange does.
std::optional<std::string> LayoutManagerSpaceChanges::lastObservedSpaceDescriptor() const {
    return lastObservedSpace_.withLock([](const LastObservedSpace& last) { return last.descriptor; });
}

std::optional<NativeSpaceInfo> LayoutManagerSpaceChanges::lastObservedSpaceInfo() const {
    return lastObservedSpace_.withLock([](const LastObservedSpace& last) { return last.info; });
}

// Writes both fields under one hold of the lock, so a snapshot cannot pair one Space's descriptor
// with another's info. An absent Space clears both.
void LayoutManagerSpaceChanges::replaceLastObservedSpace(const std::optional<NativeSpaceInfo>& space) {
    lastObservedSpace_.withLock([&](LastObservedSpace& last) {
        last.info = space;
        last.descriptor = space ? std::optional<std::string>(space->key()) : std::nullopt;
    });
}

void LayoutManagerSpaceChanges::handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& externalIntent, SpaceChangeCallback onReconciled,
                                               SpaceChangeCallback onCompleted) {
    // Only a change without an outside activation may wait, and none waits once the quit has
    // begun. When the wait is taken, the callbacks have been moved into it, so this call must
    // return without using them again; when it is refused they are still whole and go on to the
    // line below.
    if (!quitHasBegun() && !externalIntent &&
        deferBehindArrivingStep(model_.selectedSpace(), onReconciled, onCompleted, kArrivingStepChecks)) {
        return;
    }
    takeInActiveSpaceChange(externalIntent, std::move(onReconciled), std::move(onCompleted));
}

void LayoutManagerSpaceChanges::takeInActiveSpaceChange(const std::optional<ExternalActivationIntent>& externalIntent, SpaceChangeCallback onReconciled,
                                                        SpaceChangeCallback onCompleted) {
    // The quit stops the Desktop selection input first, so that no new work
    // starts while it shows the windows layers hid and saves where they sat:
    // a Space change seen meanwhile (often the quit's own doing) visits no
    // Desktop, whose focus would run under the quit's restoration.
    if (quitHasBegun()) {
        collaborators_.log.trace("space.did-change.quit-begun", {}, {}, collaborators_.log.desktop());
        // Only onCompleted hears of a change that met the quit, and the last observed Space keeps
        // its old value.
        spaceChangeReport(onCompleted, false);
        return;
    }
    // A copy taken before the destination is recorded. The transition's source, the full-screen
    // return and the same-Desktop test further down all need the Space being left, which the
    // shared field no longer holds by then.
    const LastObservedSpace previous = lastObservedSpace_.snapshot();
    model_.refreshNativeSpaceCapability();
    const std::optional<NativeSpaceInfo> destination = model_.selectedSpace();
    const std::optional<std::string> destinationDescriptor = destination ? std::optional<std::string>(destination->key()) : std::nullopt;
    if (externalIntent) model_.modelFocusTransitions().cancelFullScreenReturn("external-activation", std::nullopt, false);
    model_.invalidateUndoOperation();

    const LayoutManagerSpaceChangeServices services = model_.spaceChangeServices();
    // Only asks whether an arrival is pending; it is consumed in the last hop of the visit. With
    // one pending, the hiding pass is scheduled after 1.5 seconds instead of 0.3.
    const bool backLayerArriving = services.navigation && services.navigation->hasPendingBackLayerArrival(destinationDescriptor);
    if (model_.enrollmentServices().layers) {
        model_.enrollmentServices().layers->scheduleLayerHidingReconciliation(backLayerArriving ? kSpaceChangeBackLayerArrivalDelay : kSpaceChangeLayerHidingDelay);
    }

    const EffectiveManagementAvailability availability = model_.effectiveManagementAvailability();
    // A pending resume is not treated as unmanaged, although management is not available yet: the
    // reconcile step below is what deals with it. Each other unavailable state ends here without a
    // visit.
    if (!availability.isAvailable() && !availability.as<EffectiveManagementAvailability::DesktopResumePending>()) {
        runUnmanagedSpaceChange(previous.info, destination, onReconciled, onCompleted);
        return;
    }
    // Whatever transition is still running is finished before the resume is tried, so a failed
    // resume, which returns before a new transition begins, does not leave the older one running.
    if (const auto current = collaborators_.focusTransitions.currentTransitionID()) model_.modelFocusTransitions().finishFocusTransition(*current);
    try {
        model_.desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded();
    } catch (const std::exception& error) {
        logCommandFailure(collaborators_.log.desktop(), "[desktop] Deferred Desktop resume failed: ", error, collaborators_.desktopWords);
        // A failed resume still counts as a handled change: the destination is recorded, so the
        // next change leaves from it, and both callbacks get false. No transition of this change
        // exists yet, so there is none to finish.
        replaceLastObservedSpace(destination);
        spaceChangeReport(onReconciled, false);
        spaceChangeReport(onCompleted, false);
        return;
    }

    // The id kept here is what the later hops compare with the current transition. An outside
    // activation also passes on its target process; a plain Desktop change has none.
    const FocusTransitionID transition =
        model_.modelFocusTransitions().beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, previous.descriptor,
                                                     destinationDescriptor, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt)
            .id;
    // Recorded before the visit is even queued, so the next change leaves from this destination
    // even when this visit is overtaken or fails.
    replaceLastObservedSpace(destination);
    collaborators_.log.trace("space.did-change", transition.rawValue,
                             {{"cause", externalIntent ? "external-activation" : "desktop-navigation"},
                              {"destinationSpace", destinationDescriptor.value_or("unknown")},
                              {"sourceSpace", previous.descriptor.value_or("unknown")}},
                             collaborators_.log.desktop());
    // The callbacks go in by const reference, so a declined offer leaves them intact for the visit
    // below. An accepted one owns them, and going on would report the same change twice.
    if (!externalIntent && destination && offerFullScreenReturn(previous.info, destination, transition, onReconciled, onCompleted)) return;

    // The destination must be known first, because two absent descriptors would compare equal.
    // Leaving "A" and arriving at "A" gives true; leaving an unknown Space for an unknown one
    // gives false.
    const bool staysOnDesktop = destinationDescriptor && previous.descriptor == destinationDescriptor;
    visitAfterSpaceChange(transition, externalIntent, destinationDescriptor, staysOnDesktop, std::move(onReconciled), std::move(onCompleted));
}

bool LayoutManagerSpaceChanges::deferBehindArrivingStep(const std::optional<NativeSpaceInfo>& destination, SpaceChangeCallback& onReconciled,
                                                        SpaceChangeCallback& onCompleted, int checksLeft) {
    const auto step = collaborators_.focusTransitions.currentTransitionID();
    // Each refusal returns before the callbacks are moved from, which lets the caller go on using
    // them. The count bounds the wait: the first call has 50 checks left and each round takes one,
    // so the call with 0 left comes after 50 delays of 0.02 seconds, about one second, and
    // refuses.
    if (checksLeft <= 0 || !step || !destination || !collaborators_.desktopTracking.isArrivalOfRunningStep(*destination)) return false;
    // Only the first round has the full count, so a wait of many rounds is traced once.
    if (checksLeft == kArrivingStepChecks) {
        collaborators_.log.trace("space.did-change.deferred-behind-step", step->rawValue, {{"destinationSpace", destination->key()}},
                                 collaborators_.log.desktop());
    }
    const std::weak_ptr<LayoutModelAccess> weakModel = model_.weakModelAccess();
    collaborators_.dispatch.mainQueue()->asyncAfter(
        kArrivingStepCheckInterval, [this, weakModel, onReconciled = std::move(onReconciled), onCompleted = std::move(onCompleted), checksLeft]() mutable {
            // If the model went away during the delay, the wait ends here and neither callback is
            // called.
            if (!weakModel.lock()) return;
            handleActiveSpaceDidChangeAfterStep(std::move(onReconciled), std::move(onCompleted), checksLeft - 1);
        });
    return true;
}

void LayoutManagerSpaceChanges::handleActiveSpaceDidChangeAfterStep(SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted, int checksLeft) {
    // The selected Space is read anew each round, so a switch to yet another Space during the wait
    // is judged by where the user is now. If the quit began meanwhile, the waiting stops and the
    // take-in below ends the change on its quit path.
    if (!quitHasBegun() && deferBehindArrivingStep(model_.selectedSpace(), onReconciled, onCompleted, checksLeft)) return;
    // No intent has to be carried through the wait, since only changes without one are deferred.
    takeInActiveSpaceChange(std::nullopt, std::move(onReconciled), std::move(onCompleted));
}

// Begins no transition and queues no visit. It ends the focus work still under way, records the
// destination so that the next change has the right source, and reports false to both callbacks
// before it returns.
void LayoutManagerSpaceChanges::runUnmanagedSpaceChange(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                                            const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted) {
    // A return is cancelled only when the Space being left is a full-screen one; a change between
    // other Spaces leaves it alone.
    if (previous && previous->kind.kindCase() == NativeSpaceKind::Case::fullScreen) model_.modelFocusTransitions().cancelFullScreenReturn("desktop-unmanaged", std::nullopt, false);
    if (const auto current = collaborators_.focusTransitions.currentTransitionID()) model_.modelFocusTransitions().finishFocusTransition(*current);
    collaborators_.accessibility.invalidateFocusRecovery();
    collaborators_.log.trace("desktop-management.focus-recovery-invalidated", {}, {}, collaborators_.log.desktop());
    collaborators_.log.trace("desktop-management.presentation-invalidated", {}, {}, collaborators_.log.desktop());
    replaceLastObservedSpace(destination);
    spaceChangeReport(onReconciled, false);
    spaceChangeReport(onCompleted, false);
}

// The change back from the full-screen Space of a reserved return owns the
// change and its callbacks.
bool LayoutManagerSpaceChanges::offerFullScreenReturn(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                                          FocusTransitionID transition, const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted) {
    return destination && model_.fullScreenFocusReturn().beginReturn(previous, *destination, transition, onReconciled, onCompleted);
}

bool LayoutManagerSpaceChanges::quitHasBegun() const {
    // The hook may be unset, which counts as no quit; the runtime's own shutdown is asked about
    // either way.
    const auto quitting = model_.spaceChangeServices().quitHasBegun;
    return (quitting && quitting()) || collaborators_.runtime->isShuttingDown();
}

bool LayoutManagerSpaceChanges::visitGivesWayToClosure(FocusTransitionID transition, const std::optional<ExternalActivationIntent>& externalIntent,
                                                       const std::optional<std::string>& destinationDescriptor, bool staysOnDesktop) const {
    // Asked on the visit queue just before the visit would run, not when the change was taken in,
    // so closure work that began in between still counts. An outside activation or a move to
    // another Desktop does not give way.
    if (externalIntent || !staysOnDesktop || !destinationDescriptor || !collaborators_.closureFocus->hasActiveFocusOwner(*destinationDescriptor)) {
        return false;
    }
    collaborators_.log.trace("space.visit.closure-owns-focus", transition.rawValue, {{"profileID", *destinationDescriptor}}, collaborators_.log.desktop());
    return true;
}

void LayoutManagerSpaceChanges::visitAfterSpaceChange(FocusTransitionID transition, const std::optional<ExternalActivationIntent>& externalIntent,
                                          const std::optional<std::string>& destinationDescriptor, bool staysOnDesktop,
                                          SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted) {
    // The queued blocks hold the model weakly, so a waiting hop does not keep it alive; each one
    // locks it again and ends if it is gone.
    const std::weak_ptr<LayoutModelAccess> weakModel = model_.weakModelAccess();
    const std::shared_ptr<DispatchQueue> main = collaborators_.dispatch.mainQueue();
    const auto requestedActivations = model_.spaceChangeServices().requestedActivationRevision;
    // Both revisions are read before the first hop, so an activation or input that comes while the
    // visit is still waiting counts as overtaking it too. If the input revision is 7 here and 8
    // when the visit throws, the failure is logged as information, not as an error. Without a hook
    // that comparison is skipped.
    const std::uint64_t requestedBefore = requestedActivations ? requestedActivations() : 0;
    const auto userInput = model_.spaceChangeServices().userInputRevision;
    const std::uint64_t inputBefore = userInput ? userInput() : 0;
    main->async([this, weakModel, main, transition, externalIntent, destinationDescriptor, staysOnDesktop, onReconciled = std::move(onReconciled),
                 onCompleted = std::move(onCompleted), requestedActivations, requestedBefore, userInput, inputBefore]() mutable {
        const auto model = weakModel.lock();
        if (!model || !model->modelFocusTransitions().isCurrentFocusTransition(transition)) return;
        spaceVisitQueue_->async([this, weakModel, main, transition, externalIntent, destinationDescriptor, staysOnDesktop,
                                 onReconciled = std::move(onReconciled), onCompleted = std::move(onCompleted), requestedActivations, requestedBefore,
                                 userInput, inputBefore]() mutable {
            const auto visiting = weakModel.lock();
            if (!visiting) return;
            // Stays empty when the visit gives way or throws, which the last hop turns into false
            // for both callbacks.
            std::optional<ExplicitLayoutController::VisitResult> result;
            try {
                // Nothing is reconciled when it gives way, as when a visit is overtaken.
                if (!visitGivesWayToClosure(transition, externalIntent, destinationDescriptor, staysOnDesktop)) {
                    result = collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition,
                                                                                                              visiting->explicitLayoutModel());
                    collaborators_.log.desktop().info("[desktop] " + result->message);
                }
            } catch (const std::exception& error) {
                // A visit a newer focus change overtook (an activation the user
                // or a program asked for meanwhile, or a switch to another
                // Desktop that the window manager already shows, even one not
                // yet taken in as a transition of its own, or the user's own
                // click or key) was superseded, whatever its focus check found
                // last; one the gate refused while another operation held it
                // gave way to that operation. One the quit met was ended by
                // the quit, which takes the windows from under it.
                const auto shown = visiting->selectedSpace();
                // Compares with the Space shown at this moment, so a visit of "A" that fails while
                // "B" is shown was overtaken even if its transition is still current. Two absent
                // descriptors count as the same Desktop.
                const bool anotherDesktopShown = (shown ? std::optional<std::string>(shown->key()) : std::nullopt) != destinationDescriptor;
                const bool overtaken = !visiting->modelFocusTransitions().isCurrentFocusTransition(transition) || anotherDesktopShown ||
                                       (requestedActivations && requestedActivations() != requestedBefore) ||
                                       (userInput && userInput() != inputBefore);
                // Decides only the log level. Either way the exception stops here and the last hop
                // still runs, so that the transition is finished.
                if (overtaken || quitHasBegun() || isSupersededOperation(error) || isExpectedCommandRefusal(error)) {
                    collaborators_.log.desktop().info("[desktop] " + describeForUser(error, collaborators_.desktopWords));
                } else {
                    collaborators_.log.desktop().error("[desktop] " + describeForUser(error, collaborators_.desktopWords));
                }
                // The result may already be set if the exception came from the log call after the
                // visit returned; clearing it makes every throw report as a visit that did not
                // complete.
                result.reset();
            }
            main->async([weakModel, transition, destinationDescriptor, result, onReconciled = std::move(onReconciled), onCompleted = std::move(onCompleted)] {
                const auto finishing = weakModel.lock();
                if (!finishing || !finishing->modelFocusTransitions().isCurrentFocusTransition(transition)) return;
                // Finished before the callbacks run, so a callback that starts new focus work does
                // not find this transition still in progress.
                finishing->modelFocusTransitions().finishFocusTransition(transition);
                const bool hasMessage = result.has_value();
                // The two reports can differ: a visit that returned without reconciling focus
                // gives false here and true to onCompleted.
                spaceChangeReport(onReconciled, hasMessage && result->focusReconciled);
                spaceChangeReport(onCompleted, hasMessage);
                // Reached only while this transition was still the current one. A superseded
                // change leaves the arrival pending, so the change that overtook it can still
                // choose the longer hiding delay.
                if (const auto navigation = finishing->spaceChangeServices().navigation) navigation->consumePendingBackLayerArrival(destinationDescriptor);
            });
        });
    });
}

}  // namespace corvane
