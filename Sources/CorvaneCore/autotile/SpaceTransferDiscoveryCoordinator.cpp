/*
 * Runs one discovery session at a time as a loop: arm creates the session and sets a timer, fire
 * turns that timer into an attempt for the handler, and complete picks the next delay or ends the
 * session. State changes under the state lock, while the clock, the timer scheduler and the
 * handler are called outside it, so schedule checks the session again before acting. A session
 * does not have a waiting timer and an attempt in flight at once. A new coordinator is stopped, so
 * start must come before arm.
 */
#include "CorvaneCore/autotile/SpaceTransferDiscoveryCoordinator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// Not-a-number needs its own test because comparing it with 0 is false; positive infinity passes
// through unchanged.
double spaceTransferDiscoveryNonNegative(double seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds; }

}  // namespace

// The lifetime is compared with the corrected backstop: 0.5 and 0.2 give a lifetime of 0.5, while
// a backstop of -1 becomes 0 and leaves 0.2 as it is.
SpaceTransferDiscoveryCoordinator::Configuration SpaceTransferDiscoveryCoordinator::Configuration::normalized(double releaseBackstopDelay,
                                                                                                            std::vector<double> retryDelays,
                                                                                                            double maximumLifetime) {
    Configuration configuration;
    configuration.releaseBackstopDelay = spaceTransferDiscoveryNonNegative(releaseBackstopDelay);
    for (double& delay : retryDelays) delay = spaceTransferDiscoveryNonNegative(delay);
    configuration.retryDelays = std::move(retryDelays);
    configuration.maximumLifetime = std::isnan(maximumLifetime) || maximumLifetime < configuration.releaseBackstopDelay
                                        ? configuration.releaseBackstopDelay
                                        : maximumLifetime;
    return configuration;
}

// The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
// object, because schedule depends on weak_from_this; without an owner that reference is empty and
// no timer would reach fire.
std::shared_ptr<SpaceTransferDiscoveryCoordinator> SpaceTransferDiscoveryCoordinator::make(std::shared_ptr<const AutomaticMonotonicClock> clock,
                                                                                           CandidateRetryScheduler scheduler, Configuration configuration,
                                                                                           std::shared_ptr<UuidGenerator> uuids, AttemptHandler onAttempt) {
    return std::shared_ptr<SpaceTransferDiscoveryCoordinator>(new SpaceTransferDiscoveryCoordinator(
        std::move(clock), std::move(scheduler), std::move(configuration), std::move(uuids), std::move(onAttempt)));
}

// Normalizes here as well, so a Configuration filled in by hand still ends up with non-negative
// delays and a lifetime no shorter than the backstop.
SpaceTransferDiscoveryCoordinator::SpaceTransferDiscoveryCoordinator(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler scheduler,
                                                                     Configuration configuration, std::shared_ptr<UuidGenerator> uuids,
                                                                     AttemptHandler onAttempt)
    : clock_(std::move(clock)),
      scheduler_(std::move(scheduler)),
      configuration_(Configuration::normalized(configuration.releaseBackstopDelay, std::move(configuration.retryDelays), configuration.maximumLifetime)),
      uuids_(std::move(uuids)),
      onAttempt_(std::move(onAttempt)) {}

// Leaves scheduledToken alone: callers either drop the whole Pending or, in schedule, write a new
// token straight after.
void SpaceTransferDiscoveryCoordinator::cancelWaitingTimer(Pending& pending) {
    // A handle's cancel never calls back into the coordinator, so it may run
    // under the lock.
    if (pending.scheduledHandle) pending.scheduledHandle->cancel();
    pending.scheduledHandle.reset();
}

// Does not bring a session back, since stop dropped it; arm has to be called again.
void SpaceTransferDiscoveryCoordinator::start() {
    state_.withLock([](State& state) { state.stopped = false; });
}

// An attempt already handed out is not interrupted. Its complete call finds the coordinator
// stopped or the session gone, and does nothing.
void SpaceTransferDiscoveryCoordinator::stop() {
    state_.withLock([](State& state) {
        state.stopped = true;
        if (state.pending) cancelWaitingTimer(*state.pending);
        state.pending.reset();
    });
}

// With the default configuration, arming at 10.0 gives a deadline of 13.0 and a first attempt at
// about 10.5, unless an idle note brings it forward.
std::optional<SpaceTransferDiscoveryCoordinator::Session> SpaceTransferDiscoveryCoordinator::arm(std::uint64_t spaceGeneration,
                                                                                                 std::uint64_t operationGeneration) {
    const double now = clock_->now();
    const Uuid id = uuidLock_.withLock([&](int&) { return uuids_->makeUuid(); });
    const Session session{id, spaceGeneration, operationGeneration, now, now + configuration_.maximumLifetime};
    const bool armed = state_.withLock([&](State& state) {
        if (state.stopped) return false;
        // An attempt of the old session still in flight is forgotten with it:
        // its completion will not match.
        if (state.pending) cancelWaitingTimer(*state.pending);
        // A fresh Pending also clears the capture count and the last attempt time, so the new
        // session starts with its full set of follow-ups.
        state.pending = Pending{session};
        return true;
    });
    if (!armed) return std::nullopt;
    schedule(session.id, configuration_.releaseBackstopDelay);
    return session;
}

