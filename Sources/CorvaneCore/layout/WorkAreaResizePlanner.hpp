#pragma once

// Moves one edge of a WorkArea from the keyboard: the divider it shares with
// its neighbours, or its border with empty screen space. A divider moves as a
// whole: every WorkArea that touches the same divider line and is connected
// to the resized one along it moves with it. A step moves as far as it can
// without making any WorkArea smaller than 5% or pushing into another
// WorkArea, so a large step stops at the limit instead of failing.
//
// Pure: the input configuration is never changed, and every result passes
// the WorkArea validation.

#include <map>
#include <set>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

enum class WorkAreaResizeAdjustment { expand, contract };

using WorkAreaAdjustmentMap = std::map<WorkAreaFocusDirection, std::set<WorkAreaResizeAdjustment>>;

struct WorkAreaResizePlanner {
    // Edges closer than this count as the same line.
    static constexpr double kEdgeTolerance = 1e-4;
    static constexpr double kMinimumExtent = 0.05;
    // The step that probes whether an adjustment is possible at all.
    static constexpr double kProbeStep = 0.01;

    struct DividerGroups {
        // WorkAreas that end at the divider, and those that start at it.
        std::set<std::int64_t> leading;
        std::set<std::int64_t> trailing;
        friend bool operator==(const DividerGroups&, const DividerGroups&) = default;
    };

    // One resize step of `step` (its sign is ignored). Throws
    // WorkAreaResizeError, or LayoutStoreError::invalidLayout when the result
    // fails validation.
    static DesktopWorkAreaConfiguration resize(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID,
                                               WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, double step);

    // The direction and adjustment pairs that can move at least a little;
    // a direction without any is absent. Throws unknownWorkArea.
    static WorkAreaAdjustmentMap availableAdjustments(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID);

    // The parts of the divider line at `boundary` (an x when `vertical`, else
    // a y) that are continuous with the active WorkArea's edge, from both
    // sides. Rectangles that meet the line's span only at a corner stay out.
    static DividerGroups connectedDividerGroups(const std::vector<WorkAreaDefinition>& definitions, double boundary,
                                                const WorkAreaDefinition& active, bool vertical);

    // How far a divider at `from` can move in the direction of `movingBy`
    // before it meets the screen edge or a WorkArea outside both groups that
    // lies across the path of a growing WorkArea.
    static double availableEmptySpace(double from, double movingBy, const std::set<std::int64_t>& growingIDs,
                                      const std::set<std::int64_t>& occupiedIDs, const std::vector<WorkAreaDefinition>& definitions,
                                      bool vertical);
};

}  // namespace corvane
