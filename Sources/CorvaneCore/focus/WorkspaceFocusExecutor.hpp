#pragma once

// The workspace focus executor: it raises, focuses and verifies windows of a
// Desktop inside a focus transition, every effect under the transition's
// owner. Used by the focus model (one window), the explicit focus commands
// (a WorkArea, or the next or previous window of a stack) and the stack bar.
// It throws WindowError::focusNotConfirmed when the system did not confirm
// the focus, a stale-lease DesktopProfileError, or the error of a refused
// effect.
//
// It runs on the model queue, inside a transition its caller began and
// finishes. Effects run under the transition's lease; every wait (for the
// focus request's verdict, for the front order to settle) holds no lock.
// It keeps no state between calls: the verification deadlines, the waiter
// and the clock are fixed at construction.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/commands/WorkAreaFocusExecuting.hpp"
#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/focus/FocusVisualIntentPublishing.hpp"
#include "CorvaneCore/focus/StackCycleFocusResult.hpp"
#include "CorvaneCore/focus/WorkAreaFocusResult.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutionModel.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class AccessibilityWindowReaders;
class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class WindowError;

class WorkspaceFocusExecutor : public WorkAreaFocusExecuting {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    // Runs one focus effect; may throw to stop the execution.
    using EffectRunner = std::function<void(const std::function<void()>& effect)>;

    struct FocusRequest {
        Snapshots snapshots;
        std::string context;
        WindowFocusRestoration restoration = WindowFocusRestoration::desktopVisit;
        FocusPresentationKind presentationKind = FocusPresentationKind::workAreaFocus;
        bool publishesPresentation = true;
        bool requiresActionableTarget = true;
        bool forcesFocusEffect = false;
        bool allowsCorrectionEffect = true;
        EffectRunner executeEffect;
    };

    using Waiter = std::function<void(double seconds)>;
    using UptimeProvider = std::function<double()>;
    // How long the Accessibility controller's verdict on one focus request is awaited.
    static constexpr double kFocusRequestTimeout = 0.5;

    // Keeps the finite, non-negative deadlines in ascending order. Messages
    // name a window with the title `windowReaders` reads from it then.
    WorkspaceFocusExecutor(std::vector<double> deadlines, Waiter waiter, UptimeProvider uptimeProvider,
                           const AccessibilityWindowReaders& windowReaders);
    virtual ~WorkspaceFocusExecutor() = default;
    WorkspaceFocusExecutor(const WorkspaceFocusExecutor&) = delete;
    WorkspaceFocusExecutor& operator=(const WorkspaceFocusExecutor&) = delete;

    const FocusVerificationPacing& pacing() const { return pacing_; }
    // The structural redraw after an empty WorkArea was selected; none: nothing is redrawn.
    using StructuralPublication = std::function<void(const DesktopProfile&, const Snapshots&, FocusTransitionID)>;
    void setStructuralPublication(StructuralPublication publication) { structuralPublication_ = std::move(publication); }
    // Where a stack cycle marks its target's chip before the focus; none: nothing is marked.
    // Held weakly: the publishers reach the layout manager that holds this executor.
    void setFocusVisualIntentPublishing(std::weak_ptr<FocusVisualIntentPublishing> publishing) { focusVisualIntents_ = std::move(publishing); }

    // The same operations against any model; the layout manager's forms below wrap it.
    void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, const FocusRequest& request,
                      FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    WorkAreaFocusResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                    WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    StackCycleFocusResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                     const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                     WorkspaceFocusExecutionModel& model) const;
    // A closed window's successor gets focus in its WorkArea, the collateral
    // front windows (the caller's, of other WorkAreas) kept in front, all of
    // it verified. Commits nothing: the model is as before on every exit and
    // the caller commits. Throws WindowClosureFailure with its code, a stale
    // lease's error or focusTransitionSuperseded.
    void executeWorkAreaReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                    const Windows& collateralFrontWindows, const Windows& prevalidatedCollateralFrontWindows,
                                    FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;

    // Raises and focuses the window of the profile; returns once focus is
    // confirmed, throws otherwise.
    virtual void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, const FocusRequest& request,
                              FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, LayoutModelAccess& model);
    // The WorkArea's front window (WorkAreaFocusExecuting).
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                              WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) override;
    // On the model queue, inside the closure transaction's focus transition.
    virtual void executeWorkAreaReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                            std::int64_t workAreaID, const Windows& collateralFrontWindows,
                                            const Windows& prevalidatedCollateralFrontWindows, FocusTransitionID transactionID,
                                            const FocusTransitionOwnerMode& owner, LayoutModelAccess& model);
    // A stack cycle (WorkAreaFocusExecuting).
    WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                             const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                             const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) override;

protected:
    // For test doubles that answer every call themselves.
    WorkspaceFocusExecutor() = default;

