#pragma once

// Whether a launch focus lease still describes the screen it was taken on:
// the same Space and geometry generations, the same Spaces on every display,
// the target display's geometry and the destination Desktop's management
// lease, and then either the claim the arbiter still holds or the
// destination the successful launch left behind. Both questions are asked
// with the launch store's lock held (it copies the lease and hands it here),
// so the arbiter, the management store, the shortcut authority and the
// geometry gate must never reach back for that lock. Any doubt answers false.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/presentation/LogicalLaunchFocusTransactionLease.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopProfile;
class DisplayGeometryProviding;
class LaunchArbiter;
class NativeSpaceProviding;

class LogicalLaunchFocusLeaseCurrency {
public:
    struct Collaborators {
        std::shared_ptr<const LaunchArbiter> arbiter;
        // The arbiter's own clock: claim currency is judged on it.
        std::function<double()> arbiterNow;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        std::shared_ptr<const DisplayGeometryProviding> displays;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        // The counter destinations record as their Space generation.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        const AutomaticGeometryAuthorityGate& geometryGate;
    };
    explicit LogicalLaunchFocusLeaseCurrency(Collaborators collaborators) : c_(std::move(collaborators)) {}
    virtual ~LogicalLaunchFocusLeaseCurrency() = default;

    // The launch may still present its highlight.
    virtual bool continuationIsCurrent(const std::optional<LogicalLaunchFocusTransactionLease>& lease) const;
    // The launch focus still holds for that Desktop.
    virtual bool focusLeaseIsCurrent(const std::optional<LogicalLaunchFocusTransactionLease>& lease, const DesktopProfile& profile) const;

private:
    bool liveChecksHold(const LogicalLaunchFocusTransactionLease& lease) const;
    bool arbiterHoldsClaim(const LogicalLaunchFocusTransactionLease& lease) const;
    // The arbiter's destination, when it is the one the completed launch
    // recorded on the lease's Desktop and WorkArea.
    std::optional<WorkAreaLaunchDestination> completedDestination(const LogicalLaunchFocusTransactionLease& lease) const;

    Collaborators c_;
};

}  // namespace corvane
