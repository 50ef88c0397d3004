// The fourth stage: candidates that no window number placed are paired with
// the rows no earlier stage took, by frame alone, and only where the frames
// force the pairing. Groups of look-alike windows stay provisional; groups
// that admit several assignments are withdrawn whole.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityFrameMatching.hpp"
#include "CorvaneCore/identity/WindowIdentityResolutionState.hpp"

namespace corvane {
namespace {

struct Component {
    std::vector<int> candidateIDs;  // ascending
    std::vector<int> snapshotIDs;   // in the order they were reached
};

// The connected part of the frame graph that holds the seed. Candidates
// join in eligible order as their shared snapshots are reached.
Component buildComponent(int seed, const std::vector<int>& eligibleCandidates, const std::map<int, std::set<int>>& edges,
                         std::set<int>& remaining) {
    Component component;
    std::set<int> candidatesInComponent;
    std::set<int> snapshotsInComponent;
    std::vector<int> stack{seed};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        if (!remaining.erase(id)) continue;
        candidatesInComponent.insert(id);
        for (const int snapshotID : edges.at(id)) {
            if (!snapshotsInComponent.insert(snapshotID).second) continue;
            component.snapshotIDs.push_back(snapshotID);
            for (const int other : eligibleCandidates) {
                if (remaining.contains(other) && edges.at(other).contains(snapshotID)) stack.push_back(other);
            }
        }
    }
    component.candidateIDs.assign(candidatesInComponent.begin(), candidatesInComponent.end());
    return component;
}

}  // namespace

void WindowIdentityResolutionState::resolveUniqueFrameAssociations() {
    if (availableCandidateIDs_.empty() || availableSnapshotIDs_.empty()) return;

    std::vector<int> eligibleCandidates;
    for (const int id : sortedCandidateIDs_) {
        if (isAvailable(id) && !persistentBindingIDs_.contains(id) && candidate(id).window->pid() == input_.pid) eligibleCandidates.push_back(id);
    }
    std::vector<int> eligibleSnapshots;
    for (const int id : sortedSnapshotIDs_) {
        if (isSnapshotAvailable(id)) eligibleSnapshots.push_back(id);
    }
    if (eligibleCandidates.empty() || eligibleSnapshots.empty()) return;

    std::map<int, std::set<int>> edges;
    std::set<int> remaining;
    for (const int id : eligibleCandidates) {
        auto& edgeSet = edges[id];
        for (const int snapshotID : eligibleSnapshots) {
            if (approximatelyEqual(candidate(id).frame, snapshot(snapshotID))) edgeSet.insert(snapshotID);
        }
        if (!edgeSet.empty()) remaining.insert(id);
    }

    std::vector<std::pair<int, int>> acceptedPairs;
    while (!remaining.empty()) {
        Component component = buildComponent(*remaining.begin(), eligibleCandidates, edges, remaining);
        std::sort(component.snapshotIDs.begin(), component.snapshotIDs.end(), [&](int a, int b) { return sortRank(a) < sortRank(b); });
        settleComponent(component.candidateIDs, component.snapshotIDs, edges, acceptedPairs);
    }

    std::sort(acceptedPairs.begin(), acceptedPairs.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    for (const auto& [candidateID, snapshotID] : acceptedPairs) {
        const auto identity = nativeIdentity(candidateID, snapshot(snapshotID).windowID);
        std::optional<ExistingWindowIdentityRecord> preferred;
        if (const auto found = preferredRecords_.find(candidateID); found != preferredRecords_.end()) preferred = found->second;
        associate(candidateID, snapshotID, identity, CGWindowBindingEvidence::uniqueFrame, preferred, !identity);
    }
}

void WindowIdentityResolutionState::settleComponent(const std::vector<int>& componentCandidates, const std::vector<int>& componentSnapshots,
                                                    const std::map<int, std::set<int>>& edges,
                                                    std::vector<std::pair<int, int>>& acceptedPairs) {
    const std::set<int> snapshotSet(componentSnapshots.begin(), componentSnapshots.end());
    const bool allAlike = std::all_of(componentCandidates.begin(), componentCandidates.end(),
                                      [&](int id) { return edges.at(id) == snapshotSet; });
    if (componentCandidates.size() > 1 && componentCandidates.size() == componentSnapshots.size() && allAlike) {
        // Windows that look alike to the last point: which is which cannot
        // be known, but they are all there, so they stay provisional
        // instead of being given up.
        for (const int id : componentCandidates) {
            if (!isAvailable(id)) continue;
            availableCandidateIDs_.erase(id);
            provisionalCandidateReasons_[id] = Reason::cohortAmbiguous;
            candidateReasons_[id] = Reason::cohortAmbiguous;
        }
        for (const int snapshotID : componentSnapshots) snapshotReasons_[snapshotID] = Reason::cohortAmbiguous;
        return;
    }

    const std::vector<int> ascendingSnapshots(snapshotSet.begin(), snapshotSet.end());
    const auto result = window_identity_matching::uniqueMaximumMatching(componentCandidates, ascendingSnapshots, edges);
    if (result.isUnique) {
        acceptedPairs.insert(acceptedPairs.end(), result.matching.begin(), result.matching.end());
        return;
    }
    for (const int id : componentCandidates) quarantine(id, Reason::frameAmbiguous);
    for (const int snapshotID : componentSnapshots) snapshotReasons_[snapshotID] = Reason::frameAmbiguous;
}

}  // namespace corvane
