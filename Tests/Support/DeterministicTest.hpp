#pragma once

// Running tests on the deterministic runtime.
//
// deterministicTestOptions(seed) gives runtime options under which a fault
// that another thread raised and the main thread never received fails the
// test. forEachSeed runs a test body once per seed on a fresh runtime,
// names the seed of the first failing run and stops there; set
// CORVANE_TEST_SEED to run only that seed again.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"

#include <cstdint>
#include <functional>

namespace corvane {

DeterministicRuntime::Options deterministicTestOptions(uint64_t seed = 0);

void forEachSeed(int count, const std::function<void(DeterministicRuntime& runtime, uint64_t seed)>& body);

}  // namespace corvane
