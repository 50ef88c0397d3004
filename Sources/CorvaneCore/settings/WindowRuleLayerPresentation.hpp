#pragma once

// One reading of a placement rule's stored layer and WorkArea against a
// Desktop's current layers, shared by the rules list and the rule editor:
// which layer the editor preselects, what a rule stores for a chosen layer,
// how a placement is summarised, whether it still works, and when two rules
// are the same rule. Pure: reads only what it is given.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/system/WindowRule.hpp"

namespace corvane {

// Desktop key to that Desktop's layers.
using WindowRuleDesktopLayouts = std::map<std::string, DesktopLayerSet>;

namespace WindowRuleLayerPresentation {

struct Choice {
    Uuid id{};
    std::string title{};
    bool isMain = false;
    friend bool operator==(const Choice&, const Choice&) = default;
};

struct Status {
    enum class Kind { available, layoutChanged, layerRemoved };
    Kind kind = Kind::layoutChanged;
    // The WorkArea number shown to the user; only for available.
    int number = 0;
    friend bool operator==(const Status&, const Status&) = default;

    static Status available(int number) { return {Kind::available, number}; }
    static Status layoutChanged() { return {Kind::layoutChanged, 0}; }
    static Status layerRemoved() { return {Kind::layerRemoved, 0}; }
};

struct StoredLayer {
    std::optional<Uuid> layerID{};
    std::optional<std::string> layerName{};
    friend bool operator==(const StoredLayer&, const StoredLayer&) = default;
};

struct ChosenPlacement {
    std::optional<std::string> desktopID{};
    std::optional<std::int64_t> workAreaID{};
    std::optional<Uuid> layerID{};
    friend bool operator==(const ChosenPlacement&, const ChosenPlacement&) = default;
};

std::vector<Choice> choices(const DesktopLayerSet& layers);
// The preferred layer when the set has it, else the first (Main) layer. A
// set without layers (never stored) gives the nil id.
Uuid defaultLayerID(const std::optional<Uuid>& preferred, const DesktopLayerSet& layers);
// Main or unknown layers store nothing: a rule without a layer targets Main.
StoredLayer storedLayer(const Uuid& layerID, const DesktopLayerSet& layers);
ChosenPlacement placementAfterChoosing(const WindowRuleSeed& seed, const std::optional<std::string>& shownDesktopID,
                                       const WindowRuleDesktopLayouts& layouts);
// The first other rule of the list that catches the same windows the same
// way; name, enabled state and the WorkArea do not count.
std::optional<WindowRule> duplicate(const WindowRule& rule, const std::vector<WindowRule>& rules, const WindowRuleDesktopLayouts& layouts);
// "Desktop 2 › Coding › WorkArea 3".
std::string placementSummary(const std::string& desktopName, const WindowRulePlacement& placement, const DesktopLayerSet* layers);
Status status(const std::optional<WindowRulePlacement>& placement, const DesktopLayerSet* layers);
// The number of the placement's WorkArea in the layout it was saved with;
// its id when that layout lacks it.
int workAreaNumber(const WindowRulePlacement& placement);

}  // namespace WindowRuleLayerPresentation
}  // namespace corvane
