#include "CorvaneCore/overlays/ui/OverlayEasingCurve.hpp"

#include <QPointF>
#include <cmath>

namespace corvane {

namespace {

// Qt takes a custom easing as a plain function, one per curve.
template <const CubicBezierEasing& easing>
qreal easeAlong(qreal progress) {
    return easing.valueAt(progress);
}

}  // namespace

QEasingCurve overlayEasingCurve(const CubicBezierEasing& easing) {
    QEasingCurve curve;
    if (easing == overlay_animation::kIndicatorEasing) {
        curve.setCustomType(&easeAlong<overlay_animation::kIndicatorEasing>);
    } else if (easing == overlay_animation::kEaseInEaseOut) {
        curve.setCustomType(&easeAlong<overlay_animation::kEaseInEaseOut>);
    } else if (easing == overlay_animation::kDefaultEasing) {
        curve.setCustomType(&easeAlong<overlay_animation::kDefaultEasing>);
    } else {
        // Any other curve: Qt's own spline through the same control points.
        curve = QEasingCurve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(easing.x1, easing.y1), QPointF(easing.x2, easing.y2), QPointF(1, 1));
    }
    return curve;
}

int overlayAnimationMilliseconds(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

}  // namespace corvane
