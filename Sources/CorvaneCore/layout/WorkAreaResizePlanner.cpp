/*
 * Moves one divider of a layout together with the WorkAreas attached to it. resize takes the edge
 * that the direction names, gathers the WorkAreas on both sides of that line with
 * connectedDividerGroups, shortens the step to the free space ahead and to what the shrinking side
 * can give, then shifts the edges in a copy and validates it. availableAdjustments calls the same
 * resize with a probe step and records which combinations succeed, so what it offers follows the
 * rules of a real resize. Axis lets the same formulas serve vertical and horizontal dividers.
 */
#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"

namespace corvane {
namespace {

// Reads a WorkArea along the axis a divider moves on. A vertical divider
// (left or right) moves along x and runs along y; a horizontal one the other
// way round.
struct Axis {
    bool vertical;

    double nearEdge(const WorkAreaDefinition& area) const { return vertical ? area.xRatio : area.yRatio; }
    double size(const WorkAreaDefinition& area) const { return vertical ? area.widthRatio : area.heightRatio; }
    double farEdge(const WorkAreaDefinition& area) const { return nearEdge(area) + size(area); }
    double spanStart(const WorkAreaDefinition& area) const { return vertical ? area.yRatio : area.xRatio; }
    double spanEnd(const WorkAreaDefinition& area) const { return spanStart(area) + (vertical ? area.heightRatio : area.widthRatio); }

    bool spansOverlap(const WorkAreaDefinition& a, const WorkAreaDefinition& b) const {
        // Spans that merely touch, such as 0 to 0.5 and 0.5 to 1, do not overlap.
        return std::max(spanStart(a), spanStart(b)) < std::min(spanEnd(a), spanEnd(b));
    }

    // Origin and size change by opposite amounts, so the far edge stays put: x 0.5 and width 0.5
    // moved by 0.1 become 0.6 and 0.4.
    void moveNearEdge(WorkAreaDefinition& area, double delta) const {
        if (vertical) {
            area.xRatio += delta;
            area.widthRatio -= delta;
        } else {
            area.yRatio += delta;
            area.heightRatio -= delta;
        }
    }

