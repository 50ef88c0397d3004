#include "CorvaneCore/focus/LayoutManagerFocusAdoption.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {

std::optional<std::string> LayoutManagerFocusAdoption::adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                                                 const std::optional<ExternalActivationIntent>& externalIntent,
                                                                                 FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                                                 const FocusTransitionOwnerMode& owner) {
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return manager->adoptObservedFocusOnVisit(profile, externalIntent, transactionID, restoration, owner);
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusAdoption::focusBaselineSnapshot(
    const ManagedWindow& window, const DesktopProfile& profile, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return manager->focusBaselineSnapshot(window, profile, visibleTarget);
}

}  // namespace corvane
