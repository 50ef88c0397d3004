/*
 * Adapts a LayoutModelAccess to the WorkspaceFocusExecutionModel interface, so that a focus change
 * can be run against the interface alone. Each public operation is an override and receives the
 * profile, snapshots and owner it works on as arguments; the transaction ID ties together the
 * calls that belong to one focus change. The object keeps no progress of its own: it holds the
 * manager, a callback for structural publication and a publisher of visual intents, and the last
 * two may be absent. State captured as a WorkspaceFocusExecutionSnapshot is handed back later,
 * either to restore it or as the source of a staged commit.
 */
#pragma once

// The layout manager as the focus executor's model: each operation is the
// manager's own, or that of the component the manager holds (the
// Accessibility controller, the layout applier, the transition controller,
// the Desktop tracking, the presentation publishers). The front-order wait
// is built here from the manager's planning, paced by the executor.

#include "CorvaneCore/focus/FocusVisualIntentPublishing.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutionModel.hpp"

namespace corvane {

// Only a reference is held here, so the declaration is enough and users of this header are spared
// the manager's own includes.
class LayoutModelAccess;

// The manager is bound by reference for the whole life of the object, so it must outlive the
// adapter, and an adapter can't be assigned over to serve another manager.
class LayoutManagerFocusExecutionModel : public WorkspaceFocusExecutionModel {
public:
    using StructuralPublication = std::function<void(const DesktopProfile&, const Snapshots&, FocusTransitionID)>;

    // Both trailing arguments may be left out. The callback is then an empty std::function, which
    // throws std::bad_function_call when invoked, and the publisher is null, so each has to be
    // tested before use.
    LayoutManagerFocusExecutionModel(LayoutModelAccess& manager, StructuralPublication structuralPublication = {},
                                     std::shared_ptr<FocusVisualIntentPublishing> focusVisualIntents = nullptr)
        : manager_(manager), structuralPublication_(std::move(structuralPublication)), focusVisualIntents_(std::move(focusVisualIntents)) {}

