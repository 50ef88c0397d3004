// Proving a launch destination again: the Space a profile is visible on,
// the layout signature of its active layer, and the test that nothing the
// destination recorded has moved since it was published.

#include <algorithm>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

// A Space counts only when both its key and its display match the profile. The result is empty
// unless exactly one current Space does.
std::optional<NativeSpaceInfo> LayoutManagerWorkAreaLaunchDestination::visibleSpace(const DesktopProfile& profile) const {
    const NativeSpaceSnapshot snapshot = collaborators_.spaces->spaceSnapshot();
    std::optional<NativeSpaceInfo> visible;
    int matches = 0;
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        if (space.key() != profile.nativeSpaceID() || !sameDisplayIdentifier(space.displayIdentifier, profile.displayIdentifier())) continue;
        visible = space;
        ++matches;
    }
    // Two matches are as useless as none: with matches at 2, visible would merely hold the last
    // one seen, and callers would build a proof on an arbitrary choice.
    if (matches != 1) return std::nullopt;
    return visible;
}

// Captures the ratios of all WorkAreas in the active layer, not just the destination's, together
// with the frame the caller worked out for the destination.
WorkAreaLayoutSignature LayoutManagerWorkAreaLaunchDestination::workAreaLayoutSignature(const DesktopProfile& profile, const Rect& destinationFrame) {
    WorkAreaLayoutSignature signature{.areas = {}, .destinationFrame = destinationFrame};
    for (const auto& [id, area] : profile.activeLayer()->workAreas()) {
        signature.areas.push_back(
            {.id = id, .xRatio = area->xRatio(), .yRatio = area->yRatio(), .widthRatio = area->widthRatio(), .heightRatio = area->heightRatio()});
    }
    // Sorting by id makes two signatures comparable whatever order the layer's container yields
    // its WorkAreas in.
    std::ranges::sort(signature.areas, {}, &WorkAreaLayoutSignature::Area::id);
    return signature;
}

bool LayoutManagerWorkAreaLaunchDestination::workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination,
                                                                                const DesktopProfile& profile, const NativeSpaceInfo& space) const {
    if (destination.nativeSpaceID != profile.nativeSpaceID() || destination.nativeSpaceID != space.key()) return false;
    if (!sameDisplayIdentifier(destination.displayIdentifier, space.displayIdentifier)) return false;
    // The two generations catch changes that were later undone: a counter that went from 4 to 5
    // differs even if the screen looks the same again.
    if (destination.spaceGeneration != collaborators_.desktopShortcutAuthority->generation()) return false;
    if (destination.geometryGeneration != collaborators_.geometryGate.systemLayoutGeneration()) return false;
    if (!collaborators_.managementStore->isCurrent(destination.managementLease, profile.nativeSpaceID(), /*permitsPending=*/false)) return false;
    // A destination without a recorded layer skips this test, but it must still find its WorkArea
    // and match the signature in whichever layer is active.
    if (destination.layerID && *destination.layerID != profile.activeLayerID()) return false;
    const auto& areas = profile.activeLayer()->workAreas();
    const auto area = areas.find(destination.workAreaID);
    if (area == areas.end()) return false;
    const Rect frame = collaborators_.workAreaFrame(*area->second, space.displayIdentifier);
    // The frame is worked out afresh from the live WorkArea. A neighbour resized from widthRatio
    // 0.5 to 0.6 also ends the destination's currency, because its ratios are part of the
    // signature.
    return workAreaLayoutSignature(profile, frame) == destination.layoutSignature;
}

}  // namespace corvane
