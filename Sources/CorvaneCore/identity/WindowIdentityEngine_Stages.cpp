// The first three stages of a cohort resolution: direct window numbers,
// Accessibility elements already held by a record, and stored bindings.
// None of them pairs by frame alone.

#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityResolutionState.hpp"

namespace corvane {

// Claims are gathered from every candidate before any is settled, so two windows that claim one
// number are seen together and neither wins by coming first. Candidates without a number pass
// through untouched and stay available to the next stages.
void WindowIdentityResolutionState::resolveDirectIdentities() {
    // (window number, candidate) pairs; sorted, they group the claimants of
    // each number in ascending order of numbers and candidates.
    std::vector<std::pair<std::int64_t, int>> claims;
    for (const int id : sortedCandidateIDs_) {
        if (!isAvailable(id)) continue;
        const auto& entry = candidate(id);
        if (entry.window->pid() != input_.pid || entry.window->cgIdentityMismatch()) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        const auto claim = entry.numberClaim();
        if (claim.isConflict()) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        const auto binding = claim.claimed();
        if (!binding) continue;
        // A number known only from an earlier frame match must be proved
        // again by frame; the persistent stage does that.
        if (binding->evidence == CGWindowBindingEvidence::uniqueFrame) {
            // Noting the id here also keeps it out of the frame-only stage, which skips every id
            // in this set.
            persistentBindingIDs_.insert(id);
            continue;
        }
        claims.emplace_back(binding->windowID, id);
    }
    std::sort(claims.begin(), claims.end());

    // With claims (7, 2), (7, 5) and (9, 1), the first pass takes both claimants of 7 and
    // quarantines them, and the second takes candidate 1 alone, which is associated if exactly one
    // row carries number 9.
    for (auto group = claims.begin(); group != claims.end();) {
        const std::int64_t windowID = group->first;
        const auto groupEnd = std::find_if(group, claims.end(), [&](const auto& claim) { return claim.first != windowID; });
        const auto claimants = std::span(group, groupEnd);
        // Advanced before the checks below, because the duplicate branch continues the loop and
        // would otherwise meet the same group again without end.
        group = groupEnd;
        const auto& matching = snapshotsWithWindowID(windowID);
        if (claimants.size() > 1) {
            for (const auto& claim : claimants) quarantine(claim.second, Reason::duplicateNativeClaim);
            for (const int snapshotID : matching) snapshotReasons_[snapshotID] = Reason::duplicateNativeClaim;
            continue;
        }
        const int id = claimants.front().second;
        if (matching.empty()) {
            quarantine(id, Reason::exactIdentityMissingFromSnapshot);
        } else if (matching.size() > 1) {
            quarantine(id, Reason::duplicateNativeClaim);
            for (const int snapshotID : matching) snapshotReasons_[snapshotID] = Reason::duplicateNativeClaim;
        } else {
            // The identity may be absent even though the number matched; the association is still
            // made, and its last argument reports the gap.
            const auto identity = nativeIdentity(id, windowID);
            associate(id, matching.front(), identity, candidate(id).numberClaim().claimed()->evidence, std::nullopt, !identity);
        }
    }
}

// Looks for the one record whose runtime window is the same Accessibility element as the
// candidate's. A match is useful even when it cannot be associated here, since the record is kept
// for the two later stages to hand on.
void WindowIdentityResolutionState::resolveRuntimeAXMatches() {
    for (const int id : sortedCandidateIDs_) {
        if (!isAvailable(id)) continue;
        const auto& entry = candidate(id);
        const auto& window = *entry.window;
        if (window.pid() != input_.pid) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        // Passed over without a quarantine, so this stage leaves the candidate available.
        if (entry.hasContradictoryNumbers()) continue;

        const auto binding = entry.constructionBinding();
        // A construction binding with a number of 1 or more outranks the element: the candidate is
        // either quarantined for want of a row or left to the persistent stage. A number of 0 or
        // below counts as none and goes on to the element lookup.
        if (binding && binding->windowID >= 1) {
            if (snapshotsWithWindowID(binding->windowID).empty()) quarantine(id, Reason::exactIdentityMissingFromSnapshot);
            continue;
        }

        std::vector<const ExistingWindowIdentityRecord*> matches;
        for (const ExistingWindowIdentityRecord* record : records_) {
            if (record->runtimeWindow->isSameRuntimeAXWindow(window)) matches.push_back(record);
        }
        if (matches.empty()) continue;
        // Two records holding the same element give no ground for choosing between them.
        if (matches.size() > 1) {
            quarantine(id, Reason::cohortAmbiguous);
            continue;
        }
        const auto& record = *matches.front();
        const auto ownIdentity = window.nativeWindowIdentity();
        // Only two present identities can contradict each other; if either is missing, the element
        // match stands for now.
        if (ownIdentity && record.nativeIdentity && *ownIdentity != *record.nativeIdentity) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        // Stored ahead of the checks below, so that a record with no native identity still reaches
        // the later stages, which look it up by candidate id.
        preferredRecords_.insert_or_assign(id, record);
        if (!record.nativeIdentity) continue;

        const auto& matching = snapshotsWithWindowID(record.nativeIdentity->windowID);
        // No row and several rows end alike here, both reported as a missing snapshot.
        if (matching.size() != 1) {
            quarantine(id, Reason::snapshotMissing);
            continue;
        }
        // The element proves the window; the frame only guards against a
        // record whose number no longer belongs to it.
        if (entry.frame && ownIdentity != record.nativeIdentity && !approximatelyEqual(entry.frame, snapshot(matching.front()))) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        // A binding that gets this far has a number below 1, so just its evidence is passed on
        // while the number comes from the record.
        std::optional<CGWindowBindingEvidence> evidence;
        if (binding) evidence = binding->evidence;
        // The identity is the record's own here, so the last argument depends on the window's
        // process instance instead of on a missing identity.
        associate(id, matching.front(), record.nativeIdentity, evidence, record, !window.processInstanceIdentity());
    }
}

void WindowIdentityResolutionState::resolvePersistentIdentities() {
    for (const int id : sortedCandidateIDs_) {
        if (!isAvailable(id)) continue;
        const auto& entry = candidate(id);
        if (entry.window->pid() != input_.pid) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        if (entry.window->cgIdentityMismatch()) continue;
        const auto binding = entry.numberClaim().claimed();
        if (!binding) continue;
        // Entered before the row checks, so a candidate with a claimed number is never paired by
        // the frame-only stage, whatever becomes of that number.
        persistentBindingIDs_.insert(id);

        const auto& matching = snapshotsWithWindowID(binding->windowID);
        if (matching.empty()) {
            quarantine(id, Reason::exactIdentityMissingFromSnapshot);
            continue;
        }
        if (matching.size() > 1) {
            quarantine(id, Reason::duplicateNativeClaim);
            continue;
        }
        // Only a binding that itself came from a frame match must pass the frame test again. With
        // other evidence the number is enough, and a window that has moved keeps its row.
        if (binding->evidence == CGWindowBindingEvidence::uniqueFrame && !approximatelyEqual(entry.frame, snapshot(matching.front()))) {
            quarantine(id, Reason::directIdentityMismatch);
            continue;
        }
        const auto identity = nativeIdentity(id, binding->windowID);
        // Stays empty unless the runtime stage found a record holding this candidate's element.
        std::optional<ExistingWindowIdentityRecord> preferred;
        if (const auto found = preferredRecords_.find(id); found != preferredRecords_.end()) preferred = found->second;
        associate(id, matching.front(), identity, binding->evidence, preferred, !identity);
    }
}

}  // namespace corvane
