// The model-queue half of a closure claim's start: the closing window found
// exactly in its Desktop, its WorkArea and what follows from it (parked
// successors, the fallback windows tolerated, the front of every visible
// WorkArea), bound to the reservation, and the destruction recorded.

#include <algorithm>
#include <iterator>
#include <vector>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

using PreparationDeclineKind = WindowClosurePreflightDeclineReason::Kind;
using PreparationFallbackStates = std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>;

// Builds an answer that holds only a declined claim; the other members keep their defaults, so a
// caller can still add to it, as the parked-successor branch does.
WindowClosurePreflightPreparation preparationDeclined(WindowClosurePreflightDeclineReason reason) {
    return {WindowClosurePreflightClaimResult::declined(reason)};
}

// Empty in three cases: the registry has no placement for the window, the placement is of a kind
// other than assigned, or it is assigned under another profile ID. A WorkArea number alone is not
// enough, because the claim is bound to one Desktop.
std::optional<std::int64_t> preparationAssignedWorkArea(const ProfileWindowRegistry& registry, const Uuid& trackingID, const std::string& profileID) {
    const auto& placements = registry.placementsByID();
    const auto placement = placements.find(trackingID);
    if (placement == placements.end()) return std::nullopt;
    const auto* assigned = placement->second.asAssigned();
    if (!assigned || assigned->profileID != profileID) return std::nullopt;
    return assigned->workAreaID;
}

// Expects others to be non-empty, since the last line takes its front element; the caller checks
// that first. The registry's return candidates are tried in their own order, and one that is no
// longer in the stack is skipped. With candidates X, B and others A, B the result is B; with no
// match it is A, the first in stack order.
Uuid preparationParkedSuccessor(const ProfileWindowRegistry& registry, const Uuid& closingTrackingID, std::int64_t workAreaID,
                                const std::vector<std::shared_ptr<ManagedWindow>>& others) {
    for (const auto& candidate : registry.returnCandidates(closingTrackingID, workAreaID)) {
        if (std::ranges::any_of(others, [&](const auto& window) { return window->trackingID() == candidate; })) return candidate;
    }
    return others.front()->trackingID();
}

// The windows the closure may give the keyboard to, in order: those that
// had it before the closing one, the latest first. When none did and the
// system's fallback may go untold, also the window that takes the closing
// one's place in the stack, where the WorkArea's own focus goes once the
// closed window leaves it: so the successor can be asked for at the close
// in either case. Where the fallback is reported, the closure picks its
// successor from the stack only once it runs.
std::vector<Uuid> preparationReturnCandidates(const ProfileWindowRegistry& registry, const Uuid& closingTrackingID, std::int64_t workAreaID,
                                              bool successorIsAskedForAtClose) {
    auto candidates = registry.returnCandidates(closingTrackingID, workAreaID);
    if (!candidates.empty() || !successorIsAskedForAtClose) return candidates;
    const auto stack = registry.windows(workAreaID);
    const auto closing = std::ranges::find_if(stack, [&](const auto& window) { return window->trackingID() == closingTrackingID; });
    // Taking the previous element is only valid if there is one, so a stack holding just the
    // closing window, or not holding it at all, yields no candidate.
    if (closing == stack.end() || stack.size() < 2) return candidates;
    // The next window in the stack is preferred, and the previous one is used only at the end. In
    // a stack A, B, C closing B gives C, while closing C gives B.
    candidates.push_back((std::next(closing) != stack.end() ? *std::next(closing) : *std::prev(closing))->trackingID());
    return candidates;
}

}  // namespace

// Also true for an empty list, so a caller that means "there are others and all are parked" must
// test for empty itself. The model's hidden flag is checked first, which means the accessibility
// read is made only for windows the model already holds as hidden.
bool LayoutManagerWindowClosure::everyOtherWindowIsParked(const std::vector<std::shared_ptr<ManagedWindow>>& others) const {
    // An unreadable "AXMinimized" counts as not parked.
    return std::ranges::all_of(others, [&](const auto& window) {
        return c_.modelRuntime->isLayerHidden(window->trackingID()) && c_.accessibility->readMinimized(*window).minimized == true;
    });
}

