#pragma once

// The accepted-focus baseline of a Desktop's focused window, as the engine,
// window enrollment and the retirement read it before they publish a
// change; the focus baselines and the focus model answer it.

#include <optional>

namespace corvane {

class DesktopProfile;
struct WindowClosureFocusBaselineSnapshot;

class CurrentFocusBaselines {
public:
    virtual ~CurrentFocusBaselines() = default;

    // The baseline of the profile's focused window, looked up among the
    // active layer's windows; none when it has none.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const = 0;
};

}  // namespace corvane
