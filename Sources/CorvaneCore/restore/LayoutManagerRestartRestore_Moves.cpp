// Moves of matched windows back to their saved Desktops, careful not to
// fight the user: at most 2.0 s of moves per pass, nothing while the user
// works (paused management, a command running, typing in the window's
// application), two attempts per window, and no more moves at all after
// three failures in a row. Focus goes back to the Desktop the user is on
// when a moved window was the one they had focused.

#include <string>

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/restore/RestartRestoreWindowMoving.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// The result points into the snapshot passed in, so it is valid only as long as that snapshot
// lives and is unchanged. A key that matches no Space gives null.
const NativeSpaceInfo* restartMoveSpace(const NativeSpaceSnapshot& snapshot, const std::string& key) {
    for (const auto& space : snapshot.allSpaces) {
        if (space.key() == key) return &space;
    }
    return nullptr;
}

}  // namespace

// Answers whether moves must wait. Its flag is raised by applyRestartRestorePass after the moves
// step, so during the first pass this is true and eligible windows are deferred, not moved.
bool LayoutManagerRestartRestore::movesAreBusy() const {
    // Start-up waits for the first pass on the main thread: a move there
    // would hold up the whole launch.
    if (!firstPassApplied_.snapshot()) return true;
    // Later passes may also arrive on the main thread, and a move would block it just the same.
    if (runtime_.isMainThread()) return true;
    const auto manager = manager_.lock();
    // Without a manager the state cannot be read, and the cautious answer is busy.
    if (!manager) return true;
    if (const auto& state = manager->collaborators().managementState; state && (state->isUserPaused() || state->currentSafetyPauseReason())) return true;
    return !manager->collaborators().operations.stateSnapshot().activeExplicitOperations.empty();
}

// Tries the matches that need a move and returns those that succeeded, rewritten as already in
// place so that the caller can place them with the rest. Windows that should be tried again are
// left in the pending set. It makes a synchronous call to the model queue, so the caller runs it
// before entering that queue.
std::vector<RestartRestorePass::Match> LayoutManagerRestartRestore::performRestartRestoreMoves(const RestartRestorePass& pass) {
    std::vector<RestartRestorePass::Match> candidates;
    for (const auto& match : pass.matches) {
        if (match.needsMove) candidates.push_back(match);
    }
    const auto mover = spaceMover_.snapshot();
    const auto manager = manager_.lock();
    // With nothing to move or no means to do it, the pending set is emptied, or windows would seem
    // to be awaiting a move that will not come.
    if (!manager || !mover || !mover->canMove() || candidates.empty()) {
        moves_.withLock([](RestartRestoreMoveState& moves) { moves.pending.clear(); });
        return {};
    }

    const WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    // Spaces and tracked windows are read in one visit to the model queue so that they describe
    // the same moment. The moves themselves run after it, without occupying that queue.
    auto [snapshot, tracked] = model.queue()->syncResult([&] {
        std::set<AutomaticWindowKey> keys;
        for (const auto& [key, profile] : model.components().profileStore->profilesBySpaceID()) {
            for (const auto& window : profile->allWindows()) keys.insert({window->pid(), window->windowID()});
        }
        return std::pair{model.components().profileStore->spaceProvider().spaceSnapshot(), std::move(keys)};
    });
    // Busy state, frontmost application and idle time are read once for the whole pass; only the
    // elapsed time is read again for each window.
    const bool busy = movesAreBusy();
    AccessibilityWindowController& accessibility = manager->collaborators().accessibility;
    const auto& frontmostProvider = accessibility.frontmostApplicationProvider();
    const std::optional<std::int32_t> frontmost = frontmostProvider ? frontmostProvider() : std::nullopt;
    const double idle = restartRestoreInputIdleTime();
    const double start = runtime_.uptime();
    const DesktopManagementStore* managementStore = manager->collaborators().managementStore.get();
    // A Desktop without a management key has no stored mode: managed.
    const auto isManaged = [&](const NativeSpaceInfo& space) {
        const auto key = space.desktopManagementKey();
        return managementStore == nullptr || !key || managementStore->mode(*key) == DesktopManagementMode::managed;
    };

    std::set<AutomaticWindowKey> deferred;
    std::vector<RestartRestorePass::Match> moved;
    std::optional<std::int32_t> refocusPID;
    for (const auto& candidate : candidates) {
        const AutomaticWindowKey key{candidate.pid, candidate.windowID};
        // A tracked window is the model's: the restore never moves it.
        if (tracked.contains(key)) continue;
        const NativeSpaceInfo* destination = restartMoveSpace(snapshot, candidate.slot.desktopKey);
        // Both ends must be known Desktops. An absent current Desktop means that the window's
        // place is unknown or spread over several, and a full-screen Space is neither left nor
        // entered.
        if (destination == nullptr || !destination->kind.isDesktop() || !candidate.currentDesktopKey) continue;
        const NativeSpaceInfo* source = restartMoveSpace(snapshot, *candidate.currentDesktopKey);
        if (source == nullptr || !source->kind.isDesktop()) continue;
        // A Desktop the user has taken out of management neither gives up nor receives windows.
        if (!isManaged(*destination) || !isManaged(*source)) continue;
        // A window without an entry has had no attempt yet. With a limit of two, a count of 1
        // still passes and a count of 2 does not; once moves are disabled no window passes.
        const bool mayTry = moves_.withLock([&](const RestartRestoreMoveState& moves) {
            const auto attempts = moves.attempts.find(key);
            return !moves.isDisabled && (attempts == moves.attempts.end() || attempts->second < kMaximumMoveAttempts);
        });
        if (!mayTry) continue;
        const bool userIsTyping = frontmost == candidate.pid && idle < kIdleForMoves;
        // The budget is checked before a move starts, not during it: one begun at 1.9 s that takes
        // 0.5 s is completed, and the next candidate waits.
        if (runtime_.uptime() - start > kMoveBudget || busy || userIsTyping) {
            // A closed pass has no successor to pick the window up, so nothing is deferred from
            // it.
            if (!pass.isClosed) deferred.insert(key);
            continue;
        }
        // Marked before the move begins, so that other readers of the move state already see the
        // window as pending while it is under way.
        moves_.withLock([&](RestartRestoreMoveState& moves) { moves.pending.insert(key); });
        // Read before the move, which may itself change the focus. If no focused window is
        // reported, the moved one is later assumed to have had it.
        std::optional<std::int64_t> focusedNumber;
        if (frontmost == candidate.pid) {
            if (const auto focused = accessibility.focusedWindow(candidate.pid)) focusedNumber = focused->windowID();
        }

        const bool succeeded = mover->move(candidate.windowID, destination->id64, {destination->id64, destination->managedSpaceID});

        // Counts and the disabling decision change under one lock. A success resets the failure
        // streak, so fail, fail, success, fail leaves it at 1, while the attempts per window keep
        // adding up. The streak lives in the shared state and so carries over from pass to pass.
        const auto [attempt, disabled] = moves_.withLock([&](RestartRestoreMoveState& moves) {
            const int count = ++moves.attempts[key];
            if (succeeded) {
                moves.consecutiveFailures = 0;
                ++moves.moved;
            } else {
                ++moves.consecutiveFailures;
                ++moves.failed;
                if (moves.consecutiveFailures >= kFailuresBeforeDisabling) moves.isDisabled = true;
            }
            return std::pair{count, moves.isDisabled};
        });
        log_.trace(succeeded ? "restart-restore.moved" : "restart-restore.move-failed", {},
                   {{"targetDesktop", std::to_string(destination->desktopIndex)}, {"attempt", std::to_string(attempt)}}, log_.desktop());
        if (!succeeded) {
            // Only a first failure earns a retry; a second has used up the attempts, and after
            // disabling a retry could not happen.
            if (attempt <= 1 && !pass.isClosed && !disabled) deferred.insert(key);
            continue;
        }
        // Now stands on the slot's Desktop, so it no longer asks for a move.
        moved.push_back({.slot = candidate.slot,
                         .windowID = candidate.windowID,
                         .pid = candidate.pid,
                         .needsMove = false,
                         .currentDesktopKey = candidate.slot.desktopKey});
        if (frontmost == candidate.pid && (!focusedNumber || *focusedNumber == candidate.windowID)) refocusPID = candidate.pid;
    }
    // Replaces the whole set, which also drops the marks of windows that were moved or given up.
    // Once moves are disabled it is left empty.
    moves_.withLock([&](RestartRestoreMoveState& moves) { moves.pending = moves.isDisabled ? std::set<AutomaticWindowKey>{} : deferred; });
    // Asked for once after the last move, not per window, so focus does not jump about between
    // moves.
    if (refocusPID) scheduleRefocus(*refocusPID);
    return moved;
}

