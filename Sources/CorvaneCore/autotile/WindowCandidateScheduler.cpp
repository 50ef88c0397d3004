/*
 * Keeps at most one pending attempt chain per coalescing key and drives it from a window event to
 * a final outcome. submit opens a chain, schedule sets its timer, deliver hands the attempt to the
 * handler, and complete either schedules a retry under the same id or ends the chain. Removals
 * gather their timer handles and ended chains in an Effects value while the lock is held; submit,
 * stop and invalidate pass it to report after unlocking, so cancels and callbacks run outside the
 * lock.
 */
#include "CorvaneCore/autotile/WindowCandidateScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

// The instance has to be owned by a shared_ptr, because schedule captures weak_from_this; timers
// therefore do not keep the scheduler alive.
std::shared_ptr<WindowCandidateScheduler> WindowCandidateScheduler::make(std::shared_ptr<const AutomaticMonotonicClock> clock,
                                                                         CandidateRetryScheduler retryScheduler, Configuration configuration,
                                                                         std::shared_ptr<UuidGenerator> uuids, AttemptHandler onAttempt,
                                                                         OutcomeHandler onOutcome) {
    return std::shared_ptr<WindowCandidateScheduler>(new WindowCandidateScheduler(std::move(clock), std::move(retryScheduler), std::move(configuration),
                                                                                  std::move(uuids), std::move(onAttempt), std::move(onOutcome)));
}

WindowCandidateScheduler::WindowCandidateScheduler(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler retryScheduler,
                                                   Configuration configuration, std::shared_ptr<UuidGenerator> uuids, AttemptHandler onAttempt,
                                                   OutcomeHandler onOutcome)
    : clock_(std::move(clock)),
      retryScheduler_(std::move(retryScheduler)),
      configuration_(std::move(configuration)),
      uuids_(std::move(uuids)),
      onAttempt_(std::move(onAttempt)),
      onOutcome_(std::move(onOutcome)) {}

// Ranks events for submit: a higher number displaces a pending attempt of the same key, while an
// equal or lower one is dropped.
int WindowCandidateScheduler::triggerStrength(ManagedWindowEventKind kind) {
    switch (kind) {
        case ManagedWindowEventKind::windowCreated: return 5;
        case ManagedWindowEventKind::focusedWindowChanged: return 4;
        case ManagedWindowEventKind::applicationLaunched:
        case ManagedWindowEventKind::manualFrameSettled:
        case ManagedWindowEventKind::windowVisibilityChanged:
        case ManagedWindowEventKind::spaceTransferDiscovered: return 3;
        case ManagedWindowEventKind::applicationActivated:
        case ManagedWindowEventKind::windowMoved:
        case ManagedWindowEventKind::windowResized: return 2;
        case ManagedWindowEventKind::applicationTerminated:
        case ManagedWindowEventKind::windowDestroyed: return 1;
    }
    // Reached for a value outside the listed kinds, which then ranks lowest.
    return 1;
}

// Goes from the attempt to its claim key, then to the bucket of claims under that address, where
// other attempts may have claims too. Call it under the state lock.
void WindowCandidateScheduler::removeClaims(State& state, Uuid id) {
    if (const auto found = state.claimedClaimKeyByAttemptID.find(id); found != state.claimedClaimKeyByAttemptID.end()) {
        const auto bucket = state.claimsByAddress.find(addressOf(found->second));
        if (bucket != state.claimsByAddress.end()) {
            std::erase_if(bucket->second, [&](const Claim& claim) { return claim.attemptID == id; });
            // Empty buckets are erased so the map does not grow with addresses that no longer hold
            // a claim.
            if (bucket->second.empty()) state.claimsByAddress.erase(bucket);
        }
        // Erased last, because the lookup above reads the key through this iterator.
        state.claimedClaimKeyByAttemptID.erase(found);
    }
    state.claimedWindowKeyByAttemptID.erase(id);
}

