// Setting a saved layout on a Desktop (one undoable step) and deleting a
// custom layout (Desktops that use it keep their WorkAreas).

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// The target is resolved before the layout definition, both on the model queue, and planning comes
// before the transaction. An exception from any of these steps therefore leaves the undo slot with
// its earlier record.
std::string LayoutManagerExplicitModel::explicitSetLayout(const std::string& layoutID, const std::optional<std::string>& nativeSpaceID,
                                                          const Capability& capability) {
    LayoutModelAccess& layout = model();
    // With a key, the named Desktop's availability is checked instead.
    if (!nativeSpaceID) layout.ensureManagementActive();
    // Runs ahead of the queued work, so the launch destination stays cleared even when the command
    // then fails.
    layout.collaborators().launchArbiter->clearDestination();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        const CommandTarget target = explicitCommandTargetProfile(nativeSpaceID, capability);
        const LayoutDefinition definition = layout.collaborators().runtime->components().layoutStore->definition(layoutID);
        // A window whose frame cannot be read leaves the command without an undo step.
        auto undo = layout.captureUndoSnapshot(kChangeLayoutUndoName, {target.profile}, {});
        // The definition's id goes along with its WorkAreas, so the Desktop's configuration
        // records which layout it came from.
        const DesktopWorkAreaConfiguration configuration{definition.resolvedPrimaryWorkAreaID(), definition.workAreas, definition.id};
        const auto state = target.profile->planConfigurationTransition(configuration, std::nullopt);
        // Completeness is not demanded here, unlike for a resize: what the report says about
        // windows becomes a warning at the end of the message.
        const LayoutApplicationReport report =
            layout.geometryTransitions().setGeometryTransitionTransactionally(state, target.profile, capability, /*requiresCompleteApplication=*/false, target.lease);
        layout.desktopVisits().scheduleLayoutStabilization(*target.profile);
        // The snapshot had to be taken before the transaction to hold the old state, but it is
        // stored only once the transaction has returned.
        storeUndo(std::move(undo));
        return "Set Desktop " + std::to_string(target.profile->id()) + " layout to " + definition.title + "." +
               LayoutModelAccess::layoutWarning(report).value_or("");
    });
}

std::string LayoutManagerExplicitModel::explicitDeleteLayout(const std::string& layoutID, const Capability& capability) {
    LayoutModelAccess& layout = model();
    layout.ensureManagementActive();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        // Checked on the queue, because the capability may have lapsed while the call waited its
        // turn.
        requireCurrentCapability(capability);
        LayoutStore& store = *layout.collaborators().runtime->components().layoutStore;
        // Has to come first: it refuses by throwing, and only its normal return lets the deletion
        // run. No undo record is stored for a deletion.
        store.validateDeletion(layoutID);
        store.deleteLayout(layoutID);
        return "Deleted layout " + layoutID + ". Existing Desktops were unchanged.";
    });
}

}  // namespace corvane
