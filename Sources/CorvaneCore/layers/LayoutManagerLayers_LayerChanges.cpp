// The one transaction every change of a Desktop's layers goes through: the
// mutation runs on the live profile, its result is captured and the profile
// put back, and the captured result is installed as one validated commit
// under the closure arbiter. Its rollback commits the state before anew.

#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

// A capability counts as current only while both the model and the commit arbiter accept it: the
// model judges the whole operation, the arbiter its workspace operation together with its closure
// intent. commitLayerChange asks once itself and also hands the check to the arbiter.
bool LayoutManagerLayers::layerChangeCapabilityIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const {
    return model_.explicitOperationIsCurrent(capability) &&
           collaborators_.commitArbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
}

// The mutation may edit the live profile freely, because what it leaves there is only read off and
// then undone before the commit installs it. The caller gets back the state from before the
// change, which is what rollbackLayerChange needs. A capability that has lapsed, or a commit the
// arbiter declines, ends in focusTransitionSuperseded instead of a memento.
LayerChangeMemento LayoutManagerLayers::commitLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                                          const std::function<void()>& mutation) {
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const DesktopProfile::LayersState before = profile->captureLayersState();
    const WorkspaceStateStore::Snapshot beforeModel = store.snapshot(*profile);
    const WorkspaceProfileRevision source = profile->revision();
    // Layers go back before the model snapshot, and the revision comes last, so that whatever the
    // two restores do to it is evened out. With a source revision of 7 and a profile now at 9, the
    // last step returns it to 7, the value the commit request names and the arbiter's second check
    // compares against.
    const auto putBack = [&] {
        profile->restoreLayersState(before, true);
        store.restore(beforeModel.memento, *profile);
        if (profile->revision() != source) profile->restoreUnpublishedRevision(source);
    };

    try {
        mutation();
    } catch (...) {
        putBack();
        throw;
    }
    // The result has to be captured before putBack runs, since putBack wipes the mutation from the
    // profile and these two values are then its only trace.
    const DesktopProfile::LayersState after = profile->captureLayersState();
    const WorkspaceStateStore::Snapshot afterModel = store.snapshot(*profile);
    putBack();

    const auto isCurrent = [this, &capability] { return layerChangeCapabilityIsCurrent(capability); };
    // This test stands after putBack, so a superseded operation throws with the profile already in
    // its earlier state.
    if (!isCurrent()) throw DesktopProfileError::focusTransitionSuperseded();
    const auto request = ModelCommitRequest::explicitOperation(profile->nativeSpaceID(), {profile->nativeSpaceID()}, source,
                                                               capability.workspaceOperation.generation, capability.closureIntent);
    const auto committed = collaborators_.commitArbitration.commitMutationIfAuthorized<std::monostate>(
        request, WorkspaceAutomaticCommitOperation<std::monostate>(
                     isCurrent, [&] { return profile->revision() == source; },
                     [&]() -> WorkspaceAutomaticCommitResult<std::monostate> {
                         // The captured result is installed first; the focus baseline and the
                         // revision are read afterwards and so describe the profile as committed.
                         // The last member of the result is true exactly when there is no baseline
                         // to hand over.
                         store.commitPreparedLayerMutation(after, afterModel, profile);
                         auto baseline = model_.committedFocusBaseline(*profile);
                         const bool clear = !baseline.has_value();
                         return {std::monostate{}, profile->revision(), std::move(baseline), clear};
                     },
                     putBack));
    if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
    return LayerChangeMemento{before, beforeModel};
}

// The rollback is itself a layer change whose mutation restores the memento, so it needs a
// capability that is still current and passes the same checks as the change it undoes.
void LayoutManagerLayers::rollbackLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                              const LayerChangeMemento& memento) {
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    try {
        commitLayerChange(profile, capability, [&] {
            profile->restoreLayersState(memento.layers, true);
            store.restore(memento.model.memento, *profile);
        });
        collaborators_.log.trace("layer.change.rolled-back", {}, {{"profileID", profile->nativeSpaceID()}});
    } catch (const std::exception& error) {
        // A failed rollback is not passed on to the caller. It is logged, and an automatic update
        // is requested if a handler is set.
        collaborators_.log.layout().error("[layers] Could not roll back a layer change on " + profile->nativeSpaceID() + ": " + error.what());
        if (const auto requestUpdate = collaborators_.runtime->automaticUpdateRequestHandler()) requestUpdate(WorkspaceEventKind::windowServer);
    }
}

}  // namespace corvane
