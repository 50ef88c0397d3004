// The workspace side of the overlay controller: structural redraws, the
// layout preview, notices, empty-WorkArea backgrounds and the cut-outs over
// excluded windows.

#include <algorithm>

#include "CorvaneCore/layout/WorkAreaGeometry.hpp"
#include "CorvaneCore/overlays/OverlayCompletionOnce.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/overlays/OverlayStartupDeliveryBuffer.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// How a structural delivery ended, as its slow-delivery trace writes it.
std::string overlayStructuralOutcomeText(const std::optional<bool>& drawn) {
    // No value means drawn was not set, as when the epoch gate refuses the closure. False also
    // covers an authorization that lapsed inside the gate; otherwise the text reflects what
    // applyOnMain returned.
    if (!drawn) return "nil";
    return *drawn ? "Optional(true)" : "Optional(false)";
}

}  // namespace

// --- Structure ---

void WorkAreaOverlayController::showWorkspace(std::optional<WorkspaceOverlayContent> content, double duration,
                                              const DesktopPresentationAuthorization& authorization,
                                              const FocusStructuralPresentationAuthorization& structuralAuthorization, Validation validate,
                                              std::function<void()> onPresented) {
    // Captured before the hop to the main queue and carried through the startup buffer too, so a
    // redraw requested before a hide is dropped however long it waited.
    const std::uint64_t epoch = presentationGate_.epoch();
    auto once = std::make_shared<MainActorCompletionOnce>(std::move(onPresented));
    onMain(
        [content = std::move(content), duration, epoch, authorization, validate, structuralAuthorization, once](WorkAreaOverlayController& self) {
            // Missing content draws nothing, yet onPresented is still called. The same holds when
            // deliverStructural gives up, so the callback marks the end of the attempt and is no
            // proof that something was drawn.
            if (!content) return once->complete();
            if (self.startupDeliveries().isReady()) {
                self.deliverStructural(*content, duration, epoch, authorization, validate, structuralAuthorization);
                return once->complete();
            }
            // The queue is fetched now so that the buffer's outcome callback can post the
            // completion without needing the controller. That callback ignores which outcome it is
            // given.
            const auto mainQueue = self.collaborators_.runtime.mainQueue();
            self.startupDeliveries().submit(
                OverlayStartupDeliveryBuffer::DeliveryKind::structural,
                [=, weak = self.weak_from_this()] {
                    // If the controller is gone the drawing is skipped, but the completion below
                    // still runs so that the caller is not left waiting.
                    if (const auto current = weak.lock()) current->deliverStructural(*content, duration, epoch, authorization, validate, structuralAuthorization);
                    once->complete();
                },
                [mainQueue, once](FocusPresentationOutcome) { mainQueue->async([once] { once->complete(); }); });
        },
        [once] { once->complete(); });
}

// Prepares outside the epoch gate and applies inside it, with the authorization tested before the
// preparation, after it and within the gate. The preparation stays outside so that the gate is
// held only for the change itself.
void WorkAreaOverlayController::deliverStructural(const WorkspaceOverlayContent& content, double duration, std::uint64_t epoch,
                                                  const DesktopPresentationAuthorization& authorization, const Validation& validate,
                                                  const FocusStructuralPresentationAuthorization& structuralAuthorization) {
    if (presentationGate_.epoch() != epoch || !authorizationIsCurrent(authorization, validate)) return;
    const double t0 = collaborators_.runtime.uptime();
    const auto preparation = prepareStructuralApplication(content, authorization, structuralAuthorization.baseline);
    const double t1 = collaborators_.runtime.uptime();
    if (!authorizationIsCurrent(authorization, validate)) return;

    if (std::holds_alternative<Suppressed>(preparation)) {
        // A covered display hides all overlays, but an unavailable target, handled next, leaves
        // them as they are.
        withCurrentPresentationEpoch(epoch, [&] { hideAllOnMain(); });
        return;
    }
    if (std::holds_alternative<Unavailable>(preparation)) return;
    const auto& prepared = std::get<PreparedStructuralApplication>(preparation);
    std::optional<bool> drawn;
    withCurrentPresentationEpoch(epoch, [&] {
        if (!authorizationIsCurrent(authorization, validate)) {
            // Set explicitly so the trace can tell a lapsed authorization from a gate that refused
            // the closure, which leaves drawn empty.
            drawn = false;
            return;
        }
        drawn = structuralAuthorization.applyOnMain(
            [&] { applyPreparedStructural(prepared, structuralAuthorization.baseline, authorization.nativeSpaceID, duration); });
    });
    // Reached even when the gate refused the closure, unlike the focus path, which returns before
    // its trace in that case.
    traceSlowDelivery("structural", overlayStructuralOutcomeText(drawn), t0, t1, collaborators_.runtime.uptime());
}

