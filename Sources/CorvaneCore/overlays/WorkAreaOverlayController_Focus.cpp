// The focus side of the overlay controller: accepted and provisional focus
// highlights, their clears and withdrawals, and the visual intent of a
// running focus transition.

#include <algorithm>

#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayCompletionOnce.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/overlays/OverlayStartupDeliveryBuffer.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// --- Entry operations ---

void WorkAreaOverlayController::applyFocusPresentation(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                       Validation validate, const FocusPresentationApplication& application,
                                                       FocusCompletion completion) {
    // The epoch is read here, before the hop to the main queue. If the gate moves on while the
    // request waits, say from 4 to 5, deliverFocus finds 5 where it was given 4 and gives up, so
    // an old highlight cannot reappear after a hide.
    const std::uint64_t epoch = presentationGate_.epoch();
    // One shared wrapper is held by every way out: the delivery itself, the startup buffer's
    // outcome callback and the shutdown callback of onMain. The caller's completion has been moved
    // into it, so no path may call the original.
    auto once = std::make_shared<FocusPresentationCompletionOnce>(std::move(completion));
    onMain(
        [=](WorkAreaOverlayController& self) {
            self.submitFocusDelivery(
                [=](WorkAreaOverlayController& current) { current.deliverFocus(content, epoch, authorization, validate, application, once); },
                once);
        },
        [once] { once->complete(FocusPresentationOutcome::abandonedDuringShutdown); });
}

// Takes the same route as a highlight: epoch first, then the main queue, then the startup buffer
// if it is not ready. It is buffered under the same focus kind, so the buffer cannot tell a clear
// from a highlight by kind.
void WorkAreaOverlayController::applyFocusPresentationClear(const DesktopPresentationAuthorization& authorization, Validation validate,
                                                            const FocusPresentationApplication& application, FocusCompletion completion) {
    const std::uint64_t epoch = presentationGate_.epoch();
    auto once = std::make_shared<FocusPresentationCompletionOnce>(std::move(completion));
    onMain(
        [=](WorkAreaOverlayController& self) {
            self.submitFocusDelivery(
                [=](WorkAreaOverlayController& current) { current.deliverClear(epoch, authorization, validate, application, once); }, once);
        },
        [once] { once->complete(FocusPresentationOutcome::abandonedDuringShutdown); });
}

// An intent has no completion and does not pass through the startup buffer. When a check fails at
// delivery it is dropped without any report to the caller.
void WorkAreaOverlayController::applyFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization,
                                                       Validation validate, const FocusVisualIntentApplication& application) {
    const std::uint64_t epoch = presentationGate_.epoch();
    // The intent carries the whole workspace content: one shared copy rides to the main queue.
    onMain([=, intent = std::make_shared<const FocusVisualIntent>(intent)](WorkAreaOverlayController& self) {
        self.deliverFocusVisualIntent(*intent, epoch, authorization, validate, application);
    });
}

// A withdrawal carries neither an epoch nor an authorization, so it still runs after a hide or a
// Desktop change. The authority alone tells the reducer which intent to withdraw.
void WorkAreaOverlayController::revokeFocusVisualIntent(const FocusTransitionPresentationAuthority& authority) {
    onMain([=](WorkAreaOverlayController& self) { self.revokeFocusVisualIntentOnMain(authority); });
}

// This also skips the epoch and the authorization; whether the scene changes is left to the
// application's applyOnMain and to the reducer, which gets its receipt.
void WorkAreaOverlayController::revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationApplication& application) {
    onMain([=](WorkAreaOverlayController& self) { self.revokeProvisionalOnMain(application); });
}

// Runs the delivery at once when the startup buffer is ready and parks it there otherwise. It
// calls deliver with this controller directly, so it has to be entered on the main queue, as both
// callers do through onMain.
void WorkAreaOverlayController::submitFocusDelivery(std::function<void(WorkAreaOverlayController&)> deliver,
                                                    const std::shared_ptr<FocusPresentationCompletionOnce>& completion) {
    if (startupDeliveries().isReady()) {
        deliver(*this);
        return;
    }
    startupDeliveries().submit(
        OverlayStartupDeliveryBuffer::DeliveryKind::focus,
        [weak = weak_from_this(), deliver = std::move(deliver), completion] {
            // A parked delivery holds only a weak reference and so does not keep the controller
            // alive. If the controller is gone when the delivery runs, the completion still has to
            // be called here, or the caller would wait for an outcome that never comes.
            if (const auto self = weak.lock()) {
                deliver(*self);
            } else {
                completion->complete(FocusPresentationOutcome::abandonedDuringShutdown);
            }
        },
        [completion](FocusPresentationOutcome outcome) { completion->complete(outcome); });
}

