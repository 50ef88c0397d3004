#pragma once

// Running tests on the deterministic runtime.
//
// deterministicTestOptions(seed) gives runtime options under which a fault
// that another thread raised and the main thread never received fails the
// test. forEachSeed runs a test body once per seed, names the seed of the
// first failing run and stops there.
//
// Two environment variables steer every seeded test without code edits:
// CORVANE_TEST_SEED=n runs only seed n (a sweep runs just that seed, a
// single-seed test uses it instead of its own), and CORVANE_TEST_SEEDS=n
// makes every sweep run seeds 1..n instead of its own count.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"

#include <cstdint>
#include <functional>

namespace corvane {

// The seed of a test that runs under one seed: CORVANE_TEST_SEED when set,
// `fallback` otherwise.
uint64_t testSeed(uint64_t fallback = 0);

// Options for a runtime under `seed` exactly; without one, under testSeed().
DeterministicRuntime::Options deterministicTestOptions(uint64_t seed);
DeterministicRuntime::Options deterministicTestOptions();

// `count` is the sweep's own number of seeds.
void forEachSeed(int count, const std::function<void(DeterministicRuntime& runtime, uint64_t seed)>& body);
// For tests whose fixture builds its own runtime from the seed.
void forEachSeed(int count, const std::function<void(uint64_t seed)>& body);
// False while CORVANE_TEST_SEED replays one seed: what a sweep claims of all
// its seeds together (that some seed reached each outcome) is not asked of
// one run alone, which then fails only on what went wrong in it.
bool sweepsEverySeed();

}  // namespace corvane
