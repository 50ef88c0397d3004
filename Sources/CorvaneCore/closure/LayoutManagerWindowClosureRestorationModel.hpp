#pragma once

// A closure transaction's model steps as the layout manager carries them
// out: the Desktop models of the profile store, window retirement, the
// focus executor and the focus model's commits, the presentation
// publishers, and the system read through Accessibility and the window
// server. Every model step runs on the model queue. The layout manager is
// held weakly; once it is gone every step refuses.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorResolver.hpp"
#include "CorvaneCore/closure/WindowClosureVerifiedCommit.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class ProcessServices;
class DesktopProfile;
class LayoutModelAccess;
class LayoutManagerPresentationPublishers;
class ManagementStateController;
class ModelCommitArbitration;
class LogicalWorkAreaFocusStore;
class WorkAreaNavigationAnchorStore;
class DispatchQueue;
class WindowClosureFocusCoordinator;
class WindowRetirementCoordinator;
class WorkspaceFocusExecutor;
class WorkspaceModelRuntime;
class WorkspaceOperationCoordinator;

class LayoutManagerWindowClosureRestorationModel final : public WindowClosureRestorationModel,
                                                         public std::enable_shared_from_this<LayoutManagerWindowClosureRestorationModel> {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    struct Collaborators {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        std::shared_ptr<WindowRetirementCoordinator> retirement{};
        // Arbitrates the automatic commit of a failed closure's focus state.
        std::shared_ptr<ModelCommitArbitration> commitArbitration{};
        const WorkspaceOperationCoordinator& operations;
        const ManagementStateController& management;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<WorkspaceFocusExecutor> focusExecutor{};
        std::shared_ptr<LayoutManagerPresentationPublishers> publishers{};
        std::shared_ptr<const WindowClosureSuccessorReadiness> readiness{};
        std::shared_ptr<const WindowClosureSuccessorResolver> resolver{};
        // Whether the closure's Desktop is still the one on screen as recorded.
        std::function<bool(const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&)> closureTargetIsCurrent;
        std::function<bool(const VisibleDesktopTargetEvidence&)> visibleDesktopTargetIsCurrent{};
        // The launch destination after a verified closure, rebased on the successor.
        std::function<void(const WindowClosureLease&, const std::shared_ptr<ManagedWindow>& successor, const DesktopProfile&, FocusTransitionID)>
            rebaseLaunchDestination{};
        // The emptied WorkArea: where directional navigation and the logical
        // focus rest, the generations they are recorded under, and the
        // launch destination published for it on the model queue.
        std::shared_ptr<WorkAreaNavigationAnchorStore> navigationAnchor{};
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus{};
        std::function<std::uint64_t()> spaceGeneration{};
        std::function<std::uint64_t()> geometryGeneration{};
        std::function<void(const DesktopProfile&, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& preFocusWindow,
                           const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence)>
            publishEmptyLaunchDestination{};
        std::shared_ptr<DispatchQueue> modelQueue{};
        std::function<Snapshots()> snapshots;
        std::function<double()> automaticOwnershipUptime;
        ProcessServices& processes;
        const AppLog& log;
        // Brings the collateral front beside an emptied WorkArea forward again.
        std::function<std::optional<WindowClosureFailureCode>(const WindowClosureLease&, FocusTransitionID)> restoreSelectedEmptyCollateralFront{};
    };

    explicit LayoutManagerWindowClosureRestorationModel(Collaborators collaborators) : c_(std::move(collaborators)) {}

    std::optional<WindowClosureFailureCode> commitClosedWindowRemoval(const WindowClosureLease& lease,
                                                                      const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                      FocusTransitionID transitionID) override;
    std::optional<WindowClosureDesktop> closureDesktop(const WindowClosureLease& lease) override;
    bool managementIsAvailable() override;
    SuccessorResolution resolveSuccessor(const WindowClosureLease& lease, bool allowingVerifiedLocalFallback) override;
    Readiness successorReadiness(ManagedWindow& successor, const WindowClosureLease& lease) override;
    WindowLiveness liveness(ManagedWindow& window) override;
    std::shared_ptr<ManagedWindow> focusedWindow() override;
    std::optional<std::int32_t> frontmostPID() override;
    std::vector<std::shared_ptr<ManagedWindow>> collateralFrontWindows(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
                                                                       const WindowClosureLease& lease) override;
    bool authorizeCollateralFrontEffect(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const WindowClosureLease& lease,
                                        const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) override;
    bool successorAndCollateralAreInPlace(ManagedWindow& successor, const WindowClosureLease& lease,
                                          const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) override;
    std::optional<WindowClosureFailureCode> focusSuccessor(const std::shared_ptr<ManagedWindow>& successor, const WindowClosureLease& lease,
                                                           const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                           FocusTransitionID transitionID) override;
    std::optional<WindowClosureFailureCode> commitVerifiedSuccessor(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                    const std::shared_ptr<ManagedWindow>& successor,
                                                                    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                                    ClosureSuccessorReadinessProof readiness) override;
    std::shared_ptr<ManagedWindow> trackedWindow(const WindowClosureLease& lease, const Uuid& trackingID) override;
    std::optional<WindowClosureFailureCode> restoreSelectedEmptyCollateralFront(const WindowClosureLease& lease, FocusTransitionID transitionID) override;
    bool recordSelectedEmptyState(const WindowClosureLease& lease) override;
    bool publishEmptyWorkAreaClear(const WindowClosureLease& lease, PresentationAcknowledged onAcknowledged, PresentationCompletion onCompletion) override;
    void settleEmptyWorkAreaFocus(const WindowClosureLease& lease) override;
    void requestLogicalWorkAreaStructuralPresentation(FocusTransitionID transitionID) override;
    std::optional<bool> commitFailedClosureFocusState(const WindowClosureLease& lease, const std::optional<Uuid>& successorTrackingID) override;
    std::optional<WorkspaceProfileRevision> desktopRevision(const std::string& profileID) override;
    std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() override;
    void publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization, const DesktopPresentationAuthorization& authorization,
                      std::function<void(FocusPresentationOutcome)> completion) override;
    void requestAutomaticUpdate(WorkspaceEventKind kind) override;

    // The collateral front windows and their effect, for any closure
    // authority (a transaction's lease or a preflight plan's token).
    using RestorationStates = std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>;
    std::vector<std::shared_ptr<ManagedWindow>> windowClosureCollateralFrontWindows(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
                                                                                    const RestorationStates& restorationStates,
                                                                                    const std::string& profileID, std::int64_t closureWorkAreaID) const;
    bool authorizeWindowClosureCollateralFrontEffect(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
                                                     const RestorationStates& restorationStates,
                                                     const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                     const WindowClosureFocusEffectAuthority& authority);

    // The verified commit of a successor focused by closure work: the
    // WorkArea it is committed into and the collateral front windows put
    // back, as one validated mutation with its rollback. `beforeCommit`
    // re-checks, inside the coordinator's section, what must still hold.
    struct VerifiedCommitTarget {
        std::string profileID;
        std::int64_t workAreaID = 0;
        RestorationStates fallbackRestorationStates;
        std::optional<VisibleDesktopTargetEvidence> visibleTarget;
        std::function<std::optional<WindowClosureFailureCode>()> beforeCommit{};
    };
    // None when the transition is no longer current or the successor has no identity.
    std::optional<WindowClosureVerifiedCommitOperation> verifiedCommitOperation(const VerifiedCommitTarget& target,
                                                                               const std::shared_ptr<ManagedWindow>& successor,
                                                                               const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                                               FocusTransitionID transitionID) const;
    // The successor is focused and in front and every collateral window in place.
    bool successorAndCollateralAreInPlace(ManagedWindow& successor, const std::string& profileID,
                                          const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) const;

    // The accepted focus a verified successor leaves: its Desktop, WorkArea
    // and the windows it knows; none unless the profile has it focused.
    std::optional<WindowClosureFocusBaselineSnapshot> windowClosureFocusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                                       const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const;
    // Gives the collateral front windows back their front and activation
    // history in the profile's active layer.
    static void restoreWindowClosureCollateralStackState(const std::vector<std::shared_ptr<ManagedWindow>>& frontWindows,
                                                         const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& states,
                                                         DesktopProfile& profile);

private:
    std::shared_ptr<DesktopProfile> profile(const std::string& profileID) const;
    // The lease's profile while it is still the Desktop on screen.
    std::shared_ptr<DesktopProfile> currentProfile(const WindowClosureLease& lease) const;

    // What an emptied WorkArea's acknowledged clear settles, by transaction.
    struct PendingEmptyFocus {
        WorkAreaNavigationAnchor anchor;
        LogicalWorkAreaFocus focus{};
        std::shared_ptr<ManagedWindow> preFocusWindow;
    };

    Collaborators c_;
    StateLocked<std::map<Uuid, PendingEmptyFocus>> pendingEmptyFocus_{{}, "window-closure-pending-empty-focus"};
};

}  // namespace corvane
