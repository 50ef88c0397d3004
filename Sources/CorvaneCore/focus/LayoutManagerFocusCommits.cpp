/*
 * Turns an observed or requested focus into the accepted state of a Desktop profile, and reports a
 * refusal instead when the state it was based on has moved on. A transition owner is mapped to an
 * owner kind, the kind gives an operation generation, and both go into the token that a window
 * commit hands to the closure focus arbiter with its validation, operation and rollback callbacks.
 * A staged selection has no window and goes through the commit arbitration with a request instead.
 * Callers of the staged commits capture the execution snapshot before they change the profile,
 * because it serves as both the expected base and the state to return to.
 */
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"

#include <memory>

#include "CorvaneCore/focus/FocusCommitRollback.hpp"
#include "CorvaneCore/focus/FocusMutationOwner.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/OwnedFocusMutationToken.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/layout/WorkspaceClosureSensitiveCommitOperation.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/VerifiedFocusCommitOutcome.hpp"
#include "CorvaneCore/layout/WorkspaceFocusExecutionSnapshot.hpp"
#include "CorvaneCore/shell/Overloaded.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// Verified focus commits: every write of a Desktop's accepted focus takes a
// one-shot token of the closure focus arbiter for its owner and runs inside
// the arbiter's critical section, which consumes the token, checks the
// owner and the revision and records the new baseline. A direct commit
// changes the live profile there; a staged one prepares its change first
// and puts the profile back, so only an accepted commit stays.

