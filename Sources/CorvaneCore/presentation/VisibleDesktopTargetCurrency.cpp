/*
 * Finds the one shown Space that matches a profile, records it with the topology, geometry,
 * generations and lease around it, and later tests that record against live state. capture takes
 * each value from its inputs when given and from the owning collaborator otherwise, but it proves
 * only the match, its uniqueness, a known geometry and the lease. Pause, shutdown and changes in
 * the generations, geometry or topology are found by isCurrent, so evidence from capture is a
 * claim about its inputs until isCurrent accepts it.
 */
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"

#include <algorithm>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

namespace {

bool visibleTargetMatchesProfile(const NativeSpaceInfo& space, const DesktopProfile& profile, const std::optional<NativeSpaceInfo>& expected) {
    if (space.key() != profile.nativeSpaceID() || space.uuid != profile.nativeSpaceUUID()) return false;
    // Display identifiers match regardless of letter case, so "ab12" fits "AB12", while the key
    // and UUID must be exact.
    if (caseFolded(space.displayIdentifier) != caseFolded(profile.displayIdentifier())) return false;
    return !expected || space == *expected;
}

std::size_t visibleTargetKeyCount(const std::vector<NativeSpaceInfo>& spaces, const std::string& key) {
    return static_cast<std::size_t>(std::count_if(spaces.begin(), spaces.end(), [&](const NativeSpaceInfo& space) { return space.key() == key; }));
}

}  // namespace

std::optional<VisibleDesktopTargetEvidence> VisibleDesktopTargetCurrency::capture(const DesktopProfile& profile, const CaptureInputs& inputs) const {
    const NativeSpaceSnapshot topology = inputs.topology ? *inputs.topology : collaborators_.spaces->spaceSnapshot();
    std::optional<NativeSpaceInfo> candidate;
    for (const auto& space : topology.currentSpaces) {
        if (!visibleTargetMatchesProfile(space, profile, inputs.expectedSpace)) continue;
        // Two displays showing a match prove nothing.
        if (candidate) return std::nullopt;
        candidate = space;
    }
    // The key must occur once in the whole list too: 0 means the shown Space is not listed, 2
    // means the key does not tell two Spaces apart.
    if (!candidate || visibleTargetKeyCount(topology.allSpaces, candidate->key()) != 1) return std::nullopt;
    const auto geometry = inputs.displayGeometry ? inputs.displayGeometry : collaborators_.displayGeometry->geometry(candidate->displayIdentifier);
    if (!geometry) return std::nullopt;
    const auto lease = inputs.managementLease ? inputs.managementLease : collaborators_.availableManagementLease(*candidate);
    if (!lease || !collaborators_.managementStore->isCurrent(*lease, candidate->desktopManagementKey(), /*permitsPending=*/false)) {
        return std::nullopt;
    }
    return VisibleDesktopTargetEvidence{
        .space = *candidate,
        .allSpaces = topology.allSpaces,
        .currentSpaces = topology.currentSpaces,
        .displayGeometry = *geometry,
        .spaceGeneration = inputs.spaceGeneration.value_or(collaborators_.desktopShortcutAuthority->generation()),
        .geometryGeneration = inputs.geometryGeneration.value_or(collaborators_.geometryGate.systemLayoutGeneration()),
        .managementLease = *lease,
    };
}

bool VisibleDesktopTargetCurrency::isCurrent(const VisibleDesktopTargetEvidence& evidence) const {
    if (collaborators_.managementState->isUserPaused() || collaborators_.managementState->hasSafetyPause()) return false;
    if (collaborators_.runtimeIsShuttingDown && collaborators_.runtimeIsShuttingDown()) return false;
    if (evidence.spaceGeneration != collaborators_.desktopShortcutAuthority->generation()) return false;
    if (evidence.geometryGeneration != collaborators_.geometryGate.systemLayoutGeneration()) return false;
    // A display that no longer has a geometry yields an empty optional, which differs from the
    // recorded value and refuses.
    if (collaborators_.displayGeometry->geometry(evidence.space.displayIdentifier) != evidence.displayGeometry) return false;
    if (!collaborators_.managementStore->isCurrent(evidence.managementLease, evidence.space.desktopManagementKey(), /*permitsPending=*/false)) {
        return false;
    }
    const NativeSpaceSnapshot fresh = collaborators_.spaces->spaceSnapshot();
    // The lists are compared in order, so the same Spaces listed differently refuse; the selected
    // Space is not part of the evidence and is not compared.
    if (fresh.allSpaces != evidence.allSpaces || fresh.currentSpaces != evidence.currentSpaces) return false;
    // Counted again although the lists are equal, because evidence can also be copied straight
    // from a lease without passing through capture.
    if (std::count(fresh.currentSpaces.begin(), fresh.currentSpaces.end(), evidence.space) != 1) return false;
    return visibleTargetKeyCount(fresh.allSpaces, evidence.space.key()) == 1;
}

}  // namespace corvane
