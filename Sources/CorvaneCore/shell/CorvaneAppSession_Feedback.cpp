// Step 13: the feedback presenter over the overlay controller. Every
// command reports through it, and it receives what the presentation
// controller publishes: focus highlights, clears, intents, structure.

#include "CorvaneCore/layers/LayerNotices.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The active Desktop as the layer notices read it; none without a
// presentation authorization or an active Desktop. Enters the model queue.
std::optional<LayerNoticeContext> feedbackLayerNoticeContext(const std::weak_ptr<LayoutManager>& manager,
                                                             const std::weak_ptr<WorkspaceModelRuntime>& modelRuntime) {
    const auto layout = manager.lock();
    const auto runtime = modelRuntime.lock();
    if (!layout || !runtime) return std::nullopt;
    auto authorization = layout->activeDesktopPresentationAuthorization();
    if (!authorization) return std::nullopt;
    auto context = runtime->queue()->syncResult([&]() -> std::optional<LayerNoticeContext> {
        auto& store = *runtime->components().profileStore;
        const auto space = store.activeSpaceInfo();
        if (!space) return std::nullopt;
        const auto profile = store.profile(*space);
        LayerNoticeContext context{.authorization = *authorization,
                                   .layerCount = std::max<std::size_t>(profile->layers().size(), 1),
                                   .activeLayerName = profile->activeLayer()->name(),
                                   .workAreaFrames = {}};
        for (const auto& [id, workArea] : profile->workAreas()) {
            context.workAreaFrames.push_back(layout->layoutApplier().appKitFrameForWorkArea(*workArea, profile->displayIdentifier()));
        }
        return context;
    });
    return context;
}

}  // namespace

void CorvaneAppSession::buildFeedbackPresenter() {
    Components& c = components_;
    const std::weak_ptr<LayoutManager> manager = c.layoutManager;
    const std::weak_ptr<LayoutManagerPresentationPublishers> publishers = c.presentationPublishers;
    const std::weak_ptr<WorkspaceModelRuntime> modelRuntime = c.modelRuntime;
    WorkspaceFeedbackPresenter::Model model{
        .modelQueue = c.modelRuntime->queue(),
        .logicalWorkAreaOverlayPresentation = [publishers]() -> std::optional<AuthorizedWorkspaceOverlayPresentation> {
            const auto live = publishers.lock();
            return live ? live->logicalWorkAreaOverlayPresentation() : std::nullopt;
        },
        .activeAuthorizedWorkspaceOverlayPresentation = [publishers]() -> std::optional<AuthorizedWorkspaceOverlayPresentation> {
            const auto live = publishers.lock();
            return live ? live->activeAuthorizedWorkspaceOverlayPresentation() : std::nullopt;
        },
        .managementIsAvailable = [manager] {
            const auto live = manager.lock();
            return live && live->effectiveManagementAvailability().isAvailable();
        },
        .currentFocusTransitionTraceID = [manager]() -> std::optional<std::uint64_t> {
            const auto live = manager.lock();
            return live ? live->currentFocusTransitionTraceID() : std::nullopt;
        },
        .isCurrent = [manager](const DesktopPresentationAuthorization& authorization) {
            const auto live = manager.lock();
            return live && live->isCurrent(authorization);
        },
        .activeDesktopPresentationAuthorization = [manager]() -> std::optional<DesktopPresentationAuthorization> {
            const auto live = manager.lock();
            return live ? live->activeDesktopPresentationAuthorization() : std::nullopt;
        },
        .overlayGeometries = [manager] {
            const auto live = manager.lock();
            return live ? live->overlayGeometries() : std::vector<WorkAreaGeometry>{};
        },
        .layerFlash = [manager, modelRuntime](const std::optional<std::string>& name) -> std::optional<LayerFlash> {
            const auto context = feedbackLayerNoticeContext(manager, modelRuntime);
            return context ? layerFlash(name, *context) : std::nullopt;
        },
        .layerErrorNotice = [manager, modelRuntime](const std::string& description) -> std::optional<LayerFlash> {
            const auto context = feedbackLayerNoticeContext(manager, modelRuntime);
            return context ? layerErrorNotice(description, *context) : std::nullopt;
        },
        .emptyWorkAreas = {.modelQueue = c.modelRuntime->queue(),
                           .presentations = [manager]() -> std::optional<std::vector<VisibleEmptyWorkAreaPresentation>> {
                               const auto live = manager.lock();
                               if (!live) return std::nullopt;
                               return live->visibleEmptyWorkAreaPresentations();
                           }}};
    c.feedbackPresenter = WorkspaceFeedbackPresenter::make({.runtime = runtime_,
                                                             .log = log_,
                                                             .overlayController = c.overlayController,
                                                             .model = std::move(model),
                                                             .beep = [applications = services_.platform.applications] { applications->beep(); }});
    c.feedbackPresenter->installPresentationHandlers(*c.presentation);
}

}  // namespace corvane
