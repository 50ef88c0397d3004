// The last step of a cohort resolution: reasons for the candidates nothing
// decided, and the resolution in its fixed order.

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "CorvaneCore/identity/WindowIdentityResolutionState.hpp"

namespace corvane {

void WindowIdentityResolutionState::recordFinalReasons() {
    for (const int id : availableCandidateIDs_) {
        if (candidateReasons_.contains(id)) continue;
        Reason reason = Reason::snapshotMissing;
        const auto found = candidates_.find(id);
        if (found == candidates_.end()) {
            reason = Reason::insufficientEvidence;
        } else if (found->second.candidate.window->cgIdentityMismatch() || found->second.candidate.hasConflictingWindowNumbers()) {
            reason = Reason::directIdentityMismatch;
        } else if (!found->second.candidate.window->processLaunchDate()) {
            reason = Reason::processEpochUnavailable;
        } else if (!snapshots_.empty()) {
            reason = Reason::insufficientEvidence;
        }
        // Reported, not withdrawn: the candidate stays available.
        candidateReasons_[id] = reason;
    }
}

WindowIdentityResolution WindowIdentityResolutionState::finish() {
    recordFinalReasons();

    WindowIdentityResolution resolution;
    std::set<int> unresolved = availableCandidateIDs_;
    unresolved.insert(terminalUnresolvedCandidateIDs_.begin(), terminalUnresolvedCandidateIDs_.end());
    for (const auto& [id, reason] : provisionalCandidateReasons_) {
        unresolved.insert(id);
        resolution.provisionalCandidates.push_back({id, reason});
    }
    resolution.unresolvedCandidateIndices.assign(unresolved.begin(), unresolved.end());
    // In sort order: `sortedSnapshotIDs_` is that order, and the available
    // rows are some of its rows.
    resolution.unresolvedSnapshotIndices.reserve(availableSnapshotIDs_.size());
    for (const int id : sortedSnapshotIDs_) {
        if (isSnapshotAvailable(id)) resolution.unresolvedSnapshotIndices.push_back(id);
    }

    // The state ends here: what the resolution reports is moved out of it.
    resolution.associations = std::move(associations_);
    if (resolution.associations.size() > 1) std::stable_sort(resolution.associations.begin(), resolution.associations.end(),
                     [&](const WindowIdentityAssociation& a, const WindowIdentityAssociation& b) {
                         if (a.snapshotIndex != b.snapshotIndex) return sortRank(a.snapshotIndex) < sortRank(b.snapshotIndex);
                         return a.candidateIndex < b.candidateIndex;
                     });
    resolution.withholdingReasons = std::move(candidateReasons_);
    resolution.snapshotWithholdingReasons = std::move(snapshotReasons_);
    resolution.candidateTotal = static_cast<std::int64_t>(input_.axCandidates.size());
    resolution.snapshotTotal = static_cast<std::int64_t>(snapshots_.size());
    return resolution;
}

}  // namespace corvane
