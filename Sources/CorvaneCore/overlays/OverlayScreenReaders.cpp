/*
 * Builds small callables that ask the platform objects afresh on each call and share ownership of
 * them, so they can outlive their creator.
 */
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"

#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

std::function<double()> firstScreenMaxYReader(std::shared_ptr<Screens> screens) {
    // A null source is treated like an empty screen list and gives 0.
    return [screens = std::move(screens)] {
        const auto all = screens ? screens->screens() : std::vector<ScreenDescription>{};
        return all.empty() ? 0.0 : all.front().frame.maxY();
    };
}

std::function<std::optional<Point>()> overlayPointerLocationReader(std::shared_ptr<WindowServer> windowServer, std::function<double()> firstScreenMaxY) {
    return [windowServer = std::move(windowServer), firstScreenMaxY = std::move(firstScreenMaxY)]() -> std::optional<Point> {
        const auto location = windowServer ? windowServer->cursorLocation() : std::nullopt;
        if (!location) return std::nullopt;
        // Flips y from top-left to bottom-left origin: with a maxY of 900, a pointer at y 100
        // becomes 800.
        return Point{location->x, firstScreenMaxY() - location->y};
    };
}

std::function<std::optional<Rect>(Point)> overlayVisibleFrameReader(std::shared_ptr<Screens> screens) {
    return [screens = std::move(screens)](Point point) -> std::optional<Rect> {
        if (!screens) return std::nullopt;
        // The first screen containing the point wins if frames overlap.
        for (const ScreenDescription& screen : screens->screens()) {
            if (screen.frame.contains(point)) return screen.visibleFrame;
        }
        return std::nullopt;
    };
}

}  // namespace corvane
