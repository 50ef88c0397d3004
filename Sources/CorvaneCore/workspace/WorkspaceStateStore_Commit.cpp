// The store's whole-profile commits, the retirement check of the proposal
// commit, and the pieces every commit shares: the profile check and the
// publication rule.

#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceProposalCommit.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

// Each call builds its own commit object around this store and the arguments, and hands back the
// mutations its run reports.
std::vector<AutomaticMutation> WorkspaceStateStore::commit(const AutomaticUpdateProposal& proposal, const std::shared_ptr<DesktopProfile>& profile,
                                                           const KeyedWindows& windows, const TrackedWindows& trackedWindows,
                                                           const ProfilesByID& profilesByID, bool publishesRevision, bool clearsAcceptedFocus) const {
    return WorkspaceProposalCommit(*this, proposal, profile, windows, trackedWindows, profilesByID).run(publishesRevision, clearsAcceptedFocus);
}

// Replaces the live profile's state with a prepared memento, or leaves it as it was by rolling
// back. The baseline and the rollback must both be taken before the first restore, since that call
// already overwrites the profile.
void WorkspaceStateStore::commitPreparedProfileMutation(const Snapshot& prepared, const std::shared_ptr<DesktopProfile>& profile) const {
    const auto before = mutationFingerprint(*profile);
    // The rollback carries the canonical registry too.
    const auto rollback = capture(*profile, {});
    const auto undo = [&] { restore(rollback, *profile); };

    // The prepared memento brings its own registry snapshot along.
    restore(prepared.memento, *profile);
    if (identityIsEnforced()) {
        try {
            // The registry has just gone back to the prepared snapshot, so its records are matched
            // again with the wrappers the profile now holds before the check reads them. This can
            // throw midway with some records already changed, hence the undo before the exception
            // goes on.
            synchronizeCanonicalRecords({profile}, *canonicalRegistry_, 0);
        } catch (...) {
            undo();
            throw;
        }
    }
    auto violations = profileViolations(profile);
    if (!violations.empty()) {
        undo();
        throw CommitError::invariantViolation(std::move(violations));
    }
    // The restore above does not touch the revision, so a prepared state equal to the old one ends
    // without a new publication.
    publishIfChanged(*profile, before);
}

// Returns the violations instead of throwing, so that each commit can roll back first. Without
// enforcement the profile is judged alone. With enforcement a missing registry is itself a
// violation, so a commit fails rather than passing with identity unchecked.
WorkspaceStateStore::Violations WorkspaceStateStore::profileViolations(const std::shared_ptr<DesktopProfile>& profile) const {
    if (!enforceCanonicalIdentity_) return WorkspaceInvariantValidator::violations(*profile);
    if (!canonicalRegistry_) return {"canonical-registry-unavailable"};
    return WorkspaceInvariantValidator::violations(Profiles{profile}, *canonicalRegistry_, false);
}

// A retirement may remove only the window it was issued for, from where it
// was issued, while the registry still ties it to the same real window.
void WorkspaceStateStore::validateRetirement(const WindowRetirementAuthorization& authorization, const Uuid& trackingID,
                                             const std::optional<NativeWindowIdentity>& nativeIdentity, const DesktopProfile& profile) const {
    // An id that no layer holds is looked up in the active layer. If no window is found there, the
    // held process is empty, and an authorization that names a process is refused.
    auto layer = profile.layerContaining(trackingID);
    if (!layer) layer = profile.activeLayer();
    const auto& registry = *layer->runtimeWindowRegistry();
    const auto heldWindow = registry.runtimeWindow(trackingID);
    const auto heldProcess = heldWindow ? heldWindow->processInstanceIdentity() : std::nullopt;
    if (authorization.trackingID != trackingID || authorization.profileID != profile.nativeSpaceID() ||
        authorization.nativeIdentity != nativeIdentity || authorization.processIdentity != heldProcess) {
        throw CommitError::canonicalIdentityFailure("retirement-authorization-ownership-mismatch");
    }
    // The placement is compared only if the authorization names a WorkArea. Example: one issued
    // for WorkArea 3 is refused once the window sits in WorkArea 5, even if every identity still
    // matches.
    if (authorization.workAreaID) {
        const auto placement = registry.placementsByID().find(trackingID);
        const bool stillThere = placement != registry.placementsByID().end() &&
                                placement->second == WindowPlacement::assigned(authorization.profileID, *authorization.workAreaID);
        if (!stillThere) throw CommitError::canonicalIdentityFailure("retirement-authorization-placement-changed");
    }
    if (!enforceCanonicalIdentity_) return;
    // A missing registry yields no record and is therefore refused in the same way as a changed
    // identity.
    const auto record = canonicalRegistry_ ? canonicalRegistry_->record(trackingID) : std::nullopt;
    if (!record || record->nativeIdentity != nativeIdentity) throw CommitError::canonicalIdentityFailure("retirement-canonical-identity-changed");
}

// A memento captured without a registry has no snapshot, and the current registry then stays as it
// is.
void WorkspaceStateStore::restoreCanonicalRegistry(const Memento& memento) const {
    if (canonicalRegistry_ && memento.canonicalRegistrySnapshot) canonicalRegistry_->restore(*memento.canonicalRegistrySnapshot);
}

// The fingerprint must have been taken before the change. Equal fingerprints mean no publication,
// so a commit that ends where it began does not advance the revision.
void WorkspaceStateStore::publishIfChanged(DesktopProfile& profile, const ProfileMutationFingerprint& before) const {
    if (mutationFingerprint(profile) != before) profile.publishSuccessfulMutation();
}

// An empty baseline carries the caller's wish not to publish through to the publishIfChanged
// overload below, and spares building a fingerprint nobody would compare.
std::optional<WorkspaceStateStore::ProfileMutationFingerprint> WorkspaceStateStore::revisionBaseline(const DesktopProfile& profile, bool publishesRevision) {
    if (!publishesRevision) return std::nullopt;
    return mutationFingerprint(profile);
}

void WorkspaceStateStore::publishIfChanged(DesktopProfile& profile, const std::optional<ProfileMutationFingerprint>& before) const {
    if (before) publishIfChanged(profile, *before);
}

}  // namespace corvane
