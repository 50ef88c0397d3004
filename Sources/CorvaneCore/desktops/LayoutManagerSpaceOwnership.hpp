#pragma once

// Where the automatic side learns that the native Desktop situation
// changed, and where automatic and focus work asks whether the Desktop it
// acts on is still the one the user sees. Each reaction advances the
// Space-ownership generation (a wake excepts), drops enrollment intents of
// older generations and, by the event, invalidates closure focus work,
// clears the directional intent, advances the configured route generation
// and latches the geometry authority. No state of its own: every lock it
// takes belongs to a collaborator and is taken alone for one read or change.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"

namespace corvane {

class AppLog;
class AutomaticGeometryAuthorityGate;
class AutomaticSpaceOwnershipCoordinator;
class ConfiguredDesktopShortcutAuthority;
class ConfiguredDesktopShortcutLeaseCurrency;
class ConfiguredDesktopShortcutTransactionStore;
class DirectionalIntentClearing;
class ExplicitVisibleProfileFocusTransactionStore;
class LogicalLaunchFocusTransactions;
class LogicalWorkAreaFocusStore;
class ModelLaunchArbitration;
class NativeSpaceProviding;
class VisibleDesktopTargetCurrency;
class VisibleWorkAreaMoveLeaseValidity;
class WindowModelClosureFocus;
class WorkspaceFocusController;
class WorkspaceModelRuntime;
class WorkspaceOperationCoordinator;
struct AutomaticActivationToken;
struct ExplicitUndoTransactionLease;
struct NativeSpaceSnapshot;
struct VisibleDesktopTargetEvidence;

class LayoutManagerSpaceOwnership final : public DesktopTrackingLayoutOperations {
public:
    struct Collaborators {
        std::shared_ptr<NativeSpaceProviding> spaces;
        WorkspaceFocusController& focusTransitions;
        std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership;
        AutomaticGeometryAuthorityGate& geometryGate;
        // The configured route generation.
        std::shared_ptr<ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        // A transition's Desktop shortcut route, and whether it still holds.
        std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> desktopShortcutTransactions;
        std::shared_ptr<const ConfiguredDesktopShortcutLeaseCurrency> desktopShortcutLeases;
        // A window move across visible WorkAreas holds both its Desktops.
        std::shared_ptr<const VisibleWorkAreaMoveLeaseValidity> visibleWorkAreaMoveLeases;
        // A focus command aimed at named Desktops holds their undo lease;
        // absent: none is kept.
        std::shared_ptr<const ExplicitVisibleProfileFocusTransactionStore> explicitVisibleProfileFocusTransactions{};
        std::function<bool(const ExplicitUndoTransactionLease&)> explicitUndoCaptureLeaseIsCurrent{};
        // A launch window's focus holds its destination; absent: none runs.
        std::shared_ptr<const LogicalLaunchFocusTransactions> logicalLaunchFocusTransactions{};
        // Closure work holds the visible Desktop it began on, re-proved on
        // the live screen under the current operation generation.
        std::shared_ptr<const VisibleDesktopTargetCurrency> visibleDesktopTargets{};
        std::shared_ptr<const WorkspaceOperationCoordinator> operations{};
        std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        std::shared_ptr<const ModelLaunchArbitration> launchArbiter;
        std::shared_ptr<WindowModelClosureFocus> closureFocus;
        // Its model queue, profiles, enrollment intents and retirement.
        std::shared_ptr<WorkspaceModelRuntime> modelRuntime;
        // Built after this component; none before then.
        std::function<std::shared_ptr<DirectionalIntentClearing>()> directionalIntent;
        std::function<double()> uptime;
        // How long a required stable observation takes at least.
        double minimumStableObservationInterval = 0.1;
        const AppLog& log;
    };

    explicit LayoutManagerSpaceOwnership(Collaborators collaborators);

    // Reactions.
    // `spaceStayed`: the change announced leaves the Space that was shown
    // (a window entered or left full screen); the focus its Desktop
    // accepted still holds, closure work on it goes on, and the route
    // generation stays.
    void noteAutomaticActiveSpaceDidChange(bool spaceStayed = false);
    void noteAutomaticConfiguredDesktopRouteSpaceDidConverge();
    void noteAutomaticSelectedDesktopDidChange();
    void noteAutomaticActiveLayerDidChange();
    // On the model queue it reads in place rather than entering it again.
    void noteAutomaticSystemDidWake() override;
    void noteAutomaticDisplayTopologyDidChange();
    std::optional<AutomaticActivationToken> noteAutomaticApplicationActivation();
    // The Space each display shows.
    std::vector<ActiveDesktopSelection> currentDesktopSelectionsForFocusRouting() const;

    // Retry questions of the automatic side.
    bool automaticOwnershipRequiresRetry() override;
    std::optional<double> automaticSpaceOwnershipRetryDelay() const override;

    // Leases.
    bool activeSpaceMatches(const DesktopProfile& profile) override;
    void validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) override;
    bool focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) override;
    bool isArrivalOfRunningStep(const NativeSpaceInfo& space) const override;

private:
    // Keeps or clears the launch destination or the logical focus after the
    // active Space changed.
    void reconcileDirectionalIntentWithActiveSpace(const NativeSpaceSnapshot& snapshot, bool spaceStayed);
    void clearDirectionalIntentAndAdvanceRoute(const std::string& reason);
    // The Space selected now is the one the running focus transition's route
    // carries the keyboard to: the change is that step's own arrival (on
    // another monitor, say), which leaves its route aimed where it was.
    bool isArrivalOfRunningRoute(const NativeSpaceSnapshot& snapshot) const;
    void clearDirectionalIntent(const std::string& reason);
    // Notes the selected Space with the ownership coordinator, drops older
    // intents, and answers the new ownership generation.
    std::uint64_t noteActiveSpaceAndDropIntents(const NativeSpaceSnapshot& snapshot);
    void dropIntentsOfOlderGenerations();
    // The transaction's route targets the Desktop, and it is still shown.
    bool routedDesktopIsShown(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    // Whether the first lease the transition holds keeps the Desktop
    // current; none when it holds none that decides.
    std::optional<bool> transitionLeaseDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    // A closure transaction or preflight plan of the transition that
    // recorded a visible target decides; one without a target does not.
    std::optional<bool> closureTransactionDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<bool> closurePreflightDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    // The closure work is the Desktop's and its visible target still shows.
    bool closureTargetIsCurrent(const DesktopProfile& profile, const std::string& closureProfileID, const VisibleDesktopTargetEvidence& target) const;
    std::optional<bool> explicitUndoLeaseDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<bool> logicalLaunchDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const;

    Collaborators c_;
};

}  // namespace corvane
