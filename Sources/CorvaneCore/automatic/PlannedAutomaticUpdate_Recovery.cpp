// Ownership recovery in the planned update: the one record kept for a window
// the model holds twice (or another Desktop still holds), the removal of the
// duplicates, the rehome from other Desktops, and the placement of the kept
// record into its preferred WorkArea.

#include <algorithm>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The id whose text sorts first, so repeated updates keep the same record.
std::optional<Uuid> recoverySmallestTrackingID(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    // An empty list leaves this empty, which lets canonicalRecoveryWindow fall through to its next
    // source of an id.
    std::optional<Uuid> smallest;
    for (const auto& window : windows) {
        if (!smallest || window->trackingID().uuidString() < smallest->uuidString()) smallest = window->trackingID();
    }
    return smallest;
}

}  // namespace

// Outside canonical mode the observed record is used as it stands. In canonical mode the id is
// taken from the first source that has one: the registry's entry for the native identity, the
// conflicts on this Desktop, the conflicts on other Desktops, then the observed record itself.
std::shared_ptr<ManagedWindow> PlannedAutomaticUpdate::canonicalRecoveryWindow(const AutomaticWindowOwnershipRecovery& recovery) const {
    if (!canonical_) return recovery.observedWindow;
    std::optional<Uuid> trackingID;
    if (const auto& registry = model_.collaborators().runtime->components().canonicalWindowRegistry) trackingID = registry->trackingID(recovery.nativeIdentity);
    if (!trackingID) trackingID = recoverySmallestTrackingID(recovery.currentConflicts);
    // Foreign ids are consulted after the current ones, so a record already tracked on this
    // Desktop keeps its id even when a foreign id sorts before it.
    if (!trackingID) {
        std::vector<std::shared_ptr<ManagedWindow>> foreign;
        for (const auto& conflict : recovery.foreignConflicts) foreign.push_back(conflict.window);
        trackingID = recoverySmallestTrackingID(foreign);
    }
    auto window = recovery.observedWindow->adoptingTrackingID(trackingID.value_or(recovery.observedWindow->trackingID()));
    const std::int64_t number = recovery.nativeIdentity.windowID;
    const auto binding = window->cgBinding();
    // A binding made on uniqueFrame evidence gives way to the recovered identity, while one made
    // on other evidence is left alone. With the identity at window 57, a uniqueFrame binding to 41
    // is replaced by 57, and a binding to 41 on other evidence stays.
    const bool rebinds = !binding || (binding->evidence == CGWindowBindingEvidence::uniqueFrame && binding->windowID != number);
    if (number > 0 && !window->cgIdentityMismatch() && rebinds) window->bindCGWindowID(number, CGWindowBindingEvidence::uniqueFrame);
    return window;
}

// Plans the removals that go with a recovery and marks its key as rehomed even when there is
// nothing to remove. With includeCurrent false, the records of this Desktop stay as they are and
// the foreign ones alone are planned for removal.
void PlannedAutomaticUpdate::scheduleConflicts(const AutomaticWindowOwnershipRecovery& recovery, bool includeCurrent) {
    rehomedWindowKeys_.insert(recovery.key);
    if (includeCurrent) {
        for (const auto& conflict : recovery.currentConflicts) {
            // The insert both tests and marks, so a conflict listed by two recoveries is removed
            // once.
            if (!scheduledConflictIDs_.insert(conflict->trackingID()).second) continue;
            touchedWindowsByTrackingID_[conflict->trackingID()] = conflict;
            // In canonical mode the kept record carries the surviving id instead.
            if (!canonical_) {
                cohorts_.removalsByTrackingID.insert_or_assign(conflict->trackingID(), conflict);
                lifecycleMutations_.push_back(AutomaticMutation::removeTracked(conflict->trackingID()));
            }
        }
    }
    for (const auto& conflict : recovery.foreignConflicts) {
        const auto& id = conflict.window->trackingID();
        // Foreign ids have a set of their own: an id tracked both here and on another Desktop
        // needs a removal in each place, and a shared set would drop the second one.
        if (!scheduledForeignConflictIDs_.insert(id).second) continue;
        touchedWindowsByTrackingID_[id] = conflict.window;
        lifecycleMutations_.push_back(AutomaticMutation::removeTrackedFromProfile(id, conflict.profile->nativeSpaceID()));
        trace("ownership.rehome.planned", {{"trackingID", id.uuidString()},
                                           {"windowID", std::to_string(recovery.nativeIdentity.windowID)},
                                           {"sourceProfile", conflict.profile->nativeSpaceID()},
                                           {"destinationProfile", profile_->nativeSpaceID()}});
    }
}

// Handles the recoveries that have a conflict on this Desktop; the others are passed over here.
void PlannedAutomaticUpdate::planRecoveryPlacements() {
    for (const auto& recovery : recoveries_) {
        if (recovery.currentConflicts.empty()) continue;
        const auto window = canonicalRecoveryWindow(recovery);
        if (!recovery.preferredWorkAreaID) continue;
        const auto workArea = profile_->workAreas().find(*recovery.preferredWorkAreaID);
        const auto observed = capture_.frame(*recovery.observedWindow);
        // These checks come before scheduleConflicts on purpose. Without a known WorkArea or an
        // observed frame nothing can be placed, and removals planned by then would leave the
        // window with no record.
        if (workArea == profile_->workAreas().end() || !observed) continue;
        scheduleConflicts(recovery, true);
        placedRecoveryKeys_.insert(recovery.key);
        const auto& id = window->trackingID();
        touchedWindowsByTrackingID_[id] = window;
        lifecycleMutations_.push_back(AutomaticMutation::placeTracked(id, profile_->nativeSpaceID(), *recovery.preferredWorkAreaID));
        const Rect target = workAreaTarget(*workArea->second);
        // The frame is written when the observed one is not already within tolerance of the
        // target, so a window that sits in place gets no write.
        if (!model_.frameSatisfies(*observed, target, *window, kFrameTolerance)) lifecycleMutations_.push_back(AutomaticMutation::writeTrackedFrame(id, target));
        cohorts_.recordEnrollment(window);
        // Keeping the id of a record this Desktop tracks replaces that record
        // rather than adding one: the process's projected count stays.
        const auto replaced = std::ranges::find_if(recovery.currentConflicts, [&](const auto& conflict) { return conflict->trackingID() == id; });
        // With conflicts A and B and A as the kept id, A is entered as a removal opposite the
        // enrollment recorded above, so the two cancel out.
        if (replaced != recovery.currentConflicts.end()) cohorts_.removalsByTrackingID.insert_or_assign(id, *replaced);
        // The key's window number is optional, and a binding cannot be planned without it, even if
        // the recovery asks for one.
        if (recovery.requiresIdentityBinding && recovery.key.windowID) {
            plannedWindowsByKey_[recovery.key] = window;
            identityMutations_.push_back(AutomaticMutation::bindIdentity(id, recovery.key.pid, *recovery.key.windowID));
        }
        if (!focusIsSuppressed_ && isCapturedFocus(*recovery.observedWindow)) {
            lifecycleMutations_.push_back(AutomaticMutation::setFocused(id, *recovery.preferredWorkAreaID));
        }
    }
}

}  // namespace corvane