WorkAreaOverlayController::TargetPreparation<WorkAreaOverlayController::PreparedStructuralApplication>
WorkAreaOverlayController::prepareStructuralApplication(const WorkspaceOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                        const FocusStructuralPresentationBaseline& baseline) {
    // The baseline has to come from the Desktop the authorization names; a baseline of another
    // profile is refused before screens are queried.
    if (baseline.profileID != authorization.nativeSpaceID) return Unavailable{};
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(content.workAreas), screens);
    if (!resolution) return Unavailable{};
    lastManagedWindowIDs_ = content.managedWindowIDs;
    if (isCovered(*resolution, screens, content.managedWindowIDs)) return Suppressed{};
    // Holds a pointer to the content and not a copy, so the prepared value must not outlive the
    // content argument. deliverStructural uses it up within the same call.
    return PreparedStructuralApplication{&content, *resolution, collectionBehavior(authorization.scope), currentAppearance()};
}

void WorkAreaOverlayController::applyPreparedStructural(const PreparedStructuralApplication& prepared, const FocusStructuralPresentationBaseline& baseline,
                                                        const std::string& profileID, double duration) {
    // Another Desktop's visual intent owns the overlay: record, draw nothing.
    const bool withheld = holdsIntentOfAnotherProfile(profileID);
    // Taken before the reduction replaces sceneState_, so that revealsStackBar can compare the old
    // stack bar with the new one.
    const auto previous = OverlaySceneReducer::renderSnapshot(sceneState_);
    auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::ApplyStructural{*prepared.content, baseline, profileID}});
    // State and collection behavior are recorded even when drawing is withheld, so that
    // withdrawing the other Desktop's intent can bring back the current structure and not an
    // outdated one.
    sceneState_ = std::move(transition.state);
    baseSceneCollectionBehavior_ = prepared.collectionBehavior;
    if (withheld || !transition.render) return;
    const bool reveals = revealsStackBar(previous ? previous->stackBar : std::nullopt, transition.render);
    // The caller's duration reaches render here, while focus changes pass 0.
    render(*transition.render, prepared.resolution, prepared.collectionBehavior, prepared.appearance, reveals, duration);
}

// --- Layout preview and notice ---

void WorkAreaOverlayController::show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
                                     double duration, const DesktopPresentationAuthorization& authorization, Validation validate) {
    const std::uint64_t epoch = presentationGate_.epoch();
    // The same step serves the direct and the buffered path, so its checks run when it executes
    // and not when it is queued. A preview taken at epoch 4 and released at epoch 5 does nothing,
    // and an empty validation counts as a refusal.
    auto step = [=](WorkAreaOverlayController& self) {
        // Previews check only the validation, never a supersession authority.
        if (self.presentationGate_.epoch() != epoch || !validate || !validate(authorization)) return;
        self.showLayoutPreviewOnMain(geometries, selectedWorkAreaID, duration, epoch);
    };
    onMain([step](WorkAreaOverlayController& self) {
        if (self.startupDeliveries().isReady()) return step(self);
        self.startupDeliveries().submit(OverlayStartupDeliveryBuffer::DeliveryKind::layoutPreview, [step, weak = self.weak_from_this()] {
            // A parked preview has no completion to settle, so it simply lapses when the
            // controller is gone.
            if (const auto current = weak.lock()) step(*current);
        });
    });
}

void WorkAreaOverlayController::showLayoutPreviewOnMain(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
                                                        double duration, std::uint64_t epoch) {
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(geometries), screens);
    if (!resolution) return;
    // Geometries carry no window IDs, so coverage is judged with those left by the latest
    // workspace, focus or intent delivery. The order of earlier deliveries can therefore affect
    // whether a preview appears.
    if (isCovered(*resolution, screens, lastManagedWindowIDs_)) {
        withCurrentPresentationEpoch(epoch, [&] { hideAllOnMain(); });
        return;
    }
    const AppearanceSettings appearance = currentAppearance();
    // Screen lookup and appearance are settled before entering the gate; a hide that moved the
    // epoch in the meantime keeps the preview from being shown.
    withCurrentPresentationEpoch(epoch, [&] { layoutPreviewHost().show(geometries, selectedWorkAreaID, *resolution, appearance, duration); });
}

void WorkAreaOverlayController::showNotice(const WorkspaceNoticeState& notice, double duration, const DesktopPresentationAuthorization& authorization,
                                           Validation validate) {
    const std::uint64_t epoch = presentationGate_.epoch();
    // A notice is checked like a preview, at the time it runs, but is buffered under its own kind.
    auto step = [=](WorkAreaOverlayController& self) {
        if (self.presentationGate_.epoch() != epoch || !validate || !validate(authorization)) return;
        self.showNoticeOnMain(notice, duration, epoch);
    };
    onMain([step](WorkAreaOverlayController& self) {
        if (self.startupDeliveries().isReady()) return step(self);
        self.startupDeliveries().submit(OverlayStartupDeliveryBuffer::DeliveryKind::notice, [step, weak = self.weak_from_this()] {
            if (const auto current = weak.lock()) step(*current);
        });
    });
}

