// The two tests that hold an undo to the world its record was made in: the
// same Spaces shown on the same displays with the same geometry, and
// management available under the same Desktop management leases. The first
// compares the record once and gives a fresh lease of the live world; the
// second re-checks that lease before and after every step that waits or
// writes.

#include <algorithm>
#include <cctype>

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Takes its own copy of the text, so the caller's display identifier is left as it was.
std::string undoLeaseLowercased(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// insert() reports false for a value already in the set, so all_of stops at the first repeat: keys
// a, b, a fail at the third. An empty list passes.
template <class Projection>
bool undoLeaseAllDistinct(const std::vector<NativeSpaceInfo>& spaces, Projection projection) {
    std::set<std::string> seen;
    return std::all_of(spaces.begin(), spaces.end(), [&](const NativeSpaceInfo& space) { return seen.insert(projection(space)).second; });
}

// No Space key twice, no two current Spaces on one display (ignoring case).
bool undoLeaseTopologyIsUnambiguous(const NativeSpaceSnapshot& snapshot) {
    // The two lists are tested apart because a current Space may rightly appear in both. Displays
    // are tested among current Spaces only, since one display can own several Spaces in allSpaces.
    // Identifiers "Main" and "main" count as one display here.
    const auto key = [](const NativeSpaceInfo& space) { return space.key(); };
    return undoLeaseAllDistinct(snapshot.allSpaces, key) && undoLeaseAllDistinct(snapshot.currentSpaces, key) &&
           undoLeaseAllDistinct(snapshot.currentSpaces, [](const NativeSpaceInfo& space) { return undoLeaseLowercased(space.displayIdentifier); });
}

// The one Space that is the recorded Desktop's (same key, UUID and display
// identifier, compared exactly), or none when none or several are.
std::optional<NativeSpaceInfo> undoLeaseOnlyMatch(const std::vector<NativeSpaceInfo>& spaces, const ExplicitUndoProfileState& state) {
    std::optional<NativeSpaceInfo> match;
    for (const auto& space : spaces) {
        if (space.key() != state.nativeSpaceID || space.uuid != state.nativeSpaceUUID || space.displayIdentifier != state.displayIdentifier) continue;
        // A second match gives none rather than the first one found, so a caller never acts on an
        // arbitrary pick.
        if (match) return std::nullopt;
        match = space;
    }
    return match;
}

}  // namespace

