/*
 * Gives focus to a window just committed into the shown Desktop's model, and records it after the
 * window's Space membership has been read a second time. Control makes one pass: the leases are
 * compared, a plan is built from the model and the live membership, a focus transition is opened,
 * the executor performs the effect, and the result is committed under a transition lease and then
 * published. Failed checks before the transition opens return quietly. Failures during the effect
 * or the commit become exceptions that meet in one catch block, which traces them and closes the
 * transition.
 */
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferFocus.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/ClosureKnownIntentRevision.hpp"
#include "CorvaneCore/focus/FocusMutationOwner.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

constexpr const char* kSpaceTransferFocusContext = "complete native Space transfer";

// Everything the focus rests on, found by the checks before it starts.
struct SpaceTransferFocusPlan {
    // Shared ownership keeps the Desktop and the window alive until the plan is dropped, even if
    // the model lets go of them during the effect.
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<ManagedWindow> window;
    NativeWindowIdentity identity;
    // The membership as read while planning, always one id. It is kept whole so that the reading
    // after the effect can be compared with it.
    std::set<std::uint64_t> spaceIDs;
    FocusedWindowLocation location;
};

// A Space carries two ids and the membership may report either. With id64 5 and managedSpaceID 3,
// both 5 and 3 match and 4 does not.
bool spaceTransferFocusHoldsSpace(const NativeSpaceInfo& space, std::uint64_t spaceID) { return space.id64 == spaceID || space.managedSpaceID == spaceID; }

}  // namespace

LayoutManagerSpaceTransferFocus::LayoutManagerSpaceTransferFocus(Services services) : services_(std::move(services)) {}

namespace {

// The leases, generations and pauses the enrollment was decided under
// still hold.
bool spaceTransferFocusLeasesHold(const LayoutManagerSpaceTransferFocus::Services& services, const RestrictedWindowCandidate& candidate,
                                  const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision) {
    // A candidate that conflicts with no other Desktop's tracking is not treated as a transfer, so
    // it gets no focus.
    if (candidate.foreignConflictTrackingIDsByProfile.empty()) return false;
    const auto operations = services.operations.stateSnapshot();
    // Any explicit operation still active, or one that moved the generation on, ends the attempt:
    // a lease taken at generation 7 fails once the coordinator reports 8.
    if (operations.isShuttingDown || !operations.activeExplicitOperations.empty() || operations.generation != operationLease.generation) return false;
    if (services.closureFocus->knownIntentRevision() != expectedKnownIntentRevision) return false;
    if (services.spaceOwnership->currentGeneration() != candidate.spaceGeneration) return false;
    if (services.runtime->isShuttingDown()) return false;
    return !services.managementState->isUserPaused() && !services.managementState->hasSafetyPause();
}

// The window on the shown Desktop, in its WorkArea's stack, on exactly the
// selected Space; none when any of it is in doubt.
std::optional<SpaceTransferFocusPlan> spaceTransferFocusPlan(const LayoutManagerSpaceTransferFocus::Services& services, LayoutModelAccess& manager,
                                                             const RestrictedWindowCandidate& candidate) {
    const DesktopProfileStore& store = *services.runtime->components().profileStore;
    const auto& profiles = store.profilesBySpaceID();
    const auto found = profiles.find(candidate.activeSpaceDescriptor);
    // An entry may exist with a null profile, so both the lookup and the pointer are tested.
    if (found == profiles.end() || !found->second) return std::nullopt;
    const std::shared_ptr<DesktopProfile> profile = found->second;
    if (!services.desktopTracking.activeSpaceMatches(*profile)) return std::nullopt;
    if (!manager.effectiveManagementAvailability().isAvailable()) return std::nullopt;
    if (!candidate.nativeIdentity) return std::nullopt;

    const auto registry = profile->runtimeWindowRegistry();
    const auto window = registry ? registry->runtimeWindow(candidate.trackingID) : nullptr;
    // The tracking id alone is not enough, as the registry's window must also still carry the
    // identity that was enrolled. An absent candidate identity was refused above, so two missing
    // identities cannot pass as equal.
    if (!window || window->nativeWindowIdentity() != candidate.nativeIdentity) return std::nullopt;

    const auto selected = store.spaceProvider().activeSpaceInfo();
    if (!selected || !services.membership) return std::nullopt;
    const auto spaceIDs = services.membership->spaceIDs(candidate.nativeIdentity->windowID);
    // The window must be on one Space and that Space must be the selected one. With 5 selected,
    // {5} passes, while {}, {6} and {5, 6} all fail.
    if (!spaceIDs || spaceIDs->size() != 1 || !spaceTransferFocusHoldsSpace(*selected, *spaceIDs->begin())) return std::nullopt;

    const auto& workAreas = profile->workAreas();
    const auto workArea = workAreas.find(candidate.destinationWorkAreaID);
    if (workArea == workAreas.end() || !workArea->second) return std::nullopt;
    const auto stack = workArea->second->windows();
    const auto position = std::ranges::find_if(stack, [&](const auto& member) { return member && member->trackingID() == candidate.trackingID; });
    if (position == stack.end()) return std::nullopt;

    // The location holds a zero-based stack index, so the third window of the WorkArea is recorded
    // as 2.
    return SpaceTransferFocusPlan{profile, window, *candidate.nativeIdentity, *spaceIDs,
                                  FocusedWindowLocation{workArea->first, workArea->second, static_cast<int>(position - stack.begin())}};
}

}  // namespace

