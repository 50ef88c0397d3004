// Cost of one Space-transfer discovery pass over a broad capture: every
// captured window judged (its identity, one window-server row, one Space,
// its destination on 4 displays) and looked up in every Desktop model.
// The models hold the tracked windows spread over 16 Desktops of 4
// displays; 20 windows are on screen; the capture is taken once, before
// the loop.

#include <benchmark/benchmark.h>

#include <string>

#include "CorvaneCore/desktops/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/enrollment/SpreadTrackedDesktops.hpp"

namespace corvane {
namespace {

void discoverTransfers(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::RestrictedCandidateWorld world;
    for (int index = 0; index < 20; ++index) {
        world.openOnDesktop("Window " + std::to_string(index), Rect(40.0 * index, 40, 400, 300), "App " + std::to_string(index % 5));
    }
    testing::spreadTrackedWindows(world, trackedCount);
    const auto tracked = world.modelRuntime->queue()->syncResult([&] { return world.manager->automaticTrackedWindowsForSpaceTransferDiscovery(); });
    const auto capture = world.capturing->captureBroad(world.workspaceEvent(), tracked);
    const auto spaceGeneration = world.spaceOwnership->currentGeneration();
    const auto operationGeneration = world.operations.currentGeneration();
    if (world.manager->automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration).empty()) {
        state.SkipWithError("the on-screen windows are no candidates");
    }

    for (auto _ : state) {
        benchmark::DoNotOptimize(world.manager->automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration));
    }
}

BENCHMARK(discoverTransfers)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
