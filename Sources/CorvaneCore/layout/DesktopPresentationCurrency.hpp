#pragma once

// Whether a presentation's authorization still holds, and the active
// Desktop's own authorization: the engine answers its currency checks
// through this, and the drawing side binds it into what it presents. Every
// answer reads live state, from any thread and without the model queue.
// presentation/LayoutManagerPresentationCurrency implements it.

#include <cstdint>
#include <optional>

namespace corvane {

struct DesktopPresentationAuthorization;

class DesktopPresentationCurrency {
public:
    virtual ~DesktopPresentationCurrency() = default;

    virtual bool isCurrent(const DesktopPresentationAuthorization& authorization) const = 0;
    // For the active Desktop as a whole; none unless management is available there.
    virtual std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() = 0;
    // The check bound into every focus-visual intent's authorization.
    virtual bool isCurrentFocusVisualIntentDelivery(const DesktopPresentationAuthorization& authorization) const = 0;
    // The current focus transition's id for traces, none when idle.
    virtual std::optional<std::uint64_t> currentFocusTransitionTraceID() const = 0;
};

}  // namespace corvane
