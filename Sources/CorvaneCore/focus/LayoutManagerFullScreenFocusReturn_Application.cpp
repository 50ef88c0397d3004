// Whether the reserved window can take focus now, and applying a claim:
// repair the focus when the system has not finished bringing the window
// back, commit the verified focus, then publish the highlight. A failure
// puts the model back at the snapshot taken before any change.

#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WorkspaceFocusExecutionSnapshot.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using Readiness = FullScreenFocusReturnReadiness;

// Shared by the checks in readiness() that compare the model with the reservation. Each of them
// ends the return instead of waiting.
constexpr const char* kModelAuthorityChanged = "model-authority-changed";
constexpr const char* kMembershipNotConverged = "space-membership-not-converged";
constexpr const char* kNotMaterialized = "window-server-not-materialized";

// A Space carries two numeric ids and the membership list may use either, so a match on one is
// enough.
bool readinessListsSpace(std::uint64_t spaceID, const NativeSpaceInfo& space) { return spaceID == space.id64 || spaceID == space.managedSpaceID; }

}  // namespace

// The live objects a reservation resolves to. locateTarget() builds it once per apply(), and its
// shared pointers keep the profile and window alive through repair, commit and publish.
struct LayoutManagerFullScreenFocusReturn::Target {
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<ManagedWindow> window;
    FocusedWindowLocation location;
};

namespace {

// Null when no profile is stored under the id. Both callers then treat the reserved place as lost.
std::shared_ptr<DesktopProfile> fullScreenReturnProfile(const WorkspaceModelRuntime& runtime, const std::string& profileID) {
    const auto& profiles = runtime.components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(profileID);
    return found == profiles.end() ? nullptr : found->second;
}

}  // namespace

// Compares the model with the reservation from the outside in: transition, selected Space,
// profile, work area, placement, and finally the window itself. One attempt can run this three
// times: before the claim, in apply() after the snapshot, and in commit() under the gate. It
// therefore has to stay a pure reading that changes nothing.
FullScreenFocusReturnReadiness LayoutManagerFullScreenFocusReturn::readiness(const FullScreenFocusReturnReservation& reservation,
                                                                             FocusTransitionID transitionID) {
    if (!manager_.modelFocusTransitions().isCurrentFocusTransition(transitionID)) return Readiness::invalid(kModelAuthorityChanged);
    const std::optional<NativeSpaceInfo> selected = manager_.selectedSpace();
    // The key alone is not enough: the same Desktop shown on another display also ends the return.
    if (!selected || !selected->kind.isDesktop() || selected->key() != reservation.sourceSpace.key() ||
        !sameDisplayIdentifier(selected->displayIdentifier, reservation.sourceSpace.displayIdentifier)) {
        return Readiness::invalid(kModelAuthorityChanged);
    }
    const std::shared_ptr<DesktopProfile> profile = fullScreenReturnProfile(*manager_.collaborators().runtime, reservation.profileID);
    // The revision must be the one reserved, so a profile whose revision has moved on ends the
    // return even if the window kept its place. The layer is compared only when the reservation
    // recorded one.
    if (!profile || profile->revision() != reservation.profileRevision || profile->nativeSpaceUUID() != reservation.sourceSpace.uuid ||
        (reservation.layerID && *reservation.layerID != profile->activeLayerID())) {
        return Readiness::invalid(kModelAuthorityChanged);
    }
    const auto workArea = profile->workAreas().find(reservation.workAreaID);
    if (workArea == profile->workAreas().end() || !workArea->second) return Readiness::invalid(kModelAuthorityChanged);
    std::shared_ptr<ManagedWindow> window;
    for (const auto& candidate : workArea->second->windows()) {
        if (candidate && candidate->trackingID() == reservation.trackingID) {
            window = candidate;
            break;
        }
    }
    // Being in the work area's window list is only half of the condition. The placement must also
    // be an assigned one that names the same profile and work area, so a window caught between two
    // places does not pass.
    const auto& placements = profile->placementByTrackingID();
    const auto placement = placements.find(reservation.trackingID);
    const WindowPlacement::Assigned* assigned = placement == placements.end() ? nullptr : placement->second.asAssigned();
    if (!window || !assigned || assigned->profileID != reservation.profileID || assigned->workAreaID != reservation.workAreaID) {
        return Readiness::invalid(kModelAuthorityChanged);
    }
    return windowReadiness(reservation, *window);
}

