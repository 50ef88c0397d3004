// Excluded applications applied to the windows already tracked: on every
// Desktop, the windows of those applications (or that a window rule now
// keeps out) leave the model, their canonical records with them, as one
// arbitrated, all-or-nothing commit. The windows stay where they are on
// screen; one a layer had minimised is shown again. Never fails: 0 for any
// refusal.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

// The WorkArea of the active layer whose stack holds the window, if any.
std::optional<std::int64_t> exclusionActiveWorkArea(const DesktopProfile& profile, const ManagedWindow& window) {
    // Compares tracking IDs rather than pointers, and looks at the active layer alone. A window
    // held only by another layer gives no WorkArea, so no placement is remembered for it.
    for (const auto& [id, workArea] : profile.activeLayer()->workAreas()) {
        const auto stack = workArea->windows();
        if (std::any_of(stack.begin(), stack.end(), [&](const auto& entry) { return entry->trackingID() == window.trackingID(); })) return id;
    }
    return std::nullopt;
}

}  // namespace

// A capability that has already lapsed gives 0 before the model queue is entered. It is checked
// again inside the commit, where the model can no longer change between check and removal.
int LayoutManagerExplicitModel::explicitApplyUserAppExclusions(const std::set<std::string>& bundleIdentifiers, const Capability& capability) {
    if (!capabilityIsCurrent(capability)) return 0;
    return model().collaborators().runtime->queue()->syncResult([&] { return applyUserAppExclusionsOnModelQueue(bundleIdentifiers, capability); });
}

