/*
 * Checks a set of candidates and picks one by direction. The snapshot's factory accepts a list
 * only when its keys are unique and its source has an area; the navigator then drops the source,
 * empty frames and frames not wholly beyond the source, and keeps the lowest score. Both rely on
 * the navigation key for identity.
 */
#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace corvane {

namespace {

bool visibleNavigationHasArea(const Rect& frame) { return frame.width() > 0 && frame.height() > 0; }

// Touching edges count as beyond and any overlap along the direction does not: for a source
// spanning x 0 to 100, a candidate starting at 100 lies to the right, one starting at 99 does not.
bool visibleNavigationLiesBeyond(const Rect& source, const Rect& candidate, WorkAreaFocusDirection direction) {
    switch (direction) {
        case WorkAreaFocusDirection::left: return candidate.maxX() <= source.minX();
        case WorkAreaFocusDirection::right: return source.maxX() <= candidate.minX();
        case WorkAreaFocusDirection::up: return candidate.maxY() <= source.minY();
        case WorkAreaFocusDirection::down: return source.maxY() <= candidate.minY();
    }
    return false;
}

bool visibleNavigationIsHorizontal(WorkAreaFocusDirection direction) {
    return direction == WorkAreaFocusDirection::left || direction == WorkAreaFocusDirection::right;
}

}  // namespace

std::string VisibleWorkAreaNavigationCandidate::navigationKey() const { return space.key() + "|work-area:" + std::to_string(workAreaID); }

std::optional<VisibleWorkAreaNavigationSnapshot> VisibleWorkAreaNavigationSnapshot::make(const std::string& sourceSpaceID, std::int64_t sourceWorkAreaID,
                                                                                         std::vector<VisibleWorkAreaNavigationCandidate> candidates) {
    std::set<std::string> keys;
    for (const auto& candidate : candidates) {
        // One duplicate refuses the whole list, because the navigator excludes the source and
        // settles ties by key alone.
        if (!keys.insert(candidate.navigationKey()).second) return std::nullopt;
    }
    const auto source = std::ranges::find_if(
        candidates, [&](const auto& candidate) { return candidate.space.key() == sourceSpaceID && candidate.workAreaID == sourceWorkAreaID; });
    if (source == candidates.end() || !visibleNavigationHasArea(source->frame)) return std::nullopt;
    // Copied before the vector is moved into the snapshot, since the iterator points into that
    // vector.
    VisibleWorkAreaNavigationCandidate chosen = *source;
    return VisibleWorkAreaNavigationSnapshot{std::move(chosen), std::move(candidates)};
}

std::optional<VisibleWorkAreaNavigationCandidate> VisibleWorkAreaNavigator::nearestCandidate(
    const VisibleWorkAreaNavigationCandidate& source, WorkAreaFocusDirection direction, const std::vector<VisibleWorkAreaNavigationCandidate>& candidates) {
    const std::string sourceKey = source.navigationKey();
    std::optional<VisibleWorkAreaNavigationCandidate> best;
    // Scores can be negative, so the empty optional, not this 0, tells that nothing has been
    // chosen yet.
    double bestScore = 0;
    std::string bestKey;
    for (const auto& candidate : candidates) {
        std::string key = candidate.navigationKey();
        if (key == sourceKey || !visibleNavigationHasArea(candidate.frame)) continue;
        if (!visibleNavigationLiesBeyond(source.frame, candidate.frame, direction)) continue;
        const double score = directionalScore(source.frame, candidate.frame, direction);
        if (!best || score < bestScore || (score == bestScore && key < bestKey)) {
            best = candidate;
            bestScore = score;
            bestKey = std::move(key);
        }
    }
    return best;
}

// Example, moving right from x 0 to 100, y 0 to 100: a frame at x 110 to 210, y 50 to 150 has gap
// 10, overlap 50 and centre offset 50, giving 50 + 10000 - 5000 = 5050. A touching frame at x 100
// to 200, y 100 to 200 has no overlap and offset 100, giving 10100, so the first one wins despite
// its gap.
double VisibleWorkAreaNavigator::directionalScore(const Rect& from, const Rect& to, WorkAreaFocusDirection direction) {
    double gap = 0;
    switch (direction) {
        case WorkAreaFocusDirection::left: gap = from.minX() - to.maxX(); break;
        case WorkAreaFocusDirection::right: gap = to.minX() - from.maxX(); break;
        case WorkAreaFocusDirection::up: gap = from.minY() - to.maxY(); break;
        case WorkAreaFocusDirection::down: gap = to.minY() - from.maxY(); break;
    }
    const bool horizontal = visibleNavigationIsHorizontal(direction);
    // The cross axis is y for left and right, and x for up and down.
    const double fromMin = horizontal ? from.minY() : from.minX();
    const double fromMax = horizontal ? from.maxY() : from.maxX();
    const double toMin = horizontal ? to.minY() : to.minX();
    const double toMax = horizontal ? to.maxY() : to.maxX();
    // Held at 0 for disjoint extents; a negative overlap would otherwise add to the score on top
    // of the fixed penalty.
    const double overlap = std::max(0.0, std::min(fromMax, toMax) - std::max(fromMin, toMin));
    const double centreOffset = std::abs((fromMin + fromMax) / 2 - (toMin + toMax) / 2);
    const double penalty = overlap > 0 ? 0.0 : 10000.0;
    return (centreOffset + (1000 * gap + penalty)) + (-100 * overlap);
}

}  // namespace corvane
