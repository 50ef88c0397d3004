#pragma once

// Where the platform's pixels meet Qt's. The platform counts the display's
// own pixels (X11 screen coordinates, the frames of managed windows,
// monitors, WorkAreas), in frames whose y grows up from the bottom of the
// first screen (`firstScreenMaxY` is that screen's top edge). Qt places and
// reports windows in logical pixels: on each display, its pixels divided by
// the display's device-pixel ratio, counted from the display's top-left
// corner, which both share. Every Qt view converts here, with the ratio of
// the display it lies on, where it is placed or reads a geometry; nothing
// else knows the toolkit's scale. Main thread only.

#include <QPoint>
#include <QPointF>
#include <QRect>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// Qt's global geometry of a platform frame, on the display that holds the
// frame's centre.
QRect qtGeometryFromPlatform(const Rect& frame, double firstScreenMaxY);
// The platform frame of a Qt global geometry.
Rect platformFrameFromQt(const QRect& geometry, double firstScreenMaxY);

// A point of the platform's (the pointer, say) in Qt's global coordinates,
// and back.
QPoint qtPointFromPlatform(const Point& point, double firstScreenMaxY);
Point platformPointFromQt(const QPointF& global, double firstScreenMaxY);

// The primary display's height in its own pixels: its top edge's y for a
// view that places frames from the primary display's bottom.
double platformHeightOfPrimaryScreen();

}  // namespace corvane