// --- Focus ---

void WorkAreaOverlayController::deliverFocus(const FocusOverlayContent& content, std::uint64_t epoch,
                                             const DesktopPresentationAuthorization& authorization, const Validation& validate,
                                             const FocusPresentationApplication& application,
                                             const std::shared_ptr<FocusPresentationCompletionOnce>& completion) {
    // The authorization is tested three times on this path: before the preparation, after it, and
    // once more inside the epoch gate in applyFocusDelivery. The early tests save work and give a
    // precise outcome; the last one guards the actual change.
    if (presentationGate_.epoch() != epoch) return completion->complete(FocusPresentationOutcome::abandonedByPresentationHide);
    if (!authorizationIsCurrent(authorization, validate)) return completion->complete(FocusPresentationOutcome::supersededByDesktopChange);
    // t0 and t1 bracket the preparation alone, so the slow-delivery trace can tell time spent
    // resolving screens from time spent applying.
    const double t0 = collaborators_.runtime.uptime();
    const auto preparation = prepareFocusApplication(content, authorization, application.receipt);
    const double t1 = collaborators_.runtime.uptime();
    // The preparation queries screens and window coverage, and the Desktop may change meanwhile.
    // Without this second test a stale request on a covered display could go on to hide
    // everything.
    if (!authorizationIsCurrent(authorization, validate)) return completion->complete(FocusPresentationOutcome::supersededByDesktopChange);

    if (std::holds_alternative<Suppressed>(preparation)) {
        // A covered display takes down all overlays, but only while the epoch still matches. The
        // outcome is the same whether or not the gate let the hide run.
        withCurrentPresentationEpoch(epoch, [&] { hideAllOnMain(); });
        return completion->complete(FocusPresentationOutcome::abandonedByPresentationHide);
    }
    // No usable target: whatever is on screen stays as it is, unlike the suppressed case above.
    if (std::holds_alternative<Unavailable>(preparation)) {
        return completion->complete(FocusPresentationOutcome::abandonedWithoutPresentationTarget);
    }
    const auto& prepared = std::get<PreparedFocusApplication>(preparation);
    // The closure captures prepared and application by reference, and both live only as long as
    // this call. It must therefore run before applyFocusDelivery returns and must not be stored.
    applyFocusDelivery("focus", epoch, authorization, validate, application, [&] { applyPreparedFocus(prepared, application.receipt); }, t0, t1,
                       completion);
}

// Gathers everything the apply step needs and sorts the request into three cases: Unavailable for
// a mismatch or no screen, Suppressed for a covered display, or a prepared value. The scene is not
// touched; the one member written is lastManagedWindowIDs_.
WorkAreaOverlayController::TargetPreparation<WorkAreaOverlayController::PreparedFocusApplication>
WorkAreaOverlayController::prepareFocusApplication(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                   const FocusPresentationReceipt& receipt) {
    // The receipt has to name the same profile as the authorization's native space and has to be a
    // PublishAccepted. A receipt for profile A under an authorization for B ends here, as does a
    // clear receipt.
    if (receipt.profileID != authorization.nativeSpaceID || !std::holds_alternative<FocusPresentationReceipt::PublishAccepted>(receipt.action)) {
        return Unavailable{};
    }
    const auto& workAreas = content.workspace().workAreas;
    const auto active = std::find_if(workAreas.begin(), workAreas.end(), [&](const auto& workArea) { return workArea.id == content.activeWorkAreaID(); });
    if (active == workAreas.end()) return Unavailable{};
    // An override counts only if the active WorkArea itself lists the item. One that names an item
    // stacked in a different WorkArea makes the whole request unavailable; it does not fall back
    // to the content without the override.
    if (const auto& override = content.activeStackTrackingIDOverride()) {
        const bool listed = std::any_of(active->stackItems.begin(), active->stackItems.end(), [&](const auto& item) { return item.trackingID == *override; });
        if (!listed) return Unavailable{};
    }
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(workAreas), screens);
    if (!resolution) return Unavailable{};
    // Stored before the coverage test and kept even when that test suppresses the focus, because
    // previews and notices carry no window IDs of their own and test coverage against this member.
    lastManagedWindowIDs_ = content.workspace().managedWindowIDs;
    if (isCovered(*resolution, screens, lastManagedWindowIDs_)) return Suppressed{};
    // Placement, collection behavior and appearance are fixed here, so the apply step inside the
    // epoch gate has nothing left to look up.
    return PreparedFocusApplication{content, *resolution, collectionBehavior(authorization.scope), currentAppearance()};
}

