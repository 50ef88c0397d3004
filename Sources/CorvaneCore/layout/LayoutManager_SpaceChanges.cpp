// What a change of the active native Space means for the model and for
// focus. Each change begins a focus transition; every later hop (main
// thread, the visit queue, main thread again) first checks that its
// transition is still the current one and otherwise ends silently, without
// calling its callbacks.

#include "CorvaneCore/commands/CommandFailureLog.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layers/DesktopLayerEnrollmentOperations.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/navigation/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"

namespace corvane {

namespace {

// Seconds until the layer-hiding pass after a Space change: longer while a
// back layer is still arriving, so its windows are not hidden under it.
constexpr double kSpaceChangeLayerHidingDelay = 0.3;
constexpr double kSpaceChangeBackLayerArrivalDelay = 1.5;

// Callers may leave a callback empty, so reports go through here instead of calling it directly.
void spaceChangeReport(const LayoutManager::SpaceChangeCallback& callback, bool value) {
    if (callback) callback(value);
}

}  // namespace

std::optional<std::string> LayoutManager::lastObservedSpaceDescriptor() const {
    return lastObservedSpace_.withLock([](const LastObservedSpace& last) { return last.descriptor; });
}

// A call to this and one to the descriptor getter take the lock separately, so a replacement can
// fall between them. Code that needs a matching pair takes one snapshot, as
// handleActiveSpaceDidChange does.
std::optional<NativeSpaceInfo> LayoutManager::lastObservedSpaceInfo() const {
    return lastObservedSpace_.withLock([](const LastObservedSpace& last) { return last.info; });
}

// Both fields change under one lock, so a snapshot cannot pair the key of one Space with the
// details of another. Passing no Space clears both.
void LayoutManager::replaceLastObservedSpace(const std::optional<NativeSpaceInfo>& space) {
    lastObservedSpace_.withLock([&](LastObservedSpace& last) {
        last.info = space;
        last.descriptor = space ? std::optional<std::string>(space->key()) : std::nullopt;
    });
}

std::optional<FocusTransitionSnapshot> LayoutManager::currentFocusTransition() const { return collaborators_.focusTransitions.currentSnapshot(); }

// False when no transition is running, so finishing a transition stops its waiting hops just as
// starting a newer one does.
bool LayoutManager::isCurrentFocusTransition(FocusTransitionID id) const { return collaborators_.focusTransitions.currentTransitionID() == id; }

bool LayoutManager::cancelFullScreenReturn(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                           bool revokesInFlightClaim) {
    return fullScreenFocusReturn_->cancel(reason, expectedReservation, revokesInFlightClaim);
}

void LayoutManager::reserveFullScreenReturnIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to) {
    fullScreenFocusReturn_->reserveIfEligible(from, to);
}

void LayoutManager::noteFullScreenReturnEvent(const ManagedWindowEvent& event) { fullScreenFocusReturn_->noteEvent(event); }

bool LayoutManager::handleFullScreenReturnFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) {
    return fullScreenFocusReturn_->handleFocusedWindowEvent(nativeIdentity, pid);
}

void LayoutManager::wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) {
    fullScreenFocusReturn_->wakeIfMatching(nativeIdentity);
}

void LayoutManager::runFullScreenReturnAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                               SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted) {
    fullScreenFocusReturn_->runAttempt(reservation, transitionID, std::move(onReconciled), std::move(onCompleted));
}

