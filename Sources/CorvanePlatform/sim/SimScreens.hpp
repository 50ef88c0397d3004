#pragma once

#include "CorvanePlatform/Screens.hpp"

#include <memory>

namespace corvane {

class SimDesktop;

// The simulated displays as the application framework's screens.
class SimScreens final : public Screens {
public:
    explicit SimScreens(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    std::vector<ScreenDescription> screens() override;
    std::optional<ScreenDescription> mainScreen() override;

private:
    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