    const AppLog& log() const override;
    void validateActiveSpaceLease(const DesktopProfile& profile, FocusTransitionID transactionID) override;
    void validateFocusTransition(FocusTransitionID transactionID) override;
    bool advanceFocusTransition(FocusTransitionID transactionID, FocusTransitionPhase phase) override;
    void updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) override;
    // The protected work comes in as a callback instead of a begin and end pair, so the caller
    // can't forget to give the lease back. The IDs are strings of the kind nativeSpaceID()
    // returns, which is what the failure reconciliation passes for its one Desktop.
    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, const std::set<std::string>& affectedProfileIDs,
                                  const std::function<void()>& operation) override;
    void withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                         const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;

    // Returned by value and then passed by reference to the questions below, so that one listing
    // can answer several of them and the answers agree with each other.
    Snapshots currentSnapshots() override;
    std::shared_ptr<ManagedWindow> focusedWindow() override;
    std::optional<std::int32_t> frontmostApplicationPID() override;
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) override;
    bool isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) override;
    // The observed window and the tracked one may be different objects for the same window, so
    // comparing the two pointers would not be enough.
    bool isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                                 const Snapshots& snapshots) override;

    // The location code keeps at most one front window for each WorkArea other than the focused
    // one. A true applicationActivationRequired widens the result: a WorkArea that shows a window
    // of the focused process then keeps its front even if the order is already right.
    Windows frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>& focusing, const DesktopProfile& profile, const Snapshots& snapshots,
                                   WindowFocusRestoration restoration, bool applicationActivationRequired) override;
    // The location code also answers true for a window that it can't place in a stack or that
    // isn't among the visible ones, so true doesn't prove that another window lies in front.
    bool targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) override;
    // The index in the result is a position in that WorkArea's stack and is valid only while the
    // stack stays unchanged.
    std::optional<FocusedWindowLocation> workAreaLocation(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots) override;
    // Takes no snapshots, unlike the questions above: a listing taken before the wait could never
    // show the order changing.
    FocusZOrderDelta awaitFocusZOrderConvergence(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                 WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                 const FocusVerificationPacing& pacing) override;

    bool visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>& target, FocusTransitionID transactionID) override;
    bool visitYieldedToUserChoice(FocusTransitionID transactionID) override;
    void rememberFocusTarget(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                             WindowFocusRestoration restoration, FocusTransitionID transactionID) override;
    WindowFocusAttempt focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation, WindowFocusRestoration restoration,
                             FocusTransitionID transactionID) override;
    bool waitForFocusTransition(FocusTransitionID transactionID, double timeout) override;

    bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                     FocusTransitionID transactionID, FocusPresentationKind kind) override;
    void publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location, const Snapshots& snapshots,
                                          const DesktopProfile& profile, FocusTransitionID transactionID, FocusPresentationKind kind) override;
    void publishStructuralPresentation(const DesktopProfile& profile, const Snapshots& snapshots, FocusTransitionID transactionID) override;

    // Taken before the profile is changed, as the state that a restore or a staged commit is later
    // measured against.
    WorkspaceFocusExecutionSnapshot captureFocusExecutionSnapshot(const DesktopProfile& profile) override;
    // The profile is a mutable reference because the captured state is written back into it.
    void restoreFocusExecutionSnapshot(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) override;
    void refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots, FocusTransitionID transactionID) override;
    void reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots) override;
    std::vector<int> currentDesktopWindowIndices(const WorkArea& workArea, const DesktopProfile& profile, const Snapshots& snapshots) override;
    std::string currentDesktopExclusionSummary(const WorkArea& workArea, const DesktopProfile& profile, const Snapshots& snapshots) override;
    Rect workAreaFrame(const WorkArea& workArea, const DesktopProfile& profile) override;
    CapturedWindowFrames captureFrames(const Windows& windows) override;
    void applyActiveWindowOnly(const WorkArea& workArea, const std::shared_ptr<ManagedWindow>& forcingCurrentWindow, const DesktopProfile& profile,
                               FocusTransitionID transactionID, const EffectRunner& executeEffect) override;
    bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) override;
    // The error travels as an exception_ptr, so its concrete type survives the call and can be
    // examined by rethrowing it.
    bool recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error) override;
    void clearAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) override;
    bool preserveConfirmedFocusConstraint(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error, const DesktopProfile& profile,
                                          FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner) override;
    bool commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                    const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) override;
    // The outcome is richer than a bool. The failure reconciliation counts every value except
    // exactObservationRejected of this type as a commit, so callers should test for the rejection
    // rather than for one success value.
    VerifiedFocusCommitOutcome commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                         const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                                         const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) override;
    bool focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) override;
    void restoreFrames(const CapturedWindowFrames& frames, const std::string& context) override;
    // Does nothing once another transition has become current, so a late failure can't overwrite
    // the focus of a newer one.
    void reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const std::string& context, const FocusTransitionOwnerMode& owner) override;

    // Needs no snapshots because the location code reads the system focus and a listing of its
    // own. It may also refresh the metadata of the tracked window it finds.
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile) override;
    bool commitFocusUnpublished(const ManagedWindow& window, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile) override;
    void commitAcceptedFocusClearUnpublished(const std::shared_ptr<DesktopProfile>& profile) override;
    std::vector<int> parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) override;
    bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                  const DesktopProfile& profile) override;
    void finishParkedStackWindowRestore() override;
    bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile, FocusTransitionID transactionID) override;

    WindowLiveness liveness(const ManagedWindow& window) override;
    bool isManageable(const std::shared_ptr<ManagedWindow>& window) override;
    std::optional<WindowPlacement> activeLayerPlacement(const Uuid& trackingID, const DesktopProfile& profile) override;
    std::vector<std::shared_ptr<DesktopProfile>> desktopProfiles() override;
    // The indices refer to the WorkArea's stack and must come from the same state of it. With
    // fewer than two of them the answer is false, since no other visible window of the stack can
    // be in front.
    bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const WorkArea& workArea, const std::vector<int>& visibleIndices,
                                     const Snapshots& snapshots) override;

private:
    // Takes no snapshots, like the wait, and yields the same FocusZOrderDelta type.
    FocusZOrderDelta frontOrderDelta(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, WindowFocusRestoration restoration);

    // Not owned.
    LayoutModelAccess& manager_;
    // Empty when the constructor was given no callback.
    StructuralPublication structuralPublication_;
    // Shared with whoever supplied it, and null when there is no publisher.
    std::shared_ptr<FocusVisualIntentPublishing> focusVisualIntents_;
};

}  // namespace corvane