    void grow(WorkAreaDefinition& area, double delta) const { (vertical ? area.widthRatio : area.heightRatio) += delta; }
};

bool isVertical(WorkAreaFocusDirection direction) {
    return direction == WorkAreaFocusDirection::left || direction == WorkAreaFocusDirection::right;
}

// Right and down edges are the far edges, on which the WorkArea leads into
// the divider; left and up edges are near edges, on which it trails.
bool isFarEdge(WorkAreaFocusDirection direction) {
    return direction == WorkAreaFocusDirection::right || direction == WorkAreaFocusDirection::down;
}

// +1 moves the divider right or down.
double movementSign(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment) {
    const bool expanding = adjustment == WorkAreaResizeAdjustment::expand;
    // Expanding pushes a far edge forward and a near edge back, contracting the reverse.
    // Contracting the left edge compares false with false and gives +1, a move to the right.
    return isFarEdge(direction) == expanding ? 1.0 : -1.0;
}

const WorkAreaDefinition* findWorkArea(const std::vector<WorkAreaDefinition>& definitions, std::int64_t id) {
    const auto found = std::find_if(definitions.begin(), definitions.end(), [&](const WorkAreaDefinition& area) { return area.id == id; });
    return found == definitions.end() ? nullptr : &*found;
}

// The WorkArea with the least to spare decides: sizes 0.3 and 0.12 have room 0.25 and 0.07, so the
// limit is 0.07. Empty when nothing shrinks; zero or negative when one is already at or under the
// minimum.
std::optional<double> shrinkLimit(const std::set<std::int64_t>& shrinking, const std::vector<WorkAreaDefinition>& definitions, const Axis& axis) {
    std::optional<double> limit;
    for (const auto& area : definitions) {
        if (!shrinking.contains(area.id)) continue;
        const double room = axis.size(area) - WorkAreaResizePlanner::kMinimumExtent;
        limit = limit ? std::min(*limit, room) : room;
    }
    return limit;
}

}  // namespace

WorkAreaResizePlanner::DividerGroups WorkAreaResizePlanner::connectedDividerGroups(const std::vector<WorkAreaDefinition>& definitions,
                                                                                   double boundary, const WorkAreaDefinition& active,
                                                                                   bool vertical) {
    const Axis axis{vertical};
    std::vector<const WorkAreaDefinition*> leadingCandidates;
    std::vector<const WorkAreaDefinition*> trailingCandidates;
    for (const auto& area : definitions) {
        // Leading WorkAreas end at the line and trailing ones begin there, whether or not they
        // connect to the active one. The pointers refer into definitions.
        if (std::abs(axis.farEdge(area) - boundary) <= kEdgeTolerance) leadingCandidates.push_back(&area);
        if (std::abs(axis.nearEdge(area) - boundary) <= kEdgeTolerance) trailingCandidates.push_back(&area);
    }

    DividerGroups groups;
    double spanStart = axis.spanStart(active);
    double spanEnd = axis.spanEnd(active);
    // Joins the candidates that overlap the span so far, widening it; true
    // when one joined.
    const auto join = [&](const std::vector<const WorkAreaDefinition*>& candidates, std::set<std::int64_t>& group) {
        bool added = false;
        for (const WorkAreaDefinition* candidate : candidates) {
            if (group.contains(candidate->id)) continue;
            // Overlap must be real, not just a shared corner. In an even two by two grid, moving
            // the divider of the top row therefore leaves the bottom row alone.
            if (std::max(spanStart, axis.spanStart(*candidate)) < std::min(spanEnd, axis.spanEnd(*candidate))) {
                group.insert(candidate->id);
                spanStart = std::min(spanStart, axis.spanStart(*candidate));
                spanEnd = std::max(spanEnd, axis.spanEnd(*candidate));
                added = true;
            }
        }
        return added;
    };
    bool added = true;
    // Repeats because a join can widen the span enough to reach a candidate passed over earlier.
    // With the active WorkArea spanning 0 to 0.5 on the left, another below it and one full-height
    // WorkArea on the right, the first pass adds the right one and the second the lower left. Each
    // id joins a group at most once, so the loop ends.
    while (added) {
        const bool addedLeading = join(leadingCandidates, groups.leading);
        const bool addedTrailing = join(trailingCandidates, groups.trailing);
        added = addedLeading || addedTrailing;
    }
    return groups;
}

double WorkAreaResizePlanner::availableEmptySpace(double from, double movingBy, const std::set<std::int64_t>& growingIDs,
                                                  const std::set<std::int64_t>& occupiedIDs, const std::vector<WorkAreaDefinition>& definitions,
                                                  bool vertical) {
    const Axis axis{vertical};
    // Just the sign of movingBy counts; the size of the step is applied by the caller.
    const bool forward = movingBy > 0;
    // The far limit is the border of the layout, at 1 going forward and 0 going back.
    double space = forward ? 1 - from : from;
    for (const auto& obstacle : definitions) {
        // Members of the divider's own groups adjoin the line and are resized with it, so they do
        // not block it.
        if (occupiedIDs.contains(obstacle.id)) continue;
        // An obstacle counts when it lies in the row or column of a growing WorkArea. With nothing
        // growing, no obstacle counts and the distance to the border remains.
        const bool inPath = std::any_of(definitions.begin(), definitions.end(), [&](const WorkAreaDefinition& area) {
            return growingIDs.contains(area.id) && axis.spansOverlap(area, obstacle);
        });
        if (!inPath) continue;
        // Obstacles behind the line are ignored. Going forward from 0.5, one that starts at 0.8
        // cuts the space from 0.5 to 0.3.
        if (forward && axis.nearEdge(obstacle) >= from) {
            space = std::min(space, axis.nearEdge(obstacle) - from);
        } else if (!forward && axis.farEdge(obstacle) <= from) {
            space = std::min(space, from - axis.farEdge(obstacle));
        }
    }
    return space;
}

DesktopWorkAreaConfiguration WorkAreaResizePlanner::resize(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID,
                                                           WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, double step) {
    const WorkAreaDefinition* resized = findWorkArea(configuration.workAreas, workAreaID);
    if (resized == nullptr) throw WorkAreaResizeError::unknownWorkArea();

    const Axis axis{isVertical(direction)};
    const bool resizedLeads = isFarEdge(direction);
    const double boundary = resizedLeads ? axis.farEdge(*resized) : axis.nearEdge(*resized);
    const DividerGroups groups = connectedDividerGroups(configuration.workAreas, boundary, *resized, axis.vertical);
    // A WorkArea with a positive span belongs to its own side's group, so an edge with no
    // neighbour passes and can still move into or away from empty space.
    if (!(resizedLeads ? groups.leading : groups.trailing).contains(workAreaID)) throw WorkAreaResizeError::noSharedDivider();

    const double sign = movementSign(direction, adjustment);
    // Moving right or down enlarges the WorkAreas that end at the divider and shrinks those that
    // begin there; the opposite move swaps the roles.
    const std::set<std::int64_t>& growing = sign > 0 ? groups.leading : groups.trailing;
    const std::set<std::int64_t>& shrinking = sign > 0 ? groups.trailing : groups.leading;
    std::set<std::int64_t> occupied = groups.leading;
    occupied.insert(groups.trailing.begin(), groups.trailing.end());

    // The sign of step is dropped, as direction and adjustment already settle which way to go. A
    // step that is too long is shortened rather than refused: 0.1 against a neighbour 0.12 wide
    // moves 0.07, down to the minimum extent.
    double distance = std::min(std::abs(step), availableEmptySpace(boundary, sign, growing, occupied, configuration.workAreas, axis.vertical));
    if (const auto limit = shrinkLimit(shrinking, configuration.workAreas, axis)) distance = std::min(distance, *limit);
    // Movement within the tolerance counts as none. This also catches a zero step and a negative
    // shrink limit.
    if (distance <= kEdgeTolerance) throw WorkAreaResizeError::minimumSizeReached();

    DesktopWorkAreaConfiguration result = configuration;
    for (auto& area : result.workAreas) {
        // Both sides receive the same signed distance, so their edges stay on one line. Two halves
        // moved by +0.1 become width 0.6 and, from x 0.6, width 0.4.
        if (groups.leading.contains(area.id)) axis.grow(area, sign * distance);
        if (groups.trailing.contains(area.id)) axis.moveNearEdge(area, sign * distance);
    }
    WorkAreaConfigurationValidator::validate(result.primaryWorkAreaID, result.workAreas);
    return result;
}

WorkAreaAdjustmentMap WorkAreaResizePlanner::availableAdjustments(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID) {
    if (findWorkArea(configuration.workAreas, workAreaID) == nullptr) throw WorkAreaResizeError::unknownWorkArea();
    WorkAreaAdjustmentMap available;
    for (const auto direction : {WorkAreaFocusDirection::left, WorkAreaFocusDirection::right, WorkAreaFocusDirection::up, WorkAreaFocusDirection::down}) {
        for (const auto adjustment : {WorkAreaResizeAdjustment::expand, WorkAreaResizeAdjustment::contract}) {
            try {
                // The result is discarded; returning without an exception is the answer. The entry
                // is created afterwards, so a direction in which nothing is possible is absent
                // from the map.
                resize(configuration, workAreaID, direction, adjustment, kProbeStep);
                available[direction].insert(adjustment);
            } catch (const WorkAreaResizeError& error) {
                // The other two codes simply mean that this combination is unavailable, so the
                // loop goes on.
                if (error.code() == WorkAreaResizeError::Code::unknownWorkArea) throw;
            } catch (const LayoutStoreError& error) {
                // A layout that fails validation also counts as unavailable. Other store errors
                // say nothing about the adjustment and are passed on.
                if (error.code() != LayoutStoreError::Code::invalidLayout) throw;
            }
        }
    }
    return available;
}

}  // namespace corvane
