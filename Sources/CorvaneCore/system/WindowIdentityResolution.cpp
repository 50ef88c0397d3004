/*
 * Answers questions about a finished resolution: how often each outcome occurred, and which
 * association belongs to a candidate or window. A lookup by window goes through two maps keyed by
 * process: the tracking ids turn the window into a candidate index, and the cohort turns that
 * index into an association. Nothing here changes the resolution.
 */
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

#include <algorithm>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

namespace {

// Cases are counted first and named once each: a key's text is built once
// per resolution, not once per association or reason.
template <typename Case>
void addCaseCounts(std::map<std::string, std::int64_t>& counts, const std::string& prefix, const std::map<Case, std::int64_t>& byCase) {
    // A case that never occurred gets no key, so a reader must take a missing key as zero.
    for (const auto& [value, count] : byCase) counts[prefix + std::string(caseName(value))] += count;
}

template <typename Key>
std::map<WindowIdentityWithholdingReason, std::int64_t> countedReasons(const std::map<Key, WindowIdentityWithholdingReason>& reasons) {
    std::map<WindowIdentityWithholdingReason, std::int64_t> counted;
    for (const auto& [key, reason] : reasons) ++counted[reason];
    return counted;
}

}  // namespace

std::map<std::string, std::int64_t> WindowIdentityResolution::diagnosticCounts() const {
    std::map<std::string, std::int64_t> counts{
        {"candidates.total", candidateTotal},
        {"snapshots.total", snapshotTotal},
        {"associations.total", static_cast<std::int64_t>(associations.size())},
        {"candidates.unresolved", static_cast<std::int64_t>(unresolvedCandidateIndices.size())},
        {"snapshots.unresolved", static_cast<std::int64_t>(unresolvedSnapshotIndices.size())},
    };
    std::map<WindowIdentityAction, std::int64_t> actions;
    std::map<CGWindowBindingEvidence, std::int64_t> evidence;
    for (const auto& association : associations) {
        ++actions[association.action];
        // An association without evidence is counted by its action only, so the evidence counts
        // can add up to less than associations.total.
        if (association.evidence) ++evidence[*association.evidence];
    }
    addCaseCounts(counts, "action.", actions);
    addCaseCounts(counts, "evidence.", evidence);
    addCaseCounts(counts, "withheld.", countedReasons(withholdingReasons));
    addCaseCounts(counts, "snapshot.withheld.", countedReasons(snapshotWithholdingReasons));
    return counts;
}

std::optional<WindowIdentityAssociation> WindowIdentityResolution::association(int candidateIndex) const {
    // Associations stand in row order, so the candidate index is searched for and is not a
    // position in this list.
    const auto found = std::find_if(associations.begin(), associations.end(),
                                    [&](const WindowIdentityAssociation& association) { return association.candidateIndex == candidateIndex; });
    if (found == associations.end()) return std::nullopt;
    return *found;
}

std::optional<WindowIdentityAssociation> WindowIdentityCaptureResolution::association(const ManagedWindow& window) const {
    const auto trackingIDs = candidateTrackingIDsByPID.find(window.pid());
    if (trackingIDs == candidateTrackingIDsByPID.end()) return std::nullopt;
    const auto& list = trackingIDs->second;
    const auto position = std::find(list.begin(), list.end(), window.trackingID());
    if (position == list.end()) return std::nullopt;
    const auto cohort = cohorts.find(window.pid());
    if (cohort == cohorts.end()) return std::nullopt;
    // The position is the candidate index only while the list keeps candidate order: with tracking
    // ids A, B, C, window B asks the cohort for candidate 1. The answer is still empty when that
    // candidate was paired with no row.
    return cohort->second.association(static_cast<int>(position - list.begin()));
}

}  // namespace corvane