// Commits an accepted focus to the scene first and draws second. The two are separate because the
// scene must record the focus even when another profile's intent keeps the screen.
void WorkAreaOverlayController::applyPreparedFocus(const PreparedFocusApplication& prepared, const FocusPresentationReceipt& receipt) {
    // This and the previous snapshot are taken before the reduction, since sceneState_ is replaced
    // below and could no longer tell what was held or shown before.
    const bool keepsIntentOnScreen = holdsIntentOfAnotherProfile(receipt.profileID);
    const auto previous = OverlaySceneReducer::renderSnapshot(sceneState_);
    auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::ApplyFocus{prepared.content, receipt, receipt.profileID}});
    if (transition.state == sceneState_ || !transition.render) {
        // The preparation and the arbiter rule this out; keep the scene whole.
        collaborators_.log.desktop().fault("An admitted focus presentation changed nothing in the overlay scene.");
        return;
    }
    sceneState_ = std::move(transition.state);
    // Remembered even when nothing is drawn: revokeFocusVisualIntentOnMain redraws the base scene
    // with this value once the intent is gone.
    baseSceneCollectionBehavior_ = prepared.collectionBehavior;
    if (keepsIntentOnScreen) return;
    // Compares the stack bar before and after the change to decide whether it should be revealed.
    // With no earlier snapshot the comparison starts from an absent bar. The final 0 passed to
    // render is the duration, so a focus change asks for none.
    const bool reveals = revealsStackBar(previous ? previous->stackBar : std::nullopt, transition.render);
    render(*transition.render, prepared.resolution, prepared.collectionBehavior, prepared.appearance, reveals, 0);
}

// --- Clear ---

void WorkAreaOverlayController::deliverClear(std::uint64_t epoch, const DesktopPresentationAuthorization& authorization, const Validation& validate,
                                             const FocusPresentationApplication& application,
                                             const std::shared_ptr<FocusPresentationCompletionOnce>& completion) {
    // Follows the steps of deliverFocus but has no suppressed branch. For a clear, a covered
    // display comes back as a prepared value without a render target, which leads to hiding the
    // persistent overlay and not all overlays.
    if (presentationGate_.epoch() != epoch) return completion->complete(FocusPresentationOutcome::abandonedByPresentationHide);
    if (!authorizationIsCurrent(authorization, validate)) return completion->complete(FocusPresentationOutcome::supersededByDesktopChange);
    const double t0 = collaborators_.runtime.uptime();
    const auto preparation = prepareClearApplication(authorization, application.receipt);
    const double t1 = collaborators_.runtime.uptime();
    if (!authorizationIsCurrent(authorization, validate)) return completion->complete(FocusPresentationOutcome::supersededByDesktopChange);
    if (!std::holds_alternative<PreparedClearApplication>(preparation)) {
        return completion->complete(FocusPresentationOutcome::abandonedWithoutPresentationTarget);
    }
    const auto& prepared = std::get<PreparedClearApplication>(preparation);
    applyFocusDelivery("clear", epoch, authorization, validate, application, [&] { applyPreparedClear(prepared, application.receipt); }, t0, t1,
                       completion);
}

