#pragma once

// The layout manager's adoption of an outside activation's focus and its
// focus baselines, as the Desktop visit and the geometry commits reach
// them. Once the manager is gone nothing is adopted and no baseline given.

#include <memory>

#include "CorvaneCore/focus/FocusAdoptionLayoutOperations.hpp"

namespace corvane {

class LayoutManager;

class LayoutManagerFocusAdoption final : public FocusAdoptionLayoutOperations {
public:
    explicit LayoutManagerFocusAdoption(std::weak_ptr<LayoutManager> manager) : manager_(std::move(manager)) {}

    std::optional<std::string> adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                         const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                                         WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner) override;
    std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                            const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const override;

private:
    std::weak_ptr<LayoutManager> manager_;
};

}  // namespace corvane
