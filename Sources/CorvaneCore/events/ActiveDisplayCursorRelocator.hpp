#pragma once

// When a keyboard command or an application activation switched to a
// Desktop on another display, moves the pointer to that display, to the same
// relative position it had on its own display, but only when nothing changed
// since the switch was planned: the user has not moved the pointer, and the
// target display's geometry is the one the plan was made for. Also offers
// the pointer context such a plan starts from. No mutable state; used on the
// main thread.

#include "CorvaneCore/events/CursorDisplayContext.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class ActiveDisplayCursorRelocator {
public:
    // How far the pointer may be from the captured location and still count as unmoved.
    static constexpr double kUnmovedTolerance = 0.5;

    struct Providers {
        std::function<std::optional<Point>()> cursorLocationProvider;
        std::function<std::optional<Rect>(Point)> sourceDisplayFrameProvider;
        std::function<std::optional<CursorDisplayContext>()> cursorContextProvider;
        // True when the system reports the warp done.
        std::function<bool(Point)> cursorWarp;
    };

    ActiveDisplayCursorRelocator(const AppLog& log, std::shared_ptr<const DisplayGeometryProviding> displayGeometryProvider, Providers providers);

    // The window server's pointer, displays and warp.
    static Providers systemProviders(std::shared_ptr<WindowServer> windowServer);

    // True only when the pointer was warped successfully; every refusal
    // changes nothing, and only an attempted warp is traced.
    bool relocateCursor(const std::string& toDisplay, const CursorDisplayContext& from, const DisplayGeometry& expectedTargetGeometry) const;
    // The current pointer context, from which callers capture `from`.
    std::optional<CursorDisplayContext> cursorContext() const;

    // The display under the point: exactly one display must contain it, and
    // its UUID must be known.
    static std::optional<CursorDisplayContext> systemCursorContext(WindowServer& windowServer, Point point);
    // The point at the same relative position in the target frame, kept
    // inside it; the centre without a usable source frame.
    static Point destination(Point point, const std::optional<Rect>& sourceFrame, const Rect& targetFrame);
    // (x, y) kept min(half the size, 1) point inside the rectangle.
    static Point pointInside(const Rect& rect, double x, double y);

private:
    bool applyWarp(Point point, const std::string& displayIdentifier) const;

    const AppLog* log_;
    std::shared_ptr<const DisplayGeometryProviding> displayGeometryProvider_;
    Providers providers_;
};

}  // namespace corvane
