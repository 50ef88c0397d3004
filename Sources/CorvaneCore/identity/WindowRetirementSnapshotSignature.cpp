/*
 * Turns capture rows into sorted entries, so that two captures of the same windows compare equal
 * however their rows were ordered. Both factories use the same row check and the same builder, but
 * one rejects the capture over a bad row and the other drops the row. The queries are linear scans
 * of the finished entries.
 */
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace corvane {
namespace {

using SignatureRowKey = std::pair<std::int64_t, std::int64_t>;

SignatureRowKey signatureRowKey(const DebugWindowSnapshot& row) { return {row.ownerPID, row.windowID}; }

// The layer is not checked here: rows of other layers enter the signature, and the queries that
// need layer 0 filter for it.
bool signatureRowIsUsable(const DebugWindowSnapshot& row) {
    return row.ownerPID >= 1 && row.windowID >= 1 && row.bounds.width > 0 && row.bounds.height > 0;
}

WindowRetirementSnapshotSignature signatureOfRows(const std::vector<const DebugWindowSnapshot*>& rows) {
    WindowRetirementSnapshotSignature signature;
    signature.entries.reserve(rows.size());
    for (const DebugWindowSnapshot* row : rows) {
        // Order stays 0 in each entry because equality compares it too; a real capture position
        // would make reordered captures differ.
        signature.entries.push_back({.order = 0, .windowID = row->windowID, .ownerPID = row->ownerPID, .layer = row->layer, .bounds = row->bounds});
    }
    // Owner first, then number: (20, 5), (10, 7), (10, 3) becomes (10, 3), (10, 7), (20, 5).
    std::stable_sort(signature.entries.begin(), signature.entries.end(), [](const auto& a, const auto& b) {
        return std::pair(a.ownerPID, a.windowID) < std::pair(b.ownerPID, b.windowID);
    });
    return signature;
}

}  // namespace

std::optional<WindowRetirementSnapshotSignature> WindowRetirementSnapshotSignature::fromSnapshots(const std::vector<DebugWindowSnapshot>& snapshots) {
    // The empty test is needed because all_of is true for an empty range.
    if (snapshots.empty() || !std::ranges::all_of(snapshots, signatureRowIsUsable)) return std::nullopt;
    std::vector<const DebugWindowSnapshot*> rows;
    rows.reserve(snapshots.size());
    for (const auto& row : snapshots) rows.push_back(&row);
    auto signature = signatureOfRows(rows);
    // Sorted, a repeated owner and number sit side by side: no set of every
    // row is needed to find one.
    const auto repeated = std::ranges::adjacent_find(signature.entries, [](const auto& a, const auto& b) {
        return a.ownerPID == b.ownerPID && a.windowID == b.windowID;
    });
    if (repeated != signature.entries.end()) return std::nullopt;
    return signature;
}

std::optional<WindowRetirementSnapshotSignature> WindowRetirementSnapshotSignature::fromCandidateScopedSnapshots(
    const std::vector<DebugWindowSnapshot>& snapshots) {
    std::map<SignatureRowKey, int> occurrences;
    // Counts unusable rows as well, before any filtering: a usable row whose twin has no area gets
    // a count of 2, and both are left out.
    for (const auto& row : snapshots) ++occurrences[signatureRowKey(row)];
    std::vector<const DebugWindowSnapshot*> rows;
    for (const auto& row : snapshots) {
        if (signatureRowIsUsable(row) && occurrences[signatureRowKey(row)] == 1) rows.push_back(&row);
    }
    if (rows.empty()) return std::nullopt;
    return signatureOfRows(rows);
}

bool WindowRetirementSnapshotSignature::contains(const NativeWindowIdentity& identity) const {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.layer == 0 && entry.ownerPID == identity.process.pid && entry.windowID == identity.windowID;
    });
}

bool WindowRetirementSnapshotSignature::hasTargetProcessEvidence(const NativeWindowIdentity& identity, std::int64_t excludingWindowID) const {
    // The window to skip comes from the argument, not from the identity. With entries (10, 3) and
    // (10, 7), excluding 3 still finds 7 for process 10.
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.layer == 0 && entry.ownerPID == identity.process.pid && entry.windowID != excludingWindowID;
    });
}

// Unlike the two queries above, this takes entries of any layer; an owner without entries gives an
// empty list.
std::vector<WindowRetirementSnapshotEntry> WindowRetirementSnapshotSignature::entriesOwnedBy(std::int64_t ownerPID) const {
    std::vector<WindowRetirementSnapshotEntry> owned;
    for (const auto& entry : entries) {
        if (entry.ownerPID == ownerPID) owned.push_back(entry);
    }
    return owned;
}

}  // namespace corvane
