/*
 * Converts frames and points in a fixed sequence: towards Qt, y is flipped against
 * firstScreenMaxY, one display is picked, and the offset from that display's top-left corner is
 * divided by its ratio; the way back scales first and flips last. A frame is converted whole with
 * the display at its centre, even where it reaches onto another. The screens are read anew for
 * each conversion, so no display list is kept between calls.
 */
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane {

namespace {

// A display as both count it: its top-left corner is the same number in both.
struct DisplayPixels {
    QRectF logical;
    QRectF platform;
    double ratio = 1;
};

std::vector<DisplayPixels> displays() {
    std::vector<DisplayPixels> found;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRectF logical = screen->geometry();
        // toLogical divides by the ratio, so one that is not positive becomes 1.
        const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
        found.push_back({logical, QRectF(logical.topLeft(), logical.size() * ratio), ratio});
    }
    return found;
}

double distanceSquared(const QRectF& area, const QPointF& point) {
    const double dx = std::max({area.left() - point.x(), 0.0, point.x() - area.right()});
    const double dy = std::max({area.top() - point.y(), 0.0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

// The display holding `point` (in the platform's pixels or Qt's), else the
// nearest one; one of ratio 1 without displays (no Qt application).
DisplayPixels displayAt(const QPointF& point, bool platformPixels) {
    DisplayPixels nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const DisplayPixels& display : displays()) {
        const double distance = distanceSquared(platformPixels ? display.platform : display.logical, point);
        // Strictly less, so on an edge two displays share, both at distance 0, the first in screen
        // order wins. Logical coordinates can have gaps: a display 3840 pixels wide at ratio 2
        // covers 0 to 1920 while its neighbour starts at 3840; 2500 then goes to the first, 580
        // away against 1340.
        if (distance < nearestDistance) {
            nearest = display;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QPointF toLogical(const QPointF& platform, const DisplayPixels& display) {
    const QPointF origin = display.platform.topLeft();
    return origin + (platform - origin) / display.ratio;
}

QPointF toPlatform(const QPointF& logical, const DisplayPixels& display) {
    const QPointF origin = display.logical.topLeft();
    return origin + (logical - origin) * display.ratio;
}

// Qt's y runs down from the first screen's top edge.
QRectF topDown(const Rect& frame, double firstScreenMaxY) { return QRectF(frame.minX(), firstScreenMaxY - frame.maxY(), frame.width(), frame.height()); }

}  // namespace

QRect qtGeometryFromPlatform(const Rect& frame, double firstScreenMaxY) {
    const QRectF platform = topDown(frame, firstScreenMaxY);
    const DisplayPixels display = displayAt(platform.center(), true);
    // Each edge rounded on its own: a view over a WorkArea meets its neighbour's.
    const QPoint topLeft = toLogical(platform.topLeft(), display).toPoint();
    // At ratio 1.5, frames from 0 to 100 and 100 to 200 share the edge 67 and end at 133; rounding
    // both widths to 67 would end the second at 134.
    const QPoint bottomRight = toLogical(platform.bottomRight(), display).toPoint();
    // Built from a size because QRect's two-corner constructor counts the bottom-right pixel as
    // inside, one more each way.
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

Rect platformFrameFromQt(const QRect& geometry, double firstScreenMaxY) {
    const QRectF logical(geometry);
    const DisplayPixels display = displayAt(logical.center(), false);
    const QPointF topLeft = toPlatform(logical.topLeft(), display);
    const QPointF bottomRight = toPlatform(logical.bottomRight(), display);
    // The bottom edge becomes the frame's y: with firstScreenMaxY 1080 and ratio 1, top 100 and
    // height 200 give 1080 - 300 = 780.
    return Rect(std::round(topLeft.x()), std::round(firstScreenMaxY - bottomRight.y()), std::round(bottomRight.x() - topLeft.x()),
                std::round(bottomRight.y() - topLeft.y()));
}

QPoint qtPointFromPlatform(const Point& point, double firstScreenMaxY) {
    const QPointF platform(point.x, firstScreenMaxY - point.y);
    return toLogical(platform, displayAt(platform, true)).toPoint();
}

Point platformPointFromQt(const QPointF& global, double firstScreenMaxY) {
    const QPointF platform = toPlatform(global, displayAt(global, false));
    return {platform.x(), firstScreenMaxY - platform.y()};
}

double platformHeightOfPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::round(screen->geometry().height() * screen->devicePixelRatio()) : 0;
}

}  // namespace corvane