// Takes the id by value on purpose: submit passes a reference into pendingByKey, and the entry it
// refers to is erased here before the id is used again for the claims. An unknown id changes
// nothing.
void WindowCandidateScheduler::removeAttempt(State& state, Uuid id, Effects& effects) {
    const auto found = state.attemptsByID.find(id);
    if (found == state.attemptsByID.end()) return;
    Pending pending = std::move(found->second);
    state.attemptsByID.erase(found);
    // The key is freed only if it still points at this attempt, so a newer chain under the same
    // key keeps its entry.
    if (const auto keyed = state.pendingByKey.find(pending.coalescingKey); keyed != state.pendingByKey.end() && keyed->second == id) {
        state.pendingByKey.erase(keyed);
    }
    removeClaims(state, id);
    if (pending.retryHandle) effects.cancelled.push_back(*pending.retryHandle);
    effects.ended.push_back(std::move(pending));
}

// Must be called without the state lock, since the outcome handler may call back into the
// scheduler. Timers are cancelled before the first outcome goes out.
void WindowCandidateScheduler::report(Effects effects, AutomaticCandidateOutcome outcome, const std::string& reason) const {
    for (const CandidateRetryHandle& handle : effects.cancelled) handle.cancel();
    // The attempt map is keyed by id, so its order says nothing about age; sorting by chain
    // sequence reports the oldest chain first.
    std::sort(effects.ended.begin(), effects.ended.end(),
              [](const Pending& left, const Pending& right) { return left.chainSequence < right.chainSequence; });
    if (!onOutcome_) return;
    for (const Pending& pending : effects.ended) onOutcome_(pending.attempt, outcome, reason);
}

// Returns the new attempt's id, or none when stopped or when an equal or stronger trigger is
// pending. A pending windowMoved (2) gives way to windowCreated (5); in the opposite order the
// move is dropped.
std::optional<Uuid> WindowCandidateScheduler::submit(const WindowCandidateHint& hint) {
    const int strength = triggerStrength(hint.event.kind);
    const WindowCandidateCoalescingKey key = hint.typedCoalescingKey();
    const Uuid id = uuids_->makeUuid();
    const double now = clock_->now();
    Effects effects;
    const std::optional<Attempt> made = state_.withLock([&](State& state) -> std::optional<Attempt> {
        if (state.stopped) return std::nullopt;
        if (const auto existing = state.pendingByKey.find(key); existing != state.pendingByKey.end()) {
            const Pending& pending = state.attemptsByID.at(existing->second);
            if (triggerStrength(pending.attempt.hint.event.kind) >= strength) return std::nullopt;
            // Also displaces an attempt already in flight; its later complete call finds no such
            // id and is ignored. The iterator and the pending reference are invalid after this
            // call.
            removeAttempt(state, existing->second, effects);
        }
        Pending pending{Attempt{id, hint, now, 1, now}, key, state.nextChainSequence++};
        state.pendingByKey[key] = id;
        // Copied before the move below empties the Pending.
        const Attempt attempt = pending.attempt;
        state.attemptsByID.emplace(id, std::move(pending));
        return attempt;
    });
    // The displaced chain is reported before the new one gets its timer. With nothing displaced,
    // the effects are empty and no handler is called.
    report(std::move(effects), AutomaticCandidateOutcome::superseded, kStrongerTriggerReason);
    if (!made) return std::nullopt;
    // Entry 0 of the retry delays is the wait before the first attempt; retries start at entry 1.
    schedule(*made, configuration_.retryDelays.empty() ? 0.0 : configuration_.retryDelays.front());
    return made->id;
}

// The timer carries its own copy of the attempt, which deliver compares with the stored one to
// recognise an outdated timer.
void WindowCandidateScheduler::schedule(const Attempt& attempt, double delay) {
    std::weak_ptr<WindowCandidateScheduler> weakSelf = weak_from_this();
    CandidateRetryHandle handle = retryScheduler_.schedule(delay, [weakSelf, attempt] {
        if (auto self = weakSelf.lock()) self->deliver(attempt);
    });
    const bool stored = state_.withLock([&](State& state) {
        const auto found = state.attemptsByID.find(attempt.id);
        if (found == state.attemptsByID.end()) return false;
        found->second.retryHandle = handle;
        return true;
    });
    // The chain ended while the timer was being created, so nobody else holds a handle to cancel
    // it.
    if (!stored) handle.cancel();
}