// Works in three steps: claim the timer slot with a new token, create the timer unlocked, then
// store its handle if the token still holds. When two calls overlap, the later token wins and the
// earlier timer is turned away in fire.
void SpaceTransferDiscoveryCoordinator::schedule(const Uuid& sessionID, double delay) {
    const Uuid token = uuidLock_.withLock([&](int&) { return uuids_->makeUuid(); });
    const bool proceed = state_.withLock([&](State& state) {
        // The session may have been dropped or replaced since the caller released the lock. With
        // an attempt in flight no timer is set, because its completion schedules the next one.
        if (state.stopped || !state.pending || state.pending->session.id != sessionID || state.pending->inFlightAttempt) return false;
        cancelWaitingTimer(*state.pending);
        state.pending->scheduledToken = token;
        return true;
    });
    if (!proceed) return;
    // The scheduler is called outside the lock, so the timer may fire before
    // its handle is stored; the token, stored first, still lets it start.
    std::weak_ptr<SpaceTransferDiscoveryCoordinator> weakSelf = weak_from_this();
    CandidateRetryHandle handle = scheduler_.schedule(delay, [weakSelf, sessionID, token] {
        if (auto self = weakSelf.lock()) self->fire(sessionID, token);
    });
    const bool stored = state_.withLock([&](State& state) {
        // The token is gone if the timer has already fired, and different if another schedule call
        // took over; storing this handle then would make a later cancel hit the wrong timer.
        if (!state.pending || state.pending->session.id != sessionID || state.pending->scheduledToken != token) return false;
        state.pending->scheduledHandle = handle;
        return true;
    });
    if (!stored) handle.cancel();
}

// Consumes the token, so a timer starts at most one attempt even if its callback runs twice.
void SpaceTransferDiscoveryCoordinator::fire(const Uuid& sessionID, const Uuid& token) {
    const double now = clock_->now();
    const std::optional<Attempt> attempt = state_.withLock([&](State& state) -> std::optional<Attempt> {
        if (state.stopped || !state.pending) return std::nullopt;
        Pending& pending = *state.pending;
        if (pending.session.id != sessionID || pending.scheduledToken != token || pending.inFlightAttempt) return std::nullopt;
        // The deadline itself counts as expired. No handler call reports the end; the session is
        // simply gone.
        if (now >= pending.session.deadlineUptime) {
            state.pending.reset();
            return std::nullopt;
        }
        double start = now;
        // A deferred attempt repeats its number, so the start time is what tells it from its
        // successor in complete. If the clock has not advanced, the next representable double is
        // taken.
        if (pending.lastAttemptUptime) start = std::max(start, std::nextafter(*pending.lastAttemptUptime, std::numeric_limits<double>::infinity()));
        Attempt made{pending.session, pending.completedCaptureCount + 1, start};
        pending.lastAttemptUptime = start;
        pending.scheduledToken.reset();
        pending.scheduledHandle.reset();
        pending.inFlightAttempt = made;
        return made;
    });
    // Called without the lock, so the handler may call complete directly from inside this call.
    if (attempt && onAttempt_) onAttempt_(*attempt);
}

// Must run under the state lock, as it changes the capture count and the idle flag. Captured and
// Retry both use up a follow-up; Deferred does not, so it can repeat until the deadline.
std::optional<double> SpaceTransferDiscoveryCoordinator::delayAfterCompletion(Pending& pending, const AttemptDisposition& disposition, double now) const {
    if (std::holds_alternative<Captured>(disposition) || std::holds_alternative<Retry>(disposition)) {
        pending.idleWakePending = false;
        const std::int64_t completed = ++pending.completedCaptureCount;
        // With four retry delays, the first completion returns entry 0 and the fourth entry 3; the
        // fifth finds none left and ends the session.
        if (completed > static_cast<std::int64_t>(configuration_.retryDelays.size())) return std::nullopt;
        return configuration_.retryDelays[static_cast<std::size_t>(completed - 1)];
    }
    if (std::holds_alternative<Deferred>(disposition)) {
        const bool idleWake = pending.idleWakePending;
        pending.idleWakePending = false;
        // Focus became idle while this attempt was running, so waiting for the backstop would only
        // lose time.
        if (idleWake) return 0.0;
        // Capped by the time left: with a backstop of 0.5 and 0.2 seconds to the deadline, the
        // wait is 0.2, and the timer then ends the session on time.
        return std::max(0.0, std::min(configuration_.releaseBackstopDelay, pending.session.deadlineUptime - now));
    }
    // Abandoned ends the session.
    return std::nullopt;
}

