#pragma once

// Whether the Desktop route a focus transition registered still holds: the
// route generation and the system layout unchanged since the plan's
// snapshot, the target Space shown exactly once and listed exactly once in
// a topology without ambiguous displays or keys, the Desktop's management
// lease accepted and its display's geometry exactly as planned. Every read
// takes its owner's lock alone, so it answers on any thread.

#include <memory>

#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopProfile;
class DisplayGeometryProviding;
class NativeSpaceProviding;

class ConfiguredDesktopShortcutLeaseCurrency {
public:
    struct Collaborators {
        std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> transactions;
        // The route generation.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> authority;
        const AutomaticGeometryAuthorityGate& geometryGate;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        std::shared_ptr<const DisplayGeometryProviding> displayGeometry;
    };

    explicit ConfiguredDesktopShortcutLeaseCurrency(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    bool planIsCurrent(const ConfiguredDesktopShortcutRoutePlan& plan) const;
    // The lease stored for that transition still routes to this Desktop.
    bool leaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const;

private:
    bool generationsAreCurrent(const ConfiguredDesktopShortcutSnapshot& snapshot) const;

    Collaborators collaborators_;
};

}  // namespace corvane
