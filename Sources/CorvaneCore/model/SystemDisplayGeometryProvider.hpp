#pragma once

// Display geometry read from the screens of the application framework and
// the window server's display UUIDs, anew on every call (displays come and
// go, and rearranging them moves every frame).

#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <memory>
#include <vector>

namespace corvane {

class SystemDisplayGeometryProvider final : public DisplayGeometryProviding {
public:
    SystemDisplayGeometryProvider(std::shared_ptr<Screens> screens, std::shared_ptr<WindowServer> windowServer);

    std::optional<DisplayGeometry> geometry(const std::optional<std::string>& displayIdentifier) const override;
    std::optional<DisplayGeometry> exactGeometry(const std::optional<std::string>& displayIdentifier) const override;

    // The display's UUID from the window server, else its number in decimal.
    static std::string displayIdentifier(WindowServer& windowServer, DisplayID display);
    // `frame` (y upwards from the menu-bar screen's bottom) in Accessibility
    // coordinates, given the menu-bar screen's top edge.
    static Rect accessibilityRect(const Rect& frame, double referenceMaxY);

private:
    // Every screen that has a display number, in the framework's order.
    std::vector<DisplayGeometry> allGeometries(const std::vector<ScreenDescription>& screens) const;
    std::optional<DisplayGeometry> makeGeometry(const ScreenDescription& screen, double referenceMaxY) const;

    std::shared_ptr<Screens> screens_;
    std::shared_ptr<WindowServer> windowServer_;
};

}  // namespace corvane
