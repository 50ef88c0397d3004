// What completes a pass on the model queue: windows a layer had hidden come
// back minimised and are enrolled into their layer by the restore itself,
// stacks go back to their saved order, and the finish makes the restart
// placements stop steering windows. Every model change goes through one
// arbitrated commit that gives way to user commands and closure work.

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_set>

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// Runs one model change as an automatic commit and returns true when the arbitration hands back a
// result. The generation, intent revision and profile revision are read before anything is
// changed, so a command or another edit that slips in between makes the checks fail instead of
// being overwritten. A false return means that this caller's change did not go through, and the
// callers in this file then leave their work undone or owed.
bool LayoutManagerRestartRestore::commitRestartRestoreMutation(const std::shared_ptr<DesktopProfile>& profile, const std::function<void()>& mutation) {
    const auto manager = manager_.lock();
    if (!manager) return false;
    const WorkspaceOperationCoordinator& operations = manager->collaborators().operations;
    const auto state = operations.stateSnapshot();
    if (state.isShuttingDown || !state.activeExplicitOperations.empty()) return false;
    const std::uint64_t generation = state.generation;
    ModelCommitArbitration& arbitration = manager->collaborators().commitArbitration;
    const std::uint64_t knownIntentRevision = arbitration.knownIntentRevision();
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    const WorkspaceStateStore& store = *manager->collaborators().runtime->components().workspaceStateStore;
    // Captured before the mutation runs, because the undo step below needs the contents as they
    // were.
    const auto snapshot = store.capture(*profile, {});

    // Reads the coordinator again on each call and compares with the generation copied at the
    // start. If that was 7 and a command has since started and ended, the active list is empty
    // again, but a generation that moved to 8 still stops the commit.
    const auto preflight = [&operations, generation] {
        const auto now = operations.stateSnapshot();
        return !now.isShuttingDown && now.activeExplicitOperations.empty() && now.generation == generation;
    };
    // The second check adds the profile revision to the preflight, so a profile edited since the
    // snapshot was captured is not changed on the strength of old data.
    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
        preflight, [&] { return profile->revision() == sourceRevision && preflight(); },
        [&] {
            mutation();
            // The focus baseline is taken after the mutation so that it describes the changed
            // profile; the last field of the result is true when there is no baseline to give.
            const auto baseline = manager->focusBaselines().currentFocusBaselineSnapshot(*profile);
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), baseline, !baseline.has_value()};
        },
        [&] {
            // Contents go back first and the revision number after them, so the profile ends with
            // the revision it had before the attempt.
            store.restore(snapshot, *profile);
            profile->restoreUnpublishedRevision(sourceRevision);
        });
    if (!preflight()) return false;
    // Carries the values read at the start, not fresh ones; rereading them here would hide the
    // very changes the arbitration has to notice. No explicit intent is claimed, since this is
    // background work.
    const ModelCommitRequest request{.profileID = profile->nativeSpaceID(),
                                     .affectedProfileIDs = {profile->nativeSpaceID()},
                                     .sourceProfileRevision = sourceRevision,
                                     .operationGeneration = generation,
                                     .expectedKnownIntentRevision = knownIntentRevision,
                                     .explicitIntentAuthority = std::nullopt,
                                     .retirementNativeIdentities = {}};
    try {
        return arbitration.commitMutationIfAuthorized(request, operation).has_value();
    } catch (...) {
        // An interruption must leave this function and not be mistaken for a refused commit. Other
        // exceptions are logged and become false, so one failed change does not end the caller's
        // loop.
        rethrowIfRuntimeInterruption(std::current_exception());
        log_.trace("restart-restore.commit-failed", {}, {{"reason", describeException(std::current_exception(), "unknown error")}}, log_.desktop());
        return false;
    }
}

