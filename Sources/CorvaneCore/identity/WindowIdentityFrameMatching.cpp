/*
 * Pairs candidates with snapshots by augmenting paths, then tests whether the pairing is forced by
 * leaving out each chosen edge in turn and matching again. Every run starts with a new Augmenter,
 * so no ownership carries over from one run to the next.
 */
#include "CorvaneCore/identity/WindowIdentityFrameMatching.hpp"

#include <algorithm>

namespace corvane::window_identity_matching {
namespace {

class Augmenter {
public:
    Augmenter(const std::set<int>& snapshots, const Edges& edges, const std::optional<Pair>& excluding)
        : snapshots_(snapshots), edges_(edges), excluding_(excluding) {}

    // Takes a free snapshot, or one whose owner can move elsewhere. With 1 joined to 10 and 11,
    // and 2 joined to 10 only, 1 first takes 10; when 2 asks for it, 1 moves to 11. A false result
    // leaves the owners unchanged.
    bool augment(int candidate, std::set<int>& visited) {
        for (const int snapshot : neighbours(candidate)) {
            if (excluding_ && *excluding_ == Pair{candidate, snapshot}) continue;
            // Shared through the recursion, so a search tries each snapshot once and cannot
            // circle.
            if (!visited.insert(snapshot).second) continue;
            const auto owner = owners_.find(snapshot);
            if (owner == owners_.end() || augment(owner->second, visited)) {
                owners_[snapshot] = candidate;
                return true;
            }
        }
        return false;
    }

    Matching matching() const {
        Matching pairs;
        for (const auto& [snapshot, candidate] : owners_) pairs.emplace_back(candidate, snapshot);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

private:
    // The candidate's snapshots that are in the graph, ascending.
    std::vector<int> neighbours(int candidate) const {
        std::vector<int> result;
        const auto found = edges_.find(candidate);
        if (found == edges_.end()) return result;
        // Both inputs are sets and therefore sorted, as the intersection requires.
        std::set_intersection(found->second.begin(), found->second.end(), snapshots_.begin(), snapshots_.end(), std::back_inserter(result));
        return result;
    }

    // Held by reference, so the arguments must outlive the augmenter.
    const std::set<int>& snapshots_;
    const Edges& edges_;
    const std::optional<Pair>& excluding_;
    std::map<int, int> owners_;  // snapshot id to candidate id
};

}  // namespace

Matching maximumMatching(const std::vector<int>& candidateIDs, const std::vector<int>& snapshotIDs, const Edges& edges,
                         const std::optional<Pair>& excluding) {
    const std::set<int> snapshots(snapshotIDs.begin(), snapshotIDs.end());
    std::vector<int> candidates = candidateIDs;
    std::sort(candidates.begin(), candidates.end());
    Augmenter augmenter(snapshots, edges, excluding);
    for (const int candidate : candidates) {
        // Fresh for each candidate, since a snapshot visited in one search may be needed in the
        // next.
        std::set<int> visited;
        augmenter.augment(candidate, visited);
    }
    return augmenter.matching();
}

UniqueMatching uniqueMaximumMatching(const std::vector<int>& candidateIDs, const std::vector<int>& snapshotIDs, const Edges& edges) {
    Matching matching = maximumMatching(candidateIDs, snapshotIDs, edges);
    if (matching.empty()) return {std::move(matching), true};
    for (const Pair& pair : matching) {
        // If 1 and 2 both join 10 and 11, leaving out (1, 10) still gives two pairs by crossing
        // over, so the matching is not unique.
        if (maximumMatching(candidateIDs, snapshotIDs, edges, pair).size() == matching.size()) return {std::move(matching), false};
    }
    return {std::move(matching), true};
}

}  // namespace corvane::window_identity_matching
