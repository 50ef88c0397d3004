// The commit boundary of the planned update: the leases, the Space
// membership of rehomed windows, every retirement and the focus situation
// checked again against the world as it is now, then the proposal committed
// into the Desktop (and the Desktops a rehome takes windows from) under the
// closure focus arbiter.

#include <algorithm>
#include <utility>

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/StartupWindowBootstrap.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using CommittedMutations = std::optional<std::vector<AutomaticMutation>>;

// True when the proposal contains at least one of the three mutation kinds that move focus or the
// front work area. commitBoundary then also looks at the focused window before committing; a
// proposal with only placements or frame writes skips that step.
bool boundaryProposesFocus(const AutomaticUpdateProposal& proposal) {
    return std::ranges::any_of(proposal.mutations, [](const AutomaticMutation& mutation) {
        return std::holds_alternative<AutomaticMutation::SetFocused>(mutation.value) ||
               std::holds_alternative<AutomaticMutation::SetFocusedPreservingSelection>(mutation.value) ||
               std::holds_alternative<AutomaticMutation::SetWorkAreaFront>(mutation.value);
    });
}

// Both IDs must be absent. A profile that still names a focused work area but no focused window
// does not count as clear. It is read after focus was normalized, so the answer describes the
// state being published.
bool boundaryAcceptedFocusIsClear(const DesktopProfile& profile) {
    return !profile.focusedWorkAreaID().has_value() && !profile.focusedWindowTrackingID().has_value();
}

}  // namespace

// With no rehomed windows this passes without reading the active Space. Otherwise whatever is
// unknown counts as a refusal: no active Space, one that differs from the profile's, no membership
// provider, a key without a window ID, or no membership answer.
bool PlannedAutomaticUpdate::rehomedWindowsAreOnActiveSpaceAlone() const {
    if (rehomedWindowKeys_.empty()) return true;
    const auto space = model_.collaborators().runtime->components().profileStore->activeSpaceInfo();
    const auto& membership = model_.enrollmentServices().windowSpaceMembershipProvider;
    if (!space || space->key() != profile_->nativeSpaceID() || !membership) return false;
    return std::ranges::all_of(rehomedWindowKeys_, [&](const AutomaticWindowKey& key) {
        if (!key.windowID) return false;
        const auto spaces = membership->spaceIDs(*key.windowID);
        // Exactly one Space is required. A window reported on {5, 7} is refused even when 5 is the
        // active Space, and an empty set is refused too; {5} passes if 5 is either of the two IDs
        // the active Space carries.
        if (!spaces || spaces->size() != 1) return false;
        const auto only = *spaces->begin();
        return only == space->id64 || only == space->managedSpaceID;
    });
}

