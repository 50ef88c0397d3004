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

namespace {

[[noreturn]] void explicitCommandUnavailable(const std::string& command) { throw std::runtime_error(command + " is not available in this build."); }

}  // namespace

std::string UnbuiltExplicitModelOperations::explicitFocusNext(std::int64_t, const std::optional<std::string>&, const Capability&) {
    explicitCommandUnavailable("focusing the next window");
}
std::string UnbuiltExplicitModelOperations::explicitFocusPrevious(std::int64_t, const std::optional<std::string>&, const Capability&) {
    explicitCommandUnavailable("focusing the previous window");
}
std::string UnbuiltExplicitModelOperations::explicitCycleFocusInActiveWorkArea(StackCycleDirection, const Capability&) {
    explicitCommandUnavailable("cycling focus in the active WorkArea");
}
std::string UnbuiltExplicitModelOperations::explicitFocusActive(std::int64_t, const Capability&) {
    explicitCommandUnavailable("focusing a WorkArea");
}
std::string UnbuiltExplicitModelOperations::explicitFocusWorkArea(WorkAreaFocusDirection, const Capability&) {
    explicitCommandUnavailable("focusing a neighbouring WorkArea");
}
std::string UnbuiltExplicitModelOperations::explicitAssignFocusedWindow(WorkAreaFocusDirection, const Capability&) {
    explicitCommandUnavailable("moving the focused window");
}
std::string UnbuiltExplicitModelOperations::explicitApplyLayout(const Capability&) { explicitCommandUnavailable("applying the layout"); }
std::string UnbuiltExplicitModelOperations::explicitUndoLastWindowOperation(const Capability&) {
    throw std::runtime_error("There is nothing to undo.");
}
int UnbuiltExplicitModelOperations::explicitApplyUserAppExclusions(const std::set<std::string>&, const Capability&) { return 0; }
DesktopVisitResult UnbuiltExplicitModelOperations::explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>&,
                                                                                    FocusTransitionID, const Capability&) {
    explicitCommandUnavailable("visiting a Desktop");
}
std::string UnbuiltExplicitModelOperations::explicitSetLayout(const std::string&, const std::optional<std::string>&, const Capability&) {
    explicitCommandUnavailable("setting a layout");
}
std::string UnbuiltExplicitModelOperations::explicitDeleteLayout(const std::string&, const Capability&) {
    explicitCommandUnavailable("deleting a layout");
}
std::string UnbuiltExplicitModelOperations::explicitResizeWorkArea(WorkAreaFocusDirection, WorkAreaResizeAdjustment, const Capability&) {
    explicitCommandUnavailable("resizing a WorkArea");
}

// Exact focus proof.
bool LayoutVisibleSpaceTopology::validDirectionalVisibleTopology(const NativeSpaceSnapshot& snapshot) const {
    return LayoutManager::validVisibleSpaceTopology(snapshot);
}

}  // namespace corvane
