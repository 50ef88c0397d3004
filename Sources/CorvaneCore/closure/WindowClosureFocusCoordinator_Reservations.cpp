#include <algorithm>
#include <cmath>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

WindowClosureReservationClaim WindowClosureFocusCoordinator::reserveDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                                                std::optional<double> destructionObservedAtUptime,
                                                                                std::uint64_t operationGeneration, std::optional<double> now,
                                                                                WindowClosureGenericWorkRelease releaseGenericWork,
                                                                                WindowClosureTerminalReconciliationStart beginTerminalReconciliation) {
    // Terminal reconciliations start from displacements closure work owns;
    // this arbiter records none, so the start is never asked for.
    static_cast<void>(beginTerminalReconciliation);
    const double at = now.value_or(clock_->uptime());
    const double destroyedAt = destructionObservedAtUptime && std::isfinite(*destructionObservedAtUptime) ? *destructionObservedAtUptime : at;
    std::function<void()> release;
    const WindowClosureReservationClaim claim = explicitEffectApplicationGate_->withCriticalSection([&] {
        return state_.withLock([&](State& state) -> WindowClosureReservationClaim {
            WindowClosurePreflightReservation reservation{.id = RandomUuidGenerator().makeUuid(),
                                                          .nativeIdentity = nativeIdentity,
                                                          .destructionObservedAtUptime = destroyedAt,
                                                          .knownIntentRevision = state.knownIntentRevision,
                                                          .operationGeneration = operationGeneration,
                                                          .deadlineUptime = at};
            if (state.isShuttingDown) {
                release = releaseGenericWork;
                return {reservation, false};
            }
            const auto existing = state.reservationsByIdentity.find(nativeIdentity);
            if (existing != state.reservationsByIdentity.end()) {
                if (at < existing->second.token.deadlineUptime) return {existing->second.token, false};
                // An expired reservation ends here as if its expiry had run.
                release = std::move(existing->second.releaseGenericWork);
                state.reservationsByIdentity.erase(existing);
            }
            if (state.focusBaseline && state.focusBaseline->focusedNativeIdentity == nativeIdentity) {
                reservation.baseline = state.focusBaseline;
                ++state.focusOwnershipGeneration;
            }
            reservation.deadlineUptime = at + kDestructionReservationLifetime;
            reservation.processTermination = processTermination;
            state.reservationsByIdentity.insert_or_assign(nativeIdentity, WindowClosureReservationEntry{reservation, std::move(releaseGenericWork)});
            return {reservation, true};
        });
    });
    if (release) release();
    if (claim.isOwner) {
        std::weak_ptr<bool> alive = reservationExpiryLifetime_;
        const WindowClosurePreflightReservation reservation = claim.reservation;
        schedule(std::max(0.0, reservation.deadlineUptime - at), [this, alive, reservation] {
            if (alive.lock()) resolveReservation(reservation, WindowClosureReservationResolution::expired);
        });
    }
    return claim;
}

bool WindowClosureFocusCoordinator::resolveReservation(const WindowClosurePreflightReservation& reservation,
                                                       WindowClosureReservationResolution resolution) {
    const double now = clock_->uptime();
    std::function<void()> release;
    const bool resolved = state_.withLock([&](State& state) {
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return false;
        if (resolution == WindowClosureReservationResolution::claimed &&
            (now >= reservation.deadlineUptime || reservation.knownIntentRevision != state.knownIntentRevision ||
             entry->second.token.knownIntentRevision != reservation.knownIntentRevision)) {
            return false;
        }
        // A claimant's own transaction now owns the window's generic work.
        if (resolution != WindowClosureReservationResolution::claimed) release = std::move(entry->second.releaseGenericWork);
        state.reservationsByIdentity.erase(entry);
        return true;
    });
    if (release) release();
    return resolved;
}

}  // namespace corvane
