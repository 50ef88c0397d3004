// Step 13: the feedback presenter over the overlay controller. Every
// command reports through it, and it receives what the presentation
// controller publishes: focus highlights, clears, intents, structure.

#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/overlays/LayoutManagerVisibleEmptyWorkAreas.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Gives the presenter its view of the layout as a set of closures, so that each question is
// answered from the state at the time it is asked. The layout manager and the publishers must be
// built before this runs: a weak pointer taken from a null component never locks later, and the
// presenter would get the empty answers for good.
void CorvaneAppSession::buildFeedbackPresenter() {
    Components& c = components_;
    // Weak here and for the publishers, so that the presenter does not prolong the life of either.
    const std::weak_ptr<LayoutManager> manager = c.layoutManager;
    const std::weak_ptr<LayoutManagerPresentationPublishers> publishers = c.presentationPublishers;
    WorkspaceFeedbackPresenter::Model model{
        .modelQueue = c.modelRuntime->queue(),
        .logicalWorkAreaOverlayPresentation = [publishers]() -> std::optional<AuthorizedWorkspaceOverlayPresentation> {
            // The locked pointer keeps the publishers alive for the length of the call. Publishers
            // that are gone and publishers with nothing to show both give nullopt.
            const auto live = publishers.lock();
            return live ? live->logicalWorkAreaOverlayPresentation() : std::nullopt;
        },
        .activeAuthorizedWorkspaceOverlayPresentation = [publishers]() -> std::optional<AuthorizedWorkspaceOverlayPresentation> {
            const auto live = publishers.lock();
            return live ? live->activeAuthorizedWorkspaceOverlayPresentation() : std::nullopt;
        },
        .managementIsAvailable = [manager] {
            // Without a layout manager, management counts as unavailable.
            const auto live = manager.lock();
            return live && live->effectiveManagementAvailability().isAvailable();
        },
        .currentFocusTransitionTraceID = [manager]() -> std::optional<std::uint64_t> {
            const auto live = manager.lock();
            return live ? live->presentationCurrency().currentFocusTransitionTraceID() : std::nullopt;
        },
        .isCurrent = [manager](const DesktopPresentationAuthorization& authorization) {
            // An authorization handed out earlier stops being current once the manager is gone, so
            // it cannot outlast the layout it was given for.
            const auto live = manager.lock();
            return live && live->isCurrent(authorization);
        },
        .activeDesktopPresentationAuthorization = [manager]() -> std::optional<DesktopPresentationAuthorization> {
            const auto live = manager.lock();
            return live ? live->presentationCurrency().activeDesktopPresentationAuthorization() : std::nullopt;
        },
        .overlayGeometries = [manager] {
            // An empty list stands both for a missing manager and for one that has no geometries.
            const auto live = manager.lock();
            return live ? live->overlayGeometries() : std::vector<WorkAreaGeometry>{};
        },
        .layerFlash = [notices = c.layerNotices](const std::optional<std::string>& name) { return notices->layerFlash(name, std::nullopt); },
        .layerErrorNotice = [notices = c.layerNotices](const std::string& description) { return notices->layerErrorNotice(description); },
        .emptyWorkAreas = {.modelQueue = c.modelRuntime->queue(),
                           .presentations = [manager]() -> std::optional<std::vector<VisibleEmptyWorkAreaPresentation>> {
                               // Here the two cases stay apart: nullopt means that there is no
                               // manager to ask, while an empty list would be the manager's own
                               // answer that no WorkArea is visibly empty.
                               const auto live = manager.lock();
                               if (!live) return std::nullopt;
                               return live->visibleEmptyWorkAreas().visibleEmptyWorkAreaPresentations();
                           }}};
    // The layer notices and the application workspace are captured as shared pointers and called
    // without a null check, so both must exist by now. The model is moved and must not be used
    // after this.
    c.feedbackPresenter = WorkspaceFeedbackPresenter::make({.runtime = runtime_,
                                                             .log = log_,
                                                             .overlayController = c.overlayController,
                                                             .model = std::move(model),
                                                             .beep = [applications = services_.platform.applications] { applications->beep(); }});
    // Comes last because the handlers belong to the finished presenter. The presentation
    // controller is dereferenced here, so it must already have been built.
    c.feedbackPresenter->installPresentationHandlers(*c.presentation);
}

}  // namespace corvane
