#pragma once

// Rectangle arithmetic of the overlay models, in the window system's
// orientation (origin bottom-left). An empty rectangle has no positive
// width or no positive height; it intersects nothing.

#include "CorvanePlatform/Geometry.hpp"

namespace corvane::overlay_geometry {

Rect offset(const Rect& rect, double dx, double dy);
// Negative insets grow the rectangle.
Rect inset(const Rect& rect, double dx, double dy);
bool isEmpty(const Rect& rect);
bool intersects(const Rect& a, const Rect& b);
// Zero when they do not intersect.
Rect intersection(const Rect& a, const Rect& b);
// Of two non-empty rectangles; an empty one adds nothing.
Rect unionOf(const Rect& a, const Rect& b);
double area(const Rect& rect);
Point midPoint(const Rect& rect);
// The rectangle made local to a display whose frame is `screenFrame`, and back.
Rect local(const Rect& global, const Rect& screenFrame);
Rect global(const Rect& local, const Rect& screenFrame);
Point local(Point global, const Rect& screenFrame);

}  // namespace corvane::overlay_geometry
