#pragma once

// Launch arbitration's record of where the user works: after a focus
// command the focused WorkArea becomes the destination of the next launched
// window.

#include <cstdint>
#include <memory>

namespace corvane {

class DesktopProfile;
class ManagedWindow;

class ActiveWorkAreaLaunchDestinationPublishing {
public:
    virtual ~ActiveWorkAreaLaunchDestinationPublishing() = default;

    // On the model queue: publishes the profile's WorkArea as launch
    // destination, from the verified focused window or else the window that
    // had focus before the command (either may be absent).
    virtual void publishActiveWorkAreaLaunchDestination(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                        const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                        const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) = 0;
};

}  // namespace corvane