namespace corvane {

namespace {

// Looks at the change flag only for an accepted commit, so a flag left true by an operation that
// was then refused still gives a rejection. An accepted commit that left the revision as it was
// means the model already had this focus.
VerifiedFocusCommitOutcome verifiedOutcome(bool committed, bool modelChanged) {
    if (!committed) return VerifiedFocusCommitOutcome::exactObservationRejected;
    return modelChanged ? VerifiedFocusCommitOutcome::modelAndBaselineCommitted : VerifiedFocusCommitOutcome::exactObservationVerifiedModelAlreadyCurrent;
}

}  // namespace

// Both members are references, so the model access and its collaborators must outlive this object.
LayoutManagerFocusCommits::LayoutManagerFocusCommits(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// An automatic observation answers with the generation it was made under, not the present one, so
// that a later check can see it is stale. If it was made at 7 and the coordinator is now at 8,
// this returns 7 and the check in focusMutationGenerationIsCurrent fails.
std::uint64_t LayoutManagerFocusCommits::focusMutationGeneration(const FocusMutationOwnerKind& ownerKind) const {
    if (const auto* automatic = ownerKind.as<FocusMutationOwnerKind::AutomaticObservation>()) return automatic->operationGeneration;
    return collaborators_.operations.currentGeneration();
}

// How strict the check is depends on the owner kind: automatic work yields to running explicit
// operations, while observed focus changes need an unchanged generation and nothing more.
bool LayoutManagerFocusCommits::focusMutationGenerationIsCurrent(const FocusMutationOwnerKind& ownerKind, std::uint64_t operationGeneration) const {
    if (const auto* automatic = ownerKind.as<FocusMutationOwnerKind::AutomaticObservation>()) {
        if (automatic->operationGeneration != operationGeneration) return false;
        // One snapshot serves all three tests, so shutdown flag, active operations and generation
        // are judged together and not from separate reads.
        const auto operations = collaborators_.operations.stateSnapshot();
        return !operations.isShuttingDown && operations.activeExplicitOperations.empty() && operations.generation == operationGeneration;
    }
    // These kinds may commit while an explicit operation is active, provided that the generation
    // has not moved since it was read.
    if (ownerKind.as<ExactPointerFocusAuthority>() || ownerKind.as<FocusMutationOwnerKind::CallbackHandoff>() ||
        ownerKind.as<FocusMutationOwnerKind::OrdinaryObservation>()) {
        return collaborators_.operations.currentGeneration() == operationGeneration;
    }
    // The remaining kinds, such as explicit operations and closure transactions, are not tied to
    // the generation here; their authority is carried by the token and the capability.
    return true;
}

// Gives none when the owner's own evidence does not fit the request, before the arbiter is asked,
// and may also give none from the arbiter. Callers treat both as a refusal. The known-intent
// revision comes from the owner where it carries one, so intent that arrived after the observation
// can be told apart from intent it already knew.
std::optional<OwnedFocusMutationToken> LayoutManagerFocusCommits::issueFocusMutationToken(const FocusMutationOwnerKind& ownerKind, const DesktopProfile& profile,
                                                                                          const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
                                                                                          const std::optional<NativeWindowIdentity>& observedNativeIdentity,
                                                                                          const std::optional<Uuid>& observedTrackingID,
                                                                                          const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability) {
    WindowModelClosureFocus& closure = *collaborators_.closureFocus;
    FocusMutationRequest request{.ownerKind = ownerKind,
                                 .profileID = profile.nativeSpaceID(),
                                 .profileRevision = profileRevision,
                                 .nativeSpaceID = profile.nativeSpaceID(),
                                 .knownIntentRevision = 0,
                                 .operationGeneration = operationGeneration,
                                 .observedNativeIdentity = observedNativeIdentity,
                                 .observedTrackingID = std::nullopt};
    if (const auto* automatic = ownerKind.as<FocusMutationOwnerKind::AutomaticObservation>()) {
        // The generation passed in must be the one the observation was made under; 7 in the owner
        // and 8 in the argument gives no token.
        if (automatic->operationGeneration != operationGeneration) return std::nullopt;
        request.knownIntentRevision = automatic->knownIntentRevision;
    } else if (const auto* pointer = ownerKind.as<ExactPointerFocusAuthority>()) {
        // A pointer authority names an exact window, so without a native identity there is nothing
        // the token could be bound to.
        if (!observedNativeIdentity) return std::nullopt;
        request.knownIntentRevision = pointer->knownIntentRevision;
    } else if (const auto* explicitAuthority = ownerKind.as<ExplicitWorkspaceOperationAuthority>()) {
        // The capability must belong to the very operation named by the owner kind; a missing one,
        // or one from another operation, gets no token. From here explicit work leaves the common
        // path and uses its own issuing call, which takes the capability.
        if (!explicitCapability || explicitCapability->workspaceOperation != *explicitAuthority) return std::nullopt;
        return closure.issueExplicitFocusMutationToken(*explicitCapability, profile.nativeSpaceID(), profileRevision, profile.nativeSpaceID(),
                                                       operationGeneration, observedNativeIdentity);
    } else if (const auto* terminal = ownerKind.as<WindowClosureTerminalReconciliationToken>()) {
        request.knownIntentRevision = terminal->knownIntentRevision;
        // The tracking ID goes into the request for this kind alone; for the others the argument
        // is accepted but stays out of the request.
        request.observedTrackingID = observedTrackingID;
    } else {
        // Owners without a recorded known-intent revision take the arbiter's present one, so their
        // token reflects intent as of now.
        request.knownIntentRevision = closure.knownIntentRevision();
    }
    return closure.issueFocusMutationToken(request, std::nullopt);
}

// Must be taken before any focus is staged on the profile: the staged commits put the profile back
// to this model and refuse unless its revision still equals this one. The operation lease can be
// absent, in which case a staged selection for an ordinary observation is refused.
WorkspaceFocusExecutionSnapshot LayoutManagerFocusCommits::captureFocusExecutionSnapshot(const DesktopProfile& profile) const {
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    return WorkspaceFocusExecutionSnapshot{.model = store.snapshot(profile),
                                           .sourceRevision = profile.revision(),
                                           .operationLease = collaborators_.operations.automaticOperationLease(),
                                           .knownIntentRevision = collaborators_.closureFocus->knownIntentRevision()};
}

// Gives none when there is no presentation publisher; a commit then goes on and passes empty
// evidence to the baseline. Both window commits call this before they enter the arbiter and hand
// the result in.
std::optional<VisibleDesktopTargetEvidence> LayoutManagerFocusCommits::focusCommitVisibleTarget(const DesktopProfile& profile) const {
    const auto presentation = model_.focusPresentationPublisher();
    if (!presentation) return std::nullopt;
    return presentation->visibleDesktopTargetEvidence(profile, std::nullopt, std::nullopt);
}

// The arbiter receives the explicit authority beside the token, taken from the same capability the
// token was issued with. A commit without a capability passes none.
bool LayoutManagerFocusCommits::commitClosureSensitive(const OwnedFocusMutationToken& token, const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                       const WorkspaceClosureSensitiveCommitOperation& commit) {
    const std::optional<ExplicitWorkspaceOperationAuthority> explicitAuthority =
        explicitCapability ? std::optional(explicitCapability->workspaceOperation) : std::nullopt;
    return collaborators_.closureFocus->commitClosureSensitiveMutationIfAuthorized(token, explicitAuthority, commit);
}

// The revision is set after the model, so the profile ends at the given revision whatever the
// restore did to it. The staged commits depend on this, since their validation compares the
// profile's revision with the source's.
void restoreFocusRollback(const WorkspaceStateStore& store, const WorkspaceStateStore::Memento& rollback, const WorkspaceProfileRevision& revision,
                          DesktopProfile& profile) {
    store.restore(rollback, profile);
    profile.restoreUnpublishedRevision(revision);
}

// Publishes a state prepared earlier and then reads the baseline, in that order, so the baseline
// describes the committed profile. A null window is allowed and yields a commit without a
// baseline.
WorkspaceClosureSensitiveCommitResult commitPreparedFocus(const FocusBaselineSnapshots& baselines, const WorkspaceStateStore& store,
                                                          const WorkspaceStateStore::Snapshot& prepared, const std::shared_ptr<DesktopProfile>& profile,
                                                          const std::shared_ptr<ManagedWindow>& window,
                                                          const std::optional<VisibleDesktopTargetEvidence>& evidence) {
    try {
        store.commitPreparedProfileMutation(prepared, profile);
    } catch (...) {
        // An interruption has to leave as an exception; any other failure becomes a refused
        // result, which carries the revision the profile has at that point.
        rethrowIfRuntimeInterruption(std::current_exception());
        return {false, std::nullopt, profile->revision()};
    }
    return {true, window ? baselines.focusBaselineSnapshot(*window, *profile, evidence) : std::nullopt, profile->revision()};
}

void LayoutManagerFocusCommits::restoreFocusSource(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) const {
    restoreFocusRollback(*collaborators_.runtime->components().workspaceStateStore, source.model.memento, source.sourceRevision, profile);
}

// Writes straight to the live profile inside the arbiter's critical section. A window without a
// native identity, or an owner that gets no token, is rejected before the profile is touched.
VerifiedFocusCommitOutcome LayoutManagerFocusCommits::recordVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                                          const std::shared_ptr<DesktopProfile>& profile, bool updateSelection, bool recordsActivation,
                                                                          const FocusMutationOwnerKind& ownerKind,
                                                                          const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                          const std::function<bool()>& finalCommitValidation) {
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return VerifiedFocusCommitOutcome::exactObservationRejected;
    // Read before the evidence and the token are obtained, so a profile change in between shows up
    // as a different revision in the validation and the commit is refused.
    const WorkspaceProfileRevision revision = profile->revision();
    const std::uint64_t generation = focusMutationGeneration(ownerKind);
    const auto evidence = focusCommitVisibleTarget(*profile);
    const auto token = issueFocusMutationToken(ownerKind, *profile, revision, generation, identity, window->trackingID(), explicitCapability);
    if (!token) return VerifiedFocusCommitOutcome::exactObservationRejected;

    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    // Captured before the commit is offered, because the operation changes the live profile and
    // the rollback needs the state from before it.
    const auto rollback = store.capture(*profile, {});
    bool modelChanged = false;
    // The callbacks hold locals of this call by reference, so they must not be kept or run after
    // it returns.
    const WorkspaceClosureSensitiveCommitOperation commit{
        .validation = [&] { return profile->revision() == revision && focusMutationGenerationIsCurrent(ownerKind, generation); },
        .operation =
            [&]() -> WorkspaceClosureSensitiveCommitResult {
            // Runs ahead of the store write, so a caller's late refusal leaves the model
            // unchanged. An empty function counts as no extra condition.
            if (finalCommitValidation && !finalCommitValidation()) return {false, std::nullopt, profile->revision()};
            const bool committed = store.commitFocus(*window, location.workAreaID, profile, updateSelection, recordsActivation, true);
            // Whether the model changed is read from the revision, not from the store's answer: a
            // focus that was already current can be committed with the revision unchanged.
            modelChanged = profile->revision() != revision;
            auto baseline = committed ? model_.focusBaselines().focusBaselineSnapshot(*window, *profile, evidence) : std::nullopt;
            return {committed, std::move(baseline), profile->revision()};
        },
        .rollbackOperation = [&] { restoreFocusRollback(*collaborators_.runtime->components().workspaceStateStore, rollback, revision, *profile); },
    };
    // The flag is read only once the arbiter has returned.
    const bool committed = commitClosureSensitive(*token, explicitCapability, commit);
    return verifiedOutcome(committed, modelChanged);
}

// The visitor needs a case for each alternative of the owner mode, so a new alternative will not
// compile until it is handled here. An explicit owner keeps its capability beside the kind,
// because issuing its token requires both.
std::optional<FocusMutationOwner> LayoutManagerFocusCommits::focusMutationOwner(const FocusTransitionOwnerMode& owner) {
    return std::visit(
        Overloaded{
            [](const ExplicitWorkspaceOperationCapability& capability) -> std::optional<FocusMutationOwner> {
                return FocusMutationOwner{FocusMutationOwnerKind::verifiedUserIntent(capability.workspaceOperation), capability};
            },
            [](const WindowClosureFocusEffectAuthority& authority) -> std::optional<FocusMutationOwner> {
                // Of the closure authorities, a lease alone names a transaction to commit under;
                // anything else yields no owner, and the staged window commit then refuses.
                const auto* lease = std::get_if<WindowClosureLease>(&authority.value);
                if (!lease) return std::nullopt;
                return FocusMutationOwner{FocusMutationOwnerKind::closureTransaction(lease->transactionID), std::nullopt};
            },
            [](const AutomaticFocusTransitionAuthority& authority) -> std::optional<FocusMutationOwner> {
                return FocusMutationOwner{
                    FocusMutationOwnerKind::automaticObservation(authority.operationLease.generation, authority.knownIntentRevision), std::nullopt};
            },
            [](const FocusTransitionOwnerMode::OrdinaryObservation&) -> std::optional<FocusMutationOwner> {
                return FocusMutationOwner{FocusMutationOwnerKind::ordinaryObservation(), std::nullopt};
            },
        },
        owner.value);
}

// Applies the focus to the live profile just long enough to snapshot the result, then restores the
// source and offers the snapshot for commit. The profile must still be at the source when this is
// called, as that is what it is put back to.
VerifiedFocusCommitOutcome LayoutManagerFocusCommits::commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                                                const std::shared_ptr<DesktopProfile>& profile,
                                                                                const WorkspaceFocusExecutionSnapshot& source, bool updateSelection,
                                                                                const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) {
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return VerifiedFocusCommitOutcome::exactObservationRejected;
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    if (!store.commitFocus(*window, location.workAreaID, profile, updateSelection, true, false)) return VerifiedFocusCommitOutcome::exactObservationRejected;
    const auto prepared = store.snapshot(*profile);
    // From here the profile shows the source again, so the refusals below can simply return, and
    // the validation can compare the live revision with the source's.
    restoreFocusSource(source, *profile);

    const auto mutationOwner = focusMutationOwner(owner);
    if (!mutationOwner) return VerifiedFocusCommitOutcome::exactObservationRejected;
    const std::uint64_t generation = focusMutationGeneration(mutationOwner->kind);
    const auto evidence = focusCommitVisibleTarget(*profile);
    const auto token =
        issueFocusMutationToken(mutationOwner->kind, *profile, source.sourceRevision, generation, identity, window->trackingID(), mutationOwner->capability);
    if (!token) return VerifiedFocusCommitOutcome::exactObservationRejected;

    bool modelChanged = false;
    const WorkspaceClosureSensitiveCommitOperation commit{
        // The published id, never the coordinator's lock, inside the arbiter's.
        .validation =
            [&] {
                // All three must hold when the arbiter runs this: the profile is unchanged since
                // the source was captured, no other transition has taken over, and the owner's
                // generation still stands.
                return profile->revision() == source.sourceRevision && collaborators_.focusTransitions.currentTransitionID() == transactionID &&
                       focusMutationGenerationIsCurrent(mutationOwner->kind, generation);
            },
        .operation =
            [&] {
                auto result = commitPreparedFocus(model_.focusBaselines(), *collaborators_.runtime->components().workspaceStateStore, prepared, profile, window, evidence);
                modelChanged = profile->revision() != source.sourceRevision;
                return result;
            },
        .rollbackOperation = [&] { restoreFocusSource(source, *profile); },
    };
    if (!commitClosureSensitive(*token, mutationOwner->capability, commit)) {
        // Puts the source back after a refusal at any stage, whether or not the operation or its
        // rollback ran. Repeating the restore leaves the profile in the same state.
        restoreFocusSource(source, *profile);
        return VerifiedFocusCommitOutcome::exactObservationRejected;
    }
    return verifiedOutcome(true, modelChanged);
}

