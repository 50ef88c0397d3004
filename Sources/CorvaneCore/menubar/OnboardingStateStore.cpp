/*
 * Reads the completed version once, at construction, and afterwards answers from a lock-guarded
 * copy in memory; completion updates that copy and the defaults, and the gate turns the answer
 * into a pause or its removal.
 */
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"

#include <optional>
#include <string>

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

namespace {

std::int64_t storedOnboardingVersion(const UserDefaults* defaults) {
    if (!defaults) return 0;
    return defaults->integerValue(OnboardingStateStore::kDefaultsKey).value_or(0);
}

}  // namespace

// The initializer of state_ reads defaults_, not the moved-from parameter, so defaults_ has to
// stay declared first.
OnboardingStateStore::OnboardingStateStore(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)), state_(storedOnboardingVersion(defaults_.get()), "onboarding-state") {}

std::int64_t OnboardingStateStore::completedVersion() const {
    return state_.withLock([](const std::int64_t& version) { return version; });
}

void OnboardingStateStore::synchronizeManagementGate(ManagementStateController& managementState) const {
    const std::optional<std::string> reason = isCompleted() ? std::nullopt : std::optional<std::string>(kHoldReason);
    managementState.setSafetyPause(safety_pause_source::kOnboarding, reason);
}

// Both writes share the lock, so completions cannot interleave.
void OnboardingStateStore::complete() {
    state_.withLock([this](std::int64_t& version) {
        version = kCurrentVersion;
        if (defaults_) defaults_->setInteger(kDefaultsKey, kCurrentVersion);
    });
}

}  // namespace corvane