void SpaceTransferDiscoveryCoordinator::complete(const Attempt& attempt, const AttemptDisposition& disposition) {
    const double now = clock_->now();
    const std::optional<std::pair<Uuid, double>> next = state_.withLock([&](State& state) -> std::optional<std::pair<Uuid, double>> {
        if (state.stopped || !state.pending) return std::nullopt;
        Pending& pending = *state.pending;
        // Compares the whole attempt, not just the session id, because rebase keeps the id while
        // forgetting the attempt that ran at the old generations.
        if (pending.session.id != attempt.session.id || pending.inFlightAttempt != attempt) return std::nullopt;
        pending.inFlightAttempt.reset();
        if (now >= pending.session.deadlineUptime) {
            state.pending.reset();
            return std::nullopt;
        }
        const std::optional<double> delay = delayAfterCompletion(pending, disposition, now);
        if (!delay) {
            state.pending.reset();
            return std::nullopt;
        }
        return std::pair{pending.session.id, *delay};
    });
    // Done after unlocking, since schedule takes the same lock itself.
    if (next) schedule(next->first, next->second);
}

void SpaceTransferDiscoveryCoordinator::noteFocusTransitionsBecameIdle() {
    const std::optional<Uuid> wakeNow = state_.withLock([](State& state) -> std::optional<Uuid> {
        if (state.stopped || !state.pending) return std::nullopt;
        if (state.pending->inFlightAttempt) {
            // Remembered for delayAfterCompletion, which uses it if the attempt comes back
            // deferred; a capture or retry clears it unused.
            state.pending->idleWakePending = true;
            return std::nullopt;
        }
        return state.pending->session.id;
    });
    // A waiting backstop or retry timer ends early: the new one replaces it.
    if (wakeNow) schedule(*wakeNow, 0);
}

// Keeps the session id, deadline and capture count, so moving to new generations neither extends
// the lifetime nor grants more attempts.
std::optional<SpaceTransferDiscoveryCoordinator::Session> SpaceTransferDiscoveryCoordinator::rebase(std::uint64_t spaceGeneration,
                                                                                                    std::uint64_t operationGeneration) {
    const double now = clock_->now();
    struct Rebased {
        Session session;
        bool restart = false;
    };
    const std::optional<Rebased> rebased = state_.withLock([&](State& state) -> std::optional<Rebased> {
        if (state.stopped || !state.pending) return std::nullopt;
        Pending& pending = *state.pending;
        if (now >= pending.session.deadlineUptime) {
            cancelWaitingTimer(pending);
            state.pending.reset();
            return std::nullopt;
        }
        // Nothing moved, so an attempt in flight stays valid and can still complete.
        if (pending.session.spaceGeneration == spaceGeneration && pending.session.operationGeneration == operationGeneration) {
            return Rebased{pending.session, false};
        }
        pending.session.spaceGeneration = spaceGeneration;
        pending.session.operationGeneration = operationGeneration;
        // A waiting timer needs no restart: fire copies the session when it runs and so picks up
        // the new generations.
        const bool wasInFlight = pending.inFlightAttempt.has_value();
        pending.inFlightAttempt.reset();
        pending.idleWakePending = false;
        return Rebased{pending.session, wasInFlight};
    });
    if (!rebased) return std::nullopt;
    // The forgotten attempt ran at the old generations: start a fresh one now.
    if (rebased->restart) schedule(rebased->session.id, 0);
    return rebased->session;
}

// With both generations absent nothing differs, and the session stays.
void SpaceTransferDiscoveryCoordinator::invalidate(std::optional<std::uint64_t> spaceGeneration, std::optional<std::uint64_t> operationGeneration) {
    state_.withLock([&](State& state) {
        if (!state.pending) return;
        const Session& session = state.pending->session;
        const bool differs = (spaceGeneration && *spaceGeneration != session.spaceGeneration) ||
                             (operationGeneration && *operationGeneration != session.operationGeneration);
        if (!differs) return;
        cancelWaitingTimer(*state.pending);
        state.pending.reset();
    });
}

// Does not look at the deadline: an expired session is still returned until fire, complete or
// rebase drops it.
std::optional<SpaceTransferDiscoveryCoordinator::Session> SpaceTransferDiscoveryCoordinator::currentSession() const {
    return state_.withLock([](const State& state) -> std::optional<Session> {
        if (!state.pending) return std::nullopt;
        return state.pending->session;
    });
}

}  // namespace corvane
