#pragma once

// Directional WorkArea navigation across every visible Desktop and display:
// focusing the nearest WorkArea in a direction (an empty one takes the
// logical WorkArea focus), with the anchor the next step starts from. Runs
// on the model queue inside the focus transition its caller began.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/DirectionalWorkAreaCommands.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/DirectionalVisibleTopology.hpp"
#include "CorvaneCore/navigation/DirectionalWindowMoveSource.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class ActiveWorkAreaLaunchDestinationPublishing;
class ConfiguredDesktopShortcutTransactionStore;
class DesktopProfile;
class DirectionalIntent;
class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class PendingFocusedEnrollmentAdoption;
class WorkAreaNavigationAnchorStore;
struct WorkAreaNavigationAnchor;
class WorkspaceFocusExecutor;
struct LogicalWorkAreaFocus;
struct NativeSpaceSnapshot;
// Moving windows across visible WorkAreas.
class FocusedWindowAssignment;
class VisibleWorkAreaMoveLeaseCurrency;
class VisibleWorkAreaMoveTransactionStore;
struct NativeWindowIdentity;
struct VisibleDesktopTargetEvidence;
struct VisibleWorkAreaMoveTransactionLease;

// The visible-topology test: at least one current Space, one per display
// (identifiers ignoring case), and no Space key twice.
class VisibleWorkAreaTopology final : public DirectionalVisibleTopology {
public:
    bool validDirectionalVisibleTopology(const NativeSpaceSnapshot& snapshot) const override;
};

