#pragma once

// What the overlay views paint alike: the models' colours as Qt's, the
// system accent, and the light bar's gradient bar. Main thread only.

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"

namespace corvane {

inline QColor overlayQColor(const OverlayColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// The control accent colour as the widget's palette highlights, opaque.
inline OverlayColor overlayAccentColor(const QWidget& widget) {
    const QColor accent = widget.palette().color(QPalette::Highlight).toRgb();
    return {accent.redF(), accent.greenF(), accent.blueF(), 1.0};
}

// A light bar: clear at both ends, the colour over the middle, along its length.
inline void paintOverlayLightBar(QPainter& painter, const QRectF& bar, bool vertical, const OverlayColor& color) {
    QLinearGradient gradient = vertical ? QLinearGradient(bar.bottomLeft(), bar.topLeft()) : QLinearGradient(bar.topLeft(), bar.topRight());
    for (const auto& stop : lightBarGradient(color)) gradient.setColorAt(stop.location, overlayQColor(stop.color));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    const double radius = std::min(bar.width(), bar.height()) / 2;
    painter.drawRoundedRect(bar, radius, radius);
}

}  // namespace corvane