private:
    // How messages and log lines name the window: with the title it shows
    // now, which its record may no longer keep.
    std::string shownName(const ManagedWindow& window) const;
    WindowError focusNotConfirmed(const ManagedWindow& window) const;
    // Checks the transition's lease on the active Desktop and finds the
    // WorkArea on its active layer; throws when either fails.
    static std::shared_ptr<WorkArea> leasedActiveWorkArea(std::int64_t workAreaID, const DesktopProfile& profile,
                                                          FocusTransitionID transactionID, WorkspaceFocusExecutionModel& model);
    // The effect under the lease (or the caller's wrapper); false when it did not run.
    bool runFocusEffect(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const WindowFocusPreservationPlan& plan,
                        const FocusRequest& request, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                        WorkspaceFocusExecutionModel& model, WindowFocusAttempt& attempt) const;
    void correctFrontOrderOnce(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const FocusRequest& request,
                               const FocusZOrderDelta& remaining, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                               WorkspaceFocusExecutionModel& model) const;
    WorkAreaFocusResult selectEmptyWorkArea(std::int64_t workAreaID, const WorkArea& workArea, const std::shared_ptr<DesktopProfile>& profile,
                                            const WorkspaceFocusExecutionSnapshot& memento, const Snapshots& snapshots, FocusTransitionID transactionID,
                                            const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    void placeTargetFrame(const std::shared_ptr<ManagedWindow>& target, const WorkArea& workArea, const std::shared_ptr<DesktopProfile>& profile,
                          FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    // The contexts name the frame rollback and the reconciliation.
    struct FocusRollbackContexts {
        std::string frames;
        std::string reconciliation;
    };
    // The target closed while its focus waited: the window's closure owns
    // the aftermath (its WorkArea's successor takes the keyboard), so the
    // model is left as it was, with no frame to restore and no adoption of
    // the window manager's fallback pick.
    [[noreturn]] void abandonFocusOfClosedTarget(const ManagedWindow& target, const std::shared_ptr<DesktopProfile>& profile,
                                                 const WorkspaceFocusExecutionSnapshot& memento, FocusTransitionID transactionID,
                                                 WorkspaceFocusExecutionModel& model) const;
    [[noreturn]] void rollBackWorkAreaFocus(std::exception_ptr error, const std::shared_ptr<DesktopProfile>& profile,
                                            const WorkspaceFocusExecutionSnapshot& memento, const CapturedWindowFrames& frames,
                                            FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model,
                                            const FocusRollbackContexts& contexts) const;
    // Focusing one window of a WorkArea, shared by focusing the WorkArea
    // and cycling its stack: placing and focusing it (a failure rolls back
    // and rethrows), then the staged commit with its highlight (a refusal
    // puts the memento back and throws focusTransitionSuperseded).
    struct WindowInWorkAreaFocus {
        std::string context;
        WindowFocusRestoration restoration = WindowFocusRestoration::onApplicationActivation;
        FocusPresentationKind presentationKind = FocusPresentationKind::workAreaFocus;
        FocusRollbackContexts rollback;
    };
    struct CommittedWindowFocus {
        FocusedWindowLocation location;
        VerifiedFocusCommitOutcome outcome = VerifiedFocusCommitOutcome::exactObservationRejected;
    };
    void placeAndFocusWindow(const std::shared_ptr<ManagedWindow>& target, const WorkArea& workArea, const std::shared_ptr<DesktopProfile>& profile,
                             const WorkspaceFocusExecutionSnapshot& memento, const CapturedWindowFrames& frames, const Snapshots& snapshots,
                             const WindowInWorkAreaFocus& focus, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                             WorkspaceFocusExecutionModel& model) const;
    CommittedWindowFocus commitWindowFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                           const WorkspaceFocusExecutionSnapshot& memento, const Snapshots& snapshots,
                                           FocusPresentationKind presentationKind, FocusTransitionID transactionID,
                                           const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    // Stack cycling's steps.
    void adoptObservedFocus(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, WorkspaceFocusExecutionModel& model) const;
    // WorkArea return focus's steps.
    struct ReturnFocusCollateral {
        // Found in front by the caller: checked again for liveness only.
        Windows prevalidated;
        // Front windows of other WorkAreas of this Desktop.
        Windows placed;
    };
    std::shared_ptr<WorkArea> returnFocusWorkArea(const std::shared_ptr<ManagedWindow>& target, const DesktopProfile& profile, std::int64_t workAreaID,
                                                  WorkspaceFocusExecutionModel& model) const;
    ReturnFocusCollateral returnFocusCollateral(const std::shared_ptr<ManagedWindow>& target, const DesktopProfile& profile, std::int64_t workAreaID,
                                                const Windows& collateralFrontWindows, const Windows& prevalidatedCollateralFrontWindows,
                                                WorkspaceFocusExecutionModel& model) const;
    void focusReturnTarget(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile, const WorkArea& workArea,
                           const ReturnFocusCollateral& collateral, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                           WorkspaceFocusExecutionModel& model) const;
    void verifyReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                           const ReturnFocusCollateral& collateral, FocusTransitionID transactionID, WorkspaceFocusExecutionModel& model) const;
    Windows collateralFrontRepairs(const DesktopProfile& profile, const ReturnFocusCollateral& collateral, WorkspaceFocusExecutionModel& model) const;
    int chooseStackCycleTarget(std::int64_t workAreaID, const WorkArea& workArea, StackCycleDirection direction,
                               const std::optional<Uuid>& targetTrackingID, const std::vector<int>& candidates) const;

    FocusVerificationPacing pacing_{};
    // None only in test doubles that answer every call themselves; their
    // windows are named by the titles their records keep.
    const AccessibilityWindowReaders* windowReaders_ = nullptr;
    StructuralPublication structuralPublication_;
    std::weak_ptr<FocusVisualIntentPublishing> focusVisualIntents_;
};

}  // namespace corvane
