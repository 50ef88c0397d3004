// The main pass of the proposal commit: what each mutation does to the
// target profile. Mutations act in list order, so a focus or front mutation
// may name the keyed tracking id of a window that an earlier placement
// resolved to another canonical window; the remap carries it over.

#include <algorithm>

#include "CorvaneCore/workspace/WorkspaceProposalCommit.hpp"

namespace corvane {
namespace {

using CommitError = WorkspaceStateStore::CommitError;

// Compares tracking ids rather than object addresses, so another wrapper of the same window still
// matches. An empty stack yields false, which both callers turn into unknownWorkArea.
bool stackHolds(const ProfileWindowRegistry& registry, std::int64_t workAreaID, const Uuid& trackingID) {
    const auto stack = registry.windows(workAreaID);
    return std::ranges::any_of(stack, [&](const auto& window) { return window->trackingID() == trackingID; });
}

}  // namespace

void WorkspaceProposalCommit::apply(const AutomaticMutation& mutation) {
    std::visit(
        [this, &mutation](const auto& value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, AutomaticMutation::WriteFrame> || std::is_same_v<Kind, AutomaticMutation::WriteTrackedFrame>) {
                // Frames are effects for the caller; the model never moves for them.
                frames_.push_back(mutation);
            } else if constexpr (std::is_same_v<Kind, AutomaticMutation::RemoveTrackedFromProfile>) {
                // Already applied before the main pass.
            } else {
                // Here value has its concrete alternative type, so overload resolution picks the
                // handler at compile time. The call is not instantiated for the kinds handled
                // above, which therefore need no handler of their own.
                apply(value);
            }
        },
        mutation.value);
}

// MARK: Placements

void WorkspaceProposalCommit::apply(const AutomaticMutation::Place& mutation) {
    // Resolution comes before the profile check, so an unknown key is reported as unresolvedWindow
    // even when the profile is wrong too. A throw further down leaves the remap entry and any
    // registry change behind; the commit's rollback has to cover the model side.
    const auto window = resolveKeyedPlacement(mutation.pid, mutation.windowID);
    if (mutation.profileID != target_->nativeSpaceID()) throw CommitError::invariantViolation({"assigned-profile-space-mismatch"});
    place(window, mutation.workAreaID, target_->activeLayer());
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::PlaceInLayer& mutation) {
    const auto window = resolveKeyedPlacement(mutation.pid, mutation.windowID);
    if (mutation.profileID != target_->nativeSpaceID()) throw CommitError::invariantViolation({"assigned-profile-space-mismatch"});
    // The layer is looked up in the target profile only and does not become active, so a window
    // can be placed in a background layer.
    const auto layer = target_->layerWithID(mutation.layerID);
    if (!layer) throw CommitError::invariantViolation({"placement-layer-missing"});
    place(window, mutation.workAreaID, layer);
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::PlaceTracked& mutation) {
    // No remap entry is made on this path, unlike the keyed placements, so later focus and front
    // mutations are looked up under the id they name themselves.
    const auto window = canonical(trackedWindow(mutation.trackingID, "unresolved-tracking-id"));
    // Placing into another Desktop is reported as a WorkArea this one lacks.
    if (mutation.profileID != target_->nativeSpaceID()) throw CommitError::unknownWorkArea(mutation.workAreaID);
    place(window, mutation.workAreaID, target_->activeLayer());
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetPending& mutation) {
    // A pending window has no WorkArea, so there is no WorkArea to check. It stays with the layer
    // that already holds it, or goes to the active layer if none does.
    placeIntoLayerRegistry(WindowPlacement::pending(mutation.reason, mutation.eventID), canonical(keyedWindow(mutation.pid, mutation.windowID)));
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetUnassigned& mutation) {
    placeIntoLayerRegistry(WindowPlacement::unassigned(mutation.reason), canonical(keyedWindow(mutation.pid, mutation.windowID)));
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetTrackedUnassigned& mutation) {
    placeIntoLayerRegistry(WindowPlacement::unassigned(mutation.reason), canonical(trackedWindow(mutation.trackingID, "unresolved-tracking-id")));
}

// MARK: Removals

