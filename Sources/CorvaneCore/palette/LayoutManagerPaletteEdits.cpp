// Explicit WorkArea edits of the keyboard edit mode: the planner's edit of
// the session's preview configuration, checked against the session's
// authority and previewed on a scratch copy of the Desktop, so the real
// Desktop is never touched before the session commits.

#include "CorvaneCore/palette/LayoutManagerPaletteEdits.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "CorvaneCore/commands/ExplicitWorkAreaResizeMemento.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"
#include "CorvaneCore/layout/WorkAreaResizePreview.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The WorkArea selected after the edit: the one selected, the removed
// one's destination, otherwise the edited one (a split keeps the original half).
std::int64_t workAreaEditSelection(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& unedited, std::int64_t editedID) {
    if (const auto* select = std::get_if<WorkAreaEditAction::Select>(&action.value)) return select->workAreaID;
    if (std::holds_alternative<WorkAreaEditAction::Remove>(action.value)) return WorkAreaEditPlanner::removalDestination(unedited, editedID);
    return editedID;
}

}  // namespace

LayoutManagerPaletteEdits::LayoutManagerPaletteEdits(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

std::shared_ptr<DesktopProfile> LayoutManagerPaletteEdits::loadedProfileOrDesktopChanged(const std::string& nativeSpaceID) const {
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(nativeSpaceID);
    if (found == profiles.end()) throw CommandPaletteSessionError::desktopChanged();
    return found->second;
}

DesktopWorkAreaConfiguration LayoutManagerPaletteEdits::desktopConfigurationForPreset(const std::string& nativeSpaceID) {
    return collaborators_.runtime->queue()->syncResult([&] {
        const auto profile = loadedProfileOrDesktopChanged(nativeSpaceID);
        const NativeSpaceSnapshot snapshot = model_.spaceSnapshot();
        const auto hasKey = [&](const std::vector<NativeSpaceInfo>& spaces) {
            return std::any_of(spaces.begin(), spaces.end(), [&](const NativeSpaceInfo& space) { return space.key() == nativeSpaceID; });
        };
        if (!hasKey(snapshot.allSpaces) && !hasKey(snapshot.currentSpaces)) throw CommandPaletteSessionError::desktopChanged();
        return profile->activeLayer()->desktopConfiguration();
    });
}

WorkAreaResizePreview LayoutManagerPaletteEdits::explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                                                      const ExplicitWorkAreaResizeMemento& memento,
                                                                      const ExplicitWorkspaceOperationCapability& capability) {
    return collaborators_.runtime->queue()->syncResult([&] {
        if (!model_.explicitOperationIsCurrent(capability) ||
            !collaborators_.commitArbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent) ||
            !model_.explicitUndoCaptureLeaseIsCurrent(memento.targetLease)) {
            throw CommandPaletteSessionError::desktopChanged();
        }
        const auto real = loadedProfileOrDesktopChanged(memento.nativeSpaceID);
        const std::int64_t editedID = memento.editWorkAreaID.value_or(memento.activeWorkAreaID);
        const DesktopWorkAreaConfiguration edited = WorkAreaEditPlanner::apply(action, configuration, editedID);
        const std::int64_t selection = workAreaEditSelection(action, configuration, editedID);

        const auto scratch = DesktopProfile::make(real->id(), real->nativeSpaceID(), real->nativeSpaceUUID(), real->displayIdentifier(), real->collaborators());
        scratch->restoreLayoutState(memento.previewLayoutState.value_or(memento.originalLayoutState));
        scratch->restoreLayoutState(scratch->planGeometryTransition(configuration));
        if (edited != configuration) scratch->restoreLayoutState(scratch->planConfigurationTransition(edited, selection));
        const auto selected = scratch->workAreas().find(selection);
        if (selected == scratch->workAreas().end()) throw WorkAreaResizeError::unknownWorkArea();

        return WorkAreaResizePreview{
            .selectedWorkAreaID = selection,
            .layoutState = scratch->activeLayer()->captureLayoutState(scratch->focusedWindowTrackingID()),
            .configuration = edited,
            .activeWorkAreaFrame = LayoutApplier::appKitFrameForWorkArea(*selected->second, memento.appKitVisibleFrame, memento.windowGap),
            .referenceFrame = memento.appKitVisibleFrame,
            .availableAdjustments = WorkAreaResizePlanner::availableAdjustments(edited, selection),
            .message = "Editing WorkArea " + std::to_string(selection) + ".",
        };
    });
}

}  // namespace corvane
