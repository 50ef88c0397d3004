#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"

namespace corvane {

AccessibilityHealthMonitor::AccessibilityHealthMonitor(Runtime& runtime, const AppLog& log, ManagementStateController& managementState,
                                                       TrustProvider trustProvider, SystemAccessTexts texts)
    : runtime_(runtime), log_(log), managementState_(managementState), trustProvider_(std::move(trustProvider)), texts_(std::move(texts)) {
    const bool trusted = trustProvider_();
    health_ = trusted ? AccessibilityHealth::trusted : AccessibilityHealth::unavailable;
    applySafetyPause(trusted);
}

AccessibilityHealthMonitor::~AccessibilityHealthMonitor() {
    if (timer_) timer_->cancel();
}

void AccessibilityHealthMonitor::start() {
    if (timer_ && !timer_->isCancelled()) return;
    refresh();
    std::weak_ptr<AccessibilityHealthMonitor*> weak = lifetime_;
    timer_ = runtime_.scheduleRepeatingTimer(runtime_.mainQueue(), kPollingInterval, kPollingInterval, [weak] {
        if (auto monitor = weak.lock()) (*monitor)->refresh();
    });
}

void AccessibilityHealthMonitor::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    changeHandler_.set(std::nullopt);
}

void AccessibilityHealthMonitor::refresh() {
    const bool trusted = trustProvider_();
    applySafetyPause(trusted);
    const AccessibilityHealth health = trusted ? AccessibilityHealth::trusted : AccessibilityHealth::unavailable;
    if (health == health_) return;
    health_ = health;
    log_.app().info(trusted ? texts_.availableAgain : texts_.revoked);
    changeHandler_.invoke(health);
}

void AccessibilityHealthMonitor::applySafetyPause(bool trusted) {
    managementState_.setSafetyPause(safety_pause_source::kAccessibility,
                                    trusted ? std::nullopt : std::optional<std::string>(texts_.missingReason));
}

}  // namespace corvane