class CrossDisplayWorkAreaNavigation final : public DirectionalWorkAreaCommands {
public:
    struct Services {
        // Held weakly: the layout manager reaches this through its explicit
        // model, so a strong hold would keep both alive for ever.
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<DirectionalIntent> intent;
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus;
        std::shared_ptr<WorkAreaNavigationAnchorStore> anchor;
        std::shared_ptr<WorkspaceFocusExecutor> focusExecutor;
        // Each may be absent: then that step has nothing to do.
        std::shared_ptr<PendingFocusedEnrollmentAdoption> pendingEnrollment{};
        std::shared_ptr<ActiveWorkAreaLaunchDestinationPublishing> launchDestinations{};
        // Where a step onto another Desktop records its route for the transition.
        std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> desktopShortcutTransactions{};
        // The pointer in Accessibility coordinates (none when unreadable),
        // and the warp that moves it; true when it moved.
        std::function<std::optional<Point>()> cursorLocation{};
        std::function<bool(Point)> cursorWarp{};
        // The provisional highlight of the destination WorkArea, and the
        // overlay of a WorkArea selected without a window.
        std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, FocusTransitionID transactionID)> publishFocusVisualIntent{};
        std::function<void(FocusTransitionID transactionID)> publishLogicalWorkAreaStructuralPresentation{};
        // Moving windows across visible WorkAreas: the move leases per
        // transition and their currency, the move within one Desktop, the
        // sleep between Space-membership polls (runtime time), and the
        // visible target a committed focus baseline is bound to.
        std::shared_ptr<VisibleWorkAreaMoveTransactionStore> moveLeases{};
        std::shared_ptr<const VisibleWorkAreaMoveLeaseCurrency> moveLeaseCurrency{};
        std::shared_ptr<FocusedWindowAssignment> sameDesktopAssignment{};
        std::function<void(double seconds)> sleep{};
        std::function<std::optional<VisibleDesktopTargetEvidence>(const DesktopProfile& profile, FocusTransitionID transactionID)> visibleTarget{};
    };
    explicit CrossDisplayWorkAreaNavigation(Services services);

    std::string directionalFocusWorkArea(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                         const ExplicitWorkspaceOperationCapability& capability,
                                         const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) override;
    std::optional<std::string> stepTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const override;
    std::optional<std::string> moveTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const override;
    DirectionalWindowAssignmentResult directionalAssignFocusedWindow(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                                     const ExplicitWorkspaceOperationCapability& capability) override;
    DirectionalWindowAssignmentResult moveStackHUDItemAcrossVisibleWorkAreas(const StackHUDMoveRequest& request, FocusTransitionID transactionID,
                                                                             const ExplicitWorkspaceOperationCapability& capability) override;

    // On the model queue: every WorkArea with an area of the active layer
    // of each current Desktop, Spaces in snapshot order.
    std::vector<VisibleWorkAreaNavigationCandidate> visibleWorkAreaCandidates(const NativeSpaceSnapshot& snapshot) const;

    // How close the pointer must stay to where it was for a warp to follow.
    static constexpr double kCursorStillTolerance = 0.5;

    // Moving windows across visible WorkAreas, on the model queue.
    //
    // The lease of a move between the two Desktops: none when either is not
    // available for management or a display's geometry cannot be read.
    std::optional<VisibleWorkAreaMoveTransactionLease> visibleWorkAreaMoveLease(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& sourceSpace,
                                                                               const NativeSpaceInfo& targetSpace) const;
    bool visibleWorkAreaMoveLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const;
    // The tracked window of the profile that the observed window is: a
    // unique native identity; without canonical identity also the stack
    // entry where it is located or the same unassigned window.
    std::shared_ptr<ManagedWindow> resolvedMoveWindow(const std::shared_ptr<ManagedWindow>& observed, const DesktopProfile& profile,
                                                      const std::vector<DebugWindowSnapshot>& snapshots) const;
    // After a move within the Desktop: no logical focus, and the anchor on
    // the WorkArea that now holds the focused window.
    void recordDirectionalMoveAnchor(const NativeSpaceInfo& space, const DesktopProfile& profile) const;
    // Polls (0, 0.04, 0.1 s) until the window server reports the window on
    // that Space alone; the check runs around every try and its error ends
    // the polls. False at once without a membership provider.
    bool confirmExactWindowMembership(std::int64_t windowID, const NativeSpaceInfo& space, const std::function<void()>& check) const;
    // Whether a failed cross-display move may still put window and models back.
    bool crossDisplayRollbackAuthorityIsCurrent(FocusTransitionID transactionID, const ManagedWindow& window, const NativeWindowIdentity& nativeIdentity,
                                                const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& targetSpace) const;
    // The same under the lease the move kept, for a move whose frame is
    // written: a newer focus transition removes the stored lease, yet the
    // user saw the window land, so the move still commits or goes back.
    bool writtenMoveAuthorityIsCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const ManagedWindow& window, const NativeWindowIdentity& nativeIdentity,
                                       const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& targetSpace) const;
    bool keptMoveLeaseIsCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const DesktopProfile& profile) const;
    // The focused window's visible Desktop and WorkArea: the one visible
    // Desktop that tracks it, else the active Desktop's.
    DirectionalWindowMoveSource directionalWindowMoveSource(const NativeSpaceSnapshot& snapshot, const ExplicitWorkspaceOperationCapability& capability) const;
    // The move's source when finding it changes nothing; none when only the
    // move itself can tell. Throws the move's own error when no window has
    // the keyboard.
    std::optional<DirectionalWindowMoveSource> moveSourceKnownWithoutChange(const NativeSpaceSnapshot& snapshot) const;
    // The one visible Desktop that tracks `observed` in a WorkArea of its
    // own; throws when two do.
    std::optional<DirectionalWindowMoveSource> trackedMoveSource(const NativeSpaceSnapshot& snapshot, const std::shared_ptr<ManagedWindow>& observed,
                                                                 const std::vector<DebugWindowSnapshot>& snapshots) const;
    struct CrossDisplayWindowMove {
        std::shared_ptr<ManagedWindow> observedWindow;
        std::shared_ptr<ManagedWindow> resolvedWindow;
        NativeSpaceInfo sourceSpace;
        std::shared_ptr<DesktopProfile> sourceProfile;
        std::shared_ptr<WorkArea> sourceWorkArea;
        NativeSpaceInfo targetSpace;
        std::shared_ptr<DesktopProfile> targetProfile;
        std::shared_ptr<WorkArea> targetWorkArea;
    };
    // Moves the focused window into a WorkArea of another visible Desktop:
    // frame first, verified, then both models in one commit; a failure puts
    // window and models back while the rollback authority holds.
    DirectionalWindowAssignmentResult assignFocusedWindowAcrossVisibleSpaces(const CrossDisplayWindowMove& move, const NativeWindowIdentity& nativeIdentity,
                                                                             FocusTransitionID transactionID,
                                                                             const ExplicitWorkspaceOperationCapability& capability);
    // The drop targets of the stack bar: every WorkArea of every visible
    // managed Desktop, AppKit frames, Desktops in snapshot order.
    std::vector<OverlayRenderWorkArea> stackHUDDropTargets() const;