void WorkspaceProposalCommit::apply(const AutomaticMutation::Remove& mutation) {
    // Detaches the window as the proposal names it, without canonical(), which could register a
    // new record for a window that is leaving.
    target_->detachFromOwningLayer(keyedWindow(mutation.pid, mutation.windowID));
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::RemoveTracked& mutation) {
    target_->detachFromOwningLayer(trackedWindow(mutation.trackingID, "unresolved-tracking-id"));
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::Retire& mutation) {
    retire(keyedWindow(mutation.pid, mutation.windowID), mutation.authorization);
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::RetireTracked& mutation) {
    // The id comes from the authorization itself, so the window looked up and the window
    // authorized cannot differ. The separate code tells this failure apart from other unresolved
    // tracking ids.
    retire(trackedWindow(mutation.authorization.trackingID, "unresolved-retirement-tracking-id"), mutation.authorization);
}

// MARK: Profile and identity

void WorkspaceProposalCommit::apply(const AutomaticMutation::InitializeProfile& mutation) {
    if (mutation.profileID != target_->nativeSpaceID()) throw CommitError::invariantViolation({"initialized-profile-space-mismatch"});
    target_->setInitialized(true);
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::BindIdentity& mutation) {
    const AutomaticWindowKey key{mutation.pid, mutation.windowID};
    const auto keyed = keyedWindow(mutation.pid, mutation.windowID);
    // Must test the keyed window, before canonical(), because canonical() may return a window with
    // a different tracking id.
    if (keyed->trackingID() != mutation.trackingID) throw CommitError::unresolvedWindow(key);
    const auto window = canonical(keyed);
    // The window's own binding keeps stronger evidence than a frame match.
    if (mutation.windowID >= 1) window->bindCGWindowID(mutation.windowID, CGWindowBindingEvidence::uniqueFrame);
    // Without a launch date no native identity can be built: a process id can be reused by the
    // system, and the date is what tells two such processes apart. The binding made on the window
    // above still stands.
    if (!store_.identityIsEnforced() || !window->processLaunchDate()) return;
    const NativeWindowIdentity identity{{window->pid(), *window->processLaunchDate()}, mutation.windowID};
    try {
        store_.canonicalRegistry()->bindNativeIdentity(identity, mutation.trackingID, CGWindowBindingEvidence::uniqueFrame, proposal_.eventID);
    } catch (const CanonicalWindowRegistry::Error&) {
        // Only the registry's own error type is translated into a commit error; any other
        // exception passes through unchanged.
        throw CommitError::invariantViolation({"canonical-identity-bind-failed"});
    }
}

// MARK: Focus and front windows

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetFocused& mutation) { focus(mutation.trackingID, mutation.workAreaID, true); }

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetFocusedPreservingSelection& mutation) {
    // With false the selected WorkArea stays as it is, but the focused WorkArea and window still
    // change.
    focus(mutation.trackingID, mutation.workAreaID, false);
}

void WorkspaceProposalCommit::apply(const AutomaticMutation::SetWorkAreaFront& mutation) {
    const auto trackingID = remapped(mutation.trackingID);
    const auto& active = target_->activeLayer();
    const auto& registry = *active->runtimeWindowRegistry();
    // Only the active layer's stack counts, so a window that PlaceInLayer put into another layer
    // is refused here.
    if (!stackHolds(registry, mutation.workAreaID, trackingID)) throw CommitError::unknownWorkArea(mutation.workAreaID);
    // Changes the front window of this WorkArea alone; the Desktop's focused window and focused
    // WorkArea stay untouched.
    active->runtimeWindowRegistry()->setFocusedTrackingID(trackingID, mutation.workAreaID);
    active->setRestorationState(WorkAreaRestorationState::none, mutation.workAreaID);
}

// The stack check precedes every write, so a refused focus changes nothing. The focused WorkArea
// lives on the layer and the focused window on the profile; both are set together so that they
// keep naming the same place.
void WorkspaceProposalCommit::focus(const Uuid& requestedTrackingID, std::int64_t workAreaID, bool updatesSelection) {
    const auto trackingID = remapped(requestedTrackingID);
    const auto& active = target_->activeLayer();
    const auto& registry = active->runtimeWindowRegistry();
    if (!stackHolds(*registry, workAreaID, trackingID)) throw CommitError::unknownWorkArea(workAreaID);
    registry->recordActivatedTrackingID(trackingID, workAreaID);
    if (updatesSelection) active->setSelectedWorkAreaID(workAreaID);
    active->setFocusedWorkAreaID(workAreaID);
    target_->setFocusedWindowTrackingID(trackingID);
    active->setRestorationState(WorkAreaRestorationState::verifiedFocused, workAreaID);
}

