#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"

#include <algorithm>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/system/NativeSpaceProviding.hpp"

namespace corvane {

bool LayoutManagerSpaceOwnership::activeSpaceMatches(const DesktopProfile& profile) {
    const auto space = c_.spaces->spaceSnapshot().selectedSpace;
    return space && space->key() == profile.nativeSpaceID() && space->uuid == profile.nativeSpaceUUID() &&
           space->displayIdentifier == profile.displayIdentifier();
}

// The first lease the transition holds decides; without one, the Desktop
// must be the active Space.
void LayoutManagerSpaceOwnership::validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) {
    if (!transactionID) {
        if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return;
    }
    if (c_.focusTransitions.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
    if (c_.desktopShortcutTransactions && c_.desktopShortcutTransactions->lease(*transactionID)) {
        if (!c_.desktopShortcutLeases || !c_.desktopShortcutLeases->leaseIsCurrent(*transactionID, profile)) {
            throw DesktopProfileError::activeSpaceChangedDuringObservation();
        }
        return;
    }
    if (c_.visibleWorkAreaMoveLeases && c_.visibleWorkAreaMoveLeases->holdsLease(*transactionID)) {
        if (!c_.visibleWorkAreaMoveLeases->isCurrent(*transactionID, profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return;
    }
    if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

bool LayoutManagerSpaceOwnership::focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) {
    if (c_.visibleWorkAreaMoveLeases && c_.visibleWorkAreaMoveLeases->holdsLease(transactionID)) {
        return c_.visibleWorkAreaMoveLeases->isCurrent(transactionID, profile);
    }
    return routedDesktopIsShown(profile, transactionID) || activeSpaceMatches(profile);
}

bool LayoutManagerSpaceOwnership::routedDesktopIsShown(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    const auto route = c_.desktopShortcutTransactions ? c_.desktopShortcutTransactions->lease(transactionID) : std::nullopt;
    if (!route || route->plan.targetSpace.key() != profile.nativeSpaceID()) return false;
    const auto current = c_.spaces->spaceSnapshot().currentSpaces;
    return std::ranges::find(current, route->plan.targetSpace) != current.end();
}

}  // namespace corvane
