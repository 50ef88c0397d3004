// The end of a tracked window in the model once its disappearance is
// proven: the exact removal of a closed window from its WorkArea, and the
// retirement of the canonical record of a window no Desktop holds any more
// when its application terminated. Both refuse, changing nothing, when the
// facts they were given no longer match the model.

#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

using CommitError = WorkspaceStateStore::CommitError;

constexpr const char* kOwnershipChanged = "exact-closure-ownership-changed";
constexpr const char* kCanonicalOwnerChanged = "exact-closure-canonical-owner-changed";

}  // namespace

void WorkspaceStateStore::commitExactClosureRemoval(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int64_t workAreaID,
                                                    const std::shared_ptr<DesktopProfile>& profile,
                                                    const WindowRetirementAuthorization& authorization) const {
    const auto before = mutationFingerprint(*profile);
    const auto& active = profile->activeLayer();
    const auto& layerRegistry = *active->runtimeWindowRegistry();

    // The window must still be where the closure was observed, as the same
    // real window.
    const auto placement = layerRegistry.placementsByID().find(trackingID);
    const bool stillAssigned = placement != layerRegistry.placementsByID().end() &&
                               placement->second == WindowPlacement::assigned(profile->nativeSpaceID(), workAreaID);
    const auto window = layerRegistry.runtimeWindow(trackingID);
    if (!stillAssigned || !window || window->nativeWindowIdentity() != nativeIdentity) throw CommitError::canonicalIdentityFailure(kOwnershipChanged);

    if (enforceCanonicalIdentity_) {
        const auto record = canonicalRegistry_ ? canonicalRegistry_->record(trackingID) : std::nullopt;
        const bool ownsIdentity = canonicalRegistry_ && canonicalRegistry_->trackingID(nativeIdentity) == trackingID && record &&
                                  record->nativeIdentity == nativeIdentity;
        if (!ownsIdentity) throw CommitError::canonicalIdentityFailure(kCanonicalOwnerChanged);
    }

    const bool authorizesThisWindow = authorization.trackingID == trackingID && authorization.nativeIdentity == nativeIdentity &&
                                      authorization.profileID == profile->nativeSpaceID() && authorization.workAreaID == workAreaID;
    if (!authorizesThisWindow) throw CommitError::canonicalIdentityFailure("retirement-authorization-ownership-mismatch");

    const AutomaticUpdateProposal proposal{
        .eventID = 0, .spaceDescriptor = {}, .mutations = {AutomaticMutation::retireTracked(authorization)}, .withholdingReason = {}};
    commit(proposal, profile, {}, {{trackingID, window}}, {}, false, false);

    // The WorkArea the window left waits for its successor's focus (or is
    // empty); a removed focused window leaves the Desktop without focus
    // until then. Removal and successor state make one revision.
    active->setSelectedWorkAreaID(workAreaID);
    if (profile->focusedWindowTrackingID() == trackingID) {
        profile->setFocusedWindowTrackingID(std::nullopt);
        active->setFocusedWorkAreaID(std::nullopt);
    }
    const bool windowsRemain = !layerRegistry.windows(workAreaID).empty();
    active->setRestorationState(windowsRemain ? WorkAreaRestorationState::canonicalSuccessorPending : WorkAreaRestorationState::empty, workAreaID);
    publishIfChanged(*profile, before);
}

void WorkspaceStateStore::commitDetachedCanonicalRetirement(const WindowRetirementAuthorization& authorization) const {
    const auto record = canonicalRegistry_ ? canonicalRegistry_->record(authorization.trackingID) : std::nullopt;
    const bool matches = authorization.reason == WindowRetirementReason::processTerminated && record &&
                         record->nativeIdentity == authorization.nativeIdentity &&
                         record->runtimeWindow->processInstanceIdentity() == authorization.processIdentity;
    if (!matches) throw CommitError::canonicalIdentityFailure("detached retirement authorization mismatch");
    canonicalRegistry_->retire(authorization.trackingID, authorization);
}

}  // namespace corvane
