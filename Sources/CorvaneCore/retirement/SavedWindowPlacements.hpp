#pragma once

// The placement memory's records: where each managed window sat (its
// WorkArea, its position in that WorkArea's stack, whether it was in front),
// per layer of each Desktop, with each layer's selected WorkArea.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopProfile;

struct SavedWindowPlacement {
    NativeWindowIdentity identity{};
    std::int64_t workAreaID = 0;
    // 0 is the first window of the stack.
    std::int64_t stackIndex = 0;
    bool isFront = false;
    friend bool operator==(const SavedWindowPlacement&, const SavedWindowPlacement&) = default;
};

struct SavedLayerPlacements {
    // Absent for an entry of the older layerless file, which stands for the
    // main layer.
    std::optional<Uuid> layerID{};
    bool isMain = false;
    std::int64_t selectedWorkAreaID = 0;
    // By WorkArea id, then stack position.
    std::vector<SavedWindowPlacement> windows{};
    friend bool operator==(const SavedLayerPlacements&, const SavedLayerPlacements&) = default;
};

struct SavedDesktopPlacements {
    // The layers that hold at least one saved window, in the Desktop's order.
    std::vector<SavedLayerPlacements> layers{};
    friend bool operator==(const SavedDesktopPlacements&, const SavedDesktopPlacements&) = default;
};

// By Desktop key (a profile's native Space id).
using SavedDesktopPlacementMap = std::map<std::string, SavedDesktopPlacements>;

// The layer a lookup asks about.
struct SavedPlacementLayer {
    Uuid id{};
    bool isMain = false;
    static SavedPlacementLayer of(const DesktopLayer& layer) { return {layer.id(), layer.isMain()}; }
    friend bool operator==(const SavedPlacementLayer&, const SavedPlacementLayer&) = default;
};

// The model as saved: the Desktops that hold windows, and every Desktop
// initialised during this run (an initialised Desktop missing from the map
// is empty now, so its old entry is dropped).
struct WindowPlacementSnapshot {
    SavedDesktopPlacementMap desktops;
    std::set<std::string> initializedDesktopIDs;
    friend bool operator==(const WindowPlacementSnapshot&, const WindowPlacementSnapshot&) = default;
};

// The snapshot of the Desktops initialised so far: every window with a
// native identity, at its own stack position (a window left out does not
// shift the ones after it); layers and Desktops without one are left out.
WindowPlacementSnapshot windowPlacementSnapshot(const std::map<std::string, std::shared_ptr<DesktopProfile>>& profilesBySpaceID);

}  // namespace corvane
