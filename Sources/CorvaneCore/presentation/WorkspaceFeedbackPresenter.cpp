/*
 * Turns model state and controller requests into calls on the overlay controller. The show methods
 * read their content from the model here, while the handlers installed on the presentation
 * controller arrive with content already made. Either way, content goes out with the Desktop
 * authorization it was made for and a validation callback, so that its currency can be tested
 * again after this class has let go of it. Deferred callbacks hold the presenter weakly, so they
 * neither extend its life nor touch it once it is gone.
 */
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"

#include "CorvaneCore/layout/WorkAreaGeometry.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// Builds the presenter already owned by a shared_ptr. weak_from_this gives an empty pointer on an
// object without such an owner, and the notices and installed handlers would then silently do
// nothing.
std::shared_ptr<WorkspaceFeedbackPresenter> WorkspaceFeedbackPresenter::make(Collaborators collaborators) {
    return std::shared_ptr<WorkspaceFeedbackPresenter>(new WorkspaceFeedbackPresenter(std::move(collaborators)));
}

void WorkspaceFeedbackPresenter::completeOnMain(Completion onPresented) const {
    // An empty completion is allowed and ignored. A real one is queued instead of called inline,
    // so it never runs inside the caller's own stack frame, even when showLayout gives up early.
    if (onPresented) collaborators_.runtime.mainQueue()->async(std::move(onPresented));
}

void WorkspaceFeedbackPresenter::refreshEmptyWorkAreas() const {
    collaborators_.overlayController->refreshVisibleEmptyWorkAreas(collaborators_.model.emptyWorkAreas);
}

DesktopPresentationAuthorization::Validation WorkspaceFeedbackPresenter::validation() const {
    // Hands out the test itself, not its result, so the receiver can apply it at a later moment
    // than the one at which the authorization was captured.
    return collaborators_.model.isCurrent;
}

// --- Layout overlay and notices ---

void WorkspaceFeedbackPresenter::showLayout(Completion onPresented) {
    // Prefers the logical WorkArea overlay and falls back to the active authorized workspace only
    // when there is none. Every way out passes onPresented on: the early exits queue it through
    // completeOnMain, the last gives it to the overlay controller.
    const Model& model = collaborators_.model;
    refreshEmptyWorkAreas();
    auto presentation = model.modelQueue->syncResult([&] { return model.logicalWorkAreaOverlayPresentation(); });
    if (!presentation) {
        // Without a logical WorkArea, an unavailable Desktop shows nothing at all.
        if (!model.managementIsAvailable()) {
            // Only unavailable management hides the overlay. When management is available but
            // there is nothing to present, the exit below leaves whatever is on screen untouched.
            collaborators_.overlayController->hide();
            return completeOnMain(std::move(onPresented));
        }
        // A second, separate turn on the model queue; the model may have changed since the first
        // one found no logical overlay.
        presentation = model.modelQueue->syncResult([&] { return model.activeAuthorizedWorkspaceOverlayPresentation(); });
        if (!presentation) return completeOnMain(std::move(onPresented));
    }
    const auto transition = model.currentFocusTransitionTraceID();
    // The presentation was read in an earlier turn on the model queue, so its authorization may
    // have lapsed by now. A lapsed one is dropped without a trace entry, and the completion is
    // still queued.
    if (!model.isCurrent(presentation->authorization)) return completeOnMain(std::move(onPresented));
    // Without a running focus transition the entry gets a default transaction ID. This has to come
    // before the call below, which moves the content holding selectedWorkAreaID away.
    collaborators_.log.trace("overlay.update", transition ? TraceTransactionID(*transition) : TraceTransactionID(),
                             {{"selectedWorkArea", std::to_string(presentation->content.selectedWorkAreaID)},
                              {"verifiedActiveWorkArea", "structural-preservation-only"}});
    collaborators_.overlayController->showWorkspace(std::move(presentation->content), kWorkspaceDuration, presentation->authorization,
                                                    presentation->structuralAuthorization, validation(), std::move(onPresented));
}

void WorkspaceFeedbackPresenter::showLayer(const std::optional<std::string>& name, Completion onPresented) {
    // Read before the layout is shown, so the notice keeps the authorization from the time of the
    // request. showNotice tests it again when the completion runs and drops the notice if the
    // Desktop has changed meanwhile.
    const auto flash = collaborators_.model.layerFlash(name);
    // The notice waits for the layout's completion, which also runs when showLayout exits early,
    // so a layer can still be announced without a layout. The caller's onPresented follows even if
    // the presenter is gone or there was no flash.
    showLayout([weak = weak_from_this(), flash, onPresented = std::move(onPresented)] {
        const auto self = weak.lock();
        if (self && flash) self->showNotice(flash->notice, flash->authorization);
        if (onPresented) onPresented();
    });
}

void WorkspaceFeedbackPresenter::showLayerError(const std::string& description) {
    const auto flash = collaborators_.model.layerErrorNotice(description);
    // The error is always audible, even when its notice has no place.
    collaborators_.runtime.mainQueue()->async([weak = weak_from_this(), beep = collaborators_.beep, flash] {
        if (beep) beep();
        const auto self = weak.lock();
        if (self && flash) self->showNotice(flash->notice, flash->authorization);
    });
}

void WorkspaceFeedbackPresenter::showNotice(const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization& authorization) {
    // A stale notice is dropped silently here; the validation passed below covers the time after
    // this test.
    if (!collaborators_.model.isCurrent(authorization)) return;
    collaborators_.overlayController->showNotice(notice, kNoticeDuration, authorization, validation());
}

