#pragma once

// Whether the visible WorkArea move lease a focus transition holds still
// describes the screen: the same Spaces on every display, the same display
// geometry, both Desktops still managed and nothing pending, no Space, wake
// or display change since, and the Desktop asked about one of the two. Any
// doubt answers false. Each check takes a fresh Space snapshot and holds no
// lock across the window-server calls.

#include <memory>

#include "CorvaneCore/desktops/VisibleWorkAreaMoveLeaseValidity.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopProfile;
class DisplayGeometryProviding;
class NativeSpaceProviding;
class VisibleWorkAreaMoveTransactionStore;
struct VisibleWorkAreaMoveTransactionLease;

class VisibleWorkAreaMoveLeaseCurrency final : public VisibleWorkAreaMoveLeaseValidity {
public:
    struct Collaborators {
        std::shared_ptr<const VisibleWorkAreaMoveTransactionStore> leases;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        std::shared_ptr<const DisplayGeometryProviding> displays;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        // The current Space generation (its counter) and geometry generation.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        const AutomaticGeometryAuthorityGate& geometryGate;
    };
    explicit VisibleWorkAreaMoveLeaseCurrency(Collaborators collaborators);

    bool isCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const override;
    // The same test for a lease kept by its holder: a newer transition
    // removes the stored one, while a move whose frame is already written
    // still commits or puts its window back on what it was granted.
    bool isCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const DesktopProfile& profile) const;
    // Whether the transition took a move lease at all.
    bool holdsLease(FocusTransitionID transactionID) const override;

private:
    Collaborators collaborators_;
};

}  // namespace corvane
