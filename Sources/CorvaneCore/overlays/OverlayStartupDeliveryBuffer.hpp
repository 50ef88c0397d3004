#pragma once

// Deliveries made before the application has finished launching wait here
// (at most eight, the oldest evicted) until the main run loop starts; a hide
// meanwhile abandons them. Main thread only.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;

class OverlayStartupDeliveryBuffer {
public:
    static constexpr std::size_t kCapacity = 8;

    enum class DeliveryKind { focus, structural, layoutPreview, notice };

    // One waiting delivery: at most one of its apply and its abandonment ever
    // runs, and only once.
    class PendingDelivery {
    public:
        PendingDelivery(DeliveryKind kind, std::function<void()> applyOperation, std::function<void(FocusPresentationOutcome)> abandonment)
            : kind_(kind), applyOperation_(std::move(applyOperation)), abandonment_(std::move(abandonment)) {}

        DeliveryKind kind() const { return kind_; }
        // True for the first caller only.
        bool resolve() {
            return isResolved_.withLock([](bool& resolved) { return !std::exchange(resolved, true); });
        }
        void apply() {
            if (resolve()) applyOperation_();
        }
        void abandon(FocusPresentationOutcome outcome) {
            if (resolve() && abandonment_) abandonment_(outcome);
        }

    private:
        DeliveryKind kind_;
        StateLocked<bool> isResolved_{false, "overlay-pending-delivery"};
        std::function<void()> applyOperation_;
        std::function<void(FocusPresentationOutcome)> abandonment_;
    };

    explicit OverlayStartupDeliveryBuffer(const AppLog& log) : log_(log) {}
    // Whatever still waits is abandoned as the process shuts down.
    ~OverlayStartupDeliveryBuffer();
    OverlayStartupDeliveryBuffer(const OverlayStartupDeliveryBuffer&) = delete;
    OverlayStartupDeliveryBuffer& operator=(const OverlayStartupDeliveryBuffer&) = delete;

    bool isReady() const { return isReady_; }
    std::size_t pendingCount() const { return pending_.size(); }

    // Only while not ready; evicts the oldest when eight already wait.
    void submit(DeliveryKind kind, std::function<void()> apply, std::function<void(FocusPresentationOutcome)> abandon = {});
    // Applies what waits, oldest first; each apply repeats its own checks.
    void becomeReady();
    // Abandons what waits, oldest first; stays not ready.
    void drain(FocusPresentationOutcome outcome);

private:
    const AppLog& log_;
    bool isReady_ = false;
    std::deque<std::shared_ptr<PendingDelivery>> pending_;
};

template <>
struct CaseNames<OverlayStartupDeliveryBuffer::DeliveryKind> {
    static constexpr std::array<std::string_view, 4> names{"focus", "structural", "layoutPreview", "notice"};
};

}  // namespace corvane
