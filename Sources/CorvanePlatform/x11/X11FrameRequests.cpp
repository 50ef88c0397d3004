#include "CorvanePlatform/x11/X11FrameRequests.hpp"

#include <cmath>

namespace corvane {
namespace {

// Requests go out in whole pixels.
bool samePixel(double first, double second) { return std::abs(first - second) < 1.0; }

bool samePoint(const Point& first, const Point& second) { return samePixel(first.x, second.x) && samePixel(first.y, second.y); }

bool sameSize(const Size& first, const Size& second) {
    return samePixel(first.width, second.width) && samePixel(first.height, second.height);
}

bool satisfies(const Rect& frame, const X11FrameRequest& request) {
    return (!request.position || samePoint(frame.origin, *request.position)) && (!request.size || sameSize(frame.size, *request.size));
}

bool sameRequest(const X11FrameRequest& first, const X11FrameRequest& second) {
    const bool positions = first.position.has_value() == second.position.has_value() &&
                           (!first.position || samePoint(*first.position, *second.position));
    const bool sizes = first.size.has_value() == second.size.has_value() && (!first.size || sameSize(*first.size, *second.size));
    return positions && sizes;
}

}  // namespace

bool x11FrameRequestAwaitsAnswer(const X11FrameRequest& request, const Rect& frame, const std::optional<X11FrameRequestOutcome>& last) {
    if (satisfies(frame, request)) return false;
    const bool answeredAlready = last && sameRequest(last->request, request) && last->frameAfter == frame;
    return !answeredAlready;
}

}  // namespace corvane