// Starts from the states of what is visible now and lays the ones recorded for this closure over
// them, keyed by window identity. An identity known to only one side keeps that side's state
// unchanged.
PreparationFallbackStates LayoutManagerWindowClosure::mergedFallbackRestorationStates(const DesktopProfile& profile, const Uuid& destroyedTrackingID) const {
    PreparationFallbackStates merged = c_.layoutManager->focusBaselines().visibleFallbackRestorationStates(profile);
    const auto& profiles = c_.modelRuntime->components().profileStore->profilesBySpaceID();
    const auto& canonical = *c_.modelRuntime->components().canonicalWindowRegistry;
    for (const auto& [identity, recorded] : c_.closureFocus->fallbackRestorationStates(destroyedTrackingID)) {
        const auto visible = merged.find(identity);
        if (visible == merged.end()) {
            merged.emplace(identity, recorded);
            continue;
        }
        // The baseline's own state wins; a visible one only lends it the
        // Desktop it lacks, with the front window's identity found there.
        WindowClosureFallbackRestorationState state = recorded;
        const auto& seen = visible->second;
        // Lending happens only when the record names no Desktop and the visible state does. A
        // record that already has a profile ID keeps its own profile, revision, target and front
        // identity together, so values from two Desktops are not mixed.
        if (!recorded.profileID && seen.profileID) {
            const auto owner = profiles.find(*seen.profileID);
            // The front window is looked up by the recorded tracking ID in the active layer of the
            // Desktop that would be lent. If it is not there, that Desktop does not fit the record
            // and nothing is lent.
            const auto front = owner == profiles.end() ? nullptr : owner->second->activeLayer()->runtimeWindowRegistry()->runtimeWindow(recorded.frontTrackingID);
            auto frontIdentity = front ? canonical.nativeIdentity(front->trackingID()) : std::nullopt;
            // The registry's canonical identity takes precedence; the window's own is used only
            // when the registry has none for a window that was found.
            if (front && !frontIdentity) frontIdentity = front->nativeWindowIdentity();
            if (frontIdentity) {
                state.profileID = seen.profileID;
                state.profileRevision = seen.profileRevision;
                state.visibleTarget = seen.visibleTarget;
                state.frontNativeIdentity = frontIdentity;
            }
        }
        // Replaces the visible state in either case, with or without the lent Desktop, which is
        // what lets the record win.
        visible->second = std::move(state);
    }
    return merged;
}

// Needs a context with a reservation, because it is dereferenced here without a test; the
// preparation calls it only under that condition.
void LayoutManagerWindowClosure::registerReevaluation(const WindowClosurePendingContext& context) {
    // The callbacks can run long after this call. They hold a weak pointer so they do not keep
    // this object alive, and a copy of the context because the caller moves its own away when it
    // returns.
    std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    // The system's fallback was recorded meanwhile: try to arm again.
    auto arm = [weak, context] {
        if (const auto self = weak.lock()) self->reattemptWindowClosurePreflightFocusArming(context, "ordinary-displacement");
    };
    auto claim = [weak, context] {
        if (const auto self = weak.lock()) self->claim_->resumeWindowClosurePreflightClaim(context, "provisional-focus-verified");
    };
    c_.closureFocus->registerPreflightReevaluation(*context.reservation, context.destroyedTrackingID, context.fallbackRestorationStates, std::move(arm),
                                                  std::move(claim));
}

