#pragma once

// Focus baselines, the closure focus arbiter's concern of the window model:
// value snapshots of a Desktop's accepted focus and the window population
// around it, built from the live model right after each commit, and the
// fronts a window closure falls back on. The engine and the focus commits
// reach them through FocusBaselineSnapshots; this facet reaches the engine
// through the model access.

#include <optional>

#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerFocusBaselines final : public FocusBaselineSnapshots {
public:
    explicit LayoutManagerFocusBaselines(LayoutModelAccess& model);

    std::optional<NativeWindowIdentity> canonicalNativeIdentity(const ManagedWindow& window) const override;
    std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                            const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const override;
    std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const override;
    FallbackRestorationStates fallbackRestorationStates(const DesktopProfile& profile) const override;
    FallbackRestorationStates visibleFallbackRestorationStates(const DesktopProfile& profile) const override;

private:
    LayoutModelAccess& model_;
};

}  // namespace corvane
