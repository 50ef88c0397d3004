// A launch's new window that closed before the model took it in: its
// closure has no managed window to hand focus on from, so focus goes back
// to the window the launch started from, in the launch's WorkArea. The
// plan is made on the model queue inside the claim's preparation; the
// restoration runs off it, as its own closure transaction.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using LaunchClosureCode = WindowClosureFailureCode;

// How old the launch's creation and session may be when its window closes.
constexpr double kLaunchClosureMaximumObservationAge = 3.0;
// Ages are in seconds, the unit of the uptimes they are passed with; the latency trace at the end
// of the restoration multiplies the same kind of difference by 1000 to get milliseconds.
constexpr double kLaunchClosureMaximumSessionAge = 3.0;
constexpr const char* kLaunchClosureTargetDescriptor = "provisional-launch-window-closure";

// Compares byte by byte after lowercasing, so "AB-1" equals "ab-1", and texts of different length
// are unequal. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which a plain char above 127 can be.
bool launchClosureSameTextIgnoringCase(const std::string& left, const std::string& right) {
    return std::ranges::equal(left, right, [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

// Returned by beginProvisionalLaunchClosureRestoration on success; every other outcome there is
// nullopt, so the presence of this text is what tells a caller that focus was restored.
const char* const LayoutManagerWindowClosure::kProvisionalLaunchFocusedMessage = "Focused the launcher destination after its new window closed.";

// An empty result covers three cases alike: no focused window, a focused window without a native
// identity, and a read that threw. Callers treat all three as a focus they cannot confirm.
std::optional<NativeWindowIdentity> LayoutManagerWindowClosure::launchClosureFocusedIdentity() const {
    try {
        const auto focused = c_.accessibility->focusedWindow();
        return focused ? focused->nativeWindowIdentity() : std::nullopt;
    } catch (...) {
        // Must come before the fallback return: a runtime interruption has to travel on to the
        // caller, not be read as "nothing is focused".
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

// Resolves the identity recorded with the launch to the window the active layer tracks now.
// Returns null unless that window is still placed in the launch's WorkArea, is alive and can be
// managed, so a non-null result is usable as a focus target at this moment.
std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::launchSourceWindow(const WorkAreaLaunchDestination& destination,
                                                                             const DesktopProfile& profile) const {
    // Without this check an empty recorded identity would compare equal to the empty identity of a
    // tracked window that has none, and that unrelated window would be picked as the source.
    if (!destination.sourceWindowIdentity) return nullptr;
    const ProfileWindowRegistry& registry = *profile.activeLayer()->runtimeWindowRegistry();
    std::shared_ptr<ManagedWindow> source;
    for (const auto& [trackingID, window] : registry.windowsByID()) {
        if (window && window->nativeWindowIdentity() == destination.sourceWindowIdentity) {
            source = window;
            break;
        }
    }
    // A source that has since moved to another WorkArea or Space is not followed there; the launch
    // then has no window to return to and no plan is made.
    if (!source || !placementIsClosingWorkArea(profile, source->trackingID(), profile.nativeSpaceID(), destination.workAreaID)) return nullptr;
    // Callers dereference the identity of the returned window without testing it, so a window that
    // has none by now must not leave this method.
    if (!source->nativeWindowIdentity()) return nullptr;
    if (c_.accessibility->liveness(*source) != WindowLiveness::valid || !c_.accessibility->manageability(*source).isManageable) return nullptr;
    return source;
}

// Another window of the closed window's application, tracked by a Desktop
// shown now; outside the source Desktop the window server must place it in
// exactly that Space.
bool LayoutManagerWindowClosure::isShownSiblingOfClosedWindow(const NativeWindowIdentity& focused, const DesktopProfile& sourceProfile) const {
    // One snapshot serves both the list of shown Spaces and the topology of each capture below, so
    // the evidence is judged against the same arrangement the loop walks.
    const NativeSpaceSnapshot snapshot = c_.spaces->spaceSnapshot();
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        const auto profile = loadedProfile(space.key());
        if (!profile) continue;
        const auto evidence = c_.visibleTargets->capture(*profile, {.topology = snapshot});
        // A Desktop whose evidence is missing or already out of date is skipped, not treated as a
        // failure; another shown Desktop may still track the window.
        if (!evidence || !c_.visibleTargets->isCurrent(*evidence)) continue;
        const auto windows = profile->allWindows();
        if (std::ranges::none_of(windows, [&](const auto& window) { return window && window->nativeWindowIdentity() == focused; })) continue;
        // On the source Desktop, being tracked by the profile is enough. The comparison is by
        // object address, so it relies on loadedProfile handing out the same object the caller
        // holds.
        if (profile.get() == &sourceProfile) return true;
        // Without a membership provider, or without an answer from it, a window outside the source
        // Desktop does not count as shown.
        const auto membership = c_.spaceMembership ? c_.spaceMembership->spaceIDs(focused.windowID) : std::nullopt;
        if (membership && membership->size() == 1) {
            const std::uint64_t only = *membership->begin();
            // The reported number may match either identifier of the Space. For a Space with id64
            // 7 and managed ID 4, the sets {7} and {4} are accepted, while {4, 7} already failed
            // the size check as a window in two places.
            if (only == space.id64 || only == space.managedSpaceID) return true;
        }
    }
    return false;
}

// Decides whether focus is still where the closure would leave it: on the closed window, on the
// source, or on a shown sibling of the closed window. Any other focus was put elsewhere and is not
// taken over. focusedOut is written before that decision, so it has meaning only when the result
// is true.
bool LayoutManagerWindowClosure::launchClosureFocusIsWhereItLeaves(const NativeWindowIdentity& destroyed, const ManagedWindow& source,
                                                                  const DesktopProfile& profile, NativeWindowIdentity& focusedOut) const {
    const auto focused = launchClosureFocusedIdentity();
    if (!focused) return false;
    const auto& frontmost = c_.accessibility->frontmostApplicationProvider();
    const std::optional<std::int32_t> pid = frontmost ? frontmost() : std::nullopt;
    // The focused window and the frontmost application are two separate reads and can disagree
    // while applications switch; a mismatch, or no frontmost pid, counts as unknown focus.
    if (!pid || *pid != focused->process.pid) return false;
    focusedOut = *focused;
    if (*focused == destroyed || *focused == *source.nativeWindowIdentity()) return true;
    // The whole process identity is compared here, not just the pid, before the costlier search
    // through the shown Desktops.
    return focused->process == destroyed.process && isShownSiblingOfClosedWindow(*focused, profile);
}

// Drops what was held for a window that was still waiting to be taken in. Both stores are
// addressed by the same pid and window number, and either may be absent.
void LayoutManagerWindowClosure::forgetPendingEnrollment(const NativeWindowIdentity& destroyed) const {
    const AutomaticWindowKey key{.pid = destroyed.process.pid, .windowID = static_cast<std::int64_t>(destroyed.windowID)};
    if (c_.spaceOwnership) c_.spaceOwnership->forgetRestrictedCandidate(key);
    if (const auto& enrollment = c_.modelRuntime->components().windowEnrollmentController) enrollment->clearIntent(key);
}

// Returns a plan only if every check holds, and nullopt otherwise. The checks up to the focus test
// only look things up; the arbiter's creation is consumed after them, so a closure that fails
// early leaves that creation in place.
std::optional<WindowClosurePreflightClaimResult> LayoutManagerWindowClosure::provisionalLaunchClosurePlan(
    const NativeWindowIdentity& nativeIdentity, const ManagedWindowEvent& event, const std::optional<WindowClosurePreflightReservation>& reservation,
    std::uint64_t expectedOperationGeneration, const DesktopProfile& profile, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) {
    if (!c_.launchArbiter) return std::nullopt;
    const auto destination = c_.launchArbiter->currentDestination();
    if (!destination || destination->nativeSpaceID != profile.nativeSpaceID() || !visibleTarget) return std::nullopt;
    // The visible target has to show the launch's own Space on the launch's own display; a match
    // on only one of the two is not enough.
    if (visibleTarget->space.key() != destination->nativeSpaceID ||
        !launchClosureSameTextIgnoringCase(destination->displayIdentifier, visibleTarget->space.displayIdentifier)) {
        return std::nullopt;
    }
    if (!c_.visibleTargets->isCurrent(*visibleTarget) ||
        !c_.launchArbiter->workAreaLaunchDestinationIsCurrent(*destination, profile, visibleTarget->space)) {
        return std::nullopt;
    }
    const auto source = launchSourceWindow(*destination, profile);
    if (!source) return std::nullopt;
    NativeWindowIdentity focused{};
    if (!launchClosureFocusIsWhereItLeaves(nativeIdentity, *source, profile, focused)) return std::nullopt;

    const double destroyedAt = event.observedAtUptime;
    // A NaN or infinite time would spoil the age arithmetic that follows: comparisons with NaN are
    // false, and an infinite value would be carried into now.
    if (!std::isfinite(destroyedAt)) return std::nullopt;
    auto& closure = *c_.closureFocus;
    // Keeps now from lying before the destruction. With an event at 100.0 and a clock reading
    // 99.8, now becomes 100.0 and the age is zero, not negative.
    const double now = std::max(closure.clock().uptime(), destroyedAt);
    // From here the arbiter has consumed the creation, whatever follows.
    const auto recovery = c_.launchArbiter->consumeDestroyedCreationForFocusRecovery(
        nativeIdentity, destroyedAt, now, kLaunchClosureMaximumObservationAge, kLaunchClosureMaximumSessionAge);
    // The creation must belong to the destination that was checked above; a different revision
    // means the launch changed between the two reads, and those checks no longer apply to it.
    if (!recovery || recovery->destination.revision != destination->revision) return std::nullopt;
    // Done only after the arbiter has confirmed this window as the launch's creation, so a closure
    // that is turned away keeps its pending entries.
    forgetPendingEnrollment(nativeIdentity);

    const NativeWindowIdentity sourceIdentity = *source->nativeWindowIdentity();
    // The plan stores revisions and identities, not just names, so that the restoration, which
    // runs later and off this queue, can detect that something moved. The intent revision comes
    // from the reservation if there is one, so a change of intent since the reservation can still
    // be noticed. The closed window had no tracking ID, and the lease needs one, hence the
    // synthetic value.
    WindowClosureProvisionalLaunchPlan plan{
        .reservation = reservation,
        .destinationRevision = destination->revision,
        .profileID = profile.nativeSpaceID(),
        .profileRevision = profile.revision(),
        .workAreaID = destination->workAreaID,
        .operationGeneration = expectedOperationGeneration,
        .knownIntentRevision = reservation ? reservation->knownIntentRevision : closure.knownIntentRevision(),
        .destroyedNativeIdentity = nativeIdentity,
        .syntheticDestroyedTrackingID = c_.syntheticTrackingIDs ? c_.syntheticTrackingIDs->makeUuid() : Uuid{},
        .destructionObservedAtUptime = destroyedAt,
        .successorTrackingID = source->trackingID(),
        .successorNativeIdentity = sourceIdentity,
        .observedFocusIdentity = focused,
        .visibleTarget = *visibleTarget,
        .fallbackRestorationStates = closure.fallbackRestorationStates(source->trackingID())};
    return WindowClosurePreflightClaimResult{WindowClosurePreflightClaimResult::ProvisionalLaunch{std::move(plan)}};
}

// Carries the plan out in a fixed order: lease, focus transition, registered transaction, focus
// work on the model queue, then the reservation. Each step needs the result of the one before, and
// a failure undoes just what has been set up so far. The result is the success message or nullopt.
std::optional<std::string> LayoutManagerWindowClosure::beginProvisionalLaunchClosureRestoration(const WindowClosureProvisionalLaunchPlan& plan) {
    auto& closure = *c_.closureFocus;
    // Every early exit that still holds a reservation goes through here, so the reservation is
    // answered as declined and does not stay open.
    const auto decline = [&]() -> std::optional<std::string> {
        if (plan.reservation) closure.resolveReservation(*plan.reservation, WindowClosureReservationResolution::declined);
        return std::nullopt;
    };
    // An explicit operation in progress, or any change of generation since the plan was made,
    // takes precedence over handing focus back.
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty() || c_.operations->currentGeneration() != plan.operationGeneration) {
        return decline();
    }
    if (plan.reservation && !closure.hasReservation(*plan.reservation)) return decline();

    // The lease's deadline counts from the moment the window disappeared.
    const double startedAt = std::min(plan.destructionObservedAtUptime, closure.clock().uptime());
    // The source window is the single return candidate. The expected intent revision is the one
    // from the plan, not a fresh read, which would hide a change made in between.
    const auto lease = closure.claimLeaseInternal({.profileID = plan.profileID,
                                                   .sourceProfileRevision = plan.profileRevision,
                                                   .workAreaID = plan.workAreaID,
                                                   .operationGeneration = c_.operations->currentGeneration(),
                                                   .expectedKnownIntentRevision = plan.knownIntentRevision,
                                                   .destroyedTrackingID = plan.syntheticDestroyedTrackingID,
                                                   .destroyedNativeIdentity = plan.destroyedNativeIdentity,
                                                   .returnCandidateTrackingIDs = {plan.successorTrackingID},
                                                   .fallbackRestorationStates = plan.fallbackRestorationStates,
                                                   .visibleTarget = plan.visibleTarget,
                                                   .preservesLogicalEmptyFocus = false,
                                                   .startedAtUptime = startedAt});
    if (!lease) return decline();

    // Starts only when no other focus transition is running. If one is, the lease just claimed has
    // to be released by hand, because no transaction is registered yet that could end it.
    const auto began = c_.focusTransitions.beginIfIdle(
        FocusTransitionCause::windowClosure, plan.profileID,
        FocusTransitionTarget{.pid = plan.successorNativeIdentity.process.pid, .trackingID = plan.successorTrackingID, .descriptor = kLaunchClosureTargetDescriptor});
    if (!began) {
        closure.releaseLease(*lease);
        return decline();
    }
    const FocusTransitionID transitionID = began->id;
    // The callback is stored with the transaction and may run after this object is gone; the weak
    // pointer keeps it from extending the object's life and turns a late call into a no-op. The
    // transaction ID is copied for the same reason.
    const std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    const Uuid transactionID = lease->transactionID;
    const bool registered = closure.registerTransaction(*lease, transitionID, [weak, transactionID](WindowClosureTerminalReason reason) {
        const auto self = weak.lock();
        if (self && self->c_.terminalWindowClosure) self->c_.terminalWindowClosure(transactionID, WindowClosureRestoration::terminalFailureCode(reason));
    });
    // The order matters: the successor and the focus attempt are recorded against a transaction
    // that must already be registered, and evaluation stops at the first failure. By now both a
    // transition and a lease exist, so both are ended before declining.
    if (!registered ||
        !closure.setSuccessor(transactionID, plan.successorTrackingID, plan.successorNativeIdentity, plan.successorNativeIdentity.process.pid,
                              std::nullopt) ||
        !closure.noteFocusAttempt(transactionID)) {
        c_.layoutManager->modelFocusTransitions().finishFocusTransition(transitionID);
        closure.releaseLease(*lease);
        return decline();
    }

    // The call waits for the body to return, which is why the lambda may capture locals by
    // reference. A returned code means failure; empty means focus was verified and committed.
    const auto code = c_.modelRuntime->queue()->syncResult([&] { return provisionalLaunchFocusOnModelQueue(plan, *lease, transitionID); });
    const auto terminal = [&](WindowClosureFailureCode reason) {
        if (c_.terminalWindowClosure) c_.terminalWindowClosure(transactionID, reason);
    };
    if (code) {
        // From here on a failure ends the whole transaction through the terminal callback, unlike
        // the earlier exits, which release the lease directly.
        terminal(*code);
        return decline();
    }
    // The reservation is claimed only once focus has been verified. If it can no longer be
    // resolved, the transaction ends as superseded; decline is not used, since resolving was just
    // attempted.
    if (plan.reservation && !closure.resolveReservation(*plan.reservation, WindowClosureReservationResolution::claimed)) {
        terminal(LaunchClosureCode::superseded);
        return std::nullopt;
    }
    // Clamped at zero for an event time ahead of the clock. A window gone at 100.0 and verified at
    // 100.25 gives 250.
    const double latency = std::max(0.0, (closure.clock().uptime() - plan.destructionObservedAtUptime) * 1000);
    c_.log.trace("workspace.window-closure.provisional-launch-focus-verified", transitionID.traceText(),
                 {{"destinationRevision", plan.destinationRevision.uuidString()},
                  {"profileID", plan.profileID},
                  {"workAreaID", std::to_string(plan.workAreaID)},
                  {"windowID", std::to_string(plan.destroyedNativeIdentity.windowID)},
                  {"pid", std::to_string(plan.destroyedNativeIdentity.process.pid)},
                  {"closeToVerificationLatencyMs", AppLog::shortestDecimalText(latency)},
                  {"failureCode", "none"}},
                 c_.log.desktop());
    return std::string(kProvisionalLaunchFocusedMessage);
}

// Checks the plan again on the model queue before touching focus, because time has passed since it
// was made. Then it focuses the source, reads the focus back and commits. An empty result means
// success.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::provisionalLaunchFocusOnModelQueue(const WindowClosureProvisionalLaunchPlan& plan,
                                                                                                      const WindowClosureLease& lease,
                                                                                                      FocusTransitionID transitionID) {
    // A newer focus transition may have taken over before this body got its turn on the queue; the
    // older one must not act any more.
    if (c_.focusTransitions.currentTransitionID() != transitionID) return LaunchClosureCode::superseded;
    const auto destination = c_.launchArbiter ? c_.launchArbiter->currentDestination() : std::nullopt;
    if (!destination || destination->revision != plan.destinationRevision) return LaunchClosureCode::superseded;
    const auto profile = loadedProfile(plan.profileID);
    if (!profile || profile->revision() != plan.profileRevision || !c_.visibleTargets->isCurrent(plan.visibleTarget)) return LaunchClosureCode::superseded;
    const auto successor = profile->activeLayer()->runtimeWindowRegistry()->runtimeWindow(plan.successorTrackingID);
    // The tracking ID alone is not enough: the entry must still stand for the same native window
    // the plan chose.
    if (!successor || successor->nativeWindowIdentity() != plan.successorNativeIdentity) return LaunchClosureCode::superseded;
    // Focus must be exactly where it was at planning time. If it has moved, even to another window
    // that would have been acceptable then, the newer focus stays. An unreadable focus also
    // differs and stops here.
    if (launchClosureFocusedIdentity() != plan.observedFocusIdentity) return LaunchClosureCode::superseded;

    const auto readiness = c_.successorReadiness ? c_.successorReadiness->workAreaReturnCandidateReadiness(*successor, plan.visibleTarget)
                                                 : WindowClosureSuccessorReadiness::Result(LaunchClosureCode::successorUnavailable);
    // This early return is what lets the std::get at the end of the method take the proof out of
    // the same variant.
    if (const auto* failed = std::get_if<LaunchClosureCode>(&readiness)) return *failed;
    if (!c_.restorationModel) return LaunchClosureCode::successorUnavailable;
    auto& model = *c_.restorationModel;
    const auto authority = WindowClosureFocusEffectAuthority::transaction(lease);
    // The list is computed once and then authorized, handed to the focus executor and used for the
    // commit, so all three steps speak of the same windows.
    const auto collateral = model.windowClosureCollateralFrontWindows(plan.observedFocusIdentity, plan.fallbackRestorationStates, plan.profileID, plan.workAreaID);
    if (!model.authorizeWindowClosureCollateralFrontEffect(plan.observedFocusIdentity, plan.fallbackRestorationStates, collateral, authority)) {
        return LaunchClosureCode::superseded;
    }
    if (const auto failed = focusLaunchSource(successor, profile, plan.workAreaID, collateral, transitionID, authority)) return failed;
    const auto& frontmost = c_.accessibility->frontmostApplicationProvider();
    const std::optional<std::int32_t> frontPID = frontmost ? frontmost() : std::nullopt;
    // A focus call that returns without throwing is not taken as proof. Both the focused window
    // and the frontmost pid are read back and must name the successor before anything is
    // committed.
    if (launchClosureFocusedIdentity() != plan.successorNativeIdentity || frontPID != plan.successorNativeIdentity.process.pid) {
        return LaunchClosureCode::focusNotVerified;
    }
    return commitLaunchSourceFocus(plan, lease, transitionID, successor, collateral, std::get<ClosureSuccessorReadinessProof>(readiness));
}

// Runs the focus executor and translates its exceptions into failure codes, so the caller can end
// the transaction in one way. An empty result says only that the call completed; the caller
// verifies the outcome.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::focusLaunchSource(const std::shared_ptr<ManagedWindow>& successor,
                                                                                     const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                                                     const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                                     FocusTransitionID transitionID,
                                                                                     const WindowClosureFocusEffectAuthority& authority) {
    if (!successor->nativeWindowIdentity()) return LaunchClosureCode::successorUnavailable;
    if (!c_.focusExecutor) return LaunchClosureCode::focusNotVerified;
    try {
        c_.focusExecutor->executeWorkAreaReturnFocus(successor, profile, workAreaID, {}, collateral, transitionID, FocusTransitionOwnerMode::closure(authority),
                                                     *c_.layoutManager);
    } catch (const RuntimeFault&) {
        // This handler stands before the catch-all so that a runtime fault reaches the caller and
        // is not reported as an ordinary focus failure.
        throw;
    } catch (const WindowClosureFailure& failure) {
        return failure.code();
    } catch (...) {
        // A WindowClosureFailure keeps its own code above; any other exception says nothing about
        // where focus ended up, so it is reported as not verified.
        return LaunchClosureCode::focusNotVerified;
    }
    return std::nullopt;
}

// Writes the verified focus into the model and then shows the highlight. The commit comes first,
// so a stale lease ends the method before anything is published.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::commitLaunchSourceFocus(const WindowClosureProvisionalLaunchPlan& plan,
                                                                                           const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                                           const std::shared_ptr<ManagedWindow>& successor,
                                                                                           const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                                           ClosureSuccessorReadinessProof readiness) {
    auto& closure = *c_.closureFocus;
    const std::uint64_t generation = c_.operations->currentGeneration();
    // The baseline after the commit is the successor's own, with no visible target.
    const auto commit = c_.restorationModel->verifiedCommitOperation(
        {.profileID = plan.profileID, .workAreaID = plan.workAreaID, .fallbackRestorationStates = plan.fallbackRestorationStates, .visibleTarget = std::nullopt},
        successor, collateral, transitionID);
    if (!commit) return LaunchClosureCode::superseded;
    const auto result = closure.commitVerifiedIfCurrent(lease, generation, readiness, closure.clock().uptime(), *commit);
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::stale) return LaunchClosureCode::superseded;
    // A failed commit normally brings its own reason; the fallback code applies only when it has
    // none. Stale is handled separately, as a transaction that was overtaken.
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::failed) return result.failure.value_or(LaunchClosureCode::canonicalOwnershipChanged);

    // The profile is loaded again after the commit, so the location is worked out from its state
    // as it is now. A profile that is gone yields no location and ends as not verified.
    const auto profile = loadedProfile(plan.profileID);
    const auto snapshots = c_.snapshots();
    const auto location = profile ? c_.layoutManager->focusLocation().workAreaLocation(*successor, *profile, snapshots) : std::nullopt;
    if (!location) return LaunchClosureCode::focusNotVerified;
    // The highlight is part of success: a missing publisher or a refusal returns a code even
    // though the commit is done, and the caller then ends the transaction. The owner carries the
    // lease's transaction ID, tying the highlight to this closure.
    if (!c_.publishSuccessorHighlight || !c_.publishSuccessorHighlight(successor, *location, snapshots, *profile, transitionID,
                                                                      VisibleTargetPresentationOwner::ClosureTransaction{lease.transactionID})) {
        return LaunchClosureCode::focusNotVerified;
    }
    return std::nullopt;
}

}  // namespace corvane
