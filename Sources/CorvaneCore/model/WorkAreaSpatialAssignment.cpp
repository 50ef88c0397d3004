/*
 * Computes the cheapest one-to-one matching between two WorkArea maps of equal size. A pair of
 * rectangles becomes a two-part cost, and spatialAssignments places the old areas one at a time,
 * moving earlier matches to other columns when that lowers the total. It works on positions in the
 * two id-ordered lists and turns them back into ids only at the end.
 */
#include "CorvaneCore/model/WorkAreaSpatialAssignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane {
namespace {

// Compared lexicographically: overlap decides, centre distance breaks ties.
struct SpatialAssignmentCost {
    // Negated so that a larger overlap is a smaller cost: -0.5 sorts before -0.25.
    double negativeOverlap = 0;
    double centerDistance = 0;

    friend bool operator<(const SpatialAssignmentCost& a, const SpatialAssignmentCost& b) {
        if (a.negativeOverlap != b.negativeOverlap) return a.negativeOverlap < b.negativeOverlap;
        return a.centerDistance < b.centerDistance;
    }
    // Working on each part separately lets the potentials below be costs themselves, so the total
    // of a matching is compared by summed overlap first and summed distance second.
    SpatialAssignmentCost operator+(const SpatialAssignmentCost& other) const {
        return {negativeOverlap + other.negativeOverlap, centerDistance + other.centerDistance};
    }
    SpatialAssignmentCost operator-(const SpatialAssignmentCost& other) const {
        return {negativeOverlap - other.negativeOverlap, centerDistance - other.centerDistance};
    }
    SpatialAssignmentCost& operator+=(const SpatialAssignmentCost& other) { return *this = *this + other; }
    SpatialAssignmentCost& operator-=(const SpatialAssignmentCost& other) { return *this = *this - other; }
};

constexpr double kGreatestFinite = std::numeric_limits<double>::max();
constexpr SpatialAssignmentCost kInfinity{kGreatestFinite, kGreatestFinite};

SpatialAssignmentCost cost(const WorkArea& old, const WorkArea& candidate) {
    const double horizontal = std::min(old.xRatio() + old.widthRatio(), candidate.xRatio() + candidate.widthRatio()) -
                              std::max(old.xRatio(), candidate.xRatio());
    const double vertical = std::min(old.yRatio() + old.heightRatio(), candidate.yRatio() + candidate.heightRatio()) -
                            std::max(old.yRatio(), candidate.yRatio());
    // Each side is clamped before multiplying, since two gaps such as -0.2 and -0.5 would
    // otherwise give a positive area of 0.1.
    const double overlap = std::max(0.0, horizontal) * std::max(0.0, vertical);
    const double dx = (old.xRatio() + old.widthRatio() * 0.5) - (candidate.xRatio() + candidate.widthRatio() * 0.5);
    const double dy = (old.yRatio() + old.heightRatio() * 0.5) - (candidate.yRatio() + candidate.heightRatio() * 0.5);
    // A left half (x 0, width 0.5) against an area at x 0.25 of the same width, both of full
    // height, costs {-0.25, 0.25}.
    return {-overlap, std::abs(dx) + std::abs(dy)};
}

std::vector<const WorkArea*> byAscendingID(const WorkAreaMap& map) {
    // The map is keyed by id, so its order is ascending id.
    std::vector<const WorkArea*> areas;
    for (const auto& [id, area] : map) areas.push_back(area.get());
    return areas;
}

}  // namespace

// The Hungarian method with row and column potentials, rows for old
// WorkAreas and columns for new ones, both 1-based. Every comparison is
// strict, so a tie keeps the column found first: the lower new id.
std::map<std::int64_t, std::int64_t> spatialAssignments(const WorkAreaMap& from, const WorkAreaMap& to) {
    if (from.size() != to.size() || from.empty()) return {};
    const auto rows = byAscendingID(from);
    const auto columns = byAscendingID(to);
    const std::size_t n = rows.size();

    // Index 0 is a sentinel in all four arrays. p[j] is the row matched to column j, with 0 for a
    // free column, and way[j] is the column that precedes j on the path being searched. u holds
    // the row potentials and v the column potentials.
    std::vector<SpatialAssignmentCost> u(n + 1), v(n + 1);
    std::vector<std::size_t> p(n + 1, 0), way(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        // The row to place sits in the imaginary column 0, so the search can start there as from
        // any matched column.
        p[0] = i;
        std::size_t j0 = 0;
        std::vector<SpatialAssignmentCost> minv(n + 1, kInfinity);
        std::vector<bool> used(n + 1, false);
        do {
            used[j0] = true;
            const std::size_t i0 = p[j0];
            SpatialAssignmentCost delta = kInfinity;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (used[j]) continue;
                // The reduced cost: the pair's cost less both potentials. minv[j] keeps the lowest
                // one seen from the rows reached so far.
                const auto current = cost(*rows[i0 - 1], *columns[j - 1]) - u[i0] - v[j];
                if (current < minv[j]) {
                    minv[j] = current;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Shifting by delta keeps matched pairs at reduced cost zero and brings the edge to j1
            // to zero, so the path can be extended there. The remaining minv entries drop by the
            // same amount to stay comparable.
            for (std::size_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // A free column was reached, so each row on the path moves one column along. If row 1
        // holds column 1 and row 2 reached column 2 through it, row 1 moves to column 2 and row 2
        // takes column 1.
        do {
            const std::size_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }

    std::map<std::int64_t, std::int64_t> assignments;
    // After n rounds each column has a row, so p[j] is at least 1 and the subtraction cannot wrap.
    for (std::size_t j = 1; j <= n; ++j) assignments.emplace(rows[p[j] - 1]->id(), columns[j - 1]->id());
    return assignments;
}

}  // namespace corvane
