// Returning focus to a closed window's successor: the successor must still
// be the live, manageable window of that WorkArea; it is put into its
// WorkArea frame, focused and raised while the front windows of the other
// WorkAreas (the collateral windows) are kept in front, and the focus, the
// frontmost application and the front order of all of them are verified at
// the executor's deadlines. Unlike a WorkArea focus it always focuses,
// never corrects and never commits: the model is put back on every exit
// and the closure work commits the verified focus itself.

#include <algorithm>
#include <set>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Passed to restoreFrames by the rollback in executeWorkAreaReturnFocus, and used nowhere else
// here.
constexpr const char* kReturnFocusRollbackContext = "closure-successor-focus-rollback";

// The successor and the collateral windows pass the same test. isManageable is asked only for a
// window whose liveness is valid.
bool returnFocusIsLiveAndManageable(const std::shared_ptr<ManagedWindow>& window, WorkspaceFocusExecutionModel& model) {
    return model.liveness(*window) == WindowLiveness::valid && model.isManageable(window);
}

// The first window of each tracking id, in order.
WorkspaceFocusExecutor::Windows returnFocusFirstOfEach(const WorkspaceFocusExecutor::Windows& windows) {
    WorkspaceFocusExecutor::Windows kept;
    std::set<Uuid> seen;
    for (const auto& window : windows) {
        // insert reports false for an id already seen, so a later duplicate is dropped and the
        // first one keeps its place: ids A, B, A give A, B.
        if (seen.insert(window->trackingID()).second) kept.push_back(window);
    }
    return kept;
}

// The front list is a copy, so the caller's collateral list stays as it was. A window in both
// lists keeps its earlier place: front A, B joined with collateral B, C gives A, B, C.
WorkspaceFocusExecutor::Windows returnFocusJoined(WorkspaceFocusExecutor::Windows front, const WorkspaceFocusExecutor::Windows& collateral) {
    front.insert(front.end(), collateral.begin(), collateral.end());
    return returnFocusFirstOfEach(front);
}

bool returnFocusSameIdentity(const ManagedWindow& held, const ManagedWindow& window) { return held.nativeWindowIdentity() == window.nativeWindowIdentity(); }

}  // namespace

