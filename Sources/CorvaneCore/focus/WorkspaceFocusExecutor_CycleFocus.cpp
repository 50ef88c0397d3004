// Cycling focus within a WorkArea's stack: one model transaction around
// one focus execution, like focusing a WorkArea, but the target is the
// next or previous window that can really be focused now (or the one the
// caller names), starting from the window the system shows as focused.
// The stack's order never changes. A window that layer hiding parked is
// brought back first; its cover lifts once the cycle ended, whichever way.

#include <algorithm>

#include "CorvaneCore/focus/StackCycler.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

// The stack as the WorkArea's registry holds it, or its own without one.
std::vector<std::shared_ptr<ManagedWindow>> stackCycleRegistryStack(const WorkArea& workArea, std::int64_t workAreaID) {
    // The registry's list wins whenever the WorkArea has one, since it is looked up by workAreaID
    // and not through the WorkArea's own window list.
    const auto registry = workArea.registry();
    return registry ? registry->windows(workAreaID) : workArea.windows();
}

// Takes the index from the same holder that stackCycleRegistryStack takes the windows from. An
// index from one holder applied to the stack of the other could name a different window.
int stackCycleFocusedIndex(const WorkArea& workArea, std::int64_t workAreaID) {
    const auto registry = workArea.registry();
    return registry ? registry->focusedIndex(workAreaID) : workArea.focusedIndex();
}

// Visible and parked positions together, ascending, each once.
std::vector<int> stackCycleCandidates(std::vector<int> visible, const std::vector<int>& parked) {
    // The visible list arrives by value, so appending to it leaves the caller's data alone. For
    // visible {0, 2} and parked {1, 2} this gives {0, 2, 1, 2}.
    visible.insert(visible.end(), parked.begin(), parked.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first: {0, 1, 2, 2}
    // then shrinks to {0, 1, 2}.
    std::ranges::sort(visible);
    visible.erase(std::unique(visible.begin(), visible.end()), visible.end());
    return visible;
}

// Lifts a started parked restore's cover exactly once, however the cycle ends.
class StackCycleParkedRestore {
public:
    // Keeps a reference, so the model must outlive the guard. Constructing it does nothing to the
    // model yet.
    explicit StackCycleParkedRestore(WorkspaceFocusExecutionModel& model) : model_(model) {}
    // A copy would carry started_ with it, and both destructors would then finish the same
    // restore.
    StackCycleParkedRestore(const StackCycleParkedRestore&) = delete;
    StackCycleParkedRestore& operator=(const StackCycleParkedRestore&) = delete;
    ~StackCycleParkedRestore() {
        // A cycle whose target was not parked, or whose lease was refused before its body ran, has
        // nothing to finish.
        if (!started_) return;
        // The destructor may run while another exception unwinds the stack, and an exception
        // leaving a destructor ends the process.
        try {
            model_.finishParkedStackWindowRestore();
        } catch (...) {
            // The cover is the overlay's; a failure to lift it must not replace the cycle's outcome.
        }
    }
    // Must be called before the restore itself, so that a restore that throws halfway is still
    // finished by the destructor.
    void markStarted() { started_ = true; }

private:
    WorkspaceFocusExecutionModel& model_;
    bool started_ = false;
};

}  // namespace

