#pragma once

// What the overlay controller reads of the platform on each delivery: the
// displays, the window list, and whether a process is a regular
// application. The program and the overlay benchmark wire them alike.

#include <cstdint>
#include <functional>
#include <vector>

#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvanePlatform/PlatformServices.hpp"

namespace corvane {

struct OverlayControllerPlatformReaders {
    std::function<std::vector<OverlayScreenDescriptor>()> screenDescriptors;
    std::function<std::vector<DebugWindowSnapshot>()> windowSnapshots;
    std::function<bool(std::int64_t pid)> isRegularApplication;
};

OverlayControllerPlatformReaders overlayControllerPlatformReaders(const PlatformServices& platform);

}  // namespace corvane
