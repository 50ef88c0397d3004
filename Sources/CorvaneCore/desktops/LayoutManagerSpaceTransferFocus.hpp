#pragma once

// Focus for a window the user carried to the Desktop they are looking at:
// once event-driven enrollment committed it into the shown Desktop's model,
// it is focused there and recorded as its WorkArea's verified focus. Only
// while nothing changed since the enrollment took its leases, only when no
// other focus transition runs, and only for a window on exactly the
// selected Space; any doubt withholds the focus and leaves the window where
// the enrollment put it. Nothing is retried.
//
// Runs on the model queue, inside the candidate transaction. The layout
// manager is held weakly (it holds this component); without it nothing
// happens.

#include <memory>

#include "CorvaneCore/enrollment/CommittedSpaceTransferFocusing.hpp"

namespace corvane {

class AppLog;
class AutomaticSpaceOwnershipCoordinator;
class ClosureKnownIntentRevision;
class DesktopTrackingLayoutOperations;
class FocusPresentationPublisher;
class LayoutModelAccess;
class ManagementStateController;
class VisibleTargetPresentationChecks;
class WindowSpaceMembershipProviding;
class WorkspaceFocusExecutor;
class WorkspaceModelRuntime;

class LayoutManagerSpaceTransferFocus final : public CommittedSpaceTransferFocusing {
public:
    struct Services {
        std::weak_ptr<LayoutModelAccess> manager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        WorkspaceOperationCoordinator& operations;
        std::shared_ptr<ClosureKnownIntentRevision> closureFocus;
        std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership;
        std::shared_ptr<ManagementStateController> managementState;
        DesktopTrackingLayoutOperations& desktopTracking;
        // Absent: no window's Space is known, nothing is focused.
        std::shared_ptr<const WindowSpaceMembershipProviding> membership;
        std::shared_ptr<WorkspaceFocusExecutor> executor;
        // Absent: no visible-Desktop evidence, so no commit.
        std::shared_ptr<FocusPresentationPublisher> presentation;
        std::shared_ptr<VisibleTargetPresentationChecks> presentationChecks;
        const AppLog& log;
    };

    explicit LayoutManagerSpaceTransferFocus(Services services);

    // Traces "space.transfer.focused" or, once its transition opened,
    // "space.transfer.focus-withheld"; never throws.
    void focusCommittedSpaceTransferIfCurrent(const RestrictedWindowCandidate& candidate, const AutomaticWorkspaceOperationLease& operationLease,
                                              std::uint64_t expectedKnownIntentRevision) override;

private:
    Services services_;
};

}  // namespace corvane
