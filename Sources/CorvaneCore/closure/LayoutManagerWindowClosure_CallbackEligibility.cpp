// Whether the window a focused-window callback names may be a running
// closure's fallback: a live, manageable window that is exactly one tracked
// window of the closure's Desktop (or of the Desktop a plan recorded it
// in), while that Desktop is still the one on screen at the revision the
// closure saw. Model-queue reads only.

#include <cmath>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// A window passes only if the profile yields a match, the element is valid and the window can be
// managed. With canonical identity enabled, the registry must agree as well.
bool LayoutManagerWindowClosure::isEligibleWindowClosureCallbackIdentity(const NativeWindowIdentity& nativeIdentity, const DesktopProfile& profile) const {
    const auto found = onlyWindowWithNativeIdentity(nativeIdentity, profile);
    if (!found) return false;
    if (c_.accessibility->liveness(*found) != WindowLiveness::valid || !c_.accessibility->manageability(*found).isManageable) return false;
    // With canonical identity disabled there is no second opinion to ask for, so the live match is
    // sufficient.
    if (!c_.canonicalIdentityEnabled) return true;
    // The registry must map the native identity to the same tracking ID the profile uses; a
    // missing entry or a different ID fails the check.
    const auto trackingID = c_.modelRuntime->components().canonicalWindowRegistry->trackingID(nativeIdentity);
    return trackingID && *trackingID == found->trackingID();
}

// Gives the target the candidate already has, or captures one and binds it to the reservation. The
// call can therefore change the closure coordinator's state, and an empty result means no usable
// target.
std::optional<VisibleDesktopTargetEvidence> LayoutManagerWindowClosure::prepareWindowClosureReservationCallbackTarget(
    const std::optional<WindowClosureReservationCallbackCandidate>& candidate) const {
    if (!candidate) return std::nullopt;
    // An existing target is returned as it stands; callers test for themselves whether it is still
    // current.
    if (candidate->visibleTarget) return candidate->visibleTarget;
    const auto& baseline = candidate->reservation.baseline;
    if (!baseline) return std::nullopt;
    const auto profile = loadedProfile(candidate->profileID);
    // A capture made now would not describe the Desktop the candidate saw if the revision has
    // moved, so none is taken.
    if (!profile || profile->revision() != candidate->profileRevision) return std::nullopt;
    const auto window = exactWindowClosureCandidate(candidate->reservation.nativeIdentity, *profile);
    // The reserved window must be the one that had focus in the baseline, since the target is
    // bound to that focused window.
    if (!window || window->trackingID() != baseline->focusedTrackingID) return std::nullopt;
    auto evidence = c_.visibleTargets->capture(*profile);
    if (!evidence) return std::nullopt;
    // Evidence the coordinator would not bind is dropped, so a caller never works with a target
    // the reservation does not know.
    if (!c_.closureFocus->bindVisibleTarget(*evidence, window->trackingID(), candidate->preservesLogicalEmptyFocus, candidate->reservation)) {
        return std::nullopt;
    }
    return evidence;
}

// Judges the callback against the active plan first and the reservation candidate second. The
// window is looked up in the closure's own Desktop before the plan's recorded fallbacks are tried.
bool LayoutManagerWindowClosure::windowClosureFallbackIsEligible(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                 const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan,
                                                                 const std::optional<WindowClosureReservationCallbackCandidate>& candidate) const {
    if (!eventNativeIdentity || (!activePlan && !candidate)) return false;
    // One of the two is present after the check above, so the candidate is dereferenced only when
    // there is no plan.
    const std::string& profileID = activePlan ? activePlan->profileID : candidate->profileID;
    // A plan without a target falls back to the candidate's, which may capture and bind one.
    const auto target = activePlan && activePlan->visibleTarget ? activePlan->visibleTarget : prepareWindowClosureReservationCallbackTarget(candidate);
    const auto profile = loadedProfile(profileID);
    if (!profile || !closureTargetIsCurrent(*profile, target)) return false;
    // The candidate's revision is compared even when the plan supplied the profile ID.
    if (candidate && profile->revision() != candidate->profileRevision) return false;
    // When the closure keeps focus logically empty, the named window needs no match of its own:
    // the current target is already enough. The candidate's flag below works the same way.
    if (activePlan && activePlan->preservesLogicalEmptyFocus) return true;
    if (candidate && candidate->preservesLogicalEmptyFocus) return true;
    if (isEligibleWindowClosureCallbackIdentity(*eventNativeIdentity, *profile)) return true;
    return otherProfileFallbackIsEligible(*eventNativeIdentity, activePlan, profileID);
}

// Works on the profile the caller hands in. A failed test moves on to the next one instead of
// ending the call, so eligibility can come from this profile, the candidate's empty focus or
// another Desktop.
bool LayoutManagerWindowClosure::windowClosureFallbackIsEligibleForCommit(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                          const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan,
                                                                          const std::optional<WindowClosureReservationCallbackCandidate>& candidate,
                                                                          const DesktopProfile& profile) const {
    // Prepared before the first test, so the target may be bound even when that test then succeeds
    // without using it.
    const auto target = prepareWindowClosureReservationCallbackTarget(candidate);
    // No candidate counts as a match. A candidate from revision 12 does not match this profile at
    // 13, which skips the direct lookup but leaves the two later tests open.
    const bool sameIncarnation = !candidate || (candidate->profileID == profile.nativeSpaceID() && profile.revision() == candidate->profileRevision);
    if (sameIncarnation && eventNativeIdentity && isEligibleWindowClosureCallbackIdentity(*eventNativeIdentity, profile)) return true;
    if (candidate && candidate->preservesLogicalEmptyFocus && target) {
        // The candidate's own Desktop is loaded here, as it can differ from the profile passed in.
        const auto candidateProfile = loadedProfile(candidate->profileID);
        if (candidateProfile && closureTargetIsCurrent(*candidateProfile, target)) return true;
    }
    return eventNativeIdentity && otherProfileFallbackIsEligible(*eventNativeIdentity, activePlan, profile.nativeSpaceID());
}

// The plan recorded the window as a fallback of another Desktop, and that
// Desktop is still as the plan saw it.
bool LayoutManagerWindowClosure::otherProfileFallbackIsEligible(const NativeWindowIdentity& eventNativeIdentity,
                                                                const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan,
                                                                const std::string& profileAtHand) const {
    if (!activePlan) return false;
    // The lookup uses the whole native identity, so a window the plan did not record has no claim
    // here.
    const auto recorded = activePlan->fallbackRestorationStates.find(eventNativeIdentity);
    if (recorded == activePlan->fallbackRestorationStates.end()) return false;
    const WindowClosureFallbackRestorationState& state = recorded->second;
    // A record that points to the Desktop at hand is declined, since this path is meant for a
    // different one; the three optionals are needed for the checks below.
    if (!state.profileID || *state.profileID == profileAtHand || !state.profileRevision || !state.visibleTarget) return false;
    const auto other = loadedProfile(*state.profileID);
    // The other Desktop must stand at the recorded revision and its target must be current, or the
    // record describes a state that is gone.
    if (!other || other->revision() != *state.profileRevision || !closureTargetIsCurrent(*other, state.visibleTarget.optional())) return false;
    // The record alone does not suffice: the window has to pass the same live checks inside the
    // other profile.
    return isEligibleWindowClosureCallbackIdentity(eventNativeIdentity, *other);
}

}  // namespace corvane
