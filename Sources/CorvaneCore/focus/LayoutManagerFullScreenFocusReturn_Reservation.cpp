// Reserving a return when the user enters full screen, and the events that
// wake, restart or cancel it afterwards. Every test that fails simply ends
// the operation; nothing is traced for those.

#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Either of the Space's two numbers counts as a match, so the caller need not know which of them
// the membership lookup reported. With id64 40 and managedSpaceID 7, both 40 and 7 match and 41
// does not.
bool reservationListsSpace(std::uint64_t spaceID, const NativeSpaceInfo& space) { return spaceID == space.id64 || spaceID == space.managedSpaceID; }

}  // namespace

LayoutManagerFullScreenFocusReturn::LayoutManagerFullScreenFocusReturn(LayoutModelAccess& manager)
    : manager_(manager),
      attempts_(manager.collaborators().dispatch.makeConcurrentQueue("corvane.fullscreen-return.attempts", 2, QualityOfService::userInteractive)) {}

// The collaborator is dereferenced without a test, so it must be set before any method here that
// reaches the coordinator runs.
FullScreenFocusReturnCoordinator& LayoutManagerFullScreenFocusReturn::coordinator() const { return *manager_.collaborators().fullScreenFocusReturn; }

void LayoutManagerFullScreenFocusReturn::trace(const std::string& event, const std::optional<FocusTransitionID>& transitionID,
                                               const std::map<std::string, std::string>& details) const {
    const AppLog& log = manager_.collaborators().log;
    // Without a transition the line is logged under a default TraceTransactionID. The reservation
    // and supersede traces do this, since no attempt exists at that point.
    log.trace(event, transitionID ? TraceTransactionID(transitionID->rawValue) : TraceTransactionID(), details, log.desktop());
}

std::map<std::string, std::string> LayoutManagerFullScreenFocusReturn::windowDetails(const FullScreenFocusReturnReservation& reservation,
                                                                                    std::map<std::string, std::string> details) {
    // Assignment replaces entries the caller already put under these two keys, so the logged IDs
    // are always those of the reservation.
    details["trackingID"] = reservation.trackingID.uuidString();
    details["windowID"] = std::to_string(reservation.nativeIdentity.windowID);
    return details;
}

