#pragma once

// How the overlays move: each animation's duration and its easing, a cubic
// Bézier curve from (0, 0) to (1, 1) given by its two control points. The
// views run the animations; what animates, for how long and along which
// curve is decided here, so it holds without a display. With the system's
// reduce-motion setting on, nothing animates: the final state applies at
// once.

#include <memory>

namespace corvane {

class AccessibilityDisplayPreferences;

struct CubicBezierEasing {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    // The eased progress at `progress` (the share of the duration gone,
    // clamped to 0...1).
    double valueAt(double progress) const;
    friend bool operator==(const CubicBezierEasing&, const CubicBezierEasing&) = default;
};

struct OverlayAnimation {
    // Seconds.
    double duration = 0;
    CubicBezierEasing easing;
    friend bool operator==(const OverlayAnimation&, const OverlayAnimation&) = default;
};

namespace overlay_animation {

// Slow in, slow out.
inline constexpr CubicBezierEasing kEaseInEaseOut{0.42, 0.0, 0.58, 1.0};
// Fast at first, settling gently: the light bar's moves.
inline constexpr CubicBezierEasing kIndicatorEasing{0.22, 1.0, 0.36, 1.0};
// The curve of a change that names none.
inline constexpr CubicBezierEasing kDefaultEasing{0.25, 0.1, 0.25, 1.0};

// The light bar moving to another WorkArea, appearing or vanishing with it.
inline constexpr OverlayAnimation kIndicatorMove{0.24, kIndicatorEasing};
// The light bar fading when there is nothing left to show.
inline constexpr OverlayAnimation kIndicatorFadeOut{0.25, kDefaultEasing};
// The stack bar appearing and leaving.
inline constexpr OverlayAnimation kStackBarFadeIn{0.15, kEaseInEaseOut};
inline constexpr OverlayAnimation kStackBarFadeOut{0.4, kEaseInEaseOut};
// The expanded stack bar sliding out of its edge, or back into it.
inline constexpr OverlayAnimation kStackBarTraySlide{0.2, kEaseInEaseOut};

}  // namespace overlay_animation

// Whether the platform asks for no motion; a missing reader reduces nothing.
bool overlayReducesMotion(const std::shared_ptr<const AccessibilityDisplayPreferences>& preferences);

}  // namespace corvane