// Marks the attempt in flight in the same locked step that checks it, so a second callback for the
// same attempt is turned away.
void WindowCandidateScheduler::deliver(const Attempt& attempt) {
    const bool current = state_.withLock([&](State& state) {
        const auto found = state.attemptsByID.find(attempt.id);
        if (state.stopped || found == state.attemptsByID.end() || found->second.inFlight || !(found->second.attempt == attempt)) return false;
        found->second.inFlight = true;
        return true;
    });
    if (current && onAttempt_) onAttempt_(attempt);
}

// Compares the whole attempt, so an earlier round of a chain is no longer current once a retry has
// changed its number. An attempt still waiting for its timer counts as current.
bool WindowCandidateScheduler::isCurrent(const Attempt& attempt) const {
    return state_.withLock([&](const State& state) {
        const auto found = state.attemptsByID.find(attempt.id);
        return !state.stopped && found != state.attemptsByID.end() && found->second.attempt == attempt;
    });
}

void WindowCandidateScheduler::start() {
    state_.withLock([](State& state) { state.stopped = false; });
}

void WindowCandidateScheduler::stop() {
    Effects effects;
    state_.withLock([&](State& state) {
        // A second stop returns here, so no chain is reported twice.
        if (state.stopped) return;
        state.stopped = true;
        for (auto& [id, pending] : state.attemptsByID) {
            if (pending.retryHandle) effects.cancelled.push_back(*pending.retryHandle);
            // The moved-from entries stay in the map until the clear below, all under one lock.
            effects.ended.push_back(std::move(pending));
        }
        state.attemptsByID.clear();
        state.pendingByKey.clear();
        state.claimsByAddress.clear();
        state.claimedClaimKeyByAttemptID.clear();
        state.claimedWindowKeyByAttemptID.clear();
    });
    report(std::move(effects), AutomaticCandidateOutcome::superseded, kStoppedReason);
}

// The two arguments treat absence differently: no space generation makes every attempt stale,
// while no operation generation matches any. With space 7 and no operation, attempts at space 7
// stay and the others end.
void WindowCandidateScheduler::invalidate(const std::optional<std::uint64_t>& spaceGeneration, const std::optional<std::uint64_t>& operationGeneration) {
    Effects effects;
    state_.withLock([&](State& state) {
        // Counts calls, including those that end no attempt.
        ++state.generation;
        std::vector<Uuid> stale;
        for (const auto& [id, pending] : state.attemptsByID) {
            const WindowCandidateHint& hint = pending.attempt.hint;
            if (!spaceGeneration || hint.spaceGeneration != *spaceGeneration ||
                (operationGeneration && hint.operationGeneration != *operationGeneration)) {
                stale.push_back(id);
            }
        }
        // A separate pass, because removeAttempt erases from the map the loop above walks.
        for (const Uuid& id : stale) removeAttempt(state, id, effects);
    });
    report(std::move(effects), AutomaticCandidateOutcome::superseded, kLeaseInvalidatedReason);
}

