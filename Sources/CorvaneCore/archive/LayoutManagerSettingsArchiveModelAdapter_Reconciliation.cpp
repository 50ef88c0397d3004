// Bringing the loaded Desktops in line with replaced layout settings: first
// every Desktop takes the layers of its stored layer set, then the Desktops
// whose active layer no longer matches its configuration are re-planned and
// the windows of the shown ones moved, committed as one arbitrated change.
// A failure puts model, layers and (while authorised) frames back.

#include <algorithm>
#include <set>

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using ReconciledProfiles = std::vector<std::shared_ptr<DesktopProfile>>;

// Compares addresses, so it asks for the very same profile object and not for one with equal
// content.
bool reconciliationContains(const ReconciledProfiles& profiles, const DesktopProfile& profile) {
    return std::any_of(profiles.begin(), profiles.end(), [&](const auto& candidate) { return candidate.get() == &profile; });
}

// The active layer differs from the configuration: another primary
// WorkArea, another count, a configured id it lacks, or any ratio not
// exactly equal.
bool reconciliationActiveLayerDiffers(const DesktopProfile& profile, const DesktopWorkAreaConfiguration& configured) {
    const auto& workAreas = profile.workAreas();
    // The count has to match because the loop below walks only the configured WorkAreas and would
    // miss a surplus one in the layer.
    if (profile.primaryWorkAreaID() != configured.primaryWorkAreaID || workAreas.size() != configured.workAreas.size()) return true;
    for (const auto& definition : configured.workAreas) {
        const auto found = workAreas.find(definition.id);
        if (found == workAreas.end()) return true;
        const WorkArea& workArea = *found->second;
        // There is no tolerance: a width of 0.333 against a configured 0.3333 is a difference and
        // gets the Desktop re-planned.
        if (workArea.xRatio() != definition.xRatio || workArea.yRatio() != definition.yRatio ||
            workArea.widthRatio() != definition.widthRatio || workArea.heightRatio() != definition.heightRatio) {
            return true;
        }
    }
    return false;
}

}  // namespace

WorkspaceLayoutSettingsReconciliation LayoutManagerSettingsArchiveModelAdapter::reconcileLoadedProfilesWithWorkspaceLayoutSettings(
    const ExplicitWorkspaceOperationCapability& capability, const std::optional<std::string>& ignoringSafetyPauseSource, bool reapplyVisibleProfiles) {
    return services_.modelQueue->syncResult(
        [&] { return reconcileLoadedProfilesWithWorkspaceLayoutSettingsUnlocked(capability, ignoringSafetyPauseSource, reapplyVisibleProfiles); });
}