// Runs in a fixed order: lease check, memento, choice of target, optional unparking, placing and
// focusing, commit. Each failure after the memento leaves by an exception with the model state put
// back, by this method or by placeAndFocusWindow and commitWindowFocus. An empty candidate list is
// no error and returns a result with a null window.
StackCycleFocusResult WorkspaceFocusExecutor::cycleFocus(std::int64_t workAreaID, StackCycleDirection direction,
                                                         const std::optional<Uuid>& targetTrackingID, const std::shared_ptr<DesktopProfile>& profile,
                                                         FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                         WorkspaceFocusExecutionModel& model) const {
    // May throw for a lost lease or an unknown WorkArea. That is fine ahead of the memento,
    // because nothing has been changed yet.
    const std::shared_ptr<WorkArea> workArea = leasedActiveWorkArea(workAreaID, *profile, transactionID, model);

    // Taken before adoptObservedFocus, which already writes to the model. A later memento would
    // keep the adopted focus after a failed cycle.
    const WorkspaceFocusExecutionSnapshot memento = model.captureFocusExecutionSnapshot(*profile);
    const auto restoreMemento = [&] { model.restoreFocusExecutionSnapshot(memento, *profile); };
    Snapshots snapshots;
    std::vector<int> candidates;
    std::vector<int> parked;
    int position = 0;
    try {
        // Comes before the choice of target because it can move the stored focused index, from
        // which next and previous are counted.
        adoptObservedFocus(workAreaID, profile, model);
        snapshots = model.currentSnapshots();
        model.refreshCanonicalRuntimeWrappers(profile, snapshots, transactionID);
        model.reconcileTrackedWindows(profile, snapshots);
        // Kept in its own list as well as merged into the candidates, because the chosen position
        // is later looked up here to decide whether the window must be unparked.
        parked = model.parkedStackIndices(*workArea, *profile);
        candidates = stackCycleCandidates(model.currentDesktopWindowIndices(*workArea, *profile, snapshots), parked);
        if (candidates.empty()) {
            // The adopted focus is undone here too: a cycle that finds nothing to focus leaves the
            // model as it was.
            restoreMemento();
            return {"Desktop " + std::to_string(profile->id()) + ", WorkArea " + std::to_string(workAreaID) +
                        " has no windows visible on the current Desktop. Stack has " + std::to_string(workArea->windows().size()) + " saved window(s).",
                    nullptr};
        }
        // Inside the try because a vanished target window or a diverged stack throws, and the
        // memento must then go back.
        position = chooseStackCycleTarget(workAreaID, *workArea, direction, targetTrackingID, candidates);
    } catch (...) {
        restoreMemento();
        throw;
    }
    // Read from the same source that chooseStackCycleTarget checked the position against.
    // WorkArea::windows() could number the windows differently when a registry exists.
    const std::shared_ptr<ManagedWindow> target = stackCycleRegistryStack(*workArea, workAreaID).at(static_cast<std::size_t>(position));

    // The chip is marked at once; the focus follows.
    model.updateFocusTransitionTarget(transactionID, *target);
    // The answer is dropped on purpose: the cycle goes on whether or not the intent was shown.
    static_cast<void>(model.publishFocusVisualIntent(
        FocusVisualIntentTarget{FocusVisualIntentTarget::StackHUD{.workAreaID = workAreaID, .trackingID = target->trackingID()}}, *profile, transactionID));

    // Declared outside the branch below so that it lives to the end of the method. The cover
    // therefore stays through placing, focusing and commit, and is lifted on return as well as on
    // a throw.
    StackCycleParkedRestore parkedRestore(model);
    if (std::ranges::find(parked, position) != parked.end()) {
        bool restored = false;
        try {
            model.withFocusTransitionLease(transactionID, owner, {profile->nativeSpaceID()}, [&] {
                // Set inside the lease body: if the lease is refused, the body does not run and no
                // restore counts as started.
                parkedRestore.markStarted();
                restored = model.restoreParkedStackWindow(target, workArea, *profile);
            });
        } catch (...) {
            // Runs before the guard's destructor, so the model state is back before the cover is
            // lifted.
            restoreMemento();
            throw;
        }
        // The earlier snapshots predate the window's return. Placing and commit below must judge
        // it by where it is now.
        if (restored) snapshots = model.currentSnapshots();
    }

    // Captured after the unparking, so a rollback returns the window to its restored frame and not
    // to its parked one.
    const CapturedWindowFrames frames = model.captureFrames({target});
    // Needs no catch here: on failure it restores the memento itself and leaves by an exception,
    // so the commit below is reached only after a verified focus.
    placeAndFocusWindow(target, *workArea, profile, memento, frames, snapshots,
                        {.context = "cycle WorkArea " + std::to_string(workAreaID),
                         .restoration = WindowFocusRestoration::onApplicationActivation,
                         .presentationKind = FocusPresentationKind::stackCycle,
                         .rollback = {.frames = "stack focus rollback", .reconciliation = "stack-cycle"}},
                        transactionID, owner, model);
    // Throws when the commit is rejected, again with the memento restored. The trace and the
    // result text therefore describe an accepted focus.
    const CommittedWindowFocus committed =
        commitWindowFocus(target, profile, memento, snapshots, FocusPresentationKind::stackCycle, transactionID, owner, model);
    const AppLog& log = model.log();
    log.trace("model.focus.committed", transactionID.rawValue,
              {{"cause", "stack-cycle"},
               {"commitOutcome", std::string(caseName(committed.outcome))},
               {"trackingID", target->trackingID().uuidString()},
               {"workArea", std::to_string(committed.location.workAreaID)}},
              log.desktop());
    return {"Focused " + shownName(*target) + " in Desktop " + std::to_string(profile->id()) + ", WorkArea " + std::to_string(workAreaID) + ".", target};
}

