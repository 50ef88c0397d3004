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

#include "CorvaneCore/navigation/DirectionalVisibleTopology.hpp"
#include "CorvaneCore/navigation/DirectionalWorkAreaCommands.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class ActiveWorkAreaLaunchDestinationPublishing;
class ConfiguredDesktopShortcutTransactionStore;
class DesktopProfile;
class DirectionalIntent;
class LayoutManager;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class PendingFocusedEnrollmentAdoption;
class WorkAreaNavigationAnchorStore;
class WorkspaceFocusExecutor;
struct LogicalWorkAreaFocus;
struct NativeSpaceSnapshot;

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
        std::weak_ptr<LayoutManager> layoutManager;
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
    };
    explicit CrossDisplayWorkAreaNavigation(Services services);

    std::string directionalFocusWorkArea(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                         const ExplicitWorkspaceOperationCapability& capability,
                                         const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) override;
    DirectionalWindowAssignmentResult directionalAssignFocusedWindow(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                                     const ExplicitWorkspaceOperationCapability& capability) override;
    DirectionalWindowAssignmentResult moveStackHUDItemAcrossVisibleWorkAreas(const StackHUDMoveRequest& request, FocusTransitionID transactionID,
                                                                             const ExplicitWorkspaceOperationCapability& capability) override;

    // On the model queue: every WorkArea with an area of the active layer
    // of each current Desktop, Spaces in snapshot order.
    std::vector<VisibleWorkAreaNavigationCandidate> visibleWorkAreaCandidates(const NativeSpaceSnapshot& snapshot) const;

    // How close the pointer must stay to where it was for a warp to follow.
    static constexpr double kCursorStillTolerance = 0.5;

private:
    // The layout manager; a command after its end finds no workspace to act on.
    LayoutManager& manager() const;
    struct FocusSource;
    FocusSource directionalFocusSource(const NativeSpaceSnapshot& snapshot, FocusTransitionID transactionID,
                                       const ExplicitWorkspaceOperationCapability& capability) const;
    std::optional<FocusSource> anchoredFocusSource(const NativeSpaceSnapshot& snapshot) const;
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

    Services services_;
};

}  // namespace corvane
