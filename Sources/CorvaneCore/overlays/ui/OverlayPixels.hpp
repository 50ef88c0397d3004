#pragma once

// An overlay draws what the core lays out in the display's own pixels (the
// light bar along a WorkArea's edge, the stack bar's chips, a layout
// preview's tiles), so its view paints and takes the pointer in those
// pixels: Qt's logical ones times the display's device-pixel ratio. Its
// window, placed through QtPlatformPixels, covers the same pixels at any
// scale, and is shaped and fitted to what the view draws in logical ones.

#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

namespace corvane {

// The view's display pixels per logical pixel.
inline double overlayPixelScale(const QWidget& view) { return view.devicePixelRatioF(); }

// The view's size in display pixels.
inline QSizeF overlayPixelSize(const QWidget& view) { return QSizeF(view.size()) * overlayPixelScale(view); }

// Makes the painter draw in display pixels.
inline void paintInOverlayPixels(QPainter& painter, const QWidget& view) {
    const double scale = overlayPixelScale(view);
    painter.scale(1 / scale, 1 / scale);
}

// A position in the view (an event's), in display pixels.
inline QPointF overlayPixelPoint(const QPointF& logical, const QWidget& view) { return logical * overlayPixelScale(view); }

// What the view draws in display pixels, in its logical ones.
inline QRegion overlayLogicalRegion(const QRegion& pixels, const QWidget& view) {
    const double scale = overlayPixelScale(view);
    return scale == 1.0 ? pixels : QTransform::fromScale(1 / scale, 1 / scale).map(pixels);
}
inline QRect overlayLogicalRect(const QRect& pixels, const QWidget& view) {
    const double scale = overlayPixelScale(view);
    if (scale == 1.0 || pixels.isEmpty()) return pixels;
    return QRectF(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale).toAlignedRect();
}

}  // namespace corvane
