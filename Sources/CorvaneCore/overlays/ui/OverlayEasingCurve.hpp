#pragma once

// The overlays' cubic Bézier easings as Qt easing curves, so a Qt animation
// runs along exactly the curve its model names.

#include <QEasingCurve>

#include "CorvaneCore/overlays/OverlayAnimation.hpp"

namespace corvane {

QEasingCurve overlayEasingCurve(const CubicBezierEasing& easing);

// Milliseconds, as Qt's animations count.
int overlayAnimationMilliseconds(double seconds);

}  // namespace corvane
