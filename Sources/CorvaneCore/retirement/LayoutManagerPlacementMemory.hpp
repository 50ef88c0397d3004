#pragma once

// The window model's placement memory: the snapshot of the model the
// placement store saves, when it is saved (about a second after the model
// changes, coalesced, and once more at quit), the questions enrollment asks
// of the saved placements, and the saved stack orders a Desktop's windows
// return to. Started once with the store; without one every operation does
// nothing or answers none. The snapshot, the lookups and the stack orders
// run on the model queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LayoutModelAccess;
class WindowPlacementStore;
struct WindowPlacementSnapshot;

class LayoutManagerPlacementMemory final : public WindowPlacementMemoryLayoutOperations {
public:
    explicit LayoutManagerPlacementMemory(LayoutModelAccess& model) : model_(model) {}

    // Hears of every published model change from then on, and has the
    // covered fronts raised with each.
    void startWindowPlacementMemory(std::shared_ptr<WindowPlacementStore> store);
    const std::shared_ptr<WindowPlacementStore>& windowPlacementStore() const { return store_; }
    WindowPlacementSnapshot windowPlacementSnapshotOnModelQueue() const;
    void scheduleWindowPlacementSnapshot();
    // A last save at quit, queued behind the model queue's work; waits at
    // most `timeout` seconds and never on the model queue itself.
    void persistWindowPlacementsForTermination(double timeout);
    // Called on the model queue right after each save, with true for the
    // save at quit (the restart-restore journal saves there too).
    void setWindowPlacementSaveFollower(std::function<void(bool forTermination)> follower);

    // The layer's (the active layer's when none) WorkArea the window's saved
    // placement names on this Desktop.
    std::shared_ptr<WorkArea> savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                     const std::shared_ptr<DesktopLayer>& layer) const override;
    std::optional<std::int64_t> savedSelectedWorkAreaID(const DesktopProfile& profile) const override;
    // The remembered layer, else the saved one.
    std::shared_ptr<DesktopLayer> startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const override;
    // Saved WorkArea, else the one holding the frame, else the layer's
    // selected, else its primary WorkArea.
    std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> backLayerDestination(
        const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const std::optional<Rect>& frame) const;
    std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> backLayerDestination(
        const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const Rect& frame) const override;
    // Puts every WorkArea stack of the profile's layers back in its saved order.
    void restoreSavedStackOrders(const DesktopProfile& profile);
    void restoreSavedStackOrder(const DesktopLayer& layer, const DesktopProfile& profile);
    void restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile) override;

private:
    LayoutModelAccess& model_;
    std::shared_ptr<WindowPlacementStore> store_;
    StateLocked<bool> snapshotPending_{false, "layout-manager.placement-snapshot-pending"};
    StateLocked<std::function<void(bool)>> saveFollower_{{}, "layout-manager.placement-save-follower"};
};

}  // namespace corvane