// The result has two levels that callers must test separately: an empty optional means the read
// threw, while a null pointer inside it means the read worked but gave no window.
std::optional<std::shared_ptr<ManagedWindow>> LayoutManagerFullScreenFocusReturn::systemFocusedWindow() const {
    try {
        return manager_.collaborators().accessibility.focusedWindow();
    } catch (...) {
        // A runtime interruption has to pass through here. Swallowed, it would look like an
        // ordinary failed read and the caller would carry on.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

bool LayoutManagerFullScreenFocusReturn::frontmostIs(std::int32_t pid) const {
    const auto& frontmost = manager_.collaborators().accessibility.frontmostApplicationProvider();
    // The provider may be an empty function. In that case no process counts as frontmost and the
    // answer is false for every pid.
    const std::optional<ProcessID> front = frontmost ? frontmost() : std::nullopt;
    return front && *front == pid;
}

void LayoutManagerFullScreenFocusReturn::reserveIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to) {
    // Only a step from a Desktop to a full-screen Space on the same display goes on. Any other
    // change returns before the cancel below, so it leaves an existing reservation alone.
    if (!from || !to || from->kind.kindCase() != NativeSpaceKind::Case::desktop || to->kind.kindCase() != NativeSpaceKind::Case::fullScreen ||
        !sameDisplayIdentifier(from->displayIdentifier, to->displayIdentifier)) {
        return;
    }
    const std::shared_ptr<const WindowSpaceMembershipProviding> membership = manager_.windowSpaceMembershipProvider();
    if (!membership) return;
    // The cancel comes before the eligibility checks and is not undone when they refuse. A new
    // full-screen entry therefore ends the previous return even if it earns no reservation itself.
    cancel("new-full-screen-entry", std::nullopt, false);
    // The profile reads and the reservation itself share one block on the model queue. Tracing
    // waits until that block has returned.
    const auto reservation =
        manager_.collaborators().runtime->queue()->syncResult([&] { return reserveOnModelQueue(*from, *to, *membership); });
    if (reservation) traceReserved(*reservation);
}

std::optional<FullScreenFocusReturnReservation> LayoutManagerFullScreenFocusReturn::reserveOnModelQueue(const NativeSpaceInfo& from,
                                                                                                        const NativeSpaceInfo& to,
                                                                                                        const WindowSpaceMembershipProviding& membership) {
    const auto& profiles = manager_.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(from.key());
    if (found == profiles.end() || !found->second) return std::nullopt;
    const DesktopProfile& profile = *found->second;
    // Finding a profile under the key is not enough: its Space UUID and display must also agree
    // with the Space being left, or the focus recorded in it could belong to another Desktop.
    if (profile.nativeSpaceUUID() != from.uuid || !sameDisplayIdentifier(profile.displayIdentifier(), from.displayIdentifier)) return std::nullopt;
    const std::optional<Uuid> trackingID = profile.focusedWindowTrackingID();
    const std::optional<std::int64_t> workAreaID = profile.focusedWorkAreaID();
    // Both the focused window and the focused work area are needed, because the placement check
    // further down compares one against the other.
    if (!trackingID || !workAreaID) return std::nullopt;
    const std::shared_ptr<ManagedWindow> window = profile.runtimeWindowRegistry()->runtimeWindow(*trackingID);
    const std::optional<NativeWindowIdentity> identity = window ? window->nativeWindowIdentity() : std::nullopt;
    if (!identity) return std::nullopt;
    // The application was not relaunched since the window was tracked.
    if (window->processInstanceIdentity() != identity->process ||
        ProcessInstanceIdentity::current(identity->process.pid, *manager_.collaborators().processServices) != identity->process) {
        return std::nullopt;
    }
    const auto& placements = profile.placementByTrackingID();
    const auto placement = placements.find(*trackingID);
    const WindowPlacement::Assigned* assigned = placement == placements.end() ? nullptr : placement->second.asAssigned();
    // The window must be assigned to this very profile and to the work area that has focus. A
    // missing placement, or one of another kind, leaves the pointer null and ends the operation.
    if (!assigned || assigned->profileID != profile.nativeSpaceID() || assigned->workAreaID != *workAreaID) return std::nullopt;
    AccessibilityWindowController& accessibility = manager_.collaborators().accessibility;
    // Anything other than a definite valid answer refuses the reservation, including a state that
    // is merely not known to be invalid.
    if (accessibility.liveness(*window) != WindowLiveness::valid) return std::nullopt;
    const auto focused = systemFocusedWindow();
    // The model's idea of focus must match the live system: the same window has focus and its
    // process is frontmost. A failed read and an absent window both refuse.
    if (!focused || !*focused || (*focused)->nativeWindowIdentity() != identity || !frontmostIs(identity->process.pid)) return std::nullopt;
    // Already in its full-screen Space, or not yet out of the Desktop.
    const auto spaceIDs = membership.spaceIDs(identity->windowID);
    // Both Spaces are accepted because the switch may be seen before or after the window's own
    // move. With 5 for the Desktop and 9 for the full-screen Space, {5} and {9} pass, while {5,
    // 9}, {7} and an empty set are refused.
    if (!spaceIDs || spaceIDs->size() != 1 || !(reservationListsSpace(*spaceIDs->begin(), to) || reservationListsSpace(*spaceIDs->begin(), from))) return std::nullopt;
    // The profile ID, revision, work area, window and layer are all read in this one pass, so the
    // reservation describes a single state of the profile.
    return coordinator().reserve(from, to, profile.nativeSpaceID(), profile.revision(), *workAreaID, *trackingID, *identity, profile.activeLayerID());
}

void LayoutManagerFullScreenFocusReturn::traceReserved(const FullScreenFocusReturnReservation& reservation) const {
    trace("fullscreen.return.reserved", std::nullopt,
          windowDetails(reservation, {{"display", reservation.sourceSpace.displayIdentifier},
                                      {"fullScreenSpace", reservation.fullScreenSpace.key()},
                                      {"profileID", reservation.profileID},
                                      {"sourceSpace", reservation.sourceSpace.key()}}));
}

// Matches an event against the current reservation and then cancels, wakes or ignores. Without a
// reservation it returns at once and makes no system reads.
void LayoutManagerFullScreenFocusReturn::noteEvent(const ManagedWindowEvent& event) {
    const std::optional<FullScreenFocusReturnReservation> reservation = coordinator().currentReservation();
    if (!reservation) return;
    const std::optional<WindowCandidateRoutingHint>& hint = event.routingHint;
    // Termination is tested first because it needs only the process. Such an event may carry no
    // window identity, and the test below would then drop it.
    if (event.kind == ManagedWindowEventKind::applicationTerminated && hint && hint->process && *hint->process == reservation->nativeIdentity.process) {
        cancel("application-terminated", reservation, true);
        return;
    }
    const std::optional<NativeWindowIdentity> identity = hint ? hint->nativeIdentity() : std::nullopt;
    if (!identity) return;
    const bool isReservedWindow = *identity == reservation->nativeIdentity;
    switch (event.kind) {
        case ManagedWindowEventKind::applicationTerminated:
        case ManagedWindowEventKind::windowDestroyed:
            if (isReservedWindow) cancel("target-destroyed", reservation, true);
            return;
        case ManagedWindowEventKind::windowCreated:
        case ManagedWindowEventKind::windowMoved:
        case ManagedWindowEventKind::windowResized:
        case ManagedWindowEventKind::windowVisibilityChanged:
            // Created, moved, resized and visibility events are passed on without comparing
            // windows here. The coordinator decides whether the event earns an attempt.
            wakeForMaterializationEvent(event);
            return;
        case ManagedWindowEventKind::focusedWindowChanged:
            if (isReservedWindow) {
                wakeForMaterializationEvent(event);
            } else if (isCurrentExactFocus(*identity, event.pid)) {
                // Another window ends the return only if a live read confirms that it holds focus
                // now. A late event for a window that has since lost focus changes nothing.
                supersedeByNewerExactFocus(*reservation);
            }
            return;
        default:
            return;
    }
}

// Returns true only when the reserved window itself is confirmed as focused. False covers a
// missing reservation, a missing identity, an outdated event and a different window that has just
// superseded the return.
bool LayoutManagerFullScreenFocusReturn::handleFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) {
    const std::optional<FullScreenFocusReturnReservation> reservation = coordinator().currentReservation();
    if (!reservation || !nativeIdentity || !isCurrentExactFocus(*nativeIdentity, pid)) return false;
    if (*nativeIdentity == reservation->nativeIdentity) {
        // The wake can turn out to do nothing, as it needs a reservation that is still awaiting.
        // The result is true either way.
        wakeIfMatching(nativeIdentity);
        return true;
    }
    supersedeByNewerExactFocus(*reservation);
    return false;
}

