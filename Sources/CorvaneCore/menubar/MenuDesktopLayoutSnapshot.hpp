#pragma once

// The active Desktop as the status menu's summary draws it: its layout's
// title, its WorkAreas numbered in reading order with the selected one
// marked, and its layers. Built in one visit to the model, so every part
// belongs to one state of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// A WorkArea in the summary's miniature: ratios of the visible frame, y from the top.
struct DesktopMenuSummaryArea {
    std::int64_t number = 0;
    bool isActive = false;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const DesktopMenuSummaryArea&, const DesktopMenuSummaryArea&) = default;
};

struct MenuLayerEntry {
    Uuid id;
    std::string name;
    bool isActive = false;
    friend bool operator==(const MenuLayerEntry&, const MenuLayerEntry&) = default;
};

struct MenuDesktopLayoutSnapshot {
    std::string title;
    std::optional<std::string> presetID;
    // Sorted by number.
    std::vector<DesktopMenuSummaryArea> workAreas;
    // Only on a Desktop with two or more layers.
    std::optional<std::string> layerName;
    std::vector<MenuLayerEntry> layers;
    friend bool operator==(const MenuDesktopLayoutSnapshot&, const MenuDesktopLayoutSnapshot&) = default;
};

// One layer of the Desktop as the model holds it.
struct MenuDesktopLayerState {
    Uuid id;
    std::string name;
    std::vector<WorkAreaDefinition> workAreas;
    std::int64_t selectedWorkAreaID = 0;
};

// None when the active layer is not among the layers.
std::optional<MenuDesktopLayoutSnapshot> makeMenuDesktopLayoutSnapshot(const std::vector<MenuDesktopLayerState>& layers, const Uuid& activeLayerID,
                                                                       const std::optional<std::string>& presetID,
                                                                       const std::vector<LayoutDefinition>& definitions);

}  // namespace corvane
