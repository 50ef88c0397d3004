#pragma once

// Whether a display is hidden behind another regular application's window
// that fills it (a full-screen presentation), in which case the overlays
// draw nothing there.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct OverlayFullScreenCoverContext {
    // The current displays; the first one's top edge anchors the window
    // server's top-left coordinates.
    std::vector<OverlayScreenDescriptor> screens;
    // The window server's on-screen windows, front to back.
    std::vector<DebugWindowSnapshot> windows;
    // The presented Desktop's own windows never count.
    std::set<std::int64_t> managedWindowIDs;
    std::int64_t ownProcessID = 0;
    std::function<bool(std::int64_t pid)> isRegularApplication;
};

// Covered: the frontmost layer-0 window of a regular application, not this
// process's and not managed, whose top edge lies at most 2 points below the
// display's and which covers, and is itself, at least 98 % of the display.
bool isCoveredByApplicationWindow(const OverlayScreenResolution& resolution, const OverlayFullScreenCoverContext& context);

}  // namespace corvane