std::optional<LayoutManagerExplicitModel::UndoTransaction> LayoutManagerExplicitModel::explicitUndoTransaction(
    const ExplicitUndoOperation& operation) const {
    LayoutModelAccess& layout = model();
    const auto& components = layout.collaborators().runtime->components();
    const ExplicitUndoTransactionLease& recorded = operation.captureLease;
    NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    // Tested on its own because two empty lists would pass the comparison with the record below.
    if (snapshot.currentSpaces.empty()) return std::nullopt;
    // These are vector comparisons, so the same Spaces in another order also count as a change.
    if (snapshot.allSpaces != recorded.topology.allSpaces || snapshot.currentSpaces != recorded.topology.currentSpaces) return std::nullopt;
    if (layout.collaborators().desktopShortcutAuthority->generation() != recorded.spaceGeneration ||
        layout.collaborators().geometryGate.systemLayoutGeneration() != recorded.geometryGeneration) {
        return std::nullopt;
    }
    // Matching the record is not enough: a record that was itself ambiguous would match an equally
    // ambiguous live snapshot.
    if (!undoLeaseTopologyIsUnambiguous(snapshot)) return std::nullopt;
    if (layout.collaborators().runtime->isShuttingDown() || layout.isManagementPaused()) return std::nullopt;

    UndoTransaction transaction;
    const auto& stored = components.profileStore->profilesBySpaceID();
    for (const auto& [key, state] : operation.profiles) {
        const auto live = undoLeaseOnlyMatch(snapshot.currentSpaces, state);
        // The Space must be shown now and also be unique among all Spaces; a Desktop that exists
        // but is not current is refused.
        if (!live || !undoLeaseOnlyMatch(snapshot.allSpaces, state)) return std::nullopt;
        const auto profile = stored.find(state.nativeSpaceID);
        // The store is keyed by Space ID alone, so the UUID and display are compared too, in case
        // the profile under that ID belongs to another Space.
        if (profile == stored.end() || profile->second->nativeSpaceUUID() != state.nativeSpaceUUID ||
            profile->second->displayIdentifier() != state.displayIdentifier) {
            return std::nullopt;
        }
        const auto entry = recorded.profiles.find(state.nativeSpaceID);
        // Full equality is stricter than undoLeaseOnlyMatch, which looks at three identity fields
        // only.
        if (entry == recorded.profiles.end() || entry->second.space != *live) return std::nullopt;
        const auto geometry = components.displayGeometryProvider->geometry(live->displayIdentifier);
        if (!geometry || *geometry != entry->second.geometry) return std::nullopt;
        const auto availability = layout.effectiveManagementAvailability(*live);
        const auto* available = availability.as<EffectiveManagementAvailability::Available>();
        // Being available is not sufficient: management that is available under a different lease
        // than the recorded one is refused as well.
        if (!available || available->info != *live || available->lease != entry->second.managementLease) return std::nullopt;
        transaction.profiles.emplace(state.nativeSpaceID, profile->second);
        transaction.lease.profiles.emplace(state.nativeSpaceID, ExplicitUndoProfileTransactionLease{*live, *geometry, available->lease});
    }
    // emplace silently drops a repeated key. Two operation profiles with the same nativeSpaceID
    // would leave one entry against two, which fails here. The last comparison catches a record
    // that covers more Desktops than the operation does.
    if (transaction.profiles.size() != operation.profiles.size() || transaction.lease.profiles.size() != operation.profiles.size() ||
        recorded.profiles.size() != operation.profiles.size()) {
        return std::nullopt;
    }
    // Moved only now, because the loop above still reads both Space lists from the snapshot.
    transaction.lease.topology = std::move(snapshot);
    transaction.lease.spaceGeneration = layout.collaborators().desktopShortcutAuthority->generation();
    transaction.lease.geometryGeneration = layout.collaborators().geometryGate.systemLayoutGeneration();
    return transaction;
}

// Every mismatch raises the same error, and a normal return means the lease still holds. It
// compares with the lease it is given, not with the undo record, and gives no new lease.
void LayoutManagerExplicitModel::validateExplicitUndoTransaction(const ExplicitUndoTransactionLease& lease) const {
    LayoutModelAccess& layout = model();
    const auto& components = layout.collaborators().runtime->components();
    // The checks below rely on this throwing: the code after each of them, such as the dereference
    // of profile or available, assumes the test passed.
    const auto fail = [] { throw DesktopProfileError::activeSpaceChangedDuringObservation(); };
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    if (layout.collaborators().desktopShortcutAuthority->generation() != lease.spaceGeneration || layout.collaborators().geometryGate.systemLayoutGeneration() != lease.geometryGeneration) {
        fail();
    }
    if (snapshot.allSpaces != lease.topology.allSpaces || snapshot.currentSpaces != lease.topology.currentSpaces) fail();
    if (layout.collaborators().runtime->isShuttingDown() || layout.isManagementPaused()) fail();
    const auto& stored = components.profileStore->profilesBySpaceID();
    for (const auto& [key, entry] : lease.profiles) {
        // Exactly one equal entry is needed: zero means the Space is no longer shown as leased,
        // two would make it ambiguous.
        if (std::count(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(), entry.space) != 1) fail();
        const auto profile = stored.find(key);
        if (profile == stored.end() || profile->second->nativeSpaceUUID() != entry.space.uuid ||
            profile->second->displayIdentifier() != entry.space.displayIdentifier) {
            fail();
        }
        const auto geometry = components.displayGeometryProvider->geometry(entry.space.displayIdentifier);
        if (!geometry || *geometry != entry.geometry) fail();
        // The management lease is tested from two sides: the store must report it current with
        // pending not permitted, and the effective availability must then carry the very same
        // lease.
        if (!layout.collaborators().managementStore->isCurrent(entry.managementLease, entry.space.desktopManagementKey(), /*permitsPending=*/false)) fail();
        const auto availability = layout.effectiveManagementAvailability(entry.space);
        const auto* available = availability.as<EffectiveManagementAvailability::Available>();
        if (!available || available->info != entry.space || available->lease != entry.managementLease) fail();
    }
}

}  // namespace corvane
