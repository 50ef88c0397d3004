/*
 * Checks a reported focus against the system and the model, and records it as the model's focus if
 * they agree. commitObservedFocusChange runs on the model queue inside the transition its caller
 * began: it locates the window, lets closure work veto, gathers evidence of what moved the focus,
 * and only then changes the model. The previous focus is read before that change, because the
 * later displacement record needs it. A window not found in the active layer may leave a layer
 * switch for the caller to schedule. The launch side is settled last.
 */
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"

#include <algorithm>
#include <cmath>

#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/layout/ExactPointerFocusAuthority.hpp"
#include "CorvaneCore/layout/FocusDisplacement.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureObservationHandoff.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// Committing a focus change the system made: only when the application's
// focused window, the system-wide focused window and the frontmost
// application all name one tracked window of the active layer, lying on
// the selected Space alone. Closure work may still veto the commit or make
// it keep the WorkArea's activation order (a fallback focus after a window
// closed is no choice of the user's), and the launch arbitration may keep
// its destination; afterwards the closure's displacement is settled.

namespace corvane {
namespace {

constexpr double kLayerHidingAfterObservedFocus = 0.5;
// Serves as both age limits in the two calls of
// shouldRetainDestinationForPotentialDestroyedCreationFallback, so they agree on how old a
// vanished launch window may be.
constexpr double kDestroyedCreationMaximumAge = 3.0;

using Snapshots = std::vector<DebugWindowSnapshot>;
using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

// Which window of the previous focus the report displaces, read before the
// commit.
struct ObservedFocusPrevious {
    // Without a tracking ID or a WorkArea, isDisplacedBy is false, so a commit with no earlier
    // focus records no displacement. A missing native identity does not prevent one.
    std::optional<Uuid> trackingID{};
    std::optional<std::int64_t> workAreaID{};
    std::optional<NativeWindowIdentity> nativeIdentity{};

    // The previous window is another one than the reported window.
    bool isDisplacedBy(const ManagedWindow& window) const { return trackingID && workAreaID && *trackingID != window.trackingID(); }
};

ObservedFocusPrevious observedFocusPrevious(const DesktopProfile& profile) {
    ObservedFocusPrevious previous{.trackingID = profile.focusedWindowTrackingID()};
    const auto layer = profile.activeLayer();
    previous.workAreaID = layer->focusedWorkAreaID();
    if (previous.trackingID) {
        if (const auto window = layer->runtimeWindowRegistry()->runtimeWindow(*previous.trackingID)) previous.nativeIdentity = window->nativeWindowIdentity();
    }
    return previous;
}

}  // namespace

bool LayoutManagerObservedFocus::isSameObservedWindow(const ManagedWindow& reported, const ManagedWindow& other) const {
    // Two windows without a native identity are not the same here, although two empty optionals
    // would compare equal; the first half of the test sees to that.
    if (collaborators_.configuration.canonicalIdentityEnabled) {
        const auto identity = reported.nativeWindowIdentity();
        return identity && identity == other.nativeWindowIdentity();
    }
    // An equal element counts only together with a compatible process epoch. Where this pair of
    // tests fails, isSameWindow still has the last word.
    if (reported.hasCompatibleProcessEpoch(other) && reported.element() == other.element()) return true;
    return reported.isSameWindow(other);
}

LayoutManagerObservedFocus::ObservedFocusCommitResult LayoutManagerObservedFocus::commitObservedFocusChange(const ObservedFocusCommitRequest& request,
                                                                                  std::optional<CrossLayerActivationRequest>& pendingCrossLayerRequest) {
    const FocusTransitionID transition = request.transition.id;
    const auto& log = collaborators_.log;
    const auto rejected = [&](std::optional<std::string> reason = std::nullopt) {
        TraceDetails details;
        if (reason) details.emplace("reason", *reason);
        log.trace("workspace.focused-window-change.commit-rejected", TraceTransactionID(transition.rawValue), details, log.desktop());
        return ObservedFocusCommitResult{};
    };
    // Reads the application's focused window when given a pid, else the system-wide one. A failed
    // read becomes null, which the tests below treat as a mismatch; a runtime interruption passes
    // on to the caller.
    const auto readFocusedWindow = [&](std::optional<std::int32_t> pid) -> std::shared_ptr<ManagedWindow> {
        try {
            return pid ? collaborators_.accessibility.focusedWindow(*pid) : collaborators_.accessibility.focusedWindow();
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            return nullptr;
        }
    };

    const auto profile = model_.initializedActiveProfile(std::nullopt, std::nullopt);
    collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transition);
    // One set of rows serves the location, the launch-window test and the commit, so the three
    // judge the same picture of the windows.
    const Snapshots snapshots = model_.currentSnapshots();

