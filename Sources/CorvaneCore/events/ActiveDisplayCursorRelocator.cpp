/*
 * Maps the pointer's place on one display to the matching place on another and warps it there. A
 * relocation first reads the live pointer context and the live target geometry and compares both
 * with what the caller captured; the first mismatch returns false before anything moves. Only then
 * do the rectangle calculations run, and their result goes to the warp function. The system is
 * reached through injected functions, which systemProviders binds to one shared window server.
 */
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane {

namespace {

// A ratio within 0...1; a negative or undefined one is 0.
double unitRatio(double value) {
    // NaN is tested by name because ordered comparisons with it are false: it would pass the test
    // for a negative value and come out of std::min unchanged.
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 1.0);
}

}  // namespace

ActiveDisplayCursorRelocator::ActiveDisplayCursorRelocator(const AppLog& log, std::shared_ptr<const DisplayGeometryProviding> displayGeometryProvider,
                                                           Providers providers)
    : log_(&log), displayGeometryProvider_(std::move(displayGeometryProvider)), providers_(std::move(providers)) {}

ActiveDisplayCursorRelocator::Providers ActiveDisplayCursorRelocator::systemProviders(std::shared_ptr<WindowServer> windowServer) {
    // Each function captures its own shared_ptr, so the window server lives as long as one of them
    // does.
    Providers providers;
    providers.cursorLocationProvider = [windowServer] { return windowServer->cursorLocation(); };
    providers.sourceDisplayFrameProvider = [windowServer](Point point) -> std::optional<Rect> {
        const auto context = systemCursorContext(*windowServer, point);
        return context ? std::optional(context->displayFrame) : std::nullopt;
    };
    providers.cursorContextProvider = [windowServer]() -> std::optional<CursorDisplayContext> {
        const auto location = windowServer->cursorLocation();
        return location ? systemCursorContext(*windowServer, *location) : std::nullopt;
    };
    providers.cursorWarp = [windowServer](Point point) { return windowServer->warpCursor(point); };
    return providers;
}

std::optional<CursorDisplayContext> ActiveDisplayCursorRelocator::cursorContext() const { return providers_.cursorContextProvider(); }

bool ActiveDisplayCursorRelocator::relocateCursor(const std::string& toDisplay, const CursorDisplayContext& from,
                                                  const DisplayGeometry& expectedTargetGeometry) const {
    const auto now = providers_.cursorContextProvider();
    if (!now) return false;
    // The user moved the pointer, or it is on another display now.
    if (!sameDisplayIdentifier(now->displayIdentifier, from.displayIdentifier)) return false;
    // The axes are judged separately and a difference of exactly 0.5 still passes: from (100,
    // 100), a pointer at (100.5, 99.5) counts as unmoved, one at (100.6, 100) does not.
    if (std::abs(now->location.x - from.location.x) > kUnmovedTolerance || std::abs(now->location.y - from.location.y) > kUnmovedTolerance) return false;

    const auto target = displayGeometryProvider_->geometry(toDisplay);
    // The displays changed since the plan.
    if (!target || *target != expectedTargetGeometry) return false;
    if (!sameDisplayIdentifier(toDisplay, target->identifier)) return false;
    if (sameDisplayIdentifier(toDisplay, from.displayIdentifier)) return false;

    const Rect& targetFrame = target->accessibilityVisibleFrame;
    if (targetFrame.width() <= 0 || targetFrame.height() <= 0) return false;
    // The captured location is mapped, not the one just read, so a drift within the tolerance does
    // not shift the destination.
    return applyWarp(destination(from.location, from.displayFrame, targetFrame), toDisplay);
}

Point ActiveDisplayCursorRelocator::destination(Point point, const std::optional<Rect>& sourceFrame, const Rect& targetFrame) {
    // Width and height are divisors below, so an empty source frame has to leave here.
    if (!sourceFrame || sourceFrame->width() <= 0 || sourceFrame->height() <= 0) {
        return Point{targetFrame.minX() + targetFrame.width() / 2, targetFrame.minY() + targetFrame.height() / 2};
    }
    // With a source frame of 1000 x 500 at the origin, the point (250, 250) gives the ratios 0.25
    // and 0.5; a target of 2000 x 1000 at (1000, 0) then yields (1500, 500). A point outside the
    // source frame is clamped to its nearest edge.
    const double rx = unitRatio((point.x - sourceFrame->minX()) / sourceFrame->width());
    const double ry = unitRatio((point.y - sourceFrame->minY()) / sourceFrame->height());
    return pointInside(targetFrame, targetFrame.minX() + targetFrame.width() * rx, targetFrame.minY() + targetFrame.height() * ry);
}

Point ActiveDisplayCursorRelocator::pointInside(const Rect& rect, double x, double y) {
    // In a rectangle from 0 to 100, x is kept between 1 and 99. Capping the inset at half the size
    // stops the lower limit from passing the upper one: with a width of 1 both limits meet at 0.5.
    const double insetX = std::min(rect.width() * 0.5, 1.0);
    const double insetY = std::min(rect.height() * 0.5, 1.0);
    return Point{std::min(std::max(x, rect.minX() + insetX), rect.maxX() - insetX), std::min(std::max(y, rect.minY() + insetY), rect.maxY() - insetY)};
}

bool ActiveDisplayCursorRelocator::applyWarp(Point point, const std::string& displayIdentifier) const {
    const bool moved = providers_.cursorWarp(point);
    log_->trace("workspace.cursor.relocation", {}, {{"displayIdentifier", displayIdentifier}, {"result", moved ? "moved" : "failed"}});
    return moved;
}

std::optional<CursorDisplayContext> ActiveDisplayCursorRelocator::systemCursorContext(WindowServer& windowServer, Point point) {
    const auto displays = windowServer.displaysContaining(point, 1);
    if (!displays || displays->size() != 1) return std::nullopt;
    const DisplayID display = displays->front();
    const auto uuid = windowServer.displayUUID(display);
    if (!uuid) return std::nullopt;
    return CursorDisplayContext{point, *uuid, windowServer.displayBounds(display)};
}

}  // namespace corvane
