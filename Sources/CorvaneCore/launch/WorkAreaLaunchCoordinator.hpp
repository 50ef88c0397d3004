#pragma once

// The holder of the one launch arbiter, built at start-up. Two of its
// queries screen out unusable times before the arbiter's lock is taken;
// every other launch operation goes to the arbiter directly.

#include <memory>
#include <optional>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class LaunchArbiter;

class WorkAreaLaunchCoordinator {
public:
    explicit WorkAreaLaunchCoordinator(std::shared_ptr<LaunchArbiter> arbiter) : arbiter_(std::move(arbiter)) {}

    LaunchArbiter& arbiter() const { return *arbiter_; }
    const std::shared_ptr<LaunchArbiter>& sharedArbiter() const { return arbiter_; }

    // None for a time that is not a finite number; otherwise the arbiter's answer.
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double now) const;
    // False without both identities or for times that are not finite
    // numbers; otherwise the arbiter's answer.
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const std::optional<NativeWindowIdentity>& sourceWindowIdentity,
                                                                      const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
                                                                      double observedAtUptime, double now, double maximumObservationAge,
                                                                      double maximumSessionAge) const;

private:
    std::shared_ptr<LaunchArbiter> arbiter_;
};

}  // namespace corvane
