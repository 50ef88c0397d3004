// An activation heard before the focused window closed may be taken in
// only after the close, once an earlier focus change let it through. It is
// older than the close: the window it named is gone, and the close is the
// user's latest action. Closure work answers which window such an
// activation was about, so that it is not read as a new intent.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

std::optional<NativeWindowIdentity> WindowClosureFocusCoordinator::focusedWindowClosedAfter(std::int32_t pid, double activatedAtUptime) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<NativeWindowIdentity> {
        if (state.isShuttingDown) return std::nullopt;
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            const WindowClosurePreflightReservation& token = entry.token;
            const bool wasFocused = token.baseline && token.baseline->focusedNativeIdentity == token.nativeIdentity;
            if (identity.process.pid == pid && wasFocused && now < token.deadlineUptime && token.knownIntentRevision == state.knownIntentRevision &&
                token.destructionObservedAtUptime > activatedAtUptime) {
                return token.nativeIdentity;
            }
        }
        for (const auto& [id, record] : state.transactionsByID) {
            const WindowClosureLease& lease = record.lease;
            if (!record.terminalSignaled && leaseIsHeld(lease, state) && now <= lease.deadlineUptime &&
                record.knownIntentRevision == state.knownIntentRevision && lease.destroyedNativeIdentity.process.pid == pid &&
                lease.startedAtUptime > activatedAtUptime) {
                return lease.destroyedNativeIdentity;
            }
        }
        return std::nullopt;
    });
}

}  // namespace corvane
