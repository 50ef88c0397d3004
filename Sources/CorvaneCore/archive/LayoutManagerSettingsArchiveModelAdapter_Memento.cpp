// The workspace memento of a settings import or layout reset: captured
// before anything changes, and, after a failure, put back as one authorised
// explicit operation: settings, layer structures, the active layouts, the
// shown windows' frames, the directional focus records and the undo step.

#include <set>
#include <stdexcept>

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Without an authority the generation is 0 at capture and again at restore. The two then compare
// equal, so a missing service never makes a memento look outdated.
std::uint64_t mementoSpaceGeneration(const std::shared_ptr<const ConfiguredDesktopShortcutAuthority>& authority) {
    return authority ? authority->generation() : 0;
}

std::uint64_t mementoGeometryGeneration(const std::shared_ptr<const AutomaticGeometryAuthorityGate>& gate) {
    return gate ? gate->systemLayoutGeneration() : 0;
}

}  // namespace

LayoutModelAccess& LayoutManagerSettingsArchiveModelAdapter::manager() const {
    // Only a weak reference to the manager is held, so each use locks it again and a manager that
    // has gone ends the operation with an exception.
    const auto layout = services_.layoutManager.lock();
    if (!layout) throw std::logic_error("the settings archive's workspace operations need the layout manager");
    return *layout;
}

ExplicitLayoutController& LayoutManagerSettingsArchiveModelAdapter::gate() const {
    if (!services_.explicitGate) throw std::logic_error("the settings archive's workspace operations need the explicit gate");
    return *services_.explicitGate;
}

SettingsImportWorkspaceMemento LayoutManagerSettingsArchiveModelAdapter::captureSettingsImportWorkspaceMemento() {
    // The Unlocked variants do no queue hop of their own. They read and write profiles and
    // settings directly, so they have to be entered from the model queue, as here.
    return services_.modelQueue->syncResult([&] { return captureSettingsImportWorkspaceMementoUnlocked(); });
}

void LayoutManagerSettingsArchiveModelAdapter::restoreSettingsImportWorkspaceMemento(const SettingsImportWorkspaceMemento& memento,
                                                                                     const ExplicitWorkspaceOperationCapability& capability) {
    services_.modelQueue->syncResult([&] { restoreSettingsImportWorkspaceMementoUnlocked(memento, capability); });
}

SettingsImportWorkspaceMemento LayoutManagerSettingsArchiveModelAdapter::captureSettingsImportWorkspaceMementoUnlocked() {
    LayoutModelAccess& layout = manager();
    DesktopProfileStore& store = *layout.collaborators().runtime->components().profileStore;
    const auto& loaded = store.profilesBySpaceID();

    // Frames are recorded only for Desktops on show at this moment. Hidden Desktops go into the
    // memento as model state alone, further down.
    std::set<std::string> shownKeys;
    for (const auto& space : store.spaceProvider().spaceSnapshot().currentSpaces) shownKeys.insert(space.key());
    std::vector<std::shared_ptr<ManagedWindow>> shownWindows;
    // The vector is the input for the frame capture, while the set counts distinct windows for the
    // completeness check that follows.
    std::set<Uuid> shownIDs;
    for (const auto& [key, profile] : loaded) {
        if (!shownKeys.contains(key)) continue;
        for (const auto& window : profile->allWindows()) {
            shownWindows.push_back(window);
            shownIDs.insert(window->trackingID());
        }
    }
    SettingsImportWorkspaceMemento memento;
    memento.visibleFrames = layout.collaborators().transactionExecutor.captureFrames(shownWindows);
    // A partial capture would leave some windows without a frame to return to. With three distinct
    // shown windows and two captured frames the method throws here, before the caller has a
    // memento to rely on.
    if (memento.visibleFrames.size() != shownIDs.size()) throw LayoutTransactionError::incompleteFrameSnapshot();

    memento.settings = workspaceLayoutSettingsSnapshotUnlocked();
    for (const auto& [key, profile] : loaded) {
        // Two records are kept per loaded Desktop: the active layer's layout together with the
        // focused window, and the whole layer structure. Restore uses them separately, the
        // structure first and the layout later through the commit.
        memento.profileStates.emplace(key, profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID()));
        memento.profileLayers.emplace(key, profile->captureLayersState());
    }
    // If a service is absent its field stays empty, and restore skips the same service, so an
    // empty field counts as "was not set" only where the service exists.
    if (services_.navigationAnchor) memento.navigationAnchor = services_.navigationAnchor->anchor();
    if (services_.logicalFocus) memento.logicalFocus = services_.logicalFocus->focus();
    memento.undoOperation = gate().currentUndoOperation();
    // These two numbers are the memento's validity stamp. Restore compares them with the live
    // values: a capture at geometry generation 4 no longer applies to the windows once the gate
    // reports 5.
    memento.geometryGeneration = mementoGeometryGeneration(services_.geometryGate);
    memento.spaceGeneration = mementoSpaceGeneration(services_.desktopShortcutAuthority);
    return memento;
}

