#pragma once

// The window list, the displays and the pointer over X11. Window numbers are
// X window ids; bounds include the window manager's decoration.

#include "CorvanePlatform/WindowServer.hpp"

#include <memory>
#include <vector>

namespace corvane {

class X11Desktop;

class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(std::shared_ptr<X11Desktop> desktop);
    ~X11WindowServer() override;

    // The mapped override-redirect windows of other processes (panels,
    // menus, tooltips), then the managed client windows, front to back; on
    // screen are the mapped ones on the current desktop or on every desktop.
    // Each is listed at its window level (X11WindowLayer.hpp).
    std::optional<PlistValue> copyWindowList(std::uint32_t options) override;
    // A managed client window's row alone, from what the desktop keeps of it,
    // without reading every other window; the whole list for any other window.
    std::optional<PlistValue> copyWindowListIncluding(std::uint32_t options, WindowNumber window) override;
    std::expected<std::vector<DisplayID>, WindowServerError> activeDisplays(std::uint32_t maximumCount) override;
    DisplayID mainDisplay() override;
    Rect displayBounds(DisplayID display) override;
    std::optional<std::string> displayUUID(DisplayID display) override;
    std::expected<std::vector<DisplayID>, WindowServerError> displaysContaining(Point point, std::uint32_t maximumCount) override;
    std::optional<Point> cursorLocation() override;
    bool warpCursor(Point point) override;

private:
    // The list last made for each set of options, with what it was made of.
    struct WindowLists;

    std::shared_ptr<X11Desktop> desktop_;
    std::unique_ptr<WindowLists> lists_;
};

}  // namespace corvane
