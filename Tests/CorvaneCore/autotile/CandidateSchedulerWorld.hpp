/*
 * Builds events and hints with fixed defaults and wires a real scheduler to a deterministic
 * runtime, so that tests can compare exact delivery times. An attempt leaves the scheduler through
 * the first callback, which logs it and may pass it to the test, and its outcome comes back
 * through the second. Both callbacks write to the world's own vectors, and the retries go through
 * a recording scheduler on the same queue.
 */
#pragma once

// A candidate scheduler on the auto-tile queue in virtual time, with every
// delivered attempt and every reported outcome recorded with its uptime.
// A test answers attempts with `answer` (called on the queue when an
// attempt is delivered) or completes them itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/WindowCandidateScheduler.hpp"
#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/autotile/RecordingCandidateRetryScheduler.hpp"

namespace corvane::testing {

// The launch time defaults to one fixed value, so two calls with the same pid describe the same
// process; pass another launch to stand for a reused pid.
inline ProcessInstanceIdentity schedulerProcess(std::int32_t pid, double launch = 1000) { return {pid, Date{launch}}; }

inline ManagedWindowEvent schedulerEvent(ManagedWindowEventKind kind, std::int32_t pid, std::optional<std::int64_t> window = std::nullopt,
                                         bool withProcess = true) {
    ManagedWindowEvent event{kind, pid, 1.0};
    // Without a window there is no routing hint at all, and withProcess then has no effect.
    if (window) {
        WindowCandidateRoutingHint hint;
        hint.pid = pid;
        if (withProcess) hint.process = schedulerProcess(pid);
        hint.address = WindowServerAddress{pid, *window};
        hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
        event.routingHint = hint;
    }
    return event;
}

inline WindowCandidateHint schedulerHint(ManagedWindowEvent event, std::uint64_t spaceGeneration = 1, std::uint64_t operationGeneration = 1) {
    return WindowCandidateHint{std::move(event), std::nullopt, spaceGeneration, operationGeneration, std::nullopt};
}

// The scheduler's callbacks capture this, so a world must stay where it was built and not be
// copied or moved while they can run.
struct CandidateSchedulerWorld {
    struct Delivery {
        WindowCandidateScheduler::Attempt attempt;
        double uptime = 0;
    };
    struct Reported {
        WindowCandidateScheduler::Attempt attempt;
        AutomaticCandidateOutcome outcome;
        std::optional<std::string> reason;
    };

    explicit CandidateSchedulerWorld(std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) {}

    // Members are initialized in the order declared: the queue needs the runtime, the retries need
    // the queue, and the scheduler needs all three. Being last, the scheduler member is also the
    // first to be destroyed, before the vectors its callbacks fill.
    DeterministicRuntime runtime;
    std::shared_ptr<DispatchQueue> queue = runtime.makeSerialQueue("corvane.autotile");
    RecordingCandidateRetryScheduler retries{queue};
    std::function<void(const WindowCandidateScheduler::Attempt&)> answer;
    std::vector<Delivery> deliveries;
    std::vector<Reported> reported;
    std::shared_ptr<WindowCandidateScheduler> scheduler = WindowCandidateScheduler::make(
        std::make_shared<SystemAutomaticMonotonicClock>(runtime.clock()), retries.scheduler(), WindowCandidateScheduler::Configuration{},
        std::make_shared<RandomUuidGenerator>(),
        [this](const WindowCandidateScheduler::Attempt& attempt) {
            // Logged before the answer runs, so an answer can already find its own attempt at the
            // back of the list.
            deliveries.push_back({attempt, runtime.uptime()});
            if (answer) answer(attempt);
        },
        [this](const WindowCandidateScheduler::Attempt& attempt, AutomaticCandidateOutcome outcome, const std::optional<std::string>& reason) {
            reported.push_back({attempt, outcome, reason});
        });

    void run(double seconds = 10) { runtime.runUntilIdle(seconds); }
    // Runs `body` on the auto-tile queue, as the controller's callers do.
    template <class Body>
    auto onQueue(Body&& body) {
        return queue->syncResult(std::forward<Body>(body));
    }
    std::vector<double> deliveryTimes() const {
        std::vector<double> times;
        for (const auto& delivery : deliveries) times.push_back(delivery.uptime);
        return times;
    }
};

}  // namespace corvane::testing
