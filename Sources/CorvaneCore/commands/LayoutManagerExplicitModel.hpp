#pragma once

// The layout manager's side of every user command: what each command does
// to the Desktop models and the windows, all or nothing, with one undoable
// step in the gate's slot. It runs inside the explicit-operation gate,
// checks the operation's capability before it commits, moves frames or
// publishes focus, and does its model work on the model queue, entered
// synchronously. One concern per file (LayoutManagerExplicitModel_*.cpp).
//
// Services of subsystems built elsewhere (focus execution, WorkArea
// navigation, the stack reorder commit) are handed in; a command that needs
// one that is absent fails with its "not available" text and changes
// nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/commands/StackHUDMoveRequest.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

class CurrentAppearanceSettings;
class ExplicitLayoutController;
class ActiveWorkAreaLaunchDestinationPublishing;
class DirectionalWorkAreaCommands;
class ExplicitVisibleProfileFocusTransactionStore;
class LayoutModelAccess;
class WorkAreaFocusExecuting;
class PendingFocusedEnrollmentAdoption;
class PendingVisibleSpaceTransfers;
class PreferredWorkAreaVisitFocusing;
class StackReorderLayoutOperations;

class LayoutManagerExplicitModel final : public ExplicitWorkspaceModelAdapter {
public:
    struct Services {
        // Held weakly: the manager holds the gate, which holds this model.
        std::weak_ptr<LayoutModelAccess> layoutManager;
        // The window gap a resize session previews with.
        std::shared_ptr<CurrentAppearanceSettings> appearance;
        // Absent until their subsystems exist: a stack reorder cannot be
        // undone, a visit that adopts no outside focus says focusing is not
        // available, and no Space transfer is ever pending.
        std::shared_ptr<StackReorderLayoutOperations> stackReorder;
        std::shared_ptr<PreferredWorkAreaVisitFocusing> visitFocus;
        std::shared_ptr<const PendingVisibleSpaceTransfers> spaceTransfers;
        // The focus commands need both; without them they say they are not
        // available.
        std::shared_ptr<WorkAreaFocusExecuting> focusExecutor;
        std::shared_ptr<DirectionalWorkAreaCommands> navigation;
        // Where a command aimed at a named Desktop keeps its lease.
        std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> visibleProfileFocusTransactions;
        // Absent until their subsystems exist: then no pending enrollment is
        // taken in first and no launch destination is published after.
        std::shared_ptr<PendingFocusedEnrollmentAdoption> pendingEnrollment;
        std::shared_ptr<ActiveWorkAreaLaunchDestinationPublishing> launchDestinations;
    };

    // The names undo reports the recorded commands by.
    static constexpr const char* kArrangeWindowsUndoName = "Arrange Windows";
    static constexpr const char* kChangeLayoutUndoName = "Change Layout";
    static constexpr const char* kResizeWorkAreaUndoName = "Resize WorkArea";
    // The waits before the three membership checks of a window moved back
    // to its Desktop.
    static constexpr double kMembershipConfirmationWaits[] = {0.0, 0.04, 0.1};
    // The step of one keyboard resize, a fraction of the display.
    static constexpr double kKeyboardResizeStep = 0.01;

    explicit LayoutManagerExplicitModel(Services services);

    std::string explicitFocusNext(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID, const Capability& capability) override;
    std::string explicitFocusPrevious(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID, const Capability& capability) override;
    std::string explicitCycleFocusInActiveWorkArea(StackCycleDirection direction, const Capability& capability) override;
    std::string explicitFocusActive(std::int64_t workAreaID, const Capability& capability) override;
    std::string explicitFocusWorkArea(WorkAreaFocusDirection direction, const Capability& capability) override;
    std::optional<std::string> focusWorkAreaTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) override;
    std::string explicitAssignFocusedWindow(WorkAreaFocusDirection direction, const Capability& capability) override;
    std::optional<std::string> assignFocusedWindowTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) override;
    std::string explicitApplyLayout(const Capability& capability) override;
    std::string explicitUndoLastWindowOperation(const Capability& capability) override;
    int explicitApplyUserAppExclusions(const std::set<std::string>& bundleIdentifiers, const Capability& capability) override;
    DesktopVisitResult explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                                         const Capability& capability) override;
    std::string explicitSetLayout(const std::string& layoutID, const std::optional<std::string>& nativeSpaceID, const Capability& capability) override;
    std::string explicitDeleteLayout(const std::string& layoutID, const Capability& capability) override;
    std::string explicitResizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, const Capability& capability) override;
    ExplicitWorkAreaResizeMemento explicitBeginWorkAreaResize(const std::string& nativeSpaceID, std::int64_t activeWorkAreaID,
                                                              const Capability& capability) override;
    WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                               const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) override;
    WorkAreaResizePreview explicitUpdateWorkAreaResize(WorkAreaFocusDirection direction, double step, WorkAreaResizeAdjustment adjustment,
                                                       const DesktopWorkAreaConfiguration& previewConfiguration, const ExplicitWorkAreaResizeMemento& memento,
                                                       const Capability& capability) override;
    std::string explicitFinishWorkAreaResize(bool commit, const DesktopWorkAreaConfiguration& previewConfiguration,
                                             const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) override;

    // The stack bar: a click on a chip focuses its window, a drop on another
    // WorkArea (of any visible Desktop) moves it there; each one explicit
    // operation of its own through the gate. Their messages.
    std::string selectStackHUDItem(const StackHUDItem& item, std::int64_t workAreaID, const std::optional<std::string>& expectedNativeSpaceID);
    std::string moveStackHUDItem(const StackHUDMoveRequest& request);

    // The Desktop a command names by its key (it must be shown on exactly
    // one display, initialised and managed; the lease proves it later), or
    // the active Desktop without one. On the model queue.
    struct CommandTarget {
        std::shared_ptr<DesktopProfile> profile;
        std::optional<ExplicitUndoTransactionLease> lease;
    };
    CommandTarget explicitCommandTargetProfile(const std::optional<std::string>& nativeSpaceID, const Capability& capability);

    // What an undo needs of the live world: a fresh lease and the live
    // Desktops the record names, or none when the record no longer fits.
    struct UndoTransaction {
        ExplicitUndoTransactionLease lease;
        std::map<std::string, std::shared_ptr<DesktopProfile>> profiles;
    };
    std::optional<UndoTransaction> explicitUndoTransaction(const ExplicitUndoOperation& operation) const;
    // Throws activeSpaceChangedDuringObservation unless the lease still
    // describes the live world.
    void validateExplicitUndoTransaction(const ExplicitUndoTransactionLease& lease) const;

