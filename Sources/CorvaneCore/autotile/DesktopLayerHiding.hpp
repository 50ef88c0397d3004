#pragma once

// Hiding and showing the windows of a Desktop's layers as the management
// runtime and the quit path ask for it: one asynchronous pass that brings
// every Desktop's windows in line with its active layer, and the undoing of
// that hiding (the windows minimised because their layer was not the active
// one are shown again).

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace corvane {

class DesktopLayerHiding {
public:
    virtual ~DesktopLayerHiding() = default;

    // Queues one pass that hides the windows of inactive layers and shows
    // those of active layers; returns at once.
    virtual void reconcileLayerHiding() = 0;
    // Shows again the windows hidden by layer switching on the given native
    // Spaces (all when none are given); waits for that work at most
    // `waitingUpTo` seconds when given, otherwise returns at once. The cause
    // is recorded with the work ("management-paused", "quit").
    virtual void restoreHiddenLayerWindows(const std::optional<std::set<std::uint64_t>>& nativeSpaceIDs, std::optional<double> waitingUpTo,
                                           const std::string& cause) = 0;
    // At quit, before every hidden window is shown: no pass runs from then
    // on, and one under way hides nothing more.
    virtual void stopLayerHiding() = 0;
};

}  // namespace corvane
