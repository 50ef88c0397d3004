/*
 * Turns one edit action on one WorkArea into a new configuration, working on a copy so that the
 * caller's stays as it was. apply looks up the edited WorkArea, passes it to split, merge or
 * remove, then validates and sorts the outcome, so those helpers may leave the list in whatever
 * order suits them. merge accepts just the partners that mergeCandidates reports, and remove hands
 * the primary role to the WorkArea that removalDestination picks, so the public queries and the
 * edits follow the same rules. The helpers hold references into the input configuration, which has
 * to stay unchanged during the call.
 */
#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"
#include "CorvaneCore/layout/WorkAreaEditError.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"

namespace corvane {
namespace {

constexpr double kTolerance = WorkAreaEditPlanner::kEdgeTolerance;

// The comparison is strict: 0.5 and 0.50005 are the same line, 0.5 and 0.5002 are not. It absorbs
// the rounding that builds up when positions and sizes are added.
bool near(double a, double b) { return std::abs(a - b) < kTolerance; }

// The pointer leads into the configuration's own vector, so it is valid only while that vector is
// neither changed nor destroyed. Null means no WorkArea has the id.
const WorkAreaDefinition* findWorkArea(const DesktopWorkAreaConfiguration& configuration, std::int64_t id) {
    const auto& areas = configuration.workAreas;
    const auto found = std::find_if(areas.begin(), areas.end(), [&](const WorkAreaDefinition& area) { return area.id == id; });
    return found == areas.end() ? nullptr : &*found;
}

const WorkAreaDefinition& requireWorkArea(const DesktopWorkAreaConfiguration& configuration, std::int64_t id) {
    const WorkAreaDefinition* area = findWorkArea(configuration, id);
    if (area == nullptr) throw WorkAreaResizeError::unknownWorkArea();
    return *area;
}

// Whether the two share a whole side: the same row with one ending where the
// other starts, or the same column likewise.
bool shareWholeSide(const WorkAreaDefinition& area, const WorkAreaDefinition& other) {
    // Position and size across the shared side must both match, so the pair together forms a plain
    // rectangle, which merge relies on. A half-height WorkArea beside a full-height one does not
    // qualify, although they touch.
    const bool sameRow = near(area.yRatio, other.yRatio) && near(area.heightRatio, other.heightRatio) &&
                         (near(area.xRatio + area.widthRatio, other.xRatio) || near(other.xRatio + other.widthRatio, area.xRatio));
    const bool sameColumn = near(area.xRatio, other.xRatio) && near(area.widthRatio, other.widthRatio) &&
                            (near(area.yRatio + area.heightRatio, other.yRatio) || near(other.yRatio + other.heightRatio, area.yRatio));
    return sameRow || sameColumn;
}

// Meant for pairs that passed shareWholeSide. Left and right are tried first, with the tolerance
// in favour of a match, so a rounded shared edge does not fall through to up or down. With area at
// x 0.5 and other at x 0 and width 0.5, 0.5001 >= 0.5 gives left.
WorkAreaFocusDirection directionOf(const WorkAreaDefinition& other, const WorkAreaDefinition& area) {
    if (area.xRatio + kTolerance >= other.xRatio + other.widthRatio) return WorkAreaFocusDirection::left;
    if (area.xRatio + area.widthRatio - kTolerance <= other.xRatio) return WorkAreaFocusDirection::right;
    if (other.yRatio < area.yRatio) return WorkAreaFocusDirection::up;
    return WorkAreaFocusDirection::down;
}

// Keeps the order of the rest. Callers that drop a single WorkArea pass its id twice.
std::vector<WorkAreaDefinition> without(const std::vector<WorkAreaDefinition>& areas, std::int64_t a, std::int64_t b) {
    std::vector<WorkAreaDefinition> result;
    for (const auto& area : areas) {
        if (area.id != a && area.id != b) result.push_back(area);
    }
    return result;
}

std::int64_t nextWorkAreaID(const DesktopWorkAreaConfiguration& configuration) {
    std::int64_t highest = 0;
    // Gaps are not refilled: ids 1, 2 and 5 give 6. With no WorkAreas the result is 1.
    for (const auto& area : configuration.workAreas) highest = std::max(highest, area.id);
    // Tested before the addition, because overflowing a signed integer is undefined behaviour.
    if (highest == std::numeric_limits<std::int64_t>::max()) throw WorkAreaEditError::workAreaIDsExhausted();
    return highest + 1;
}

DesktopWorkAreaConfiguration split(const DesktopWorkAreaConfiguration& configuration, const WorkAreaDefinition& area,
                                   WorkAreaFocusDirection direction) {
    const bool horizontal = direction == WorkAreaFocusDirection::left || direction == WorkAreaFocusDirection::right;
    const double halved = (horizontal ? area.widthRatio : area.heightRatio) / 2;
    const double other = horizontal ? area.heightRatio : area.widthRatio;
    // Both extents of the halves are checked, though the split changes just one of them. A width
    // of 0.08 would leave 0.04 and is refused; 0.1 leaves exactly the minimum and passes.
    if (halved < WorkAreaEditPlanner::kMinimumExtent || other < WorkAreaEditPlanner::kMinimumExtent) {
        throw WorkAreaResizeError::minimumSizeReached();
    }

    // The kept half retains the id, so a primaryWorkAreaID that names the split WorkArea needs no
    // update.
    WorkAreaDefinition kept = area;
    WorkAreaDefinition added = area;
    added.id = nextWorkAreaID(configuration);
    // The half lying further right or down gets the shifted origin: the kept one for left and up,
    // the added one for right and down. Splitting x 0.5, width 0.5 to the left puts the new
    // WorkArea at 0.5 and the kept one at 0.75, each 0.25 wide.
    switch (direction) {
        case WorkAreaFocusDirection::left:
            kept.xRatio = area.xRatio + halved;
            break;
        case WorkAreaFocusDirection::right:
            added.xRatio = area.xRatio + halved;
            break;
        case WorkAreaFocusDirection::up:
            kept.yRatio = area.yRatio + halved;
            break;
        case WorkAreaFocusDirection::down:
            added.yRatio = area.yRatio + halved;
            break;
    }
    (horizontal ? kept.widthRatio : kept.heightRatio) = halved;
    (horizontal ? added.widthRatio : added.heightRatio) = halved;

    // Edits go to the copy. area refers into the original configuration and must outlive the
    // replacement of the copy's list.
    DesktopWorkAreaConfiguration result = configuration;
    result.workAreas = without(configuration.workAreas, area.id, area.id);
    result.workAreas.push_back(kept);
    result.workAreas.push_back(added);
    return result;
}

DesktopWorkAreaConfiguration merge(const DesktopWorkAreaConfiguration& configuration, const WorkAreaDefinition& area, std::int64_t partnerID) {
    const auto candidates = WorkAreaEditPlanner::mergeCandidates(configuration, area.id);
    // Also refuses a merge with itself and an unknown partner, since neither is ever a candidate.
    // The lookup of the partner below therefore finds it.
    if (std::find(candidates.begin(), candidates.end(), partnerID) == candidates.end()) throw WorkAreaResizeError::noSharedDivider();
    const WorkAreaDefinition& partner = requireWorkArea(configuration, partnerID);

    // Takes the outer edges of both, so it does not matter on which side the partner lies. x 0 and
    // x 0.5, each 0.5 wide, give x 0 and width max(0.5, 1.0) - 0 = 1.0. The edited WorkArea's id
    // survives.
    WorkAreaDefinition merged{area.id, std::min(area.xRatio, partner.xRatio), std::min(area.yRatio, partner.yRatio), 0, 0};
    merged.widthRatio = std::max(area.xRatio + area.widthRatio, partner.xRatio + partner.widthRatio) - merged.xRatio;
    merged.heightRatio = std::max(area.yRatio + area.heightRatio, partner.yRatio + partner.heightRatio) - merged.yRatio;

    DesktopWorkAreaConfiguration result = configuration;
    result.workAreas = without(configuration.workAreas, area.id, partnerID);
    result.workAreas.push_back(merged);
    // The partner's id disappears, so a primary role it held passes to the merged WorkArea.
    if (configuration.primaryWorkAreaID == partnerID) result.primaryWorkAreaID = area.id;
    return result;
}

DesktopWorkAreaConfiguration remove(const DesktopWorkAreaConfiguration& configuration, const WorkAreaDefinition& area) {
    // Asked for even when the primary role does not move: it throws when no other WorkArea exists,
    // which keeps the last one from being removed.
    const std::int64_t destination = WorkAreaEditPlanner::removalDestination(configuration, area.id);
    DesktopWorkAreaConfiguration result = configuration;
    // The neighbours keep their sizes, so the removed WorkArea leaves empty space behind.
    result.workAreas = without(configuration.workAreas, area.id, area.id);
    if (configuration.primaryWorkAreaID == area.id) result.primaryWorkAreaID = destination;
    return result;
}

}  // namespace

std::vector<std::int64_t> WorkAreaEditPlanner::mergeCandidates(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID) {
    std::vector<std::int64_t> candidates;
    const WorkAreaDefinition* area = findWorkArea(configuration, workAreaID);
    if (area == nullptr) return candidates;
    for (const auto& other : configuration.workAreas) {
        if (other.id != workAreaID && shareWholeSide(*area, other)) candidates.push_back(other.id);
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

std::map<WorkAreaFocusDirection, std::int64_t> WorkAreaEditPlanner::directionalMergeCandidates(const DesktopWorkAreaConfiguration& configuration,
                                                                                               std::int64_t workAreaID) {
    std::map<WorkAreaFocusDirection, std::int64_t> byDirection;
    const WorkAreaDefinition* area = findWorkArea(configuration, workAreaID);
    if (area == nullptr) return byDirection;
    for (const auto& other : configuration.workAreas) {
        if (other.id != workAreaID && shareWholeSide(*area, other)) byDirection[directionOf(other, *area)] = other.id;
    }
    return byDirection;
}

std::int64_t WorkAreaEditPlanner::removalDestination(const DesktopWorkAreaConfiguration& configuration, std::int64_t workAreaID) {
    const WorkAreaDefinition& area = requireWorkArea(configuration, workAreaID);
    const double centreX = area.xRatio + area.widthRatio / 2;
    const double centreY = area.yRatio + area.heightRatio / 2;
    const WorkAreaDefinition* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto& other : configuration.workAreas) {
        if (other.id == workAreaID) continue;
        const double dx = other.xRatio + other.widthRatio / 2 - centreX;
        const double dy = other.yRatio + other.heightRatio / 2 - centreY;
        // The squared distance orders the candidates just as the true one would, without a square
        // root.
        const double distance = dx * dx + dy * dy;
        // The id decides exact ties, so the answer does not depend on the order of the list. For
        // columns 0.25, 0.5 and 0.25 wide, both outer centres lie 0.375 from the middle one, and
        // the lower id wins.
        if (nearest == nullptr || distance < nearestDistance || (distance == nearestDistance && other.id < nearest->id)) {
            nearest = &other;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr) throw WorkAreaEditError::lastWorkArea();
    return nearest->id;
}

DesktopWorkAreaConfiguration WorkAreaEditPlanner::apply(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                                        std::int64_t workAreaID) {
    // Comes before the action is examined, so an unknown edited WorkArea is refused for a
    // selection too.
    const WorkAreaDefinition& area = requireWorkArea(configuration, workAreaID);
    if (const auto* select = std::get_if<WorkAreaEditAction::Select>(&action.value)) {
        // The target must exist, but the configuration goes back as it came, neither validated nor
        // sorted.
        requireWorkArea(configuration, select->workAreaID);
        return configuration;
    }

    DesktopWorkAreaConfiguration edited;
    if (const auto* splitAction = std::get_if<WorkAreaEditAction::Split>(&action.value)) {
        edited = split(configuration, area, splitAction->direction);
    } else if (const auto* mergeAction = std::get_if<WorkAreaEditAction::Merge>(&action.value)) {
        edited = merge(configuration, area, mergeAction->workAreaID);
    } else {
        edited = remove(configuration, area);
    }
    // Runs on every changed configuration before it can be returned; a failure leaves by
    // exception.
    WorkAreaConfigurationValidator::validate(edited.primaryWorkAreaID, edited.workAreas);
    // Restores the id order that the helpers disturb by appending: splitting 1 in a layout of 1
    // and 2 leaves 2, 1, 3 until here.
    std::sort(edited.workAreas.begin(), edited.workAreas.end(),
              [](const WorkAreaDefinition& a, const WorkAreaDefinition& b) { return a.id < b.id; });
    return edited;
}

}  // namespace corvane
