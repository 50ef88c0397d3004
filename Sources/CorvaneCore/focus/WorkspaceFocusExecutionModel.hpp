#pragma once

// The layout manager as the focus executor sees it: lease and transition
// checks, window-server rows and the system's focus, front-window planning,
// the Accessibility controller's focus effects, presentation, and the model
// transaction of a WorkArea focus (memento, frame write and rollback,
// staged commits, reconciliation after a failure). The production form is
// LayoutManagerFocusExecutionModel; tests script it.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/FocusZOrderDelta.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/VerifiedFocusCommitOutcome.hpp"
#include "CorvaneCore/layout/WorkspaceFocusExecutionSnapshot.hpp"
#include "CorvaneCore/model/WindowFocusAttempt.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFocusPreservationPlan.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class AppLog;
class DesktopProfile;
class ManagedWindow;
class WorkArea;

// How the front order of a focus change is checked: the deadlines after
// the check starts, and the waiter and clock that pace them.
struct FocusVerificationPacing {
    std::vector<double> deadlines;
    std::function<void(double seconds)> waiter;
    std::function<double()> uptimeProvider;
};

class WorkspaceFocusExecutionModel {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    // Runs one write; may throw to stop it.
    using EffectRunner = std::function<void(const std::function<void()>& write)>;

    virtual ~WorkspaceFocusExecutionModel() = default;

    virtual const AppLog& log() const = 0;

