#include "CorvaneCore/overlays/LayoutManagerVisibleEmptyWorkAreas.hpp"

#include <algorithm>

#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaPresentation.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/shell/Precondition.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

// The backgrounds that mark empty WorkAreas on every display: for the
// Desktop each display shows, its active layer as the background view draws
// it, built only while that Desktop is proven visible and still holds an
// empty WorkArea, and current only as long as that proof and the model
// revision it was built from hold.

namespace corvane {

LayoutManagerVisibleEmptyWorkAreas::LayoutManagerVisibleEmptyWorkAreas(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

std::vector<VisibleEmptyWorkAreaPresentation> LayoutManagerVisibleEmptyWorkAreas::visibleEmptyWorkAreaPresentations() const {
    CORVANE_PRECONDITION(model_.modelQueueIsCurrent(), "the visible empty WorkAreas are read on the model queue");
    const NativeSpaceSnapshot topology = model_.spaceSnapshot();
    std::vector<VisibleEmptyWorkAreaPresentation> presentations;
    for (const auto& space : topology.currentSpaces) {
        if (auto presentation = visibleEmptyWorkAreaPresentation(topology, space)) presentations.push_back(std::move(*presentation));
    }
    return presentations;
}

std::optional<VisibleEmptyWorkAreaPresentation> LayoutManagerVisibleEmptyWorkAreas::visibleEmptyWorkAreaPresentation(const NativeSpaceSnapshot& topology,
                                                                                                const NativeSpaceInfo& space) const {
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto stored = profiles.find(space.key());
    if (stored == profiles.end() || !stored->second || !stored->second->isInitialized()) return std::nullopt;
    const DesktopProfile& profile = *stored->second;

    const auto presentation = model_.focusPresentationPublisher();
    const auto& checks = collaborators_.visibleTargetPresentationChecks;
    if (!presentation || !checks) return std::nullopt;
    auto evidence = presentation->visibleDesktopTargetEvidence(profile, topology, space);
    if (!evidence || !checks->visibleDesktopTargetIsCurrent(*evidence)) return std::nullopt;

    // A profile whose active layer id names none of its layers is broken:
    // it shows nothing rather than stopping the process.
    const auto& layers = profile.layers();
    const auto layer = std::find_if(layers.begin(), layers.end(), [&](const auto& candidate) { return candidate->id() == profile.activeLayerID(); });
    if (layer == layers.end()) return std::nullopt;

    OverlayRenderSnapshot render;
    render.selectedWorkAreaID = (*layer)->selectedWorkAreaID();
    render.activeLayerName = (*layer)->name();
    render.layerCount = std::max<std::int64_t>(static_cast<std::int64_t>(layers.size()), 1);
    // The map keeps WorkAreas by ascending id.
    for (const auto& [id, workArea] : (*layer)->workAreas()) {
        // Only the model's stack counts: a minimised or off-screen window
        // still occupies its WorkArea.
        const bool isModelEmpty = workArea->windows().empty();
        render.workAreas.push_back({.displayNumber = std::nullopt,
                                    .id = id,
                                    .frame = model_.layoutApplier().appKitFrameForWorkArea(*workArea, profile.displayIdentifier()),
                                    .hasPresentableWindows = !isModelEmpty,
                                    .isModelEmpty = isModelEmpty});
    }
    if (std::ranges::none_of(render.workAreas, &OverlayRenderWorkArea::isModelEmpty)) return std::nullopt;

    return VisibleEmptyWorkAreaPresentation{
        .render = std::move(render),
        .managedWindowIDs = WorkspacePresentationSnapshots::managedWindowIDs(profile, model_.currentSnapshots(), model_.layoutApplier()),
        .isCurrent = [this, weakModel = model_.weakModelAccess(), revisionIsCurrent = profile.currentRevisionValidator(), evidence = std::move(*evidence)] {
            const auto model = weakModel.lock();
            return model && revisionIsCurrent() && collaborators_.visibleTargetPresentationChecks->visibleDesktopTargetIsCurrent(evidence);
        },
    };
}

}  // namespace corvane
