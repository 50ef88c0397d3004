#pragma once

// Points, sizes and rectangles in points, as doubles. Unless a name says
// otherwise a rectangle is in the global top-left space shared by
// Accessibility frames, window-server bounds and the pointer: origin at the
// top-left of the first display, y growing downwards. Rectangles of the
// application framework (origin bottom-left of the first screen) use the same
// type; the functions that hand them out say so.

namespace corvane {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    // Edges count as inside on the minimum side only, so a point on the
    // boundary between two displays belongs to exactly one of them.
    bool contains(Point point) const {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }

    // The same area with width and height made non-negative: frames built by
    // subtraction can come out mirrored, and edges are read on this form.
    Rect standardized() const {
        Rect result = *this;
        if (result.size.width < 0) {
            result.origin.x += result.size.width;
            result.size.width = -result.size.width;
        }
        if (result.size.height < 0) {
            result.origin.y += result.size.height;
            result.size.height = -result.size.height;
        }
        return result;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace corvane