// Separates states that a later event can clear, which wait, from those that mean the window or
// the user has moved on, which are invalid. Two further results ask for a repair. The order
// matters: identity and process come first, because the later answers say nothing useful about a
// different window.
FullScreenFocusReturnReadiness LayoutManagerFullScreenFocusReturn::windowReadiness(const FullScreenFocusReturnReservation& reservation,
                                                                                   ManagedWindow& window) {
    const NativeWindowIdentity& identity = reservation.nativeIdentity;
    if (window.nativeWindowIdentity() != identity) return Readiness::invalid("native-identity-changed");
    // The process is checked twice, against the window's own record and against what runs under
    // that pid now. A pid can be reused after a process exits, so an equal pid alone does not
    // prove it is the same process.
    if (window.processInstanceIdentity() != identity.process ||
        ProcessInstanceIdentity::current(identity.process.pid, *manager_.collaborators().processServices) != identity.process) {
        return Readiness::invalid("process-epoch-changed");
    }
    AccessibilityWindowController& accessibility = manager_.collaborators().accessibility;
    if (accessibility.liveness(window) == WindowLiveness::invalid) return Readiness::invalid("target-destroyed");
    const std::shared_ptr<const WindowSpaceMembershipProviding> membership = manager_.windowSpaceMembershipProvider();
    if (!membership) return Readiness::invalid("membership-provider-unavailable");
    const auto spaceIDs = membership->spaceIDs(identity.windowID);
    // Waits while membership is unknown, empty, in several Spaces or still in the full-screen
    // Space. For example, a list of both the full-screen Space and the Desktop has size 2 and
    // waits, while the Desktop alone goes on. The size check must come first, since the next line
    // reads the first element without testing again.
    if (!spaceIDs || spaceIDs->size() != 1 || readinessListsSpace(*spaceIDs->begin(), reservation.fullScreenSpace)) return Readiness::waiting(kMembershipNotConverged);
    // Exactly one Space remains here and it is not the full-screen one. Anything but the reserved
    // Desktop means the window went elsewhere, so waiting would not help.
    if (!readinessListsSpace(*spaceIDs->begin(), reservation.sourceSpace)) return Readiness::invalid("target-moved-to-unrelated-space");
    if (const WindowManageability manageability = accessibility.manageability(window); !manageability.isManageable) {
        return Readiness::waiting(manageability.reason);
    }
    if (!frontmostIs(identity.process.pid)) return Readiness::invalid("newer-frontmost-process");
    const auto focused = systemFocusedWindow();
    // An empty optional means focus could not be read, which is not held against the return. A
    // reading that holds a null window or a different one counts as newer focus and ends it.
    const bool isFocused = focused && *focused && (*focused)->nativeWindowIdentity() == identity;
    if (focused && !isFocused) return Readiness::invalid("newer-exact-focus");
    const bool onScreen = DebugWindows::containsOnScreenWindow(identity, manager_.currentSnapshots());
    // Four cases are left. On screen and focused is ready; on screen with no focus reading needs a
    // focus repair; focused but not on screen needs a materialisation repair; neither one waits
    // for another event.
    if (onScreen) return isFocused ? Readiness::ready() : Readiness::needsFocusRepair("global-ax-focus-unavailable");
    return isFocused ? Readiness::needsMaterializationRepair(kNotMaterialized) : Readiness::waiting(kNotMaterialized);
}

// Looks the window up afresh, since readiness() returns only a verdict and no objects. Both the
// tracking id and the native identity must match, so a tracked entry that now stands for another
// native window is not accepted.
std::optional<LayoutManagerFullScreenFocusReturn::Target> LayoutManagerFullScreenFocusReturn::locateTarget(
    const FullScreenFocusReturnReservation& reservation) const {
    std::shared_ptr<DesktopProfile> profile = fullScreenReturnProfile(*manager_.collaborators().runtime, reservation.profileID);
    if (!profile || (reservation.layerID && *reservation.layerID != profile->activeLayerID())) return std::nullopt;
    const auto workArea = profile->workAreas().find(reservation.workAreaID);
    if (workArea == profile->workAreas().end() || !workArea->second) return std::nullopt;
    const auto stack = workArea->second->windows();
    for (std::size_t index = 0; index < stack.size(); ++index) {
        const auto& window = stack[index];
        if (window && window->trackingID() == reservation.trackingID && window->nativeWindowIdentity() == reservation.nativeIdentity) {
            // The index counts every entry of the stack, null ones included: in a stack of null, A
            // and the reserved window it is 2.
            return Target{profile, window, FocusedWindowLocation{reservation.workAreaID, workArea->second, static_cast<int>(index)}};
        }
    }
    return std::nullopt;
}

