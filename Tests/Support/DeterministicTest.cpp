/*
 * Chooses the scheduler seeds a test runs under and makes each failure name the seed that replays
 * it. A sweep hands every seed to runUnderSeed, which turns exceptions from the body into test
 * failures and installs a terminate handler while the body runs. That handler takes no arguments,
 * so the seed reaches it through a global. The overload with a runtime builds on the plain one.
 */
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace corvane {

namespace {

std::optional<uint64_t> seedFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // "12x" stops the parse at the x: that is a test failure, and the caller goes on as if the
    // variable were unset.
    if (*end != '\0') {
        ADD_FAILURE() << name << " is not a number: " << text;
        return std::nullopt;
    }
    return value;
}

// The seed of the run in progress, for a run that ends the process: an
// exception escaping a worker thread or a pure virtual call terminates
// before any test failure could name the seed. Read from whichever thread
// terminates.
std::atomic<uint64_t> seedInProgress{0};
std::terminate_handler terminateBeforeSeeds = nullptr;

[[noreturn]] void nameSeedAndTerminate() {
    const auto seed = static_cast<unsigned long long>(seedInProgress.load());
    std::fprintf(stderr, "[ forEachSeed ] terminated under scheduler seed %llu (CORVANE_TEST_SEED=%llu replays it)\n", seed, seed);
    std::fflush(stderr);
    // The handler from before the seeds still gets its turn; abort covers the case of none, or of
    // one that returns.
    if (terminateBeforeSeeds != nullptr) terminateBeforeSeeds();
    std::abort();
}

// Names the seed if the process terminates while it lasts.
class SeedOnTermination {
public:
    explicit SeedOnTermination(uint64_t seed) : previous_(std::set_terminate(nameSeedAndTerminate)) {
        // In a nested use the previous handler is nameSeedAndTerminate itself. Storing it would
        // make that function call itself without end, so the one saved earlier is kept.
        if (previous_ != nameSeedAndTerminate) terminateBeforeSeeds = previous_;
        seedInProgress.store(seed);
    }
    ~SeedOnTermination() { std::set_terminate(previous_); }
    SeedOnTermination(const SeedOnTermination&) = delete;
    SeedOnTermination& operator=(const SeedOnTermination&) = delete;

private:
    std::terminate_handler previous_;
};

void runUnderSeed(uint64_t seed, const std::function<void(uint64_t)>& body) {
    const SeedOnTermination namesSeed(seed);
    SCOPED_TRACE("scheduler seed " + std::to_string(seed) + " (CORVANE_TEST_SEED=" + std::to_string(seed) + " runs it alone)");
    try {
        body(seed);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "exception under seed " << seed << ": " << error.what();
    } catch (...) {
        ADD_FAILURE() << "unknown exception under seed " << seed;
    }
}

}  // namespace

uint64_t testSeed(uint64_t fallback) { return seedFromEnvironment("CORVANE_TEST_SEED").value_or(fallback); }

DeterministicRuntime::Options deterministicTestOptions(uint64_t seed) {
    DeterministicRuntime::Options options;
    options.seed = seed;
    // The seed is captured by value because the handler outlives this call.
    options.undeliveredFaultHandler = [seed](const std::string& fault) {
        ADD_FAILURE() << "runtime fault (seed " << seed << ", CORVANE_TEST_SEED=" << seed << " replays it) that the test never received: " << fault;
    };
    return options;
}

DeterministicRuntime::Options deterministicTestOptions() { return deterministicTestOptions(testSeed()); }

bool sweepsEverySeed() { return !seedFromEnvironment("CORVANE_TEST_SEED").has_value(); }

void forEachSeed(int count, const std::function<void(uint64_t seed)>& body) {
    if (const auto chosen = seedFromEnvironment("CORVANE_TEST_SEED")) {
        runUnderSeed(*chosen, body);
        return;
    }
    // A count of 3 runs seeds 1, 2 and 3. CORVANE_TEST_SEEDS, when set, takes the place of the
    // count, and 0 runs none.
    const uint64_t seeds = seedFromEnvironment("CORVANE_TEST_SEEDS").value_or(static_cast<uint64_t>(count));
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        // HasFailure covers the whole test, so a failure from before this seed must not be blamed
        // on it. After such a failure the sweep goes through all its seeds without stopping early.
        const bool failedBefore = ::testing::Test::HasFailure();
        runUnderSeed(seed, body);
        if (!failedBefore && ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "[ forEachSeed ] first failure under scheduler seed %llu\n", static_cast<unsigned long long>(seed));
            return;
        }
    }
}

void forEachSeed(int count, const std::function<void(DeterministicRuntime& runtime, uint64_t seed)>& body) {
    forEachSeed(count, [&body](uint64_t seed) {
        // Each seed gets a new runtime, so no scheduler state carries over to the next.
        DeterministicRuntime runtime(deterministicTestOptions(seed));
        body(runtime, seed);
    });
}

}  // namespace corvane
