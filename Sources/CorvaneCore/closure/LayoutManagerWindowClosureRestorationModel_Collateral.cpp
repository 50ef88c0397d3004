// Collateral front windows: the front window of another WorkArea that the
// system's fallback focus pushed aside, found from the restoration state
// recorded for the fallback window, authorised under the transaction, and
// given its place back in the model when the successor is committed.

#include <algorithm>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

// Finds at most one collateral window by checking the state recorded for the fallback window
// against the live profile and then against the system. The list it yields is the input both for
// the authorisation and for the stack restore. Lookup and authorisation find a state by the
// fallback's native identity, its map key, while the stack restore searches by the recorded front
// window. The lookup reads without changing the model, and the stack restore is the step that
// writes to a registry. The overloads taking a lease unpack it for versions that also serve
// callers without one.
bool collateralIsAssignedTo(const ProfileWindowRegistry& registry, const Uuid& trackingID, const std::string& profileID, std::int64_t workAreaID) {
    const auto found = registry.placementsByID().find(trackingID);
    if (found == registry.placementsByID().end()) return false;
    const auto* assigned = found->second.asAssigned();
    return assigned && assigned->profileID == profileID && assigned->workAreaID == workAreaID;
}

}  // namespace

std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerWindowClosureRestorationModel::collateralFrontWindows(
    const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const WindowClosureLease& lease) {
    return windowClosureCollateralFrontWindows(fallbackNativeIdentity, lease.fallbackRestorationStates, lease.profileID, lease.workAreaID);
}

std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerWindowClosureRestorationModel::windowClosureCollateralFrontWindows(
    const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const RestorationStates& restorationStates, const std::string& profileID,
    std::int64_t closureWorkAreaID) const {
    const auto closing = profile(profileID);
    if (!fallbackNativeIdentity || !closing) return {};
    const auto state = restorationStates.find(*fallbackNativeIdentity);
    if (state == restorationStates.end()) return {};
    const auto& restoration = state->second;
    // A state without a profile ID is read against the closing Desktop. With closing Desktop A and
    // a recorded B that has no profile, desktop stays A, and the check after this block then
    // refuses because B is not A.
    std::shared_ptr<DesktopProfile> desktop = closing;
    if (restoration.profileID && *restoration.profileID != closing->nativeSpaceID()) {
        if (auto other = profile(*restoration.profileID)) desktop = other;
    }
    if (restoration.profileID && *restoration.profileID != desktop->nativeSpaceID()) return {};
    // A recorded revision must match exactly, since a Desktop that has changed may no longer have
    // the recorded front in that place. A state without a revision skips this check.
    if (restoration.profileRevision && desktop->revision() != *restoration.profileRevision) return {};
    // A recorded visible target counts as not current when no callback is set to confirm it.
    if (restoration.visibleTarget && !(c_.visibleDesktopTargetIsCurrent && c_.visibleDesktopTargetIsCurrent(*restoration.visibleTarget))) return {};

    const auto registry = desktop->runtimeWindowRegistry();
    const auto& windows = registry->windowsByID();
    const auto fallback = std::ranges::find_if(windows, [&](const auto& entry) { return entry.second && entry.second->nativeWindowIdentity() == fallbackNativeIdentity; });
    if (fallback == windows.end()) return {};
    const Uuid fallbackID = fallback->second->trackingID();
    // The fallback must still sit in the WorkArea it was recorded in. If it has moved, the
    // recorded front says nothing about the stack it is in now.
    if (!collateralIsAssignedTo(*registry, fallbackID, desktop->nativeSpaceID(), restoration.workAreaID)) return {};
    // A fallback inside the closing WorkArea is the closure's own business.
    if (desktop->nativeSpaceID() == closing->nativeSpaceID() && restoration.workAreaID == closureWorkAreaID) return {};
    const auto front = registry->runtimeWindow(restoration.frontTrackingID);
    // When the fallback is itself the recorded front, nothing was pushed aside.
    if (!front || front->trackingID() == fallbackID) return {};
    if (!collateralIsAssignedTo(*registry, front->trackingID(), desktop->nativeSpaceID(), restoration.workAreaID)) return {};
    // The system is asked last, so Accessibility reads are made just for a front window the model
    // still places in the recorded WorkArea.
    if (c_.accessibility.liveness(*front) != WindowLiveness::valid || !c_.accessibility.manageability(*front).isManageable) return {};
    return {front};
}

bool LayoutManagerWindowClosureRestorationModel::authorizeCollateralFrontEffect(
    const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const WindowClosureLease& lease,
    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) {
    return authorizeWindowClosureCollateralFrontEffect(fallbackNativeIdentity, lease.fallbackRestorationStates, collateralFrontWindows,
                                                       WindowClosureFocusEffectAuthority::transaction(lease));
}

bool LayoutManagerWindowClosureRestorationModel::authorizeWindowClosureCollateralFrontEffect(
    const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const RestorationStates& restorationStates,
    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows, const WindowClosureFocusEffectAuthority& authority) {
    // With no collateral window or no fallback identity there is no effect to authorise, so the
    // answer is yes.
    if (collateralFrontWindows.empty() || !fallbackNativeIdentity) return true;
    const auto state = restorationStates.find(*fallbackNativeIdentity);
    // A missing state, a state without a profile, or one on the authority's own Desktop passes
    // without asking the coordinator.
    if (state == restorationStates.end() || !state->second.profileID || *state->second.profileID == authority.profileID()) return true;
    // The collateral window is on another Desktop: the coordinator decides, once per correction attempt.
    const std::uint64_t generation = c_.operations.currentGeneration();
    try {
        // The effect passed in does nothing but return true. Whether the coordinator ran it, seen
        // as a value in the result, is the answer.
        return c_.closureFocus
            ->performClosureCollateralEffectIfAuthorizedInline<bool>(authority, generation, *fallbackNativeIdentity, state->second,
                                                                     [] { return true; })
            .has_value();
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        // Other exceptions count as a refusal, while a RuntimeFault goes on to the caller.
        return false;
    }
}

void LayoutManagerWindowClosureRestorationModel::restoreWindowClosureCollateralStackState(
    const std::vector<std::shared_ptr<ManagedWindow>>& frontWindows,
    const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& states, DesktopProfile& profile) {
    const auto registry = profile.runtimeWindowRegistry();
    for (const auto& front : frontWindows) {
        if (!front) continue;
        // The map is keyed by fallback identity, so the state belonging to a front window has to
        // be searched for by value.
        const auto state = std::ranges::find_if(states, [&](const auto& entry) { return entry.second.frontTrackingID == front->trackingID(); });
        if (state == states.end()) continue;
        const auto& restoration = state->second;
        const auto stack = registry->windows(restoration.workAreaID);
        const auto position = std::ranges::find_if(stack, [&](const auto& window) { return window && window->trackingID() == restoration.frontTrackingID; });
        // A front window that has left the recorded WorkArea is skipped, leaving that stack as it
        // is.
        if (position == stack.end()) continue;
        // Only ids still in the stack keep their recorded order.
        std::vector<Uuid> history;
        for (const Uuid& id : restoration.activationHistory) {
            if (std::ranges::any_of(stack, [&](const auto& window) { return window && window->trackingID() == id; })) history.push_back(id);
        }
        // The window order goes back unchanged; the front index and the activation history are
        // what the record supplies. For a stack of A, B, C with front B and recorded history C, X,
        // B, the index is 1 and the history becomes C, B.
        registry->replaceStack(stack, static_cast<int>(position - stack.begin()), history, restoration.workAreaID, profile.nativeSpaceID());
    }
}

}  // namespace corvane
