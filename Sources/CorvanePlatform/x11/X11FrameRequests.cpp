#include "CorvanePlatform/x11/X11FrameRequests.hpp"

#include <algorithm>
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

// Whether a client `from` long, asked to grow or shrink by `change`, takes
// another length: the window manager keeps it within the hinted bounds and
// changes it by whole increments only.
bool changesLength(double from, double change, std::optional<double> least, std::optional<double> greatest, double increment) {
    double asked = from + change;
    if (least) asked = std::max(asked, *least);
    if (greatest && *greatest > 0) asked = std::min(asked, *greatest);
    return std::abs(asked - from) >= std::max(increment, 1.0);
}

}  // namespace

bool x11FrameRequestChangesFrame(const X11FrameRequest& request, const Rect& frame, const Size& clientSize, const X11SizeHints& hints) {
    if (request.position && !samePoint(frame.origin, *request.position)) return true;
    if (!request.size) return false;
    const auto part = [](const std::optional<Size>& size, auto length) -> std::optional<double> {
        return size ? std::optional<double>(length(*size)) : std::nullopt;
    };
    const auto width = [](const Size& size) { return size.width; };
    const auto height = [](const Size& size) { return size.height; };
    const Size increments = hints.increments.value_or(Size{1, 1});
    return changesLength(clientSize.width, request.size->width - frame.width(), part(hints.minimum, width), part(hints.maximum, width),
                         increments.width) ||
           changesLength(clientSize.height, request.size->height - frame.height(), part(hints.minimum, height), part(hints.maximum, height),
                         increments.height);
}

bool x11FrameRequestAwaitsAnswer(const X11FrameRequest& request, const Rect& frame, const std::optional<X11FrameRequestOutcome>& last) {
    if (satisfies(frame, request)) return false;
    const bool answeredAlready = last && sameRequest(last->request, request) && last->frameAfter == frame;
    return !answeredAlready;
}

}  // namespace corvane
