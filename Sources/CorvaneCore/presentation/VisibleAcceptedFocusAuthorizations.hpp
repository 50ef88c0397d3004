#pragma once

// Builds the authorizations of accepted focus on a proven visible Desktop
// and re-checks such a focus before it is presented: the target still the
// visible Desktop, the owner still current, the window still the accepted
// focus in the model, in the closure coordinator's baseline and physically
// on screen. Builders run on the model queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"

namespace corvane {

class AccessibilityWindowController;
class ClosureFocusPresentationAuthority;
class DesktopProfile;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class UuidGenerator;
class WindowSpaceMembershipProviding;

class VisibleAcceptedFocusAuthorizations {
public:
    struct Collaborators {
        std::shared_ptr<const VisibleDesktopTargetCurrency> targets;
        std::shared_ptr<const VisibleTargetPresentationChecks> checks;
        std::shared_ptr<const ClosureFocusPresentationAuthority> closureFocus;
        std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        // Absent: no accepted baseline can be proven on screen.
        std::shared_ptr<const WindowSpaceMembershipProviding> windowSpaceMembership;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<UuidGenerator> authorityIDs;
        // The layout manager's currency test, bound into every authorization;
        // answers false once the manager is gone.
        DesktopPresentationAuthorization::Validation isCurrent;
    };

    explicit VisibleAcceptedFocusAuthorizations(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // Scope `visibleAcceptedFocus` for the target's Desktop, with a fresh
    // authority id and the receipt's id, bound to the currency test.
    DesktopPresentationAuthorization visibleTargetPresentationAuthorization(const VisibleDesktopTargetEvidence& target,
                                                                            const WorkspaceProfileRevision& profileRevision,
                                                                            const VisibleTargetPresentationClaim& claim,
                                                                            const VisibleTargetPresentationOwner& owner,
                                                                            const FocusPresentationReceipt& receipt) const;
    // For an accepted receipt of the window while its Desktop is proven
    // visible and the window is the accepted focus everywhere.
    std::optional<DesktopPresentationAuthorization> acceptedBaselinePresentationAuthorization(const ManagedWindow& window, std::int64_t workAreaID,
                                                                                              const DesktopProfile& profile,
                                                                                              const FocusPresentationReceipt& receipt) const;
    bool isCurrentVisibleAcceptedFocus(const DesktopPresentationAuthorization& authorization, const DesktopProfile& profile,
                                       ManagedWindow& focusedWindow) const;

private:
    Collaborators collaborators_;
};

}  // namespace corvane
