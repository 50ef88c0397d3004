/*
 * Rectangle arithmetic in which a rectangle lacking positive width or height is empty: it
 * intersects nothing, adds nothing to a union and has area 0.
 */
#include "CorvaneCore/overlays/OverlayGeometry.hpp"

#include <algorithm>

namespace corvane::overlay_geometry {

Rect offset(const Rect& rect, double dx, double dy) { return Rect(rect.minX() + dx, rect.minY() + dy, rect.width(), rect.height()); }

// The origin moves by the full inset even when the size stops at 0: a width of 10 inset by 6
// starts 6 further right with width 0.
Rect inset(const Rect& rect, double dx, double dy) {
    return Rect(rect.minX() + dx, rect.minY() + dy, std::max(0.0, rect.width() - 2 * dx), std::max(0.0, rect.height() - 2 * dy));
}

// The negated comparisons make a NaN size empty too.
bool isEmpty(const Rect& rect) { return !(rect.width() > 0) || !(rect.height() > 0); }

// Strict comparisons, so rectangles that only share an edge do not intersect.
bool intersects(const Rect& a, const Rect& b) {
    if (isEmpty(a) || isEmpty(b)) return false;
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

Rect intersection(const Rect& a, const Rect& b) {
    if (!intersects(a, b)) return {};
    const double minX = std::max(a.minX(), b.minX()), minY = std::max(a.minY(), b.minY());
    return Rect(minX, minY, std::min(a.maxX(), b.maxX()) - minX, std::min(a.maxY(), b.maxY()) - minY);
}

// Skipping empty inputs keeps a default rectangle's origin from stretching the result.
Rect unionOf(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    return Rect(minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY);
}

// The check matters for two negative sizes, whose product would be positive.
double area(const Rect& rect) { return isEmpty(rect) ? 0.0 : rect.width() * rect.height(); }

Point midPoint(const Rect& rect) { return {rect.minX() + rect.width() / 2, rect.minY() + rect.height() / 2}; }

// Only shifts the origin and does not flip y; global undoes it for the same screen frame.
Rect local(const Rect& global, const Rect& screenFrame) { return offset(global, -screenFrame.minX(), -screenFrame.minY()); }

Rect global(const Rect& local, const Rect& screenFrame) { return offset(local, screenFrame.minX(), screenFrame.minY()); }

Point local(Point global, const Rect& screenFrame) { return {global.x - screenFrame.minX(), global.y - screenFrame.minY()}; }

}  // namespace corvane::overlay_geometry
