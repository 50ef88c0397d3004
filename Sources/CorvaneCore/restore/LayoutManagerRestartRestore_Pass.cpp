// One pass of the run applied to the model: the held applications, the
// moves between Desktops, and the restart placements of the matched windows,
// which enrollment, Desktop initialisation and the layer hiding then follow.

#include <string>

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Does nothing when no update handler is installed.
void LayoutManagerRestartRestore::requestWindowServerUpdate() const {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (const auto handler = manager->collaborators().runtime->automaticUpdateRequestHandler()) handler(WorkspaceEventKind::windowServer);
}

// Applies a pass in a fixed order: held applications, moves, then placement on the model queue. An
// update is requested only if one of these changed something, so a repeated identical pass causes
// no extra work.
void LayoutManagerRestartRestore::applyRestartRestorePass(const RestartRestorePass& pass) {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (!manager->placementMemory().windowPlacementStore() || !journalIsEnabled()) {
        // Switched off: everything the restore held is let go at once.
        const bool wasHolding = heldBundles_.withLock([](auto& held) { return !std::exchange(held, {}).empty(); });
        stackOrdersOwed_.withLock([](auto& owed) { owed.clear(); });
        const bool wasMoving = moves_.withLock([](RestartRestoreMoveState& moves) { return !std::exchange(moves.pending, {}).empty(); });
        // Raised here too, since anything waiting for the first pass would otherwise wait for good
        // while the restore is off.
        firstPassApplied_.withLock([](bool& applied) { applied = true; });
        if (wasHolding || wasMoving) requestWindowServerUpdate();
        // The restart placements still stop steering windows once the run closed.
        if (pass.isClosed) scheduleFinish();
        return;
    }
    // Stores the new set and compares it with the one it replaced.
    const bool heldChanged = heldBundles_.withLock([&](auto& held) { return std::exchange(held, pass.heldBundles) != pass.heldBundles; });
    // Copied before the moves, which rewrite the pending set, so that the two states can be
    // compared afterwards.
    const auto pendingBefore = moves_.withLock([](const RestartRestoreMoveState& moves) { return moves.pending; });
    const auto moved = performRestartRestoreMoves(pass);
    // Must follow the moves: raised earlier, it would let the first pass move windows during
    // launch.
    firstPassApplied_.withLock([](bool& applied) { applied = true; });
    const bool pendingChanged = moves_.withLock([&](const RestartRestoreMoveState& moves) { return moves.pending != pendingBefore; });

    std::vector<RestartRestorePass::Match> placing;
    // A window still waiting for its move is not placed yet; it comes in through the moved list
    // once a move succeeds.
    for (const auto& match : pass.matches) {
        if (!match.needsMove) placing.push_back(match);
    }
    placing.insert(placing.end(), moved.begin(), moved.end());
    const bool placementChanged = manager->collaborators().runtime->queue()->syncResult([&] { return placeMatchesOnModelQueue(placing); });

    if (heldChanged || placementChanged || pendingChanged) {
        requestWindowServerUpdate();
        manager->layers().scheduleLayerHidingReconciliation(kLayerHidingDelay);
    }
    if (pass.isClosed) scheduleFinish();
}

// The finish is delayed and runs on the model queue, leaving the placements in force for a while
// after the run closes. The weak reference lets it lapse if this object is gone by then.
void LayoutManagerRestartRestore::scheduleFinish() {
    const auto manager = manager_.lock();
    if (!manager) return;
    std::weak_ptr<LayoutManagerRestartRestore> weakSelf = weak_from_this();
    manager->collaborators().runtime->queue()->asyncAfter(kFinishDelay, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->finishRestartRestoreOnModelQueue();
    });
}

// Runs on the model queue and needs an existing placement store, which applyRestartRestorePass
// checks first. Returns whether the store took at least one new placement.
bool LayoutManagerRestartRestore::placeMatchesOnModelQueue(const std::vector<RestartRestorePass::Match>& matches) {
    const auto manager = manager_.lock();
    if (!manager) return false;
    WindowPlacementStore& store = *manager->placementMemory().windowPlacementStore();
    const std::set<std::string> initialized = initializedDesktopIDsOnModelQueue();
    std::set<std::string> hiddenKeys;
    bool changed = false;
    for (const auto& match : matches) {
        // Without a process identity, for example when the process has ended, the window cannot be
        // named reliably and is skipped.
        const auto process = restartRestoreProcessIdentity(match.pid);
        if (!process) continue;
        // A placement the store turns down is not new: it adds no recovery window or stack debt
        // and does not count as a change.
        if (!store.noteRestartPlacement(match.slot, NativeWindowIdentity{*process, match.windowID})) continue;
        const AutomaticWindowKey key{match.pid, match.windowID};
        manager->initializationRecoveryWindows().withLock([&](auto& recovery) { recovery[match.slot.desktopKey].insert(key); });
        stackOrdersOwed_.withLock([&](auto& owed) { owed.insert(key); });
        // A Desktop not initialised yet takes the window in as hidden by its
        // layer when it initialises; an initialised one gets it enrolled below.
        if (match.slot.wasHiddenByLayer && !initialized.contains(match.slot.desktopKey)) {
            // The key is process and window ID joined by a colon, so window 88 of process 512
            // becomes "512:88".
            hiddenKeys.insert(std::to_string(match.pid) + ":" + std::to_string(match.windowID));
        }
        changed = true;
    }
    if (!hiddenKeys.empty()) manager->collaborators().runtime->addSavedHiddenWindowKeys(hiddenKeys);
    // Gets the full list, including matches the store turned down above, so earlier refused
    // enrollments are retried. It comes before the stack orders so that windows enrolled now are
    // sorted with the others.
    enrollRestartRestoredMinimizedWindows(matches);
    restoreOwedRestartStackOrdersOnModelQueue();
    return changed;
}

}  // namespace corvane
