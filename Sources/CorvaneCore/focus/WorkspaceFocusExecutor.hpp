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
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/focus/WorkAreaFocusResult.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutionModel.hpp"
#include "CorvaneCore/presentation/FocusPresentationKind.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class LayoutManager;
class ManagedWindow;

// The executor's message and the window it verified as focused, if any.
struct WorkspaceFocusExecutionResult {
    std::string message;
    std::shared_ptr<ManagedWindow> verifiedFocusedWindow;
    // Only the WorkArea was selected: it shows no window.
    bool emptyWorkAreaSelected = false;
};

class WorkspaceFocusExecutor {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;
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

    // Keeps the finite, non-negative deadlines in ascending order.
    WorkspaceFocusExecutor(std::vector<double> deadlines, Waiter waiter, UptimeProvider uptimeProvider);
    virtual ~WorkspaceFocusExecutor() = default;
    WorkspaceFocusExecutor(const WorkspaceFocusExecutor&) = delete;
    WorkspaceFocusExecutor& operator=(const WorkspaceFocusExecutor&) = delete;

    const FocusVerificationPacing& pacing() const { return pacing_; }
    // The structural redraw after an empty WorkArea was selected; none: nothing is redrawn.
    using StructuralPublication = std::function<void(const DesktopProfile&, const Snapshots&, FocusTransitionID)>;
    void setStructuralPublication(StructuralPublication publication) { structuralPublication_ = std::move(publication); }

    // The same operations against any model; the layout manager's forms below wrap it.
    void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, const FocusRequest& request,
                      FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;
    WorkAreaFocusResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                    WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const;

    // Raises and focuses the window of the profile; returns once focus is
    // confirmed, throws otherwise.
    virtual void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, const FocusRequest& request,
                              FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, LayoutManager& model);
    // On the model queue: the WorkArea's front window, or only the
    // WorkArea's selection when it shows no window.
    virtual WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                      WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, LayoutManager& model);
    // On the model queue. Next after the current window wraps to the first,
    // previous to the last; with a target that window is focused instead.
    // Not built yet: it says so.
    virtual WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                                     const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const FocusTransitionOwnerMode& owner, LayoutManager& model);

protected:
    // For test doubles that answer every call themselves.
    WorkspaceFocusExecutor() = default;

private:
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
    [[noreturn]] void rollBackWorkAreaFocus(std::exception_ptr error, const std::shared_ptr<DesktopProfile>& profile,
                                            const WorkspaceFocusExecutionSnapshot& memento, const CapturedWindowFrames& frames,
                                            FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                            WorkspaceFocusExecutionModel& model) const;

    FocusVerificationPacing pacing_{};
    StructuralPublication structuralPublication_;
};

}  // namespace corvane
