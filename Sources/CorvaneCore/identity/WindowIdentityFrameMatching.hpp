#pragma once

// Maximum matchings of a small bipartite graph (candidate windows to
// window-server rows whose frames agree), and whether a maximum matching is
// the only one. A frame-only pairing is trusted only when it is forced:
// when each of its edges is needed to reach the matching's size.

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace corvane::window_identity_matching {

using Edges = std::map<int, std::set<int>>;
using Pair = std::pair<int, int>;  // candidate id, snapshot id
using Matching = std::vector<Pair>;

// Augmenting paths, candidates in ascending order, each trying its
// snapshots in ascending order; `excluding` leaves one edge out. The pairs
// come back sorted by candidate id, then snapshot id.
Matching maximumMatching(const std::vector<int>& candidateIDs, const std::vector<int>& snapshotIDs, const Edges& edges,
                         const std::optional<Pair>& excluding = std::nullopt);

struct UniqueMatching {
    Matching matching;
    bool isUnique = false;
};

// A maximum matching, and whether no other maximum matching exists: it is
// unique when leaving out any one of its edges makes the maximum smaller.
UniqueMatching uniqueMaximumMatching(const std::vector<int>& candidateIDs, const std::vector<int>& snapshotIDs, const Edges& edges);

}  // namespace corvane::window_identity_matching