// A transient outcome with tries left keeps the chain, with its id, key and claims; anything else
// ends it. Unknown ids, such as those of displaced attempts, are ignored.
void WindowCandidateScheduler::complete(const Uuid& attemptID, AutomaticCandidateOutcome outcome, const std::optional<std::string>& reason) {
    const double now = clock_->now();
    struct Decision {
        std::optional<Attempt> retry;
        double delay = 0;
        std::optional<Pending> ended;
        AutomaticCandidateOutcome finalOutcome = AutomaticCandidateOutcome::terminal;
    };
    const Decision decision = state_.withLock([&](State& state) {
        Decision result;
        const auto found = state.attemptsByID.find(attemptID);
        if (state.stopped || found == state.attemptsByID.end()) return result;
        Pending& pending = found->second;
        const std::int64_t number = pending.attempt.attemptNumber;
        const std::int64_t limit = configuration_.maximumAttempts;
        const bool stability = reason && *reason == kStabilityReason;
        // A stability rejection gets one try beyond the limit. With a limit of 4, attempt 4
        // rejected for stability leads to attempt 5, whose transient result ends the chain; any
        // other transient reason ends it at attempt 4.
        if (outcome == AutomaticCandidateOutcome::transient && (number < limit || (stability && number == limit))) {
            pending.attempt.attemptNumber = number + 1;
            pending.attempt.scheduledAtUptime = now;
            pending.retryHandle = std::nullopt;
            pending.inFlight = false;
            // Kept so that resumePendingAttempts can find the chains waiting for this reason.
            pending.retryReason = reason;
            result.retry = pending.attempt;
            if (stability) {
                result.delay = configuration_.stabilityConfirmationDelay;
            } else if (!configuration_.retryDelays.empty()) {
                // The index is the number of the attempt just finished, held at the last entry.
                // With delays 0.1, 0.2 and 0.4, attempt 1 is followed by 0.2, and attempts 2 and 3
                // by 0.4.
                const auto index = std::min<std::size_t>(static_cast<std::size_t>(number), configuration_.retryDelays.size() - 1);
                result.delay = configuration_.retryDelays[index];
            }
            return result;
        }
        Effects effects;
        removeAttempt(state, attemptID, effects);
        // The id was found under this same lock, so removeAttempt has added exactly one entry and
        // front is valid.
        result.ended = std::move(effects.ended.front());
        // A transient result that may not be retried is reported as timedOut, so the handler does
        // not see transient as a final outcome here.
        result.finalOutcome = outcome == AutomaticCandidateOutcome::transient ? AutomaticCandidateOutcome::timedOut : outcome;
        // Chains ended by submit, invalidate or stop do not update these fields.
        state.lastOutcome = result.finalOutcome;
        state.lastReason = reason;
        state.lastAttemptNumber = number;
        return result;
    });
    if (decision.retry) {
        schedule(*decision.retry, decision.delay);
        return;
    }
    if (decision.ended && onOutcome_) onOutcome_(decision.ended->attempt, decision.finalOutcome, reason);
}

// Brings forward the retries waiting on the given reason instead of letting their delays run out,
// and returns how many. The attempt number stays the same, so the early run costs no extra try.
std::int64_t WindowCandidateScheduler::resumePendingAttempts(const std::string& rejectedFor) {
    const double now = clock_->now();
    std::vector<CandidateRetryHandle> cancelled;
    const std::vector<Attempt> rearmed = state_.withLock([&](State& state) {
        std::vector<Attempt> attempts;
        if (state.stopped) return attempts;
        for (auto& [id, pending] : state.attemptsByID) {
            // Skips attempts in flight and those not yet rejected, whose first timer is left to
            // run.
            if (pending.inFlight || !pending.retryReason || *pending.retryReason != rejectedFor) continue;
            if (pending.retryHandle) cancelled.push_back(*pending.retryHandle);
            pending.retryHandle = std::nullopt;
            // Cleared so that a repeated call does not re-arm the same attempt again.
            pending.retryReason = std::nullopt;
            const double old = pending.attempt.scheduledAtUptime;
            // Must differ from the old time even if the clock has not advanced: a cancelled timer
            // that still fires carries the old value and fails the comparison in deliver.
            pending.attempt.scheduledAtUptime = std::max(now, std::nextafter(old, std::numeric_limits<double>::infinity()));
            attempts.push_back(pending.attempt);
        }
        return attempts;
    });
    for (const CandidateRetryHandle& handle : cancelled) handle.cancel();
    for (const Attempt& attempt : rearmed) schedule(attempt, 0);
    return static_cast<std::int64_t>(rearmed.size());
}

// Reads everything under one lock, so the counts belong to the same moment. The attempt count
// includes those in flight.
WindowCandidateScheduler::LastOutcome WindowCandidateScheduler::inspect() const {
    return state_.withLock([](const State& state) {
        return LastOutcome{state.lastOutcome,           state.lastReason, state.lastAttemptNumber, state.generation, state.attemptsByID.size(),
                           state.claimedClaimKeyByAttemptID.size()};
    });
}

}  // namespace corvane
