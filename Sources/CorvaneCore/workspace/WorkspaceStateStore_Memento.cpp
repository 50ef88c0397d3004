/*
 * Captures the state of one profile, puts it back, and tells whether it changed. A commit captures
 * a memento before it edits the live objects and restores it on failure, while a mutation
 * fingerprint taken at the start decides whether success is published. Applying a memento leaves
 * the profile's revision alone; only the Snapshot overload of restore checks the revision and
 * steps it back. The canonical registry travels in the memento as a whole, so restoring one
 * profile also returns the registry to its state at the capture.
 */
#include <algorithm>

#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

// Shared by the memento and the fingerprint, so a layer field added here is also compared for
// publication, but restore must still be taught to set it.
WorkspaceStateStore::LayerState layerState(const DesktopLayer& layer) {
    return {layer.selectedWorkAreaID(), layer.primaryWorkAreaID(), layer.focusedWorkAreaID(), layer.restorationStateByWorkAreaID()};
}

// Commits may write none explicitly; a restored layer gets a map without such entries.
std::map<std::int64_t, WorkAreaRestorationState> withoutNoneEntries(std::map<std::int64_t, WorkAreaRestorationState> states) {
    std::erase_if(states, [](const auto& entry) { return entry.second == WorkAreaRestorationState::none; });
    return states;
}

// Sorts by tracking id and keeps, of several entries of one id, the one
// added last (an additional window wins over the profile's own object).
// One layer and no additional windows come sorted and unique already.
void keepLastPerTrackingID(std::vector<std::pair<Uuid, WorkspaceStateStore::Memento::IdentityEvidence>>& entries) {
    const auto byID = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Equal neighbours count as not ascending, so this one scan finds both disorder and
    // duplicates. Example: ids 1, 2, 2 stop at the second pair and go on to the slow path.
    const auto notAscending = [](const auto& a, const auto& b) { return !(a.first < b.first); };
    if (std::adjacent_find(entries.begin(), entries.end(), notAscending) == entries.end()) return;
    // The sort must be stable: entries with the same id keep the order they were added in, which
    // is what makes the last of a group the newest.
    std::stable_sort(entries.begin(), entries.end(), byID);
    std::vector<std::pair<Uuid, WorkspaceStateStore::Memento::IdentityEvidence>> unique;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const auto next = std::next(entry);
        // An entry is kept only if the next one has another id. Example: A(old), B, A(new) sorts
        // to A(old), A(new), B and leaves A(new), B.
        if (next == entries.end() || next->first != entry->first) unique.push_back(std::move(*entry));
    }
    entries = std::move(unique);
}

bool isOneStepAhead(const WorkspaceProfileRevision& current, const WorkspaceProfileRevision& saved) {
    return current.incarnation == saved.incarnation && current.sequence == saved.sequence + 1;
}

}  // namespace

// Additional windows are objects a commit may touch though the profile does not hold them, or
// holds another object for their id. They are added after the profile's own, so theirs is the
// evidence kept for a shared id.
WorkspaceStateStore::Memento WorkspaceStateStore::capture(const DesktopProfile& profile,
                                                          const std::vector<std::shared_ptr<ManagedWindow>>& additionalWindows) const {
    Memento memento;
    auto& evidence = memento.identityEvidenceByTrackingID;
    const auto hold = [&evidence](const std::shared_ptr<ManagedWindow>& window) {
        evidence.emplace_back(window->trackingID(), Memento::IdentityEvidence{window, window->cgBinding(), window->cgIdentityMismatch()});
    };
    for (const auto& layer : profile.layersActiveFirst()) {
        for (const auto& [trackingID, window] : layer->runtimeWindowRegistry()->windowsByID()) hold(window);
    }
    for (const auto& window : additionalWindows) hold(window);
    keepLastPerTrackingID(evidence);

    memento.revision = profile.revision();
    memento.isInitialized = profile.isInitialized();
    memento.focusedWindowTrackingID = profile.focusedWindowTrackingID();
    memento.activeLayerID = profile.activeLayerID();
    // Registries and states are taken for every layer, not just the active one, and keyed by layer
    // id, so a later restore does not depend on the order of the layers.
    for (const auto& layer : profile.layers()) {
        memento.layerRegistryCaptures.insert_or_assign(layer->id(), layer->runtimeWindowRegistry()->capture());
        memento.layerStates.insert_or_assign(layer->id(), layerState(*layer));
    }
    memento.rememberedLayers = profile.rememberedLayers();
    if (canonicalRegistry_) memento.canonicalRegistrySnapshot = canonicalRegistry_->snapshot();
    return memento;
}

