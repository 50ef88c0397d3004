/*
 * Runs a diagnostics collector on a deterministic runtime, repeating each scenario for a number of
 * seeds and checking both what it answers and at what uptime. A small fixture hands the collector
 * named components that return at once or sleep, and records the answer its callback delivers.
 * Time passes as the runtime's main loop is run, so a test that checks before running the loop
 * shows that the answer came from within the call itself. Tests that leave a component asleep run
 * the loop on before they end.
 */
#include "CorvaneCore/archive/DiagnosticsCollector.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace corvane {
namespace {

using Status = DiagnosticsComponentResult::Status;

// One collection's answer, with the uptime it came at.
struct Answer {
    // Empty until the callback has come, which is what wait() looks for. The lock covers the
    // results and their uptime together, so a snapshot never pairs one answer with another's time.
    StateLocked<std::optional<std::pair<DiagnosticsResults, double>>> value;
    // A second answer would overwrite value unnoticed; the count gives it away.
    int count = 0;
};

// The callbacks and the sleeping components keep a bare pointer to this object, so it has to
// outlive the work it starts.
class DiagnosticsCollectorSweep {
public:
    explicit DiagnosticsCollectorSweep(DeterministicRuntime& runtime) : runtime(runtime), collector(runtime) {}

    // The callback shares ownership of the answer, since it may run before this returns (empty
    // list) or long after.
    std::shared_ptr<Answer> collect(std::vector<DiagnosticsComponent> components, double timeout) {
        auto answer = std::make_shared<Answer>();
        collector.collect(std::move(components), timeout, [answer, this](DiagnosticsResults results) {
            answer->value.withLock([&](auto& value) {
                ++answer->count;
                // The uptime is read inside the callback, so it is the moment of answering and not
                // the moment a waiting test noticed.
                value = std::pair(std::move(results), runtime.uptime());
            });
        });
        return answer;
    }
    bool wait(const std::shared_ptr<Answer>& answer, double limit = 10) {
        return runtime.runMainLoopUntil([&] { return answer->value.snapshot().has_value(); }, limit);
    }
    // The payload is copied into the component, but the counter is only pointed to and must live
    // until the component can no longer be called.
    static DiagnosticsComponent returning(std::string name, std::string payload, std::atomic<int>* calls = nullptr) {
        return {std::move(name), [payload, calls] {
                    if (calls) ++*calls;
                    return bytesOf(payload);
                }};
    }
    // The call is counted before the sleep, so a component that is still asleep already counts as
    // called.
    DiagnosticsComponent sleeping(std::string name, double seconds, std::atomic<int>* calls = nullptr) {
        return {std::move(name), [this, seconds, calls] {
                    if (calls) ++*calls;
                    runtime.sleep(seconds);
                    return bytesOf("{}");
                }};
    }

    DeterministicRuntime& runtime;
    DiagnosticsCollector collector;
};

DiagnosticsComponentResult available(std::string payload) { return {Status::available, bytesOf(payload)}; }
// The payload stays empty, so comparing with this also checks that no bytes came with the status.
DiagnosticsComponentResult only(Status status) { return {status, {}}; }

TEST(DiagnosticsCollector, AnEmptyListAnswersAtOnceWithNothing) {
    forEachSeed(10, [](DeterministicRuntime& runtime, uint64_t) {
        DiagnosticsCollectorSweep sweep(runtime);
        const double start = runtime.uptime();
        auto answer = sweep.collect({}, 2.0);
        // The loop has not run yet, so the answer must have been given inside collect().
        ASSERT_TRUE(answer->value.snapshot());
        EXPECT_TRUE(answer->value.snapshot()->first.empty());
        EXPECT_EQ(answer->value.snapshot()->second, start);
        // Three seconds reach past the 2.0 timeout: an expiry that still answered would raise the
        // count to 2.
        runtime.runMainLoopFor(3);
        EXPECT_EQ(answer->count, 1);
    });
}

TEST(DiagnosticsCollector, AnswersWhenTheLastComponentReportsAndNamesAThrowerUnavailable) {
    forEachSeed(30, [](DeterministicRuntime& runtime, uint64_t) {
        DiagnosticsCollectorSweep sweep(runtime);
        const double start = runtime.uptime();
        auto answer = sweep.collect({DiagnosticsCollectorSweep::returning("a", R"({"a":1})"), sweep.sleeping("slow", 0.5),
                                     {"thrower", []() -> Bytes { throw std::runtime_error("broken"); }}},
                                    2.0);
        ASSERT_TRUE(sweep.wait(answer));
        const auto [results, at] = *answer->value.snapshot();
        EXPECT_EQ(results, (DiagnosticsResults{{"a", available(R"({"a":1})")}, {"slow", available("{}")}, {"thrower", only(Status::unavailable)}}));
        // The slowest component decides the time: 0.5, neither the 2.0 timeout nor later.
        EXPECT_DOUBLE_EQ(at - start, 0.5);
        runtime.runMainLoopFor(3);
        EXPECT_EQ(answer->count, 1);
    });
}

TEST(DiagnosticsCollector, ATimeoutThatIsNegativeOrNotANumberIsZero) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain check
    // for less than zero would let it through.
    for (const double timeout : {-1.0, std::nan("")}) {
        forEachSeed(10, [&](DeterministicRuntime& runtime, uint64_t) {
            DiagnosticsCollectorSweep sweep(runtime);
            const double start = runtime.uptime();
            auto answer = sweep.collect({sweep.sleeping("slow", 0.5)}, timeout);
            ASSERT_TRUE(sweep.wait(answer));
            EXPECT_EQ(answer->value.snapshot()->first, (DiagnosticsResults{{"slow", only(Status::timedOut)}}));
            EXPECT_EQ(answer->value.snapshot()->second, start);
            // Lets the 0.5 s sleeper finish while the sweep it points to still exists.
            runtime.runMainLoopFor(1);
        });
    }
}

