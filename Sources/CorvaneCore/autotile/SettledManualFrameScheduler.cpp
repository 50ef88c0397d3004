/*
 * Debounces move and resize events per scope with generation numbers instead of cancelling timers.
 * Each accepted submit records a fresh number under the lock and schedules a delayed check
 * carrying it; the check reports the scope only if that number is still the recorded one. Events
 * are refused until start has run, and again after stop.
 */
#include "CorvaneCore/autotile/SettledManualFrameScheduler.hpp"

namespace corvane {

std::shared_ptr<SettledManualFrameScheduler> SettledManualFrameScheduler::make(CandidateRetryScheduler retryScheduler, double delay,
                                                                               SettledHandler onSettled) {
    return std::shared_ptr<SettledManualFrameScheduler>(new SettledManualFrameScheduler(std::move(retryScheduler), delay, std::move(onSettled)));
}

SettledManualFrameScheduler::SettledManualFrameScheduler(CandidateRetryScheduler retryScheduler, double delay, SettledHandler onSettled)
    : retryScheduler_(std::move(retryScheduler)), delay_(delay), onSettled_(std::move(onSettled)) {}

WindowCandidateScopeKey SettledManualFrameScheduler::scopeOf(const ManagedWindowEvent& event) {
    if (event.routingHint) {
        if (auto scope = event.routingHint->scopeKey()) return *scope;
    }
    return WindowCandidateScopeKey::pid(event.pid);
}

bool SettledManualFrameScheduler::submit(const ManagedWindowEvent& event) {
    if (event.kind != ManagedWindowEventKind::windowMoved && event.kind != ManagedWindowEventKind::windowResized) return false;
    if (event.pid < 1) return false;
    const WindowCandidateScopeKey scope = scopeOf(event);
    const std::optional<std::uint64_t> generation = state_.withLock([&](State& state) -> std::optional<std::uint64_t> {
        if (!state.isRunning) return std::nullopt;
        // Overwriting the number outdates the earlier timer: after submits numbered 1 and 2 for
        // one scope, check 1 finds 2 and does nothing, while check 2 reports.
        state.generationByScope[scope] = ++state.nextGeneration;
        return state.nextGeneration;
    });
    if (!generation) return false;
    std::weak_ptr<SettledManualFrameScheduler> weakSelf = weak_from_this();
    retryScheduler_.schedule(delay_, [weakSelf, scope, generation = *generation] {
        if (auto self = weakSelf.lock()) self->deliverIfCurrent(scope, generation);
    });
    return true;
}

void SettledManualFrameScheduler::start() {
    state_.withLock([](State& state) {
        state.isRunning = true;
        state.generationByScope.clear();
    });
}

void SettledManualFrameScheduler::stop() {
    state_.withLock([](State& state) {
        state.isRunning = false;
        // The counter is never reset, since a timer still pending from before the stop could
        // otherwise match a number reused after the next start.
        ++state.nextGeneration;
        state.generationByScope.clear();
    });
}

void SettledManualFrameScheduler::deliverIfCurrent(const WindowCandidateScopeKey& scope, std::uint64_t generation) {
    const bool current = state_.withLock([&](State& state) {
        const auto found = state.generationByScope.find(scope);
        if (!state.isRunning || found == state.generationByScope.end() || found->second != generation) return false;
        state.generationByScope.erase(found);
        return true;
    });
    // Runs after the lock is released, so the handler may submit again; a stop at this point no
    // longer holds the report back.
    if (current && onSettled_) onSettled_(scope);
}

}  // namespace corvane