// Runs the installed refocus callback at once if there is one; otherwise the check waits for the
// delay. The weak reference keeps the queued work from prolonging this object's life.
void LayoutManagerRestartRestore::scheduleRefocus(std::int32_t pid) {
    if (const auto refocus = refocus_.snapshot()) {
        refocus();
        return;
    }
    std::weak_ptr<LayoutManagerRestartRestore> weakSelf = weak_from_this();
    refocusQueue_->asyncAfter(kRefocusDelay, [weakSelf, pid] {
        if (const auto self = weakSelf.lock()) self->refocusIfStillIdle(pid);
    });
}

// Checks everything afresh, because the user may have switched application, started a command or
// begun typing during the delay. In each of these cases the focus is left where it is.
void LayoutManagerRestartRestore::refocusIfStillIdle(std::int32_t pid) {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto& frontmostProvider = manager->collaborators().accessibility.frontmostApplicationProvider();
    if (!frontmostProvider || frontmostProvider() != pid) return;
    if (!manager->collaborators().operations.stateSnapshot().activeExplicitOperations.empty()) return;
    if (restartRestoreInputIdleTime() < kIdleForMoves) return;
    const WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    // The selected Desktop is looked up on the model queue, and the visit is made only after that
    // call has returned. Without a selected Space or an initialised profile there is nothing to
    // visit.
    const bool initialized = model.queue()->syncResult([&] {
        DesktopProfileStore& profiles = *model.components().profileStore;
        const auto selected = profiles.spaceProvider().spaceSnapshot().selectedSpace;
        if (!selected) return false;
        const auto profile = profiles.profile(*selected);
        return profile && profile->isInitialized();
    });
    if (!initialized) return;
    try {
        manager->spaceChanges().visitActiveDesktopProfile(std::nullopt);
    } catch (...) {
        // The visit is a courtesy; whatever stopped it leaves focus as it is.
        rethrowIfRuntimeInterruption(std::current_exception());
    }
}

}  // namespace corvane