    // The three views of the system must agree.
    const auto application = readFocusedWindow(request.pid);
    if (!application || application->pid() != request.pid || collaborators_.accessibility.liveness(*application) == WindowLiveness::invalid) {
        return rejected();
    }
    const auto system = readFocusedWindow(std::nullopt);
    if (!system || model_.exactFocusProof().frontmostProcessID() != request.pid || system->pid() != request.pid) return rejected();
    // Both windows have the right pid by now, so this is the test that tells two windows of one
    // application apart.
    if (!isSameObservedWindow(*system, *application)) return rejected();

    const auto location = model_.focusLocation().workAreaLocation(*application, *profile, snapshots);
    const auto stack = location ? location->workArea->windows() : Windows{};
    // The index is checked at both ends before it is used, and the window found there must belong
    // to the reported process. In a stack of two windows, index 1 passes and index 2 counts as not
    // located.
    const bool located = location && location->index >= 0 && location->index < static_cast<int>(stack.size()) &&
                         stack[static_cast<std::size_t>(location->index)]->pid() == request.pid;
    if (!located) {
        const auto services = observedFocusServices_.snapshot();
        // The switch is not made here. It goes back through the reference parameter, and the
        // caller schedules it only after this transition has been completed.
        pendingCrossLayerRequest = services.crossLayerActivationRequest ? services.crossLayerActivationRequest(*application, *profile) : std::nullopt;
        return rejected(pendingCrossLayerRequest ? "back-layer-window" : "global-focus-or-frontmost-mismatch");
    }
    // The model's own wrapper for the window. From here on it stands for the focus in place of
    // `application`.
    const auto tracked = stack[static_cast<std::size_t>(location->index)];

