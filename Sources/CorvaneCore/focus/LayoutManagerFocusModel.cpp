/*
 * Hands focus requests on to the part of the layout manager that carries them out: its
 * transitions, focus location, baselines or automatic publication. The manager is held weakly, and
 * each method locks it anew, so it stays alive for the length of that call but may be gone by the
 * next one. Each method therefore decides for itself what a missing manager means: an exception
 * for work that needs a lease, an empty or false answer for queries and publication, and a local
 * clearing of the profile's focus for normalization.
 */
#include "CorvaneCore/focus/LayoutManagerFocusModel.hpp"

#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"

namespace corvane {

void LayoutManagerFocusModel::withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                       const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) {
    const auto manager = manager_.lock();
    // Throwing, rather than returning quietly, tells the caller that its operation never ran; a
    // plain return would look the same as an effect carried out under the lease.
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    manager->modelFocusTransitions().withFocusTransitionLease(transactionID, owner, affectedProfileIDs, operation);
}

std::optional<FocusedWindowLocation> LayoutManagerFocusModel::focusedWindowLocation(const DesktopProfile& profile) {
    const auto manager = manager_.lock();
    // No manager reads the same as no focused window found, so callers can't tell the two apart
    // from this result.
    if (!manager) return std::nullopt;
    return manager->focusLocation().focusedWindowLocation(profile);
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusModel::currentFocusBaselineSnapshot(const DesktopProfile& profile) const {
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return manager->focusBaselines().currentFocusBaselineSnapshot(profile);
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusModel::normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) {
    // The locked pointer lives only inside this statement; the lines below run just when there was
    // no manager to do the work.
    if (const auto manager = manager_.lock()) return manager->automaticFocusPublication().normalizeAutomaticFocusForAtomicPublication(profile);
    // The WorkArea to reset is known only through the profile's focus, so its restoration state
    // has to be dropped before that focus is cleared. With WorkArea 3 focused, 3 gets the state
    // none first, and then both the focused WorkArea and the focused window become empty. With no
    // WorkArea focused, no restoration state is touched.
    if (const auto focusedWorkAreaID = profile.focusedWorkAreaID()) profile.setRestorationState(WorkAreaRestorationState::none, *focusedWorkAreaID);
    profile.setFocusedWorkAreaID(std::nullopt);
    profile.setFocusedWindowTrackingID(std::nullopt);
    return std::nullopt;
}

bool LayoutManagerFocusModel::publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID,
                                                                                 const std::shared_ptr<DesktopProfile>& profile, std::uint64_t eventID,
                                                                                 const std::string& source,
                                                                                 const std::vector<DebugWindowSnapshot>& presentationSnapshots,
                                                                                 std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) {
    const auto manager = manager_.lock();
    // False means nothing was published; authorityIsCurrent is not consulted on this path.
    if (!manager) return false;
    return manager->automaticFocusPublication().publishAutomaticFocusedEnrollmentBaselineIfCurrent(trackingID, workAreaID, profile, eventID, source,
                                                                                                   presentationSnapshots, operationGeneration,
                                                                                                   authorityIsCurrent);
}

}  // namespace corvane
