/*
 * Translates Qt regions into X SHAPE requests on a window's native handle, sent over Qt's own
 * connection. Both public functions go through setShape, except that clearing the bounding shape
 * sends its own mask request. Without an X connection they return and leave the window as it was.
 */
#include "CorvaneCore/shell/ui/QtWindowShape.hpp"

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QTransform>
#include <QWidget>
#include <cmath>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace corvane {

namespace {

void setShape(QWidget& window, xcb_shape_kind_t kind, const QRegion& region) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return;
    // Native pixels: the region is in Qt's device-independent ones.
    const double scale = window.devicePixelRatioF();
    // At scale 2, a rectangle at (10, 20) of 30 by 40 becomes one at (20, 40) of 60 by 80.
    const QRegion native = scale == 1.0 ? region : QTransform::fromScale(scale, scale).map(region);
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : native) {
        rectangles.push_back({static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                              static_cast<std::uint16_t>(rect.height())});
    }
    // An empty region gives zero rectangles, which sets an empty shape instead of removing it; the
    // input pass-through relies on this.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, static_cast<xcb_window_t>(qtNativeWindowID(window)), 0, 0,
                         static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(connection);
}

}  // namespace

void setQtWindowBoundingShape(QWidget& window, const std::optional<QRegion>& drawn) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return;
    if (drawn) {
        setShape(window, XCB_SHAPE_SK_BOUNDING, *drawn);
        return;
    }
    // A mask of None removes the shape, so the whole window shows again.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(qtNativeWindowID(window)), 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(connection);
}

void setQtWindowInputPassesThrough(QWidget& window) { setShape(window, XCB_SHAPE_SK_INPUT, QRegion()); }

}  // namespace corvane