WorkspaceLayoutSettingsReconciliation LayoutManagerSettingsArchiveModelAdapter::reconcileLoadedProfilesWithWorkspaceLayoutSettingsUnlocked(
    const ExplicitWorkspaceOperationCapability& capability, const std::optional<std::string>& ignoringSafetyPauseSource, bool reapplyVisibleProfiles) {
    DesktopProfileStore& store = *manager().collaborators().runtime->components().profileStore;
    // Ascending Desktop key: the store's map order.
    ReconciledProfiles profiles;
    // Filled for every Desktop before the first one is touched, so a failure at the third can also
    // put the first two back.
    std::map<std::string, DesktopProfile::LayersState> previousLayers;
    for (const auto& [key, profile] : store.profilesBySpaceID()) {
        profiles.push_back(profile);
        previousLayers.emplace(key, profile->captureLayersState());
    }

    try {
        ReconciledProfiles restructured;
        ReconciledProfiles merged;
        for (const auto& profile : profiles) {
            // Notes which layer each window was on, and must be built before reconcileLayers,
            // which may remove layers. Ids are kept instead of layer pointers so that they can
            // still be compared afterwards.
            std::map<Uuid, Uuid> layerOfWindow;
            for (const auto& layer : profile->layers())
                for (const auto& window : layer->allWindows()) layerOfWindow.emplace(window->trackingID(), layer->id());
            // A false result means this Desktop's layers needed no change, so it is neither
            // published as restructured nor examined for merged windows.
            if (!store.reconcileLayers(*profile)) continue;
            restructured.push_back(profile);
            const Uuid activeID = profile->activeLayerID();
            const auto layerExists = [&](const Uuid& id) {
                return std::any_of(profile->layers().begin(), profile->layers().end(), [&](const auto& layer) { return layer->id() == id; });
            };
            for (const auto& window : profile->activeLayer()->allWindows()) {
                const auto recorded = layerOfWindow.find(window->trackingID());
                // Finds windows that came to the active layer because their own layer is gone.
                // With W on layer 2 and only layer 1 left, W is now on 1, its recorded layer no
                // longer exists, and the Desktop counts as merged. A window whose old layer still
                // exists does not count, nor does one without a record.
                if (recorded != layerOfWindow.end() && recorded->second != activeID && !layerExists(recorded->second)) {
                    merged.push_back(profile);
                    // One such window is enough; going on could enter the same Desktop several
                    // times.
                    break;
                }
            }
        }
        return reconcileLoadedProfileLayoutsUnlocked(profiles, restructured, merged, capability, ignoringSafetyPauseSource, reapplyVisibleProfiles);
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        // Runs after the layout step has rolled back its own states and frames, and takes back the
        // layer changes made in this method. Desktops whose structure is still the captured one
        // are not touched.
        for (const auto& profile : profiles) {
            const auto& previous = previousLayers.at(profile->nativeSpaceID());
            if (profile->persistedLayers() != previous.persisted) profile->restoreLayersState(previous, /*restoringActiveLayout=*/true);
        }
        throw;
    }
}

