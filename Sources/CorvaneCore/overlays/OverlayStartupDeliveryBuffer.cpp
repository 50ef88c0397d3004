/*
 * Queues startup deliveries and settles each through its own apply or abandonment callback.
 * Emptying the queue swaps it out with std::exchange before any callback runs, so a callback that
 * reenters the buffer changes a fresh queue and not the one being walked.
 */
#include "CorvaneCore/overlays/OverlayStartupDeliveryBuffer.hpp"

#include <string>
#include <utility>

#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

OverlayStartupDeliveryBuffer::~OverlayStartupDeliveryBuffer() {
    for (const auto& delivery : std::exchange(pending_, {})) delivery->abandon(FocusPresentationOutcome::abandonedDuringShutdown);
}

void OverlayStartupDeliveryBuffer::submit(DeliveryKind kind, std::function<void()> apply, std::function<void(FocusPresentationOutcome)> abandon) {
    if (pending_.size() >= kCapacity) {
        // The local copy keeps the delivery alive once it leaves the queue. With eight waiting, a
        // ninth submit drops the first, and the count goes 8, 7, 8.
        const std::shared_ptr<PendingDelivery> evicted = pending_.front();
        pending_.pop_front();
        log_.trace("overlay.startup-delivery.evicted", {}, {{"deliveryKind", std::string(caseName(evicted->kind()))}}, log_.desktop());
        evicted->abandon(FocusPresentationOutcome::supersededByNewerEpoch);
    }
    pending_.push_back(std::make_shared<PendingDelivery>(kind, std::move(apply), std::move(abandon)));
}

void OverlayStartupDeliveryBuffer::becomeReady() {
    if (isReady_) return;
    // Set before the callbacks run, so a nested call returns at once and they already see
    // isReady() as true.
    isReady_ = true;
    for (const auto& delivery : std::exchange(pending_, {})) delivery->apply();
}

void OverlayStartupDeliveryBuffer::drain(FocusPresentationOutcome outcome) {
    for (const auto& delivery : std::exchange(pending_, {})) {
        log_.trace("overlay.startup-delivery.abandoned", {},
                   {{"deliveryKind", std::string(caseName(delivery->kind()))}, {"presentationOutcome", std::string(caseName(outcome))}},
                   log_.desktop());
        delivery->abandon(outcome);
    }
}

}  // namespace corvane