// Works in three stages: collect the leaving windows of every Desktop without changing anything,
// remove them in one arbitrated commit, then clean up what lies outside that commit. An early
// return in the first stage therefore needs no rollback.
int LayoutManagerExplicitModel::applyUserAppExclusionsOnModelQueue(const std::set<std::string>& bundleIdentifiers, const Capability& capability) {
    LayoutModelAccess& layout = model();
    const auto& components = layout.collaborators().runtime->components();
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    const auto& stored = components.profileStore->profilesBySpaceID();

    // Keyed by native Space ID and filled only for Desktops that lose a window. An empty map thus
    // means there is nothing to do, and the undo slot is left alone.
    std::map<std::string, std::vector<std::shared_ptr<ManagedWindow>>> detached;
    for (const auto& [key, profile] : stored) {
        std::vector<std::shared_ptr<ManagedWindow>> leaving;
        for (auto& window : profile->allWindows()) {
            // With an empty exclusion set this is false for every window, yet the rule decision
            // below is still consulted. Clearing the exclusions can therefore still detach windows
            // that a rule keeps out.
            const bool excludedApplication = !bundleIdentifiers.empty() && bundleIdentifiers.contains(window->bundleIdentifier());
            // A decision still pending on a title keeps the window.
            if (excludedApplication || layout.collaborators().accessibility.ruleDecision(*window) == WindowRulePolicy::Decision::exclude) {
                leaving.push_back(std::move(window));
            }
        }
        if (!leaving.empty()) detached.emplace(profile->nativeSpaceID(), std::move(leaving));
    }
    if (detached.empty()) return 0;

    // The selected Desktop, else the first listed one still known (the keys
    // are ordered, so this is the smallest key).
    std::shared_ptr<DesktopProfile> primary;
    // The commit is made in the name of one Desktop, whose revision and focus baseline it carries.
    // The selected Desktop is preferred even if it loses no window itself.
    if (const auto selected = layout.selectedSpace(); selected && stored.contains(selected->key())) primary = stored.at(selected->key());
    for (auto entry = detached.begin(); !primary && entry != detached.end(); ++entry) {
        if (stored.contains(entry->first)) primary = stored.at(entry->first);
    }
    if (!primary) return 0;
    std::map<std::string, std::shared_ptr<DesktopProfile>> affected;
    for (const auto& [key, windows] : detached) {
        if (stored.contains(key)) affected.emplace(key, stored.at(key));
    }
    // Adds the primary when it has nothing to detach, so its revision is checked and its snapshot
    // kept as well. If Desktop A is selected and only B loses windows, both A and B are covered.
    affected[primary->nativeSpaceID()] = primary;

    // Revision and snapshot are taken together for each affected Desktop, before any removal: the
    // first detects a change made by others, the second undoes a partial removal across several
    // Desktops.
    std::map<std::string, WorkspaceProfileRevision> expectedRevisions;
    std::map<std::string, WorkspaceStateStore::Snapshot> rollbackSnapshots;
    std::set<std::string> affectedIDs;
    for (const auto& [key, profile] : affected) {
        expectedRevisions.emplace(key, profile->revision());
        rollbackSnapshots.emplace(key, stateStore.snapshot(*profile));
        affectedIDs.insert(key);
    }
    const std::uint64_t operationGeneration = layout.collaborators().operations.currentGeneration();
    // A set of tracking IDs, so a window found on two Desktops is counted once. Three windows on
    // one Desktop and two on another, with one in common, give 4.
    std::set<Uuid> removed;
    std::vector<std::shared_ptr<ManagedWindow>> hiddenLeaving;
    for (const auto& [key, windows] : detached) {
        for (const auto& window : windows) removed.insert(window->trackingID());
        // Gathered while the windows are still in the model, because they are needed after the
        // commit has taken them out.
        for (const auto& window : layout.layerHiddenWindows().layerHiddenAmong(windows)) hiddenLeaving.push_back(window);
    }

    // Runs as the commit's mutation, after the checks have passed, and changes one Desktop after
    // another. The rollback snapshots cover all of them, so a failure at the second does not leave
    // the first one stripped.
    const auto removal = [&] {
        for (const auto& [key, windows] : detached) {
            const auto profile = affected.find(key);
            if (profile == affected.end()) throw DesktopProfileError::activeSpaceChangedDuringObservation();
            WorkspaceStateStore::TrackedWindows tracked;
            AutomaticUpdateProposal proposal;
            for (const auto& window : windows) {
                const auto identity = window->nativeWindowIdentity();
                // Looked up before the removal below, since afterwards no stack holds the window
                // any more.
                const auto workAreaID = exclusionActiveWorkArea(*profile->second, *window);
                // A placement is remembered only when the window has both a native identity to key
                // it by and a WorkArea in the active layer. A later release of the same identity
                // replaces the earlier entry.
                if (identity && workAreaID) {
                    layout.windowRules().releasedRulePlacements_->withLock([&](LayoutManagerWindowRules::ReleasedRulePlacements& placements) {
                        placements.insert_or_assign(*identity, LayoutManagerWindowRules::ReleasedRulePlacement{key, *workAreaID});
                    });
                }
                // The mutation names the window by tracking ID, and the map filled on the next
                // line supplies the object for that ID. The two have to stay in step.
                proposal.mutations.push_back(AutomaticMutation::removeTracked(window->trackingID()));
                tracked.emplace(window->trackingID(), window);
            }
            stateStore.commit(proposal, profile->second, {}, tracked, {}, /*publishesRevision=*/true, /*clearsAcceptedFocus=*/false);
        }
        // Their canonical records leave in the same commit (the rollback
        // snapshots carry the registry): a command right after would
        // otherwise meet records no model owns.
        stateStore.releaseCanonicalRecords(removed, components.profileStore->loadedProfiles());
        // Computed after all removals, so a focus baseline resting on a removed window is not
        // carried on from before. Without one, the clear flag is set.
        auto baseline = layout.committedFocusBaseline(*primary);
        const bool clear = !baseline.has_value();
        return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, primary->revision(), std::move(baseline), clear};
    };
    const auto request = ModelCommitRequest::explicitOperation(primary->nativeSpaceID(), affectedIDs, primary->revision(), operationGeneration,
                                                                  capability.closureIntent);
    try {
        const auto committed = layout.collaborators().commitArbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         [] { return true; },
                         [&] {
                             return layout.explicitOperationIsCurrent(capability) &&
                                    std::all_of(expectedRevisions.begin(), expectedRevisions.end(),
                                                [&](const auto& entry) { return affected.at(entry.first)->revision() == entry.second; });
                         },
                         removal,
                         [&] {
                             // Restores every affected Desktop, including those the removal had
                             // not reached yet. The canonical records are resynchronised last,
                             // once all the models are back.
                             for (const auto& [key, snapshot] : rollbackSnapshots) {
                                 stateStore.restore(snapshot, *affected.at(key));
                             }
                             layout.geometryTransitions().resynchronizeCanonicalRecordsIgnoringErrors();
                         }));
        // A refusal and an exception both end in 0, before any of the clean-up below, so windows
        // that stay managed keep their placement records and frame rejections.
        if (!committed) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    // Windows are shown only after the commit has succeeded. Shown earlier, a refused commit would
    // leave visible a window that its layer still counts as hidden.
    layout.layerHiddenWindows().showReleasedLayerHiddenWindows(hiddenLeaving, "released-by-exclusion");

    WindowEnrollmentController& enrollment = layout.enrollmentController();
    // These records live outside the profile snapshots, so they are pruned only once the removal
    // is final. Otherwise they would go on naming windows that no model tracks.
    enrollment.updatePlacements(
        [&](AutomaticWindowPlacementRecords& records) { records.eraseIf([&](const Uuid& trackingID, const auto&) { return removed.contains(trackingID); }); });
    enrollment.updateFrameRejections([&](std::vector<AutomaticFrameRejection>& rejections) {
        // A rejection without a window is kept, as there is no tracking ID to match it by.
        std::erase_if(rejections, [&](const AutomaticFrameRejection& rejection) { return rejection.window && removed.contains(rejection.window->trackingID()); });
    });
    // An earlier undo step may refer to windows that have just left the model, so the slot is
    // handed an empty record instead of being left as it was.
    storeUndo(std::nullopt);
    layout.collaborators().log.desktop().info("[settings] Detached " + std::to_string(removed.size()) + " window(s) excluded by management policy.");
    return static_cast<int>(removed.size());
}

}  // namespace corvane