void LayoutManagerFullScreenFocusReturn::supersedeByNewerExactFocus(const FullScreenFocusReturnReservation& reservation) {
    // The trace depends on the cancel reporting success, so a cancel that took no effect leaves no
    // superseded line in the log.
    if (cancel("newer-exact-focus", reservation, true)) trace("fullscreen.return.superseded", std::nullopt, {{"reason", "newer-exact-focus"}});
}

bool LayoutManagerFullScreenFocusReturn::isCurrentExactFocus(const NativeWindowIdentity& nativeIdentity, std::int32_t pid) const {
    // A pid that disagrees with the identity is rejected first, before the focused window and the
    // frontmost process are read from the system.
    if (nativeIdentity.process.pid != pid) return false;
    const auto focused = systemFocusedWindow();
    return focused && *focused && (*focused)->nativeWindowIdentity() == nativeIdentity && frontmostIs(pid);
}

void LayoutManagerFullScreenFocusReturn::wakeIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) {
    const std::optional<FullScreenFocusReturnReservation> reservation = coordinator().awaitingReservation();
    // An absent identity acts as a wildcard and wakes whichever reservation is awaiting. A given
    // one must match exactly.
    if (!reservation || (nativeIdentity && *nativeIdentity != reservation->nativeIdentity)) return;
    // The block may run after the manager is gone, so it holds a weak pointer and does nothing
    // when the lock fails.
    std::weak_ptr<LayoutModelAccess> weak = manager_.weakModelAccess();
    manager_.collaborators().dispatch.mainQueue()->async([weak, reservation = *reservation] {
        const auto manager = weak.lock();
        if (!manager) return;
        LayoutManagerFullScreenFocusReturn& returns = manager->fullScreenFocusReturn();
        // The attempt is requested inside the queued block, not when the event arrives. If the
        // coordinator no longer grants one for the captured reservation, the wake ends here.
        const auto attempt = returns.coordinator().reserveEventAttempt(reservation);
        if (!attempt) return;
        const auto completion = returns.coordinator().completion(attempt->reservation, attempt->transitionID);
        if (!completion) return;
        returns.runAttempt(attempt->reservation, attempt->transitionID, completion->onReconciled, completion->onCompleted);
    });
}

void LayoutManagerFullScreenFocusReturn::wakeForMaterializationEvent(const ManagedWindowEvent& event) {
    // Unlike the wake above, this one takes the attempt and its completion at once and queues only
    // the run. That gives the trace a transition ID before the hop to the main queue.
    const auto attempt = coordinator().reserveMaterializationEventAttempt(event);
    if (!attempt) return;
    const auto completion = coordinator().completion(attempt->reservation, attempt->transitionID);
    if (!completion) return;
    trace("fullscreen.return.event-wake", attempt->transitionID,
          {{"eventKind", std::string(caseName(event.kind))}, {"windowID", std::to_string(attempt->reservation.nativeIdentity.windowID)}});
    std::weak_ptr<LayoutModelAccess> weak = manager_.weakModelAccess();
    manager_.collaborators().dispatch.mainQueue()->async([weak, attempt = *attempt, completion = *completion] {
        if (const auto manager = weak.lock()) {
            manager->fullScreenFocusReturn().runAttempt(attempt.reservation, attempt.transitionID, completion.onReconciled, completion.onCompleted);
        }
    });
}

}  // namespace corvane