// Runs with the claim already held, on the model queue. Up to the snapshot nothing has changed, so
// a missing target only ends the return; after it, both failure paths restore the model before
// they report.
FullScreenReturnAttemptResult LayoutManagerFullScreenFocusReturn::apply(const FullScreenFocusReturnClaim& claim, FocusTransitionID transitionID) {
    const FullScreenFocusReturnReservation& reservation = claim.reservation;
    const std::optional<Target> target = locateTarget(reservation);
    if (!target) {
        coordinator().invalidateIfCurrent(reservation, transitionID, "exact-target-unavailable");
        return FullScreenReturnAttemptResult::invalid("exact-target-unavailable");
    }
    const WorkspaceFocusExecutionSnapshot source = manager_.focusCommits().captureFocusExecutionSnapshot(*target->profile);
    std::optional<DesktopVisitResult> visit;
    try {
        // Time has passed since the reading that won the claim, so it is taken again. A result
        // that no longer allows a claim goes to the catch block and ends the return; there is no
        // way back to waiting from here.
        const Readiness now = readiness(reservation, transitionID);
        if (!now.claims()) throw DesktopProfileError::focusTransitionSuperseded();
        if (now.kind != Readiness::Kind::ready) repair(claim, *target, now, transitionID);
        visit = commit(claim, *target, source, transitionID);
    } catch (...) {
        // The model is restored and the return ended before the interruption check, because that
        // check may throw again and leave this function. Other errors stop here and become an
        // invalid result.
        manager_.focusCommits().restoreFocusSource(source, *target->profile);
        coordinator().invalidateIfCurrent(reservation, transitionID, "focus-application-failed");
        rethrowIfRuntimeInterruption(std::current_exception());
        return FullScreenReturnAttemptResult::invalid("focus-application-failed");
    }
    // No visit means the coordinator did not accept the claim as current, so the return was ended
    // elsewhere. Only the model changes a repair may have made have to be undone.
    if (!visit) {
        manager_.focusCommits().restoreFocusSource(source, *target->profile);
        return FullScreenReturnAttemptResult::invalid("claim-superseded");
    }
    // The highlight comes after the commit, outside the try block, so its outcome cannot roll back
    // focus that is already committed.
    publish(*target, transitionID);
    return FullScreenReturnAttemptResult::applied(*visit);
}

void LayoutManagerFullScreenFocusReturn::repair(const FullScreenFocusReturnClaim& claim, const Target& target, const FullScreenFocusReturnReadiness& readiness,
                                                FocusTransitionID transitionID) {
    // Decides the rest of the request. In a materialisation repair the window already has focus,
    // so the effect must be forced and no correction is allowed; a focus repair has it the other
    // way round.
    const bool materialization = readiness.kind == Readiness::Kind::needsMaterializationRepair;
    trace(materialization ? "fullscreen.return.materialization-repair" : "fullscreen.return.focus-repair", transitionID,
          windowDetails(claim.reservation, {{"readinessCode", readiness.reason}}));
    manager_.modelFocusTransitions().updateFocusTransitionTarget(transitionID, *target.window);
    const std::shared_ptr<WorkspaceFocusExecutor> executor = manager_.focusModelServices().executor;
    // Throwing hands the failure to apply(), which restores the snapshot.
    if (!executor) throw DesktopProfileError::focusTransitionSuperseded();
    // The request publishes no presentation, because publish() does so after the commit; a repair
    // whose commit fails then shows no highlight of its own. The effect callback captures the
    // claim by reference, so it must run before executeFocus() returns.
    WorkspaceFocusExecutor::FocusRequest request{
        .snapshots = manager_.currentSnapshots(),
        .context = "full-screen return",
        .restoration = WindowFocusRestoration::onApplicationActivation,
        .presentationKind = FocusPresentationKind::workAreaFocus,
        .publishesPresentation = false,
        .requiresActionableTarget = false,
        .forcesFocusEffect = materialization,
        .allowsCorrectionEffect = !materialization,
        .executeEffect =
            [this, &claim, materialization](const std::function<void()>& effect) {
                // Set only once the effect has returned. The repair goes on only if the effect ran
                // and the coordinator also reports the claim as current.
                bool ran = false;
                const bool current = coordinator().performEffectIfCurrent(claim, [&] {
                    requireEffectAllowed(claim.reservation, materialization);
                    effect();
                    ran = true;
                });
                if (!ran || !current) throw DesktopProfileError::focusTransitionSuperseded();
            },
    };
    executor->executeFocus(target.window, target.profile, request, transitionID, FocusTransitionOwnerMode::ordinaryObservation(), manager_);
}

