/*
 * Runs each component on a concurrent queue and gathers the outcomes in a batch object that the
 * workers and the expiry timer share. A batch ends when its last name reports or when the timer
 * fires, and whichever comes first takes the completion out of the locked state. A separate set of
 * active names, shared by the collections of one collector, stops a component from being started
 * while an earlier run of it is still going.
 */
#include "CorvaneCore/archive/DiagnosticsCollector.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Five components today; a stuck one keeps a worker, and is never started
// again while it runs, so a few spare workers keep the others going.
constexpr int kDiagnosticsQueueWidth = 8;

}  // namespace

std::string DiagnosticsComponentResult::statusName(Status status) {
    switch (status) {
        case Status::available:
            return "available";
        case Status::unavailable:
            return "unavailable";
        case Status::timedOut:
            return "timedOut";
        case Status::busy:
            return "busy";
    }
    return "unavailable";
}

// One collection in progress. A stored completion means it is still open; once that is gone, late
// results and a late expiry change nothing.
class DiagnosticsCollector::Batch {
public:
    Batch(std::vector<std::string> names, Completion completion) : names_(std::move(names)) {
        state_.withLock([&](State& state) { state.completion = std::move(completion); });
    }

    bool isWaiting() {
        return state_.withLock([](const State& state) { return static_cast<bool>(state.completion); });
    }

    // The end is found by comparing the number of distinct names in the map with the number asked
    // for. With names "a" and "a" the map would stop at one entry of two, and only the expiry
    // would end the batch.
    void receive(DiagnosticsComponentResult result, const std::string& name) {
        complete([&](State& state) {
            state.results.insert_or_assign(name, std::move(result));
            return state.results.size() == names_.size();
        });
    }

    void expire() {
        complete([&](State& state) {
            for (const auto& name : names_) {
                // An existing entry is left as it is: with five names and three reported, only the
                // two missing ones become timed out.
                state.results.try_emplace(name, DiagnosticsComponentResult{DiagnosticsComponentResult::Status::timedOut, {}});
            }
            return true;
        });
    }

private:
    struct State {
        DiagnosticsResults results;
        Completion completion;
    };

    // The completion leaves the state under the lock, so exactly one caller
    // ever gets it; it runs after the lock is released.
    template <class Step>
    void complete(Step&& step) {
        auto taken = state_.withLock([&](State& state) -> std::optional<std::pair<Completion, DiagnosticsResults>> {
            // The completion is tested first, so a step cannot alter the results of a batch that
            // has ended.
            if (!state.completion || !step(state)) {
                return std::nullopt;
            }
            return std::pair(std::exchange(state.completion, nullptr), state.results);
        });
        if (taken) {
            taken->first(std::move(taken->second));
        }
    }

    const std::vector<std::string> names_;
    StateLocked<State> state_{State{}, "corvane.diagnostics-batch"};
};

DiagnosticsCollector::DiagnosticsCollector(Runtime& runtime)
    : queue_(runtime.makeConcurrentQueue("corvane.diagnostics", kDiagnosticsQueueWidth, QualityOfService::utility)),
      expiryQueue_(runtime.makeSerialQueue("corvane.diagnostics-expiry", QualityOfService::utility)),
      active_(std::make_shared<StateLocked<std::set<std::string>>>(std::set<std::string>{}, "corvane.diagnostics-active")) {}

void DiagnosticsCollector::collect(std::vector<DiagnosticsComponent> components, double timeoutSeconds, Completion completion) {
    std::vector<std::string> names;
    names.reserve(components.size());
    for (const auto& component : components) {
        names.push_back(component.name);
    }
    auto batch = std::make_shared<Batch>(std::move(names), std::move(completion));
    // NaN needs its own test because comparing it with 0 is false, which would let it through as a
    // delay.
    const double delay = std::isnan(timeoutSeconds) || timeoutSeconds < 0 ? 0.0 : timeoutSeconds;
    // Scheduled before any component starts, so the limit holds however the
    // components are scheduled.
    expiryQueue_->asyncAfter(delay, [batch] { batch->expire(); });
    if (components.empty()) {
        batch->expire();
        return;
    }
    for (auto& component : components) {
        // Looking up and claiming the name happen under one lock, so two overlapping collections
        // cannot both start the same component.
        const bool started = active_->withLock([&](std::set<std::string>& active) { return active.insert(component.name).second; });
        if (!started) {
            batch->receive({DiagnosticsComponentResult::Status::busy, {}}, component.name);
            continue;
        }
        // The task holds its own references to the active set and the batch, so it needs nothing
        // from the collector itself.
        queue_->async([active = active_, batch, component = std::move(component)] { runComponent(active, batch, component); });
    }
}

void DiagnosticsCollector::runComponent(const std::shared_ptr<StateLocked<std::set<std::string>>>& active, const std::shared_ptr<Batch>& batch,
                                        const DiagnosticsComponent& component) {
    DiagnosticsComponentResult result{DiagnosticsComponentResult::Status::timedOut, {}};
    // Work whose collection already ended is not worth a stuck call.
    if (batch->isWaiting()) {
        try {
            result = {DiagnosticsComponentResult::Status::available, component.collect()};
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            result = {DiagnosticsComponentResult::Status::unavailable, {}};
        }
    }
    // The name is released before the result is delivered, because delivery may run the completion
    // right here. A new collection started from it would otherwise find this component busy.
    active->withLock([&](std::set<std::string>& names) { names.erase(component.name); });
    batch->receive(std::move(result), component.name);
}

}  // namespace corvane