// Settles whether the change is managed, finishes the old transition and begins a new one, then
// hands over to a full-screen return or a visit. onReconciled tells whether focus was settled,
// onCompleted whether the visit succeeded. Early exits report before this method returns; a visit
// reports later on the main queue, or not at all if it is overtaken.
void LayoutManager::handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& externalIntent, SpaceChangeCallback onReconciled,
                                               SpaceChangeCallback onCompleted) {
    // During shutdown no model or focus state is touched, and onCompleted alone is told.
    if (collaborators_.runtime->isShuttingDown()) {
        spaceChangeReport(onCompleted, false);
        return;
    }
    // Copied before anything below replaces it; the transition, the trace and the full-screen
    // return all need the Space being left.
    const LastObservedSpace previous = lastObservedSpace_.snapshot();
    // Comes before the availability check below, so a safety pause set by this reading is already
    // in place.
    refreshNativeSpaceCapability();
    const std::optional<NativeSpaceInfo> destination = selectedSpace();
    const std::optional<std::string> destinationDescriptor = destination ? std::optional<std::string>(destination->key()) : std::nullopt;
    // An activation from outside names its own target, so a reserved return must not compete with
    // it for focus.
    if (externalIntent) cancelFullScreenReturn("external-activation", std::nullopt, false);
    invalidateUndoOperation();

    const SpaceChangeServices services = spaceChangeServices();
    // This merely looks at the pending arrival, which the last hop of the visit consumes. With one
    // pending for this destination the hiding pass waits 1.5 seconds, otherwise 0.3.
    const bool backLayerArriving = services.navigation && services.navigation->hasPendingBackLayerArrival(destinationDescriptor);
    if (enrollmentServices_.layers) {
        enrollmentServices_.layers->scheduleLayerHidingReconciliation(backLayerArriving ? kSpaceChangeBackLayerArrivalDelay : kSpaceChangeLayerHidingDelay);
    }

    const EffectiveManagementAvailability availability = effectiveManagementAvailability();
    // A pending Desktop resume counts as unavailable but is let through, because the resume step
    // below is what settles it.
    if (!availability.isAvailable() && !availability.as<EffectiveManagementAvailability::DesktopResumePending>()) {
        runUnmanagedSpaceChange(previous.info, destination, onReconciled, onCompleted);
        return;
    }
    // Ends the previous change before the resume runs. Its queued hops then find their transition
    // no longer current and stop.
    if (const auto current = collaborators_.focusTransitions.currentTransitionID()) finishFocusTransition(*current);
    try {
        // Runs before a new transition begins, so a failure leaves none open. The destination is
        // still recorded in that case, which gives the next change the right Space to start from.
        reconcilePendingActiveDesktopResumeIfNeeded();
    } catch (const std::exception& error) {
        logCommandFailure(collaborators_.log.desktop(), "[desktop] Deferred Desktop resume failed: ", error, collaborators_.desktopWords);
        replaceLastObservedSpace(destination);
        spaceChangeReport(onReconciled, false);
        spaceChangeReport(onCompleted, false);
        return;
    }

    const FocusTransitionID transition =
        beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, previous.descriptor,
                             destinationDescriptor, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt)
            .id;
    // Recorded before the paths split, so a full-screen return and a visit both leave the
    // destination as the last observed Space.
    replaceLastObservedSpace(destination);
    collaborators_.log.trace("space.did-change", transition.rawValue,
                             {{"cause", externalIntent ? "external-activation" : "desktop-navigation"},
                              {"destinationSpace", destinationDescriptor.value_or("unknown")},
                              {"sourceSpace", previous.descriptor.value_or("unknown")}},
                             collaborators_.log.desktop());
    // The callbacks are passed by reference and not moved, because a declined offer still needs
    // them for the visit. An accepted offer must return here, or the callbacks could be called
    // twice.
    if (!externalIntent && destination && offerFullScreenReturn(previous.info, destination, transition, onReconciled, onCompleted)) return;

    visitAfterSpaceChange(transition, externalIntent, destinationDescriptor, std::move(onReconciled), std::move(onCompleted));
}

// Handles a change while management is unavailable: it begins no transition and queues no visit.
// It still records the destination, so that a later managed change knows where it came from, and
// reports false to both callbacks at once.
void LayoutManager::runUnmanagedSpaceChange(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                                            const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted) {
    // A reserved return is cancelled only when a full-screen Space is being left, the moment it
    // was waiting for. A change between other Spaces, or into full screen, leaves the reservation
    // alone.
    if (previous && previous->kind.kindCase() == NativeSpaceKind::Case::fullScreen) cancelFullScreenReturn("desktop-unmanaged", std::nullopt, false);
    if (const auto current = collaborators_.focusTransitions.currentTransitionID()) finishFocusTransition(*current);
    collaborators_.accessibility.invalidateFocusRecovery();
    collaborators_.log.trace("desktop-management.focus-recovery-invalidated", {}, {}, collaborators_.log.desktop());
    collaborators_.log.trace("desktop-management.presentation-invalidated", {}, {}, collaborators_.log.desktop());
    replaceLastObservedSpace(destination);
    spaceChangeReport(onReconciled, false);
    spaceChangeReport(onCompleted, false);
}

