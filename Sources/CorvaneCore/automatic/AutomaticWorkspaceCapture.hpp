#pragma once

// What an automatic capture of the active Desktop saw, as window enrollment
// reads it: the window-server rows, the focused and visible windows, and per
// tracked window its Accessibility frame, manageability and liveness.
// Declared here for its readers; the automatic update planning fills it.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticWorkspaceCapture {
    std::vector<DebugWindowSnapshot> snapshots{};
    std::shared_ptr<ManagedWindow> focusedWindow{};
    std::vector<std::shared_ptr<ManagedWindow>> visibleWindows{};
    std::map<Uuid, Rect> axFramesByTrackingID{};
    std::map<Uuid, WindowManageability> manageabilityByTrackingID{};
    std::map<Uuid, WindowLiveness> livenessByTrackingID{};
    int simultaneousGeometryChanges = 0;

    // Not manageable, "not captured", for a window the capture has no entry for.
    WindowManageability baseManageability(const ManagedWindow& window) const {
        const auto found = manageabilityByTrackingID.find(window.trackingID());
        return found == manageabilityByTrackingID.end() ? WindowManageability::unmanageable("not captured") : found->second;
    }
    std::optional<Rect> frame(const ManagedWindow& window) const {
        const auto found = axFramesByTrackingID.find(window.trackingID());
        if (found == axFramesByTrackingID.end()) return std::nullopt;
        return found->second;
    }
};

}  // namespace corvane
