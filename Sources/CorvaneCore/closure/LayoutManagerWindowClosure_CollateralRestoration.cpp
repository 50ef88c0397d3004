// The screen side of a collateral repair: the front window the system's
// fallback activation pushed aside in another WorkArea is brought forward
// again under closure authority and verified, while the closing WorkArea
// stays selected and empty (a transaction) or before the reservation's
// empty focus is asked for (a reservation).

#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFocusPreservationPlan.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using CollateralCode = WindowClosureFailureCode;
// How long the front window's focus may take to settle.
constexpr double kCollateralFocusSettleTimeout = 0.5;

// Empty when the window has no placement, is not assigned, or is assigned under another profile.
// Callers compare the result with a WorkArea ID, so all three cases count as a mismatch.
std::optional<std::int64_t> collateralAssignedWorkArea(const DesktopProfile& profile, const Uuid& trackingID, const std::string& profileID) {
    const auto& placements = profile.activeLayer()->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(trackingID);
    if (placement == placements.end()) return std::nullopt;
    const auto* assigned = placement->second.asAssigned();
    if (!assigned || assigned->profileID != profileID) return std::nullopt;
    return assigned->workAreaID;
}

}  // namespace

// A failed query is treated like having no focused window, which makes the callers decline or
// report unverified focus.
std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::collateralFocusedWindow() const {
    try {
        return c_.accessibility->focusedWindow();
    } catch (...) {
        // Must come before the null return; otherwise an interruption would pass for a missing
        // window and the work would carry on.
        rethrowIfRuntimeInterruption(std::current_exception());
        return nullptr;
    }
}

// Without a provider the result is empty and never equals a PID, so the comparisons in the callers
// fail.
std::optional<std::int32_t> LayoutManagerWindowClosure::collateralFrontmostPID() const {
    const auto& provider = c_.accessibility->frontmostApplicationProvider();
    return provider ? provider() : std::nullopt;
}

