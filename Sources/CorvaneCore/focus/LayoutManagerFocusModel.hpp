#pragma once

// The focus model's operations as the layout engine and window enrollment
// reach them: effects run under the layout manager's own focus transition
// lease, and the focused window is located by the manager. The layout
// manager takes this object at construction, so it is bound to the manager
// right after; unbound (or once the manager is gone) every effect is
// refused as superseded.

#include <memory>

#include "CorvaneCore/focus/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusedWindowLocating.hpp"

namespace corvane {

class LayoutManager;

class LayoutManagerFocusModel final : public FocusModelLayoutOperations, public FocusedWindowLocating {
public:
    void bind(std::weak_ptr<LayoutManager> manager) { manager_ = std::move(manager); }

    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;
    // Desktop baselines are not recorded yet: no Desktop has one.
    std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile&) const override { return std::nullopt; }
    // The layout manager's location of the focused window; none unbound.
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile) override;

private:
    std::weak_ptr<LayoutManager> manager_;
};

}  // namespace corvane