private:
    struct UndoRollbackMaterial;
    // Focus commands: the launch state reset unless told otherwise, one
    // focus transition around the work, finished however the work ends.
    std::string inFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& destinationDescriptor,
                                  const std::function<std::string(FocusTransitionID)>& work);
    std::string cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<std::string>& nativeSpaceID,
                           const Capability& capability);
    WorkAreaFocusExecuting& focusExecutor(const std::string& command) const;
    void adoptPendingFocusedEnrollment(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transition, const Capability& capability) const;
    void publishLaunchDestination(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                  const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) const;
    DirectionalWorkAreaCommands& navigation(const std::string& command) const;
    // On the model queue, changing nothing: a directional command's answer
    // when it finds it has nothing to do, asked before its operation begins.
    std::optional<std::string> answerWithoutActing(const std::string& command,
                                                   const std::function<std::optional<std::string>(const DirectionalWorkAreaCommands&)>& answer);
    LayoutModelAccess& model() const;
    ExplicitLayoutController& gate() const;
    // Both authorities of the capability are still current.
    bool capabilityIsCurrent(const Capability& capability) const;
    void requireCurrentCapability(const Capability& capability) const;
    void storeUndo(std::optional<ExplicitUndoOperation> operation) const;
    int windowGap() const;

    // Apply layout.
    std::string applyLayoutOnModelQueue(const Capability& capability);
    // Undo.
    std::string undoOnModelQueue(const Capability& capability);
    std::string undoStackReorder(const ExplicitUndoOperation& operation, const UndoTransaction& transaction, const NativeSpaceInfo& selected,
                                 const Capability& capability);
    std::string undoLayout(const ExplicitUndoOperation& operation, const UndoTransaction& transaction, const NativeSpaceInfo& selected,
                           const Capability& capability);
    // True when the window shows on exactly the expected Space within the
    // three checks; a failing lease validation throws.
    bool confirmWindowMembership(const ManagedWindow& window, const NativeSpaceInfo& expected, const std::function<void()>& validate) const;
    std::optional<std::map<Uuid, NativeSpaceInfo>> explicitUndoRollbackMembershipExpectations(
        const ExplicitUndoOperation& operation, const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles,
        const ExplicitUndoTransactionLease& lease) const;
    // Commits the layouts to the undo's Desktops; the result the arbiter publishes.
    WorkspaceAutomaticCommitResult<std::monostate> commitUndoLayouts(const std::map<std::string, DesktopProfile::LayoutState>& states,
                                                                    const UndoRollbackMaterial& material) const;
    void rollBackFailedUndo(const UndoRollbackMaterial& material, const Capability& capability);
    void rollbackExplicitUndoFramesIfAuthorized(const UndoRollbackMaterial& material, const Capability& capability);
    void withholdExplicitUndoFrameRollback(const std::string& reason) const;
    // Exclusions.
    int applyUserAppExclusionsOnModelQueue(const std::set<std::string>& bundleIdentifiers, const Capability& capability);
    // WorkArea resize.
    std::string resizeWorkAreaOnModelQueue(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, const Capability& capability);
    ExplicitWorkAreaResizeMemento beginWorkAreaResizeOnModelQueue(const std::string& nativeSpaceID, std::int64_t activeWorkAreaID);
    std::string finishWorkAreaResizeOnModelQueue(bool commit, const DesktopWorkAreaConfiguration& previewConfiguration,
                                                 const ExplicitWorkAreaResizeMemento& memento, const Capability& capability);

    Services services_;
};

}  // namespace corvane