// Rereads just the frontmost process and the focused window, which the user can change between the
// readiness reading and the effect. The throw passes through the executor to apply().
void LayoutManagerFullScreenFocusReturn::requireEffectAllowed(const FullScreenFocusReturnReservation& reservation, bool materializationRepair) const {
    if (!frontmostIs(reservation.nativeIdentity.process.pid)) throw DesktopProfileError::focusTransitionSuperseded();
    const auto focused = systemFocusedWindow();
    const bool isReserved = focused && *focused && (*focused)->nativeWindowIdentity() == reservation.nativeIdentity;
    // A materialisation repair needs the window focused; a focus repair only
    // that no other window is.
    const bool allowed = materializationRepair ? isReserved : (!focused || isReserved);
    if (!allowed) throw DesktopProfileError::focusTransitionSuperseded();
}

std::optional<DesktopVisitResult> LayoutManagerFullScreenFocusReturn::commit(const FullScreenFocusReturnClaim& claim, const Target& target,
                                                                              const WorkspaceFocusExecutionSnapshot& source, FocusTransitionID transitionID) {
    return coordinator().performAndCompleteIfCurrent<DesktopVisitResult>(claim, [&] {
        // Only a fully ready window is committed. A repair that has not brought the window on
        // screen and into focus by now ends the return, as needing repair is no longer good enough
        // here.
        if (readiness(claim.reservation, transitionID).kind != Readiness::Kind::ready) throw DesktopProfileError::focusTransitionSuperseded();
        const VerifiedFocusCommitOutcome outcome = manager_.focusCommits().commitStagedVerifiedFocus(target.window, target.location, target.profile, source, true,
                                                                                      FocusTransitionOwnerMode::ordinaryObservation(), transitionID);
        if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) throw DesktopProfileError::focusTransitionSuperseded();
        // handleAttemptResult() logs this message. With profile id 4 and work area 2 it reads
        // "Returned from full screen to Desktop 4, WorkArea 2."
        return DesktopVisitResult{"Returned from full screen to Desktop " + std::to_string(target.profile->id()) + ", WorkArea " +
                                      std::to_string(claim.reservation.workAreaID) + ".",
                                  false};
    });
}

void LayoutManagerFullScreenFocusReturn::publish(const Target& target, FocusTransitionID transitionID) {
    const std::shared_ptr<FocusPresentationPublisher> publisher = manager_.focusModelServices().presentation;
    // Without a publisher the return still counts as applied; just the highlight and its trace are
    // left out.
    if (!publisher) return;
    // The callback may run after this call ends, so it takes the ids as copied strings and the
    // manager as a weak pointer, which does not keep the engine alive.
    std::weak_ptr<LayoutModelAccess> weak = manager_.weakModelAccess();
    const std::string profileID = target.profile->nativeSpaceID();
    const std::string trackingID = target.window->trackingID().uuidString();
    // Reading the identity without a test relies on locateTarget() having matched it against the
    // reserved one.
    const std::string windowID = std::to_string(target.window->nativeWindowIdentity()->windowID);
    publisher->publishObservedFocusPresentation(
        target.window, target.location, manager_.currentSnapshots(), *target.profile, transitionID, FocusPresentationKind::workAreaFocus,
        [weak, transitionID, profileID, trackingID, windowID](const FocusPresentationOutcome& outcome, bool presented) {
            const auto manager = weak.lock();
            if (!manager || outcome != FocusPresentationOutcome::applied || !presented) return;
            manager->fullScreenFocusReturn().trace("fullscreen.return.applied", transitionID,
                                                   {{"profileID", profileID}, {"trackingID", trackingID}, {"windowID", windowID}});
        });
}

}  // namespace corvane