// Phase 1: the collateral front to restore, when there is one.
std::optional<LayoutManagerWindowClosure::CollateralFront> LayoutManagerWindowClosure::collateralFrontToRestore(
    const WindowClosureCollateralFocusAuthority& authority) const {
    // Starts from what the screen shows now and works back to the recorded state. Each failed
    // check means there is nothing to restore, which the caller does not treat as an error.
    const auto focused = collateralFocusedWindow();
    const auto identity = focused ? focused->nativeWindowIdentity() : std::nullopt;
    // Focused window and frontmost application must agree: a focused window of PID 410 while PID
    // 522 is in front gives nothing to build on.
    if (!identity || collateralFrontmostPID() != identity->process.pid) return std::nullopt;
    std::optional<WindowClosureFallbackRestorationState> found;
    // A transaction looks the window up among the lease's recorded fallbacks, while a reservation
    // repair knows only one and must match it exactly.
    if (const auto* lease = authority.lease()) {
        const auto entry = lease->fallbackRestorationStates.find(*identity);
        if (entry != lease->fallbackRestorationStates.end()) found = entry->second;
    } else if (authority.repair()->fallbackNativeIdentity == *identity) {
        found = authority.repair()->restoration;
    }
    if (!found || !found->profileID) return std::nullopt;
    const WindowClosureFallbackRestorationState& state = *found;
    // Only both parts together mean the closing WorkArea. If that is area 2 of Desktop A, then
    // area 3 of A and area 2 of B still count as collateral.
    if (*state.profileID == authority.sourceProfileID() && state.workAreaID == authority.sourceWorkAreaID()) return std::nullopt;
    if (!state.profileRevision || !state.frontNativeIdentity || !state.visibleTarget) return std::nullopt;
    auto profile = loadedProfile(*state.profileID);
    if (!profile || !collateralRevisionHolds(authority, state, *profile)) return std::nullopt;
    // The recorded target must belong to this very Desktop and still be current, so a front window
    // is not raised for a Desktop that has left the screen.
    if (profile->nativeSpaceID() != state.visibleTarget->space.key() || !c_.visibleTargets->isCurrent(*state.visibleTarget)) return std::nullopt;

    const auto& registry = *profile->activeLayer()->runtimeWindowRegistry();
    // The registry is keyed by tracking ID, so finding a window by native identity takes a walk
    // over its entries.
    std::shared_ptr<ManagedWindow> fallback;
    for (const auto& [id, window] : registry.windowsByID()) {
        if (window && window->nativeWindowIdentity() == identity) fallback = window;
    }
    // If the fallback has since moved to another WorkArea, the recorded front window is no longer
    // its counterpart.
    if (!fallback || collateralAssignedWorkArea(*profile, fallback->trackingID(), *state.profileID) != state.workAreaID) return std::nullopt;
    auto front = registry.runtimeWindow(state.frontTrackingID);
    // When the front window is the fallback itself, nothing was pushed aside. The native identity
    // guards against a tracking ID that now stands for another window.
    if (!front || front->trackingID() == fallback->trackingID() || front->nativeWindowIdentity() != state.frontNativeIdentity) return std::nullopt;
    if (collateralAssignedWorkArea(*profile, front->trackingID(), *state.profileID) != state.workAreaID) return std::nullopt;
    if (!c_.successorReadiness) return std::nullopt;
    const auto visibleTarget = state.visibleTarget.optional();
    // Both windows have to be ready, not just the one to be raised; a failure code for either ends
    // the search.
    for (const auto& window : {fallback, front}) {
        if (std::holds_alternative<WindowClosureFailureCode>(c_.successorReadiness->workAreaReturnCandidateReadiness(*window, visibleTarget))) {
            return std::nullopt;
        }
    }
    // Asked last, with a new window list, so a front window already in place is not focused again.
    if (!c_.layoutManager->focusLocation().targetFrontWindowNeedsRestoration(front, *profile, c_.snapshots())) return std::nullopt;
    // The focused identity and PID travel along so that the focusing step can tell whether the
    // screen has changed in between.
    return CollateralFront{std::move(profile), std::move(fallback), std::move(front), state, *identity, focused->pid()};
}

// The lease's own Desktop is accepted at whatever revision it has; another Desktop, and every
// reservation repair, must still be at the recorded one.
bool LayoutManagerWindowClosure::collateralRevisionHolds(const WindowClosureCollateralFocusAuthority& authority,
                                                         const WindowClosureFallbackRestorationState& state, const DesktopProfile& profile) const {
    if (authority.lease() && authority.lease()->profileID == state.profileID) return true;
    return state.profileRevision && profile.revision() == *state.profileRevision;
}

