#pragma once

// The focus model's operations as the layout engine and window enrollment
// reach them: effects run under the layout manager's own focus transition
// lease, and the focused window is located by the manager. The layout
// manager takes this object at construction, so it is bound to the manager
// right after; unbound (or once the manager is gone) every effect is
// refused as superseded.

#include <memory>

#include "CorvaneCore/enrollment/AutomaticFocusedEnrollmentPublishing.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"

namespace corvane {

class LayoutModelAccess;

// It also publishes an event-driven enrollment's focused window as the
// accepted focus, with its highlight.
class LayoutManagerFocusModel final : public FocusModelLayoutOperations,
                                      public FocusedWindowLocating,
                                      public AutomaticFocusedEnrollmentPublishing {
public:
    void bind(std::weak_ptr<LayoutModelAccess> manager) { manager_ = std::move(manager); }

    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;
    // The layout manager's baseline; none unbound.
    std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const override;
    // Automatic focus publication by the layout manager; unbound, a focus
    // is cleared as having no baseline and nothing is published.
    std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) override;
    bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                            std::uint64_t eventID, const std::string& source,
                                                            const std::vector<DebugWindowSnapshot>& presentationSnapshots, std::uint64_t operationGeneration,
                                                            const std::function<bool()>& authorityIsCurrent) override;
    // The layout manager's location of the focused window; none unbound.
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile) override;

private:
    std::weak_ptr<LayoutModelAccess> manager_;
};

}  // namespace corvane