// The change back from the full-screen Space of a reserved return owns the
// change and its callbacks.
bool LayoutManager::offerFullScreenReturn(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                                          FocusTransitionID transition, const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted) {
    // The destination is tested first because beginReturn receives it dereferenced.
    return destination && fullScreenFocusReturn_->beginReturn(previous, *destination, transition, onReconciled, onCompleted);
}

// Goes from the main queue to the visit queue and back to the main queue. The queued work holds
// the manager weakly, so it does not keep it alive; once the manager is gone the chain ends
// without reports. The callbacks are moved from hop to hop, which is why the first two lambdas are
// mutable.
void LayoutManager::visitAfterSpaceChange(FocusTransitionID transition, const std::optional<ExternalActivationIntent>& externalIntent,
                                          const std::optional<std::string>& destinationDescriptor, SpaceChangeCallback onReconciled,
                                          SpaceChangeCallback onCompleted) {
    std::weak_ptr<LayoutManager> weak = weak_from_this();
    const std::shared_ptr<DispatchQueue> main = collaborators_.dispatch.mainQueue();
    main->async([weak, main, transition, externalIntent, destinationDescriptor, onReconciled = std::move(onReconciled),
                 onCompleted = std::move(onCompleted)]() mutable {
        const auto manager = weak.lock();
        // Checked before the visit is queued, so when several changes follow quickly the overtaken
        // ones add no work to the visit queue.
        if (!manager || !manager->isCurrentFocusTransition(transition)) return;
        manager->spaceVisitQueue_->async([weak, main, transition, externalIntent, destinationDescriptor, onReconciled = std::move(onReconciled),
                                          onCompleted = std::move(onCompleted)]() mutable {
            const auto visiting = weak.lock();
            if (!visiting) return;
            std::optional<ExplicitLayoutController::VisitResult> result;
            try {
                // The transition goes along with the visit. A visit overtaken while it works can
                // surface as a superseded operation, which is caught below.
                result = visiting->collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition, *visiting);
                visiting->collaborators_.log.desktop().info("[desktop] " + result->message);
            } catch (const std::exception& error) {
                // Being overtaken is an ordinary outcome and is logged as information; other
                // failures are logged as errors. Both count as a failed visit.
                if (isSupersededOperation(error)) {
                    visiting->collaborators_.log.desktop().info("[desktop] " + describeForUser(error, visiting->collaborators_.desktopWords));
                } else {
                    visiting->collaborators_.log.desktop().error("[desktop] " + describeForUser(error, visiting->collaborators_.desktopWords));
                }
                // The result may already be set if the exception came from the logging after the
                // visit, so it is cleared to make every caught failure look the same to the last
                // hop.
                result.reset();
            }
            // Posted after a failed visit too, since the transition must still be finished and the
            // callbacks told.
            main->async([weak, transition, destinationDescriptor, result, onReconciled = std::move(onReconciled), onCompleted = std::move(onCompleted)] {
                const auto finishing = weak.lock();
                if (!finishing || !finishing->isCurrentFocusTransition(transition)) return;
                // The transition ends before the callbacks run, so they see the change as over and
                // may start another.
                finishing->finishFocusTransition(transition);
                const bool hasMessage = result.has_value();
                // A failed visit reports false and false. One that succeeded without settling
                // focus reports false here and true to onCompleted.
                spaceChangeReport(onReconciled, hasMessage && result->focusReconciled);
                spaceChangeReport(onCompleted, hasMessage);
                // Done last and only by the change that is still current: an overtaken one returns
                // above and leaves the arrival pending for the change that replaced it.
                if (const auto navigation = finishing->spaceChangeServices().navigation) navigation->consumePendingBackLayerArrival(destinationDescriptor);
            });
        });
    });
}

}  // namespace corvane
