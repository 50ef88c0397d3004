#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"

namespace corvane {

DesktopWorkAreaConfiguration DesktopProfileLayoutState::desktopConfiguration() const {
    DesktopWorkAreaConfiguration configuration{.primaryWorkAreaID = primaryWorkAreaID, .workAreas = {}, .sourcePresetID = sourcePresetID};
    // The map is ordered by id, which is the order a configuration lists.
    for (const auto& [id, area] : workAreas) {
        configuration.workAreas.push_back({area.id, area.xRatio, area.yRatio, area.widthRatio, area.heightRatio});
    }
    return configuration;
}

}  // namespace corvane
