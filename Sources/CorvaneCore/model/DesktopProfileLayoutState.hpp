#pragma once

// Snapshots of a Desktop's layers, kept in memory by undo, rollback, layer
// commands and settings import, and used to commit a planned layout. They are
// plain values, but the window records inside are the live shared objects:
// keep and compare them on the model queue only.
//
// DesktopProfile names them LayoutState, WorkAreaState and LayersState; they
// live apart from it so that a layer can produce them without the profile.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// One WorkArea inside a layout snapshot: its geometry and its stack.
struct DesktopProfileWorkAreaState {
    std::int64_t id = 0;
    double xRatio = 0;
    double yRatio = 0;
    double widthRatio = 0;
    double heightRatio = 0;
    std::vector<std::shared_ptr<ManagedWindow>> windows{};
    int focusedIndex = 0;
    std::vector<Uuid> activationHistory{};

    friend bool operator==(const DesktopProfileWorkAreaState&, const DesktopProfileWorkAreaState&) = default;
};

// The complete layout of one layer.
struct DesktopProfileLayoutState {
    std::optional<std::string> sourcePresetID{};
    std::int64_t primaryWorkAreaID = 0;
    std::int64_t selectedWorkAreaID = 0;
    std::optional<std::int64_t> focusedWorkAreaID{};
    // The profile's focused window; only a capture of the active layer has one.
    std::optional<Uuid> focusedWindowTrackingID{};
    std::map<std::int64_t, WorkAreaRestorationState> restorationStateByWorkAreaID{};
    std::map<std::int64_t, DesktopProfileWorkAreaState> workAreas{};
    ProfileWindowRegistry::Snapshot registrySnapshot{};

    friend bool operator==(const DesktopProfileLayoutState&, const DesktopProfileLayoutState&) = default;

    // The geometry as a configuration: WorkAreas by ascending id.
    DesktopWorkAreaConfiguration desktopConfiguration() const;
};

// Every layer of a profile, in the profile's order, with the stored form of
// the layers at capture time so that a rollback can put that back too.
struct DesktopProfileLayersState {
    struct Layer {
        Uuid id{};
        std::string name{};
        bool isMain = false;
        DesktopProfileLayoutState layout{};

        friend bool operator==(const Layer&, const Layer&) = default;
    };

    std::vector<Layer> layers{};
    Uuid activeLayerID{};
    DesktopLayerSet persisted{};

    friend bool operator==(const DesktopProfileLayersState&, const DesktopProfileLayersState&) = default;
};

}  // namespace corvane
