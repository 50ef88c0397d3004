#pragma once

// The feedback every subsystem asks for, drawn by the overlay controller:
// the presented Desktop's layout overlay, layer notices and errors,
// workspace notices and the WorkArea layout preview, and the targets of the
// presentation controller's handlers. It keeps no state: each call reads
// what to show from the model and hands content, authorization and the
// model's currency test to the overlay controller, which checks again on
// the main thread before it draws.
//
// showLayout, showLayer, showLayerError and showWorkAreas read the model
// synchronously on its queue and are never called there; the rest only
// schedule work and may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/presentation/AuthorizedWorkspaceOverlayPresentation.hpp"
#include "CorvaneCore/presentation/LayerFlash.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaSource.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"
#include "CorvaneCore/presentation/WorkspaceOverlayDelivery.hpp"

namespace corvane {

class AppLog;
class Runtime;
class WorkspacePresentationController;

class WorkspaceFeedbackPresenter final : public FeedbackPresenter, public std::enable_shared_from_this<WorkspaceFeedbackPresenter> {
public:
    static constexpr double kNoticeDuration = 2.5;
    static constexpr double kWorkspaceDuration = 0;

    // What the presenter reads of the layout manager.
    struct Model {
        std::shared_ptr<DispatchQueue> modelQueue;
        // On the model queue: the overlay of the WorkArea holding the logical focus.
        std::function<std::optional<AuthorizedWorkspaceOverlayPresentation>()> logicalWorkAreaOverlayPresentation;
        // On the model queue: the active Desktop's authorized overlay.
        std::function<std::optional<AuthorizedWorkspaceOverlayPresentation>()> activeAuthorizedWorkspaceOverlayPresentation;
        // Whether the active Desktop's management is available.
        std::function<bool()> managementIsAvailable;
        std::function<std::optional<std::uint64_t>()> currentFocusTransitionTraceID;
        DesktopPresentationAuthorization::Validation isCurrent;
        std::function<std::optional<DesktopPresentationAuthorization>()> activeDesktopPresentationAuthorization;
        // On the model queue: the active Desktop's WorkAreas.
        std::function<std::vector<WorkAreaGeometry>()> overlayGeometries;
        // Off the model queue: the layer notice for a name (the active
        // layer's when none), and an error's notice.
        std::function<std::optional<LayerFlash>(const std::optional<std::string>& name)> layerFlash;
        std::function<std::optional<LayerFlash>(const std::string& description)> layerErrorNotice;
        VisibleEmptyWorkAreaSource emptyWorkAreas;
    };

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<WorkspaceOverlayDelivery> overlayController;
        Model model;
        // The system alert sound.
        std::function<void()> beep;
    };

    static std::shared_ptr<WorkspaceFeedbackPresenter> make(Collaborators collaborators);

    // FeedbackPresenter: `onPresented` runs once, on the main thread.
    void showLayout(Completion onPresented) override;
    void showLayer(const std::optional<std::string>& name, Completion onPresented) override;
    void showLayerError(const std::string& description) override;

    void showNotice(const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization& authorization);
    void showWorkAreas(double duration);

    // The presentation controller's handler targets.
    void applyFocusPresentation(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                const FocusPresentationApplication& application, WorkspaceOverlayDelivery::FocusCompletion completion);
    void applyFocusPresentationClear(const DesktopPresentationAuthorization& authorization, const FocusPresentationApplication& application,
                                     WorkspaceOverlayDelivery::FocusCompletion completion);
    void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationApplication& application);
    void applyFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization,
                                const FocusVisualIntentApplication& application);
    void applyStructuralPresentation(const WorkspaceOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                     const FocusStructuralPresentationAuthorization& structuralAuthorization);

    // Installs the seven handlers of the presentation controller: focus,
    // clear, provisional revocation, visual intent, its revocation,
    // structure and notice. The handlers hold the presenter weakly.
    void installPresentationHandlers(WorkspacePresentationController& controller);

private:
    explicit WorkspaceFeedbackPresenter(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    void completeOnMain(Completion onPresented) const;
    void refreshEmptyWorkAreas() const;
    // The model's currency test for the overlay's checks on the main thread.
    DesktopPresentationAuthorization::Validation validation() const;

    Collaborators collaborators_;
};

}  // namespace corvane
