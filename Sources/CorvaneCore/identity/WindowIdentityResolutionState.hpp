#pragma once

// The working state of one cohort resolution of the identity engine. Lives
// for one call of `WindowIdentityEngine::resolve`; candidates and snapshots
// only ever leave their available sets, associations are only appended.
// Internal to the engine.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityEngine.hpp"

namespace corvane {

// Rows are ordered by window number, owner, layer, bounds, list order, and
// finally their position, which makes the order total.
struct SnapshotSortKey {
    std::array<std::int64_t, 9> components{};

    SnapshotSortKey(const DebugWindowSnapshot& snapshot, int snapshotID);
    friend auto operator<=>(const SnapshotSortKey&, const SnapshotSortKey&) = default;
};

class WindowIdentityResolutionState {
public:
    struct CandidateReference {
        WindowIdentityCandidate candidate;
    };
    struct SnapshotReference {
        int originalIndex = 0;
        // A row of the input's list.
        const DebugWindowSnapshot* snapshot = nullptr;
        // Built once: every sort of the resolution compares rows by it.
        SnapshotSortKey key;
        // The row's place in the order of `key` among the process's rows:
        // keys are total, so comparing ranks orders rows as their keys do.
        int rank = 0;
    };
    using Reason = WindowIdentityWithholdingReason;

    WindowIdentityResolutionState(const WindowIdentityCohortInput& input, const WindowIdentityGeometryPolicy& geometryPolicy);

    void resolveDirectIdentities();
    void resolveRuntimeAXMatches();
    void resolvePersistentIdentities();
    void resolveUniqueFrameAssociations();
    // The last call on the state: the resolution takes its results.
    WindowIdentityResolution finish();

private:
    // Withdraws a candidate for good with its reason.
    void quarantine(int candidateID, Reason reason);
    // Withdraws the candidate and marks the snapshot with the same reason.
    void reject(int candidateID, int snapshotID, Reason reason);
    void associate(int candidateID, int snapshotID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                   const std::optional<CGWindowBindingEvidence>& evidence, const std::optional<ExistingWindowIdentityRecord>& preferredRecord,
                   bool unknownEpochReason);
    bool approximatelyEqual(const std::optional<Rect>& frame, const DebugWindowSnapshot& snapshot) const;

    const WindowIdentityCandidate& candidate(int candidateID) const { return candidates_.at(candidateID).candidate; }
    const DebugWindowSnapshot& snapshot(int snapshotID) const { return *snapshotReference(snapshotID).snapshot; }
    bool isAvailable(int candidateID) const { return availableCandidateIDs_.contains(candidateID); }
    bool isSnapshotAvailable(int snapshotID) const;
    // The snapshots carrying a window number, in sort order, available or not.
    std::span<const int> snapshotsWithWindowID(std::int64_t windowID) const;
    // The candidate window's process launch with that window number; none
    // without a launch date.
    std::optional<NativeWindowIdentity> nativeIdentity(int candidateID, std::int64_t windowID) const;
    // Ordered as `SnapshotSortKey`.
    int sortRank(int snapshotID) const { return snapshotReference(snapshotID).rank; }
    // Throws std::out_of_range for an id that is no row of the process.
    const SnapshotReference& snapshotReference(int snapshotID) const;
    // The preferred record itself or one of the input's; none when no record
    // is chosen.
    const ExistingWindowIdentityRecord* chooseRecord(const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                     const std::optional<ExistingWindowIdentityRecord>& preferredRecord, bool& rejected) const;
    std::size_t recordCount(const NativeWindowIdentity& identity) const;
    void recordFinalReasons();

    // Stage 4 helpers.
    void settleComponent(const std::vector<int>& componentCandidates, const std::vector<int>& componentSnapshots,
                         const std::map<int, std::set<int>>& edges, std::vector<std::pair<int, int>>& acceptedPairs);

    // The state lives only within one resolution of this input.
    const WindowIdentityCohortInput& input_;
    WindowIdentityGeometryPolicy geometryPolicy_;
    std::map<int, CandidateReference> candidates_;
    // The process's rows by ascending id (their position in the input).
    std::vector<SnapshotReference> snapshots_;
    // For each position of the input's list, the index of its row in
    // `snapshots_`, or -1: every stage and sort looks rows up by id.
    std::vector<int> slotsByPosition_;
    std::vector<int> sortedCandidateIDs_;
    std::vector<int> sortedSnapshotIDs_;
    // The window number of each of `sortedSnapshotIDs_`, which the sort key
    // leaves grouped by number: every stage asks for the rows of a number,
    // once per candidate, and finds them by bisection here.
    std::vector<std::int64_t> windowIDsOfSnapshotIDs_;
    // The input's records, ordered by tracking id.
    std::vector<const ExistingWindowIdentityRecord*> records_;
    std::unordered_map<NativeWindowIdentity, std::vector<const ExistingWindowIdentityRecord*>> recordsByNative_;
    std::set<int> availableCandidateIDs_;
    // Ascending, a flat set: a cohort holds only a handful of rows.
    std::vector<int> availableSnapshotIDs_;
    std::set<int> terminalUnresolvedCandidateIDs_;
    std::map<int, Reason> provisionalCandidateReasons_;
    std::vector<WindowIdentityAssociation> associations_;
    std::map<int, Reason> candidateReasons_;
    std::map<int, Reason> snapshotReasons_;
    std::set<Uuid> claimedRecordIDs_;
    std::map<int, ExistingWindowIdentityRecord> preferredRecords_;
    std::set<int> persistentBindingIDs_;
};

}  // namespace corvane
