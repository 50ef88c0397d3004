#pragma once

// The window model's side of a Desktop shortcut press: the two captures the
// router takes around the key-down, the route of a confirmed switch into
// the destination Desktop's logical WorkArea focus, and the two ways for
// the router to end that focus transition early.
//
// The route re-checks the plan against the live system, opens a focus
// transition of its own and, as one explicit operation on the model queue,
// builds the destination's first model if it has none, focuses its selected
// WorkArea (else its primary one), records that WorkArea as navigation
// anchor and logical focus and publishes it as the launch destination. Its
// completion finishes the transition only while it is still current, in
// one operation of the transition coordinator, and always drops its lease.
//
// Entry, cancellation, consumption and completion on the main thread; the
// model work on a serial queue of user-interactive quality of service.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouting.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchForegroundEvidence.hpp"

namespace corvane {

class ConfiguredDesktopShortcutLeaseCurrency;
class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class WorkAreaLaunchDestinationPublishing;
class WorkAreaNavigationAnchorStore;
class WorkspaceFocusExecutor;
struct ExplicitWorkspaceOperationCapability;

class LayoutManagerConfiguredDesktopShortcut final : public ConfiguredDesktopShortcutRouting,
                                                     public std::enable_shared_from_this<LayoutManagerConfiguredDesktopShortcut> {
public:
    struct Collaborators {
        // Held weakly: with the manager gone a route completes with false.
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> transactions;
        std::shared_ptr<const ConfiguredDesktopShortcutLeaseCurrency> leases;
        std::shared_ptr<WorkAreaNavigationAnchorStore> anchor;
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus;
        std::shared_ptr<WorkspaceFocusExecutor> focusExecutor;
        // Each may be absent: then that step has nothing to do.
        std::shared_ptr<WorkAreaLaunchDestinationPublishing> launchDestinations{};
        std::function<void(FocusTransitionID transactionID)> publishLogicalWorkAreaStructuralPresentation{};
    };

    static constexpr std::string_view kPreSwitchWindowProof = "pre-switch-window";

    static std::shared_ptr<LayoutManagerConfiguredDesktopShortcut> make(Collaborators collaborators);

    ConfiguredDesktopShortcutSnapshot captureConfiguredDesktopShortcutSnapshot() override;
    std::optional<WorkAreaLaunchSourceEvidence> captureConfiguredDesktopShortcutSourceWindowEvidence() override;
    void routeConfiguredDesktopShortcut(const ConfiguredDesktopShortcutRoutePlan& plan, std::function<void(bool)> onCompleted) override;
    void cancelConfiguredDesktopShortcutRoute() override;
    bool consumeConfiguredDesktopShortcutAuthoritativeChange(const std::optional<ActiveDesktopSelection>& selection) override;
    std::uint64_t configuredRouteGeneration() const override;
    std::uint64_t systemLayoutGeneration() const override;

private:
    explicit LayoutManagerConfiguredDesktopShortcut(Collaborators collaborators, std::shared_ptr<DispatchQueue> routeQueue);

    // Steps 1 to 4: the lease of the destination, or none when the route is
    // refused before any transition opens.
    std::optional<DesktopManagementLease> admitRoute(LayoutModelAccess& layout, const ConfiguredDesktopShortcutRoutePlan& plan) const;
    // On the route queue: the explicit operation; false, traced and logged,
    // when anything in it threw.
    bool runDestinationFocus(LayoutModelAccess& layout, const ConfiguredDesktopShortcutRoutePlan& plan, FocusTransitionID transactionID) const;
    // On the model queue inside the explicit operation.
    void focusDestination(LayoutModelAccess& layout, const ConfiguredDesktopShortcutRoutePlan& plan, FocusTransitionID transactionID,
                          const ExplicitWorkspaceOperationCapability& capability) const;
    void recordArrival(const ConfiguredDesktopShortcutRoutePlan& plan, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                       bool emptyWorkArea, const std::shared_ptr<ManagedWindow>& arrivalWindow,
                       const std::shared_ptr<ManagedWindow>& focusedAfterwards,
                       const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence) const;
    std::optional<WorkAreaLaunchForegroundEvidence> foregroundEvidence(LayoutModelAccess& layout, const std::shared_ptr<ManagedWindow>& window) const;
    static std::shared_ptr<ManagedWindow> focusedWindowOrNone(LayoutModelAccess& layout);

    Collaborators collaborators_;
    std::shared_ptr<DispatchQueue> routeQueue_;
};

}  // namespace corvane
