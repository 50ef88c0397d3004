#pragma once

// Whether Mission Control is on screen. The Dock draws the overview as a
// window that covers a whole display at a layer above normal windows and
// below the system's own overlays, so the window list answers the question
// without any private interface.

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <functional>
#include <set>
#include <string_view>
#include <vector>

namespace corvane {

// A source of the window server's on-screen list, front to back; the
// window-list reader of system window access in production.
using DebugWindowSnapshotProvider = std::function<std::vector<DebugWindowSnapshot>()>;

class MissionControlPresence {
public:
    static constexpr std::string_view kDockBundleIdentifier = "com.apple.dock";
    static constexpr std::uint32_t kMaximumDisplays = 16;

    MissionControlPresence(ApplicationWorkspace& applications, WindowServer& windowServer, DebugWindowSnapshotProvider windowSnapshots);

    // Samples the running Dock, the active displays and the window list. No
    // Dock or an unreadable display list counts as not presented.
    bool isPresented() const;

    // True when a Dock window at a layer from 1 to 19 has exactly the bounds
    // of one of the displays.
    static bool isPresented(const std::vector<DebugWindowSnapshot>& snapshots, const std::set<ProcessID>& dockPIDs,
                            const std::vector<Rect>& displayBounds);

private:
    ApplicationWorkspace* applications_;
    WindowServer* windowServer_;
    DebugWindowSnapshotProvider windowSnapshots_;
};

}  // namespace corvane
