#pragma once

// What the layout engine and every facet of the window model are built
// with: the shared model runtime, the system's window access and frame
// effects, the commit arbitration and gates, the owners of management, and
// the components of other subsystems the engine composes. References and
// shared pointers only: a file includes the full type of what it uses.

#include <cstdint>
#include <functional>
#include <memory>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class AutomaticGeometryAuthority;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopTrackingLayoutOperations;
class EnrollmentLayoutOperations;
class FocusModelLayoutOperations;
class FocusPresentationShutdown;
class FocusTransitionControl;
class FullScreenFocusReturnCoordinator;
class InputServices;
class LaunchPresentationContinuations;
class LayoutTransactionExecutor;
class LogicalWorkAreaFocusStore;
class ManagementStateController;
class ModelCommitArbitration;
class ModelLaunchArbitration;
class ModelSpaceOwnership;
class ProcessServices;
class Runtime;
class UuidGenerator;
class VisibleTargetPresentationChecks;
class WindowFrameEffectBoundary;
class WindowModelClosureFocus;
class WorkspaceModelRuntime;

struct LayoutModelCollaborators {
    using UptimeProvider = std::function<double()>;

    std::shared_ptr<WorkspaceModelRuntime> runtime;
    AccessibilityWindowController& accessibility;
    WindowFrameEffectBoundary& frameEffects;
    // The explicit layout controller's executor: frame capture and restore.
    const LayoutTransactionExecutor& transactionExecutor;
    const WorkspaceOperationCoordinator& operations;
    ModelCommitArbitration& commitArbitration;
    FocusTransitionControl& focusTransitions;
    AutomaticGeometryAuthority& geometryGate;
    FocusModelLayoutOperations& focusModel;
    DesktopTrackingLayoutOperations& desktopTracking;
    EnrollmentLayoutOperations& enrollment;
    const AppLog& log;
    AppConfiguration configuration{};
    // How the log names the system's Desktops in a failure.
    DesktopProfileErrorWords desktopWords{};
    // This program's process: its windows are never full-screen covers.
    std::int32_t ownProcessIdentifier = 0;
    // The clock of the frame-rejection back-off.
    UptimeProvider automaticFrameRetryUptimeProvider;
    // The clock of the automatic geometry gate.
    UptimeProvider automaticOwnershipUptimeProvider;
    // The owners of the pauses and of each Desktop's management mode.
    std::shared_ptr<ManagementStateController> managementState;
    std::shared_ptr<DesktopManagementStore> managementStore;
    // Its generation stales undo capture leases.
    std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
    // What restart restore's default providers read: the idle time of
    // the user's input and the launch date of a process.
    std::shared_ptr<InputServices> inputServices;
    std::shared_ptr<ProcessServices> processServices;
    // Presentation currency: the logical WorkArea focus, the presentation
    // side's target checks and the ids of new supersession authorities
    // (the accepted focus is the closure coordinator's, below).
    std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
    std::shared_ptr<const VisibleTargetPresentationChecks> visibleTargetPresentationChecks;
    std::shared_ptr<UuidGenerator> presentationAuthorityIDs;
    // Composition: the runtime the manager makes its own queues on, and
    // the components of other subsystems it is handed (the operation
    // controllers with the explicit gate and the automatic coordinator).
    Runtime& dispatch;
    WorkspaceOperationControllers operationControllers;
    std::shared_ptr<WindowModelClosureFocus> closureFocus;
    std::shared_ptr<FullScreenFocusReturnCoordinator> fullScreenFocusReturn;
    std::shared_ptr<ModelLaunchArbitration> launchArbiter;
    std::shared_ptr<LaunchPresentationContinuations> launchPresentations;
    std::shared_ptr<FocusPresentationShutdown> presentationArbiter;
    std::shared_ptr<ModelSpaceOwnership> spaceOwnership;
};

}  // namespace corvane
