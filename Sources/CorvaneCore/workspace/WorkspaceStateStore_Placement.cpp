// Placement, projection and runtime-wrapper commits: where windows stand in
// one Desktop's model, changed outside the automatic proposal pipeline.

#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

// A window as the proposal commit looks it up: its process id and, once
// bound, its window-server number.
AutomaticWindowKey keyOf(const ManagedWindow& window) { return {window.pid(), window.windowID()}; }

}  // namespace

void WorkspaceStateStore::commitAssignment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID,
                                           const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile,
                                           bool publishesRevision) const {
    const auto key = keyOf(*window);
    const bool intoActiveLayer = !layer || layer == profile->activeLayer();
    auto mutation = intoActiveLayer ? AutomaticMutation::place(key.pid, key.windowID, profile->nativeSpaceID(), workAreaID)
                                    : AutomaticMutation::placeInLayer(key.pid, key.windowID, profile->nativeSpaceID(), layer->id(), workAreaID);
    commitSingleWindow(std::move(mutation), window, profile, publishesRevision);
}

void WorkspaceStateStore::commitDetachment(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                                           bool publishesRevision) const {
    const auto key = keyOf(*window);
    commitSingleWindow(AutomaticMutation::remove(key.pid, key.windowID), window, profile, publishesRevision);
}

void WorkspaceStateStore::commitUnassigned(const std::shared_ptr<ManagedWindow>& window, UnassignedReason reason,
                                           const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const {
    const auto key = keyOf(*window);
    commitSingleWindow(AutomaticMutation::setUnassigned(key.pid, key.windowID, reason), window, profile, publishesRevision);
}

// The proposal commit always publishes here; a caller that publishes later
// gets the revision stepped back, while the published-mutation hook has
// already run once.
void WorkspaceStateStore::commitSingleWindow(AutomaticMutation mutation, const std::shared_ptr<ManagedWindow>& window,
                                             const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const {
    const auto revision = profile->revision();
    const AutomaticUpdateProposal proposal{.eventID = 0, .spaceDescriptor = {}, .mutations = {std::move(mutation)}, .withholdingReason = {}};
    commit(proposal, profile, {{keyOf(*window), window}}, {}, {}, true, false);
    if (!publishesRevision && profile->revision() != revision) profile->restoreUnpublishedRevision(revision);
}

void WorkspaceStateStore::commitProjection(const WorkAreaWindows& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                           const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, bool publishesRevision,
                                           const std::shared_ptr<DesktopProfile>& profile) const {
    // An unpublished projection that leaves every window where it stands,
    // with the canonical records already naming the windows held, would
    // change nothing; the duplicate cleanup of every focus step is mostly
    // such a projection, and its rollback point and checks cost more than
    // the rest of the cleanup.
    const auto& registry = *profile->runtimeWindowRegistry();
    if (!publishesRevision && registry.holdsProjection(workAreaWindows, focusedTrackingIDs, unassigned, profile->nativeSpaceID()) &&
        (!identityIsEnforced() || canonicalRecordsAreCurrent(*profile, *canonicalRegistry_))) {
        return;
    }
    const auto before = revisionBaseline(*profile, publishesRevision);
    // The listed windows' evidence is captured too, so that a rollback also
    // undoes what synchronisation bound on them.
    std::vector<std::shared_ptr<ManagedWindow>> listed;
    for (const auto& [workAreaID, stack] : workAreaWindows) listed.insert(listed.end(), stack.begin(), stack.end());
    listed.insert(listed.end(), unassigned.begin(), unassigned.end());
    const auto rollback = capture(*profile, listed);

    profile->runtimeWindowRegistry()->replaceProjection(workAreaWindows, focusedTrackingIDs, unassigned, profile->nativeSpaceID());
    // A published projection starts over: nothing is verified-focused or
    // awaiting a successor until focus is committed again.
    if (publishesRevision) profile->setRestorationStateByWorkAreaID({});

    Violations violations;
    if (identityIsEnforced()) {
        try {
            synchronizeCanonicalRecords({profile}, *canonicalRegistry_, 0);
        } catch (...) {
            restore(rollback, *profile);
            throw;
        }
    }
    violations = profileViolations(profile);
    if (!violations.empty()) {
        restore(rollback, *profile);
        throw CommitError::invariantViolation(std::move(violations));
    }
    publishIfChanged(*profile, before);
}

void WorkspaceStateStore::commitRuntimeWrapperReplacement(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID,
                                                          const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                          const std::optional<CGWindowBindingEvidence>& evidence, std::uint64_t eventID,
                                                          bool publishesRevision, const std::shared_ptr<DesktopProfile>& profile) const {
    const auto before = revisionBaseline(*profile, publishesRevision);
    const auto rollback = capture(*profile, {});
    const auto& layerRegistry = profile->runtimeWindowRegistry();

    if (!identityIsEnforced()) {
        const bool placed = layerRegistry->placementsByID().contains(trackingID);
        if (!placed || !layerRegistry->replaceRuntimeWindow(window, trackingID)) {
            throw CommitError::canonicalIdentityFailure("missing-runtime-tracking-id");
        }
        publishIfChanged(*profile, before);
        return;
    }

    auto& registry = *canonicalRegistry_;
    // The rollback carries the canonical registry too.
    const auto undo = [&] { restore(rollback, *profile); };
    try {
        // The record must exist before its wrapper can be replaced.
        if (!registry.record(trackingID)) {
            if (const auto current = layerRegistry->runtimeWindow(trackingID)) registry.registerNewWindow(current, profile->nativeSpaceID(), eventID);
        }
        const auto record = registry.replaceRuntimeWrapper(window, trackingID, nativeIdentity, evidence, eventID);
        if (!layerRegistry->replaceRuntimeWindow(record.runtimeWindow, trackingID)) {
            throw CommitError::canonicalIdentityFailure("profile-runtime-window-missing");
        }
        auto violations = WorkspaceInvariantValidator::violations(Profiles{profile}, registry, false);
        if (!violations.empty()) throw CommitError::invariantViolation(std::move(violations));
    } catch (const CommitError&) {
        undo();
        throw;
    } catch (const CanonicalWindowRegistry::Error& error) {
        undo();
        throw CommitError::canonicalIdentityFailure(error.description());
    }
    publishIfChanged(*profile, before);
}

}  // namespace corvane
