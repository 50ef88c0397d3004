#pragma once

// What the model commit arbitration asks of the closure focus arbiter: to
// run a model commit, a reserved window's retirement or the undo of a
// published commit under its state lock, with the commit's checks and the
// publication of its accepted focus in the same critical section, and to
// authorise explicit effects and closure work's own effects against the
// focus owners it keeps. Each takes the state lock once; the work it is
// handed runs inside it. The closure focus arbiter implements it.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "CorvaneCore/layout/ClosureKnownIntentRevision.hpp"
#include "CorvaneCore/layout/ModelCommitArbitrationChecks.hpp"
#include "CorvaneCore/layout/ModelCommitRequest.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

class UuidGenerator;
class WindowClosureExplicitEffectApplicationGate;
struct WindowClosureFocusEffectAuthority;
struct WindowClosurePreflightReservation;

class ClosureFocusArbitration : public ClosureKnownIntentRevision {
public:
    // The gate every explicit effect and compensation runs inside.
    virtual WindowClosureExplicitEffectApplicationGate& explicitEffectApplicationGate() = 0;

    // Model commits. The effect lease's id comes from `leaseIDs`.
    //
    // The commit's effect lease, or absent when its preflight failed, it
    // was refused (`refusal` tells why) or its publication rejected
    // (`rejection`); the commit's error propagates after its rollback ran.
    virtual std::optional<WindowClosureAutomaticEffectLease> commitModelMutationIfAuthorized(
        const ModelCommitRequest& request, const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs,
        std::optional<ModelCommitArbitrationChecks>& refusal, std::optional<ModelCommitPublicationChecks>& rejection) = 0;
    // The retirement's effect lease, or absent when it was refused or
    // rolled back; the rules are ModelCommitArbitration's.
    virtual std::optional<WindowClosureAutomaticEffectLease> commitReservedRetirementIfCurrent(
        const WindowClosurePreflightReservation& reservation, const std::string& profileID, const WorkspaceProfileRevision& sourceProfileRevision,
        const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs) = 0;
    virtual bool rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                         const WorkspaceAutomaticCommitOperation<std::monostate>& rollback) = 0;
    // The commit's effect lease still authorises its effects.
    virtual bool automaticEffectLeaseIsStillCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration) const = 0;

    // Explicit effects.
    //
    // The arbiter is not shutting down, still stores this explicit
    // operation's record (issued for that workspace authority) and the
    // record's known-intent revision is the current one.
    virtual bool explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                         const WindowClosureExplicitIntentAuthority& closureAuthority) const = 0;
    // A new explicit effect lease (its id from `leaseIDs`) for those
    // Desktops: none while shutting down, for an empty set, when the intent
    // authority is not the current one, or while closure work owns focus in
    // one of them.
    virtual std::optional<WindowClosureExplicitEffectLease> issueExplicitEffectLease(const WindowClosureExplicitIntentAuthority& authority,
                                                                                     const std::set<std::string>& affectedProfileIDs,
                                                                                     UuidGenerator& leaseIDs) = 0;
    // Authorises the effect and hands out its compensation lease (its id
    // from `leaseIDs`), retiring `previous` when it undid the same effect;
    // none when the effect lease is not current.
    virtual std::optional<WindowClosureExplicitCompensationLease> authorizeExplicitEffect(
        const WindowClosureExplicitEffectLease& lease, const std::optional<WindowClosureExplicitCompensationLease>& previous,
        UuidGenerator& leaseIDs) = 0;
    // The effect lease is current at the clock's now.
    virtual bool explicitEffectLeaseIsStillCurrent(const WindowClosureExplicitEffectLease& lease) const = 0;
    // Spends the compensation lease: false when it was spent, discarded or
    // its intent is no longer the current one.
    virtual bool consumeExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) = 0;
    // The compensation lease can no longer be consumed.
    virtual void discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) = 0;

    // Closure work's own effects: the authority is current for that
    // generation at the clock's now and the effect touches exactly its one
    // Desktop; false while shutting down.
    virtual bool closureEffectAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                 const std::set<std::string>& affectedProfileIDs) const = 0;
};

}  // namespace corvane