// Shared last stage of highlights and clears. It runs the body inside the epoch gate and under the
// application's control, then reports one outcome.
void WorkAreaOverlayController::applyFocusDelivery(const char* kind, std::uint64_t epoch, const DesktopPresentationAuthorization& authorization,
                                                   const Validation& validate, const FocusPresentationApplication& application,
                                                   const std::function<void()>& body, double t0, double t1,
                                                   const std::shared_ptr<FocusPresentationCompletionOnce>& completion) {
    // This starting value stands when the gate lets the closure run but the authorization has
    // lapsed: the body is skipped and the outcome is supersededByDesktopChange. If the gate
    // refuses, ran is false and the value is ignored in favor of abandonedByPresentationHide.
    FocusPresentationOutcome outcome = FocusPresentationOutcome::supersededByDesktopChange;
    const bool ran = withCurrentPresentationEpoch(epoch, [&] {
        if (!authorizationIsCurrent(authorization, validate)) return;
        outcome = application.applyOnMain(body);
    });
    // The completion runs after every lock is released.
    if (!ran) return completion->complete(FocusPresentationOutcome::abandonedByPresentationHide);
    // Only deliveries that got through the gate reach the trace; the early return above leaves
    // refused ones untraced.
    traceSlowDelivery(kind, std::string(caseName(outcome)), t0, t1, collaborators_.runtime.uptime());
    completion->complete(outcome);
}

// Decides whether a clear may run and, separately, whether there is something to redraw.
// Unavailable refuses the clear, while a prepared value without a target still clears the scene
// but draws nothing new.
WorkAreaOverlayController::TargetPreparation<WorkAreaOverlayController::PreparedClearApplication>
WorkAreaOverlayController::prepareClearApplication(const DesktopPresentationAuthorization& authorization, const FocusPresentationReceipt& receipt) {
    const auto* clear = std::get_if<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(&receipt.action);
    // Three profile IDs have to agree: the receipt's, the authorization's and the one inside the
    // clear action. With A, A and B the clear is refused.
    if (receipt.profileID != authorization.nativeSpaceID || !clear || clear->profileID != receipt.profileID) return Unavailable{};

    const auto& scene = sceneState_;
    // There is something to redraw only if the scene belongs to this Desktop, the persistent host
    // shows something and a workspace is recorded. If one of these fails, the clear goes ahead
    // without a target.
    if (!scene.presentationProfileID || *scene.presentationProfileID != authorization.nativeSpaceID || !persistentHost().hasVisiblePresentation() ||
        !scene.workspace) {
        return PreparedClearApplication{};
    }
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(scene.workspace->workAreas), screens);
    if (!resolution) return PreparedClearApplication{};
    lastManagedWindowIDs_ = scene.workspace->managedWindowIDs;
    // A covered display also yields no target, so applyPreparedClear hides the overlay where it
    // would otherwise redraw it.
    if (isCovered(*resolution, screens, lastManagedWindowIDs_)) return PreparedClearApplication{};
    return PreparedClearApplication{PreparedClearRenderTarget{*resolution, collectionBehavior(authorization.scope), currentAppearance()}};
}

// Redraws the scene without the highlight when there is a target and a render, and otherwise hides
// the persistent overlay. In both cases an intent held by another profile keeps the screen
// untouched.
void WorkAreaOverlayController::applyPreparedClear(const PreparedClearApplication& prepared, const FocusPresentationReceipt& receipt) {
    const bool keepsIntentOnScreen = holdsIntentOfAnotherProfile(receipt.profileID);
    auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::ClearFocus{receipt}});
    // The new state is stored without comparing it to the old one, so a clear that changes nothing
    // still goes on to redraw or hide below.
    sceneState_ = std::move(transition.state);
    if (prepared.renderTarget && transition.render) {
        const auto& target = *prepared.renderTarget;
        baseSceneCollectionBehavior_ = target.collectionBehavior;
        if (!keepsIntentOnScreen) render(*transition.render, target.resolution, target.collectionBehavior, target.appearance, false, 0);
        return;
    }
    // The highlight never outlives its owner on screen.
    baseSceneCollectionBehavior_.reset();
    // With the base behavior reset above, a later withdrawal of an intent falls back to
    // kActiveDesktop when it redraws.
    if (!keepsIntentOnScreen) persistentHost().hidePersistent();
}

// --- Focus visual intent ---

