#pragma once

// Builders for tests of layers and Desktop profiles: a pool of numbered
// windows, WorkArea configurations written as rows, stacks filled and read
// back by window number, and a check that a layer's registry agrees with
// its WorkAreas.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane::testing {

using Numbers = std::vector<std::uint32_t>;

// One record per window number, so that the same number is the same window
// wherever it appears.
class WindowPool {
public:
    std::shared_ptr<ManagedWindow> operator()(std::uint32_t number) {
        auto& window = windows_[number];
        if (!window) window = makeWindow(WindowSpec{.number = number, .windowID = static_cast<std::int64_t>(1000 + number)});
        return window;
    }
    // Registers a window built from a spec under its number.
    std::shared_ptr<ManagedWindow> add(const WindowSpec& spec) { return windows_[spec.number] = makeWindow(spec); }

    std::vector<std::shared_ptr<ManagedWindow>> list(const Numbers& numbers) {
        std::vector<std::shared_ptr<ManagedWindow>> result;
        for (auto number : numbers) result.push_back((*this)(number));
        return result;
    }

private:
    std::map<std::uint32_t, std::shared_ptr<ManagedWindow>> windows_;
};

inline std::uint32_t numberOf(const Uuid& trackingID) { return static_cast<std::uint32_t>(std::stoul(trackingID.uuidString().substr(24))); }

inline Numbers numbersOf(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    Numbers numbers;
    for (const auto& window : windows) numbers.push_back(numberOf(window->trackingID()));
    return numbers;
}

inline Numbers numbersOf(const std::vector<Uuid>& trackingIDs) {
    Numbers numbers;
    for (const auto& trackingID : trackingIDs) numbers.push_back(numberOf(trackingID));
    return numbers;
}

inline std::vector<Uuid> trackingIDs(const Numbers& numbers) {
    std::vector<Uuid> ids;
    for (auto number : numbers) ids.push_back(trackingIDNumber(number));
    return ids;
}

inline DesktopWorkAreaConfiguration configuration(std::int64_t primary, std::vector<WorkAreaDefinition> workAreas,
                                                  std::optional<std::string> preset = std::nullopt) {
    return {.primaryWorkAreaID = primary, .workAreas = std::move(workAreas), .sourcePresetID = std::move(preset)};
}

// Two full-height halves: 1 on the left, 2 on the right.
inline DesktopWorkAreaConfiguration halves() { return configuration(1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, "halves"); }

// Top and bottom halves: 1 on top, 2 below.
inline DesktopWorkAreaConfiguration rows() { return configuration(1, {{1, 0, 0, 1, 0.5}, {2, 0, 0.5, 1, 0.5}}); }

// Three full-height columns: 1 and 2 a quarter wide, 3 the right half.
inline DesktopWorkAreaConfiguration columns() {
    return configuration(1, {{1, 0, 0, 0.25, 1}, {2, 0.25, 0, 0.25, 1}, {3, 0.5, 0, 0.5, 1}}, "columns");
}

inline std::shared_ptr<DesktopProfile> makeProfile(std::string key = "display:any|space-uuid:TEST", std::uint64_t seed = 7) {
    return DesktopProfile::make(1, std::move(key), "TEST", "display-1",
                                DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(seed), .log = {}});
}

// Gives the active layer the configuration's WorkAreas, empty.
inline void shape(DesktopProfile& profile, const DesktopWorkAreaConfiguration& configuration) {
    profile.restoreLayoutState(profile.planConfigurationTransition(configuration, std::nullopt));
}

// Replaces one WorkArea's stack in the layer's registry.
inline void fill(DesktopLayer& layer, WindowPool& pool, std::int64_t workAreaID, const Numbers& numbers, int focusedIndex = 0,
                 const Numbers& history = {}) {
    layer.runtimeWindowRegistry()->replaceStack(pool.list(numbers), focusedIndex, trackingIDs(history), workAreaID, layer.profileID());
}

inline Numbers stackOf(const DesktopLayer& layer, std::int64_t workAreaID) {
    const auto found = layer.workAreas().find(workAreaID);
    return found == layer.workAreas().end() ? Numbers{} : numbersOf(found->second->windows());
}

inline std::map<std::int64_t, Numbers> stacksOf(const DesktopLayer& layer) {
    std::map<std::int64_t, Numbers> stacks;
    for (const auto& [id, area] : layer.workAreas()) stacks[id] = numbersOf(area->windows());
    return stacks;
}

inline std::map<std::int64_t, Numbers> stacksOf(const DesktopProfile::LayoutState& state) {
    std::map<std::int64_t, Numbers> stacks;
    for (const auto& [id, area] : state.workAreas) stacks[id] = numbersOf(area.windows);
    return stacks;
}

// Every stacked window is placed in its WorkArea and in no other stack, and
// every WorkArea is attached to the layer's registry.
inline void expectRegistryMatchesWorkAreas(const DesktopLayer& layer) {
    const auto& registry = *layer.runtimeWindowRegistry();
    std::map<Uuid, int> appearances;
    for (const auto& [id, area] : layer.workAreas()) {
        EXPECT_EQ(area->registry(), layer.runtimeWindowRegistry()) << "WorkArea " << id;
        for (const auto& window : area->windows()) {
            ++appearances[window->trackingID()];
            const auto placement = registry.placementsByID().find(window->trackingID());
            ASSERT_NE(placement, registry.placementsByID().end()) << "window " << numberOf(window->trackingID());
            EXPECT_EQ(placement->second, WindowPlacement::assigned(layer.profileID(), id)) << "window " << numberOf(window->trackingID());
        }
    }
    for (const auto& [trackingID, count] : appearances) EXPECT_EQ(count, 1) << "window " << numberOf(trackingID);
}

}  // namespace corvane::testing