void LayoutManagerSettingsArchiveModelAdapter::restoreSettingsImportWorkspaceMementoUnlocked(const SettingsImportWorkspaceMemento& memento,
                                                                                             const ExplicitWorkspaceOperationCapability& capability) {
    // The world moved on since the capture: the windows and Desktops now
    // belong to what the user did since; only the settings go back.
    if (memento.geometryGeneration != mementoGeometryGeneration(services_.geometryGate) ||
        memento.spaceGeneration != mementoSpaceGeneration(services_.desktopShortcutAuthority)) {
        // The settings are written before the throw, so they are back even though the caller sees
        // a failure. Layers, frames, focus records and the undo step have not been touched at this
        // point.
        replaceWorkspaceLayoutSettingsUnlocked(memento.settings);
        throw DesktopProfileError::focusTransitionSuperseded();
    }

    LayoutModelAccess& layout = manager();
    const auto& components = layout.collaborators().runtime->components();
    DesktopProfileStore& store = *components.profileStore;
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    // This is a copy, not a reference like the one in the capture: the lookups and the profile
    // pointers below keep working on one fixed set of Desktops, whatever happens to the store's
    // map.
    const auto loaded = store.profilesBySpaceID();
    if (loaded.empty()) throw DesktopProfileError::unknownCurrentDesktopProfile(0);

    const auto selected = store.spaceProvider().spaceSnapshot().selectedSpace;
    // The target lends the commit its revision and its focus baseline. It is the selected Desktop
    // if that is loaded, otherwise the first one in key order.
    auto targetEntry = selected ? loaded.find(selected->key()) : loaded.end();
    if (targetEntry == loaded.end()) targetEntry = loaded.begin();
    const std::shared_ptr<DesktopProfile> target = targetEntry->second;

    // Desktops that were captured but are no longer loaded drop out. With A and B in the memento,
    // B and C loaded and C selected, the affected set is B and C.
    std::set<std::string> affected{target->nativeSpaceID()};
    for (const auto& [key, state] : memento.profileStates)
        if (loaded.contains(key)) affected.insert(key);

    // The authority can lapse while the restore runs, so this is a function to be asked
    // repeatedly: once now, and again through the preflight around the commit.
    const auto capabilityIsCurrent = [&] {
        return layout.explicitOperationIsCurrent(capability) &&
               arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
    };
    if (!capabilityIsCurrent()) throw DesktopProfileError::focusTransitionSuperseded();
    // The lease is bound to the affected Desktops. Both the frame writes and the commit below
    // depend on it, so the set has to be complete before it is issued.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, affected);
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();

    // Must be read before the loop below replaces any layers, because it is the only record from
    // which a failed restore can rebuild them.
    std::map<std::string, DesktopProfile::LayersState> priorLayers;
    for (const auto& key : affected) priorLayers.emplace(key, loaded.at(key)->captureLayersState());

    std::vector<std::shared_ptr<DesktopProfile>> restructured;
    for (const auto& [key, layers] : memento.profileLayers) {
        const auto found = loaded.find(key);
        // Desktops whose stored layer structure already equals the memento's are left alone and
        // are not published as restructured.
        if (found == loaded.end() || found->second->persistedLayers() == layers.persisted) continue;
        // The active layout is deliberately not restored with the structure: it comes back through
        // the layout transitions in the commit, where the revision check and the rollback apply.
        found->second->restoreLayersState(layers, /*restoringActiveLayout=*/false);
        restructured.push_back(found->second);
    }
    const auto rebuildRestructured = [&] {
        for (const auto& profile : restructured) {
            const auto prior = priorLayers.find(profile->nativeSpaceID());
            // Here the active layout is restored too, since after a failure no commit follows that
            // would supply it.
            if (prior != priorLayers.end()) profile->restoreLayersState(prior->second, /*restoringActiveLayout=*/true);
        }
    };

    std::map<std::string, WorkspaceProfileRevision> sourceRevisions;
    std::map<std::string, WorkspaceStateStore::Snapshot> stateSnapshots;
    // Taken after the layer changes above, so these snapshots describe Desktops that already carry
    // the restored layers. Undoing the layers themselves is therefore the separate job of
    // rebuildRestructured.
    for (const auto& key : affected) {
        sourceRevisions.emplace(key, loaded.at(key)->revision());
        stateSnapshots.emplace(key, stateStore.snapshot(*loaded.at(key)));
    }
    std::vector<std::shared_ptr<ManagedWindow>> capturedWindows;
    for (const auto& entry : memento.visibleFrames.entries()) capturedWindows.push_back(entry.window);
    // Where the memento's windows stand right now, before any is moved. If a later step fails,
    // they are sent back here and not to the memento's frames.
    const CapturedWindowFrames compensationFrames = layout.collaborators().transactionExecutor.captureFrames(capturedWindows);

    try {
        // Up to this point only layers have changed, so a failure here needs no frame or state
        // rollback, just the layers rebuilt.
        replaceWorkspaceLayoutSettingsUnlocked(memento.settings);
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        rebuildRestructured();
        throw;
    }

    const auto putModelBack = [&] {
        for (const auto& [key, snapshot] : stateSnapshots) {
            // Looks in the live store, not in the copy, so a Desktop that has been unloaded in the
            // meantime is skipped.
            const auto found = store.profilesBySpaceID().find(key);
            if (found == store.profilesBySpaceID().end()) continue;
            // Steps the revision back over the commit's publication too.
            stateStore.restore(snapshot, *found->second);
        }
    };
    // Handed to the arbitration with the frame write. It is declared outside the try block because
    // the handler needs it to decide whether the frames may be written back.
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    try {
        // Windows are moved before the model is committed, and the authority check and the write
        // share one critical section. A write that was not performed is treated as superseded.
        const auto moved = layout.collaborators().closureFocus->explicitEffectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<bool>(*effectLease, compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                layout.restoreFrames(memento.visibleFrames, "settings import rollback", {});
                return true;
            }));
        });
        if (!moved) throw DesktopProfileError::focusTransitionSuperseded();

        std::map<std::string, DesktopProfile::LayoutState> transitions;
        std::vector<std::shared_ptr<DesktopProfile>> loadedProfiles;
        for (const auto& [key, profile] : store.profilesBySpaceID()) loadedProfiles.push_back(profile);
        for (const auto& [key, state] : memento.profileStates)
            if (store.profilesBySpaceID().contains(key)) transitions.emplace(key, state);

        const auto preflight = [&] { return capabilityIsCurrent() && arbitration.isCurrent(*effectLease); };
        if (!preflight()) throw DesktopProfileError::focusTransitionSuperseded();
        const auto request = ModelCommitRequest::explicitOperation(target->nativeSpaceID(), affected, sourceRevisions.at(target->nativeSpaceID()),
                                                                  capability.workspaceOperation.generation, capability.closureIntent);
        // The arbitration receives four parts: the authority check, the check that no affected
        // Desktop has left its recorded revision, the change itself, and the way back.
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         preflight,
                         [&] { return sourceRevisionsAreCurrent(store, sourceRevisions); },
                         [&] {
                             stateStore.commitLayoutTransitions(transitions, loadedProfiles);
                             publishRestructuredProfiles(restructured, sourceRevisions);
                             // Read only after the transitions and publications, so the focus
                             // baseline belongs to the restored layout. When there is none, the
                             // result asks for the old baseline to be cleared.
                             auto baseline = layout.committedFocusBaseline(*target);
                             const bool clear = !baseline.has_value();
                             return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, target->revision(), std::move(baseline), clear};
                         },
                         putModelBack));
        if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
    } catch (...) {
        // A runtime interruption passes straight through, without the cleanup below. For other
        // failures the layers and frames go back, while the settings stay as the memento had them.
        rethrowIfRuntimeInterruption(std::current_exception());
        rebuildRestructured();
        compensateFramesOrRequestUpdate(layout, compensation, compensationFrames, "settings rollback compensation");
        throw;
    }

    // Focus records and the undo step change only once the commit has succeeded, so a failed
    // restore leaves them alone. An empty field clears the live record, because nothing was set at
    // capture time.
    if (services_.navigationAnchor) {
        if (memento.navigationAnchor) {
            services_.navigationAnchor->set(*memento.navigationAnchor);
        } else {
            services_.navigationAnchor->clear();
        }
    }
    if (services_.logicalFocus) {
        if (memento.logicalFocus) {
            services_.logicalFocus->set(*memento.logicalFocus);
        } else {
            services_.logicalFocus->clear();
        }
    }
    gate().replaceUndoOperation(memento.undoOperation);
}

void LayoutManagerSettingsArchiveModelAdapter::compensateFramesOrRequestUpdate(LayoutModelAccess& layout,
                                                                                const std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                                                                const CapturedWindowFrames& frames, const std::string& reason) {
    // Becomes true only when the frames were really written back. No lease, a refused write and an
    // exception all leave it false and end in the automatic update.
    bool compensated = false;
    if (compensation) {
        try {
            compensated = layout.collaborators().closureFocus->explicitEffectApplicationGate()
                              .withCriticalSection([&] {
                                  return layout.collaborators().commitArbitration.performExplicitCompensationIfAuthorized<bool>(
                                      *compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                                          layout.restoreFrames(frames, reason, {});
                                          return true;
                                      }));
                              })
                              .value_or(false);
        } catch (...) {
            // Other errors stop here: this runs inside a caller's handler, and that caller still
            // has to rethrow the failure that started the rollback.
            rethrowIfRuntimeInterruption(std::current_exception());
        }
    }
    if (!compensated) layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
}

}  // namespace corvane
