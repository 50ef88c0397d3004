#include "CorvaneCore/shell/LayoutManagerStandIns.hpp"

#include <stdexcept>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/system/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

ProbedDesktopTracking::ProbedDesktopTracking(std::shared_ptr<NativeSpaceProviding> spaces, WorkspaceFocusController& focusTransitions)
    : spaces_(std::move(spaces)), focusTransitions_(focusTransitions) {}

void ProbedDesktopTracking::validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) {
    if (transactionID && focusTransitions_.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
    if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

bool ProbedDesktopTracking::activeSpaceMatches(const DesktopProfile& profile) {
    const auto space = spaces_->spaceSnapshot().selectedSpace;
    return space && space->key() == profile.nativeSpaceID() && space->uuid == profile.nativeSpaceUUID() &&
           space->displayIdentifier == profile.displayIdentifier();
}

}  // namespace corvane
