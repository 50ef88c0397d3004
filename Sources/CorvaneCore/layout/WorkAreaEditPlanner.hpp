#pragma once

// The keyboard edit mode's planner: selects, splits, merges and removes the
// WorkArea being edited. Pure: it returns the edited configuration or throws,
// and never returns a configuration that fails WorkArea validation (except
// the unchanged one of a selection).

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

struct WorkAreaEditAction {
    // Moves the selection to that WorkArea.
    struct Select {
        std::int64_t workAreaID = 0;
        friend bool operator==(const Select&, const Select&) = default;
    };
    // Halves the edited WorkArea; the new half lies in the direction.
    struct Split {
        WorkAreaFocusDirection direction = WorkAreaFocusDirection::right;
        friend bool operator==(const Split&, const Split&) = default;
    };
    // Joins the edited WorkArea with that neighbour.
    struct Merge {
        std::int64_t workAreaID = 0;
        friend bool operator==(const Merge&, const Merge&) = default;
    };
    // Deletes the edited WorkArea.
    struct Remove {
        friend bool operator==(const Remove&, const Remove&) = default;
    };

    std::variant<Select, Split, Merge, Remove> value;

    static WorkAreaEditAction select(std::int64_t workAreaID) { return {Select{workAreaID}}; }
    static WorkAreaEditAction split(WorkAreaFocusDirection direction) { return {Split{direction}}; }
    static WorkAreaEditAction merge(std::int64_t workAreaID) { return {Merge{workAreaID}}; }
    static WorkAreaEditAction remove() { return {Remove{}}; }

    friend bool operator==(const WorkAreaEditAction&, const WorkAreaEditAction&) = default;
};

struct WorkAreaEditPlanner {
    // Edges closer than this count as the same line.
    static constexpr double kEdgeTolerance = 1e-4;
    static constexpr double kMinimumExtent = 0.05;

    // The WorkAreas that share a whole side with the given one, ids
    // ascending; empty for an unknown id.
    static std::vector<std::int64_t> mergeCandidates(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID);

    // The merge candidates by the direction they lie in; when two lie in one
    // direction, the later one in the configuration wins.
    static std::map<WorkAreaFocusDirection, std::int64_t> directionalMergeCandidates(const DesktopWorkAreaConfiguration& configuration,
                                                                                     std::int64_t workAreaID);

    // The WorkArea whose centre is nearest to the given one's, the lower id
    // on a tie: it receives the windows of a removed WorkArea. Throws
    // WorkAreaResizeError::unknownWorkArea or WorkAreaEditError::lastWorkArea.
    static std::int64_t removalDestination(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID);

    // Throws WorkAreaResizeError, WorkAreaEditError or
    // LayoutStoreError::invalidLayout; the result's WorkAreas are sorted by id.
    static DesktopWorkAreaConfiguration apply(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                              std::int64_t workAreaID);
};

}  // namespace corvane