    // Leases and the transition.
    virtual void validateActiveSpaceLease(const DesktopProfile& profile, FocusTransitionID transactionID) = 0;
    // Throws focusTransitionSuperseded unless the transition is current.
    virtual void validateFocusTransition(FocusTransitionID transactionID) = 0;
    // Moves the transition's phase forward; false when refused.
    virtual bool advanceFocusTransition(FocusTransitionID transactionID, FocusTransitionPhase phase) = 0;
    virtual void updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) = 0;
    virtual void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;
    virtual void withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                 const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;

    // What the system shows.
    virtual Snapshots currentSnapshots() = 0;
    // None when no window has focus or it cannot be read.
    virtual std::shared_ptr<ManagedWindow> focusedWindow() = 0;
    virtual std::optional<std::int32_t> frontmostApplicationPID() = 0;
    virtual void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                const Snapshots& snapshots) = 0;
    // With every window of the profile as visibility candidates.
    virtual bool isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) = 0;
    virtual bool isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked,
                                         const DesktopProfile& profile, const Snapshots& snapshots) = 0;

    // Front-window planning and the convergence wait.
    virtual Windows frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>& focusing, const DesktopProfile& profile, const Snapshots& snapshots,
                                           WindowFocusRestoration restoration, bool applicationActivationRequired) = 0;
    virtual bool targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                   const Snapshots& snapshots) = 0;
    virtual std::optional<FocusedWindowLocation> workAreaLocation(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots) = 0;
    // Checks once without deadlines; otherwise checks, then waits for each
    // deadline in turn until nothing is left, re-validating the lease.
    virtual FocusZOrderDelta awaitFocusZOrderConvergence(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                         WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                         const FocusVerificationPacing& pacing) = 0;

    // A Desktop visit yields to the user's click on another window of that
    // Desktop, which gets the keyboard back; true when it yielded. A click
    // seen only later is looked for again once the input made so far has
    // been seen.
    virtual bool visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>& target, FocusTransitionID transactionID) = 0;
    // Whether a visit's failed wait ended because it gave way to such a choice.
    virtual bool visitYieldedToUserChoice(FocusTransitionID transactionID) = 0;
    // The Accessibility controller's focus effects, run under a lease.
    virtual void rememberFocusTarget(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                                     WindowFocusRestoration restoration, FocusTransitionID transactionID) = 0;
    virtual WindowFocusAttempt focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                                     WindowFocusRestoration restoration, FocusTransitionID transactionID) = 0;
    // Outside every lock: the verdict on the latest request, at most `timeout` seconds.
    virtual bool waitForFocusTransition(FocusTransitionID transactionID, double timeout) = 0;

    // Presentation; each answers false or does nothing without a publisher.
    virtual bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                             FocusTransitionID transactionID, FocusPresentationKind kind) = 0;
    virtual void publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                  const Snapshots& snapshots, const DesktopProfile& profile, FocusTransitionID transactionID,
                                                  FocusPresentationKind kind) = 0;
    virtual void publishStructuralPresentation(const DesktopProfile& profile, const Snapshots& snapshots, FocusTransitionID transactionID) = 0;

    // The model transaction of a WorkArea focus.
    virtual WorkspaceFocusExecutionSnapshot captureFocusExecutionSnapshot(const DesktopProfile& profile) = 0;
    // Puts the model and its unpublished revision back.
    virtual void restoreFocusExecutionSnapshot(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) = 0;
    virtual void refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots,
                                                 FocusTransitionID transactionID) = 0;
    // Reconciles the profile's tracked windows with the window server (its
    // numbers bound from these rows), no revision published.
    virtual void reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots) = 0;
    virtual std::vector<int> currentDesktopWindowIndices(const WorkArea& workArea, const DesktopProfile& profile, const Snapshots& snapshots) = 0;
    virtual std::string currentDesktopExclusionSummary(const WorkArea& workArea, const DesktopProfile& profile, const Snapshots& snapshots) = 0;
    virtual Rect workAreaFrame(const WorkArea& workArea, const DesktopProfile& profile) = 0;
    virtual CapturedWindowFrames captureFrames(const Windows& windows) = 0;
    // Writes the WorkArea's frame to its front window (the forced one when
    // given) through the runner; throws the write's error.
    virtual void applyActiveWindowOnly(const WorkArea& workArea, const std::shared_ptr<ManagedWindow>& forcingCurrentWindow, const DesktopProfile& profile,
                                       FocusTransitionID transactionID, const EffectRunner& executeEffect) = 0;
    virtual bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) = 0;
    // True when the refusal confirms a constraint.
    virtual bool recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error) = 0;
    virtual void clearAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) = 0;
    // True when the window stays at its confirmed constrained frame and may
    // still be focused; never throws.
    virtual bool preserveConfirmedFocusConstraint(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                                  const DesktopProfile& profile, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner) = 0;
    virtual bool commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                            const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) = 0;
    virtual VerifiedFocusCommitOutcome commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                                 const std::shared_ptr<DesktopProfile>& profile,
                                                                 const WorkspaceFocusExecutionSnapshot& source, const FocusTransitionOwnerMode& owner,
                                                                 FocusTransitionID transactionID) = 0;
    virtual bool focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) = 0;
    // Writes the frames back; failures are logged, never thrown.
    virtual void restoreFrames(const CapturedWindowFrames& frames, const std::string& context) = 0;
    virtual void reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                             const std::string& context, const FocusTransitionOwnerMode& owner) = 0;

    // Stack cycling: the observed focus adopted without a revision, parked
    // stack windows, and the provisional highlight of the target's chip.
    virtual std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile) = 0;
    // Updates selection and activation, publishes nothing; true when the model changed.
    virtual bool commitFocusUnpublished(const ManagedWindow& window, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile) = 0;
    virtual void commitAcceptedFocusClearUnpublished(const std::shared_ptr<DesktopProfile>& profile) = 0;
    virtual std::vector<int> parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) = 0;
    // True when the window came back; its cover holds until the finish.
    virtual bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                          const DesktopProfile& profile) = 0;
    virtual void finishParkedStackWindowRestore() = 0;
    virtual bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile, FocusTransitionID transactionID) = 0;

    // WorkArea return focus: the successor's and the collateral windows'
    // checks, and every Desktop's registry for where a window is held now.
    virtual WindowLiveness liveness(const ManagedWindow& window) = 0;
    virtual bool isManageable(const std::shared_ptr<ManagedWindow>& window) = 0;
    // The window's placement in the profile's active layer; none when it is not held there.
    virtual std::optional<WindowPlacement> activeLayerPlacement(const Uuid& trackingID, const DesktopProfile& profile) = 0;
    virtual std::vector<std::shared_ptr<DesktopProfile>> desktopProfiles() = 0;
    // False only when the window provably stands in front of every other
    // visible window of its WorkArea.
    virtual bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const WorkArea& workArea, const std::vector<int>& visibleIndices,
                                             const Snapshots& snapshots) = 0;
};

}  // namespace corvane
