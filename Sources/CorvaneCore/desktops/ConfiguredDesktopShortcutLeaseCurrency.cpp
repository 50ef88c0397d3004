/*
 * Decides whether a stored route still matches the live system by comparing what its plan recorded
 * with what the owners report now. leaseIsCurrent looks up the transition's lease and goes from
 * the profile's identity through the generations and the management lease to planIsCurrent and the
 * display geometry; planIsCurrent can also be asked about a plan alone. The first mismatch answers
 * false, and this code stores nothing between calls.
 */
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

namespace {

// The plan's target Space, at the Desktop number the route was asked for.
bool shortcutLeaseTargetMatches(const NativeSpaceInfo& space, const ConfiguredDesktopShortcutRoutePlan& plan) {
    return space.desktopIndex == plan.intent.desktopNumber && space.key() == plan.targetSpace.key() && space == plan.targetSpace;
}

bool shortcutLeaseListsTargetOnce(const std::vector<NativeSpaceInfo>& spaces, const ConfiguredDesktopShortcutRoutePlan& plan) {
    return std::ranges::count_if(spaces, [&](const NativeSpaceInfo& space) { return shortcutLeaseTargetMatches(space, plan); }) == 1;
}

bool shortcutLeaseTopologyIsUnambiguous(const NativeSpaceSnapshot& topology) {
    std::set<std::string> displays;
    for (const auto& space : topology.currentSpaces) displays.insert(caseFolded(space.displayIdentifier));
    std::set<std::string> keys;
    for (const auto& space : topology.allSpaces) keys.insert(space.key());
    // A set drops repeats, so equal sizes mean there were none: two current Spaces on displays
    // "Main" and "main" fold to one entry, 1 is not 2, and the topology is refused.
    return displays.size() == topology.currentSpaces.size() && keys.size() == topology.allSpaces.size();
}

}  // namespace

bool ConfiguredDesktopShortcutLeaseCurrency::generationsAreCurrent(const ConfiguredDesktopShortcutSnapshot& snapshot) const {
    return snapshot.spaceGeneration == collaborators_.authority->generation() &&
           snapshot.geometryGeneration == collaborators_.geometryGate.systemLayoutGeneration();
}

bool ConfiguredDesktopShortcutLeaseCurrency::planIsCurrent(const ConfiguredDesktopShortcutRoutePlan& plan) const {
    // The two counters are compared first, which spares a Space snapshot when either has moved.
    if (!generationsAreCurrent(plan.snapshot)) return false;
    const NativeSpaceSnapshot fresh = collaborators_.spaces->spaceSnapshot();
    return shortcutLeaseListsTargetOnce(fresh.allSpaces, plan) && shortcutLeaseListsTargetOnce(fresh.currentSpaces, plan) &&
           shortcutLeaseTopologyIsUnambiguous(fresh);
}

bool ConfiguredDesktopShortcutLeaseCurrency::leaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const {
    const auto lease = collaborators_.transactions->lease(transactionID);
    if (!lease) return false;
    const auto& plan = lease->plan;
    const auto& target = plan.targetSpace;
    if (profile.nativeSpaceID() != target.key() || profile.nativeSpaceUUID() != target.uuid || profile.displayIdentifier() != target.displayIdentifier) {
        return false;
    }
    if (!generationsAreCurrent(plan.snapshot)) return false;
    if (!collaborators_.managementStore->isCurrent(lease->managementLease, target.desktopManagementKey(), /*permitsPending=*/false)) return false;
    // planIsCurrent reads the generations again, so a change that came during the management check
    // is caught here.
    if (!planIsCurrent(plan)) return false;
    const auto geometry = collaborators_.displayGeometry->geometry(target.displayIdentifier);
    // A display that no longer has a geometry gives no value and fails like a changed one.
    return geometry && *geometry == plan.targetGeometry;
}

}  // namespace corvane
