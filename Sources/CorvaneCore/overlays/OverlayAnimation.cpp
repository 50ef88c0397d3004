#include "CorvaneCore/overlays/OverlayAnimation.hpp"

#include <algorithm>
#include <cmath>

#include "CorvanePlatform/AccessibilityDisplayPreferences.hpp"

namespace corvane {

namespace {

// One coordinate of the curve at parameter t, for control values a and b
// (the end values are 0 and 1).
double bezier(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

// The parameter whose x is `x`: Newton's method from x itself, and
// bisection where the slope is too flat for it (x grows with t, since both
// control x values lie within 0...1).
double parameterForX(double x1, double x2, double x) {
    constexpr double kTolerance = 1e-7;
    double t = x;
    for (int step = 0; step < 8; ++step) {
        const double error = bezier(x1, x2, t) - x;
        if (std::abs(error) < kTolerance) return t;
        const double slope = bezierSlope(x1, x2, t);
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
    }
    double low = 0, high = 1;
    t = x;
    for (int step = 0; step < 60 && high - low > kTolerance; ++step) {
        if (bezier(x1, x2, t) < x) {
            low = t;
        } else {
            high = t;
        }
        t = (low + high) / 2;
    }
    return t;
}

}  // namespace

double CubicBezierEasing::valueAt(double progress) const {
    const double x = std::clamp(progress, 0.0, 1.0);
    if (x == 0 || x == 1) return x;
    return bezier(y1, y2, parameterForX(x1, x2, x));
}

bool overlayReducesMotion(const std::shared_ptr<const AccessibilityDisplayPreferences>& preferences) {
    return preferences && preferences->reducesMotion();
}

}  // namespace corvane
