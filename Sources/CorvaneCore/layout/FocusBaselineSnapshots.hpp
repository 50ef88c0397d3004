#pragma once

// Focus baselines: value snapshots of a Desktop's accepted focus and the
// window population around it, read from the live model right after each
// commit for the closure focus arbiter, and the fronts a window closure
// falls back on. What the engine, the focus commits and the subsystems
// below the closure work ask of them; reads only, nothing is cached.

#include <optional>
#include <unordered_map>

#include "CorvaneCore/layout/CurrentFocusBaselines.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;
struct VisibleDesktopTargetEvidence;
struct WindowClosureFallbackRestorationState;
struct WindowClosureFocusBaselineSnapshot;

class FocusBaselineSnapshots : public CurrentFocusBaselines {
public:
    virtual ~FocusBaselineSnapshots() = default;

    using FallbackRestorationStates = std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>;

    // The canonical registry's identity of the window, else its own, else none.
    virtual std::optional<NativeWindowIdentity> canonicalNativeIdentity(const ManagedWindow& window) const = 0;
    // The accepted focus of the profile with that window focused; none when
    // the window has no identity, the active layer no focused WorkArea or
    // the profile another focused window.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                                    const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const = 0;
    // The front of every WorkArea of the active layer, by window.
    virtual FallbackRestorationStates fallbackRestorationStates(const DesktopProfile& profile) const = 0;
    // The same over every visible Desktop (ascending Desktop id), with the
    // proof each is visible; empty unless the profile's Desktop is shown.
    virtual FallbackRestorationStates visibleFallbackRestorationStates(const DesktopProfile& profile) const = 0;
};

}  // namespace corvane