    // Without a provider the Space test is skipped. With one, a window that has no CG binding is
    // refused, since there is no window ID to ask about.
    if (model_.windowSpaceMembershipProvider()) {
        const auto binding = tracked->cgBinding();
        if (!binding || !model_.exactFocusProof().windowSpaceMembershipAllowsFocus(*profile, binding->windowID)) return {};
    }
    // The Space can change during the reads since the first check, so the lease is tested again
    // before closure work is asked.
    collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transition);

    // The caller asked closure work once before the transition began, without a profile. This
    // second call passes the active one, and the answer may have changed since. Anything but
    // ordinary vetoes the commit.
    if (const auto closureCallbacks = observedFocusServices_.snapshot().closureCallbacks) {
        const auto disposition = closureCallbacks->handleWindowClosureFocusCallbackForCommit(request.closureEventIdentity, request.eventProcessIdentity,
                                                                                            request.observedAtUptime, *profile);
        if (!disposition.isOrdinary()) return rejected();
    }

    // The focus may have moved on while closure work was asked.
    const auto systemAgain = readFocusedWindow(std::nullopt);
    if (model_.exactFocusProof().frontmostProcessID() != request.pid || !systemAgain || systemAgain->pid() != request.pid || !isSameObservedWindow(*systemAgain, *tracked)) {
        return rejected();
    }

    const auto trackedIdentity = tracked->nativeWindowIdentity();
    auto& closure = *collaborators_.closureFocus;
    std::optional<MouseFocusIntentEvidence> mouseEvidence;
    // Mouse evidence counts only for the exact window the report named. The first test keeps two
    // missing identities from passing as equal.
    if (request.observedNativeIdentity && request.observedNativeIdentity == trackedIdentity) {
        mouseEvidence = model_.mouseFocusIntent().mouseFocusIntentEvidence().matching(request.observedAtUptime, *request.observedNativeIdentity);
    }
    std::optional<ExactPointerFocusAuthority> pointerAuthority;
    if (mouseEvidence && trackedIdentity) pointerAuthority = closure.exactPointerFocusAuthority(profile->nativeSpaceID(), profile->revision(), *trackedIdentity);
    std::optional<WindowClosureObservationHandoff> handoff;
    // Only a report that names a closure window can get a handoff. If there is one, it becomes the
    // owner of the commit and has to be completed afterwards.
    if (request.closureEventIdentity) {
        handoff = closure.callbackHandoff(*request.closureEventIdentity, request.observedAtUptime, profile->nativeSpaceID(), profile->revision(),
                                          collaborators_.operations.currentGeneration());
    }

    // Previous focus, and whether the system's focus is an involuntary
    // fallback after the previous window closed.
    const ObservedFocusPrevious previous = observedFocusPrevious(*profile);
    // Both answers go into the displacement record, and presentInBaseline also gates the launch
    // fallback test. They stay false and empty without a previous window or a native identity for
    // the new one.
    bool presentInBaseline = false;
    std::optional<WindowClosureFallbackRestorationState> restorationState;
    if (previous.trackingID && trackedIdentity) {
        presentInBaseline = closure.wasPresentInFocusedCanonicalBaseline(*previous.trackingID, *trackedIdentity);
        restorationState = closure.fallbackRestorationStateInFocusedBaseline(*previous.trackingID, *trackedIdentity);
    }
    bool preserveRecency = false;
    // isDisplacedBy covers the two dereferences in the call, and a time that is not finite could
    // not be compared with anything. A true answer keeps the activation order and, later, the
    // launch destination.
    if (previous.isDisplacedBy(*tracked) && trackedIdentity && std::isfinite(request.observedAtUptime)) {
        preserveRecency = closure.shouldPreserveActivationRecencyForInvoluntaryFallback(profile->nativeSpaceID(), *previous.trackingID, *previous.workAreaID,
                                                                                         *trackedIdentity, request.observedAtUptime,
                                                                                         collaborators_.operations.currentGeneration());
    }
    // Dereferences previous.trackingID and previous.workAreaID, so call it only where
    // isDisplacedBy holds. The profile revision and the operation generation are read at the
    // moment of the call.
    const auto displacement = [&] {
        return FocusDisplacement{.profileID = profile->nativeSpaceID(),
                                                                .sourceProfileRevision = profile->revision(),
                                                                .previousTrackingID = *previous.trackingID,
                                                                .previousNativeIdentity = previous.nativeIdentity,
                                                                .previousWorkAreaID = *previous.workAreaID,
                                                                .fallbackNativeIdentity = trackedIdentity,
                                                                .fallbackWasPreexistingCanonical = presentInBaseline,
                                                                .fallbackRestorationState = restorationState,
                                                                .observedAtUptime = request.observedAtUptime,
                                                                .operationGeneration = collaborators_.operations.currentGeneration(),
                                                                .visibleTarget = std::nullopt,
                                                                .preservesLogicalEmptyFocus = false};
    };

    // A launch window that vanished: the focus may be the system's fallback
    // for it, which the launch keeps its destination through.
    bool pendingLaunchFallback = false;
    // The later of the two times keeps the observation from lying in the future. With now 50.0 and
    // observedAtUptime 50.2, the tests below use 50.2, and the observation's age is 0 and not
    // -0.2.
    const double later = std::max(request.now, request.observedAtUptime);
    const auto& arbiter = collaborators_.launchArbiter;
    if (const auto pending = arbiter ? arbiter->pendingCreationFocusRecoveryIdentity(later) : std::nullopt) {
        // A hit means that the launch's window is still listed, and then neither fallback test
        // below applies. The owner's pid has to match as well as the window ID.
        const bool pendingPresent = std::ranges::any_of(snapshots, [&](const DebugWindowSnapshot& row) {
            return row.layer == 0 && row.ownerPID == pending->process.pid && row.windowID == pending->windowID;
        });
        // Mouse evidence for this window outweighs the launch, so the test is then not made.
        // Returning here commits nothing and records no displacement.
        if (!mouseEvidence && !pendingPresent && launchKeepsDestinationElsewhere(*profile, trackedIdentity, request.observedAtUptime, later)) return {};
        if (!pendingPresent && presentInBaseline && trackedIdentity && std::isfinite(request.observedAtUptime) && std::isfinite(later) &&
            arbiter->shouldRetainDestinationForPotentialDestroyedCreationFallback(*pending, *trackedIdentity, request.observedAtUptime, later,
                                                                                 kDestroyedCreationMaximumAge, kDestroyedCreationMaximumAge)) {
            // If no other window is displaced, the commit goes on. If one is, the displacement is
            // recorded for closure work and the commit is withheld, so the model keeps the
            // previous window.
            if (!previous.isDisplacedBy(*tracked)) {
                pendingLaunchFallback = true;
            } else {
                closure.recordFocusDisplacement(displacement());
                log.trace("workspace.window-closure.pending-launch-fallback-withheld", TraceTransactionID(transition.rawValue),
                          {{"fallbackPID", std::to_string(tracked->pid())},
                           {"fallbackTrackingID", tracked->trackingID().uuidString()},
                           {"pendingWindowID", std::to_string(pending->windowID)},
                           {"sourceTrackingID", previous.trackingID->uuidString()}},
                          log.desktop());
                return {};
            }
        }
    }

    // A closure handoff comes before pointer authority: with both present, the authority is not
    // used. A report with neither is an ordinary observation.
    const FocusMutationOwnerKind ownerKind = handoff            ? FocusMutationOwnerKind::callbackHandoff(handoff->id)
                                             : pointerAuthority ? FocusMutationOwnerKind::exactPointerIntent(*pointerAuthority)
                                                                : FocusMutationOwnerKind::ordinaryObservation();
    // The model's focus changes here. Passing !preserveRecency keeps an involuntary fallback out
    // of the activation order, and an empty return means that nothing was committed.
    const bool committed = model_.focusCommits().recordObservedExternalFocus(tracked, *location, profile, true, !preserveRecency, ownerKind, snapshots,
                                                       request.onPresentationCompletion, transition)
                               .has_value();
    // Runs for success and failure alike, ahead of the rejection, so a failed commit does not
    // leave the handoff open.
    if (handoff) closure.completeCallbackHandoff(*handoff, committed);
    if (!committed) return rejected();

    model_.windowRules().clearBackLayerRulePlacements();
    if (model_.layerHiddenWindows().takeLayerHidingKeptFocusedWindow()) model_.layerHiddenWindows().scheduleLayerHidingReconciliation(kLayerHidingAfterObservedFocus);
    // Consumed only after the commit, so evidence for a report refused above is not used up by it.
    if (mouseEvidence) model_.mouseFocusIntent().mouseFocusIntentEvidence().consume(*mouseEvidence);

    // A correlated launch keeps its own destination; settling here could publish this window's
    // WorkArea over it.
    if (!request.launchCorrelated) settleLaunchAfterObservedFocus(*profile, *location, tracked, preserveRecency, pendingLaunchFallback, transition);

    ObservedFocusCommitResult result{.reconciled = true};
    // `previous` still holds the values from before the commit, so it can be compared with the
    // window focused now. The displacement is recorded before it is marked as reconciled. Focusing
    // the same window again does neither and re-arms nothing.
    if (previous.isDisplacedBy(*tracked)) {
        closure.recordFocusDisplacement(displacement());
        closure.markDisplacementReconciledNormally(*previous.trackingID);
        result.armTrackingID = previous.trackingID;
    }
    log.trace("workspace.focused-window-change.reconciled", TraceTransactionID(transition.rawValue),
              {{"activationRecency", preserveRecency ? "preserved-involuntary-fallback" : "recorded"},
               {"targetPID", std::to_string(request.pid)},
               {"trackingID", tracked->trackingID().uuidString()},
               {"workArea", std::to_string(location->workAreaID)}},
              log.desktop());
    return result;
}

