#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

double AutoTileController::PendingFocusedWindowSignal::observedAtUptime() const {
    if (const auto* event = std::get_if<ManagedWindowEvent>(&change)) return event->observedAtUptime;
    return std::get<MouseFocusIntentEvidence>(change).observedAtUptime;
}

// A change from outside may be delivered at once again should focus be
// reported busy with no transition to wait for.
void AutoTileController::reconcileFocusedWindowChangeEvent(const ManagedWindowEvent& event) {
    state_.withLock([](State& state) { state.focusedWindowImmediateRedeliveryUsed = false; });
    queueFocusedWindowChange(event);
}

void AutoTileController::noteExactMouseFocusIntent(const MouseFocusIntentEvidence& evidence) {
    state_.withLock([](State& state) { state.focusedWindowImmediateRedeliveryUsed = false; });
    queueExactMouseFocusIntent(evidence);
}

void AutoTileController::queueFocusedWindowChange(const ManagedWindowEvent& event) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, event] {
        if (auto self = weakSelf.lock()) self->reconcileFocusedWindowChangeOnQueue(event);
    });
}

void AutoTileController::queueExactMouseFocusIntent(const MouseFocusIntentEvidence& evidence) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, evidence] {
        if (auto self = weakSelf.lock()) self->reconcileExactMouseFocusIntentOnQueue(evidence);
    });
}

void AutoTileController::reconcileFocusedWindowChangeOnQueue(const ManagedWindowEvent& event) {
    if (!isCurrentlyEnabled()) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    auto onBusy = [weakSelf, event] {
        if (auto self = weakSelf.lock()) self->coalesceBusyFocusedWindowChange(PendingFocusedWindowSignal{event});
    };
    auto onPresented = [weakSelf, event](FocusPresentationOutcome outcome, bool acknowledged) {
        auto self = weakSelf.lock();
        if (!self || !acknowledged || outcome != FocusPresentationOutcome::applied) return;
        const double elapsedMs = (self->now() - event.observedAtUptime) * 1000;
        self->traceDesktop("workspace.focused-window-change.verified-and-presented",
                           {{"pid", std::to_string(event.pid)}, {"intakeToPresentationMs", AppLog::shortestDecimalText(elapsedMs)}});
    };
    layoutManager_->reconcileObservedFocusedWindowChange(event.pid, event.routingHint, event.observedAtUptime, std::move(onBusy), std::move(onPresented));
}

void AutoTileController::reconcileExactMouseFocusIntentOnQueue(const MouseFocusIntentEvidence& evidence) {
    if (!isCurrentlyEnabled()) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    layoutManager_->reconcileExactMouseFocusIntentIfVerified(evidence, [weakSelf, evidence] {
        if (auto self = weakSelf.lock()) self->coalesceBusyFocusedWindowChange(PendingFocusedWindowSignal{evidence});
    });
}

// The newest change wins (the later arrival on equal times); one idle
// delivery is arranged for however many changes come while focus is busy.
void AutoTileController::coalesceBusyFocusedWindowChange(const PendingFocusedWindowSignal& signal) {
    const bool arrangeDelivery = state_.withLock([&](State& state) {
        if (!state.pendingFocusedWindowChange || state.pendingFocusedWindowChange->observedAtUptime() <= signal.observedAtUptime()) {
            state.pendingFocusedWindowChange = signal;
        }
        return !std::exchange(state.focusedWindowRetryScheduled, true);
    });
    if (!arrangeDelivery) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    const bool registered = layoutManager_->registerFocusTransitionIdleCallback([weakSelf] {
        if (auto self = weakSelf.lock()) self->deliverPendingFocusedWindowChangeAtIdle();
    });
    if (registered) return;
    // Busy with no transition to wait for: delivered again once, at once; a
    // second such report waits for the next idle note or focus change
    // rather than spin.
    const bool deliverNow = state_.withLock([](State& state) {
        if (!std::exchange(state.focusedWindowImmediateRedeliveryUsed, true)) return true;
        state.focusedWindowRetryScheduled = false;
        return false;
    });
    if (deliverNow) deliverPendingFocusedWindowChangeAtIdle();
}

// A delivery that finds the controller stopped still consumes the flag and
// the change, so that busy changes after a restart arrange a delivery again.
void AutoTileController::deliverPendingFocusedWindowChangeAtIdle() {
    const auto [enabled, pending] = state_.withLock([](State& state) {
        state.focusedWindowRetryScheduled = false;
        return std::pair{state.enabled, std::exchange(state.pendingFocusedWindowChange, std::nullopt)};
    });
    if (!enabled || !pending) return;
    if (const auto* event = std::get_if<ManagedWindowEvent>(&pending->change)) {
        queueFocusedWindowChange(*event);
    } else {
        queueExactMouseFocusIntent(std::get<MouseFocusIntentEvidence>(pending->change));
    }
}

}  // namespace corvane