// Works in three phases: find the front window, focus it under the transition's lease, then check
// the result. An empty return covers both a verified restoration and the case where nothing needed
// restoring.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::restoreSelectedEmptyClosureCollateralFront(
    const WindowClosureCollateralFocusAuthority& authority, FocusTransitionID transitionID) {
    const auto collateral = collateralFrontToRestore(authority);
    if (!collateral) return std::nullopt;
    const CollateralFront& found = *collateral;

    // Phase 2: focus the front window under the authority.
    const auto snapshots = c_.snapshots();
    // The two lists are asked for with the same window, Desktop and snapshot and differ only in
    // the final flag, which separates immediate focusing from the one that follows application
    // activation.
    const WindowFocusPreservationPlan plan{
        .immediateFrontWindows =
            c_.layoutManager->focusLocation().frontWindowsToPreserve(found.front, *found.profile, snapshots, WindowFocusRestoration::onApplicationActivation, false),
        .activationFrontWindows =
            c_.layoutManager->focusLocation().frontWindowsToPreserve(found.front, *found.profile, snapshots, WindowFocusRestoration::onApplicationActivation, true)};
    // The transition must point at the front window before focus is requested; if it can no longer
    // be updated, it has been replaced and the repair stops.
    if (!c_.focusTransitions.updateTarget(transitionID, *found.front)) return CollateralCode::superseded;
    c_.log.trace("transition.target", transitionID.traceText(),
                 {{"targetPID", std::to_string(found.front->pid())}, {"trackingID", found.front->trackingID().uuidString()}}, c_.log.desktop());
    // Starts as superseded, so it reads as a failure until the focusing step has returned its own
    // answer.
    std::optional<CollateralCode> failure = CollateralCode::superseded;
    const bool leased = c_.focusTransitions.withCurrentLease(transitionID, [&] {
        try {
            failure = focusCollateralFrontInLease(authority, found, plan, transitionID);
        } catch (const RuntimeFault&) {
            throw;
        } catch (const WindowClosureFailure& refused) {
            // A refusal thrown as a closure failure keeps its own code, while the general handler
            // below can only report superseded.
            failure = refused.code();
        } catch (...) {
            failure = CollateralCode::superseded;
        }
    });
    // Tested before the failure value because without a lease the focusing step did not take place
    // under the transition.
    if (!leased) return CollateralCode::superseded;
    if (failure) return failure;

    // Phase 3: verify, outside every lock.
    if (!c_.accessibility->waitForFocusTransition(transitionID, kCollateralFocusSettleTimeout)) return CollateralCode::focusNotVerified;
    // The wait can last up to 0.5 seconds, so transition, authority and screen are all checked
    // again after it.
    if (c_.focusTransitions.currentTransitionID() != transitionID) return CollateralCode::focusNotVerified;
    auto& closure = *c_.closureFocus;
    if (const auto* lease = authority.lease()) {
        // A transaction proves its authority through the lease; for a reservation, the
        // coordinator's repair record must still equal the one this work began with.
        if (!closure.isCurrent(*lease, c_.operations->currentGeneration(), closure.clock().uptime(), 0)) return CollateralCode::focusNotVerified;
    } else if (closure.reservationCollateralRepair(authority.repair()->reservationID, authority.repair()->displacementID) != *authority.repair()) {
        return CollateralCode::focusNotVerified;
    }
    // The settled transition is not taken as proof: the focused window and the frontmost
    // application are read again, and both must belong to the front window.
    const auto nowFocused = collateralFocusedWindow();
    if (!nowFocused || nowFocused->nativeWindowIdentity() != found.state.frontNativeIdentity) return CollateralCode::focusNotVerified;
    if (collateralFrontmostPID() != found.front->pid()) return CollateralCode::focusNotVerified;
    c_.log.trace("workspace.window-closure.empty-collateral-restored", transitionID.traceText(),
                 {{"fallbackTrackingID", found.fallback->trackingID().uuidString()},
                  {"frontTrackingID", found.front->trackingID().uuidString()},
                  {"profileID", *found.state.profileID},
                  {"restoration", "focused-physical-fallback"},
                  {"stage", authority.lease() ? "transaction" : "reservation"},
                  {"workAreaID", std::to_string(found.state.workAreaID)}},
                 c_.log.desktop());
    return std::nullopt;
}

