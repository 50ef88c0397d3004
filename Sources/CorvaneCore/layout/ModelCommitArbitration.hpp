#pragma once

// Arbitration of every model commit and explicit effect against the closure
// focus work under way, so neither can overtake focus work for a closing
// window.
//
// A commit runs its checks, the commit itself, the publication checks, any
// rollback and the publication all under the closure arbiter's state lock,
// so closure work can neither start nor change the focus baseline in
// between; only the preflight check runs before it. Refusals and rejected
// publications are outcomes, traced and returned as absent, never thrown.
//
// Explicit effects and compensations are always called inside the explicit
// effect application gate (the caller passes the call as the gate's body);
// they take the state lock only for their short checks, and the effect body
// runs without it.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectOperation.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

template <class T>
struct ArbitratedCommit {
    T value;
    WindowClosureAutomaticEffectLease effectLease;
};

// What a model commit is checked against, besides its own closures.
struct ModelCommitRequest {
    // The native Space id of the Desktop whose model is committed.
    std::string profileID;
    // Every Desktop the commit touches.
    std::set<std::string> affectedProfileIDs;
    // The Desktop's revision captured before the mutation.
    WorkspaceProfileRevision sourceProfileRevision{};
    // The explicit capability's generation, or the automatic lease's.
    std::uint64_t operationGeneration = 0;
    std::uint64_t expectedKnownIntentRevision = 0;
    // Present for explicit operations.
    std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority{};
    // Windows the commit retires.
    std::vector<NativeWindowIdentity> retirementNativeIdentities{};

    // The commit of an explicit operation under its closure intent; it
    // retires no window.
    static ModelCommitRequest explicitOperation(std::string profileID, std::set<std::string> affectedProfileIDs,
                                                const WorkspaceProfileRevision& sourceProfileRevision, std::uint64_t operationGeneration,
                                                const WindowClosureExplicitIntentAuthority& intent) {
        return {.profileID = std::move(profileID),
                .affectedProfileIDs = std::move(affectedProfileIDs),
                .sourceProfileRevision = sourceProfileRevision,
                .operationGeneration = operationGeneration,
                .expectedKnownIntentRevision = intent.knownIntentRevision,
                .explicitIntentAuthority = intent,
                .retirementNativeIdentities = {}};
    }
};

class ModelCommitArbitration {
public:
    using State = WindowClosureFocusCoordinator::State;

    ModelCommitArbitration(WindowClosureFocusCoordinator& coordinator, const AppLog& log, UuidGenerator& uuids)
        : coordinator_(&coordinator), log_(&log), uuids_(&uuids) {}

    // The commit's value and the lease to write its effects, or absent when
    // the commit was refused or its publication rejected. An error of the
    // commit propagates after its rollback ran.
    template <class T>
    std::optional<ArbitratedCommit<T>> commitMutationIfAuthorized(const ModelCommitRequest& request,
                                                                  const WorkspaceAutomaticCommitOperation<T>& commit);

    // The effect's result, or absent when it was not authorised (the body did
    // not run and `compensation` is untouched) or no longer was after it ran
    // (the caller treats that as superseded and compensates). Once the body
    // may run, `compensation` holds the right to undo it, error or not.
    template <class T>
    std::optional<T> performExplicitEffectIfAuthorized(const WindowClosureExplicitEffectLease& lease,
                                                       std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                                       const WindowClosureExplicitEffectOperation<T>& operation);

    // The compensation's result, or absent when it was refused and did not
    // run. Each compensation lease authorises at most one compensation.
    template <class T>
    std::optional<T> performExplicitCompensationIfAuthorized(const WindowClosureExplicitCompensationLease& lease,
                                                             const WindowClosureExplicitEffectOperation<T>& operation);

