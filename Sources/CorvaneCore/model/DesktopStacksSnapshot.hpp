#pragma once

// The window stacks of every layer of a Desktop, captured before a layout
// change that may be rolled back. The window records are shared with the
// live model, not copied.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaStackSnapshot {
    // In stack order.
    std::vector<std::shared_ptr<ManagedWindow>> windows{};
    int focusedIndex = 0;
    std::vector<Uuid> activationHistory{};

    friend bool operator==(const WorkAreaStackSnapshot&, const WorkAreaStackSnapshot&) = default;
};

struct LayerStacksSnapshot {
    std::map<std::int64_t, WorkAreaStackSnapshot> workAreas{};
    std::vector<std::shared_ptr<ManagedWindow>> unassignedWindows{};

    friend bool operator==(const LayerStacksSnapshot&, const LayerStacksSnapshot&) = default;
};

struct DesktopStacksSnapshot {
    std::map<Uuid, LayerStacksSnapshot> layers{};

    friend bool operator==(const DesktopStacksSnapshot&, const DesktopStacksSnapshot&) = default;
};

}  // namespace corvane
