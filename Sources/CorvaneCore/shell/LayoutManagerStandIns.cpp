/*
 * Decides whether the Desktop of a profile is still the one a focus transition may act on, by
 * asking for a fresh Space snapshot where one is needed. Evidence is tried in a fixed order: a
 * move lease held by the transition, then its shortcut route, then the native selection.
 * validateActiveSpaceLease reports a mismatch by throwing, focusDestinationMatches by returning
 * false.
 */
#include "CorvaneCore/shell/LayoutManagerStandIns.hpp"

#include <algorithm>
#include <stdexcept>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/system/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// The focus controller is held by reference and must outlive this object. Routes and move leases
// may be null; their step is then skipped.
ProbedDesktopTracking::ProbedDesktopTracking(std::shared_ptr<NativeSpaceProviding> spaces, WorkspaceFocusController& focusTransitions,
                                             std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> routes,
                                             std::shared_ptr<const VisibleWorkAreaMoveLeaseCurrency> moveLeases)
    : spaces_(std::move(spaces)), focusTransitions_(focusTransitions), routes_(std::move(routes)), moveLeases_(std::move(moveLeases)) {}

void ProbedDesktopTracking::validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) {
    // Comes first, so that a transition already replaced by another is reported as superseded and
    // not as a changed Space.
    if (transactionID && focusTransitions_.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
    // A held lease settles the matter either way: once it is no longer current, a matching native
    // selection does not rescue it.
    if (transactionID && moveLeases_ && moveLeases_->holdsLease(*transactionID)) {
        if (!moveLeases_->isCurrent(*transactionID, profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return;
    }
    if (transactionID && routedDesktopIsShown(profile, *transactionID)) return;
    if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

// Unlike the validation above, this does not check whether the transition is still the current
// one.
bool ProbedDesktopTracking::focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) {
    if (moveLeases_ && moveLeases_->holdsLease(transactionID)) return moveLeases_->isCurrent(transactionID, profile);
    return routedDesktopIsShown(profile, transactionID) || activeSpaceMatches(profile);
}

bool ProbedDesktopTracking::routedDesktopIsShown(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    const auto route = routes_ ? routes_->lease(transactionID) : std::nullopt;
    if (!route || route->plan.targetSpace.key() != profile.nativeSpaceID()) return false;
    // The target need only be among the current Spaces, so it may be shown without being the
    // selected one.
    const auto current = spaces_->spaceSnapshot().currentSpaces;
    return std::ranges::find(current, route->plan.targetSpace) != current.end();
}

bool ProbedDesktopTracking::activeSpaceMatches(const DesktopProfile& profile) {
    const auto space = spaces_->spaceSnapshot().selectedSpace;
    // Key, UUID and display must all agree; having no selected Space counts as a mismatch.
    return space && space->key() == profile.nativeSpaceID() && space->uuid == profile.nativeSpaceUUID() &&
           space->displayIdentifier == profile.displayIdentifier();
}

}  // namespace corvane
