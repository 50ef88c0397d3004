/*
 * Finds the tombstone of a retired window, removes it once the window has been restored, and
 * reports the coordinator's counts. A lookup leaves the entry in place; only tombstoneRestored
 * erases it here. Expiry has no timer in this code: lookups and diagnostics run it under the lock
 * before they read.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

namespace corvane {

// The caller supplies the time, and expiry runs first so that the search sees only what is left
// after it.
std::optional<RetiredWindowTombstone> WindowRetirementCoordinator::tombstone(const NativeWindowIdentity& nativeIdentity, const std::string& profileID,
                                                                             double now) {
    return state_.withLock([&](State& state) -> std::optional<RetiredWindowTombstone> {
        expireTombstones(state, now);
        const auto stored = state.tombstonesByIdentity.find(nativeIdentity);
        // A window that reappears on another Desktop does not get its old place back.
        if (stored == state.tombstonesByIdentity.end() || stored->second.profileID != profileID || stored->second.nativeIdentity != nativeIdentity) {
            return std::nullopt;
        }
        return stored->second;
    });
}

void WindowRetirementCoordinator::tombstoneRestored(const RetiredWindowTombstone& tombstone) {
    const bool removed = state_.withLock([&](State& state) {
        const auto stored = state.tombstonesByIdentity.find(tombstone.nativeIdentity);
        // A newer retirement of that identity has replaced it.
        if (stored == state.tombstonesByIdentity.end() || stored->second.trackingID != tombstone.trackingID) return false;
        state.tombstonesByIdentity.erase(stored);
        // The window is back, so a destruction time noted for its identity no longer applies.
        state.destructionObservedAtByIdentity.erase(tombstone.nativeIdentity);
        return true;
    });
    if (!removed) return;
    TraceDetails details{{"trackingID", tombstone.trackingID.uuidString()},
                         {"profileID", tombstone.profileID},
                         {"workAreaID", std::to_string(tombstone.workAreaID)}};
    // No separate process is needed, because the native identity carries its own.
    retirement_trace::addWindowKeys(details, tombstone.nativeIdentity, std::nullopt);
    writeTraces({{"window.retirement.tombstone-restored", std::move(details)}});
}

// All values are read under one lock and so describe the same moment. The call may change state,
// since it expires tombstones before counting them.
WindowRetirementDiagnostics WindowRetirementCoordinator::diagnostics() {
    const double now = uptimeProvider_();
    return state_.withLock([&](State& state) {
        expireTombstones(state, now);
        return WindowRetirementDiagnostics{
            .quarantineState = state.quarantine,
            .transitionGeneration = state.transitionGeneration,
            .staleWrapperCount = static_cast<std::int64_t>(state.staleWrappersByTrackingID.size()),
            .suspectedMissingCount = static_cast<std::int64_t>(state.suspectedByTrackingID.size()),
            .unresolvedPreSleepIdentityCount = static_cast<std::int64_t>(state.unresolvedPreSleepTrackingIDs.size()),
            .tombstoneCount = static_cast<std::int64_t>(state.tombstonesByIdentity.size()),
        };
    });
}

}  // namespace corvane
