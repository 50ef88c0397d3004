/*
 * Builds an undo operation out of window frames and layer layouts, and ties it to a lease
 * describing the Spaces, displays and management state it was taken under. The lease is taken
 * first, the frames and layouts are read next, and the lease is checked against fresh readings
 * last, so a result is returned only if that check finds the same state. A refusal at any step
 * gives an empty optional and no partial operation.
 */
#include <algorithm>
#include <cctype>
#include <set>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The projection gives the string to compare, so one loop serves both Space keys and display
// identifiers. An empty list counts as distinct.
template <class Projection>
bool undoCaptureAllDistinct(const std::vector<NativeSpaceInfo>& spaces, Projection projection) {
    std::set<std::string> seen;
    for (const auto& space : spaces) {
        if (!seen.insert(projection(space)).second) return false;
    }
    return true;
}

// One entry per Space and one current Space per display, display
// identifiers compared without case.
bool undoCaptureTopologyIsUnambiguous(const NativeSpaceSnapshot& snapshot) {
    const auto key = [](const NativeSpaceInfo& space) { return space.key(); };
    const auto display = [](const NativeSpaceInfo& space) {
        std::string lowered = space.displayIdentifier;
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lowered;
    };
    // Displays are checked among the current Spaces only, because one display may own several
    // Spaces in the full list. Current Spaces on "Main" and "MAIN" both lower to "main", so the
    // topology is refused.
    return undoCaptureAllDistinct(snapshot.allSpaces, key) && undoCaptureAllDistinct(snapshot.currentSpaces, key) &&
           undoCaptureAllDistinct(snapshot.currentSpaces, display);
}

// The one Space that is the profile's (same key, UUID and display), or none
// when there is none or more than one.
std::optional<NativeSpaceInfo> undoCaptureOnlyMatch(const std::vector<NativeSpaceInfo>& spaces, const DesktopProfile& profile) {
    std::optional<NativeSpaceInfo> match;
    for (const auto& space : spaces) {
        if (space.key() != profile.nativeSpaceID() || space.uuid != profile.nativeSpaceUUID() ||
            space.displayIdentifier != profile.displayIdentifier()) {
            continue;
        }
        // A second match ends the search with no result, so the caller never gets whichever Space
        // happened to come first.
        if (match) return std::nullopt;
        match = space;
    }
    return match;
}

}  // namespace

NativeSpaceSnapshot LayoutManager::spaceSnapshot() const {
    return collaborators_.runtime->components().profileStore->spaceProvider().spaceSnapshot();
}

// Ties one profile to its Space, display geometry and management lease. The profile's Space must
// be current on its display and also appear exactly once in the full list; a profile whose Space
// is not showing gets no lease.
std::optional<ExplicitUndoProfileTransactionLease> LayoutManager::undoProfileLease(const NativeSpaceSnapshot& snapshot, const std::string& key,
                                                                                   const DesktopProfile& profile) const {
    if (key != profile.nativeSpaceID()) return std::nullopt;
    const auto current = undoCaptureOnlyMatch(snapshot.currentSpaces, profile);
    if (!current || !undoCaptureOnlyMatch(snapshot.allSpaces, profile)) return std::nullopt;
    const auto availability = effectiveManagementAvailability(*current);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    // Availability is read after the snapshot, so its Space is compared with the snapshot's; a
    // difference means the two readings do not describe the same state.
    if (!available || available->info != *current) return std::nullopt;
    const auto geometry = collaborators_.runtime->components().displayGeometryProvider->geometry(current->displayIdentifier);
    if (!geometry) return std::nullopt;
    return ExplicitUndoProfileTransactionLease{*current, *geometry, available->lease};
}

// All or nothing: one profile without a lease refuses the whole set, as does an empty set of
// profiles.
std::optional<ExplicitUndoTransactionLease> LayoutManager::captureExplicitUndoTransactionLease(
    const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles) const {
    NativeSpaceSnapshot snapshot = spaceSnapshot();
    if (profiles.empty() || snapshot.currentSpaces.empty()) return std::nullopt;
    if (!undoCaptureTopologyIsUnambiguous(snapshot) || isManagementPaused()) return std::nullopt;
    ExplicitUndoTransactionLease lease;
    for (const auto& [key, profile] : profiles) {
        auto profileLease = undoProfileLease(snapshot, key, *profile);
        if (!profileLease) return std::nullopt;
        lease.profiles.emplace(key, std::move(*profileLease));
    }
    if (lease.profiles.size() != profiles.size()) return std::nullopt;
    lease.spaceGeneration = collaborators_.desktopShortcutAuthority->generation();
    lease.geometryGeneration = collaborators_.geometryGate.systemLayoutGeneration();
    // Moved last, since the loop above still reads the snapshot for each profile.
    lease.topology = std::move(snapshot);
    return lease;
}

