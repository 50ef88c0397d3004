// The last step of a cohort resolution: reasons for the candidates nothing
// decided, and the resolution in its fixed order with diagnostic counts.

#include <algorithm>
#include <map>
#include <string>

#include "CorvaneCore/identity/WindowIdentityResolutionState.hpp"

namespace corvane {
namespace {

// Cases are counted first and named once each: a key's text is built once
// per resolution, not once per association or reason.
template <typename Case>
void addCaseCounts(std::map<std::string, std::int64_t>& counts, const std::string& prefix, const std::map<Case, std::int64_t>& byCase) {
    for (const auto& [value, count] : byCase) counts[prefix + std::string(caseName(value))] += count;
}

}  // namespace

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
    resolution.unresolvedSnapshotIndices.assign(availableSnapshotIDs_.begin(), availableSnapshotIDs_.end());
    std::sort(resolution.unresolvedSnapshotIndices.begin(), resolution.unresolvedSnapshotIndices.end(),
              [&](int a, int b) { return sortKey(a) < sortKey(b); });

    resolution.associations = associations_;
    std::stable_sort(resolution.associations.begin(), resolution.associations.end(),
                     [&](const WindowIdentityAssociation& a, const WindowIdentityAssociation& b) {
                         if (a.snapshotIndex != b.snapshotIndex) return sortKey(a.snapshotIndex) < sortKey(b.snapshotIndex);
                         return a.candidateIndex < b.candidateIndex;
                     });
    resolution.withholdingReasons = candidateReasons_;
    resolution.snapshotWithholdingReasons = snapshotReasons_;
    resolution.diagnosticCounts = diagnosticCounts(resolution);
    return resolution;
}

std::map<std::string, std::int64_t> WindowIdentityResolutionState::diagnosticCounts(const WindowIdentityResolution& resolution) const {
    std::map<std::string, std::int64_t> counts{
        {"candidates.total", static_cast<std::int64_t>(input_.axCandidates.size())},
        {"snapshots.total", static_cast<std::int64_t>(snapshots_.size())},
        {"associations.total", static_cast<std::int64_t>(resolution.associations.size())},
        {"candidates.unresolved", static_cast<std::int64_t>(resolution.unresolvedCandidateIndices.size())},
        {"snapshots.unresolved", static_cast<std::int64_t>(resolution.unresolvedSnapshotIndices.size())},
    };
    std::map<WindowIdentityAction, std::int64_t> actions;
    std::map<CGWindowBindingEvidence, std::int64_t> evidence;
    for (const auto& association : resolution.associations) {
        ++actions[association.action];
        if (association.evidence) ++evidence[*association.evidence];
    }
    std::map<Reason, std::int64_t> candidateReasons;
    for (const auto& [id, reason] : candidateReasons_) ++candidateReasons[reason];
    std::map<Reason, std::int64_t> snapshotReasons;
    for (const auto& [id, reason] : snapshotReasons_) ++snapshotReasons[reason];
    addCaseCounts(counts, "action.", actions);
    addCaseCounts(counts, "evidence.", evidence);
    addCaseCounts(counts, "withheld.", candidateReasons);
    addCaseCounts(counts, "snapshot.withheld.", snapshotReasons);
    return counts;
}

}  // namespace corvane