// Runs its checks from cheap identity questions to the model's stack and returns at the first that
// fails, each with its own reason. Binding the target, registering callbacks and recording the
// destruction come after those checks, so a window that fails one leaves none of these behind.
// With retirementOnly set, the launch plan, the parked-successor answer, the reevaluation
// callbacks and the destruction note are all skipped.
WindowClosurePreflightPreparation LayoutManagerWindowClosure::prepareWindowClosurePreflight(
    const ManagedWindowEvent& event, const NativeWindowIdentity& destroyedIdentity, std::uint64_t expectedOperationGeneration,
    const std::optional<WindowClosurePreflightReservation>& reservation, bool retirementOnly) {
    const auto source = windowClosureSourceProfile(destroyedIdentity, reservation, event.observedAtUptime);
    if (!source) return preparationDeclined(PreparationDeclineKind::activeProfileUnavailable);
    const std::shared_ptr<DesktopProfile>& profile = source->profile;
    if (!closureTargetIsCurrent(*profile, source->visibleTarget)) return preparationDeclined(PreparationDeclineKind::managementUnavailable);
    const auto window = exactWindowClosureCandidate(destroyedIdentity, *profile);
    if (!window) {
        // A launch's window that closed before the model took it in: focus
        // may go back to the launch's source window instead.
        if (!retirementOnly) {
            if (auto launched = provisionalLaunchClosurePlan(destroyedIdentity, event, reservation, expectedOperationGeneration, *profile,
                                                             source->visibleTarget)) {
                return {std::move(*launched)};
            }
        }
        return preparationDeclined(PreparationDeclineKind::canonicalIdentityChanged);
    }

    const ProfileWindowRegistry& registry = *profile->activeLayer()->runtimeWindowRegistry();
    const auto workAreaID = preparationAssignedWorkArea(registry, window->trackingID(), profile->nativeSpaceID());
    if (!workAreaID) return preparationDeclined(PreparationDeclineKind::placementChanged);
    // The same window could be tracked under another run of its process, so the process instance
    // is compared as well and not just the window that was found.
    if (window->processInstanceIdentity() != destroyedIdentity.process) return preparationDeclined(PreparationDeclineKind::processEpochChanged);
    // A retirement-only claim never arms a focus plan, so it is not accepted for the window its
    // Desktop holds as focused.
    if (retirementOnly && profile->focusedWindowTrackingID() == window->trackingID()) {
        return preparationDeclined(PreparationDeclineKind::focusAuthorizationUnavailable);
    }

    const auto stack = registry.windows(*workAreaID);
    // Both parts are needed: a stack of one may hold some other window, and an empty stack is not
    // a sole window either. The result later decides whether the Desktop's empty focus is
    // preserved.
    const bool isSoleWindow = stack.size() == 1 && stack.front()->trackingID() == window->trackingID();
    std::vector<std::shared_ptr<ManagedWindow>> others;
    std::ranges::copy_if(stack, std::back_inserter(others), [&](const auto& other) { return other->trackingID() != window->trackingID(); });
    // Decided before anything is bound or recorded. The claim is declined, but the answer carries
    // the parked window that would succeed, so the caller has what it needs to go on with it. The
    // empty test matters twice: the parked check is true for an empty list, and the successor
    // choice reads its first element.
    if (!retirementOnly && !others.empty() && everyOtherWindowIsParked(others)) {
        auto finished = preparationDeclined(PreparationDeclineKind::onlyParkedSuccessors);
        finished.parkedSuccessor = ParkedClosureSuccessor{.profileID = profile->nativeSpaceID(),
                                                          .workAreaID = *workAreaID,
                                                          .successorTrackingID = preparationParkedSuccessor(registry, window->trackingID(), *workAreaID, others),
                                                          .destroyedIdentity = destroyedIdentity};
        return finished;
    }
    // Without a reservation or a visible target there is nothing to bind and the preparation goes
    // on. When both exist, a refused binding ends it, since the Desktop shown is no longer the one
    // the claim was made for.
    if (reservation && source->visibleTarget &&
        !c_.closureFocus->bindVisibleTarget(*source->visibleTarget, window->trackingID(), isSoleWindow, *reservation)) {
        return preparationDeclined(PreparationDeclineKind::activeSpaceChanged);
    }

    // Freezes what later steps compare against: profile revision, operation generation and intent
    // revision. The intent revision comes from the reservation if there is one, so input that
    // arrived between reserving and preparing still shows up as a change.
    WindowClosurePendingContext context{
        .retirementOnly = retirementOnly,
        .reservation = reservation,
        .profileID = profile->nativeSpaceID(),
        .profileRevision = profile->revision(),
        .workAreaID = *workAreaID,
        .operationGeneration = expectedOperationGeneration,
        .knownIntentRevision = reservation ? reservation->knownIntentRevision : c_.closureFocus->knownIntentRevision(),
        .destroyedTrackingID = window->trackingID(),
        .destroyedNativeIdentity = destroyedIdentity,
        .destructionObservedAtUptime = event.observedAtUptime,
        .returnCandidateTrackingIDs = preparationReturnCandidates(registry, window->trackingID(), *workAreaID, c_.mayLeaveTheFallbackAfterACloseUntold),
        .allowedDestroyedProcessFallbackIdentities = {},
        .fallbackRestorationStates = mergedFallbackRestorationStates(*profile, window->trackingID()),
        .visibleTarget = source->visibleTarget,
        .preservesLogicalEmptyFocus = isSoleWindow,
    };
    // Collects the windows the system may focus after the close without that counting as someone's
    // choice. If window 7 of process P closed, window 9 of P is accepted, window 3 of process Q
    // only when the reservation permits it, and window 7 itself never.
    const auto tolerate = [&](const NativeWindowIdentity& identity) {
        if (identity == destroyedIdentity) return;
        if (identity.process == destroyedIdentity.process || (reservation && reservation->permitsFallback(identity))) {
            context.allowedDestroyedProcessFallbackIdentities.insert(identity);
        }
    };
    for (const auto& tracked : profile->allWindows()) {
        if (const auto identity = tracked->nativeWindowIdentity()) tolerate(*identity);
    }
    // The restoration states can name windows that are not among this profile's own, so their
    // identities go through the same test.
    for (const auto& entry : context.fallbackRestorationStates) tolerate(entry.first);

    // Has to come after both loops, because the callbacks take a copy of the context; registered
    // earlier, they would work with an incomplete set of accepted fallbacks.
    if (reservation && !retirementOnly) registerReevaluation(context);
    auto& retirement = *c_.modelRuntime->components().windowRetirementCoordinator;
    // Without a reservation there is no deadline to retain the presence until, so this is false
    // and the destruction is noted below instead.
    const bool presenceRetained =
        reservation && retirement.retainInitialCGPresence(destroyedIdentity, event.observedAtUptime, reservation->deadlineUptime);
    // The destruction is noted directly only if its window server presence was not retained above.
    // An event that carries no evidence is noted as an accessibility notification.
    if (!retirementOnly && !presenceRetained) {
        c_.layoutManager->windowRetirement().noteAutomaticWindowDestroyed(destroyedIdentity, event.observedAtUptime,
                                                       reservation ? std::optional<double>(reservation->deadlineUptime) : std::nullopt,
                                                       event.destructionEvidence.value_or(WindowDestructionEvidence::accessibilityNotification));
    }
    return {std::move(context)};
}

// Validates the context again, since the model may have changed after it was prepared, and passes
// on the reason if it no longer holds. Otherwise the request names the closing window and the
// other windows of its process.
std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason> LayoutManagerWindowClosure::windowClosureRetirementReadRequest(
    const WindowClosurePendingContext& context) {
    auto validated = validateWindowClosureReadContext(context);
    if (auto* reason = std::get_if<WindowClosurePreflightDeclineReason>(&validated)) return *reason;
    auto& [profile, window] = std::get<ReadContext>(validated);
    // While retirement is still being proved, the successor may already be planned.
    if (!context.retirementOnly) static_cast<void>(armWindowClosurePreflightFocusIfPossible(context, *profile, *window, "retirement-path"));
    WindowClosureRetirementReadRequest request{.window = window, .processSiblings = {}};
    for (const auto& sibling : profile->allRuntimeWindows()) {
        if (sibling->trackingID() == window->trackingID()) continue;
        // Siblings are compared by process instance, not by PID alone, so a window of a later
        // process that was given the same number is left out.
        if (sibling->processInstanceIdentity() == context.destroyedNativeIdentity.process) request.processSiblings.push_back(sibling);
    }
    return request;
}

}  // namespace corvane