    // Reads of the arbiter for the Desktop initialisations, each one short
    // critical section of its state lock.
    //
    // The known-intent revision a commit must expect now.
    std::uint64_t knownIntentRevision() const;
    // The arbiter is not shutting down, still stores this explicit
    // operation's record (issued for that workspace authority) and the
    // record's known-intent revision is the current one.
    bool explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                 const WindowClosureExplicitIntentAuthority& closureAuthority) const;

    // Focus effects under a transition's owner.
    //
    // A new explicit effect lease for those Desktops: none while shutting
    // down, for an empty set, when the intent authority is not the current
    // one, or while closure work owns focus in one of them.
    std::optional<WindowClosureExplicitEffectLease> issueExplicitEffectLease(const WindowClosureExplicitIntentAuthority& authority,
                                                                             const std::set<std::string>& affectedProfileIDs);
    // The compensation lease can no longer be consumed.
    void discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease);
    // Runs the closure work's effect when its authority is current before,
    // and answers true only when it still is afterwards; the effect's error
    // propagates. Called inside the effect application gate.
    bool performClosureEffectIfAuthorized(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                          const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation);
    WindowClosureExplicitEffectApplicationGate& effectApplicationGate() { return coordinator_->explicitEffectApplicationGate(); }
    // Under the state lock at the clock's now.
    bool isCurrent(const WindowClosureExplicitEffectLease& lease);
    // Undoes a published commit: false when the preflight fails or, under
    // the state lock, when shutting down, the lease's operation generation
    // differs, its known-intent revision or ownership generation moved on,
    // closure work owns focus in one of its Desktops, or the locked
    // validation fails. Otherwise runs the operation (an error runs its
    // rollback and answers false); a restored focus that is not one of the
    // lease's Desktops at the reported revision, or is a withheld fallback,
    // is rolled back too. An accepted undo publishes its baseline as a
    // commit of its one Desktop does; across several Desktops, one without
    // a focused window clears every accepted-focus record.
    bool rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                 const WorkspaceAutomaticCommitOperation<std::monostate>& rollback);
    // Retires a window a destruction reservation holds: only while the
    // reservation is the window's stored, live one of the current intent,
    // with its visible Desktop proven, and the window is not the accepted
    // focus. A retirement in the Desktop that holds the accepted focus must
    // leave that focus as it was; one elsewhere must report none. Ends the
    // reservation without releasing its work. Absent when refused or
    // rolled back; the operation's error propagates after its rollback.
    template <class T>
    std::optional<ArbitratedCommit<T>> commitReservedRetirementIfCurrent(const WindowClosurePreflightReservation& reservation,
                                                                         const std::string& profileID,
                                                                         const WorkspaceProfileRevision& sourceProfileRevision,
                                                                         const WorkspaceAutomaticCommitOperation<T>& commit);
    // Event-driven enrollment of one window.
    //
    // The commit's effect lease still authorises its effects: under the
    // state lock at the clock's now, the same tests as the rollback's
    // before its validation.
    bool isCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration) const;

private:
    bool rollbackResultIsAcceptable(const WindowClosureAutomaticEffectLease& lease, const WorkspaceAutomaticCommitResult<std::monostate>& result,
                                    const State& state) const;
    // Installs an undo's accepted focus: as a commit of its one Desktop, or,
    // across several without a focused window, clearing every record.
    void publishRollback(const WindowClosureAutomaticEffectLease& lease, const WorkspaceProfileRevision& revision,
                         const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, State& state) const;
    bool reservedRetirementIsCurrent(const WindowClosurePreflightReservation& reservation, double now, const State& state) const;
    static bool reservedRetirementKeepsFocus(const std::optional<WindowClosureFocusBaselineSnapshot>& before, const std::string& profileID,
                                             const WorkspaceProfileRevision& sourceProfileRevision,
                                             const WorkspaceProfileRevision& postCommitRevision,
                                             const std::optional<WindowClosureFocusBaselineSnapshot>& after);
    static void publishReservedRetirement(const std::string& profileID, const WindowClosurePreflightReservation& reservation,
                                          std::optional<WindowClosureFocusBaselineSnapshot> after, State& state);
    bool automaticEffectLeaseIsCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration, double now,
                                       const State& state) const;
    bool closureEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                const std::set<std::string>& affectedProfileIDs) const;

    struct ArbitrationChecks {
        bool hasNoActiveOwners = false;
        bool retirementIsAvailable = false;
        bool modelAuthorityIsCurrent = false;
        bool knownIntentIsCurrent = false;
        bool explicitIntentIsCurrent = false;
        bool isShuttingDown = false;
        std::size_t affectedProfileCount = 0;

        bool authorizes() const {
            return !isShuttingDown && retirementIsAvailable && hasNoActiveOwners && affectedProfileCount > 0 && modelAuthorityIsCurrent &&
                   knownIntentIsCurrent && explicitIntentIsCurrent;
        }
    };

    struct PublicationChecks {
        bool acceptedFocusIsClear = false;
        bool baselinePresent = false;
        bool baselineIsValid = false;
        bool revisionIsValid = false;
        WorkspaceProfileRevision postCommitRevision{};
        WorkspaceProfileRevision sourceRevision{};

        bool accepts() const { return baselineIsValid && revisionIsValid; }
    };

    // Every group is evaluated, so the trace of a refusal tells all that failed.
    ArbitrationChecks evaluate(const ModelCommitRequest& request, const std::function<bool()>& lockedValidation, double now,
                               const State& state) const;
    PublicationChecks checkPublication(const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
                                       const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, bool acceptedFocusIsClear,
                                       const State& state) const;
    // Records the new accepted focus and issues the effect lease.
    WindowClosureAutomaticEffectLease publish(const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
                                              const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, State& state) const;
    void traceRefusal(const ArbitrationChecks& checks) const;
    void traceRejection(const PublicationChecks& checks) const;

    // Authorises an effect under the state lock and hands out its
    // compensation lease; none when the effect lease is not current.
    std::optional<WindowClosureExplicitCompensationLease> authorizeEffect(
        const WindowClosureExplicitEffectLease& lease, const std::optional<WindowClosureExplicitCompensationLease>& previous);
    bool effectLeaseIsStillCurrent(const WindowClosureExplicitEffectLease& lease);
    bool consumeCompensation(const WindowClosureExplicitCompensationLease& lease);

    WindowClosureFocusCoordinator* coordinator_;
    const AppLog* log_;
    UuidGenerator* uuids_;
};