// Repeats the checks of the first phase that can go stale, then lets the closure coordinator
// decide whether the focus request may run.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::focusCollateralFrontInLease(const WindowClosureCollateralFocusAuthority& authority,
                                                                                                const CollateralFront& found,
                                                                                                const WindowFocusPreservationPlan& plan,
                                                                                                FocusTransitionID transitionID) {
    if (!collateralRevisionHolds(authority, found.state, *found.profile) || !c_.visibleTargets->isCurrent(*found.state.visibleTarget)) {
        return CollateralCode::superseded;
    }
    // If the user or the system has moved focus since the first phase, raising the front window
    // would take it away again, so the step ends as superseded.
    const auto focused = collateralFocusedWindow();
    if (!focused || focused->nativeWindowIdentity() != found.focusedIdentity || collateralFrontmostPID() != found.focusedPID) {
        return CollateralCode::superseded;
    }
    auto& closure = *c_.closureFocus;
    const std::uint64_t generation = c_.operations->currentGeneration();
    // Its true only says that the request was made. The outcome of the focus call is dropped here
    // because the caller verifies the screen afterwards.
    const std::function<bool()> focusFront = [&] {
        // The target is remembered before focus is requested, so it is already known when the
        // activation it causes is reported.
        c_.accessibility->rememberFocusTarget(found.front, plan, WindowFocusRestoration::onApplicationActivation, transitionID);
        static_cast<void>(c_.accessibility->focus(found.front, plan, WindowFocusRestoration::onApplicationActivation, transitionID));
        return true;
    };
    std::optional<bool> ran;
    if (const auto* lease = authority.lease()) {
        const auto effect = WindowClosureFocusEffectAuthority::transaction(*lease);
        // Another Desktop needs the collateral form, which is given the focused identity and the
        // recorded state; for the lease's own Desktop the ordinary effect, naming that one
        // profile, is used.
        ran = found.state.profileID != lease->profileID
                  ? closure.performClosureCollateralEffectIfAuthorizedInline<bool>(effect, generation, found.focusedIdentity, found.state, focusFront)
                  : closure.performClosureEffectIfAuthorizedInline<bool>(effect, generation, {lease->profileID}, focusFront);
    } else {
        ran = closure.performReservationCollateralEffectIfAuthorizedInline<bool>(*authority.repair(), transitionID, generation, focusFront);
    }
    // An empty optional means the coordinator did not authorize the effect, which is reported as
    // superseded; a value maps to no failure.
    return ran ? std::nullopt : std::optional(CollateralCode::superseded);
}

// Runs the repair for a reservation, which has no transition yet, and so begins and finishes one
// here. All the checks before the transition may return early because there is nothing to clean up
// by then.
void LayoutManagerWindowClosure::performReservationCollateralFrontRepair(const Uuid& reservationID, const Uuid& displacementID) {
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty()) return;
    const auto repair = c_.closureFocus->reservationCollateralRepair(reservationID, displacementID);
    // A repair recorded under an earlier generation is dropped: one from generation 4 does nothing
    // once the coordinator is at 5.
    if (!repair || c_.operations->currentGeneration() != repair->operationGeneration) return;
    const auto focused = collateralFocusedWindow();
    // The repair applies only while the recorded fallback still has both window focus and the
    // frontmost application.
    if (!focused || focused->nativeWindowIdentity() != repair->fallbackNativeIdentity || collateralFrontmostPID() != repair->fallbackNativeIdentity.process.pid) {
        return;
    }
    const auto& restoration = repair->restoration;
    const auto profile = restoration.profileID ? loadedProfile(*restoration.profileID) : nullptr;
    if (!profile) return;
    const auto front = profile->activeLayer()->runtimeWindowRegistry()->runtimeWindow(restoration.frontTrackingID);
    // The front window's native identity is confirmed before it is used as the transition's
    // target.
    if (!front || front->nativeWindowIdentity() != restoration.frontNativeIdentity) return;
    // Begins only when no other focus transition is running, so a repair does not displace one
    // already under way.
    const auto begun = c_.focusTransitions.beginIfIdle(
        FocusTransitionCause::windowClosure, repair->sourceProfileID,
        FocusTransitionTarget{.pid = front->pid(), .trackingID = front->trackingID(), .descriptor = "window-closure-reservation-collateral"});
    if (!begun) return;
    const auto failure = restoreSelectedEmptyClosureCollateralFront({*repair}, begun->id);
    // A declined repair is only traced; the method has no result through which a caller could
    // learn of it.
    if (failure) {
        c_.log.trace("workspace.window-closure.reservation-collateral-declined", begun->id.traceText(),
                     {{"failureCode", std::string(caseName(*failure))}, {"reservationID", reservationID.uuidString()}}, c_.log.desktop());
    }
    // Reached after success and after a returned failure alike, so the transition begun above does
    // not stay open and block later work that needs an idle state.
    c_.layoutManager->modelFocusTransitions().finishFocusTransition(begun->id);
}

}  // namespace corvane