// The cycle starts from the window that really has focus, not from what
// the model last stored; nothing of this is published on its own.
void WorkspaceFocusExecutor::adoptObservedFocus(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                WorkspaceFocusExecutionModel& model) const {
    const auto location = model.focusedWindowLocation(*profile);
    if (!location) {
        // No focused window was located, so the stored focus is cleared instead of kept as a stale
        // starting point.
        model.commitAcceptedFocusClearUnpublished(profile);
        return;
    }
    const auto stack = location->workArea->windows();
    // The location and the stack are separate reads and may disagree. A negative index or one past
    // the end leaves the model unchanged, and the cycle starts from the stored index.
    if (location->index < 0 || static_cast<std::size_t>(location->index) >= stack.size()) return;
    const bool changed = model.commitFocusUnpublished(*stack[static_cast<std::size_t>(location->index)], location->workAreaID, profile);
    // The focused index moves only for the WorkArea being cycled. If the focus is in WorkArea 2
    // while WorkArea 1 is cycled, the index of 1 stays where it was.
    if (!changed || location->workAreaID != workAreaID) return;
    if (const auto registry = location->workArea->registry()) registry->setFocusedIndex(location->index, workAreaID);
}

// Returns a position in the stack, not in the candidate list. A window named by the caller takes
// precedence, and direction is then ignored.
int WorkspaceFocusExecutor::chooseStackCycleTarget(std::int64_t workAreaID, const WorkArea& workArea, StackCycleDirection direction,
                                                   const std::optional<Uuid>& targetTrackingID, const std::vector<int>& candidates) const {
    const auto stack = stackCycleRegistryStack(workArea, workAreaID);
    int position = 0;
    if (targetTrackingID) {
        const auto window = std::ranges::find_if(stack, [&](const auto& candidate) { return candidate->trackingID() == *targetTrackingID; });
        // For an unknown ID this equals the stack size. The first test below rejects that value
        // before it can be used.
        position = static_cast<int>(window - stack.begin());
        // Being in the stack is not enough. With candidates {0, 1, 3}, a named window at position
        // 2 is still tracked but cannot be focused now, so the cycle fails instead of silently
        // picking a neighbour.
        if (window == stack.end() || std::ranges::find(candidates, position) == candidates.end()) {
            throw WindowError::ambiguousFocusedWindow("selected HUD window is no longer available");
        }
    } else {
        const int current = stackCycleFocusedIndex(workArea, workAreaID);
        position = direction == StackCycleDirection::next ? StackCycler::nextIndex(current, candidates) : StackCycler::previousIndex(current, candidates);
    }
    // Candidates come from the model and the stack from the registry, so a position can be out of
    // range if the two disagree. With three windows, 3 and -1 are both refused before anything
    // indexes with them.
    if (position < 0 || static_cast<std::size_t>(position) >= stack.size()) throw WindowError::ambiguousFocusedWindow("registry stack diverged");
    return position;
}

}  // namespace corvane