// Works in a fixed order: gates, plan, transition, effect, second membership reading, commit,
// publication. Once the transition has begun, both the failure path and the normal end must finish
// it, because beginIfIdle refuses to start another while one is current.
void LayoutManagerSpaceTransferFocus::focusCommittedSpaceTransferIfCurrent(const RestrictedWindowCandidate& candidate,
                                                                           const AutomaticWorkspaceOperationLease& operationLease,
                                                                           std::uint64_t expectedKnownIntentRevision) {
    // The locked pointer is held to the end of the call, so the manager cannot be destroyed while
    // its transitions and commits are in use.
    const auto manager = services_.manager.lock();
    if (!manager) return;
    if (!spaceTransferFocusLeasesHold(services_, candidate, operationLease, expectedKnownIntentRevision)) return;
    const auto plan = spaceTransferFocusPlan(services_, *manager, candidate);
    if (!plan) return;

    // Made current only when idle, in one critical section: a focus change
    // someone else began is never displaced. The executor hears of it after
    // the coordinator's lock is released.
    const FocusTransitionTarget target{.pid = plan->window->pid(),
                                       .trackingID = plan->window->trackingID(),
                                       .descriptor = "space-transfer:" + std::to_string(plan->identity.windowID)};
    const auto began = manager->collaborators().focusTransitions.beginIfIdle(FocusTransitionCause::systemReconciliation, plan->profile->nativeSpaceID(), target);
    if (!began) return;
    const FocusTransitionID transactionID = began->id;
    // The same owner goes to the executor and to the commit lease, so both act under the operation
    // lease and intent revision the enrollment was decided with.
    const auto owner = FocusTransitionOwnerMode::automatic(AutomaticFocusTransitionAuthority{operationLease, expectedKnownIntentRevision});
    const std::string windowID = std::to_string(plan->identity.windowID);

    try {
        // This stands inside the try block so that a throw here also closes the transition opened
        // above.
        manager->modelFocusTransitions().updateFocusTransitionTarget(transactionID, *plan->window);
        WorkspaceFocusExecutor::FocusRequest request{.snapshots = manager->layoutApplier().snapshots(),
                                                     .context = kSpaceTransferFocusContext,
                                                     .restoration = WindowFocusRestoration::onApplicationActivation,
                                                     .presentationKind = FocusPresentationKind::workAreaFocus,
                                                     .publishesPresentation = true,
                                                     .requiresActionableTarget = true,
                                                     .forcesFocusEffect = false,
                                                     .allowsCorrectionEffect = true,
                                                     .executeEffect = {}};
        services_.executor->executeFocus(plan->window, plan->profile, request, transactionID, owner, *manager);

        // The effect takes time and the window may move meanwhile. If the plan saw {5} and this
        // reading gives {6}, or nothing at all, the focus is not recorded.
        if (services_.membership->spaceIDs(plan->identity.windowID) != std::optional(plan->spaceIDs)) {
            throw DesktopProfileError::activeSpaceChangedDuringObservation();
        }

        // Starts as rejected because the lease body below leaves by plain return when something is
        // missing. Each such return keeps this value and so counts as a failure.
        auto outcome = VerifiedFocusCommitOutcome::exactObservationRejected;
        manager->modelFocusTransitions().withFocusTransitionLease(transactionID, owner, {plan->profile->nativeSpaceID()}, [&] {
            const auto mutationOwner = LayoutManagerFocusCommits::focusMutationOwner(owner);
            if (!mutationOwner || !plan->window->nativeWindowIdentity() || !services_.presentation) return;
            const auto evidence = services_.presentation->visibleDesktopTargetEvidence(*plan->profile, std::nullopt, std::nullopt);
            if (!evidence) return;
            // Evaluated at commit time and not beforehand, so that evidence gone stale since it
            // was gathered is noticed. Without a checker the evidence counts as current. It refers
            // to locals of the lease body and must not be kept beyond it.
            const auto evidenceIsCurrent = [&] { return !services_.presentationChecks || services_.presentationChecks->visibleDesktopTargetIsCurrent(*evidence); };
            outcome = manager->focusCommits().recordVerifiedFocus(plan->window, plan->location, plan->profile, true, true, mutationOwner->kind, std::nullopt, evidenceIsCurrent);
        });
        // Turns a refused commit into an exception, so that it takes the same path as a failed
        // effect and nothing is published.
        if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) throw DesktopProfileError::focusTransitionSuperseded();
    } catch (...) {
        services_.log.trace("space.transfer.focus-withheld", TraceTransactionID(transactionID.rawValue),
                            {{"windowID", windowID}, {"reason", describeError(std::current_exception())}}, services_.log.desktop());
        // Must come before the rethrow below, which can leave this function. A transition left
        // open would block later focus changes that need an idle coordinator.
        manager->modelFocusTransitions().finishFocusTransition(transactionID);
        rethrowIfRuntimeInterruption(std::current_exception());
        return;
    }

    // Reached only after an accepted commit, which required a presentation publisher, so the
    // pointer needs no test here. The transition is still open, and its id is passed along with
    // the observed focus.
    services_.presentation->publishObservedFocusPresentation(plan->window, plan->location, manager->layoutApplier().snapshots(), *plan->profile,
                                                             transactionID, FocusPresentationKind::workAreaFocus, {});
    services_.log.trace("space.transfer.focused", TraceTransactionID(transactionID.rawValue),
                        {{"windowID", windowID}, {"profileID", plan->profile->nativeSpaceID()}}, services_.log.desktop());
    manager->modelFocusTransitions().finishFocusTransition(transactionID);
}

}  // namespace corvane