// The lease, the successor and the collateral windows are checked before anything is captured or
// changed, so a failure there leaves through no rollback. After that the work runs in two steps,
// focusReturnTarget and then verifyReturnFocus, and a throw from either one undoes both the model
// and the frame.
void WorkspaceFocusExecutor::executeWorkAreaReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                                        std::int64_t workAreaID, const Windows& collateralFrontWindows,
                                                        const Windows& prevalidatedCollateralFrontWindows, FocusTransitionID transactionID,
                                                        const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const {
    model.validateActiveSpaceLease(*profile, transactionID);
    const std::shared_ptr<WorkArea> workArea = returnFocusWorkArea(target, *profile, workAreaID, model);
    const ReturnFocusCollateral collateral =
        returnFocusCollateral(target, *profile, workAreaID, collateralFrontWindows, prevalidatedCollateralFrontWindows, model);

    model.updateFocusTransitionTarget(transactionID, *target);
    // Both captures must come before the try block, because focusReturnTarget applies the target's
    // frame. Only the target's frame is taken; the collateral windows are never given one here.
    const CapturedWindowFrames frames = model.captureFrames({target});
    const WorkspaceFocusExecutionSnapshot memento = model.captureFocusExecutionSnapshot(*profile);
    try {
        focusReturnTarget(target, profile, *workArea, collateral, transactionID, owner, model);
        verifyReturnFocus(target, profile, collateral, transactionID, model);
    } catch (...) {
        // The model goes back first because restoring the frames can throw: even when that is
        // refused, the model is already as it was before the focus.
        model.restoreFocusExecutionSnapshot(memento, *profile);
        try {
            model.withFocusTransitionCompensation(transactionID, owner, {profile->nativeSpaceID()},
                                                  [&] { model.restoreFrames(frames, kReturnFocusRollbackContext); });
        } catch (...) {
            // A refused rollback leaves the frame where the failed focus put it.
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        // The inner handler has ended by now, so this rethrows the failure of the focus or its
        // verification, not the one from the rollback.
        throw;
    }
    // On success only the model is put back. The window itself stays focused in its WorkArea
    // frame.
    model.restoreFocusExecutionSnapshot(memento, *profile);
}

// The successor must still be the live, manageable window of that stack
// (the same native window when it has one); nothing is touched otherwise.
std::shared_ptr<WorkArea> WorkspaceFocusExecutor::returnFocusWorkArea(const std::shared_ptr<ManagedWindow>& target, const DesktopProfile& profile,
                                                                      std::int64_t workAreaID, WorkspaceFocusExecutionModel& model) const {
    const auto& workAreas = profile.activeLayer()->workAreas();
    const auto found = workAreas.find(workAreaID);
    if (found == workAreas.end()) throw WindowClosureFailure(WindowClosureFailureCode::successorUnavailable);
    const auto stack = found->second->windows();
    const auto identity = target->nativeWindowIdentity();
    // The tracking id alone is enough only for a target without a native identity. If the target
    // is id T on native window N1 and the stack holds T on N2, nothing matches and the successor
    // is unavailable.
    const bool inStack = std::ranges::any_of(stack, [&](const auto& window) {
        return window->trackingID() == target->trackingID() && (!identity || window->nativeWindowIdentity() == identity);
    });
    // Stack membership is tested first, so liveness is not asked for a window that has already
    // left the WorkArea.
    if (!inStack || !returnFocusIsLiveAndManageable(target, model)) throw WindowClosureFailure(WindowClosureFailureCode::successorUnavailable);
    return found->second;
}

WorkspaceFocusExecutor::ReturnFocusCollateral WorkspaceFocusExecutor::returnFocusCollateral(const std::shared_ptr<ManagedWindow>& target,
                                                                                            const DesktopProfile& profile, std::int64_t workAreaID,
                                                                                            const Windows& collateralFrontWindows,
                                                                                            const Windows& prevalidatedCollateralFrontWindows,
                                                                                            WorkspaceFocusExecutionModel& model) const {
    // The two lists stay apart because collateralFrontRepairs judges them differently:
    // prevalidated windows on whichever Desktop holds them, placed ones on this Desktop only. A
    // window that fails a test here is left out without failing the focus, unlike the successor.
    ReturnFocusCollateral collateral;
    // Liveness asks the element for the window's own process and its role.
    for (const auto& window : prevalidatedCollateralFrontWindows) {
        if (window->trackingID() == target->trackingID() || !returnFocusIsLiveAndManageable(window, model)) continue;
        collateral.prevalidated.push_back(window);
    }
    for (const auto& window : collateralFrontWindows) {
        if (window->trackingID() == target->trackingID()) continue;
        const auto placement = model.activeLayerPlacement(window->trackingID(), profile);
        const auto* assigned = placement ? std::get_if<WindowPlacement::Assigned>(&placement->value) : nullptr;
        // Kept are windows assigned on this Desktop to another WorkArea. For a successor in
        // WorkArea 2, a window assigned to 2 is skipped, since the successor has to stand in front
        // there, while one assigned to 3 goes on to the liveness test. A window with no placement,
        // or one of another kind, is skipped too.
        if (!assigned || assigned->profileID != profile.nativeSpaceID() || assigned->workAreaID == workAreaID) continue;
        if (returnFocusIsLiveAndManageable(window, model)) collateral.placed.push_back(window);
    }
    return collateral;
}

void WorkspaceFocusExecutor::focusReturnTarget(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                               const WorkArea& workArea, const ReturnFocusCollateral& collateral, FocusTransitionID transactionID,
                                               const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const {
    const std::set<std::string> affected{profile->nativeSpaceID()};
    // applyActiveWindowOnly gets this callback for its writes, so that they run under the
    // transition's lease for this Desktop.
    model.applyActiveWindowOnly(workArea, target, *profile, transactionID,
                                [&](const std::function<void()>& write) { model.withFocusTransitionLease(transactionID, owner, affected, write); });

    // Taken after the frame was applied, so the front windows to preserve are worked out from the
    // state that left behind.
    const Snapshots snapshots = model.currentSnapshots();
    const auto frontmost = model.frontmostApplicationPID();
    // With the target's process already frontmost there is no activation to wait for. For a target
    // of pid 410, frontmost 410 gives applyingWindowFocus; frontmost 300, or none, gives
    // awaitingApplicationActivation.
    const FocusTransitionPhase phase =
        frontmost && *frontmost == target->pid() ? FocusTransitionPhase::applyingWindowFocus : FocusTransitionPhase::awaitingApplicationActivation;
    Windows all = collateral.prevalidated;
    all.insert(all.end(), collateral.placed.begin(), collateral.placed.end());
    // Both lists end with the same collateral windows and differ only in the last flag given to
    // frontWindowsToPreserve. The model's own windows come first, so they keep their order when a
    // collateral window repeats one of them.
    const WindowFocusPreservationPlan plan{
        .immediateFrontWindows = returnFocusJoined(
            model.frontWindowsToPreserve(target, *profile, snapshots, WindowFocusRestoration::onApplicationActivation, false), all),
        .activationFrontWindows = returnFocusJoined(
            model.frontWindowsToPreserve(target, *profile, snapshots, WindowFocusRestoration::onApplicationActivation, true), all),
    };
    // The target and plan are remembered and the phase is advanced before the focus is requested;
    // the request below uses the same plan.
    model.withFocusTransitionLease(transactionID, owner, affected,
                                   [&] { model.rememberFocusTarget(target, plan, WindowFocusRestoration::onApplicationActivation, transactionID); });
    model.advanceFocusTransition(transactionID, phase);
    // Stays false if the lease returns without running the request; the wait below is then skipped
    // and the focus fails at once. What focus returns is ignored, since the wait and
    // verifyReturnFocus decide the outcome.
    bool attempted = false;
    model.withFocusTransitionLease(transactionID, owner, affected, [&] {
        static_cast<void>(model.focus(target, plan, WindowFocusRestoration::onApplicationActivation, transactionID));
        attempted = true;
    });
    // Outside every lock.
    if (!attempted || !model.waitForFocusTransition(transactionID, kFocusRequestTimeout)) {
        // Gives the transition the chance to throw its own failure first; only if it still
        // validates is the focus reported as not verified.
        model.validateFocusTransition(transactionID);
        throw WindowClosureFailure(WindowClosureFailureCode::focusNotVerified);
    }
}

void WorkspaceFocusExecutor::verifyReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                               const ReturnFocusCollateral& collateral, FocusTransitionID transactionID,
                                               WorkspaceFocusExecutionModel& model) const {
    model.validateActiveSpaceLease(*profile, transactionID);
    model.advanceFocusTransition(transactionID, FocusTransitionPhase::verifying);
    const auto focused = model.focusedWindow();
    if (!focused) throw WindowClosureFailure(WindowClosureFailureCode::focusNotVerified);
    // A native identity decides by itself when the target has one. Without it the model compares
    // the observed window with the target, using fresh snapshots.
    const auto identity = target->nativeWindowIdentity();
    const bool isTarget = identity ? focused->nativeWindowIdentity() == identity
                                   : model.isObservedFocusedWindow(focused, target, *profile, model.currentSnapshots());
    if (!isTarget) throw WindowClosureFailure(WindowClosureFailureCode::focusNotVerified);
    const auto frontmost = model.frontmostApplicationPID();
    if (!frontmost || *frontmost != target->pid()) throw WindowClosureFailure(WindowClosureFailureCode::frontmostProcessMismatch);
    // Reached only once the focused window is known to be the target, so another window's metadata
    // can't be written onto it.
    target->refreshMetadata(*focused);
    const FocusZOrderDelta delta =
        model.awaitFocusZOrderConvergence(target, *profile, WindowFocusRestoration::onApplicationActivation, transactionID, pacing_);

    // The collateral windows get the same deadlines, each wait outside every lock.
    Windows remaining;
    if (pacing_.deadlines.empty()) {
        remaining = collateralFrontRepairs(*profile, collateral, model);
    } else {
        // The clock starts after the wait for the target's own order, so that wait uses up none of
        // the collateral windows' time.
        const double start = pacing_.uptimeProvider();
        remaining = collateralFrontRepairs(*profile, collateral, model);
        for (const double deadline : pacing_.deadlines) {
            if (remaining.empty()) break;
            // Deadlines count from start, not from the previous check. With deadlines 0.1 and 0.3,
            // a first check that ends at 0.04 waits 0.06, and a second that ends at 0.12 waits
            // 0.18. A deadline already passed brings no wait but still one more check.
            const double wait = deadline - (pacing_.uptimeProvider() - start);
            if (wait > 0) pacing_.waiter(wait);
            // The active Desktop may have changed during the wait, so the lease is validated again
            // before the windows are judged.
            model.validateActiveSpaceLease(*profile, transactionID);
            remaining = collateralFrontRepairs(*profile, collateral, model);
        }
    }
    const AppLog& log = model.log();
    log.trace("focus.closure-collateral.verify", transactionID.rawValue,
              {{"remainingFrontRepairs", std::to_string(remaining.size())},
               {"targetPID", std::to_string(target->pid())},
               {"trackingID", target->trackingID().uuidString()}},
              log.desktop());
    // Thrown only after the trace, so a failed order is logged as well. Without deadlines the
    // order is checked once and logged but never fails the focus.
    if (!pacing_.deadlines.empty() && (!delta.converged() || !remaining.empty())) throw WindowClosureFailure(WindowClosureFailureCode::zOrderNotVerified);
}

// A prevalidated window is in front when exactly one Desktop holds it (as
// the same native window) and it needs no restoration there; a placed one
// when it is a visible position of its WorkArea here and stands in front.
WorkspaceFocusExecutor::Windows WorkspaceFocusExecutor::collateralFrontRepairs(const DesktopProfile& profile, const ReturnFocusCollateral& collateral,
                                                                               WorkspaceFocusExecutionModel& model) const {
    // One set of snapshots serves the whole pass, so all windows are judged against the same
    // state; each new call takes fresh ones.
    const Snapshots snapshots = model.currentSnapshots();
    const auto profiles = model.desktopProfiles();
    // Windows are only collected here, not moved. An empty result means that every collateral
    // window stands in front.
    Windows repairs;
    for (const auto& window : collateral.prevalidated) {
        std::shared_ptr<DesktopProfile> holder;
        int holders = 0;
        for (const auto& candidate : profiles) {
            const auto registry = candidate->activeLayer()->runtimeWindowRegistry();
            const auto held = registry ? registry->runtimeWindow(window->trackingID()) : nullptr;
            if (!held || !returnFocusSameIdentity(*held, *window)) continue;
            ++holders;
            holder = candidate;
        }
        // Zero holders or two both count as a repair. The count is tested first, which also keeps
        // holder from being dereferenced while it is null.
        if (holders != 1 || model.targetFrontWindowNeedsRestoration(window, *holder, snapshots)) repairs.push_back(window);
    }
    for (const auto& window : collateral.placed) {
        const auto location = model.workAreaLocation(*window, profile, snapshots);
        if (!location) {
            repairs.push_back(window);
            continue;
        }
        const auto visible = model.currentDesktopWindowIndices(*location->workArea, profile, snapshots);
        const bool shown = std::ranges::find(visible, location->index) != visible.end();
        // A window at index 2 while only 0 and 1 are visible is a repair at once; the front order
        // is asked about only for a window that is shown.
        if (!shown || model.frontWindowNeedsRestoration(window, *location->workArea, visible, snapshots)) repairs.push_back(window);
    }
    return repairs;
}

}  // namespace corvane
