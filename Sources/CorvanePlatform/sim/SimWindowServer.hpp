#pragma once

#include "CorvanePlatform/WindowServer.hpp"

#include <memory>

namespace corvane {

class SimDesktop;

// The window server over the simulated desktop: lists that follow Spaces,
// minimising, hiding and the front-to-back order, optionally lagging behind.
class SimWindowServer final : public WindowServer {
public:
    explicit SimWindowServer(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    std::optional<PlistValue> copyWindowList(std::uint32_t options) override;
    std::expected<std::vector<DisplayID>, WindowServerError> activeDisplays(std::uint32_t maximumCount) override;
    DisplayID mainDisplay() override;
    Rect displayBounds(DisplayID display) override;
    std::optional<std::string> displayUUID(DisplayID display) override;
    std::expected<std::vector<DisplayID>, WindowServerError> displaysContaining(Point point, std::uint32_t maximumCount) override;
    std::optional<Point> cursorLocation() override;
    bool warpCursor(Point point) override;

private:
    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