// Takes a new Space snapshot and compares it with the one in the lease, then the two generations,
// the pause state and each profile's display and management lease.
bool LayoutManager::explicitUndoCaptureLeaseIsCurrent(const ExplicitUndoTransactionLease& lease) const {
    const NativeSpaceSnapshot snapshot = spaceSnapshot();
    // The selected Space alone may differ.
    if (snapshot.allSpaces != lease.topology.allSpaces || snapshot.currentSpaces != lease.topology.currentSpaces) return false;
    if (collaborators_.desktopShortcutAuthority->generation() != lease.spaceGeneration) return false;
    if (collaborators_.geometryGate.systemLayoutGeneration() != lease.geometryGeneration) return false;
    if (isManagementPaused()) return false;
    const auto& geometryProvider = *collaborators_.runtime->components().displayGeometryProvider;
    return std::all_of(lease.profiles.begin(), lease.profiles.end(), [&](const auto& entry) {
        const auto& profileLease = entry.second;
        // A display that no longer reports geometry fails here too, as an absent value never
        // equals the captured one.
        if (geometryProvider.geometry(profileLease.space.displayIdentifier) != profileLease.geometry) return false;
        return collaborators_.managementStore->isCurrent(profileLease.managementLease, profileLease.space.desktopManagementKey(),
                                                         /*permitsPending=*/false);
    });
}

std::optional<ExplicitUndoOperation> LayoutManager::captureUndoSnapshot(const std::string& name,
                                                                        const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                                        const std::map<Uuid, NativeSpaceInfo>& membershipExpectations) {
    std::map<std::string, std::shared_ptr<DesktopProfile>> profilesByKey;
    for (const auto& profile : profiles) profilesByKey.emplace(profile->nativeSpaceID(), profile);
    // emplace keeps the first entry for a repeated Space ID, so two profiles sharing one leave a
    // map of 1 against a list of 2, and the capture is refused.
    if (profilesByKey.size() != profiles.size()) return std::nullopt;
    auto lease = captureExplicitUndoTransactionLease(profilesByKey);
    if (!lease) return std::nullopt;

    std::vector<std::shared_ptr<ManagedWindow>> windows;
    std::set<Uuid> trackingIDs;
    for (const auto& profile : profiles) {
        for (auto& window : profile->allWindows()) {
            // The ID is read before the move below, which leaves this pointer null.
            trackingIDs.insert(window->trackingID());
            windows.push_back(std::move(window));
        }
    }
    CapturedWindowFrames frames = collaborators_.transactionExecutor.captureFrames(windows);
    // Frames are counted against distinct tracking IDs, not list entries: a window listed under
    // two profiles adds two entries but one ID, so one frame is expected for it.
    if (frames.size() != trackingIDs.size()) {
        collaborators_.log.trace("workspace.undo.capture-rejected-incomplete-frames", {},
                                 {{"expected", std::to_string(trackingIDs.size())}, {"captured", std::to_string(frames.size())}},
                                 collaborators_.log.layout());
        return std::nullopt;
    }

    // The lease is moved into the operation here, so the final check must read
    // operation.captureLease.
    ExplicitUndoOperation operation{.stackOrder = std::nullopt, .name = name, .profiles = {}, .frames = std::move(frames),
                                    .membershipExpectations = membershipExpectations, .captureLease = std::move(*lease)};
    for (const auto& [key, profile] : profilesByKey) {
        // Only the active layer's layout is recorded, together with the profile's focused window.
        operation.profiles.emplace(key, ExplicitUndoProfileState{profile->nativeSpaceID(), profile->nativeSpaceUUID(), profile->displayIdentifier(),
                                                                 profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID())});
    }
    // Reading frames and layouts takes time. If Spaces, displays or management changed meanwhile,
    // the parts may not belong to one state, so the finished operation is dropped.
    if (!explicitUndoCaptureLeaseIsCurrent(operation.captureLease)) return std::nullopt;
    return operation;
}

}  // namespace corvane
