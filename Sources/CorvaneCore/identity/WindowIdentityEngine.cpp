/*
 * Sets up the state of one identity resolution and does the bookkeeping that pairs Accessibility
 * candidates with window-server rows. The constructor filters and indexes the input, resolve runs
 * the steps in order, and associate checks and records a proposed pair. A candidate is named by
 * its index, a row by its position in the input. Paired ids leave the available sets, so neither
 * side is paired twice, and a refused candidate joins the unresolved ones with a reason.
 */
#include "CorvaneCore/identity/WindowIdentityEngine.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "CorvaneCore/identity/WindowIdentityFrames.hpp"
#include "CorvaneCore/identity/WindowIdentityResolutionState.hpp"

namespace corvane {

WindowIdentityResolution WindowIdentityEngine::resolve(const WindowIdentityCohortInput& input) const {
    // The state lives for this call only. The order of the steps matters because associate ignores
    // ids that are already paired, so a pair made by an earlier step stands against a later one.
    WindowIdentityResolutionState state(input, geometryPolicy);
    state.resolveDirectIdentities();
    state.resolveRuntimeAXMatches();
    state.resolvePersistentIdentities();
    state.resolveUniqueFrameAssociations();
    return state.finish();
}

// The position comes last to separate rows that are equal in everything else, which makes their
// order definite.
SnapshotSortKey::SnapshotSortKey(const DebugWindowSnapshot& snapshot, int snapshotID)
    : components{snapshot.windowID,     snapshot.ownerPID,      snapshot.layer, snapshot.bounds.x, snapshot.bounds.y,
                 snapshot.bounds.width, snapshot.bounds.height, snapshot.order, snapshotID} {}

WindowIdentityResolutionState::WindowIdentityResolutionState(const WindowIdentityCohortInput& input,
                                                             const WindowIdentityGeometryPolicy& geometryPolicy)
    : input_(input), geometryPolicy_(geometryPolicy) {
    std::set<int> duplicates;
    for (const auto& candidate : input_.axCandidates) {
        // The first candidate under an index stays in candidates_; a repeat marks the index itself
        // as duplicate, and nothing under it can be paired. Indexes 0, 1, 1 leave only 0
        // available.
        if (!candidates_.try_emplace(candidate.index, CandidateReference{candidate}).second) duplicates.insert(candidate.index);
    }
    // Maps an input position to a place in snapshots_, with -1 for a row left out. If the middle
    // one of three rows belongs to another pid, this becomes 0, -1, 1.
    slotsByPosition_.assign(input_.windowServerSnapshots.size(), -1);
    snapshots_.reserve(input_.windowServerSnapshots.size());
    for (int position = 0; position < static_cast<int>(input_.windowServerSnapshots.size()); ++position) {
        const auto& row = input_.windowServerSnapshots[static_cast<std::size_t>(position)];
        if (row.ownerPID == input_.pid && row.layer == 0 && row.windowID > 0) {
            slotsByPosition_[static_cast<std::size_t>(position)] = static_cast<int>(snapshots_.size());
            snapshots_.push_back(SnapshotReference{position, &row, SnapshotSortKey(row, position)});
        }
    }

    for (const auto& [id, reference] : candidates_) sortedCandidateIDs_.push_back(id);
    // Sorted through the references themselves: sorting ids would look each
    // one up again at every comparison.
    std::vector<const SnapshotReference*> byKey;
    byKey.reserve(snapshots_.size());
    for (const auto& reference : snapshots_) byKey.push_back(&reference);
    std::sort(byKey.begin(), byKey.end(), [](const SnapshotReference* a, const SnapshotReference* b) { return a->key < b->key; });
    sortedSnapshotIDs_.reserve(byKey.size());
    windowIDsOfSnapshotIDs_.reserve(byKey.size());
    for (const SnapshotReference* reference : byKey) {
        // The rank is the row's place in key order. For rows 0 and 2 with windows 90 and 40, the
        // sorted ids are 2, 0 and the window numbers 40, 90, so row 2 gets rank 0. Both lists grow
        // together: equal places refer to the same row.
        snapshots_[static_cast<std::size_t>(slotsByPosition_[static_cast<std::size_t>(reference->originalIndex)])].rank =
            static_cast<int>(sortedSnapshotIDs_.size());
        sortedSnapshotIDs_.push_back(reference->originalIndex);
        windowIDsOfSnapshotIDs_.push_back(reference->snapshot->windowID);
    }

    // Uuid order is the order of the upper-case text form: the hexadecimal
    // digits sort like the bytes they spell, and the hyphens sit at fixed
    // places.
    // The input's records themselves, ordered through pointers: a copy of
    // each would copy its wrapper and text too.
    records_.reserve(input_.existingRecords.size());
    for (const auto& record : input_.existingRecords) records_.push_back(&record);
    // A single record is in order already; sorting it would still take a buffer.
    if (records_.size() > 1) {
        std::stable_sort(records_.begin(), records_.end(), [](const ExistingWindowIdentityRecord* a, const ExistingWindowIdentityRecord* b) {
            return a->trackingID < b->trackingID;
        });
    }
    for (const ExistingWindowIdentityRecord* record : records_) {
        // Several records under one native identity are kept side by side, as chooseRecord reads
        // their count to detect a conflict.
        if (record->nativeIdentity) recordsByNative_[*record->nativeIdentity].push_back(record);
    }

    for (const int id : sortedCandidateIDs_) {
        if (!duplicates.contains(id)) availableCandidateIDs_.insert(id);
    }
    // `snapshots_` holds the rows by ascending id already.
    availableSnapshotIDs_.reserve(snapshots_.size());
    // The ascending order is what the binary searches in isSnapshotAvailable and associate depend
    // on.
    for (const auto& reference : snapshots_) availableSnapshotIDs_.push_back(reference.originalIndex);
    terminalUnresolvedCandidateIDs_ = duplicates;
    for (const int id : duplicates) candidateReasons_[id] = Reason::cohortAmbiguous;
}

// Withdraws a candidate from pairing and notes why; a later call replaces the reason. An unknown
// id changes nothing.
void WindowIdentityResolutionState::quarantine(int candidateID, Reason reason) {
    if (!candidates_.contains(candidateID)) return;
    candidateReasons_[candidateID] = reason;
    terminalUnresolvedCandidateIDs_.insert(candidateID);
    availableCandidateIDs_.erase(candidateID);
}

// Both sides get the reason, but only the candidate is withdrawn: the row stays available to
// another one.
void WindowIdentityResolutionState::reject(int candidateID, int snapshotID, Reason reason) {
    quarantine(candidateID, reason);
    snapshotReasons_[snapshotID] = reason;
}

bool WindowIdentityResolutionState::approximatelyEqual(const std::optional<Rect>& frame, const DebugWindowSnapshot& row) const {
    return identity_frames::agree(frame, row, geometryPolicy_.identityFrameTolerance);
}

const WindowIdentityResolutionState::SnapshotReference& WindowIdentityResolutionState::snapshotReference(int snapshotID) const {
    // The range test must come before the lookup. A row that the constructor filtered out holds -1
    // and throws just like a position outside the input.
    const int slot = snapshotID >= 0 && snapshotID < static_cast<int>(slotsByPosition_.size()) ? slotsByPosition_[static_cast<std::size_t>(snapshotID)] : -1;
    if (slot < 0) throw std::out_of_range("no row " + std::to_string(snapshotID) + " in the cohort");
    return snapshots_[static_cast<std::size_t>(slot)];
}

std::span<const int> WindowIdentityResolutionState::snapshotsWithWindowID(std::int64_t windowID) const {
    // Needs ascending window numbers, which hold because the number leads the sort key. With 40,
    // 90, 90, a search for 90 yields the ids at places 1 and 2, and an unknown number yields an
    // empty span. The span points into sortedSnapshotIDs_.
    const auto [first, last] = std::equal_range(windowIDsOfSnapshotIDs_.begin(), windowIDsOfSnapshotIDs_.end(), windowID);
    return std::span<const int>(sortedSnapshotIDs_).subspan(static_cast<std::size_t>(first - windowIDsOfSnapshotIDs_.begin()),
                                                                 static_cast<std::size_t>(last - first));
}

bool WindowIdentityResolutionState::isSnapshotAvailable(int snapshotID) const {
    return std::binary_search(availableSnapshotIDs_.begin(), availableSnapshotIDs_.end(), snapshotID);
}

std::optional<NativeWindowIdentity> WindowIdentityResolutionState::nativeIdentity(int candidateID, std::int64_t windowID) const {
    const auto process = candidate(candidateID).window->processInstanceIdentity();
    if (!process) return std::nullopt;
    return NativeWindowIdentity{*process, windowID};
}

std::size_t WindowIdentityResolutionState::recordCount(const NativeWindowIdentity& identity) const {
    const auto found = recordsByNative_.find(identity);
    return found == recordsByNative_.end() ? 0 : found->second.size();
}

const ExistingWindowIdentityRecord* WindowIdentityResolutionState::chooseRecord(
    const std::optional<NativeWindowIdentity>& nativeIdentity, const std::optional<ExistingWindowIdentityRecord>& preferredRecord,
    bool& rejected) const {
    rejected = false;
    if (preferredRecord) {
        // A preferred record goes before the lookup by identity, unless several records hold its
        // own identity. The pointer returned for it leads into the caller's optional and is valid
        // only as long as that lives.
        if (preferredRecord->nativeIdentity && recordCount(*preferredRecord->nativeIdentity) > 1) {
            rejected = true;
            return nullptr;
        }
        return &*preferredRecord;
    }
    if (!nativeIdentity) return nullptr;
    const std::size_t count = recordCount(*nativeIdentity);
    // The flag tells a conflict from a plain miss: two records set it, while none returns null
    // with it still false.
    if (count > 1) {
        rejected = true;
        return nullptr;
    }
    if (count == 1) return recordsByNative_.at(*nativeIdentity).front();
    return nullptr;
}

void WindowIdentityResolutionState::associate(int candidateID, int snapshotID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                                              const std::optional<CGWindowBindingEvidence>& evidence,
                                              const std::optional<ExistingWindowIdentityRecord>& preferredRecord, bool unknownEpochReason) {
    if (!availableCandidateIDs_.contains(candidateID) || !isSnapshotAvailable(snapshotID) || !candidates_.contains(candidateID)) {
        return;
    }
    bool rejected = false;
    const ExistingWindowIdentityRecord* const record = chooseRecord(nativeIdentity, preferredRecord, rejected);
    // A record can be claimed once, so a second candidate for it is refused while the first pair
    // stays.
    if (rejected || (record && claimedRecordIDs_.contains(record->trackingID))) {
        reject(candidateID, snapshotID, Reason::duplicateNativeClaim);
        return;
    }

    const auto& window = *candidate(candidateID).window;
    Uuid trackingID = window.trackingID();
    WindowIdentityAction action = nativeIdentity ? WindowIdentityAction::createCanonicalWindow : WindowIdentityAction::remainProvisional;
    if (record) {
        claimedRecordIDs_.insert(record->trackingID);
        trackingID = record->trackingID;
        if (record->nativeIdentity && nativeIdentity && *record->nativeIdentity != *nativeIdentity) {
            // The claim is given back because this pair fails, which leaves the record open to
            // another candidate.
            claimedRecordIDs_.erase(record->trackingID);
            reject(candidateID, snapshotID, Reason::directIdentityMismatch);
            return;
        }
        // With a known native identity, the same wrapper binds it to a record that has none or
        // reuses a record that has it; a different wrapper replaces the record's own.
        const bool sameWrapper = record->runtimeWindow->isSameRuntimeAXWindow(window);
        if (!nativeIdentity || sameWrapper) {
            action = !record->nativeIdentity && nativeIdentity ? WindowIdentityAction::bindNativeIdentity
                                                               : WindowIdentityAction::reuseCanonicalWindow;
        } else {
            action = WindowIdentityAction::replaceRuntimeWrapper;
        }
    }

    std::optional<Reason> withholding;
    // Overrides the action chosen above even when a record was found. The association still
    // carries that record's tracking id, and the claim on it stands.
    if (unknownEpochReason || !nativeIdentity) {
        action = WindowIdentityAction::remainProvisional;
        withholding = Reason::processEpochUnavailable;
    }

    // Evidence that is absent or not strong lowers the confidence from exact to strong; it does
    // not prevent the pair.
    const bool direct = evidence && isStrong(*evidence);
    associations_.push_back(WindowIdentityAssociation{
        .snapshotIndex = snapshotID,
        .candidateIndex = candidateID,
        .confidence = direct ? WindowIdentityConfidence::exact : WindowIdentityConfidence::strong,
        .trackingID = trackingID,
        .nativeIdentity = nativeIdentity,
        .evidence = evidence,
        .action = action,
        .withholdingReason = withholding,
    });
    availableCandidateIDs_.erase(candidateID);
    if (const auto found = std::lower_bound(availableSnapshotIDs_.begin(), availableSnapshotIDs_.end(), snapshotID);
        found != availableSnapshotIDs_.end() && *found == snapshotID) {
        availableSnapshotIDs_.erase(found);
    }
    if (withholding) {
        // Associated, yet without a durable identity: the caller sees it
        // both among the associations and among the unresolved.
        terminalUnresolvedCandidateIDs_.insert(candidateID);
        candidateReasons_[candidateID] = *withholding;
    }
}

}  // namespace corvane
