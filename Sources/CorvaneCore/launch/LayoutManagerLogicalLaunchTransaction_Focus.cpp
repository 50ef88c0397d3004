// The placed launch window's focus: one focus transition of its own, begun
// only while everything the claim rests on is as the transaction saw it,
// with the launch focus lease armed inside the transition's creation and
// the first presentation attempt run on the model queue. And the checks the
// transaction makes just before it publishes a successful handoff.

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransactionQueue.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransactionPresentation.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

namespace {

// Copies the claimed destination's place and both generations, so the focus can later be compared
// with the live ones. The source process is optional: without an identity the field stays empty
// and no placeholder pid appears.
LogicalWorkAreaFocus launchFocusOfDestination(const WorkAreaLaunchDestination& destination) {
    return {.nativeSpaceID = destination.nativeSpaceID,
            .displayIdentifier = destination.displayIdentifier,
            .workAreaID = destination.workAreaID,
            .spaceGeneration = destination.spaceGeneration,
            .geometryGeneration = destination.geometryGeneration,
            .sourceProcessIdentifier =
                destination.sourceProcessIdentity ? std::optional<std::int32_t>(destination.sourceProcessIdentity->pid) : std::nullopt,
            .sourceBundleIdentifier = destination.sourceBundleIdentifier};
}

}  // namespace

// Works in three parts: compare the live desktop with what the claim and the move recorded, open a
// transition with its lease, then focus and present on the model queue. Where it returns nothing
// after opening a transition, it has finished that transition itself, so the caller only has to
// finish one that was returned.
std::optional<FocusTransitionID> LayoutManagerLogicalLaunchTransaction::focusLogicalLaunchWindow(
    const std::shared_ptr<ManagedWindow>& window, const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& targetSpace,
    const NativeSpaceSnapshot& topology, const DisplayGeometry& sourceGeometry, const DisplayGeometry& targetGeometry, const WorkAreaLaunchClaimLease& claim,
    const ExplicitWorkspaceOperationCapability& capability) {
    const auto layout = manager();
    const auto identity = window->nativeWindowIdentity();
    if (!layout || !identity) return std::nullopt;
    const LogicalWorkAreaFocus focus = launchFocusOfDestination(claim.destination);
    if (!claimIsCurrent(claim)) return std::nullopt;
    const auto& shortcuts = layout->collaborators().desktopShortcutAuthority;
    // Without a shortcut authority the generation counts as 0, so a destination recorded with
    // generation 0 passes and one recorded with 3 does not.
    if (focus.spaceGeneration != (shortcuts ? shortcuts->generation() : 0)) return std::nullopt;
    if (focus.geometryGeneration != layout->collaborators().geometryGate.systemLayoutGeneration()) return std::nullopt;
    const NativeSpaceProviding& spaces = layout->collaborators().runtime->components().profileStore->spaceProvider();
    // Both the list of Spaces and the currently shown ones must equal the recorded topology. A
    // Space switch that leaves the list unchanged is caught by the second comparison.
    if (spaces.spaceSnapshot().allSpaces != topology.allSpaces) return std::nullopt;
    if (spaces.spaceSnapshot().currentSpaces != topology.currentSpaces) return std::nullopt;
    // The target must be shown exactly once: a count of 0 means it is not visible, and 2 would
    // leave the destination ambiguous. The recorded topology can be used because it was just found
    // equal to the live one.
    if (std::count(topology.currentSpaces.begin(), topology.currentSpaces.end(), targetSpace) != 1) return std::nullopt;
    const auto displays = layout->displayGeometryProvider();
    if (!displays || displays->geometry(sourceSpace.displayIdentifier) != sourceGeometry) return std::nullopt;
    const EffectiveManagementAvailability availability = layout->effectiveManagementAvailability(targetSpace);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    // Being available is not enough. The lease must be the very one the claim was made with, so
    // management that was withdrawn and granted again under another lease stops the focus.
    if (!available || available->info != targetSpace || available->lease != claim.targetManagementLease) return std::nullopt;
    if (displays->geometry(targetSpace.displayIdentifier) != targetGeometry) return std::nullopt;

    // Bundles the values just checked, so that later presentation steps can be judged against the
    // state this focus began in.
    const LogicalLaunchFocusTransactionLease lease{.targetSpace = targetSpace,
                                                   .topology = topology,
                                                   .focus = focus,
                                                   .launchClaim = claim,
                                                   .managementLease = available->lease,
                                                   .geometry = targetGeometry};
    // Set from inside the callback below, which has run by the time beginFocusTransition returns.
    // The callback runs while the transition is being created, so it should do no more than take
    // the launch store's lock, which comes after the coordinator's in the lock order.
    bool armed = false;
    const FocusTransitionSnapshot began = layout->modelFocusTransitions().beginFocusTransition(
        FocusTransitionCause::logicalLaunchHandoff, sourceSpace.key(), targetSpace.key(), window->pid(),
        [&](const FocusTransitionSnapshot& transition) { armed = c_.focusTransactions->armInitialPresentation(lease, transition.id); });
    const FocusTransitionID transition = began.id;
    // The store refused the lease. A transition without one could not carry the launch
    // presentation, so it is closed at once.
    if (!armed) {
        layout->modelFocusTransitions().finishFocusTransition(transition);
        return std::nullopt;
    }
    layout->modelFocusTransitions().updateFocusTransitionTarget(transition, *window);
    // Scheduled before the first attempt, so that a presentation which parks and is never woken
    // still ends at the claim's session deadline.
    scheduleLogicalLaunchPresentationExpiry(transition, *identity, claim.sessionDeadlineUptime);

    // Shared with the attempt's completion callback, which may outlive this call.
    const auto flag = std::make_shared<CompletionFlag>();
    std::exception_ptr error;
    bool published = false;
    try {
        published = onModelQueue(*layout, [&] {
            const auto& profiles = layout->collaborators().runtime->components().profileStore->profilesBySpaceID();
            const auto target = profiles.find(targetSpace.key());
            // The profile is looked up again here because the checks above ran off the model queue
            // and the destination may have gone since. Throwing leads to the common failure path
            // below through onModelQueue.
            if (target == profiles.end() || !target->second->isInitialized()) {
                throw LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::destinationUnavailable);
            }
            // A copy of the shared pointer, so the profile stays alive through the focus even if
            // the store drops its entry.
            const std::shared_ptr<DesktopProfile> profile = target->second;
            // The window must already have a place in the destination's model, which the preceding
            // move put there. Without one there is no WorkArea to focus.
            if (!layout->focusLocation().workAreaLocation(*window, *profile, layout->currentSnapshots())) {
                throw LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::destinationUnavailable);
            }
            const auto executor = layout->focusModelServices().executor;
            if (!executor) throw LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::focusUnconfirmed);
            WorkspaceFocusExecutor::FocusRequest request{.snapshots = layout->currentSnapshots(),
                                                         .context = "logical launch handoff",
                                                         .restoration = WindowFocusRestoration::onApplicationActivation,
                                                         .presentationKind = FocusPresentationKind::logicalLaunch,
                                                         .publishesPresentation = true,
                                                         .requiresActionableTarget = true,
                                                         .forcesFocusEffect = false,
                                                         .allowsCorrectionEffect = true,
                                                         .executeEffect = {}};
            // The focus effect comes first and the presentation second, both under the same
            // transition and in the same visit to the model queue, so no other model step comes
            // between them.
            executor->executeFocus(window, profile, request, transition, FocusTransitionOwnerMode::explicitOperation(capability), *layout);
            // The first attempt has number 1. Retries name the attempt they follow, which lets a
            // late answer be told from a current one.
            return presentLogicalLaunchAttempt(*layout, window, *profile, transition, 1, *identity, flag);
        });
    } catch (...) {
        error = std::current_exception();
    }
    // Either sign is enough. The completion callback can deliver the outcome before the attempt
    // returns, so a false result with the flag set is still a success.
    if (!error && (published || flag->isSet())) return transition;

    // Nothing was thrown but nothing was presented either, so an error is made up here to give the
    // trace a reason.
    if (!error) error = std::make_exception_ptr(LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::focusUnconfirmed));
    layout->modelFocusTransitions().finishFocusTransition(transition);
    std::string reason;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        reason = thrown.what();
    } catch (...) {
        reason = "unknown error";
    }
    layout->collaborators().log.trace("workspace.logical-launch-handoff.focus-unconfirmed", transition.rawValue,
                                     {{"destinationSpace", targetSpace.key()},
                                      {"reason", reason},
                                      {"targetPID", std::to_string(window->pid())},
                                      {"trackingID", window->trackingID().uuidString()}},
                                     layout->collaborators().log.autoTile());
    return std::nullopt;
}

