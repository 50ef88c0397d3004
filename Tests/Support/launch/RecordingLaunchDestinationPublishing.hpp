#pragma once

// Records every published launch destination: the WorkArea and whether a
// pre-focus and a verified focused window came with it.

#include <string>
#include <vector>

#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"

namespace corvane::testing {

class RecordingLaunchDestinationPublishing final : public ActiveWorkAreaLaunchDestinationPublishing {
public:
    void publishActiveWorkAreaLaunchDestination(const std::shared_ptr<DesktopProfile>&, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) override {
        published.push_back(std::to_string(workAreaID) + (preFocusWindow ? " pre-focus" : "") + (verifiedFocusedWindow ? " verified" : ""));
    }

    std::vector<std::string> published;
};

}  // namespace corvane::testing
