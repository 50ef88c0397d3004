/*
 * After management of the desktop resumes, brings the layout overlay back and drives a short run
 * of quick ticks until a full update succeeds. The entry points raise the force-scan and pending
 * flags and a retry budget in the locked state, then schedule the first tick. Ticks that cannot
 * finish come back to scheduleManagementResumeTick for the next one, and finishSuccessfulTick
 * clears the flags and runs the stored completion. A separate refresh redraws the overlay for
 * lifecycle changes.
 */
#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

namespace {

// The budget is taken down before the delay is chosen, so 5 gives delays of 0.12 s while 4, 3, 2
// and 1 remain, then 2.0 s as it reaches 0. The long last wait gives a slow resume one more chance
// after the quick ticks.
constexpr int kManagementResumeTicks = 5;
constexpr double kManagementResumeTickDelay = 0.12;
constexpr double kManagementResumeLastTickDelay = 2.0;
constexpr double kManagementResumePresentationFallback = 0.25;

}  // namespace

void AutoTileController::reconcilePendingDesktopResume() {
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) return;
    // Only a pending resume is handled here; under any other availability the flags stay as they
    // are.
    if (!layoutManager_->effectiveManagementAvailability().as<EffectiveManagementAvailability::DesktopResumePending>()) return;
    state_.withLock([](State& state) {
        state.forceFullScan = true;
        state.managementResumeReconciliationPending = true;
        state.managementResumeImmediateRetriesRemaining = std::max(state.managementResumeImmediateRetriesRemaining, kManagementResumeTicks);
    });
    traceAutoTile("desktop-management.resume-reconciliation.requested", {});
    scheduleManagementResumeTick();
}

// `enabled` is read once, in the section that stores the completion, so a
// concurrent start or stop can neither lose it nor run it twice.
void AutoTileController::noteManagementResumed(std::shared_ptr<ManagementResumeCompletion> onCompleted) {
    if (!configuration_.eventDrivenAutoTileEnabled) {
        restoreManagementPresentationAfterResume(std::move(onCompleted));
        return;
    }
    const auto [stored, replaced] = state_.withLock([&](State& state) -> std::pair<bool, std::shared_ptr<ManagementResumeCompletion>> {
        if (!state.enabled) return {false, nullptr};
        state.forceFullScan = true;
        state.managementResumeReconciliationPending = true;
        state.managementResumeImmediateRetriesRemaining = kManagementResumeTicks;
        return {true, std::exchange(state.managementResumeCompletion, onCompleted)};
    });
    // A stored completion is left to finishSuccessfulTick, so null is passed here to keep it from
    // running twice. When the controller is disabled no tick will come, and the completion follows
    // the overlay instead.
    restoreManagementPresentationAfterResume(stored ? nullptr : onCompleted);
    if (!stored) return;
    // A completion replaced by a newer request still runs, as a stop runs it.
    if (replaced) runtime_.mainQueue()->async([replaced] { replaced->run(); });
    traceAutoTile("management.resume-reconciliation.requested", {});
    scheduleManagementResumeTick();
}

void AutoTileController::scheduleManagementResumeTick() {
    const std::optional<double> delay = state_.withLock([](State& state) -> std::optional<double> {
        // Without a pending resume or with a spent budget nothing is armed, so callers may call
        // this on every failed tick without checking first.
        if (!state.enabled || !state.managementResumeReconciliationPending || state.managementResumeImmediateRetriesRemaining <= 0) return std::nullopt;
        --state.managementResumeImmediateRetriesRemaining;
        return state.managementResumeImmediateRetriesRemaining == 0 ? kManagementResumeLastTickDelay : kManagementResumeTickDelay;
    });
    if (!delay) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(*delay, [weakSelf] {
        if (auto self = weakSelf.lock()) self->submitTick(WorkspaceEventKind::windowServer);
    });
}

// The overlay comes back once: when the focus reconciliation has presented,
// or after a short fallback should it never say so.
void AutoTileController::restoreManagementPresentationAfterResume(std::shared_ptr<ManagementResumeCompletion> onPresented) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, onPresented] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Shared by the reconciliation callback and the fallback timer; whichever swaps it to true
        // first shows the overlay, and the other returns.
        auto presented = std::make_shared<StateLocked<bool>>(false, "autotile-resume-presentation");
        // Weak: the fallback waits on the timer thread, and a quit meanwhile
        // must not leave it the last owner of the overlay windows, which may
        // only go on the main thread.
        std::weak_ptr<FeedbackPresenter> weakFeedback = self->feedbackPresenter_;
        std::shared_ptr<DispatchQueue> mainQueue = self->runtime_.mainQueue();
        auto presentOnce = [presented, weakFeedback, mainQueue, onPresented] {
            if (presented->withLock([](bool& done) { return std::exchange(done, true); })) return;
            const auto feedback = weakFeedback.lock();
            if (!feedback) return;
            feedback->showLayout([mainQueue, onPresented] {
                if (onPresented) mainQueue->async([onPresented] { onPresented->run(); });
            });
        };
        // False means presentation does not wait for the reconciliation, so the overlay is shown
        // at once and no fallback is armed.
        if (!self->layoutManager_->reconcileCurrentFocusedWindow(presentOnce)) {
            presentOnce();
            return;
        }
        self->queue_->asyncAfter(kManagementResumePresentationFallback, presentOnce);
    });
}

void AutoTileController::requestLifecyclePresentationRefresh() {
    // Requests made while one is already queued fold into it.
    if (state_.withLock([](State& state) { return std::exchange(state.lifecyclePresentationRefreshPending, true); })) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool enabled = self->state_.withLock([](State& state) {
            // Lowered before the refresh starts, so a request arriving during it queues another
            // pass rather than being lost.
            state.lifecyclePresentationRefreshPending = false;
            return state.enabled;
        });
        if (!enabled) return;
        const std::optional<std::string> token = self->layoutManager_->refreshActivePlaceholderVisibilityToken();
        // Storing the token makes it the baseline for refreshLayoutIfVisibleWindowsChanged, which
        // would otherwise see the same change on the next tick and show the overlay again.
        self->state_.withLock([&](State& state) { state.lastOverlayVisibilityToken = token; });
        self->feedbackPresenter_->showLayout({});
    });
}

}  // namespace corvane
