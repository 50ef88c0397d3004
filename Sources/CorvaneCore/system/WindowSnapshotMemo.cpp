/*
 * Serves the cached list or asks the provider for a new one.
 */
#include "CorvaneCore/system/WindowSnapshotMemo.hpp"

namespace corvane {

WindowSnapshotMemo::WindowSnapshotMemo(double interval, const Clock& clock, Provider provider)
    : interval_(interval), clock_(&clock), provider_(std::move(provider)) {}

std::vector<DebugWindowSnapshot> WindowSnapshotMemo::snapshots() {
    const double now = clock_->uptime();
    if (cached_ && now >= cached_->sampledAt && now - cached_->sampledAt < interval_) return cached_->snapshots;
    // The time was read before the provider ran, so a slow read counts towards the list's age.
    cached_ = Cached{now, provider_()};
    return cached_->snapshots;
}

}  // namespace corvane