void WorkAreaOverlayController::deliverFocusVisualIntent(const FocusVisualIntent& intent, std::uint64_t epoch,
                                                         const DesktopPresentationAuthorization& authorization, const Validation& validate,
                                                         const FocusVisualIntentApplication& application) {
    // Each early exit in this method is silent and leaves the screen as it was, since an intent
    // has no outcome to report.
    if (presentationGate_.epoch() != epoch || !authorizationIsCurrent(authorization, validate)) return;
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(intent.workspace.workAreas), screens);
    if (!resolution) return;
    lastManagedWindowIDs_ = intent.workspace.managedWindowIDs;
    // A covered display keeps what it shows.
    if (isCovered(*resolution, screens, lastManagedWindowIDs_)) return;
    const PreparedFocusVisualIntentApplication prepared{intent, *resolution, collectionBehavior(authorization.scope), currentAppearance()};

    withCurrentPresentationEpoch(epoch, [&] {
        if (!authorizationIsCurrent(authorization, validate)) return;
        // The reduction, the store and the draw all sit in the closure handed to applyOnMain, so
        // scene and screen change together or not at all if the application does not run it.
        application.applyOnMain([&] {
            auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::ApplyFocusVisualIntent{prepared.intent}});
            if (transition.state == sceneState_ || !transition.render) return;
            // baseSceneCollectionBehavior_ is left alone on purpose of the later withdrawal: it
            // still describes the base scene that has to be drawn again when this intent ends.
            sceneState_ = std::move(transition.state);
            // A StackHUD target always asks for the reveal, where an accepted focus does so only
            // after comparing the stack bars. Other targets pass false.
            const bool pointsAtChip = std::holds_alternative<FocusVisualIntentTarget::StackHUD>(prepared.intent.target.value);
            render(*transition.render, prepared.resolution, prepared.collectionBehavior, prepared.appearance, pointsAtChip, 0);
            collaborators_.log.trace("workspace.focus-visual-intent.applied", prepared.intent.authority.id.rawValue,
                                     {{"profileID", prepared.intent.profileID}, {"target", prepared.intent.target.description()}},
                                     collaborators_.log.desktop());
        });
    });
}

// Takes an intent out of the scene and puts back what lies beneath it, or hides the persistent
// overlay if nothing can be drawn there.
void WorkAreaOverlayController::revokeFocusVisualIntentOnMain(const FocusTransitionPresentationAuthority& authority) {
    persistentHost().validateBackgrounds();
    auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::RevokeFocusVisualIntent{authority}});
    // An authority that changes nothing in the scene stops here, so the overlay is neither redrawn
    // nor hidden.
    if (transition.state == sceneState_) return;
    sceneState_ = std::move(transition.state);
    // deliverFocusVisualIntent replaced these IDs with those of the intent's workspace. They have
    // to return to the scene's own workspace before the coverage test below uses them.
    if (sceneState_.workspace) lastManagedWindowIDs_ = sceneState_.workspace->managedWindowIDs;
    if (!transition.render) return persistentHost().hidePersistent();
    // The screen is resolved afresh from the remaining render, because its WorkAreas need not be
    // those the intent was placed by.
    const auto screens = collaborators_.screenDescriptorsProvider();
    const auto resolution = resolveScreen(OverlayScreenResolver::framesOf(transition.render->workAreas), screens);
    if (!resolution || isCovered(*resolution, screens, lastManagedWindowIDs_)) return persistentHost().hidePersistent();
    render(*transition.render, *resolution, baseSceneCollectionBehavior_.value_or(overlay_collection_behavior::kActiveDesktop), currentAppearance(),
           false, 0);
}

// Withdraws a provisional highlight and redraws in place. It reuses the host's current resolution
// and behavior where the intent withdrawal resolves screens again, so the overlay stays where it
// is shown.
void WorkAreaOverlayController::revokeProvisionalOnMain(const FocusProvisionalPresentationRevocationApplication& application) {
    persistentHost().validateBackgrounds();
    // Placement and appearance are read before applyOnMain, which leaves only the reduction and
    // the draw inside its closure.
    const auto resolution = persistentHost().currentResolution();
    const auto behavior = persistentHost().currentCollectionBehavior();
    const AppearanceSettings appearance = currentAppearance();
    application.applyOnMain([&] {
        auto transition = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::RevokeProvisional{application.receipt}});
        if (transition.state == sceneState_) return;
        sceneState_ = std::move(transition.state);
        // Without a shown overlay the change waits in the scene for the next render.
        if (resolution && behavior && transition.render) render(*transition.render, *resolution, *behavior, appearance, false, 0);
    });
}

}  // namespace corvane