// Enrolls matched windows that were hidden by their layer, one commit per window. It can be called
// again with the same matches: windows already in a profile are skipped, and those whose commit
// was refused get another try.
void LayoutManagerRestartRestore::enrollRestartRestoredMinimizedWindows(const std::vector<RestartRestorePass::Match>& matches) {
    std::vector<RestartRestorePass::Match> hidden;
    for (const auto& match : matches) {
        if (match.slot.wasHiddenByLayer) hidden.push_back(match);
    }
    const auto manager = manager_.lock();
    if (hidden.empty() || !manager) return;
    WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    DesktopProfileStore& profiles = *model.components().profileStore;
    const NativeSpaceSnapshot snapshot = profiles.spaceProvider().spaceSnapshot();
    // Gathered over every profile, initialised or not, so a window that already belongs to one
    // Desktop is not enrolled into a second. Windows without a native identity cannot be compared
    // and are left out.
    std::unordered_set<NativeWindowIdentity> tracked;
    for (const auto& [key, profile] : profiles.profilesBySpaceID()) {
        for (const auto& window : profile->allWindows()) {
            if (const auto identity = window->nativeWindowIdentity()) tracked.insert(*identity);
        }
    }
    const auto& placements = manager->placementMemory().windowPlacementStore();
    const WorkspaceStateStore& stateStore = *model.components().workspaceStateStore;

    for (const auto& [key, profile] : profiles.profilesBySpaceID()) {
        if (!profile->isInitialized()) continue;
        // The profile's Desktop must still be in the snapshot and open to management; otherwise
        // its windows wait for a later call.
        const auto space = std::ranges::find_if(snapshot.allSpaces, [&](const NativeSpaceInfo& info) { return info.key() == profile->nativeSpaceID(); });
        if (space == snapshot.allSpaces.end() || !manager->effectiveManagementAvailability(*space).isAvailable()) continue;
        // Grouped by process so that accessibility is asked once per process and Desktop. Matches
        // for windows 11 and 12 of process 500 and window 7 of process 620 give two queries, 500
        // with {11, 12} and 620 with {7}.
        std::map<std::int32_t, std::unordered_set<std::int64_t>> windowIDsByProcess;
        for (const auto& match : hidden) {
            if (match.slot.desktopKey == profile->nativeSpaceID()) windowIDsByProcess[match.pid].insert(match.windowID);
        }
        for (const auto& [pid, windowIDs] : windowIDsByProcess) {
            for (const auto& window : manager->collaborators().accessibility.minimizedWindows(pid, windowIDs)) {
                const auto identity = window->nativeWindowIdentity();
                if (!identity || tracked.contains(*identity)) continue;
                // The layer the profile itself remembers wins over placement memory. After it
                // comes the saved layer ID, and the first layer stands in when the saved placement
                // has no ID but is marked main. A saved ID that finds no layer does not fall
                // through to the first layer; the window is then skipped.
                std::shared_ptr<DesktopLayer> layer = profile->rememberedLayer(identity);
                if (!layer && placements) {
                    const auto previous = placements->previousLayer(*identity, profile->nativeSpaceID());
                    if (previous && previous->layerID) {
                        layer = profile->layerWithID(*previous->layerID);
                    } else if (previous && previous->isMain && !profile->layers().empty()) {
                        layer = profile->layers().front();
                    }
                }
                if (!layer) continue;
                std::optional<std::int64_t> workAreaID;
                if (placements) {
                    const auto saved = placements->previousPlacement(*identity, profile->nativeSpaceID(), SavedPlacementLayer::of(*layer));
                    // A saved work area counts only while the layer still has it, as the layout
                    // may have changed since it was saved.
                    if (saved && layer->workAreas().contains(saved->workAreaID)) workAreaID = saved->workAreaID;
                }
                // The first hit wins. With saved area 4 gone, selected area 2 present and primary
                // area 1 present, the window goes to 2, because the primary is looked at only
                // while nothing has been chosen.
                for (const std::int64_t fallback : {layer->selectedWorkAreaID(), layer->primaryWorkAreaID()}) {
                    if (!workAreaID && layer->workAreas().contains(fallback)) workAreaID = fallback;
                }
                if (!workAreaID) continue;
                // Each window has its own commit, so a refusal skips that window and leaves the
                // ones already enrolled in place.
                const bool committed = commitRestartRestoreMutation(
                    profile, [&] { stateStore.commitAssignment(window, *workAreaID, layer, profile, true); });
                if (!committed) continue;
                // Done only after a successful commit, as is the hidden mark below: the set stays
                // true to the model, and the lifecycle does not list a window that the model never
                // took in.
                tracked.insert(*identity);
                // Shown again when its layer becomes the active one.
                model.lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& lifecycle) {
                    lifecycle.layerHiddenTrackingIDs.insert(window->trackingID());
                });
            }
        }
    }
}

