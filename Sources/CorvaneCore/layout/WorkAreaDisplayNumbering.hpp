#pragma once

// The numbers users see on WorkAreas: 1, 2, 3 … in reading order, whatever
// the internal ids. In the keyboard edit mode a numbering is carried forward
// across edits so labels never jump: existing WorkAreas keep their numbers and
// new ones get numbers never given out before in that numbering.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

using WorkAreaNumbers = std::map<std::int64_t, int>;

struct WorkAreaDisplayNumbering {
    WorkAreaNumbers numbers{};
    int nextNumber = 1;

    // The numbering an edit session starts from.
    static WorkAreaDisplayNumbering starting(const DesktopWorkAreaConfiguration& configuration);

    // Ratios with y from the top: by y, then x, then id; values compared
    // exactly.
    static WorkAreaNumbers spatialNumbers(std::span<const WorkAreaDefinition> workAreas);

    // The same for the areas of a window rule's layout fingerprint (any
    // record whose `areas` carry id, x, y, width and height).
    template <class Fingerprint>
        requires requires(const Fingerprint& layout) {
            { layout.areas.front().id } -> std::convertible_to<std::int64_t>;
            { layout.areas.front().x } -> std::convertible_to<double>;
            { layout.areas.front().width } -> std::convertible_to<double>;
        }
    static WorkAreaNumbers spatialNumbersOfLayout(const Fingerprint& layout) {
        std::vector<WorkAreaDefinition> definitions;
        for (const auto& area : layout.areas) definitions.push_back({area.id, area.x, area.y, area.width, area.height});
        return spatialNumbers(definitions);
    }

    // Frames in application-framework screen coordinates (y grows upwards):
    // highest top edge first, then left edge, then id.
    static WorkAreaNumbers spatialNumbers(std::span<const std::pair<std::int64_t, Rect>> appKitFrames);

    // Drops the numbers of WorkAreas that are gone and numbers the new ones,
    // in ascending id order, from nextNumber on.
    void update(const DesktopWorkAreaConfiguration& configuration);

    friend bool operator==(const WorkAreaDisplayNumbering&, const WorkAreaDisplayNumbering&) = default;
};

}  // namespace corvane
