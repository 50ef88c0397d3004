// The arbitrated commit of a new stack order, shared by the reorders and
// their undo: committed only while the stack is exactly the expected order
// and the explicit operation still holds its authority; the overlays are
// redrawn afterwards.

#include <algorithm>

#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/overlays/StackHUDReorder.hpp"
#include "CorvaneCore/overlays/StackReorderError.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

// Works in three stages: the live stack is compared with the expected order, the commit is handed
// to the arbitration, and the overlays are redrawn. A missing WorkArea or a different stack throws
// staleStack before anything is captured or changed; a commit that the arbitration does not carry
// out throws focusTransitionSuperseded instead.
void StackHUDReorder::commitStackReorder(const std::vector<Uuid>& order, const std::vector<Uuid>& expectedOrder, std::int64_t workAreaID,
                                         const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;

    const auto& workAreas = profile->activeLayer()->workAreas();
    const auto workArea = workAreas.find(workAreaID);
    if (workArea == workAreas.end()) throw StackReorderError::staleStack();
    const auto stack = workArea->second->windows();
    // Compares tracking ids place by place, and a different length counts as different: a live
    // stack A, B, C matches neither A, C, B nor A, B.
    if (!std::ranges::equal(stack, expectedOrder, {}, [](const auto& window) { return window->trackingID(); })) throw StackReorderError::staleStack();

    // The memento and the revision must be taken before the mutation, because the rollback puts
    // both back; taken later they would already describe the new order.
    const WorkspaceStateStore::Memento memento = stateStore.capture(*profile, {});
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    const auto authorityIsCurrent = [&] {
        return layout.explicitOperationIsCurrent(capability) && arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
    };
    const auto request = ModelCommitRequest::explicitOperation(profile->nativeSpaceID(), {profile->nativeSpaceID()}, sourceRevision,
                                                              capability.workspaceOperation.generation, capability.closureIntent);
    // Of the closures passed here, the second adds a check on the revision: a profile changed
    // since the capture above no longer matches, so the new order is not written over that change.
    const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
        request, WorkspaceAutomaticCommitOperation<std::monostate>(
                     authorityIsCurrent, [&] { return profile->revision() == sourceRevision && layout.explicitOperationIsCurrent(capability); },
                     [&] {
                         stateStore.commitStackOrder(order, workAreaID, profile->activeLayer(), profile);
                         // Read after the order is written, so the baseline and the revision in
                         // the result belong to the new state; without a baseline the result asks
                         // for a clear.
                         auto baseline = layout.committedFocusBaseline(*profile);
                         const bool clear = !baseline.has_value();
                         return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, profile->revision(), std::move(baseline), clear};
                     },
                     [&] {
                         stateStore.restore(memento, *profile);
                         // The revision goes back along with the state, so that a rolled-back
                         // profile compares equal to the one captured before the attempt.
                         profile->restoreUnpublishedRevision(sourceRevision);
                     }));
    if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
    refreshOverlays(*profile);
}

void StackHUDReorder::refreshOverlays(const DesktopProfile& profile) {
    LayoutModelAccess& layout = manager();
    // The transition is opened only to give the redraw an id, and names no target.
    const FocusTransitionID transition = layout.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt).id;
    try {
        if (services_.publishStructure) services_.publishStructure(profile, transition);
    } catch (...) {
        // The transition is finished on the failing path too, or it would stay open. The order is
        // already committed by then, so the exception reports a failed redraw and not a refused
        // reorder.
        layout.modelFocusTransitions().finishFocusTransition(transition);
        throw;
    }
    layout.modelFocusTransitions().finishFocusTransition(transition);
}

}  // namespace corvane