void WorkspaceFeedbackPresenter::showWorkAreas(double duration) {
    const Model& model = collaborators_.model;
    const auto authorization = model.activeDesktopPresentationAuthorization();
    // Without an authorization for the active Desktop nothing may be drawn, so an overlay left
    // from before is taken down as well.
    if (!authorization) return collaborators_.overlayController->hide();
    // Geometries and selection are read in one turn on the model queue so that they describe the
    // same state. Two turns could pair a selected ID with geometries that no longer contain it.
    // Without a logical overlay there is no selection and the areas are shown unmarked.
    const auto [geometries, selected] = model.modelQueue->syncResult([&] {
        const auto logical = model.logicalWorkAreaOverlayPresentation();
        return std::make_pair(model.overlayGeometries(), logical ? std::optional(logical->content.selectedWorkAreaID) : std::nullopt);
    });
    collaborators_.overlayController->show(geometries, selected, duration, *authorization, validation());
}

// --- Presentation handler targets ---

void WorkspaceFeedbackPresenter::applyFocusPresentation(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                        const FocusPresentationApplication& application,
                                                        WorkspaceOverlayDelivery::FocusCompletion completion) {
    refreshEmptyWorkAreas();
    collaborators_.overlayController->applyFocusPresentation(content, authorization, validation(), application, std::move(completion));
}

void WorkspaceFeedbackPresenter::applyFocusPresentationClear(const DesktopPresentationAuthorization& authorization,
                                                             const FocusPresentationApplication& application,
                                                             WorkspaceOverlayDelivery::FocusCompletion completion) {
    // Carries no content and, unlike applying a focus, does not refresh the empty WorkAreas first.
    collaborators_.overlayController->applyFocusPresentationClear(authorization, validation(), application, std::move(completion));
}

void WorkspaceFeedbackPresenter::revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationApplication& application) {
    // Takes no Desktop authorization or validation, so a withdrawal is not held back here when the
    // Desktop has changed.
    collaborators_.overlayController->revokeProvisionalFocusPresentation(application);
}

void WorkspaceFeedbackPresenter::applyFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization,
                                                        const FocusVisualIntentApplication& application) {
    collaborators_.overlayController->applyFocusVisualIntent(intent, authorization, validation(), application);
}

void WorkspaceFeedbackPresenter::applyStructuralPresentation(const WorkspaceOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                             const FocusStructuralPresentationAuthorization& structuralAuthorization) {
    refreshEmptyWorkAreas();
    // The null completion means that nobody is told when structural content appears; the display
    // time is the same as for showLayout.
    collaborators_.overlayController->showWorkspace(content, kWorkspaceDuration, authorization, structuralAuthorization, validation(), nullptr);
}

void WorkspaceFeedbackPresenter::installPresentationHandlers(WorkspacePresentationController& controller) {
    // The presenter must already be owned by a shared_ptr when this is called. The controller
    // keeps the handlers, and a strong capture would keep the presenter alive for as long as they
    // stay installed.
    const std::weak_ptr<WorkspaceFeedbackPresenter> weak = weak_from_this();
    // A focus or clear whose presenter is gone still ends in one outcome.
    controller.setFocusHandler([weak](const FocusOverlayContent& content, std::uint64_t, const DesktopPresentationAuthorization& authorization,
                                      const FocusPresentationApplication& application, WorkspacePresentationController::PresentationReply reply) {
        // Returning here keeps it to one reply per request: a live presenter passes reply on to
        // the overlay controller, and the abandoned outcome below is sent only when there is no
        // presenter.
        if (const auto self = weak.lock()) return self->applyFocusPresentation(content, authorization, application, reply);
        reply(FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    });
    controller.setClearHandler([weak](const DesktopPresentationAuthorization& authorization, const FocusPresentationApplication& application,
                                      WorkspacePresentationController::PresentationReply reply) {
        if (const auto self = weak.lock()) return self->applyFocusPresentationClear(authorization, application, reply);
        reply(FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    });
    // Revocations, visual intents, structural content and notices carry no reply, so with the
    // presenter gone they are simply dropped.
    controller.setProvisionalRevocationHandler([weak](const FocusProvisionalPresentationRevocationApplication& application) {
        if (const auto self = weak.lock()) self->revokeProvisionalFocusPresentation(application);
    });
    controller.setFocusVisualIntentHandler(
        [weak](const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization, const FocusVisualIntentApplication& application) {
            if (const auto self = weak.lock()) self->applyFocusVisualIntent(intent, authorization, application);
        });
    // Captures the overlay controller instead of the presenter, so an intent can still be revoked
    // after the presenter is gone, as long as something else keeps the overlay alive.
    controller.setFocusVisualIntentRevocationHandler([overlay = std::weak_ptr<WorkspaceOverlayDelivery>(collaborators_.overlayController)](
                                                         const FocusTransitionPresentationAuthority& authority) {
        if (const auto live = overlay.lock()) live->revokeFocusVisualIntent(authority);
    });
    controller.setStructuralHandler([weak](const WorkspaceOverlayContent& content, std::uint64_t, const DesktopPresentationAuthorization& authorization,
                                           const FocusStructuralPresentationAuthorization& structuralAuthorization) {
        if (const auto self = weak.lock()) self->applyStructuralPresentation(content, authorization, structuralAuthorization);
    });
    // Goes through showNotice and is therefore tested for currency before it reaches the overlay
    // controller; the focus and structural handlers leave that test to the validation they pass
    // along.
    controller.setNoticeHandler([weak](const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization& authorization) {
        if (const auto self = weak.lock()) self->showNotice(notice, authorization);
    });
}

}  // namespace corvane
