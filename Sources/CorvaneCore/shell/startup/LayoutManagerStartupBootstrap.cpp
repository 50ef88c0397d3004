/*
 * Takes the windows already on screen into the model through one automatic update, and decides
 * whether focus may still be put back afterwards. A memento holds the Space, two generation
 * counters, the focused window, the uptime and the activation count; later checks compare these
 * with fresh readings, so it has to be captured before the work it guards. The model and its
 * collaborators are held by reference and must outlive this object. Profiles are read in jobs on
 * the runtime's queue, while updates and the explicit focus command are issued from the calling
 * thread.
 */
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/layout/EmptyWorkAreaLogicalFocus.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Tells "nobody has focus", an ordinary state, from the other alternatives of the error, which
// mean the focus could not be read.
bool startupBootstrapIsNoFocusedWindow(const WindowError& error) {
    return std::holds_alternative<WindowError::NoFocusedWindow>(error.error());
}

// The same window then and now: by native identity when both have one,
// otherwise by process epoch and Accessibility element.
bool startupBootstrapSameFocusedWindow(const ManagedWindow& then, const ManagedWindow& now) {
    // When both sides have an identity it decides alone, even if the elements differ. With an
    // identity on one side only, the epoch and the element must both agree.
    const auto thenIdentity = then.nativeWindowIdentity();
    const auto nowIdentity = now.nativeWindowIdentity();
    if (thenIdentity && nowIdentity) return *thenIdentity == *nowIdentity;
    return then.hasCompatibleProcessEpoch(now) && then.element() == now.element();
}

// The activations other programs asked for so far; none where the platform
// does not see such requests.
std::optional<std::uint64_t> startupBootstrapRequestedActivations(const LayoutModelAccess& model) {
    // An absent callable gives no value rather than 0, which keeps "requests are not seen here"
    // apart from "none was requested yet".
    const auto requested = model.spaceChangeServices().requestedActivationRevision;
    return requested ? std::optional<std::uint64_t>(requested()) : std::nullopt;
}

}  // namespace

LayoutManagerStartupBootstrap::LayoutManagerStartupBootstrap(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// Callers give a thrown read error their own meaning: no memento at capture, not current in
// startupFocusRestorationIsCurrent, taken over in startupFocusWasTakenOver, no click in
// clickTheStartupFocusWentOver. Anything new that calls this has to choose as well, as null and a
// throw are different answers.
std::shared_ptr<ManagedWindow> LayoutManagerStartupBootstrap::focusedWindowOrNone() {
    try {
        return collaborators_.accessibility.focusedWindow();
    } catch (const WindowError& error) {
        if (startupBootstrapIsNoFocusedWindow(error)) return nullptr;
        throw;
    }
}

std::optional<StartupFocusRestorationMemento> LayoutManagerStartupBootstrap::captureStartupFocusRestorationMemento() {
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = focusedWindowOrNone();
    } catch (const std::exception&) {
        // No memento at all, rather than one with a null window: null records that nobody had
        // focus, and would later match a desktop without a focused window.
        return std::nullopt;
    }
    // The uptime is read after the focused window, so input made while that read ran counts as
    // older than the memento.
    return StartupFocusRestorationMemento{
        .activeSpaceDescriptor = model_.currentSpaceKey(),
        .spaceGeneration = collaborators_.spaceOwnership->currentGeneration(),
        .workspaceOperationGeneration = collaborators_.operationControllers.operations->currentGeneration(),
        .focusedWindow = std::move(focused),
        .capturedAtUptime = collaborators_.dispatch.uptime(),
        .requestedActivations = startupBootstrapRequestedActivations(model_),
    };
}

DesktopManagementLease LayoutManagerStartupBootstrap::ensureManagementAvailableOnActiveDesktop(
    const std::optional<std::string>& ignoringSafetyPauseSource, const std::optional<DesktopManagementLease>& desktopResumeLease) const {
    return LayoutModelAccess::requireAvailable(model_.effectiveManagementAvailability(ignoringSafetyPauseSource, desktopResumeLease));
}

std::string LayoutManagerStartupBootstrap::bootstrapCurrentWindows(const std::optional<WorkspaceEvent>& event,
                                                                   const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                   const std::optional<DesktopManagementLease>& desktopResumeLease) {
    // Called for its throw; the returned lease is dropped here, and the same two arguments go on
    // to the update below.
    ensureManagementAvailableOnActiveDesktop(ignoringSafetyPauseSource, desktopResumeLease);
    // value_or has its argument evaluated first, so nextStartupEvent() runs even when the caller
    // passed an event.
    const WorkspaceEvent startupEvent = event.value_or(model_.nextStartupEvent());
    const int initializedBefore = collaborators_.enrollment.initializeCurrentlyVisibleManagedProfilesIfNeeded();
    // Until one of its passes has taken in every window: an update withheld
    // before it planned anything leaves the next pass a start-up pass too.
    model_.markBootstrapContinues();
    const auto spaceBefore = model_.currentSpaceKey();
    const auto updateMessage = model_.performAutomaticUpdate(startupEvent, ignoringSafetyPauseSource, desktopResumeLease);
    // A pass that began on one Space and ended on another describes neither reliably. The new
    // update is requested before the throw, which skips the second initialization and the message.
    if (model_.currentSpaceKey() != spaceBefore) {
        model_.requestAutomaticUpdate(WorkspaceEventKind::windowServer);
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }
    // Runs a second time for Desktops that still need it after the update, and the counts add up:
    // 1 before and 2 after are logged as " Initialized 3 visible Desktop(s)."
    const int initialized = initializedBefore + collaborators_.enrollment.initializeCurrentlyVisibleManagedProfilesIfNeeded();

    // An update without a message counts as withheld, not as an error, so the caller still gets a
    // text to log.
    std::string message = updateMessage.value_or("Startup observation withheld; waiting for authoritative workspace state.");
    if (initialized >= 1) message += " Initialized " + std::to_string(initialized) + " visible Desktop(s).";
    return message;
}