TEST(DiagnosticsCollector, AComponentStillRunningIsBusyAndNotCalledAgainUntilItFinishes) {
    forEachSeed(30, [](DeterministicRuntime& runtime, uint64_t) {
        DiagnosticsCollectorSweep sweep(runtime);
        std::atomic<int> stuckCalls = 0;
        // The answer comes at the 2.0 timeout, while "stuck" sleeps on until 5.0.
        auto first = sweep.collect({sweep.sleeping("stuck", 5.0, &stuckCalls), DiagnosticsCollectorSweep::returning("quick", "{}")}, 2.0);
        ASSERT_TRUE(sweep.wait(first));
        EXPECT_EQ(first->value.snapshot()->first.at("stuck"), only(Status::timedOut));

        std::atomic<int> quickCalls = 0;
        // Busy goes by name: this "stuck" is a new function that would take only 0.1 s, yet it is
        // not called. "quick" has finished, so its name is free again.
        auto second = sweep.collect({sweep.sleeping("stuck", 0.1, &stuckCalls), DiagnosticsCollectorSweep::returning("quick", "{}", &quickCalls)}, 2.0);
        ASSERT_TRUE(sweep.wait(second));
        EXPECT_EQ(second->value.snapshot()->first, (DiagnosticsResults{{"stuck", only(Status::busy)}, {"quick", available("{}")}}));
        EXPECT_EQ(quickCalls, 1);

        // The late finisher changes nothing already answered and frees its name.
        runtime.runMainLoopFor(5);
        EXPECT_EQ(first->value.snapshot()->first.at("stuck"), only(Status::timedOut));
        EXPECT_EQ(first->count, 1);
        auto third = sweep.collect({sweep.sleeping("stuck", 0.1, &stuckCalls)}, 2.0);
        ASSERT_TRUE(sweep.wait(third));
        EXPECT_EQ(third->value.snapshot()->first, (DiagnosticsResults{{"stuck", available("{}")}}));
        // The first and third collections called it; the busy one in between did not.
        EXPECT_EQ(stuckCalls, 2);
    });
}

TEST(DiagnosticsCollector, EveryComponentBusyAnswersAtOnce) {
    forEachSeed(20, [](DeterministicRuntime& runtime, uint64_t) {
        DiagnosticsCollectorSweep sweep(runtime);
        auto first = sweep.collect({sweep.sleeping("a", 10), sweep.sleeping("b", 10)}, 1.0);
        ASSERT_TRUE(sweep.wait(first));
        const double asked = runtime.uptime();
        // These would finish without sleeping if they were called, so a busy result can only come
        // from the names still in use.
        auto second = sweep.collect({sweep.sleeping("a", 0), sweep.sleeping("b", 0)}, 2.0);
        ASSERT_TRUE(second->value.snapshot());
        EXPECT_EQ(second->value.snapshot()->first, (DiagnosticsResults{{"a", only(Status::busy)}, {"b", only(Status::busy)}}));
        EXPECT_EQ(second->value.snapshot()->second, asked);
        // The sleepers started 1 s before this and need 10 s, so 11 more see them out.
        runtime.runMainLoopFor(11);
    });
}

TEST(DiagnosticsCollector, WorkThatOnlyGetsToRunAfterTheExpiryIsNotCalledAndFreesItsName) {
    forEachSeed(20, [](DeterministicRuntime& runtime, uint64_t) {
        DiagnosticsCollectorSweep sweep(runtime);
        // Stuck components take every worker of the queue for 10 s.
        std::vector<DiagnosticsComponent> stuck;
        for (int index = 0; index < 8; ++index) stuck.push_back(sweep.sleeping("stuck-" + std::to_string(index), 10));
        auto blocking = sweep.collect(std::move(stuck), 0.5);
        ASSERT_TRUE(sweep.wait(blocking));

        std::atomic<int> calls = 0;
        // Asked at about 0.5 and expired at about 1.5, well before the workers come free at 10.
        // The name was not in use, hence timed out and not busy.
        auto late = sweep.collect({DiagnosticsCollectorSweep::returning("late", "{}", &calls)}, 1.0);
        ASSERT_TRUE(sweep.wait(late));
        EXPECT_EQ(late->value.snapshot()->first, (DiagnosticsResults{{"late", only(Status::timedOut)}}));
        // Its work item runs once a worker is free, and calls nothing.
        runtime.runMainLoopFor(15);
        EXPECT_EQ(calls, 0);
        auto again = sweep.collect({DiagnosticsCollectorSweep::returning("late", "{}", &calls)}, 2);
        ASSERT_TRUE(sweep.wait(again));
        // An available result shows that the name was released although its first work was never
        // called.
        EXPECT_EQ(again->value.snapshot()->first.at("late"), available("{}"));
        EXPECT_EQ(calls, 1);
    });
}

}  // namespace
}  // namespace corvane
