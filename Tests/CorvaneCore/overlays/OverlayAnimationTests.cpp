/*
 * Pins the overlay animations: the easing curves against reference values, and each animation
 * against its duration and control points. A deliberate change to one of these constants needs the
 * same change in the tables here.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/OverlayAnimation.hpp"

namespace corvane {
namespace {

namespace animation = overlay_animation;

// Progress is the curve's x and the result its y, so a value cannot be read off the control points
// directly. Progress outside 0 to 1 is held at the ends: -0.5 gives 0 and 1.5 gives 1. The
// symmetric curve mirrors itself: 0.1292 at 0.25 and 0.8708 at 0.75 add up to 1.
TEST(OverlayAnimation, TheCubicBezierEasingsRunThroughTheirKnownValues) {
    struct Case {
        const char* name;
        CubicBezierEasing easing;
        double progress;
        double value;
    };
    // Reference values solved independently from the control points.
    const std::vector<Case> cases = {
        {"ease in, ease out: slow start", animation::kEaseInEaseOut, 0.1, 0.0197},
        {"ease in, ease out", animation::kEaseInEaseOut, 0.25, 0.1292},
        {"ease in, ease out: symmetric", animation::kEaseInEaseOut, 0.5, 0.5},
        {"ease in, ease out", animation::kEaseInEaseOut, 0.75, 0.8708},
        {"light bar: most of the way at once", animation::kIndicatorEasing, 0.1, 0.4011},
        {"light bar", animation::kIndicatorEasing, 0.25, 0.7649},
        {"light bar", animation::kIndicatorEasing, 0.5, 0.9614},
        {"light bar: settling", animation::kIndicatorEasing, 0.9, 0.9998},
        {"default", animation::kDefaultEasing, 0.25, 0.4085},
        {"default", animation::kDefaultEasing, 0.5, 0.8024},
        {"before the start", animation::kIndicatorEasing, -0.5, 0.0},
        {"the start", animation::kIndicatorEasing, 0.0, 0.0},
        {"the end", animation::kIndicatorEasing, 1.0, 1.0},
        {"past the end", animation::kEaseInEaseOut, 1.5, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.easing.valueAt(c.progress), c.value, 1e-4) << c.name << " at " << c.progress;

    // Never backwards, for every curve the overlays use.
    for (const auto& easing : {animation::kEaseInEaseOut, animation::kIndicatorEasing, animation::kDefaultEasing}) {
        double previous = 0;
        // Steps of 0.001 over the whole range. The slack of 1e-9 allows for rounding but not for a
        // real step back.
        for (int step = 1; step <= 1000; ++step) {
            const double value = easing.valueAt(step / 1000.0);
            EXPECT_GE(value, previous - 1e-9);
            previous = value;
        }
    }
}

// The control points are written out as numbers instead of naming the easing constants, so a
// changed constant is noticed even where the animation still uses it.
TEST(OverlayAnimation, EachAnimationHasItsDurationAndCurve) {
    struct Case {
        const char* name;
        OverlayAnimation animation;
        double duration;
        CubicBezierEasing easing;
    };
    const std::vector<Case> cases = {
        {"light bar move", animation::kIndicatorMove, 0.24, {0.22, 1.0, 0.36, 1.0}},
        {"light bar fade-out", animation::kIndicatorFadeOut, 0.25, {0.25, 0.1, 0.25, 1.0}},
        {"stack bar fade-in", animation::kStackBarFadeIn, 0.15, {0.42, 0.0, 0.58, 1.0}},
        {"stack bar fade-out", animation::kStackBarFadeOut, 0.4, {0.42, 0.0, 0.58, 1.0}},
        {"stack bar tray slide", animation::kStackBarTraySlide, 0.2, {0.42, 0.0, 0.58, 1.0}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.animation.duration, c.duration) << c.name;
        EXPECT_TRUE(c.animation.easing == c.easing) << c.name;
    }
}

}  // namespace
}  // namespace corvane
