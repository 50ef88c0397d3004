/*
 * A request starts a new generation and schedules one block per delay; each block reaches the
 * action through fire, which compares its generation with the current one. The generation and the
 * handles share one lock, while scheduling, cancelling and the action itself run outside it.
 */
#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

// Delays of -0.5 and 0.2 become 0 and 0.2.
std::vector<double> nonNegativeBurstDelays(std::vector<double> delays) {
    for (double& delay : delays) delay = std::max(delay, 0.0);
    return delays;
}

void cancelBurstHandles(const std::vector<CandidateRetryHandle>& handles) {
    for (const auto& handle : handles) handle.cancel();
}

}  // namespace

std::shared_ptr<AutomaticReconciliationBurst> AutomaticReconciliationBurst::make(std::vector<double> retryDelays,
                                                                                 CandidateRetryScheduler retryScheduler,
                                                                                 std::function<void()> action) {
    // The constructor is private, out of reach of std::make_shared, and weak_from_this in request
    // needs a shared_ptr owner.
    return std::shared_ptr<AutomaticReconciliationBurst>(
        new AutomaticReconciliationBurst(std::move(retryDelays), std::move(retryScheduler), std::move(action)));
}

AutomaticReconciliationBurst::AutomaticReconciliationBurst(std::vector<double> retryDelays, CandidateRetryScheduler retryScheduler,
                                                           std::function<void()> action)
    : retryDelays_(nonNegativeBurstDelays(std::move(retryDelays))), retryScheduler_(std::move(retryScheduler)), action_(std::move(action)) {}

void AutomaticReconciliationBurst::request() {
    auto [generation, previous] = state_.withLock([](State& state) {
        ++state.generation;
        return std::pair(state.generation, std::exchange(state.handles, {}));
    });
    cancelBurstHandles(previous);
    const std::weak_ptr<AutomaticReconciliationBurst> weakSelf = weak_from_this();
    for (const double delay : retryDelays_) {
        auto handle = retryScheduler_.schedule(delay, [weakSelf, generation = generation] {
            if (auto self = weakSelf.lock()) self->fire(generation);
        });
        // A request or cancel may have come in since this series began; storing the handle then
        // would mix it into the newer series' list, so it is cancelled here instead.
        const bool kept = state_.withLock([&](State& state) {
            if (state.generation != generation) return false;
            state.handles.push_back(handle);
            return true;
        });
        if (!kept) handle.cancel();
    }
}

void AutomaticReconciliationBurst::cancel() {
    auto handles = state_.withLock([](State& state) {
        // Advancing even with no handles stored also stops a request still in its scheduling loop.
        ++state.generation;
        return std::exchange(state.handles, {});
    });
    cancelBurstHandles(handles);
}

void AutomaticReconciliationBurst::fire(std::uint64_t generation) {
    const bool current = state_.withLock([&](const State& state) { return state.generation == generation; });
    // A cancel arriving after the check does not stop this run.
    if (current) action_();
}

}  // namespace corvane