void WorkAreaOverlayController::showNoticeOnMain(const WorkspaceNoticeState& notice, double duration, std::uint64_t epoch) {
    const auto screens = collaborators_.screenDescriptorsProvider();
    // The notice's own frame picks the screen, so it can land on a different display from the
    // workspace overlay.
    const auto resolution = resolveScreen({notice.frame}, screens);
    if (!resolution) return;
    // Only the notice gives way to a full-screen window.
    if (isCovered(*resolution, screens, lastManagedWindowIDs_)) {
        // Goes through the epoch gate as well, so an outdated notice cannot take down a newer one
        // after a hide.
        withCurrentPresentationEpoch(epoch, [&] { noticeHost().hideNotice(); });
        return;
    }
    withCurrentPresentationEpoch(epoch, [&] { noticeHost().show(notice, *resolution, duration); });
}

// --- Empty-WorkArea backgrounds ---

void WorkAreaOverlayController::refreshVisibleEmptyWorkAreas(const VisibleEmptyWorkAreaSource& source) {
    // The work makes two hops: the list is built on the model queue and applied on the main queue.
    // The epoch is read before the first hop and compared after the second.
    const std::uint64_t epoch = presentationGate_.epoch();
    if (!source.modelQueue || !source.presentations) return;
    // The controller is only ever released on the main thread, so the model
    // queue checks it without taking a reference.
    source.modelQueue->async([weak = weak_from_this(), presentations = source.presentations, mainQueue = collaborators_.runtime.mainQueue(), epoch] {
        if (weak.expired()) return;
        auto list = presentations();
        // No list means no answer, and the present backgrounds stay. An empty list is an answer
        // and goes on to replace them with nothing.
        if (!list) return;
        mainQueue->async([weak, list = std::move(*list), epoch] {
            const auto self = weak.lock();
            // Checked once: a hide while the model queue worked wins.
            if (!self || self->presentationGate_.epoch() != epoch) return;
            self->replaceBackgroundsOnMain(list);
        });
    });
}

// Filters the presentations down to at most one background per display and hands the host the
// complete set, so a background missing from the new list is not carried over.
void WorkAreaOverlayController::replaceBackgroundsOnMain(const std::vector<VisibleEmptyWorkAreaPresentation>& presentations) {
    const auto screens = collaborators_.screenDescriptorsProvider();
    std::vector<OverlayPersistentHostBackground> backgrounds;
    for (const auto& presentation : presentations) {
        // Asked again on the main queue because the list was built on the model queue and may have
        // aged since. An entry without an isCurrent check is treated as outdated.
        if (!presentation.isCurrent || !presentation.isCurrent()) continue;
        const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(presentation.render.workAreas), screens);
        // Coverage uses each presentation's own window IDs and leaves lastManagedWindowIDs_ alone,
        // so a background refresh does not alter how previews and notices are judged.
        if (!resolution || isCovered(*resolution, screens, presentation.managedWindowIDs)) continue;
        // A display shows one background: the first presentation wins.
        const bool displayTaken = std::any_of(backgrounds.begin(), backgrounds.end(),
                                              [&](const auto& background) { return background.resolution.displayID == resolution->displayID; });
        // Entries dropped earlier never claim a display: if the first of two for display 1 is
        // outdated or covered, the second gets the place.
        if (displayTaken) continue;
        backgrounds.push_back({presentation, *resolution, overlay_collection_behavior::kAllDesktops});
    }
    // Called even when nothing survived the filter, which is how the last backgrounds are removed.
    persistentHost().replaceBackgrounds(backgrounds, currentAppearance());
}

// --- Excluded windows ---

void WorkAreaOverlayController::updateExcludedWindowFrames(const std::vector<Rect>& frames) {
    // The frames are copied into the closure, as the caller's vector may be gone by the time the
    // main queue runs it.
    onMain([frames](WorkAreaOverlayController& self) { self.updateExcludedWindowFramesOnMain(frames); });
}

void WorkAreaOverlayController::updateExcludedWindowFramesOnMain(const std::vector<Rect>& frames) {
    // The comparison is by position, so the same frames in another order count as a change and are
    // sent on again.
    if (frames == excludedWindowFrames_) return;
    excludedWindowFrames_ = frames;
    // The notice is never cut out.
    persistentHost().updateCutoutFrames(frames);
    // Both hosts receive the same list in one pass, which keeps the cut-outs of the overlay and
    // the preview in step.
    layoutPreviewHost().updateCutoutFrames(frames);
}

}  // namespace corvane