private:
    // The layout manager; a command after its end finds no workspace to act on.
    LayoutModelAccess& manager() const;
    struct FocusSource;
    FocusSource directionalFocusSource(const NativeSpaceSnapshot& snapshot, FocusTransitionID transactionID,
                                       const ExplicitWorkspaceOperationCapability& capability) const;
    // The step's start as a current anchor or logical focus shows it.
    std::optional<FocusSource> placedFocusSource(const NativeSpaceSnapshot& snapshot) const;
    // The step's start when finding it changes nothing; none when only the
    // step itself can tell.
    std::optional<FocusSource> focusSourceKnownWithoutChange(const NativeSpaceSnapshot& snapshot) const;
    static std::string noVisibleWorkAreaMessage(WorkAreaFocusDirection direction, const DesktopProfile& profile, const WorkArea& workArea);
    std::optional<FocusSource> anchoredFocusSource(const NativeSpaceSnapshot& snapshot) const;
    // The WorkArea `place` names, while its generations are current.
    std::optional<FocusSource> focusSourceAt(const WorkAreaNavigationAnchor& place, const NativeSpaceSnapshot& snapshot) const;
    // The active Desktop as the snapshot shows it and the WorkArea holding
    // the observed focus (the selected one while it is empty); throws when
    // the Desktop is not shown or the WorkArea is gone.
    DirectionalWindowMoveSource activeDesktopWorkArea(
        const NativeSpaceSnapshot& snapshot, const std::shared_ptr<DesktopProfile>& profile,
        LayoutManagerFocusLocation::ClosureWithholding withholding = LayoutManagerFocusLocation::ClosureWithholding::asItStands) const;
    // The window to credit for the next launch while keyboard focus rests
    // on the empty-WorkArea panel; none unless everything still matches.
    std::shared_ptr<ManagedWindow> retainedSourceForEmptyWorkAreaNavigation(const std::optional<LogicalWorkAreaFocus>& previousFocus,
                                                                            const std::optional<WorkAreaLaunchDestination>& destination,
                                                                            const NativeSpaceSnapshot& topology) const;
    // Records the route onto the destination Desktop for the transition;
    // the "not available" message instead when that Desktop cannot be
    // managed or a display's geometry is unreadable.
    std::optional<std::string> recordDesktopRoute(const NativeSpaceSnapshot& snapshot, const VisibleWorkAreaNavigationCandidate& destination,
                                                  const VisibleWorkAreaNavigationCandidate& source, const std::optional<Point>& start,
                                                  WorkAreaFocusDirection direction, FocusTransitionID transactionID) const;
    bool warpCursorIfStill(const std::optional<Point>& start, bool crossesDisplays, const Rect& destinationFrame) const;
    std::shared_ptr<ManagedWindow> focusedWindowOrNone() const;
    // Moving windows across visible WorkAreas.
    struct CrossDisplayMoveState;
    void publishCrossDisplayDestination(const CrossDisplayMoveState& state, FocusTransitionID transactionID);
    [[noreturn]] void rollBackCrossDisplayMove(CrossDisplayMoveState& state, std::exception_ptr cause, FocusTransitionID transactionID,
                                               const ExplicitWorkspaceOperationCapability& capability);
    std::optional<DirectionalWindowMoveSource> trackedMoveSourceCandidate(const NativeSpaceInfo& space, const std::shared_ptr<ManagedWindow>& observed,
                                                                          const std::vector<DebugWindowSnapshot>& snapshots) const;
    DirectionalWindowMoveSource activeDesktopMoveSource(const NativeSpaceSnapshot& snapshot, const std::shared_ptr<ManagedWindow>& observed,
                                                        const ExplicitWorkspaceOperationCapability& capability) const;
    FocusedWindowAssignment& sameDesktopAssignment() const;
    // Records the move lease of the pair under the transition; false when none can be taken.
    bool storeMoveLease(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& targetSpace,
                        FocusTransitionID transactionID) const;

    Services services_;
};

}  // namespace corvane