void WorkspaceStateStore::restore(const Memento& memento, DesktopProfile& profile) const {
    // The active layer is switched back only if it still exists in the profile; otherwise the
    // current one stays active. The layer list itself is not restored here, which is why commits
    // that replace it keep their own copy.
    if (profile.activeLayerID() != memento.activeLayerID && profile.layerWithID(memento.activeLayerID)) {
        profile.installLayers(profile.layers(), memento.activeLayerID);
    }
    // Layers added since the capture keep their registries and state;
    // layers removed since are skipped.
    for (const auto& [layerID, registryCapture] : memento.layerRegistryCaptures) {
        if (const auto layer = profile.layerWithID(layerID)) layer->runtimeWindowRegistry()->restore(registryCapture);
    }
    for (const auto& [layerID, state] : memento.layerStates) {
        const auto layer = profile.layerWithID(layerID);
        if (!layer) continue;
        layer->setSelectedWorkAreaID(state.selectedWorkAreaID);
        layer->setPrimaryWorkAreaID(state.primaryWorkAreaID);
        layer->setFocusedWorkAreaID(state.focusedWorkAreaID);
        layer->setRestorationStateByWorkAreaID(withoutNoneEntries(state.restorationStateByWorkAreaID));
    }
    profile.setRememberedLayers(memento.rememberedLayers);
    profile.setInitialized(memento.isInitialized);
    profile.setFocusedWindowTrackingID(memento.focusedWindowTrackingID);
    // The binding and the mismatch are read from and written to the window object itself, so they
    // are put back on each captured object, including additional windows outside the profile.
    for (const auto& [trackingID, evidence] : memento.identityEvidenceByTrackingID) {
        evidence.window->restoreIdentityEvidence(evidence.binding, evidence.mismatch);
    }
    if (canonicalRegistry_ && memento.canonicalRegistrySnapshot) canonicalRegistry_->restore(*memento.canonicalRegistrySnapshot);
}

// A snapshot may be restored at its own revision or one publication later, within the same
// incarnation. Example: a snapshot at sequence 6 is accepted while the profile is at 6 or 7 and
// refused at 8. A refusal is logged and traced and changes nothing.
bool WorkspaceStateStore::revisionAllowsRestore(const WorkspaceProfileRevision& snapshotRevision, const DesktopProfile& profile) const {
    const auto current = profile.revision();
    if (current == snapshotRevision || isOneStepAhead(current, snapshotRevision)) return true;
    // The profile's own step-back treats this as a programming error and
    // would stop the process; a stale rollback must not take the user's
    // desktop down with it, so it is refused here and the model stays.
    log_->layout().error("[workspace] Refused to restore a model snapshot of " + profile.nativeSpaceID() + ": revision " +
                         current.diagnosticValue() + " is more than one publication past " + snapshotRevision.diagnosticValue() + ".");
    log_->trace("workspace.snapshot-restore.refused", {},
                {{"profile", profile.nativeSpaceID()},
                 {"snapshotRevision", snapshotRevision.diagnosticValue()},
                 {"currentRevision", current.diagnosticValue()}},
                log_->layout());
    return false;
}

// False means the profile was not touched, so the caller must not assume the old state is back.
bool WorkspaceStateStore::restore(const Snapshot& snapshot, DesktopProfile& profile) const {
    if (!revisionAllowsRestore(snapshot.memento.revision, profile)) return false;
    restore(snapshot.memento, profile);
    // Comes last and only after the check above, which keeps the step back within the distance the
    // profile accepts.
    profile.restoreUnpublishedRevision(snapshot.memento.revision);
    return true;
}

// Collects what counts as a change worth a new revision. The revision itself, the remembered
// layers and the windows' identity evidence are not copied into it directly.
WorkspaceStateStore::ProfileMutationFingerprint WorkspaceStateStore::mutationFingerprint(const DesktopProfile& profile) {
    ProfileMutationFingerprint fingerprint;
    fingerprint.isInitialized = profile.isInitialized();
    fingerprint.focusedWindowTrackingID = profile.focusedWindowTrackingID();
    // WorkArea geometry is taken from the active layer only; the other layers contribute their
    // identity, state and registry below.
    for (const auto& [workAreaID, workArea] : profile.activeLayer()->workAreas()) {
        fingerprint.workAreas.insert_or_assign(
            workAreaID, WorkAreaMutationFingerprint{workArea->xRatio(), workArea->yRatio(), workArea->widthRatio(), workArea->heightRatio()});
    }
    fingerprint.activeLayerID = profile.activeLayerID();
    for (const auto& layer : profile.layers()) {
        // A list in layer order, so a new order alone makes the fingerprint differ, which the maps
        // keyed by id would not show.
        fingerprint.layerIdentities.push_back(layer->id().uuidString() + ":" + layer->name());
        fingerprint.layerStates.insert_or_assign(layer->id(), layerState(*layer));
        fingerprint.layerRegistries.insert_or_assign(layer->id(), layer->runtimeWindowRegistry()->mutationFingerprint());
    }
    return fingerprint;
}

}  // namespace corvane