template <class T>
std::optional<ArbitratedCommit<T>> ModelCommitArbitration::commitMutationIfAuthorized(const ModelCommitRequest& request,
                                                                                      const WorkspaceAutomaticCommitOperation<T>& commit) {
    if (!commit.preflightValidation()) return std::nullopt;
    const double now = coordinator_->clock().uptime();
    std::optional<ArbitrationChecks> refusal;
    std::optional<PublicationChecks> rejection;
    auto committed = coordinator_->state().withLock([&](State& state) -> std::optional<ArbitratedCommit<T>> {
        const ArbitrationChecks checks = evaluate(request, [&] { return commit.lockedValidation(); }, now, state);
        if (!checks.authorizes()) {
            refusal = checks;
            return std::nullopt;
        }
        std::optional<WorkspaceAutomaticCommitResult<T>> result;
        try {
            result.emplace(commit.operation());
        } catch (...) {
            commit.rollbackOperation();
            throw;
        }
        const PublicationChecks publication =
            checkPublication(request, result->profileRevision, result->postCommitBaseline, result->acceptedFocusIsClear, state);
        if (!publication.accepts()) {
            rejection = publication;
            commit.rollbackOperation();
            return std::nullopt;
        }
        WindowClosureAutomaticEffectLease lease = publish(request, result->profileRevision, result->postCommitBaseline, state);
        return ArbitratedCommit<T>{std::move(result->value), std::move(lease)};
    });
    // Traced after the lock is released; the outcome was decided under it.
    if (refusal) traceRefusal(*refusal);
    if (rejection) traceRejection(*rejection);
    return committed;
}

template <class T>
std::optional<ArbitratedCommit<T>> ModelCommitArbitration::commitReservedRetirementIfCurrent(const WindowClosurePreflightReservation& reservation,
                                                                                             const std::string& profileID,
                                                                                             const WorkspaceProfileRevision& sourceProfileRevision,
                                                                                             const WorkspaceAutomaticCommitOperation<T>& commit) {
    if (!commit.preflightValidation()) return std::nullopt;
    const double now = coordinator_->clock().uptime();
    const Uuid leaseID = uuids_->makeUuid();
    return coordinator_->state().withLock([&](State& state) -> std::optional<ArbitratedCommit<T>> {
        if (!reservedRetirementIsCurrent(reservation, now, state) || !commit.lockedValidation()) return std::nullopt;
        const auto before = state.focusBaseline;
        std::optional<WorkspaceAutomaticCommitResult<T>> result;
        try {
            result.emplace(commit.operation());
        } catch (...) {
            commit.rollbackOperation();
            throw;
        }
        if (!reservedRetirementKeepsFocus(before, profileID, sourceProfileRevision, result->profileRevision, result->postCommitBaseline)) {
            commit.rollbackOperation();
            return std::nullopt;
        }
        publishReservedRetirement(profileID, reservation, std::move(result->postCommitBaseline), state);
        WindowClosureAutomaticEffectLease lease{leaseID, {profileID}, state.focusOwnershipGeneration, reservation.operationGeneration.value_or(0),
                                                reservation.knownIntentRevision};
        return ArbitratedCommit<T>{std::move(result->value), std::move(lease)};
    });
}

template <class T>
std::optional<T> ModelCommitArbitration::performExplicitEffectIfAuthorized(const WindowClosureExplicitEffectLease& lease,
                                                                           std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                                                           const WindowClosureExplicitEffectOperation<T>& operation) {
    auto authorized = authorizeEffect(lease, compensation);
    if (!authorized) return std::nullopt;
    compensation = std::move(authorized);
    T result = operation.operation();
    if (!effectLeaseIsStillCurrent(lease)) return std::nullopt;
    return result;
}

template <class T>
std::optional<T> ModelCommitArbitration::performExplicitCompensationIfAuthorized(const WindowClosureExplicitCompensationLease& lease,
                                                                                 const WindowClosureExplicitEffectOperation<T>& operation) {
    if (!consumeCompensation(lease)) return std::nullopt;
    return operation.operation();
}

}  // namespace corvane