// Must run on the model queue. The checks go from the claim and the model to the window's real
// Space and the real focus, and the first that fails ends them; a false result makes the
// transaction roll back.
bool LayoutManagerLogicalLaunchTransaction::logicalLaunchPublicationPostconditions(const LogicalLaunchHandoffCommit& commit,
                                                                                   const RestrictedWindowCandidate& candidate) {
    const auto layout = manager();
    if (!layout) return false;
    const WorkAreaLaunchClaimLease& claim = commit.rollbackMemento.claim;
    if (!claimIsCurrent(claim)) return false;
    const auto& profiles = layout->collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto target = profiles.find(commit.targetSpace.key());
    if (target == profiles.end()) return false;
    if (!uniqueLogicalLaunchOwnership(candidate, *target->second)) return false;
    if (!c_.arbiter->workAreaLaunchDestinationIsCurrent(claim.destination, *target->second, commit.targetSpace)) return false;
    // Can sleep between its tries, which holds up the model queue meanwhile, so it comes after the
    // checks that need no waiting.
    if (!confirmWindowMembership(candidate.key, commit.targetSpace)) return false;
    try {
        const auto focused = layout->collaborators().accessibility.focusedWindow();
        const std::optional<NativeWindowIdentity> focusedIdentity = focused ? focused->nativeWindowIdentity() : std::nullopt;
        // Compares with the identity recorded in the candidate. If no window has the focus, or it
        // has no identity, the left side is empty and does not equal a present identity.
        return focusedIdentity == candidate.nativeIdentity;
    } catch (const std::exception&) {
        // A focus that cannot be read counts as unconfirmed, so an accessibility error leads to
        // the rollback and does not escape to the caller.
        return false;
    }
}

}  // namespace corvane