bool LayoutManagerStartupBootstrap::focusSelectedEmptyWorkAreaWhenNoWindowIsFocused(LogicalWorkAreaFocusStore& logicalFocus) {
    // A logical focus that is already set wins and is never replaced here.
    if (logicalFocus.focus()) return false;
    // With nobody active, the focused window may not even be readable.
    try {
        if (focusedWindowOrNone()) return false;
    } catch (const WindowError&) {
    }
    // The lookup, the emptiness test and the focus change share one queue job, so the WorkArea
    // found empty is the one that gets the focus. A missing Space, profile, layer or WorkArea, or
    // one that holds windows, ends in false with nothing changed.
    return collaborators_.runtime->queue()->syncResult([&] {
        const auto space = model_.selectedSpace();
        if (!space) return false;
        const auto profile = collaborators_.runtime->components().profileStore->profile(*space);
        const auto layer = profile ? profile->activeLayer() : nullptr;
        if (!layer) return false;
        const auto found = layer->workAreas().find(layer->selectedWorkAreaID());
        if (found == layer->workAreas().end() || !found->second->windows().empty()) return false;
        focusEmptyWorkAreaLogically(logicalFocus, *profile, layer->selectedWorkAreaID(), collaborators_);
        return true;
    });
}

// Looking at the latest click and key is enough: if the latest is older than the memento, so are
// those before it. The bound is inclusive: with a capture at 12.0, a click at 12.0 or 12.3 counts
// and one at 11.9 does not.
bool LayoutManagerStartupBootstrap::userActedSince(const StartupFocusRestorationMemento& memento) const {
    const auto evidence = model_.mouseFocusIntent().mouseFocusIntentEvidence().snapshot();
    const auto& click = evidence.latestVisibleWindowClick;
    const auto& key = evidence.latestKeyPressAtUptime;
    return (click && click->observedAtUptime >= memento.capturedAtUptime) || (key && *key >= memento.capturedAtUptime);
}

bool LayoutManagerStartupBootstrap::activationRequestedSince(const StartupFocusRestorationMemento& memento) const {
    // Without a count at capture the answer is false, as there is nothing to compare. Otherwise
    // any difference counts: 4 then and 5 now is a request, and so is a count that can no longer
    // be read.
    return memento.requestedActivations && startupBootstrapRequestedActivations(model_) != memento.requestedActivations;
}

// The focused window is read last, so a failed earlier test returns without asking Accessibility.
// Any doubt ends in false, which leaves the focus where it is.
bool LayoutManagerStartupBootstrap::startupFocusRestorationIsCurrent(const StartupFocusRestorationMemento& memento) {
    if (model_.currentSpaceKey() != memento.activeSpaceDescriptor) return false;
    if (collaborators_.spaceOwnership->currentGeneration() != memento.spaceGeneration) return false;
    if (collaborators_.operationControllers.operations->currentGeneration() != memento.workspaceOperationGeneration) return false;
    // The user's click or key, or another program's activation request, is a
    // choice of focus even before the window manager has moved focus for it:
    // the start-up's own focus yields to it.
    if (userActedSince(memento) || activationRequestedSince(memento)) return false;
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = focusedWindowOrNone();
    } catch (const std::exception&) {
        return false;
    }
    // With a window missing on either side, only "none then and none now" is a match. None at
    // launch and a window now means that focus has moved.
    if (!memento.focusedWindow || !focused) return !memento.focusedWindow && !focused;
    return startupBootstrapSameFocusedWindow(*memento.focusedWindow, *focused);
}

bool LayoutManagerStartupBootstrap::startupFocusWasTakenOver(const StartupFocusRestorationMemento& memento, ProcessID ownProcess) {
    if (userActedSince(memento) || activationRequestedSince(memento)) return true;
    try {
        const auto focused = focusedWindowOrNone();
        // Nobody having focus is not a take-over, so a failed focus step then still counts as a
        // failure.
        return focused && focused->pid() == ownProcess;
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<ProcessID> LayoutManagerStartupBootstrap::clickTheStartupFocusWentOver(const StartupFocusRestorationMemento& memento) {
    // A key press passes this test too; userChoiceOtherThan then decides, from the focused window
    // and the capture time, whether a choice went elsewhere. With no focused window there is
    // nothing to compare and the result is none.
    if (!userActedSince(memento)) return std::nullopt;
    try {
        const auto focused = focusedWindowOrNone();
        return focused ? model_.mouseFocusIntent().userChoiceOtherThan(*focused, memento.capturedAtUptime) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string LayoutManagerStartupBootstrap::restoreStartupFocus() {
    // Only the WorkArea's id leaves the queue job; focusActive runs after the job has ended. With
    // no selected Space the job throws instead of picking a WorkArea.
    const std::int64_t workAreaID = collaborators_.runtime->queue()->syncResult([&] {
        const auto space = model_.selectedSpace();
        if (!space) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
        return collaborators_.runtime->components().profileStore->profile(*space)->activeLayer()->selectedWorkAreaID();
    });
    auto message = collaborators_.operationControllers.explicitController->focusActive(workAreaID, model_.explicitLayoutModel());
    // The focus step is an explicit operation: it supersedes the start-up
    // pass asked for while it ran, which would otherwise wait for the next
    // safety tick to take the windows its first pass had no budget for.
    if (model_.continuesBootstrap()) model_.requestAutomaticUpdate(WorkspaceEventKind::startup);
    return message;
}

}  // namespace corvane
