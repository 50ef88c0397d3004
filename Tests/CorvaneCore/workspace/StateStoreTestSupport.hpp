#pragma once

// Fixtures for the state store tests: a log to hand to the store, profiles
// shaped by WorkArea configurations, extra layers, and registries put into
// states the model's own operations never produce.

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

namespace corvane::testing {

struct LogFixture {
    TestClock clock{100};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
};

// Adds a non-Main layer shaped like the active one; the active layer stays.
inline std::shared_ptr<DesktopLayer> addLayer(DesktopProfile& profile, const std::string& name) {
    auto layer = profile.makeLayer(name, *profile.activeLayer());
    auto layers = profile.layers();
    layers.push_back(layer);
    profile.installLayers(std::move(layers), profile.activeLayerID());
    return layer;
}

// Places windows as one WorkArea's whole stack, assigned to the layer's profile.
inline void stack(DesktopLayer& layer, WindowPool& pool, std::int64_t workAreaID, const Numbers& numbers, int focusedIndex = 0) {
    fill(layer, pool, workAreaID, numbers, focusedIndex, numbers);
}

// A registry state written directly, for states the model's operations
// refuse to build.
struct RegistryState {
    std::map<std::uint32_t, WindowPlacement> placements;
    std::map<std::int64_t, Numbers> stacks;
    Numbers unassigned;
    std::map<std::int64_t, std::uint32_t> fronts;
    std::map<std::int64_t, Numbers> histories;
};

inline void write(DesktopLayer& layer, WindowPool& pool, const RegistryState& state) {
    ProfileWindowRegistry::Snapshot snapshot;
    const auto hold = [&](std::uint32_t number) { snapshot.windowsByID.insert_or_assign(trackingIDNumber(number), pool(number)); };
    for (const auto& [number, placement] : state.placements) {
        hold(number);
        snapshot.placements.insert_or_assign(trackingIDNumber(number), placement);
    }
    for (const auto& [workAreaID, numbers] : state.stacks) {
        for (auto number : numbers) hold(number);
        snapshot.stackOrder[workAreaID] = trackingIDs(numbers);
    }
    for (auto number : state.unassigned) hold(number);
    snapshot.unassignedOrder = trackingIDs(state.unassigned);
    for (const auto& [workAreaID, number] : state.fronts) snapshot.focusedWindowByArea[workAreaID] = trackingIDNumber(number);
    for (const auto& [workAreaID, numbers] : state.histories) snapshot.activationHistoryByArea[workAreaID] = trackingIDs(numbers);
    layer.runtimeWindowRegistry()->restore(snapshot);
}

inline std::string idText(std::uint32_t number) { return trackingIDNumber(number).uuidString(); }

}  // namespace corvane::testing
