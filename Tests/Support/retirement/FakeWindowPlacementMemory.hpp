/*
 * Answers placement questions from maps that a test fills beforehand, keyed by window number. The
 * lookups change nothing: they resolve the stored id against the profile or layer passed in, so a
 * saved WorkArea id which that layer lacks gives an empty answer. The stack-order call is the one
 * that alters the object, by logging the layer's id without reordering anything.
 */
#pragma once

// Saved placements a test sets, by window number, and the stack-order
// restorations asked for.

#include <map>
#include <vector>

#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {

class FakeWindowPlacementMemory final : public WindowPlacementMemoryLayoutOperations {
public:
    std::shared_ptr<WorkArea> savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                     const std::shared_ptr<DesktopLayer>& layer) const override {
        // A window without a number is looked up under 0, so it finds nothing unless the test
        // stored an entry for 0.
        const auto saved = savedWorkAreas.find(window.windowID().value_or(0));
        if (saved == savedWorkAreas.end()) return nullptr;
        // A null layer means the profile's active one. With savedWorkAreas {7: 2}, window 7 gets
        // WorkArea 2 of that layer, or null if the layer has no 2.
        const auto& workAreas = (layer ? layer : profile.activeLayer())->workAreas();
        const auto found = workAreas.find(saved->second);
        return found == workAreas.end() ? nullptr : found->second;
    }
    std::optional<std::int64_t> savedSelectedWorkAreaID(const DesktopProfile&) const override { return savedSelectedWorkArea; }
    std::shared_ptr<DesktopLayer> startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const override {
        const auto layer = recoveryLayers.find(window.windowID().value_or(0));
        return layer == recoveryLayers.end() ? nullptr : profile.layerWithID(layer->second);
    }
    std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> backLayerDestination(
        const ManagedWindow& window, const DesktopProfile&, const std::shared_ptr<DesktopLayer>& layer, const Rect&) const override {
        const auto saved = backLayerWorkAreas.find(window.windowID().value_or(0));
        // A null layer gives no destination here, without the fallback to the active layer that
        // savedPlacementWorkArea has.
        if (!layer || saved == backLayerWorkAreas.end()) return std::nullopt;
        const auto found = layer->workAreas().find(saved->second);
        if (found == layer->workAreas().end()) return std::nullopt;
        return std::pair{layer, found->second};
    }
    void restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>&) override {
        stackOrderRestorations.push_back(layer->id());
    }

    std::map<std::int64_t, std::int64_t> savedWorkAreas;
    std::optional<std::int64_t> savedSelectedWorkArea;
    // Layer id each window rejoins at start-up, and its WorkArea there.
    std::map<std::int64_t, Uuid> recoveryLayers;
    std::map<std::int64_t, std::int64_t> backLayerWorkAreas;
    std::vector<Uuid> stackOrderRestorations;
};

}  // namespace corvane::testing