// MARK: Shared steps of the mutations

std::shared_ptr<ManagedWindow> WorkspaceProposalCommit::keyedWindow(std::int32_t pid, const std::optional<std::int64_t>& windowID) const {
    const AutomaticWindowKey key{pid, windowID};
    const auto found = windows_.find(key);
    if (found == windows_.end()) throw CommitError::unresolvedWindow(key);
    return found->second;
}

std::shared_ptr<ManagedWindow> WorkspaceProposalCommit::trackedWindow(const Uuid& trackingID, const char* missingCode) const {
    const auto found = trackedWindows_.find(trackingID);
    if (found == trackedWindows_.end()) throw CommitError::invariantViolation({missingCode});
    return found->second;
}

// The method is const, yet with identity enforced the store may register a record, so the call can
// have effects beyond its result.
std::shared_ptr<ManagedWindow> WorkspaceProposalCommit::canonical(const std::shared_ptr<ManagedWindow>& window) const {
    return store_.canonicalRuntimeWindow(window, *target_, proposal_.eventID);
}

// The fallback to the active layer gives a window that no layer holds yet somewhere to go, while a
// window in a background layer is not pulled out of it.
std::shared_ptr<DesktopLayer> WorkspaceProposalCommit::layerOf(const Uuid& trackingID) const {
    if (auto layer = target_->layerContaining(trackingID)) return layer;
    return target_->activeLayer();
}

// Follows a single link. If a placement resolved A to B, a later focus on A looks for B in the
// stack; with B to C stored as well, A still gives B. An id without an entry is returned
// unchanged.
Uuid WorkspaceProposalCommit::remapped(const Uuid& trackingID) const {
    const auto found = remap_.find(trackingID);
    return found == remap_.end() ? trackingID : found->second;
}

std::shared_ptr<ManagedWindow> WorkspaceProposalCommit::resolveKeyedPlacement(std::int32_t pid, const std::optional<std::int64_t>& windowID) {
    const auto keyed = keyedWindow(pid, windowID);
    auto window = canonical(keyed);
    // Stored even when both ids are equal, which makes the lookup a no-op. If the same window is
    // placed twice, the later resolution replaces the earlier one.
    remap_.insert_or_assign(keyed->trackingID(), window->trackingID());
    return window;
}

void WorkspaceProposalCommit::place(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, const std::shared_ptr<DesktopLayer>& layer) {
    // Checks the destination layer's WorkAreas, not the active layer's: an id that exists only in
    // the active layer is refused for another layer.
    if (!layer->workAreas().contains(workAreaID)) throw CommitError::unknownWorkArea(workAreaID);
    // Has to run before setPlacement, after which the window would already have a placement and
    // never count as newly enrolled. A window that merely moves between WorkAreas is not recorded.
    if (!layerOf(window->trackingID())->runtimeWindowRegistry()->placementsByID().contains(window->trackingID())) {
        enrolled_.emplace_back(window, workAreaID);
    }
    target_->setPlacement(WindowPlacement::assigned(target_->nativeSpaceID(), workAreaID), window, layer);
    // Resets the destination WorkArea only; the one the window may have left is not touched here.
    layer->setRestorationState(WorkAreaRestorationState::none, workAreaID);
}

void WorkspaceProposalCommit::placeIntoLayerRegistry(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window) {
    layerOf(window->trackingID())->runtimeWindowRegistry()->setPlacement(placement, window);
}

void WorkspaceProposalCommit::retire(const std::shared_ptr<ManagedWindow>& window, const WindowRetirementAuthorization& authorization) {
    // Validation reads the target profile, so it must see the window still in place; if it throws,
    // nothing has been detached.
    store_.validateRetirement(authorization, window->trackingID(), window->nativeWindowIdentity(), *target_);
    target_->detachFromOwningLayer(window);
    // Only retirements are noted in detached_ here; the plain removals above detach without
    // leaving an entry.
    detached_.insert(window->trackingID());
}

}  // namespace corvane
