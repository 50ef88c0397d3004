#pragma once

// What a change of the active native Space and an outside activation mean
// for the model and for focus, and the visit of the active Desktop: the
// Space seen at the last handled change, and the queue the visit after a
// change and the same-Desktop adoption run on. All on the main thread
// unless said otherwise.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class CapturedWindowFrames;
class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class WorkArea;
struct ExplicitWorkspaceOperationCapability;
struct ExternalActivationIntent;
struct LayoutModelCollaborators;
struct WindowClosureExplicitCompensationLease;
struct WindowClosureExplicitEffectLease;

class LayoutManagerSpaceChanges : public DesktopVisitOperations {
public:
    using SpaceChangeCallback = std::function<void(bool)>;

    // Takes the Space selected now as the one the first handled change leaves.
    explicit LayoutManagerSpaceChanges(LayoutModelAccess& model);

    // Returns before the visit runs. Neither callback is called once a newer
    // focus transition superseded this change, except for a change back from
    // full screen that a focus return owns: its callbacks are then called
    // once each, with false.
    void handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& externalIntent, SpaceChangeCallback onReconciled,
                                    SpaceChangeCallback onCompleted);
    // The Space seen at the last handled change (at construction at first).
    std::optional<std::string> lastObservedSpaceDescriptor() const;
    std::optional<NativeSpaceInfo> lastObservedSpaceInfo() const;
    // A change that one of the user's own Desktop shortcuts caused is taken
    // in by that shortcut's focus route, not visited: the Space it showed
    // is the one the next change leaves.
    void takeInChangeOfDesktopShortcut(const std::optional<NativeSpaceInfo>& shown) { replaceLastObservedSpace(shown); }
    // Outside activations.
    void handleExternalActivationIntent(const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled);
    // Returns the wait's transition; none (id 0) when the activation is the
    // echo of a closure's focus change of the same process, which the
    // closure's own focus work carries.
    FocusTransitionID beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent);
    void finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID id);
    FocusTransitionID beginDeferredExternalActivationSpaceChange();
    void expireDeferredExternalActivationSpaceChange(FocusTransitionID id, SpaceChangeCallback onReconciled);
    // Visits the active Desktop inside a focus transition of its own, which
    // ends whether the visit succeeded or threw.
    std::string visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent);
    // Where the visit after a change and the same-Desktop adoption run (any
    // thread). A visit holds the model while it runs: the quit lets the
    // visits it met end before it releases the model, lest the last of them
    // release it on this queue, under what the main thread tears down next.
    const std::shared_ptr<DispatchQueue>& visitQueue() const { return spaceVisitQueue_; }

    // The visible Desktop, on the model queue.
    //
    // Re-applies every WorkArea frame of the visited Desktop while the
    // visit's focus transition is the current one; on failure the stacks
    // come back, and the frames too unless a newer transition or Space
    // change now owns the windows.
    LayoutApplicationReport refreshVisibleLayoutOnVisitTransactionally(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                                       const ExplicitWorkspaceOperationCapability& capability) override;
    // Asks for an automatic update when the Desktop is the selected Space.
    void scheduleLayoutStabilization(const DesktopProfile& profile) override;
    // Throws activeSpaceChangedDuringObservation unless the Desktop is
    // shown on the expected Space's display and management may act there.
    void validateVisibleSpaceLease(const DesktopProfile& profile, const NativeSpaceInfo& expectedSpace,
                                   const std::optional<std::string>& ignoringSafetyPauseSource) const;
    // Shown only for a WorkArea of the active Desktop.
    void publishWorkspaceNotice(const std::string& message, const WorkArea& workArea, const DesktopProfile& profile) override;
    // For the focused-window moves too.
    void compensateVisitRefresh(const WindowClosureExplicitCompensationLease& compensation, const CapturedWindowFrames& frames,
                                FocusTransitionID transactionID, const std::string& rollbackContext = "Space visit rollback") override;
    void writeWhileVisitIsCurrent(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                  const WindowClosureExplicitEffectLease& effectLease,
                                  std::optional<WindowClosureExplicitCompensationLease>& compensation, const std::function<void()>& write) override;

private:
    void replaceLastObservedSpace(const std::optional<NativeSpaceInfo>& space);
    void takeInActiveSpaceChange(const std::optional<ExternalActivationIntent>& externalIntent, SpaceChangeCallback onReconciled,
                                 SpaceChangeCallback onCompleted);
    // A change that is the arrival of the user's running WorkArea step on
    // the Desktop it carries the keyboard to (another monitor's) is taken
    // in once that step has ended: the step focuses and commits the window
    // it reached, and the visit then finds it as that Desktop's front,
    // instead of superseding the step. After `kArrivingStepChecks` checks
    // the change is taken in whatever the step does. True when deferred.
    bool deferBehindArrivingStep(const std::optional<NativeSpaceInfo>& destination, SpaceChangeCallback& onReconciled,
                                 SpaceChangeCallback& onCompleted, int checksLeft);
    void handleActiveSpaceDidChangeAfterStep(SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted, int checksLeft);
    static constexpr int kArrivingStepChecks = 50;
    static constexpr double kArrivingStepCheckInterval = 0.02;
    void runUnmanagedSpaceChange(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                                 const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted);
    // True when the full-screen return took the change over.
    bool offerFullScreenReturn(const std::optional<NativeSpaceInfo>& previous, const std::optional<NativeSpaceInfo>& destination,
                               FocusTransitionID transition, const SpaceChangeCallback& onReconciled, const SpaceChangeCallback& onCompleted);
    // `staysOnDesktop`: the Desktop shown before the change is still the one
    // shown (a window entered, left or closed in full screen).
    void visitAfterSpaceChange(FocusTransitionID transition, const std::optional<ExternalActivationIntent>& externalIntent,
                               const std::optional<std::string>& destinationDescriptor, bool staysOnDesktop, SpaceChangeCallback onReconciled,
                               SpaceChangeCallback onCompleted);
    // The quit or the model's own shutdown has begun (any thread): work it
    // ends meanwhile failed through no fault of the user's.
    bool quitHasBegun() const;
    // A visit of the Desktop that stayed shown, while closure work owns its
    // focus, is not run: the closure gives the keyboard to the closed
    // window's successor, and the visit, an explicit operation, would end
    // that closure work before it could.
    bool visitGivesWayToClosure(FocusTransitionID transition, const std::optional<ExternalActivationIntent>& externalIntent,
                                const std::optional<std::string>& destinationDescriptor, bool staysOnDesktop) const;
    // True (and traced) when the activation is the echo of closure focus
    // work of the same process: its transition running now, or its plan.
    bool withholdClosureOwnedEcho(const ExternalActivationIntent& intent) const;
    // True (and traced) when the activation was routed before the focused
    // window of its process closed, which closure work now handles.
    bool withholdActivationOlderThanClosure(const ExternalActivationIntent& intent) const;
    // Either of the two above.
    bool withholdForClosure(const ExternalActivationIntent& intent) const;
    void adoptSameDesktopActivation(FocusTransitionID transition, const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    struct LastObservedSpace {
        std::optional<std::string> descriptor;
        std::optional<NativeSpaceInfo> info;
    };
    StateLocked<LastObservedSpace> lastObservedSpace_{LastObservedSpace{}, "layout-manager.last-observed-space"};
    // The visit after a Space change and the same-Desktop adoption run here.
    std::shared_ptr<DispatchQueue> spaceVisitQueue_;
};

}  // namespace corvane
