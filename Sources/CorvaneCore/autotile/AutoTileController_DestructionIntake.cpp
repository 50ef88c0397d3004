#include <cmath>

#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

// A destroyed window with a known identity is reserved for closure focus
// first, so the system's fallback focus can be withheld; its generic work
// (background retirement, its candidate) waits until the arbiter lets it go.
void AutoTileController::takeInWindowDestruction(const ManagedWindowEvent& event, const NativeWindowIdentity& identity,
                                                 std::optional<std::uint64_t> spaceID, std::uint64_t spaceGeneration, std::uint64_t operationGeneration) {
    state_.withLock([](State& state) { state.forceFullScan = true; });
    if (!configuration_.eventDrivenAutoTileEnabled) scheduleEventTick();
    const bool processTermination = event.destructionEvidence == WindowDestructionEvidence::applicationTermination;
    const double at = now();
    const double destroyedAt = std::isfinite(event.observedAtUptime) ? event.observedAtUptime : at;

    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    auto releaseGenericWork = [weakSelf, event, spaceID, spaceGeneration, operationGeneration] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->queue_->async([weakSelf, event, spaceID, spaceGeneration, operationGeneration] {
            auto again = weakSelf.lock();
            if (!again || !again->isCurrentlyEnabled()) return;
            again->scheduleBackgroundWindowRetirement(event, 0);
            again->finishManagedWindowEventSubmission(event, spaceID, spaceGeneration, operationGeneration, std::nullopt);
        });
    };
    std::weak_ptr<AutoTileLayoutOperations> weakModel = layoutManager_;
    auto beginTerminalReconciliation = [weakModel](const WindowClosureTerminalReconciliationToken& token) {
        if (auto model = weakModel.lock()) model->beginTerminalWindowClosureReconciliation(token, true);
    };
    const WindowClosureReservationClaim claim = layoutManager_->reserveWindowDestruction(identity, processTermination, destroyedAt, operationGeneration, at,
                                                                                         std::move(releaseGenericWork), std::move(beginTerminalReconciliation));
    const WindowClosurePreflightReservation& reservation = claim.reservation;
    if (claim.isOwner) {
        layoutManager_->noteAutomaticWindowDestroyed(identity, event.observedAtUptime, reservation.deadlineUptime,
                                                     event.destructionEvidence.value_or(WindowDestructionEvidence::accessibilityNotification));
    }
    traceAutoTile("workspace.window-closure.reserved",
                  {{"operationGeneration", std::to_string(operationGeneration)},
                   {"knownIntentRevision", std::to_string(reservation.knownIntentRevision)},
                   {"reservationID", reservation.id.uuidString()},
                   {"pid", std::to_string(identity.process.pid)},
                   {"destructionObservedAtUptime", AppLog::shortestDecimalText(reservation.destructionObservedAtUptime)},
                   {"baselineCanonicalCount", std::to_string(reservation.baseline ? reservation.baseline->canonicalNativeIdentities.size() : 0)},
                   {"baselineFocusedWindowID", reservation.baseline && reservation.baseline->focusedNativeIdentity
                                                   ? std::to_string(reservation.baseline->focusedNativeIdentity->windowID)
                                                   : "none"},
                   {"baselineProfileRevision", reservation.baseline ? reservation.baseline->profileRevision.diagnosticValue() : "none"},
                   {"windowID", std::to_string(identity.windowID)}});
    if (!claim.isOwner) return;
    queue_->async([weakSelf, event, identity, operationGeneration, reservation] {
        if (auto self = weakSelf.lock()) self->restoreReservedFocus(event, identity, operationGeneration, reservation);
    });
}

// A stopped controller gives the reservation up at once rather than leave
// the window's work waiting for the deadline.
void AutoTileController::restoreReservedFocus(const ManagedWindowEvent& event, const NativeWindowIdentity& identity, std::uint64_t operationGeneration,
                                              const WindowClosurePreflightReservation& reservation) {
    if (isCurrentlyEnabled()) {
        if (layoutManager_->restoreReservedFocusAfterWindowDestroyed(event, operationGeneration, reservation)) return;
        layoutManager_->resolveWindowClosureReservation(reservation, WindowClosureReservationResolution::declined);
        traceAutoTile("workspace.window-closure.declined", {{"reservationID", reservation.id.uuidString()},
                                                            {"windowID", std::to_string(identity.windowID)},
                                                            {"terminalReason", "preflight-declined"}});
        return;
    }
    layoutManager_->resolveWindowClosureReservation(reservation, WindowClosureReservationResolution::declined);
}

// A bounded chain of tries; after the last one the window is left to a
// forced full tick.
void AutoTileController::scheduleBackgroundWindowRetirement(const ManagedWindowEvent& event, int attempt) {
    if (attempt >= kBackgroundRetirementTries) {
        scheduleEventTick();
        return;
    }
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kBackgroundRetirementDelay, [weakSelf, event, attempt] {
        auto self = weakSelf.lock();
        if (!self || !self->isCurrentlyEnabled()) return;
        if (!self->layoutManager_->reconcileBackgroundWindowRetirement(event)) self->scheduleBackgroundWindowRetirement(event, attempt + 1);
    });
}

}  // namespace corvane
