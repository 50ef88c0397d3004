#pragma once

// How far the user got through Getting Started, and the management hold
// that follows from it: until the version written on completion is stored,
// management stays in the "onboarding" safety pause, so nothing is tiled,
// moved or focused before the user has finished. Any thread may read it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ManagementStateController;
class UserDefaults;

class OnboardingStateStore {
public:
    static constexpr std::string_view kDefaultsKey = "onboardingCompletedVersion";
    // What completion writes; a stored value of at least this is complete.
    static constexpr std::int64_t kCurrentVersion = 4;
    static constexpr const char* kHoldReason = "Finish Getting Started before window management begins";

    // Reads the stored version; none (or no defaults) reads as 0. Without
    // defaults a completion lives in memory only.
    explicit OnboardingStateStore(std::shared_ptr<UserDefaults> defaults);

    std::int64_t completedVersion() const;
    bool isCompleted() const { return completedVersion() >= kCurrentVersion; }

    // Sets the "onboarding" safety pause while incomplete and lifts it once
    // complete (lifting a pause that is not set does nothing).
    void synchronizeManagementGate(ManagementStateController& managementState) const;

    // Stores the current version, also over a larger one. Leaves the gate
    // alone: the finish callback synchronizes it afterwards.
    void complete();

private:
    std::shared_ptr<UserDefaults> defaults_;
    StateLocked<std::int64_t> state_;
};

}  // namespace corvane