// Builds retirementValidations_ as it checks, and commitBoundary later reads that list for the
// native identities and the guarded commit. The list has to be empty on entry, because its size is
// compared with the number of authorizations. One stale retirement refuses the whole set.
bool PlannedAutomaticUpdate::retirementsAreCurrent(const std::vector<WindowRetirementAuthorization>& authorizations) {
    std::vector<DebugWindowSnapshot> fresh;
    // Snapshots are taken only when something is to be retired, so an ordinary update does not pay
    // for them. All authorizations are then judged against this one capture rather than against
    // separate moments.
    if (!authorizations.empty()) fresh = model_.currentSnapshots();
    const auto signature = WindowRetirementSnapshotSignature::fromSnapshots(fresh);
    // No snapshots gives empty; snapshots with a signature give stableAuthoritative; snapshots
    // from which no signature could be formed give partial. The distinction goes to
    // retirementValidation along with the snapshots.
    const auto health = fresh.empty() ? WindowRetirementCaptureHealth::empty
                                      : (signature ? WindowRetirementCaptureHealth::stableAuthoritative : WindowRetirementCaptureHealth::partial);
    for (const auto& authorization : authorizations) {
        if (auto validation = retirementValidation(authorization, fresh, health, signature)) retirementValidations_.push_back(std::move(*validation));
    }
    const auto& retirement = model_.collaborators().runtime->components().windowRetirementCoordinator;
    // An authorization that yields no validation adds nothing to the list, so two authorizations
    // with one validation compare 1 with 2 and fail. With no authorizations the sizes match at 0,
    // and the result rests on the profile still matching the active Space.
    bool current = model_.collaborators().desktopTracking.activeSpaceMatches(*profile_) && retirementValidations_.size() == authorizations.size();
    for (const auto& validation : retirementValidations_) {
        if (!current) break;
        // A missing coordinator counts as not current. Passing this loop therefore means that a
        // coordinator exists whenever there are validations, which the choice of commit path in
        // commitBoundary relies on.
        current = retirement && retirement->isCurrent(validation.authorization, validation.profileID, validation.nativeIdentity,
                                                      validation.freshWrapperRecovered);
    }
    if (current) return true;
    for (const auto& authorization : authorizations) {
        trace("window.retirement.withheld", {{"trackingID", authorization.trackingID.uuidString()},
                                             {"transitionGeneration", std::to_string(authorization.transitionGeneration)},
                                             {"withholdingReason", "commit-boundary-revalidation-failed"}});
    }
    return false;
}

