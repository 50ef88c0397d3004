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
#include <variant>

#include "CorvaneCore/layout/ClosureFocusArbitration.hpp"
#include "CorvaneCore/layout/ModelCommitArbitrationChecks.hpp"
#include "CorvaneCore/layout/ModelCommitRequest.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectOperation.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureFocusEffectAuthority;
struct WindowClosurePreflightReservation;

template <class T>
struct ArbitratedCommit {
    T value;
    WindowClosureAutomaticEffectLease effectLease;
};

class ModelCommitArbitration {
public:
    ModelCommitArbitration(ClosureFocusArbitration& coordinator, const AppLog& log, UuidGenerator& uuids)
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
    // The commit as one without a value, which the arbiter runs under its
    // lock: its value is kept in `value` once the operation returned.
    template <class T>
    static WorkspaceAutomaticCommitOperation<std::monostate> keepingValue(const WorkspaceAutomaticCommitOperation<T>& commit, std::optional<T>& value);
    void traceRefusal(const ModelCommitArbitrationChecks& checks) const;
    void traceRejection(const ModelCommitPublicationChecks& checks) const;

    ClosureFocusArbitration* coordinator_;
    const AppLog* log_;
    UuidGenerator* uuids_;
};

template <class T>
WorkspaceAutomaticCommitOperation<std::monostate> ModelCommitArbitration::keepingValue(const WorkspaceAutomaticCommitOperation<T>& commit,
                                                                                       std::optional<T>& value) {
    return WorkspaceAutomaticCommitOperation<std::monostate>(
        [&commit] { return commit.preflightValidation(); }, [&commit] { return commit.lockedValidation(); },
        [&commit, &value] {
            WorkspaceAutomaticCommitResult<T> result = commit.operation();
            value.emplace(std::move(result.value));
            return WorkspaceAutomaticCommitResult<std::monostate>{
                {}, result.profileRevision, std::move(result.postCommitBaseline), result.acceptedFocusIsClear};
        },
        [&commit] { commit.rollbackOperation(); });
}

template <class T>
std::optional<ArbitratedCommit<T>> ModelCommitArbitration::commitMutationIfAuthorized(const ModelCommitRequest& request,
                                                                                      const WorkspaceAutomaticCommitOperation<T>& commit) {
    std::optional<T> value;
    std::optional<ModelCommitArbitrationChecks> refusal;
    std::optional<ModelCommitPublicationChecks> rejection;
    auto lease = coordinator_->commitModelMutationIfAuthorized(request, keepingValue(commit, value), *uuids_, refusal, rejection);
    // Traced after the lock is released; the outcome was decided under it.
    if (refusal) traceRefusal(*refusal);
    if (rejection) traceRejection(*rejection);
    if (!lease) return std::nullopt;
    return ArbitratedCommit<T>{std::move(*value), std::move(*lease)};
}

template <class T>
std::optional<ArbitratedCommit<T>> ModelCommitArbitration::commitReservedRetirementIfCurrent(const WindowClosurePreflightReservation& reservation,
                                                                                             const std::string& profileID,
                                                                                             const WorkspaceProfileRevision& sourceProfileRevision,
                                                                                             const WorkspaceAutomaticCommitOperation<T>& commit) {
    std::optional<T> value;
    auto lease = coordinator_->commitReservedRetirementIfCurrent(reservation, profileID, sourceProfileRevision, keepingValue(commit, value), *uuids_);
    if (!lease) return std::nullopt;
    return ArbitratedCommit<T>{std::move(*value), std::move(*lease)};
}

template <class T>
std::optional<T> ModelCommitArbitration::performExplicitEffectIfAuthorized(const WindowClosureExplicitEffectLease& lease,
                                                                           std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                                                           const WindowClosureExplicitEffectOperation<T>& operation) {
    auto authorized = coordinator_->authorizeExplicitEffect(lease, compensation, *uuids_);
    if (!authorized) return std::nullopt;
    compensation = std::move(authorized);
    T result = operation.operation();
    if (!coordinator_->explicitEffectLeaseIsStillCurrent(lease)) return std::nullopt;
    return result;
}

template <class T>
std::optional<T> ModelCommitArbitration::performExplicitCompensationIfAuthorized(const WindowClosureExplicitCompensationLease& lease,
                                                                                 const WindowClosureExplicitEffectOperation<T>& operation) {
    if (!coordinator_->consumeExplicitCompensation(lease)) return std::nullopt;
    return operation.operation();
}

}  // namespace corvane
