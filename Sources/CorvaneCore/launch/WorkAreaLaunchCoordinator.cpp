/*
 * Both queries reject input they cannot use and hand the rest to the arbiter unchanged. The
 * pointer is dereferenced without a test, so the coordinator must be built with an arbiter.
 */
#include "CorvaneCore/launch/WorkAreaLaunchCoordinator.hpp"

#include <cmath>

#include "CorvaneCore/launch/LaunchArbiter.hpp"

namespace corvane {

std::optional<NativeWindowIdentity> WorkAreaLaunchCoordinator::pendingCreationFocusRecoveryIdentity(double now) const {
    if (!std::isfinite(now)) return std::nullopt;
    return arbiter_->pendingCreationFocusRecoveryIdentity(now);
}

bool WorkAreaLaunchCoordinator::shouldRetainDestinationForPotentialDestroyedCreationFallback(
    const std::optional<NativeWindowIdentity>& sourceWindowIdentity, const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
    double observedAtUptime, double now, double maximumObservationAge, double maximumSessionAge) const {
    // Both identities are dereferenced in the call below, so this test has to come first. The two
    // age limits are passed on without a check here.
    if (!sourceWindowIdentity || !fallbackNativeIdentity || !std::isfinite(observedAtUptime) || !std::isfinite(now)) return false;
    return arbiter_->shouldRetainDestinationForPotentialDestroyedCreationFallback(*sourceWindowIdentity, *fallbackNativeIdentity, observedAtUptime, now,
                                                                                 maximumObservationAge, maximumSessionAge);
}

}  // namespace corvane
