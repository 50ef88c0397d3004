// Cost of one Space-transfer discovery pass over a broad capture: every
// captured window judged (its identity, one window-server row, one Space,
// its destination on 4 displays) and looked up in every Desktop model.
// The models hold the tracked windows spread over 16 Desktops of 4
// displays, all of them further windows of the 5 processes that show the
// 20 windows on screen; the capture is taken once, before the loop.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CorvaneCore/autotile/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"
#include "CorvaneCore/enrollment/SpreadTrackedDesktops.hpp"

namespace corvane {
namespace {

void discoverTransfers(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::RestrictedCandidateWorld world;
    std::vector<ProcessInstanceIdentity> processes;
    for (int index = 0; index < 20; ++index) {
        const auto window = world.openOnDesktop("Window " + std::to_string(index), Rect(40.0 * index, 40, 400, 300), "App " + std::to_string(index % 5));
        if (index < 5) processes.push_back(*window->processInstanceIdentity());
    }
    // The tracked windows belong to the on-screen processes, so that none is
    // passed over by its process alone.
    testing::spreadTrackedWindows(world, trackedCount, processes);
    const auto tracked =
        world.modelRuntime->queue()->syncResult([&] { return world.manager->spaceTransferDiscovery().automaticTrackedWindowsForSpaceTransferDiscovery(); });
    const auto capture = world.capturing->captureBroad(world.workspaceEvent(), tracked);
    const auto spaceGeneration = world.spaceOwnership->currentGeneration();
    const auto operationGeneration = world.operations.currentGeneration();
    if (world.manager->spaceTransferDiscovery().automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration).empty()) {
        state.SkipWithError("the on-screen windows are no candidates");
    }

    for (auto _ : state) {
        benchmark::DoNotOptimize(
            world.manager->spaceTransferDiscovery().automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration));
    }
}

BENCHMARK(discoverTransfers)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
