#pragma once

// The lengths, in points, by which window identity and its callers compare
// frames. Every part of the system uses the standard policy.

namespace corvane {

struct WindowIdentityGeometryPolicy {
    // An Accessibility frame and a window-server row show the same window.
    double identityFrameTolerance = 12;
    // Accessibility and the window server show the same window on screen.
    double visibilityTolerance = 18;
    // A frame has not moved between two reads.
    double stabilityTolerance = 3;
    // A written frame took effect.
    double effectVerificationTolerance = 2;

    static constexpr WindowIdentityGeometryPolicy standard() { return {12, 18, 3, 2}; }

    friend bool operator==(const WindowIdentityGeometryPolicy&, const WindowIdentityGeometryPolicy&) = default;
};

}  // namespace corvane
