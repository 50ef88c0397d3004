/*
 * Records which window focus was last accepted for a profile, and answers whether a newly reported
 * focus should be withheld as a mere side effect of a window closing. A profile's accepted focus
 * is held either as the single shared focus baseline or as an entry in a per-profile map of
 * clears, and installing one removes the other. The withholding checks combine that state with
 * passive fallback suppressions, focus displacements and live reservations, and a pointer click on
 * a suppressed fallback can obtain an authority instead. Public queries take the lock through
 * state_.withLock, while methods that receive a State parameter do no locking and rely on the
 * caller for it.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// The live reservation's destroyed window had focus in that Desktop, and the
// window is a sibling of the same process instance that the accepted focus
// knew as canonical: the window the system is likely to focus next.
bool reservationWithholdsSibling(const WindowClosureReservationEntry& entry, const NativeWindowIdentity& window, const std::string& profileID,
                                 const std::optional<WorkspaceProfileRevision>& profileRevision) {
    const auto& reservation = entry.token;
    if (!reservation.baseline || reservation.baseline->profileID != profileID) return false;
    // With no revision given, any revision of the profile matches. A given one must be equal in
    // full, which is stricter than the incarnation test used for suppressions.
    if (profileRevision && *profileRevision != reservation.baseline->profileRevision) return false;
    // The destroyed window itself is not its own sibling, and a window of another process instance
    // is left alone even if the baseline lists it.
    if (window == reservation.nativeIdentity || window.process != reservation.nativeIdentity.process) return false;
    return reservation.baseline->canonicalNativeIdentities.contains(window);
}

}  // namespace

// Installs a baseline, or records a clear for profileID when baseline is empty, and returns
// whether this altered the accepted focus. The profileID and revision arguments matter only for a
// clear, since a baseline carries its own. A new baseline replaces the one held even if that
// belonged to another profile.
bool WindowClosureFocusCoordinator::installAcceptedFocus(const std::string& profileID, const WorkspaceProfileRevision& revision,
                                                         std::optional<WindowClosureFocusBaselineSnapshot> baseline, State& state) {
    // Worked out before anything is moved or reset, because it compares the old state with the
    // new. A clear counts as a change only when the held baseline belongs to the same profile:
    // with a baseline for A, clearing B returns false, yet B's clear is still recorded below.
    const bool changed = !acceptedFocusStateMatches(state.focusBaseline, baseline) &&
                         (baseline.has_value() || (state.focusBaseline && state.focusBaseline->profileID == profileID));
    if (baseline) {
        // Must precede the move, which may leave baseline->profileID without its text, so the
        // erase would miss the stale clear.
        state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
        state.focusBaseline = std::move(baseline);
    } else {
        // Another profile's baseline survives this clear, as the one slot is shared by all
        // profiles.
        if (state.focusBaseline && state.focusBaseline->profileID == profileID) state.focusBaseline.reset();
        // Overwrites an earlier clear of this profile, so only the latest revision is remembered.
        state.acceptedFocusClearBaselinesByProfileID[profileID] = {profileID, revision};
    }
    return changed;
}

// True when the profile's last accepted focus was a clear. Leaving out the revision accepts a
// clear made at any revision, and a shutdown makes the answer false.
bool WindowClosureFocusCoordinator::hasAcceptedFocusClear(const std::string& profileID,
                                                          const std::optional<WorkspaceProfileRevision>& profileRevision) const {
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown) return false;
        const auto clear = state.acceptedFocusClearBaselinesByProfileID.find(profileID);
        if (clear == state.acceptedFocusClearBaselinesByProfileID.end()) return false;
        return !profileRevision || clear->second.profileRevision == *profileRevision;
    });
}

// There is one baseline for the whole coordinator, so at any moment this can hold for one profile
// at most.
bool WindowClosureFocusCoordinator::hasFocusBaseline(const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const {
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown || !state.focusBaseline || state.focusBaseline->profileID != profileID) return false;
        return !profileRevision || state.focusBaseline->profileRevision == *profileRevision;
    });
}

// Stricter form of hasFocusBaseline that also pins the focused window. An empty trackingID or
// workAreaID means "don't care", not "must be empty".
bool WindowClosureFocusCoordinator::hasExactFocusBaseline(const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                                          const NativeWindowIdentity& nativeIdentity, const std::optional<Uuid>& trackingID,
                                                          const std::optional<std::int64_t>& workAreaID) const {
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown || !state.focusBaseline) return false;
        const auto& baseline = *state.focusBaseline;
        if (baseline.profileID != profileID || baseline.profileRevision != profileRevision) return false;
        // A baseline without a focused window fails here too, because an empty optional never
        // equals a value.
        if (baseline.focusedNativeIdentity != nativeIdentity) return false;
        if (trackingID && baseline.focusedTrackingID != trackingID) return false;
        return !workAreaID || baseline.workAreaID == *workAreaID;
    });
}

// Hands back a copy, so the caller can use it after the lock is released even if the entry is
// erased meanwhile.
std::optional<PassiveFallbackSuppression> WindowClosureFocusCoordinator::passiveFallbackSuppression(
    const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const {
    return state_.withLock([&](const State& state) -> std::optional<PassiveFallbackSuppression> {
        const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(profileID);
        if (suppression == state.passiveFallbackSuppressionsByProfileID.end()) return std::nullopt;
        // Only the incarnation is compared, so a suppression stays in force while other parts of
        // the revision change.
        if (profileRevision && profileRevision->incarnation != suppression->second.sourceProfileRevision.incarnation) return std::nullopt;
        return suppression->second;
    });
}

// Test used while reservations are still live: besides the shared checks, every reservation
// withholds the siblings of its destroyed window.
bool WindowClosureFocusCoordinator::suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                                            const WorkspaceProfileRevision& profileRevision) const {
    return withholdsAcceptedFocus(nativeIdentity, profileID, profileRevision, [&](const ReservationEntry& entry, const NativeWindowIdentity& window, double) {
        return reservationWithholdsSibling(entry, window, profileID, profileRevision);
    });
}

bool WindowClosureFocusCoordinator::suppressesAcceptedFocusOnceIntentIsKnown(const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                                             const std::string& profileID,
                                                                             const WorkspaceProfileRevision& profileRevision) const {
    // The binding ends every reservation: what it keeps of each is the
    // window manager's withheld fallback and the closed window's place.
    return withholdsAcceptedFocus(nativeIdentity, profileID, profileRevision, [&](const ReservationEntry& entry, const NativeWindowIdentity& window, double now) {
        // Reservations of other profiles, or without a baseline, withhold nothing here.
        if (!entry.token.baseline || entry.token.baseline->profileID != profileID) return false;
        // This match needs neither the time nor the revision. The closed place below depends on
        // both.
        if (entry.withheldWindowManagersFallback == window) return true;
        return keepsClosedPlaceAtIntent(entry.token, now) && isInClosedPlace(entry.token, window, profileID, profileRevision);
    });
}

// Common frame of both suppressesAcceptedFocus variants, which differ only in the predicate
// applied to each reservation. The predicate runs while the lock is held, and is skipped if a
// check outside the reservations has already matched.
bool WindowClosureFocusCoordinator::withholdsAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                                           const WorkspaceProfileRevision& profileRevision,
                                                           const ReservationWithholds& reservationWithholds) const {
    // A report that names no window is never withheld.
    if (!nativeIdentity) return false;
    const NativeWindowIdentity& window = *nativeIdentity;
    // Read once, so that every check in this call judges expiry against the same instant.
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        if (withholdsOutsideReservations(window, profileID, profileRevision, now, state)) return true;
        return std::any_of(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(),
                           [&](const auto& each) { return reservationWithholds(each.second, window, now); });
    });
}

// Collects the reasons that do not depend on a reservation: the closed window's place, the
// profile's suppression and a displacement. Any one is enough.
bool WindowClosureFocusCoordinator::withholdsOutsideReservations(const NativeWindowIdentity& window, const std::string& profileID,
                                                                 const WorkspaceProfileRevision& profileRevision, double now, const State& state) const {
    if (isFocusedInClosedPlace(window, profileID, profileRevision, now, state)) return true;
    const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(profileID);
    if (suppression != state.passiveFallbackSuppressionsByProfileID.end() &&
        suppression->second.sourceProfileRevision.incarnation == profileRevision.incarnation && suppression->second.fallbackNativeIdentity == window) {
        return true;
    }
    // Unless it preserves the logical empty focus, a displacement must match the full revision,
    // whereas the suppression above needs only the same incarnation. After a revision change
    // within one incarnation, the suppression therefore still withholds but such a displacement
    // does not.
    return std::any_of(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
        const FocusDisplacement& displacement = each.second;
        if (displacement.preservesLogicalEmptyFocus) {
            // Holds the Desktop's logical empty focus: any Desktop, any revision.
        } else if (displacement.profileID.empty() || displacement.profileID != profileID || displacement.sourceProfileRevision != profileRevision) {
            return false;
        }
        // Naming the window is not enough: the displacement must stem from a withheld callback and
        // still have an owner.
        return displacement.fallbackNativeIdentity == window && displacement.provenance == FocusDisplacementProvenance::withheldCallback &&
               displacement.owner.has_value();
    });
}

// Close to the checks above but not interchangeable with them: it ignores the closed place,
// includes the reservations' siblings, and treats displacements differently.
bool WindowClosureFocusCoordinator::nativeIdentityIsWithheldFallback(const NativeWindowIdentity& window, const std::string& profileID,
                                                                     const WorkspaceProfileRevision& profileRevision, const State& state) const {
    const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(profileID);
    if (suppression != state.passiveFallbackSuppressionsByProfileID.end() &&
        suppression->second.sourceProfileRevision.incarnation == profileRevision.incarnation && suppression->second.fallbackNativeIdentity == window) {
        return true;
    }
    for (const auto& [trackingID, displacement] : state.displacementsByTrackingID) {
        // The displacement's revision is not compared here, and one that preserves the logical
        // empty focus gets no exemption from the profile match.
        if (!displacement.profileID.empty() && displacement.profileID == profileID && displacement.fallbackNativeIdentity == window &&
            displacement.provenance == FocusDisplacementProvenance::withheldCallback && displacement.owner) {
            return true;
        }
    }
    return std::any_of(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(),
                       [&](const auto& each) { return reservationWithholdsSibling(each.second, window, profileID, profileRevision); });
}

// Returns the authority for a click on the profile's suppressed fallback, creating it on first
// request. An empty result means that an active focus owner exists, shutdown has begun, or no
// suppression matches exactly.
std::optional<ExactPointerFocusAuthority> WindowClosureFocusCoordinator::exactPointerFocusAuthority(const std::string& profileID,
                                                                                                    const WorkspaceProfileRevision& profileRevision,
                                                                                                    const NativeWindowIdentity& nativeIdentity) {
    const double now = clock_->uptime();
    // Made before the lock is taken, and simply dropped when the request is refused or an existing
    // authority is reused.
    const Uuid newID = makeUuid();
    return state_.withLock([&](State& state) -> std::optional<ExactPointerFocusAuthority> {
        if (state.isShuttingDown || activeFocusOwnerExists(profileID, now, state)) return std::nullopt;
        // Only a click on the Desktop's suppressed fallback needs a proof,
        // and only under the intent the suppression was admitted in.
        const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(profileID);
        if (suppression == state.passiveFallbackSuppressionsByProfileID.end()) return std::nullopt;
        const PassiveFallbackSuppression& suppressed = suppression->second;
        // All three must agree, here with the full revision. A suppression admitted at intent
        // revision 7 yields nothing once the known intent revision is 8.
        if (suppressed.sourceProfileRevision != profileRevision || suppressed.fallbackNativeIdentity != nativeIdentity ||
            suppressed.admittedIntentRevision != state.knownIntentRevision) {
            return std::nullopt;
        }
        // Repeated requests under the same intent get the same ID back. An authority from an
        // earlier intent revision does not match, so a new one is added beside it.
        for (const auto& [id, authority] : state.exactPointerAuthoritiesByID) {
            if (authority.profileID == profileID && authority.profileRevision == profileRevision && authority.nativeIdentity == nativeIdentity &&
                authority.knownIntentRevision == state.knownIntentRevision) {
                return authority;
            }
        }
        ExactPointerFocusAuthority authority{newID, profileID, profileRevision, nativeIdentity, state.knownIntentRevision};
        state.exactPointerAuthoritiesByID.emplace(authority.id, authority);
        return authority;
    });
}

// Tells whether the fallback window was already known as canonical while previousTrackingID had
// the focus. Once another baseline is installed, the answer follows that one.
bool WindowClosureFocusCoordinator::wasPresentInFocusedCanonicalBaseline(const Uuid& previousTrackingID,
                                                                         const NativeWindowIdentity& fallbackNativeIdentity) {
    return state_.withLock([&](const State& state) {
        return state.focusBaseline && state.focusBaseline->focusedTrackingID == previousTrackingID &&
               state.focusBaseline->canonicalNativeIdentities.contains(fallbackNativeIdentity);
    });
}

// Empty both when the baseline focuses something else and when it holds no restoration state for
// the fallback, so callers cannot tell these apart.
std::optional<WindowClosureFallbackRestorationState> WindowClosureFocusCoordinator::fallbackRestorationStateInFocusedBaseline(
    const Uuid& previousTrackingID, const NativeWindowIdentity& fallbackNativeIdentity) {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureFallbackRestorationState> {
        if (!state.focusBaseline || state.focusBaseline->focusedTrackingID != previousTrackingID) return std::nullopt;
        const auto restoration = state.focusBaseline->fallbackRestorationStates.find(fallbackNativeIdentity);
        if (restoration == state.focusBaseline->fallbackRestorationStates.end()) return std::nullopt;
        return restoration->second;
    });
}

// Returns the baseline's focused window if it belonged to the given process instance. It only
// reads: the baseline stays in place until installAcceptedFocus changes it.
std::optional<NativeWindowIdentity> WindowClosureFocusCoordinator::focusedIdentityForTerminatedProcess(const ProcessInstanceIdentity& process) const {
    return state_.withLock([&](const State& state) -> std::optional<NativeWindowIdentity> {
        if (state.isShuttingDown || !state.focusBaseline || !state.focusBaseline->focusedNativeIdentity) return std::nullopt;
        if (state.focusBaseline->focusedNativeIdentity->process != process) return std::nullopt;
        return state.focusBaseline->focusedNativeIdentity;
    });
}

// Drops suppressions in every profile whose fallback belonged to the process. From then on
// exactPointerFocusAuthority finds no suppression for those profiles and returns nothing until a
// new one is recorded.
void WindowClosureFocusCoordinator::noteFallbackProcessTerminated(const ProcessInstanceIdentity& process) {
    state_.withLock([&](State& state) {
        std::erase_if(state.passiveFallbackSuppressionsByProfileID,
                      [&](const auto& each) { return each.second.fallbackNativeIdentity.process == process; });
    });
}

}  // namespace corvane
