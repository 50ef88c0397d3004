/*
 * Builds two results from the live model: a baseline for a Desktop's focused window, and maps that
 * lead from a window's native identity to the front window and activation history of its WorkArea.
 * The current-focus entry point finds the focused window and passes it to the general baseline
 * builder, which embeds the map for that Desktop's active layer. A separate path builds the map
 * across the visible Desktops and adds evidence of what is on screen. Native identities are mostly
 * resolved through one shared helper. A missing precondition gives an empty result, while a single
 * unusable WorkArea or window is just left out.
 */
#include "CorvaneCore/closure/LayoutManagerFocusBaselines.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/DirectionalVisibleTopology.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/SharedImmutableValue.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

// Focus baselines: value snapshots of a Desktop's accepted focus and the
// window population around it, built from the live model right after each
// commit for the closure focus arbiter. Reads only; nothing is cached.

namespace corvane {
namespace {

// The front and history of one WorkArea, or none when it has no front window.
std::optional<WindowClosureFallbackRestorationState> baselineFrontState(const ProfileWindowRegistry& registry, std::int64_t workAreaID) {
    // The restoration state starts with only these three fields; the visible-Desktop path fills in
    // the rest.
    const auto front = registry.focusedTrackingID(workAreaID);
    if (!front) return std::nullopt;
    return WindowClosureFallbackRestorationState{.workAreaID = workAreaID, .frontTrackingID = *front, .activationHistory = registry.activationHistory(workAreaID)};
}

// Callers write into a map where the last write wins, so a fixed order makes the result
// repeatable. If one identity turned up in WorkAreas 1 and 3, the state of 3 would remain.
std::vector<std::int64_t> baselineAscendingWorkAreaIDs(const DesktopLayer& layer) {
    std::vector<std::int64_t> ids;
    for (const auto& [id, workArea] : layer.workAreas()) ids.push_back(id);
    std::ranges::sort(ids);
    return ids;
}

}  // namespace

LayoutManagerFocusBaselines::LayoutManagerFocusBaselines(LayoutModelAccess& model) : model_(model) {}

std::optional<NativeWindowIdentity> LayoutManagerFocusBaselines::canonicalNativeIdentity(const ManagedWindow& window) const {
    // A binding in the registry takes precedence over the identity the window itself carries,
    // which serves only when there is no registry or no binding. The result can still be empty,
    // and callers have to handle that.
    if (const auto& registry = model_.collaborators().runtime->components().canonicalWindowRegistry) {
        if (auto bound = registry->nativeIdentity(window.trackingID())) return bound;
    }
    return window.nativeWindowIdentity();
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusBaselines::focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                                                     const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    const auto identity = canonicalNativeIdentity(window);
    if (!identity) return std::nullopt;
    const auto layer = profile.activeLayer();
    const auto focusedWorkAreaID = layer->focusedWorkAreaID();
    if (!focusedWorkAreaID) return std::nullopt;
    // Only the Desktop's focused window can have a baseline, so a window that has lost focus since
    // the caller picked it yields none.
    if (profile.focusedWindowTrackingID() != window.trackingID()) return std::nullopt;

    WindowClosureFocusBaselineSnapshot baseline{profile.nativeSpaceID(), profile.revision(), window.trackingID(), identity, *focusedWorkAreaID};
    // This set covers only the given Desktop and uses the registry-first identity.
    for (const auto& member : profile.allWindows()) {
        if (auto canonical = canonicalNativeIdentity(*member)) baseline.canonicalNativeIdentities.insert(*canonical);
    }
    std::vector<std::shared_ptr<ManagedWindow>> everyWindow;
    // This wider population spans the stored Desktops and takes each window's own identity, not
    // the registry's. A window bound to A while carrying B therefore enters the set above as A and
    // this one as B.
    for (const auto& [key, desktop] : model_.collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        if (!desktop) continue;
        std::ranges::move(desktop->allWindows(), std::back_inserter(everyWindow));
    }
    // Sized once: the set is rebuilt over every tracked window at each commit.
    baseline.knownCanonicalNativeIdentities.reserve(everyWindow.size());
    for (const auto& member : everyWindow) {
        if (auto own = member->nativeWindowIdentity()) baseline.knownCanonicalNativeIdentities.insert(*own);
    }
    std::unordered_set<Uuid> focusedWorkAreaTrackingIDs;
    for (const auto& member : layer->runtimeWindowRegistry()->windows(*focusedWorkAreaID)) focusedWorkAreaTrackingIDs.insert(member->trackingID());
    baseline.focusedWorkAreaTrackingIDs = std::move(focusedWorkAreaTrackingIDs);
    baseline.fallbackRestorationStates = fallbackRestorationStates(profile);
    baseline.visibleTarget = visibleTarget;
    return baseline;
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusBaselines::currentFocusBaselineSnapshot(const DesktopProfile& profile) const {
    // The focused id must also resolve to a window in the active layer's registry. The baseline is
    // built without a visible target, so callers that need one must call the general builder
    // themselves.
    const auto& focused = profile.focusedWindowTrackingID();
    if (!focused) return std::nullopt;
    const auto window = profile.activeLayer()->runtimeWindowRegistry()->runtimeWindow(*focused);
    if (!window) return std::nullopt;
    return focusBaselineSnapshot(*window, profile, std::nullopt);
}

// Each window with an identity is keyed to the state of its whole WorkArea, the front window
// included. With windows A and B in WorkArea 2 and A in front, both map to front A. A WorkArea
// without a front window adds nothing, even if it holds windows.
LayoutManagerFocusBaselines::FallbackRestorationStates LayoutManagerFocusBaselines::fallbackRestorationStates(const DesktopProfile& profile) const {
    FallbackRestorationStates states;
    const auto layer = profile.activeLayer();
    const auto& registry = *layer->runtimeWindowRegistry();
    for (const std::int64_t workAreaID : baselineAscendingWorkAreaIDs(*layer)) {
        const auto state = baselineFrontState(registry, workAreaID);
        if (!state) continue;
        for (const auto& member : registry.windows(workAreaID)) {
            if (auto identity = canonicalNativeIdentity(*member)) states.insert_or_assign(*identity, *state);
        }
    }
    return states;
}

// The given profile is only a gate: its Space must be among the current ones, and the map then
// covers every stored Desktop that is currently visible. One Space snapshot serves the validity
// check, the gate and the evidence, so they cannot disagree about what is on screen.
LayoutManagerFocusBaselines::FallbackRestorationStates LayoutManagerFocusBaselines::visibleFallbackRestorationStates(const DesktopProfile& profile) const {
    const NativeSpaceSnapshot spaces = model_.spaceSnapshot();
    const auto topology = model_.exactFocusProof().exactFocusProofServices().visibleTopology;
    // The injected topology service decides when there is one; the static enrollment check stands
    // in otherwise. An invalid topology gives an empty map.
    const bool topologyIsValid = topology ? topology->validDirectionalVisibleTopology(spaces) : LayoutManagerEnrollment::validVisibleSpaceTopology(spaces);
    if (!topologyIsValid) return {};
    std::set<std::string> currentKeys;
    for (const auto& space : spaces.currentSpaces) currentKeys.insert(space.key());
    if (!currentKeys.contains(profile.nativeSpaceID())) return {};
    const auto presentation = model_.focusPresentationPublisher();
    if (!presentation) return {};

    std::vector<std::shared_ptr<DesktopProfile>> desktops;
    for (const auto& [key, desktop] : model_.collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        if (desktop && currentKeys.contains(desktop->nativeSpaceID())) desktops.push_back(desktop);
    }
    // Desktops are visited in id order for the same reason as WorkAreas: on a shared identity, the
    // later one overwrites the earlier.
    std::ranges::sort(desktops, {}, [](const auto& desktop) { return desktop->id(); });

    FallbackRestorationStates states;
    for (const auto& desktop : desktops) {
        std::vector<NativeSpaceInfo> matching;
        std::ranges::copy_if(spaces.currentSpaces, std::back_inserter(matching), [&](const auto& space) { return space.key() == desktop->nativeSpaceID(); });
        // The key has to pick out a single current Space. With current keys a, b, b, the Desktop
        // on b is skipped because its evidence could not be tied to one entry.
        if (matching.size() != 1) continue;
        const auto evidence = presentation->visibleDesktopTargetEvidence(*desktop, spaces, matching.front());
        if (!evidence) continue;
        // One copy for every window of the Desktop.
        const SharedImmutableValue<VisibleDesktopTargetEvidence> sharedEvidence(*evidence);
        const auto layer = desktop->activeLayer();
        const auto& registry = *layer->runtimeWindowRegistry();
        for (const std::int64_t workAreaID : baselineAscendingWorkAreaIDs(*layer)) {
            auto state = baselineFrontState(registry, workAreaID);
            if (!state) continue;
            const auto front = registry.runtimeWindow(state->frontTrackingID);
            if (!front) continue;
            // Unlike the single-Desktop map, this one needs a front window that is still
            // registered and has a native identity. Without both, the whole WorkArea is dropped,
            // including members that have identities.
            state->frontNativeIdentity = canonicalNativeIdentity(*front);
            if (!state->frontNativeIdentity) continue;
            // The profile id recorded here is the native Space id, not the `id()` used for
            // sorting. Together with the revision it ties the state to the Desktop as it was when
            // read.
            state->profileID = desktop->nativeSpaceID();
            state->profileRevision = desktop->revision();
            state->visibleTarget = sharedEvidence;
            for (const auto& member : registry.windows(workAreaID)) {
                if (auto identity = canonicalNativeIdentity(*member)) states.insert_or_assign(*identity, *state);
            }
        }
    }
    return states;
}

}  // namespace corvane
