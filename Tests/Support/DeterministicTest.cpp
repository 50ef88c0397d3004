#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace corvane {

DeterministicRuntime::Options deterministicTestOptions(uint64_t seed) {
    DeterministicRuntime::Options options;
    options.seed = seed;
    options.undeliveredFaultHandler = [seed](const std::string& fault) {
        ADD_FAILURE() << "runtime fault (seed " << seed << ") that the test never received: " << fault;
    };
    return options;
}

namespace {

void runOnce(uint64_t seed, const std::function<void(DeterministicRuntime&, uint64_t)>& body) {
    SCOPED_TRACE("scheduler seed " + std::to_string(seed) + " (CORVANE_TEST_SEED=" + std::to_string(seed) + " runs it alone)");
    try {
        DeterministicRuntime runtime(deterministicTestOptions(seed));
        body(runtime, seed);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "exception under seed " << seed << ": " << error.what();
    } catch (...) {
        ADD_FAILURE() << "unknown exception under seed " << seed;
    }
}

}  // namespace

void forEachSeed(int count, const std::function<void(DeterministicRuntime& runtime, uint64_t seed)>& body) {
    if (const char* chosen = std::getenv("CORVANE_TEST_SEED"); chosen && *chosen) {
        runOnce(std::strtoull(chosen, nullptr, 10), body);
        return;
    }
    for (int index = 0; index < count; ++index) {
        const uint64_t seed = static_cast<uint64_t>(index) + 1;
        const bool failedBefore = ::testing::Test::HasFailure();
        runOnce(seed, body);
        if (!failedBefore && ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "[ forEachSeed ] first failure under scheduler seed %llu\n", static_cast<unsigned long long>(seed));
            return;
        }
    }
}

}  // namespace corvane
