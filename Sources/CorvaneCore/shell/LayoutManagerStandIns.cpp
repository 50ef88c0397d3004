#include "CorvaneCore/shell/LayoutManagerStandIns.hpp"

#include <stdexcept>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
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

void BookkeepingExplicitGate::perform(const Body& body) {
    const Hooks hooks = this->hooks();
    const std::uint64_t revision = hooks.captureClosureIntentRevision ? hooks.captureClosureIntentRevision() : 0;
    const auto token = operations_->beginExplicitOperation();
    if (!token) throw std::runtime_error("Corvane is shutting down.");
    struct EndingOperation {
        WorkspaceOperationCoordinator& operations;
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ~EndingOperation() { operations.endExplicitOperation(token); }
    } ending{*operations_, *token};
    const ExplicitWorkspaceOperationAuthority authority = *operations_->explicitAuthority(*token);
    const auto closureIntent = hooks.onExplicitOperation ? hooks.onExplicitOperation(authority, revision) : std::nullopt;
    if (!closureIntent) throw DesktopProfileError::focusTransitionSuperseded();
    body(ExplicitWorkspaceOperationCapability{authority, *closureIntent});
}

std::string BookkeepingExplicitGate::focusActive(std::int64_t, LayoutManager&) {
    throw std::runtime_error("focusing a WorkArea is not available in this build.");
}

ExplicitLayoutController::VisitResult BookkeepingExplicitGate::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>&,
                                                                                        FocusTransitionID, LayoutManager&) {
    throw std::runtime_error("visiting a Desktop is not available in this build.");
}

std::string BookkeepingExplicitGate::undo(LayoutManager&) { throw std::runtime_error("There is nothing to undo."); }

}  // namespace corvane