// Expects the caller to have staged the selection on the live profile already, unlike the window
// commit, which stages it itself. False means refused, with the profile back at the source.
bool LayoutManagerFocusCommits::commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                                           const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) {
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto prepared = store.snapshot(*profile);
    restoreFocusSource(source, *profile);

    // Each owner supplies its generation and known-intent revision from the moment it was
    // authorised, so the commit is measured against that moment. For an ordinary observation the
    // source snapshot plays this part: a lease at generation 5 is refused once the coordinator is
    // at 6.
    std::uint64_t generation = 0;
    std::uint64_t knownIntentRevision = 0;
    std::optional<ExplicitWorkspaceOperationCapability> capability;
    if (const auto* explicitOwner = std::get_if<ExplicitWorkspaceOperationCapability>(&owner.value)) {
        generation = explicitOwner->workspaceOperation.generation;
        knownIntentRevision = explicitOwner->closureIntent.knownIntentRevision;
        capability = *explicitOwner;
    } else if (const auto* automatic = std::get_if<AutomaticFocusTransitionAuthority>(&owner.value)) {
        generation = automatic->operationLease.generation;
        knownIntentRevision = automatic->knownIntentRevision;
    } else if (std::holds_alternative<FocusTransitionOwnerMode::OrdinaryObservation>(owner.value)) {
        if (!source.operationLease) return false;
        generation = source.operationLease->generation;
        knownIntentRevision = source.knownIntentRevision;
    } else {
        // A closure authority has no staged selection commit; the profile was restored above, so
        // nothing remains to undo.
        return false;
    }

    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
        [&] {
            if (collaborators_.focusTransitions.currentTransitionID() != transactionID) return false;
            const auto operations = collaborators_.operations.stateSnapshot();
            if (capability) {
                // An explicit operation must itself still be registered as active, so one that has
                // ended cannot commit late, even at an unchanged generation.
                if (operations.isShuttingDown || operations.generation != capability->workspaceOperation.generation ||
                    !operations.activeExplicitOperations.contains(capability->workspaceOperation.token)) {
                    return false;
                }
                return collaborators_.commitArbitration.explicitIntentIsCurrent(capability->workspaceOperation, capability->closureIntent);
            }
            // Other owners need the opposite: no explicit operation may be active, so that
            // automatic or observed work does not overwrite what the user is doing.
            return !operations.isShuttingDown && operations.activeExplicitOperations.empty() && operations.generation == generation;
        },
        [&] { return profile->revision() == source.sourceRevision; },
        [&] {
            store.commitPreparedProfileMutation(prepared, profile);
            // Taken after the commit, so it reflects the new selection. With no focused window to
            // describe there is no baseline, and the result asks for the old one to be cleared
            // rather than kept.
            auto baseline = model_.focusBaselines().currentFocusBaselineSnapshot(*profile);
            const bool clear = !baseline.has_value();
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), std::move(baseline), clear};
        },
        [&] { restoreFocusSource(source, *profile); });
    // The request repeats the source revision, generation and known intent for the arbitration's
    // own use, beside the callbacks above. One profile is affected and no window is retired; an
    // intent authority is present for explicit owners alone.
    const ModelCommitRequest request{
        .profileID = profile->nativeSpaceID(),
        .affectedProfileIDs = {profile->nativeSpaceID()},
        .sourceProfileRevision = source.sourceRevision,
        .operationGeneration = generation,
        .expectedKnownIntentRevision = knownIntentRevision,
        .explicitIntentAuthority = capability ? std::optional(capability->closureIntent) : std::nullopt,
        .retirementNativeIdentities = {},
    };
    bool committed = false;
    try {
        committed = collaborators_.commitArbitration.commitMutationIfAuthorized(request, operation).has_value();
    } catch (...) {
        // The restore comes before the rethrow, so even an interruption leaves the profile at the
        // source. Other exceptions are reported as an ordinary refusal.
        restoreFocusSource(source, *profile);
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    if (!committed) restoreFocusSource(source, *profile);
    return committed;
}

}  // namespace corvane
