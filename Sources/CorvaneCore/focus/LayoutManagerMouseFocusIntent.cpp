/*
 * Turns a press on another process's window into the model's focus, and answers whether the user's
 * latest input chose a window other than a given target. A press is matched to a window in the
 * current snapshots and stored with its process instance. Reconciling first verifies the click on
 * the caller's queue, then enters an explicit operation, opens a focus transition and repeats the
 * checks on the model queue before it commits. The click is consumed here only after an accepted
 * commit. One that was consumed earlier is judged by the model's present focus instead.
 */
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"

#include <algorithm>
#include <charconv>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/VerifiedFocusCommitOutcome.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// Mouse focus intent: a click on another application's window becomes the
// model's focus as a user command (one explicit operation, one focus
// transition), but only once the system confirms that the clicked window
// holds focus and its process is frontmost.

namespace corvane {
namespace {

// The age in milliseconds in its shortest exact decimal form, never negative.
std::string mouseIntentEventAge(double now, double observedAtUptime) {
    // The buffer exceeds the longest shortest-form double, so the error code needs no test.
    // Pressed at 12.25 and read at 12.5, the age is written as 250; a press stamped later than now
    // gives 0.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::max(0.0, (now - observedAtUptime) * 1000.0));
    return std::string(buffer, written.ptr);
}

TraceDetails mouseIntentDetails(const MouseFocusIntentEvidence& evidence, std::optional<double> now) {
    TraceDetails details;
    // Without a time the age is left out entirely, so no misleading zero is logged.
    if (now) details.emplace("eventAgeMs", mouseIntentEventAge(*now, evidence.observedAtUptime));
    details.emplace("pid", std::to_string(evidence.clickedNativeIdentity.process.pid));
    details.emplace("windowID", std::to_string(evidence.clickedNativeIdentity.windowID));
    return details;
}

// The front-most layer-0 row of another process whose bounds hold the point
// (minimum edges inside, maximum edges outside); the first listed on a tie.
const DebugWindowSnapshot* mouseIntentClickedRow(const Point& location, const std::vector<DebugWindowSnapshot>& snapshots, std::int32_t ownPID) {
    // The result points into the caller's vector and is valid only while that vector lives
    // unchanged. It stays null when no row qualifies.
    const DebugWindowSnapshot* winner = nullptr;
    for (const auto& row : snapshots) {
        if (row.layer != 0 || row.ownerPID == ownPID || !row.bounds.rect().contains(location)) continue;
        // A smaller order lies nearer the front, and the strict comparison keeps the earlier row.
        // For orders 4, 2, 2 the first row with 2 wins.
        if (!winner || row.order < winner->order) winner = &row;
    }
    return winner;
}

}  // namespace

LayoutManagerMouseFocusIntent::LayoutManagerMouseFocusIntent(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

MouseFocusIntentEvidenceStore& LayoutManagerMouseFocusIntent::mouseFocusIntentEvidence() { return mouseFocusIntentEvidence_; }

std::optional<MouseFocusIntentEvidence> LayoutManagerMouseFocusIntent::noteMouseFocusIntentEvidence(const ActiveDesktopPointingInput& input) {
    std::optional<NativeWindowIdentity> clicked;
    if (input.location && collaborators_.processServices) {
        const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
        if (const auto* row = mouseIntentClickedRow(*input.location, snapshots, collaborators_.ownProcessIdentifier)) {
            // The process instance is captured at the press, so later checks can tell it from
            // another process that has received the same pid. If it cannot be read, the press
            // counts as having no window.
            const auto process = ProcessInstanceIdentity::current(static_cast<std::int32_t>(row->ownerPID), *collaborators_.processServices);
            if (process) clicked = NativeWindowIdentity{*process, row->windowID};
        }
    }
    // The press is noted even when no window was found, because the store has to learn of that
    // too.
    return mouseFocusIntentEvidence_.note(input, clicked);
}

// Gives the stored click for this process only while the same process instance runs and the
// clicked window is still listed. A window that has left the snapshots since the click yields
// nothing.
std::optional<MouseFocusIntentEvidence> LayoutManagerMouseFocusIntent::recentVisibleWindowClick(const ProcessInstanceIdentity& processIdentity, double now) {
    if (!collaborators_.processServices || ProcessInstanceIdentity::current(processIdentity.pid, *collaborators_.processServices) != processIdentity) {
        return std::nullopt;
    }
    auto click = mouseFocusIntentEvidence_.recentVisibleWindowClick(now, processIdentity);
    if (!click) return std::nullopt;
    const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
    const bool onScreen = std::ranges::any_of(snapshots, [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && row.ownerPID == processIdentity.pid && row.windowID == click->clickedNativeIdentity.windowID;
    });
    return onScreen ? click : std::nullopt;
}

bool LayoutManagerMouseFocusIntent::mouseFocusIntentIsVerified(const MouseFocusIntentEvidence& evidence, double now) {
    // The store must still return this very evidence. A newer click in its place fails the
    // comparison before any system focus is read.
    if (mouseFocusIntentEvidence_.recentVisibleWindowClick(now, evidence.clickedNativeIdentity.process) != evidence) return false;
    return clickedWindowHoldsFocus(evidence);
}

bool LayoutManagerMouseFocusIntent::clickedWindowHoldsFocus(const MouseFocusIntentEvidence& evidence) {
    const NativeWindowIdentity& clicked = evidence.clickedNativeIdentity;
    if (!collaborators_.processServices || ProcessInstanceIdentity::current(clicked.process.pid, *collaborators_.processServices) != clicked.process) {
        return false;
    }
    // An application can have a focused window without being in front, so the frontmost process is
    // tested as well as the window.
    if (model_.exactFocusProof().frontmostProcessID() != clicked.process.pid) return false;
    try {
        const auto focused = collaborators_.accessibility.focusedWindow();
        return focused && focused->nativeWindowIdentity() == clicked;
    } catch (...) {
        // An ordinary read failure counts as not focused, but an interruption must reach the
        // caller.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
}

std::optional<ProcessID> LayoutManagerMouseFocusIntent::userClickChoiceOtherThan(const ManagedWindow& target) {
    const auto click = mouseFocusIntentEvidence_.snapshot().latestVisibleWindowClick;
    if (!click || target.nativeWindowIdentity() == click->clickedNativeIdentity) return std::nullopt;
    // A click at 100.0 still counts at 101.5 and at exactly 102.0, but not at 102.5.
    if (collaborators_.dispatch.uptime() - click->observedAtUptime > kUserChoiceLifetime) return std::nullopt;
    return shownWindowProcess(click->clickedNativeIdentity);
}

std::optional<ProcessID> LayoutManagerMouseFocusIntent::userChoiceOtherThan(const ManagedWindow& target, std::optional<double> keysFrom) {
    const auto evidence = mouseFocusIntentEvidence_.snapshot();
    const auto key = evidence.latestKeyPressAtUptime;
    const auto& click = evidence.latestVisibleWindowClick;
    // The later input decides, and a tie goes to the click. With a key at 50.0 and a click at 50.4
    // the click is used; with the key at 51.0 the key is.
    if (!key || (click && click->observedAtUptime >= *key)) return userClickChoiceOtherThan(target);
    // A key that is ruled out here does not hand the decision back to an older click. With a click
    // at 50.0, a key at 51.0 and keysFrom at 51.0, the result is none.
    if (!keysFrom || *key <= *keysFrom || collaborators_.dispatch.uptime() - *key > kUserChoiceLifetime) return std::nullopt;
    return keyChoiceOtherThan(target);
}

std::optional<ProcessID> LayoutManagerMouseFocusIntent::keyChoiceOtherThan(const ManagedWindow& target) {
    const auto focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    const auto keyboard = focused ? focused->nativeWindowIdentity() : std::nullopt;
    // No readable focused window means the key chose nothing. Focus already on the target is no
    // competing choice either.
    if (!keyboard || keyboard == target.nativeWindowIdentity()) return std::nullopt;
    return shownWindowProcess(*keyboard);
}

std::optional<ProcessID> LayoutManagerMouseFocusIntent::shownWindowProcess(const NativeWindowIdentity& window) {
    const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
    const bool shown = std::ranges::any_of(snapshots, [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && row.ownerPID == window.process.pid && row.windowID == window.windowID;
    });
    // The snapshot row carries just a pid, so this second test is what ties the window to the same
    // process instance.
    const bool running =
        collaborators_.processServices && ProcessInstanceIdentity::current(window.process.pid, *collaborators_.processServices) == window.process;
    if (!shown || !running) return std::nullopt;
    return window.process.pid;
}

bool LayoutManagerMouseFocusIntent::reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, const std::function<void()>& onBusy) {
    static_cast<void>(onBusy);
    const auto& log = collaborators_.log;
    const double now = collaborators_.dispatch.uptime();
    if (!mouseFocusIntentIsVerified(evidence, now)) {
        log.trace("workspace.mouse-focus-intent.verification-withheld", {}, mouseIntentDetails(evidence, now), log.desktop());
        return false;
    }
    // The click passed verification, so a mismatch here means that it is no longer open for
    // reconciling. It is then treated as consumed, and the model is asked whether it already has
    // that focus.
    if (mouseFocusIntentEvidence_.matching(now, evidence.clickedNativeIdentity) == evidence) {
        const bool reconciled = reconcileVerifiedMouseFocusIntent(evidence);
        // The time is read again, so the logged age includes the time spent reconciling.
        log.trace(reconciled ? "workspace.mouse-focus-intent.reconciled" : "workspace.mouse-focus-intent.reconciliation-withheld", {},
                  mouseIntentDetails(evidence, collaborators_.dispatch.uptime()), log.desktop());
        return reconciled;
    }
    // A model that could not be read counts as not current, so the method never reports success on
    // a guess.
    const bool current = clickAlreadyReconciled(evidence).value_or(false);
    log.trace(current ? "workspace.mouse-focus-intent.already-reconciled" : "workspace.mouse-focus-intent.consumed-without-current-owner", {},
              mouseIntentDetails(evidence, std::nullopt), log.desktop());
    return current;
}

// Has three results: true or false when the model could be asked, and none when no Space is
// selected or the read threw.
std::optional<bool> LayoutManagerMouseFocusIntent::clickAlreadyReconciled(const MouseFocusIntentEvidence& evidence) {
    try {
        return collaborators_.runtime->queue()->syncResult([&]() -> std::optional<bool> {
            const auto space = model_.selectedSpace();
            if (!space) return std::nullopt;
            const auto profile = collaborators_.runtime->components().profileStore->profile(*space);
            const auto& focused = profile->focusedWindowTrackingID();
            const auto layer = profile->activeLayer();
            // A focused window without a focused work area does not count as reconciled.
            if (!focused || !layer->focusedWorkAreaID()) return false;
            const auto window = layer->runtimeWindowRegistry()->runtimeWindow(*focused);
            return window && window->nativeWindowIdentity() == evidence.clickedNativeIdentity;
        });
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

bool LayoutManagerMouseFocusIntent::reconcileVerifiedMouseFocusIntent(const MouseFocusIntentEvidence& evidence) {
    const NativeWindowIdentity& clicked = evidence.clickedNativeIdentity;
    // Stays false unless the innermost block reaches its end, so each early return or exception
    // below reports failure.
    bool reconciled = false;
    try {
        collaborators_.operationControllers.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            model_.ensureManagementActive();
            const FocusTransitionID transition =
                model_.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt).id;
            // Ends the transition on every way out of the operation, exceptions included. It is
            // declared before the model queue block, so it runs after that block has finished.
            struct FinishOnExit {
                LayoutModelAccess& model;
                FocusTransitionID id;
                ~FinishOnExit() { model.modelFocusTransitions().finishFocusTransition(id); }
            } finish{model_, transition};
            reconciled = collaborators_.runtime->queue()->syncResult([&] {
                const auto space = model_.selectedSpace();
                // This exception does not leave the method: the handler at the end turns it into
                // false, unless it is a runtime interruption.
                if (!space) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
                const auto profile = collaborators_.runtime->components().profileStore->profile(*space);
                collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transition);
                const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
                // The checks made before the operation are repeated because time passes while it
                // waits for its turn. A newer click, a relaunch or a focus change in between must
                // stop the commit.
                if (mouseFocusIntentEvidence_.matching(collaborators_.dispatch.uptime(), clicked) != evidence) return false;
                // The process services are dereferenced without a test because verification
                // already returns false when they are absent. A new caller has to verify first
                // too.
                if (ProcessInstanceIdentity::current(clicked.process.pid, *collaborators_.processServices) != clicked.process) return false;
                if (model_.exactFocusProof().frontmostProcessID() != clicked.process.pid) return false;
                std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
                if (!focused || focused->nativeWindowIdentity() != clicked) return false;
                // Only a definite invalid answer refuses here. An uncertain state goes on, as the
                // window has just been read as the focused one.
                if (collaborators_.accessibility.liveness(*focused) == WindowLiveness::invalid) return false;
                const auto location = model_.focusLocation().workAreaLocation(*focused, *profile, snapshots);
                if (!location) return false;
                const auto stack = location->workArea->windows();
                // The index is checked before the cast, since a negative value would become a huge
                // unsigned one. For a stack of three, -1 and 3 are refused.
                if (location->index < 0 || location->index >= static_cast<int>(stack.size())) return false;
                const auto tracked = stack[static_cast<std::size_t>(location->index)];
                // The window found at that place in the stack must be the clicked one, because it
                // is this tracked object that gets committed, not the one read from the system.
                if (tracked->nativeWindowIdentity() != clicked) return false;
                if (!model_.exactFocusProof().windowSpaceMembershipAllowsFocus(*profile, clicked.windowID)) return false;
                // The transition was begun without a target, since the window was not known to be
                // tracked until now.
                model_.modelFocusTransitions().updateFocusTransitionTarget(transition, *tracked);
                // Starts as rejected, so the commit counts only if the lease body actually ran and
                // stored another outcome.
                auto outcome = VerifiedFocusCommitOutcome::exactObservationRejected;
                model_.modelFocusTransitions().withFocusTransitionLease(transition, FocusTransitionOwnerMode::explicitOperation(capability), {profile->nativeSpaceID()}, [&] {
                    outcome = model_.focusCommits().recordVerifiedFocus(tracked, *location, profile, true, true,
                                                                          FocusMutationOwnerKind::verifiedUserIntent(capability.workspaceOperation), capability);
                });
                // Every outcome except a rejection goes on to consume the click and publish the
                // focus.
                if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) return false;
                // Consuming waits for the commit, so a refusal above leaves the click in the store
                // for another try.
                mouseFocusIntentEvidence_.consume(evidence);
                const auto services = model_.focusModelServices();
                // The callbacks and the presentation are optional, and each is tested on its own,
                // so one that is missing does not hold back the others.
                if (services.clearAllDirectionalIntent) services.clearAllDirectionalIntent("verified-pointer-focus");
                if (services.publishActiveWorkAreaLaunchDestination) services.publishActiveWorkAreaLaunchDestination(*profile, location->workAreaID, tracked);
                if (services.presentation) {
                    services.presentation->publishObservedFocusPresentation(tracked, *location, snapshots, *profile, transition,
                                                                            FocusPresentationKind::workAreaFocus, {});
                }
                return true;
            });
        });
    } catch (...) {
        // Other exceptions become false, which keeps a failed reconciliation from reaching the
        // code that handles the press.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    return reconciled;
}

}  // namespace corvane