// Runs the checks that can refuse cheaply, captures everything a rollback needs, commits through
// the arbiter, and only then writes frames. An empty result does not tell the caller that nothing
// was committed: a withheld proposal, an absorbed frame refusal and a refused rollback all return
// it.
std::optional<std::string> PlannedAutomaticUpdate::commitBoundary(const AutomaticUpdateProposal& proposal) {
    auto& collaborators = model_.collaborators();
    auto& components = collaborators.runtime->components();
    const AutomaticModelQueries queries(components.profileStore->spaceProvider(), *collaborators.managementStore, *components.profileStore);
    const auto& operationLease = request_.operationLease;
    // Both leases come from the request, so work that was superseded since planning stops here
    // before any state is captured or changed.
    if (!collaborators.operations.isCurrent(operationLease) ||
        !queries.automaticDesktopManagementLeaseIsCurrent(request_.desktopManagementLease, request_.permitsPendingReconciliation)) {
        return std::nullopt;
    }
    if (!rehomedWindowsAreOnActiveSpaceAlone()) return std::nullopt;
    // Both forms of retirement, by window and by tracking ID, feed one list. It is checked right
    // below and walked again by completeRetiredWindows after the commit, so a new retirement
    // mutation kind has to be collected here as well.
    for (const auto& mutation : proposal.mutations) {
        if (const auto* retire = std::get_if<AutomaticMutation::Retire>(&mutation.value)) retirementAuthorizations_.push_back(retire->authorization);
        if (const auto* retire = std::get_if<AutomaticMutation::RetireTracked>(&mutation.value)) retirementAuthorizations_.push_back(retire->authorization);
    }
    if (!retirementsAreCurrent(retirementAuthorizations_)) return std::nullopt;

    auto& closure = *collaborators.closureFocus;
    const auto& profileID = profile_->nativeSpaceID();
    // An active closure focus owner holds back the whole proposal, including mutations that have
    // nothing to do with focus.
    const bool ownerActive = closure.hasActiveFocusOwner(profileID);
    if (ownerActive) {
        trace("automatic.proposal.withheld", {{"failureCode", "closure-focus-owner-active"}, {"profileRevision", profile_->revision().diagnosticValue()}});
        return std::nullopt;
    }
    if (boundaryProposesFocus(proposal)) {
        std::shared_ptr<ManagedWindow> focused;
        try {
            focused = model_.startupWindowBootstrap().focusedWindowOrNone();
        } catch (...) {
            // Failing to read the focused window is tolerated and treated as no focused window,
            // with an empty identity going to the closure check. A runtime interruption is the
            // exception and is passed on.
            focused = nullptr;
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        const auto identity = focused ? focused->nativeWindowIdentity() : std::nullopt;
        // The planned focus is not stripped from the proposal; suppression withholds all of it, so
        // placements never land without the focus they were planned with.
        if (closure.suppressesAcceptedFocus(identity, profileID, profile_->revision())) {
            trace("automatic.focus-proposal.withheld",
                  {{"failureCode", "passive-or-owned-fallback"}, {"profileRevision", profile_->revision().diagnosticValue()}});
            return std::nullopt;
        }
    }

    // Source profiles, snapshots and the identity evidence a rollback restores.
    const auto& store = *components.workspaceStateStore;
    // sourceProfileIDs_ also serves as the sign that this update is a rehome: the rehome traces
    // further down are written only when it is not empty.
    for (const auto& mutation : proposal.mutations) {
        if (const auto* removal = std::get_if<AutomaticMutation::RemoveTrackedFromProfile>(&mutation.value)) sourceProfileIDs_.insert(removal->profileID);
    }
    WorkspaceStateStore::ProfilesByID sourceProfiles;
    for (const auto& loaded : components.profileStore->loadedProfiles()) {
        // The destination profile is left out even if a removal names it, since it has its own
        // snapshot below. Only loaded profiles are picked up, and holding them by shared pointer
        // keeps them alive until a rollback is done.
        if (sourceProfileIDs_.contains(loaded->nativeSpaceID()) && loaded->nativeSpaceID() != profileID) sourceProfiles.emplace(loaded->nativeSpaceID(), loaded);
    }
    // Each source is saved with its revision, because the undo of an unpublished commit puts back
    // the revision as well as the contents. These captures must come before the store commit, or
    // they would hold the new state.
    std::map<std::string, std::pair<WorkspaceStateStore::Memento, WorkspaceProfileRevision>> sourceSnapshots;
    for (const auto& [id, source] : sourceProfiles) sourceSnapshots.emplace(id, std::pair{store.capture(*source, {}), source->revision()});
    const auto snapshot = store.capture(*profile_, {});
    const WorkspaceProfileRevision revision = profile_->revision();
    // The window binding and mismatch live on the window object, so they are remembered here
    // beside the profile snapshots and put back separately after a rollback.
    struct Evidence {
        std::shared_ptr<ManagedWindow> window;
        std::optional<CGWindowBinding> binding;
        std::optional<CGWindowIdentityMismatch> mismatch;
    };
    std::map<Uuid, Evidence> memento;
    const auto keep = [&](const std::shared_ptr<ManagedWindow>& window) {
        memento.emplace(window->trackingID(), Evidence{window, window->cgBinding(), window->cgIdentityMismatch()});
    };
    // A window found in both maps is kept once: emplace ignores the second entry for the same
    // tracking ID, and both would hold the same evidence.
    for (const auto& [key, window] : plannedWindowsByKey_) keep(window);
    for (const auto& [id, window] : touchedWindowsByTrackingID_) keep(window);
    std::set<std::string> affected{profileID};
    for (const auto& [id, source] : sourceProfiles) affected.insert(id);

    std::vector<NativeWindowIdentity> retirementIdentities;
    for (const auto& validation : retirementValidations_) {
        // A retirement without a native identity cannot be listed in the commit request, so the
        // update stops here while nothing has been changed yet.
        if (!validation.nativeIdentity) return std::nullopt;
        retirementIdentities.push_back(*validation.nativeIdentity);
    }

    const auto profile = profile_;
    const auto isExplicitlyCurrent = [&collaborators, operationLease] { return collaborators.operations.isCurrent(operationLease); };
    // The first two callables are conditions and differ in one point: the first also requires the
    // profile to match the active Space. Both compare against the revision captured above, so a
    // profile changed since then fails them. The third performs the commit and the fourth undoes
    // it.
    const WorkspaceAutomaticCommitOperation<CommittedMutations> commit(
        [&] { return profile->revision() == revision && collaborators.desktopTracking.activeSpaceMatches(*profile) && isExplicitlyCurrent(); },
        [&] { return profile->revision() == revision && isExplicitlyCurrent(); },
        [&] {
            const auto storeCommit = [&] {
                store.commit(proposal, profile, plannedWindowsByKey_, touchedWindowsByTrackingID_, sourceProfiles, true, false);
                return proposal.mutations;
            };
            CommittedMutations committed;
            const auto& retirement = components.windowRetirementCoordinator;
            if (!retirementValidations_.empty() && retirement) {
                // With retirements, the store commit is handed to the coordinator, which decides
                // whether to run it. An empty answer leaves no committed value, and the
                // arbitration result is then treated as withheld.
                committed = retirement->commitIfCurrent(retirementValidations_, collaborators.automaticOwnershipUptimeProvider(), storeCommit);
            } else {
                committed = storeCommit();
            }
            // The baseline holds every window of the desktop: moved out, not copied.
            auto baseline = model_.automaticFocusPublication().normalizeAutomaticFocusForAtomicPublication(*profile);
            // The revision is read after both the store commit and the focus normalization, so the
            // result describes the profile as it stands after the two steps and not as it was
            // planned.
            return WorkspaceAutomaticCommitResult<CommittedMutations>{std::move(committed), profile->revision(), std::move(baseline),
                                                                      boundaryAcceptedFocusIsClear(*profile)};
        },
        [&] {
            // Contents go back first, then the revision, for the destination and for each source.
            // Restoring the revision makes the profile look untouched to later comparisons against
            // it.
            store.restore(snapshot, *profile);
            profile->restoreUnpublishedRevision(revision);
            for (const auto& [id, saved] : sourceSnapshots) {
                const auto source = sourceProfiles.find(id);
                if (source == sourceProfiles.end() || !affected.contains(id)) continue;
                store.restore(saved.first, *source->second);
                source->second->restoreUnpublishedRevision(saved.second);
            }
        });
    // A first test before the arbiter is involved. The time spent on captures and focus lookup may
    // have made the profile or the operation stale.
    if (!commit.preflightValidation()) {
        trace("automatic.proposal.withheld", {{"failureCode", "closure-commit-arbitration-failed"}, {"profileRevision", revision.diagnosticValue()}});
        return std::nullopt;
    }
    // The request names the revision and operation generation the plan was built on, and all
    // affected profiles, so that the sources of a rehome are covered together with the
    // destination.
    const ModelCommitRequest commitRequest{.profileID = profileID,
                                           .affectedProfileIDs = affected,
                                           .sourceProfileRevision = revision,
                                           .operationGeneration = operationLease.generation,
                                           .expectedKnownIntentRevision = request_.expectedKnownIntentRevision,
                                           .explicitIntentAuthority = std::nullopt,
                                           .retirementNativeIdentities = retirementIdentities};
    std::optional<ArbitratedCommit<CommittedMutations>> arbitrated;
    try {
        arbitrated = collaborators.commitArbitration.commitMutationIfAuthorized(commitRequest, commit);
    } catch (...) {
        // Only adds the rehome trace; the exception itself continues to the caller unchanged.
        if (!sourceProfileIDs_.empty()) traceRehome("ownership.rehome.rejected", {{"reason", describeError(std::current_exception())}});
        throw;
    }
    // Two empty cases meet here: the arbiter gave no result, or it ran the operation and the
    // commit inside produced no mutations list. An empty list is a value and passes.
    if (!arbitrated || !arbitrated->value) {
        trace("automatic.proposal.withheld", {{"failureCode", "closure-commit-arbitration-failed"}, {"profileRevision", revision.diagnosticValue()}});
        return std::nullopt;
    }
    // Has to be set before any effect runs, because effectLeasesAreCurrent and the rollback both
    // dereference it.
    effectLease_ = arbitrated->effectLease;
    const auto committed = *arbitrated->value;

    // From here on every way out completes the retired windows' lifecycle once.
    struct LifecycleCompletion {
        // The destructor runs after the return value has been built, thus after finishAfterEffects
        // or the recovery, and also when an exception leaves the function. Destructors are
        // noexcept by default, so completeRetiredWindows must not let an exception out.
        const PlannedAutomaticUpdate& update;
        ~LifecycleCompletion() { update.completeRetiredWindows(); }
    } completion{*this};
    if (committed.empty()) return finishAfterEffects(committed);
    try {
        // The lease and availability checks are passed as callables so they can be evaluated at
        // the time of the effects, not just once up front. effects_ holds the outcome records that
        // the failure path below reads.
        collaborators.operationControllers.automatic->effectExecutor().executeEffects(
            committed, request_.event.id, profileID, *spaceLease_, *geometryLease_, [this] { return effectLeasesAreCurrent(); },
            [this] { return managementIsUnavailable(); }, observation_.visibleDisplayFrame, observation_.simultaneousGeometryChanges, effects_,
            [this](const AutomaticMutation& mutation) { applyEffect(mutation); });
    } catch (...) {
        const auto failure = std::current_exception();
        // The rollback puts the model back as the snapshots held it.
        const auto expected = profile->revision();
        // Here the comparison is with the revision after the commit, not the planned one. If
        // anything has changed the profile since, the condition fails, and old snapshots do not
        // overwrite newer state.
        const WorkspaceAutomaticCommitOperation<std::monostate> rollback(
            [] { return true; }, [profile, expected] { return profile->revision() == expected; },
            [&] {
                // Unlike the undo before publication, this restores contents without resetting
                // revisions, and the result carries whatever revision the profile has afterwards.
                // The focus baseline is built again from the restored contents.
                store.restore(snapshot, *profile);
                for (const auto& [id, saved] : sourceSnapshots) store.restore(saved.first, *sourceProfiles.at(id));
                auto baseline = model_.automaticFocusPublication().normalizeAutomaticFocusForAtomicPublication(*profile);
                return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), std::move(baseline), boundaryAcceptedFocusIsClear(*profile)};
            },
            [] {});
        if (executionError(failure) == AutomaticEffectExecutor::ExecutionError::leaseChanged) {
            for (const auto& mutation : committed) {
                // After a lease change, each committed mutation without a record gets an aborted
                // one. With three committed and one recorded, two are added, so the details
                // account for all three.
                if (std::ranges::any_of(effects_, [&](const AutomaticEffectRecord& record) { return record.mutation == mutation; })) continue;
                effects_.push_back({mutation, AutomaticEffectRecord::Outcome::aborted, spaceLease_->generation, geometryLease_->generation, "lease changed"});
            }
        }
        // When the rollback is refused the committed model stays, so the identity evidence is left
        // as it is too. The details are recorded, and an interruption is still passed on before
        // returning.
        if (!collaborators.commitArbitration.rollbackCoordinatedMutationIfAuthorized(*effectLease_, operationLease.generation, rollback)) {
            trace("automatic.rollback.withheld", {{"reason", "closure-owner-admitted-after-commit"}});
            recordDetails(committed);
            rethrowIfRuntimeInterruption(failure);
            return std::nullopt;
        }
        // Follows the accepted rollback, so window evidence and profile contents return to the
        // same moment.
        for (const auto& [id, evidence] : memento) evidence.window->restoreIdentityEvidence(evidence.binding, evidence.mismatch);
        if (!sourceProfileIDs_.empty()) traceRehome("ownership.rehome.rolled-back", {{"reason", describeError(failure)}});
        // This may itself throw the failure again. The interruption check after it covers the case
        // where the recovery returned normally.
        auto recovered = recoverFromEffectFailure(committed, failure);
        rethrowIfRuntimeInterruption(failure);
        return recovered;
    }
    return finishAfterEffects(committed);
}

}  // namespace corvane