WorkspaceLayoutSettingsReconciliation LayoutManagerSettingsArchiveModelAdapter::reconcileLoadedProfileLayoutsUnlocked(
    const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const std::vector<std::shared_ptr<DesktopProfile>>& restructuredProfiles,
    const std::vector<std::shared_ptr<DesktopProfile>>& mergedProfiles, const ExplicitWorkspaceOperationCapability& capability,
    const std::optional<std::string>& ignoringSafetyPauseSource, bool reapplyVisibleProfiles) {
    LayoutModelAccess& layout = manager();
    const auto& components = layout.collaborators().runtime->components();
    DesktopProfileStore& store = *components.profileStore;
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;

    // Compared after the layers were reconciled, so the active layer is the one the Desktop will
    // keep. Hidden Desktops are included: their model changes although no window of theirs is
    // moved.
    ReconciledProfiles changed;
    for (const auto& profile : profiles)
        if (reconciliationActiveLayerDiffers(*profile, store.configuredDesktopConfiguration(*profile))) changed.push_back(profile);

    std::map<std::string, NativeSpaceInfo> shownSpaces;
    for (const auto& space : store.spaceProvider().spaceSnapshot().currentSpaces) shownSpaces.emplace(space.key(), space);
    const auto isShown = [&](const DesktopProfile& profile) { return shownSpaces.contains(profile.nativeSpaceID()); };

    // These are the Desktops whose windows may be moved, all of them on show. With A shown and
    // changed, B hidden and changed, and C shown and merged, changed holds A and B while the
    // candidates are A and C.
    ReconciledProfiles candidates;
    if (reapplyVisibleProfiles) {
        for (const auto& profile : profiles)
            if (isShown(*profile)) candidates.push_back(profile);
    } else {
        for (const auto& profile : changed)
            if (isShown(*profile)) candidates.push_back(profile);
        // A merged Desktop can match its configuration exactly and so be missing from changed, yet
        // the windows that joined its active layer still need places. The second test keeps a
        // Desktop from being listed twice.
        for (const auto& profile : mergedProfiles)
            if (isShown(*profile) && !reconciliationContains(changed, *profile)) candidates.push_back(profile);
    }
    // Restructured Desktops alone are reason enough to continue: no window moves, but their new
    // layers still have to be published by the commit.
    if (changed.empty() && candidates.empty() && restructuredProfiles.empty()) return {};

    std::shared_ptr<DesktopProfile> target;
    if (const auto selected = store.spaceProvider().spaceSnapshot().selectedSpace) {
        const auto found = store.profilesBySpaceID().find(selected->key());
        if (found != store.profilesBySpaceID().end()) target = found->second;
    }
    // If no loaded Desktop is selected, the first in key order stands in, because the commit needs
    // one Desktop for its revision and focus baseline.
    if (!target && !profiles.empty()) target = profiles.front();
    if (!target) throw DesktopProfileError::unknownCurrentDesktopProfile(0);

    // Keyed by Desktop, so one that is in several groups appears once. The target is added even if
    // nothing about it changes, since the commit request reads its source revision.
    std::map<std::string, std::shared_ptr<DesktopProfile>> affected;
    for (const ReconciledProfiles* group : std::initializer_list<const ReconciledProfiles*>{&changed, &candidates, &restructuredProfiles})
        for (const auto& profile : *group) affected.emplace(profile->nativeSpaceID(), profile);
    affected.emplace(target->nativeSpaceID(), target);
    std::set<std::string> affectedKeys;
    for (const auto& [key, profile] : affected) affectedKeys.insert(key);

    const auto capabilityIsCurrent = [&] {
        return layout.explicitOperationIsCurrent(capability) &&
               arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
    };
    if (!capabilityIsCurrent()) throw DesktopProfileError::focusTransitionSuperseded();
    // Issued for exactly the Desktops gathered above; the window writes and the final commit are
    // both checked against it.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, affectedKeys);
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();

    std::map<std::string, WorkspaceProfileRevision> sourceRevisions;
    std::map<std::string, WorkspaceStateStore::Snapshot> stateSnapshots;
    // Recorded after the layers were reconciled but before any planned layout is applied. Putting
    // these snapshots back therefore undoes the layouts and leaves the layers to the calling
    // method.
    for (const auto& [key, profile] : affected) {
        sourceRevisions.emplace(key, profile->revision());
        stateSnapshots.emplace(key, stateStore.snapshot(*profile));
    }

    // Planned on a scratch profile: windows of removed WorkAreas go to the
    // nearest new one.
    std::map<std::string, DesktopProfile::LayoutState> planned;
    // All plans are made before the first is applied, so a failure while planning leaves every
    // active layout as it was.
    for (const auto& profile : changed)
        planned.emplace(profile->nativeSpaceID(), profile->planConfigurationTransition(store.configuredDesktopConfiguration(*profile), std::nullopt));

    std::vector<std::shared_ptr<ManagedWindow>> candidateWindows;
    std::set<Uuid> candidateIDs;
    for (const auto& profile : candidates) {
        for (const auto& window : profile->allWindows()) {
            candidateWindows.push_back(window);
            candidateIDs.insert(window->trackingID());
        }
    }
    const CapturedWindowFrames framesBefore = layout.collaborators().transactionExecutor.captureFrames(candidateWindows);
    // Each distinct candidate window needs a frame to go back to. The check stands before the
    // first write, so on failure only the layers have to be undone.
    if (framesBefore.size() != candidateIDs.size()) throw LayoutTransactionError::incompleteFrameSnapshot();

    // Used on the success path as well as on failure, so it can run more than once. That works
    // because it only reads the snapshots and looks each Desktop up afresh.
    const auto putModelBack = [&] {
        for (const auto& [key, snapshot] : stateSnapshots) {
            const auto found = store.profilesBySpaceID().find(key);
            if (found != store.profilesBySpaceID().end()) stateStore.restore(snapshot, *found->second);
        }
    };
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    // The count covers hidden Desktops too, whereas the report collects results only from Desktops
    // whose layout is applied below.
    WorkspaceLayoutSettingsReconciliation result{static_cast<int>(changed.size()), {}};
    try {
        // The plans are put on the live profiles for the time being, so that applying the
        // WorkAreas computes frames from the new layout.
        for (const auto& [key, state] : planned) affected.at(key)->restoreLayoutState(state);

        WindowClosureExplicitEffectApplicationGate& effectGate = layout.collaborators().closureFocus->explicitEffectApplicationGate();
        // Passed down as the way to perform window writes: each call checks the lease again inside
        // the critical section. A refusal throws, which stops the remaining writes and starts the
        // rollback.
        const std::function<void(const std::function<void()>& write)> runEffect = [&](const std::function<void()>& write) {
            const auto performed = effectGate.withCriticalSection([&] {
                return arbitration.performExplicitEffectIfAuthorized<bool>(*effectLease, compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                    write();
                    return true;
                }));
            });
            if (!performed) throw DesktopProfileError::focusTransitionSuperseded();
        };
        const std::weak_ptr<LayoutModelAccess> weakLayout = services_.layoutManager;
        for (const auto& profile : candidates) {
            const auto space = shownSpaces.find(profile->nativeSpaceID());
            if (space == shownSpaces.end()) continue;
            // A Desktop that is not available for management, after disregarding the named pause
            // source, keeps its windows where they are. Its planned model change is still part of
            // the commit.
            if (!layout.effectiveManagementAvailability(space->second, ignoringSafetyPauseSource, std::nullopt).isAvailable()) continue;
            const std::weak_ptr<DesktopProfile> weakProfile = profile;
            const NativeSpaceInfo shown = space->second;
            // Captures weak references and copies, so the check keeps neither the manager nor the
            // profile alive. If either has gone, it reports that the shown Desktop changed.
            const auto validateLease = [weakLayout, weakProfile, shown, ignoringSafetyPauseSource] {
                const auto liveLayout = weakLayout.lock();
                const auto liveProfile = weakProfile.lock();
                if (!liveLayout || !liveProfile) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                liveLayout->spaceChanges().validateVisibleSpaceLease(*liveProfile, shown, ignoringSafetyPauseSource);
            };
            result.report.append(
                layout.applyAllWorkAreas(profile, std::nullopt, LayoutApplicationIntent::explicitIntent, runEffect, validateLease));
        }

        // The windows stay where they were written; the model change is made
        // again below as one arbitrated commit.
        putModelBack();

        std::vector<std::shared_ptr<DesktopProfile>> loaded;
        for (const auto& [key, profile] : store.profilesBySpaceID()) loaded.push_back(profile);
        // Asked only after the model is back at its snapshots, so losing the authority during the
        // window writes cannot leave a half-committed layout behind.
        const auto preflight = [&] { return capabilityIsCurrent() && arbitration.isCurrent(*effectLease); };
        if (!preflight()) throw DesktopProfileError::focusTransitionSuperseded();
        const auto request = ModelCommitRequest::explicitOperation(target->nativeSpaceID(), affectedKeys, sourceRevisions.at(target->nativeSpaceID()),
                                                                  capability.workspaceOperation.generation, capability.closureIntent);
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         preflight,
                         [&] { return sourceRevisionsAreCurrent(store, sourceRevisions); },
                         [&] {
                             // There are no plans when Desktops were merely restructured, merged
                             // or reapplied; the commit then consists of publishing the new layers
                             // and the focus baseline.
                             if (!planned.empty()) stateStore.commitLayoutTransitions(planned, loaded);
                             publishRestructuredProfiles(restructuredProfiles, sourceRevisions);
                             auto baseline = layout.committedFocusBaseline(*target);
                             const bool clear = !baseline.has_value();
                             return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, target->revision(), std::move(baseline), clear};
                         },
                         putModelBack));
        if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        // The model goes back before the frames, so an automatic update requested in place of
        // compensation does not start from the abandoned layouts.
        putModelBack();
        try {
            // A failure of this step is swallowed, unless it is an interruption, so that the
            // frames are still dealt with and the first error is the one thrown.
            stateStore.synchronizeCanonicalIdentity(store.loadedProfiles(), 0);
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        compensateFramesOrRequestUpdate(layout, compensation, framesBefore, "settings layout reconciliation rollback");
        throw;
    }

    const auto navigation = layout.spaceChangeServices().navigation;
    // Reached only after a successful commit. Navigation and enrollment state refer to the old
    // WorkAreas, so they are renewed for every changed Desktop, hidden ones included, but not for
    // Desktops that were only merged or reapplied.
    for (const auto& profile : changed) {
        if (navigation) navigation->rebaseDirectionalIntentAfterLayoutChange(*profile);
        layout.enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(profile);
    }
    return result;
}

}  // namespace corvane