// The launch's destination lies on another, visible and still current
// Desktop, and the focused window may be the fallback for its vanished
// source window: the report is left to the launch.
bool LayoutManagerObservedFocus::launchKeepsDestinationElsewhere(const DesktopProfile& profile, const std::optional<NativeWindowIdentity>& fallbackIdentity,
                                                    double observedAtUptime, double later) {
    // Used below without a null test: the caller gets here only with a pending identity, which it
    // can have only from an arbiter.
    const auto& arbiter = collaborators_.launchArbiter;
    const auto destination = arbiter->currentDestination();
    // A destination on this same Desktop is left to the caller's next test. Without a source
    // window or a fallback identity there is nothing to compare, so the report is not held back.
    if (!destination || destination->nativeSpaceID == profile.nativeSpaceID() || !destination->sourceWindowIdentity || !fallbackIdentity) return false;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto other = profiles.find(destination->nativeSpaceID);
    if (other == profiles.end() || !other->second) return false;
    // The evidence supplies the Space the destination is checked against. Without a publisher
    // there is none, and the answer is false.
    const auto presentation = model_.focusPresentationPublisher();
    const auto evidence = presentation ? presentation->visibleDesktopTargetEvidence(*other->second, std::nullopt, std::nullopt) : std::nullopt;
    if (!evidence || !arbiter->workAreaLaunchDestinationIsCurrent(*destination, *other->second, evidence->space)) return false;
    return arbiter->shouldRetainDestinationForPotentialDestroyedCreationFallback(*destination->sourceWindowIdentity, *fallbackIdentity, observedAtUptime,
                                                                               later, kDestroyedCreationMaximumAge, kDestroyedCreationMaximumAge);
}