// Sorts each work area that holds a window whose order is still owed. Owed keys are added when a
// match is placed and dropped once the area is in order, so a refused commit is tried again by the
// next call, up to the last one made from the finish.
void LayoutManagerRestartRestore::restoreOwedRestartStackOrdersOnModelQueue() {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto& placements = manager->placementMemory().windowPlacementStore();
    if (!placements || stackOrdersOwed_.withLock([](const auto& owed) { return owed.empty(); })) return;
    const WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    const WorkspaceStateStore& stateStore = *model.components().workspaceStateStore;
    for (const auto& [key, profile] : model.components().profileStore->profilesBySpaceID()) {
        if (!profile->isInitialized()) continue;
        for (const auto& layer : profile->layers()) {
            for (const auto& [workAreaID, workArea] : layer->workAreas()) {
                // A copy of the stack. The keys, saved indexes and sort positions below all refer
                // to places in it, so they must be built in this same order.
                const auto stack = workArea->windows();
                std::vector<AutomaticWindowKey> keys;
                for (const auto& window : stack) keys.push_back({window->pid(), window->windowID()});
                // One owed window is enough to sort the whole area; areas without any are left
                // alone, which keeps later reordering by the user.
                const bool anyOwed = stackOrdersOwed_.withLock([&](const auto& owed) {
                    return std::ranges::any_of(keys, [&](const AutomaticWindowKey& key) { return key.windowID && owed.contains(key); });
                });
                if (!anyOwed) continue;
                // Runs parallel to the stack. An entry stays empty when the window has no
                // identity, no restart placement, or a saved placement in another work area, where
                // its index would say nothing about this stack.
                std::vector<std::optional<std::int64_t>> savedIndex;
                for (const auto& window : stack) {
                    std::optional<std::int64_t> index;
                    const auto identity = window->nativeWindowIdentity();
                    if (identity && placements->hasRestartPlacement(*identity)) {
                        const auto saved = placements->previousPlacement(*identity, profile->nativeSpaceID(), SavedPlacementLayer::of(*layer));
                        if (saved && saved->workAreaID == workArea->id()) index = saved->stackIndex;
                    }
                    savedIndex.push_back(index);
                }
                // Sorts positions, not windows. For a stack A, B, C, D with saved indexes none, 2,
                // none, 0 the result is {3, 1, 0, 2}, which reads D, B, A, C.
                std::vector<std::size_t> order(stack.size());
                std::iota(order.begin(), order.end(), std::size_t{0});
                // Saved positions first by saved index (ties keep their
                // current order), then the others as they are.
                std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
                    if (savedIndex[a].has_value() != savedIndex[b].has_value()) return savedIndex[a].has_value();
                    // Two windows without a saved index compare as equal here, and the stable sort
                    // then keeps them as they stand.
                    return savedIndex[a] && *savedIndex[a] < *savedIndex[b];
                });
                // Settles every window of the area, including those without a saved index, since
                // the order reached covers them too.
                const auto forgetOwed = [&] {
                    stackOrdersOwed_.withLock([&](auto& owed) {
                        for (const auto& key : keys) owed.erase(key);
                    });
                };
                // Sorted positions such as {0, 1, 2} mean that the stack is already right, so the
                // debt is cleared without a commit.
                if (std::ranges::is_sorted(order)) {
                    forgetOwed();
                    continue;
                }
                std::vector<Uuid> trackingIDs;
                for (const std::size_t position : order) trackingIDs.push_back(stack[position]->trackingID());
                // The keys are forgotten only if the commit went through; otherwise they stay
                // owed.
                if (commitRestartRestoreMutation(profile, [&] { stateStore.commitStackOrder(trackingIDs, workArea->id(), layer, profile); })) forgetOwed();
            }
        }
    }
}

// Ends the run, and the order matters: the last attempt at the stacks reads the restart
// placements, so they may be forgotten only afterwards.
void LayoutManagerRestartRestore::finishRestartRestoreOnModelQueue() {
    restoreOwedRestartStackOrdersOnModelQueue();
    // Orders still owed after that last attempt are given up, so later calls find nothing to sort.
    stackOrdersOwed_.withLock([](auto& owed) { owed.clear(); });
    // Set before the early return below, so the run counts as finished even when the manager or
    // the placement store is gone.
    finished_.withLock([](bool& finished) { finished = true; });
    const auto manager = manager_.lock();
    const auto placements = manager ? manager->placementMemory().windowPlacementStore() : nullptr;
    if (!placements) return;
    // Takes the enrolled identities out and leaves the set empty. The windows now in the profiles
    // are added to them, because a window may be in the model without having been recorded as
    // enrolled.
    auto identities = enrolled_.withLock([](auto& enrolled) { return std::exchange(enrolled, {}); });
    for (const auto& [key, profile] : manager->collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        for (const auto& window : profile->allWindows()) {
            if (const auto identity = window->nativeWindowIdentity()) identities.insert(*identity);
        }
    }
    for (const auto& identity : identities) placements->forgetRestartPlacement(identity);
}

}  // namespace corvane