// An involuntary fallback keeps the launch's handoff and destination; any
// other observed focus ends the user's logical WorkArea focus and makes its
// WorkArea the launch destination.
void LayoutManagerObservedFocus::settleLaunchAfterObservedFocus(const DesktopProfile& profile, const FocusedWindowLocation& location,
                                                   const std::shared_ptr<ManagedWindow>& tracked, bool preserveRecency, bool pendingLaunchFallback,
                                                   FocusTransitionID transition) {
    const auto logicalFocus = model_.modelFocusTransitions().logicalWorkAreaFocusClearing();
    if (!preserveRecency) {
        if (logicalFocus) logicalFocus->clearLogicalWorkAreaFocus("observed-focused-window-change", false);
        // The logical focus is cleared before the new destination is published, so the clearing
        // does not come on top of it.
        const auto publish = model_.activeWorkAreaLaunchDestinationPublishing();
        if (publish) publish(profile, location.workAreaID, tracked);
        return;
    }
    // Read before the clearing, so the trace names the destination as it stood when the fallback
    // arrived. With no arbiter or no destination the clearing still happens, and only the trace is
    // left out.
    const auto destination = collaborators_.launchArbiter ? collaborators_.launchArbiter->currentDestination() : std::nullopt;
    if (logicalFocus) logicalFocus->clearLogicalWorkAreaFocus("observed-focused-window-change", true);
    if (!destination) return;
    const auto& log = collaborators_.log;
    log.trace("workspace.logical-launch-handoff.destination-preserved", TraceTransactionID(transition.rawValue),
              {{"destinationRevision", destination->revision.uuidString()},
               {"destinationSpace", destination->nativeSpaceID},
               {"destinationWorkArea", std::to_string(destination->workAreaID)},
               {"reason", pendingLaunchFallback ? "pending-launch-window-closure-fallback" : "involuntary-window-closure-fallback"},
               {"trackingID", tracked->trackingID().uuidString()}},
              log.desktop());
}

}  // namespace corvane
